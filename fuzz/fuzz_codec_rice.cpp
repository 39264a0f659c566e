// The lossless-RICE decoder, directly and through the reader over a memory
// stream of elements.
// Input: byte 0 width (1-256), byte 1 height (1-256), byte 2 bit 0 through
// the reader; the rest is the stream (or the element stream).
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "imgconv/dicom/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size < 3 || size > 0xFFFFFFF) return 0;
  const int w = data[0] + 1, h = data[1] + 1;
  const uint8_t* body = data + 3;
  const std::size_t n = size - 3;
  if (data[2] & 1) {
    std::vector<uint8_t> stream(body, body + n);
    Kest_Image image{};
    image.source = Image_Source_Stream;
    image.input = reinterpret_cast<char*>(stream.data());
    image.file_size = static_cast<uint32_t>(stream.size());
    image.res_x = static_cast<uint16_t>(w);
    image.res_y = static_cast<uint16_t>(h);
    (void)RICE_Read_Image(nullptr, &image);
    std::free(image.data);
    return 0;
  }
  uint16_t* out = RICE_Decode(nullptr, body, n, w, h);
  if (out != nullptr) {
    volatile uint16_t last = out[static_cast<std::size_t>(w) * h - 1];
    (void)last;
  }
  std::free(out);
  return 0;
}
