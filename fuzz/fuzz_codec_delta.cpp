// The ISAC, SIENET and PMSCT delta decoders, and the PMSCT reader over a
// memory stream of elements.
// Input: byte 0 picks the decoder (value % 5: ISAC, SIENET, PMSCT grey,
// PMSCT colour, PMSCT reader), byte 1 columns (1-64), byte 2 rows (1-64);
// the rest is the data.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "imgconv/dicom/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size < 3 || size > 0xFFFFFFF) return 0;
  const int columns = data[1] % 64 + 1, rows = data[2] % 64 + 1;
  const uint32_t count = static_cast<uint32_t>(columns * rows);
  const uint8_t* body = data + 3;
  const std::size_t n = size - 3;
  switch (data[0] % 5) {
    case 0: {
      std::vector<int16_t> out(count);
      if (ISAC_Decode(body, n, count, columns, out.data()) > count) std::abort();
      break;
    }
    case 1: {
      std::vector<int16_t> out(count);
      if (SIENET_Decode(body, n, count, out.data()) > count) std::abort();
      break;
    }
    case 2: {
      std::vector<uint16_t> out(count);
      if (PMSCT_Grey_Decode(body, n, count, out.data()) > count) std::abort();
      break;
    }
    case 3: {
      std::vector<uint8_t> out(static_cast<std::size_t>(count) * 3);
      if (PMSCT_Colour_Decode(body, n, count, out.data(), data[0] & 8) > count * 3) std::abort();
      break;
    }
    default: {
      std::vector<uint8_t> stream(body, body + n);
      Kest_Image image{};
      image.source = Image_Source_Stream;
      image.input = reinterpret_cast<char*>(stream.data());
      image.file_size = static_cast<uint32_t>(stream.size());
      image.res_x = static_cast<uint16_t>(columns);
      image.res_y = static_cast<uint16_t>(rows);
      (void)PMSCT_RLE1_Read_Image(nullptr, &image);
      std::free(image.data);
      break;
    }
  }
  return 0;
}
