// The program's one shared pseudo-random generator: Park and Miller's
// minimal standard (multiplier 16807, modulus 2^31 - 1), used for noise and
// for placing user points. Reproducible from a seed, not for secrets.
//
// The state has no lock: concurrent callers may draw the same value or skip
// one, never a value outside the range.
#pragma once

#include <cstdint>

// [any thread] Sets the state (1 at load).
void Fct_Random_Seed(std::uint32_t seed);
// [any thread] The next state: 1 to 2147483646 for a seed in that range;
// a seed of 0 or 2147483647 gives 2147483647 for ever.
std::uint32_t Fct_Random_Int();
// [any thread] The next state d as d / 1073741823 - 1 (double, then float): (-1, 1].
float Fct_Random_Float();
