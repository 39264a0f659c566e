// The platform decoder of JPEG-LS frames: CharLS. The frame must have the
// record's size; grey samples come out at the record's width (one byte up to
// 8 bits allocated, else two in host order), colour as R, G, B bytes.
#include <charls/charls.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/dicom/codec_messages.h"
#include "imgconv/dicom/nema_jpeg_ls.h"
#include "imgconv/dicom/nema_jpeg_photometric.h"
#include "support/utilcore/pixel_memory.h"

namespace {

struct Decoder {
  charls_jpegls_decoder* d = charls_jpegls_decoder_create();
  ~Decoder() {
    if (d != nullptr) charls_jpegls_decoder_destroy(d);
  }
};

bool Failed(charls_jpegls_errc e, const char* step) {
  if (e == charls::jpegls_errc::success) return false;
  codec::Warning("JPEG-LS frame: %s failed: %s", step, charls_get_error_message(e));
  return true;
}

// Whether an end-of-image marker closes the stream (a fragment may carry a
// padding byte after it).
bool Closed(const uint8_t* data, uint32_t size) {
  for (uint32_t back = 2; back <= 4 && back <= size; ++back)
    if (data[size - back] == 0xFF && data[size - back + 1] == 0xD9) return true;
  return false;
}

// Samples of up to 8 bits that the record stores in 16: widened in place,
// from the end so nothing is read after it was written.
void Widen(uint8_t* data, std::size_t count) {
  auto* wide = reinterpret_cast<uint16_t*>(data);
  for (std::size_t i = count; i-- > 0;) wide[i] = data[i];
}

}  // namespace

bool Jpeg_LS_Stream(const uint8_t* data, uint32_t size) {
  // The frame header comes before any scan: walk the segments up to it.
  if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  uint32_t at = 2;
  while (at + 4 <= size && data[at] == 0xFF) {
    const uint8_t m = data[at + 1];
    if (m == 0xF7) return true;
    if (m == 0xDA || (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xCC)) return false;
    const uint32_t length = (uint32_t(data[at + 2]) << 8) | data[at + 3];
    if (length < 2) return false;
    at += 2 + length;
  }
  return false;
}

uint8_t* Jpeg_LS_Decode(Kest_Image* image, const uint8_t* data, uint32_t size, uint32_t* bytes) {
  // CharLS 2.4 decodes a scan whose data end without any marker for ever (a
  // cut frame): it always meets one here, the end of image being added to a
  // copy of a stream that lacks it.
  std::vector<uint8_t> closed;
  if (!Closed(data, size)) {
    if (size > UINT32_MAX - 2) return nullptr;
    closed.reserve(std::size_t(size) + 2);
    closed.assign(data, data + size);
    closed.push_back(0xFF);
    closed.push_back(0xD9);
    data = closed.data();
    size = static_cast<uint32_t>(closed.size());
  }
  Decoder decoder;
  if (decoder.d == nullptr) {
    codec::Error("Unable to allocate memory for %s", "JPEG-LS decoder");
    return nullptr;
  }
  charls_frame_info f{};
  charls_interleave_mode mode = charls::interleave_mode::none;
  if (Failed(charls_jpegls_decoder_set_source_buffer(decoder.d, data, size), "reading") ||
      Failed(charls_jpegls_decoder_read_header(decoder.d), "its header") ||
      Failed(charls_jpegls_decoder_get_frame_info(decoder.d, &f), "its frame") ||
      Failed(charls_jpegls_decoder_get_interleave_mode(decoder.d, &mode), "its interleave mode"))
    return nullptr;
  const unsigned samples = image->g2.pix_samples != 0 ? image->g2.pix_samples : 1;
  // The record's geometry bounds what is allocated: a frame of another size
  // or kind is refused before any pixel is decoded.
  if (f.width != image->res_x || f.height != image->res_y || unsigned(f.component_count) != samples) {
    codec::Warning("JPEG-LS frame of %ux%u with %d components, the header says %ux%u with %u", f.width, f.height,
                   f.component_count, unsigned(image->res_x), unsigned(image->res_y), samples);
    return nullptr;
  }
  const bool grey = samples == 1;
  if (!grey && (samples != 3 || f.bits_per_sample > 8)) {
    codec::Warning("JPEG-LS frame: %u components of %d bits are not decoded here", samples, f.bits_per_sample);
    return nullptr;
  }
  const unsigned coded = f.bits_per_sample > 8 ? 2 : 1;
  const unsigned stored = grey && image->g2.pix_store > 8 ? 2 : 1;
  if (coded > stored) {
    codec::Warning("JPEG-LS frame of %d bits in %u-bit samples", f.bits_per_sample, unsigned(image->g2.pix_store));
    return nullptr;
  }
  const std::size_t count = std::size_t(f.width) * f.height * samples;
  if (count * stored > UINT32_MAX) {
    codec::Warning("JPEG-LS frame of %zu samples is too large", count);
    return nullptr;
  }
  std::size_t decoded = 0;
  if (Failed(charls_jpegls_decoder_get_destination_size(decoder.d, 0, &decoded), "its size") ||
      decoded != count * coded)
    return nullptr;
  auto* out = static_cast<uint8_t*>(Pixel_Alloc(count * stored));
  if (out == nullptr) {
    codec::Error("Unable to allocate memory for %s", "ima_out");
    return nullptr;
  }
  if (Failed(charls_jpegls_decoder_decode_to_buffer(decoder.d, out, decoded, 0), "decoding")) {
    Pixel_Free(out);
    return nullptr;
  }
  if (stored > coded) Widen(out, count);
  if (!grey && mode == charls::interleave_mode::none) {
    // Planes of R, then G, then B: interleaved into R, G, B bytes.
    auto* rgb = static_cast<uint8_t*>(Pixel_Alloc(count));
    if (rgb == nullptr) {
      Pixel_Free(out);
      codec::Error("Unable to allocate memory for %s", "ima_out");
      return nullptr;
    }
    const std::size_t plane = count / 3;
    for (std::size_t i = 0; i < plane; ++i)
      for (std::size_t c = 0; c < 3; ++c) rgb[3 * i + c] = out[c * plane + i];
    Pixel_Free(out);
    out = rgb;
  }
  if (!grey) {
    jpeg_family::Set_Photometric(image, "RGB");
    image->g2.pix_config = 0;
  }
  *bytes = static_cast<uint32_t>(count * stored);
  return out;
}
