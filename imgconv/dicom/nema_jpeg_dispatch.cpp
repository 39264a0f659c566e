// JPEG-family pixel data: cutting the gathered fragments into frames and
// choosing each frame's decoder from the compression code.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imgconv/dicom/codec_messages.h"
#include "imgconv/dicom/nema_jpeg_dispatch.h"
#include "support/utilcore/error_count.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

using Decoder = uint8_t* (*)(Message_Owner, Kest_Image*, const uint8_t*, uint32_t, uint32_t*);

std::size_t Frame_Size(const Kest_Image* image) {
  const std::size_t samples = std::size_t(image->res_x) * image->res_y * (image->g2.pix_samples ? image->g2.pix_samples : 1);
  // Sub-byte samples still make a frame of whole bytes.
  return (samples * image->g2.pix_store + 7) / 8;
}

uint32_t Le32(const uint8_t* p) { return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// End of the bare JPEG or JPEG 2000 stream that starts at `from`: just
// behind the first EOI / EOC marker that the next stream's SOI / SOC follows,
// or the end of the buffer.
uint32_t Stream_End(const uint8_t* data, uint32_t size, uint32_t from) {
  for (uint32_t i = from + 2; i + 3 < size; ++i)
    if (data[i] == 0xFF && data[i + 1] == 0xD9 && data[i + 2] == 0xFF && (data[i + 3] == 0xD8 || data[i + 3] == 0x4F))
      return i + 2;
  return size;
}

}  // namespace

uint8_t* NEMA_Decompress_JPEG_Frame_Owned(Message_Owner window, Kest_Image* image, const uint8_t* frame,
                                          uint32_t size, int frame_index, uint32_t dest_size) {
  const int code = image->g2.compression & 0x7F;
  Decoder first = nullptr, fallback = nullptr, second = nullptr;
  const char* name = "";
  if ((code >= 2 && code <= 8) || (code >= 11 && code <= 16)) {
    first = JPG_Decode_GDI, fallback = JPG_Decode_Codec, name = "GDI+";
  } else if (code == 9 || code == 10 || code == 17 || code == 18 || code == 19 || code == 27) {
    if (image->g2.pix_samples <= 1) {
      first = JPG_Decode_Lossless, fallback = JPG_Decode_Codec, name = "Kestrovane";
    } else {
      // The platform decoder takes no lossless frames here: the lossless decoder
      // (which takes three 8-bit components) comes before the fallback.
      first = JPG_Decode_GDI, second = JPG_Decode_Lossless, fallback = JPG_Decode_Codec, name = "GDI+";
    }
  } else if (code == 24 || code == 25) {
    // JPEG-LS: the platform decoder alone, no fallback.
    first = JPG_Decode_GDI, name = "GDI+";
  } else if (code == 26) {
    first = JPG_Decode_JasPer, name = "JasPer";
  } else {
    codec::Error("Compression code %d is not a JPEG-family code", code);
    return nullptr;
  }
  codec::Report("Decode frame %d with %s", frame_index, name);
  uint32_t got = 0;
  // A decoder that fails may report errors. They are taken back only when a
  // later decoder reads the frame without a complaint of its own: one that
  // stumbles over the same damage gives a picture no better than the
  // first's failure, so the frame fails.
  const uint32_t errors = Error_Fct_Errors();
  uint8_t* out = nullptr;
  for (const Decoder decoder : {first, second, fallback}) {
    if (decoder == nullptr) continue;
    const uint32_t before = Error_Fct_Errors();
    const uint32_t complaints = codec::Complaints();
    out = decoder(window, image, frame, size, &got);
    if (out == nullptr) continue;
    if (decoder != first && before != errors) {
      if (codec::Complaints() != complaints || Error_Fct_Errors() != before) {
        Error_Fct(hwnd, Level_Trace, "--> frame %d: the next decoder found the stream damaged too", frame_index);
        Pixel_Free(out);
        out = nullptr;
        continue;
      }
      Error_Fct(hwnd, Level_Trace, "--> frame %d decoded by the next decoder", frame_index);
      Error_Fct_Errors_Withdraw(before - errors);
    }
    break;
  }
  if (out == nullptr) {
    codec::Error("JPEG decompression failed ! (frame %d)", frame_index);
    return nullptr;
  }
  if (got < dest_size) {
    Pixel_Free(out);
    codec::Error("JPEG frame %d decoded to %u bytes, %u expected", frame_index, got, dest_size);
    return nullptr;
  }
  return out;
}

