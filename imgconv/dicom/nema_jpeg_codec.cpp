// The fallback JPEG decoder (the program's own) and the lossless JPEG
// decoder, as frame decoders of the JPEG-family dispatch.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "imgconv/dicom/codec_messages.h"
#include "imgconv/dicom/jpeg_decoder.h"
#include "imgconv/dicom/nema_jpeg_dispatch.h"
#include "imgconv/dicom/nema_jpeg_photometric.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

namespace {

// Messages are cut at 511 characters. The finished text goes on through "%s", so a percent sign in
// it is not read as a format again.
void Codec_Error(const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  codec::Error("%s", text);
}

void Codec_Warning(const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  codec::Warning("%s", text);
}

// The decoder's dumps (tables, coefficients, samples) as trace lines; they
// only come while the trace level asks for them.
void Codec_Trace(const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  // Trailing newlines are removed because each dump is passed on as one trace message.
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '\n') text[--n] = '\0';
  Error_Fct(hwnd, Level_Trace + 4, "%s", text);
}

// Values above what the header allows are clamped (16-bit samples in host order).
void Clamp(const Kest_Image* image, uint8_t* data, std::size_t count) {
  // `count` is in samples, not bytes: the buffer must hold two bytes for each.
  auto* v = reinterpret_cast<uint16_t*>(data);
  if (image->g2.pix_signed) {
    // A high bit of 11 gives the range -2048 to 2047. Capping it at 15 keeps the limits within a
    // signed 16-bit sample.
    const int h = image->g2.pix_high_bit > 15 ? 15 : image->g2.pix_high_bit;
    const int lo = -(1 << h), hi = (1 << h) - 1;
    for (std::size_t i = 0; i < count; ++i) {
      int x = static_cast<int16_t>(v[i]);
      x = x < lo ? lo : x > hi ? hi : x;
      v[i] = static_cast<uint16_t>(x);
    }
  } else if (image->g2.pix_size > 0 && image->g2.pix_size < 16) {
    // A pix_size of 12 gives a top of 4095. Sizes of 0 and of 16 or more are left unclamped.
    const uint16_t top = static_cast<uint16_t>((1u << image->g2.pix_size) - 1);
    for (std::size_t i = 0; i < count; ++i)
      if (v[i] > top) v[i] = top;
  }
}

}  // namespace

// On success the caller owns the returned buffer, and the record may have been changed to match
// the stream: photometric, resolution, samples and storage size. On failure *bytes is not written.
uint8_t* JPG_Decode_Codec(Message_Owner, Kest_Image* image, const uint8_t* data, uint32_t size, uint32_t* bytes) {
  Jpeg_Set_Error_Callback(Codec_Error);
  Jpeg_Set_Warning_Callback(Codec_Warning);
  // A null callback turns the dumps off, and it is set on each call so that a changed trace flag
  // takes effect with the next frame.
  Jpeg_Set_Trace_Callback(Flag_Trace > 0 ? Codec_Trace : nullptr);
  if (jpeg_family::Is_Ybr(image->g2.pix_photometric)) jpeg_family::Set_Photometric(image, "RGB");
  int w = 0, h = 0, comps = 0, word = 0;
  // The decoder takes its size as an int, so a larger stream is refused here and ends in the same
  // warning as a failed decode.
  uint8_t* out = size > 0x7FFFFFFF ? nullptr
                                   : Jpeg_Decode_Memory(data, static_cast<int>(size), &w, &h, &comps, &word,
                                                        static_cast<char>(Trace_Level_Here()));
  if (out == nullptr) {
    codec::Warning("Failed to uncompress JPEG stream !");
    return nullptr;
  }
  // Widening w first makes the whole product std::size_t, so it cannot overflow an int.
  const std::size_t count = std::size_t(w) * h * comps;
  if (word == 2) {
    // The decoder writes the most significant byte first; the record is in host order.
    for (std::size_t i = 0; i < count; ++i) std::swap(out[2 * i], out[2 * i + 1]);
  }
  if (w != image->res_x || h != image->res_y) {
    codec::Warning("JPEG image has a different resolution (" STYLE_BLUE "%d" STYLE_BLACK "x" STYLE_BLUE "%d" STYLE_BLACK ") than the DICOM header "
                   "(" STYLE_BLUE "%d" STYLE_BLACK "x" STYLE_BLUE "%d" STYLE_BLACK ") !", w, h, image->res_x, image->res_y);
    // The record follows the stream only when both sides are smaller. Against a 512x512 header,
    // 256x256 is taken over, while 256x512 or 1024x1024 only gives the warning.
    if (w > 0 && h > 0 && w < image->res_x && h < image->res_y) {
      image->res_x = static_cast<uint16_t>(w);
      image->res_y = static_cast<uint16_t>(h);
    }
  }
  if (comps != image->g2.pix_samples) {
    codec::Warning("JPEG image has a different num. of image planes (" STYLE_BLUE "%d" STYLE_BLACK ") than the DICOM header "
                   "(" STYLE_BLUE "%d" STYLE_BLACK ") !", comps, image->g2.pix_samples);
    // Only a lower count is taken over; a stream with more components than the header leaves the
    // record as it is.
    if (comps > 0 && comps < image->g2.pix_samples) image->g2.pix_samples = static_cast<uint8_t>(comps);
  }
  // `word` is the bytes per sample, so the storage size becomes 8 or 16 bits.
  image->g2.pix_store = static_cast<uint16_t>(8 * word);
  // This has to follow the byte swap, as Clamp compares values in host order. Colour and 8-bit
  // frames are not clamped.
  if (comps == 1 && word == 2) Clamp(image, out, count);
  *bytes = static_cast<uint32_t>(count * word);
  return out;
}

// Unlike the fallback decoder, this one does not compare the decoded size with the record or
// adjust it; the caller learns only the byte count.
uint8_t* JPG_Decode_Lossless(Message_Owner, Kest_Image* image, const uint8_t* data, uint32_t size, uint32_t* bytes) {
  // Set before decoding, so it also holds when the decode fails and another decoder takes the
  // frame.
  image->g2.pix_config = 0;
  int w = 0, h = 0, comps = 0, word = 0;
  uint8_t* out = JPEG_Lossless_Image(data, size, &w, &h, &comps, &word);
  // *bytes is written only on success. A 512x512 frame with one 2-byte component gives 524288.
  if (out != nullptr) *bytes = static_cast<uint32_t>(std::size_t(w) * h * comps * word);
  return out;
}
