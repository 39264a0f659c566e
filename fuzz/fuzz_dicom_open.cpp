// The whole open path over arbitrary bytes held in memory (fuzz_open_path.h),
// the format found by detection. The input is the file itself, with no
// selector bytes, so real files seed it as they are.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_open_path.h"
#include "fuzz/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  Fuzz_Open_Path(data, size);
  return 0;
}
