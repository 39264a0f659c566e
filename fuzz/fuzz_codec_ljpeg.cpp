// The lossless JPEG decoder over arbitrary streams.
#include <cstdlib>

#include "fuzz/fuzz_setup.h"
#include "imgconv/dicom/codecs.h"
#include "support/utilcore/pixel_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size > 0xFFFFFFF) return 0;
  int columns = 0, rows = 0, components = 0, bytes = 0;
  uint8_t* out = JPEG_Lossless_Image(data, static_cast<uint32_t>(size), &columns, &rows, &components, &bytes);
  if (out != nullptr) {
    // The answered layout is all there.
    const std::size_t n = static_cast<std::size_t>(columns) * rows * components * bytes;
    // A zero in any dimension makes the product zero, and n - 1 would then wrap around.
    if (n == 0) std::abort();
    // A layout of 4 by 2 with 3 one-byte components gives 24, so out[23] is read; volatile keeps
    // the read.
    volatile uint8_t last = out[n - 1];
    (void)last;
  }
  Pixel_Free(out);
  return 0;
}
