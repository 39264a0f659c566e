// SPI Huffman and Lempel-Ziv decoding, directly and through the reader over
// a memory stream of elements.
// Input: byte 0 bit 0 Lempel-Ziv, bit 1 through the reader (the rest is then
// the element stream, implicit little endian), byte 1 columns (1-64), byte 2
// rows (1-64), byte 3 table entries (0-15) followed by 6 bytes each; the
// rest is the data.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "imgconv/dicom/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size < 4 || size > 0xFFFFFFF) return 0;
  const bool lz = data[0] & 1;
  const int columns = data[1] % 64 + 1, rows = data[2] % 64 + 1;
  const int entries = data[3] % 16;
  std::size_t at = 4;
  if (size - at < static_cast<std::size_t>(entries) * 6) return 0;
  std::vector<uint16_t> table(static_cast<std::size_t>(entries) * 3 + 1);
  for (int i = 0; i < entries * 3; ++i) table[i] = static_cast<uint16_t>(data[at + 2 * i] | (data[at + 2 * i + 1] << 8));
  at += static_cast<std::size_t>(entries) * 6;
  const uint8_t* body = data + at;
  const std::size_t n = size - at;
  if (data[0] & 2) {
    std::vector<uint8_t> stream(body, body + n);
    Kest_Image image{};
    image.source = Image_Source_Stream;
    image.input = reinterpret_cast<char*>(stream.data());
    image.file_size = static_cast<uint32_t>(stream.size());
    image.res_x = static_cast<uint16_t>(columns);
    image.res_y = static_cast<uint16_t>(rows);
    Storage_SPI storage{{0, 0, 0}, static_cast<uint16_t>(entries), table.data()};
    image.g2.storage = &storage;
    (void)(lz ? SPI_LZ_Read_Image(nullptr, &image) : SPI_Read_Image(nullptr, &image));
    std::free(image.data);
    return 0;
  }
  std::vector<uint16_t> out(static_cast<std::size_t>(columns) * rows);
  if (lz)
    (void)SPI_LZ_Decode(body, n, columns, rows, out.data());
  else
    (void)SPI_Huffman_Decode(body, n, table.data(), entries, out.data(), static_cast<uint32_t>(out.size()));
  return 0;
}
