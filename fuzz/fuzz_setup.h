// What every fuzz target does once before its first input: a message sink
// that formats every message and drops it, and the dictionary loaded from
// the committed tables. FUZZ_VERBOSE=1 in the environment keeps the
// messages (written to standard error) to follow what one input does.
#pragma once

#include <cstddef>
#include <cstdint>

// [any thread; the first call does the work] Safe to call for every input.
void Fuzz_Setup();

// The libFuzzer entry point each target defines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
