// The DICOM RLE decoder over arbitrary gathered buffers.
// Input: byte 0 columns (1-64), byte 1 rows (1-64), byte 2 bits allocated
// (value % 4: 8, 16, 32 or 1), byte 3 samples (1 or 3) and header byte order
// (bit 4), byte 4 frames (1-4), byte 5 bit 0: frames given by a table cutting
// the rest in equal parts; the rest is the buffer.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "imgconv/dicom/codecs.h"
#include "support/utilcore/pixel_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size < 6 || size > 0xFFFFFFF) return 0;
  static const int bits[4] = {8, 16, 32, 1};
  Kest_Image image{};
  image.res_x = static_cast<uint16_t>(data[0] % 64 + 1);
  image.res_y = static_cast<uint16_t>(data[1] % 64 + 1);
  image.g2.pix_store = static_cast<uint16_t>(bits[data[2] % 4]);
  image.g2.pix_samples = (data[3] & 1) ? 3 : 1;
  image.NEMA_transfert = (data[3] & 0x10) ? 1 : 0;
  image.res_t = static_cast<uint16_t>(data[4] % 4 + 1);
  image.res_z = 1;
  const uint32_t n = static_cast<uint32_t>(size - 6);
  auto* buffer = static_cast<uint8_t*>(std::malloc(n ? n : 1));
  if (buffer == nullptr) return 0;
  if (n) std::memcpy(buffer, data + 6, n);
  std::vector<int32_t> offset, length;
  for (int i = 0; i < image.res_t; ++i) {
    offset.push_back(static_cast<int32_t>(n / image.res_t * i));
    length.push_back(static_cast<int32_t>(n / image.res_t));
  }
  const Codec_Frames frames{image.res_t, offset.data(), length.data()};
  uint8_t* out = NEMA_Decompress_RLE(nullptr, &image, buffer, n, (data[5] & 1) ? &frames : nullptr);
  if (out != nullptr) {
    const std::size_t total = static_cast<std::size_t>(image.res_x) * image.res_y * image.res_t *
                              (image.g2.pix_store / 8) * image.g2.pix_samples;
    volatile uint8_t last = out[total - 1];
    (void)last;
  }
  Pixel_Free(out);
  return 0;
}
