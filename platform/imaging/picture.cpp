/*
 * Recognises a picture by its first bytes and hands it to the decoder for that format. Reading the
 * size and decoding the pixels share one path, Read, which differs only in the `pixels` flag it
 * passes on. Read clears the result before the decoder runs and again after a failure, and turns a
 * failed allocation into a reason. The size limit and the buffer allocation live here too, for the
 * decoders to call in that order.
 */
#include "platform/imaging/picture.h"

#include <cstring>
#include <new>

#include "platform/imaging/picture_decoders.h"

Picture_Kind Picture_Kind_Of(const uint8_t* b, std::size_t n) {
  // The length is tested first, so a file shorter than the mark is never compared.
  auto starts = [b, n](const char* mark, std::size_t k) { return n >= k && std::memcmp(b, mark, k) == 0; };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return Picture_Kind::Png;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return Picture_Kind::Gif;
  if (starts("BM", 2)) return Picture_Kind::Bmp;
  if (starts("II\x2a\x00", 4) || starts("MM\x00\x2a", 4)) return Picture_Kind::Tiff;
  return Picture_Kind::Unknown;
}

bool Picture_Pixels_Allowed(uint64_t width, uint64_t height, uint64_t file_size, uint64_t pixels_per_byte) {
  if (width == 0 || height == 0 || width > 65535 || height > 65535) return false;
  const uint64_t pixels = width * height;
  if (pixels > Picture_Pixels_Max) return false;
  if (pixels <= (uint64_t{1} << 24)) return true;
  // The division rounds down: at 8 pixels a byte, 2^27 pixels pass with any file larger than 2^27
  // / 9 bytes.
  return file_size != 0 && pixels / file_size <= pixels_per_byte;
}

bool Picture_Allocate(Picture* out, uint32_t width, uint32_t height, std::string* why) {
  try {
    // `wide_grey` must be set before the call, as it picks which buffer is sized. Both start as
    // zeros, which in `rgba` is transparent black.
    if (out->wide_grey) {
      out->grey_16.assign(static_cast<std::size_t>(width) * height, 0);
    } else {
      out->rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    }
  } catch (const std::bad_alloc&) {
    *why = "out of memory";
    return false;
  }
  out->width = width;
  out->height = height;
  return true;
}

namespace {

bool Read(const uint8_t* bytes, std::size_t size, bool pixels, Picture* out, std::string* why) {
  *out = Picture{};
  bool ok = false;
  try {
    switch (Picture_Kind_Of(bytes, size)) {
      case Picture_Kind::Png: ok = Picture_Png(bytes, size, pixels, out, why); break;
      case Picture_Kind::Gif: ok = Picture_Gif(bytes, size, pixels, out, why); break;
      case Picture_Kind::Bmp: ok = Picture_Bmp(bytes, size, pixels, out, why); break;
      case Picture_Kind::Tiff: ok = Picture_Tiff(bytes, size, pixels, out, why); break;
      case Picture_Kind::Unknown: *why = "not a PNG, GIF, BMP or TIFF picture"; break;
    }
  } catch (const std::bad_alloc&) {
    *why = "out of memory";
    ok = false;
  }
  // A decoder may have set the size or filled some rows before it failed.
  if (!ok) *out = Picture{};
  return ok;
}

}  // namespace

bool Picture_Read_Size(const uint8_t* bytes, std::size_t size, Picture* out, std::string* why) {
  return Read(bytes, size, false, out, why);
}

bool Picture_Decode(const uint8_t* bytes, std::size_t size, Picture* out, std::string* why) {
  return Read(bytes, size, true, out, why);
}
