// Pseudo-random numbers for temporary names and the like (not for secrets).
#pragma once

// [any thread] A pseudo-random int from 0 to INT_MAX. Each thread has its own
// generator, seeded once from the system's entropy source, so threads never
// share state or repeat each other's sequence.
[[nodiscard]] int Util_Random();