int NEMA_Decompress_JPEG_Frame(Message_Owner window, Kest_Image* image, const uint8_t* frame, uint32_t size,
                           int frame_index, uint8_t* dest, uint32_t dest_size) {
  uint8_t* out = NEMA_Decompress_JPEG_Frame_Owned(window, image, frame, size, frame_index, dest_size);
  if (out == nullptr) return 0;
  std::memcpy(dest, out, dest_size);
  Pixel_Free(out);
  return 1;
}

uint8_t* NEMA_Decompress_JPG(Message_Owner window, Kest_Image* image, uint8_t* buffer,
                             uint32_t size,
                             const Codec_Frames* frames) {
  Error_Fct(hwnd, Level_Trace_3, "in NEMA_Decompress_JPG()");
  const int count = std::max(1, int(image->res_t) * int(image->res_z ? image->res_z : 1));
  const std::size_t frame_size = Frame_Size(image);
  if (buffer == nullptr || size == 0 || frame_size == 0) {
    std::free(buffer);
    codec::Error("No JPEG pixel data to decode");
    return nullptr;
  }
  // Every frame is written, or the whole fails.
  auto* out = frame_size > SIZE_MAX / std::size_t(count)
                  ? nullptr
                  : static_cast<uint8_t*>(Pixel_Alloc(std::size_t(count) * frame_size));
  if (out == nullptr) {
    std::free(buffer);
    codec::Error("Unable to allocate memory for %s", "ima_out");
    return nullptr;
  }
  static constexpr uint8_t Jp2[8] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
  const bool jp2 = size >= 8 && std::memcmp(buffer, Jp2, 8) == 0;
  const bool bare = buffer[0] == 0xFF;
  const bool listed = frames && frames->count >= count;
  uint32_t next = 0;  // bare streams without a list: where the next frame starts
  for (int i = 0; i < count; ++i) {
    uint64_t start = 0, length = 0;
    if (listed) {
      start = uint32_t(frames->offset[i]);
      length = frames->offset[i] < 0 || frames->size[i] <= 0 ? 0 : uint32_t(frames->size[i]);
    } else if (jp2 || bare) {
      if (count > 1 && jp2) {
        std::free(buffer);
        Pixel_Free(out);
        codec::Error("Cannot locate frame %d of a JPEG 2000 file without an offset table", i);
        return nullptr;
      }
      start = next;
      length = Stream_End(buffer, size, next) - next;
      next = uint32_t(start + length);
    } else {
      const uint64_t table = 4ull * count;
      if (table > size) {
        std::free(buffer);
        Pixel_Free(out);
        codec::Error("JPEG offset table of %d frames is larger than the pixel data", count);
        return nullptr;
      }
      const uint64_t here = Le32(buffer + 4 * i);
      start = here + table - 8ull * i;
      if (i + 1 < count) {
        const int64_t span = int64_t(Le32(buffer + 4 * (i + 1))) - int64_t(here) - 8;
        length = span > 0 ? uint64_t(span) : 0;
      }
    }
    if (start >= size) {
      std::free(buffer);
      Pixel_Free(out);
      codec::Error("JPEG frame %d starts at %llu, past the %u bytes of pixel data", i,
                   static_cast<unsigned long long>(start), size);
      return nullptr;
    }
    if (length == 0 || start + length > size) length = size - start;
    Error_Fct(hwnd, Level_Trace_4, "--> size:%d start:%d", int(length), int(start));
    if (!NEMA_Decompress_JPEG_Frame(window, image, buffer + start, uint32_t(length), i, out + i * frame_size,
                                uint32_t(frame_size))) {
      std::free(buffer);
      Pixel_Free(out);
      Error_Fct(hwnd, Level_Trace, "JPEG decompression failed !");
      return nullptr;
    }
  }
  std::free(buffer);
  return out;
}
