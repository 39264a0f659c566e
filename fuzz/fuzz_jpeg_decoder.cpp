// The program's own JPEG decoder (sequential DCT, lossless, DNL heights)
// over arbitrary streams.
#include <cstdlib>

#include "fuzz/fuzz_setup.h"
#include "imgconv/dicom/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size > 0xFFFFFFF) return 0;
  int width = 0, height = 0, components = 0, bytes = 0;
  uint8_t* out = Jpeg_Decode_Memory(data, static_cast<int>(size), &width, &height, &components, &bytes, 0);
  if (out != nullptr) {
    // The answered layout is all there.
    const std::size_t n = static_cast<std::size_t>(width) * height * components * bytes;
    if (n == 0) std::abort();
    volatile uint8_t last = out[n - 1];
    (void)last;
  }
  std::free(out);
  return 0;
}
