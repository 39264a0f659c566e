// JPEG 2000 frames through OpenJPEG: a code stream or a JP2 file in memory.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <openjpeg.h>

#include "imgconv/core/codec_threads.h"
#include "imgconv/dicom/codec_messages.h"
#include "imgconv/dicom/nema_jpeg_dispatch.h"
#include "imgconv/dicom/nema_jpeg_photometric.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

struct Memory_Stream {
  const uint8_t* data;
  OPJ_SIZE_T size, pos;
};

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* m = static_cast<Memory_Stream*>(user);
  if (m->pos >= m->size) return static_cast<OPJ_SIZE_T>(-1);
  n = std::min(n, m->size - m->pos);
  std::memcpy(buffer, m->data + m->pos, n);
  m->pos += n;
  return n;
}

OPJ_OFF_T Skip(OPJ_OFF_T n, void* user) {
  auto* m = static_cast<Memory_Stream*>(user);
  if (n < 0 || OPJ_SIZE_T(n) > m->size - m->pos) return -1;
  m->pos += OPJ_SIZE_T(n);
  return n;
}

OPJ_BOOL Seek(OPJ_OFF_T n, void* user) {
  auto* m = static_cast<Memory_Stream*>(user);
  if (n < 0 || OPJ_SIZE_T(n) > m->size) return OPJ_FALSE;
  m->pos = OPJ_SIZE_T(n);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

constexpr uint8_t Jp2_Signature[8] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};

// Offset of the contiguous code stream box's contents of a JP2 file, or -1.
long Codestream_Offset(const uint8_t* data, uint32_t size) {
  uint32_t at = 0;
  while (at + 8 <= size) {
    uint64_t len = (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) |
                   data[at + 3];
    uint32_t header = 8;
    if (len == 1) {
      if (at + 16 > size) return -1;
      len = 0;
      for (int i = 0; i < 8; ++i) len = (len << 8) | data[at + 8 + i];
      header = 16;
    }
    if (std::memcmp(data + at + 4, "jp2c", 4) == 0) return long(at + header);
    if (len == 0 || len < header || len > size - at) return -1;
    at += uint32_t(len);
  }
  return -1;
}

uint8_t Byte_Of(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Pixels of a frame per thread of the decoder's own. OpenJPEG runs part of
// a frame on one thread: a 512x512 frame decoded fastest on 4 threads (2
// and 8 were slower).
constexpr uint64_t Pixels_A_Thread = 64 * 1024;

// OpenJPEG's own threads for one large frame when no caller decodes frames
// side by side (a user's OPJ_NUM_THREADS then stands); none beside such a
// caller, whatever the environment says. Must come before the header read.
void Choose_Threads(opj_codec_t* codec, const Kest_Image* image) {
  if (!opj_has_thread_support()) return;
  const int cores = Kest_Codec_Threads();
  if (cores <= 1) {
    (void)opj_codec_set_threads(codec, 0);
    return;
  }
  if (std::getenv("OPJ_NUM_THREADS") != nullptr) return;
  const uint64_t pixels = uint64_t{image->res_x} * image->res_y;
  const uint64_t threads = std::min<uint64_t>(uint64_t(cores), pixels / Pixels_A_Thread);
  if (threads >= 2) (void)opj_codec_set_threads(codec, int(threads));
}

}  // namespace

uint8_t* JPG_Decode_JasPer(Message_Owner, Kest_Image* image, const uint8_t* data, uint32_t size, uint32_t* bytes) {
  // The code stream's own component transform (YBR_RCT, YBR_ICT) is undone by
  // the decoder, so those frames come out as R, G, B too.
  const char* p = image->g2.pix_photometric;
  if (jpeg_family::Is_Ybr(p) || (p && (!std::strcmp(p, "YBR_RCT") || !std::strcmp(p, "YBR_ICT"))))
    jpeg_family::Set_Photometric(image, "RGB");
  long offset = 0;
  const bool jp2 = size >= 8 && std::memcmp(data, Jp2_Signature, 8) == 0;
  if (jp2) {
    offset = Codestream_Offset(data, size);
    if (offset < 0) return nullptr;
    codec::Warning("Unexpected JP2 header in image!  Skipping " STYLE_BLUE "%ld" STYLE_BLACK " bytes", offset);
  }
  // The code stream must open with SOC and SIZ.
  if (uint32_t(offset) + 4 > size || data[offset] != 0xFF || data[offset + 1] != 0x4F || data[offset + 2] != 0xFF ||
      data[offset + 3] != 0x51)
    return nullptr;

  Memory_Stream m{data, size, 0};
  opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_TRUE);
  opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_image_t* img = nullptr;
  uint8_t* out = nullptr;
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  opj_stream_set_user_data(stream, &m, nullptr);
  opj_stream_set_user_data_length(stream, size);
  opj_stream_set_read_function(stream, Read);
  opj_stream_set_skip_function(stream, Skip);
  opj_stream_set_seek_function(stream, Seek);
  opj_set_info_handler(codec, Quiet, nullptr);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_error_handler(codec, Quiet, nullptr);
  const bool set_up = opj_setup_decoder(codec, &params);
  if (set_up) Choose_Threads(codec, image);
  if (!set_up || !opj_read_header(stream, codec, &img)) {
    codec::Warning("JasPer Library: failed in " STYLE_BLUE "\"%s\"" STYLE_BLACK, "jas_image_getfmt()");
    codec::Warning("\t\t" STYLE_BLACK " Unknown image format");
  } else if ((image->res_x != 0 && img->x1 - img->x0 > image->res_x) ||
             (image->res_y != 0 && img->y1 - img->y0 > image->res_y)) {
    // The decoder allocates the frame its size marker states, which a
    // damaged stream can make 2^32 a side: a frame larger than the record
    // is not decoded.
    codec::Warning("JPEG 2000 frame of %ux%u is larger than the header's %ux%u", unsigned(img->x1 - img->x0),
                   unsigned(img->y1 - img->y0), unsigned(image->res_x), unsigned(image->res_y));
  } else if (!JPEG_Frame_Weighed(uint64_t{img->x1 - img->x0} * (img->y1 - img->y0) * img->numcomps, size)) {
    codec::Warning("JPEG 2000 frame of %ux%u is larger than its %u bytes can describe", unsigned(img->x1 - img->x0),
                   unsigned(img->y1 - img->y0), size);
  } else if (!opj_decode(codec, stream, img) || !opj_end_decompress(codec, stream)) {
    codec::Warning("JasPer Library: failed in " STYLE_BLUE "\"%s\"" STYLE_BLACK, "jas_image_decode()");
    codec::Warning("\t\t" STYLE_BLACK " Cannot load image");
  } else if (img->numcomps == 0 || img->comps[0].w == 0 || img->comps[0].h == 0) {
    codec::Warning("JasPer Library: failed in " STYLE_BLUE "\"%s\"" STYLE_BLACK, "jas_image_decode()");
  } else {
    const int w = int(img->x1 - img->x0), h = int(img->y1 - img->y0);
    const std::size_t pixels = std::size_t(w) * h;
    auto sample = [&](unsigned c, int x, int y) {
      const opj_image_comp_t& comp = img->comps[c];
      unsigned cx = unsigned(x) / std::max<OPJ_UINT32>(comp.dx, 1), cy = unsigned(y) / std::max<OPJ_UINT32>(comp.dy, 1);
      cx = std::min(cx, comp.w - 1);
      cy = std::min(cy, comp.h - 1);
      return comp.data[std::size_t(cy) * comp.w + cx];
    };
    if (img->numcomps == 1) {
      const opj_image_comp_t& comp = img->comps[0];
      const int stored = image->g2.pix_size ? image->g2.pix_size : int(comp.prec);
      const bool narrow = image->g2.pix_store ? image->g2.pix_store <= 8 : stored <= 8;
      out = static_cast<uint8_t*>(Pixel_Alloc(pixels * (narrow ? 1 : 2)));
      if (out == nullptr) codec::Error("Unable to allocate memory for %s", "data");
      // OpenJPEG gives signed samples already extended when the stream says
      // signed; either kind is held to the range the record can store.
      int lo = 0, hi = (1 << std::clamp(stored, 0, 16)) - 1;
      if (comp.sgnd) {
        const int hb = std::clamp<int>(image->g2.pix_high_bit ? image->g2.pix_high_bit : int(comp.prec) - 1, 0, 15);
        lo = -(1 << hb), hi = (1 << hb) - 1;
      }
      const unsigned dx = std::max<OPJ_UINT32>(comp.dx, 1), dy = std::max<OPJ_UINT32>(comp.dy, 1);
      // A plane as wide as the image is read along its rows; a subsampled
      // or narrower one repeats its samples.
      const bool whole_rows = dx == 1 && unsigned(w) <= comp.w;
      for (int y = 0; out && y < h; ++y) {
        const OPJ_INT32* row = comp.data + std::size_t(std::min(unsigned(y) / dy, comp.h - 1)) * comp.w;
        const std::size_t at = std::size_t(y) * w;
        if (narrow) {
          for (int x = 0; x < w; ++x)
            out[at + x] = static_cast<uint8_t>(std::clamp<int>(row[whole_rows ? unsigned(x) : std::min(unsigned(x) / dx, comp.w - 1)], lo, hi));
        } else if (whole_rows) {
          auto* o = reinterpret_cast<uint16_t*>(out) + at;
          for (int x = 0; x < w; ++x) o[x] = static_cast<uint16_t>(std::clamp<int>(row[x], lo, hi));
        } else {
          auto* o = reinterpret_cast<uint16_t*>(out) + at;
          for (int x = 0; x < w; ++x)
            o[x] = static_cast<uint16_t>(std::clamp<int>(row[std::min(unsigned(x) / dx, comp.w - 1)], lo, hi));
        }
      }
      if (out) *bytes = uint32_t(pixels * (narrow ? 1 : 2));
    } else if (img->comps[0].prec > 8 || img->numcomps > 4) {
      codec::Warning("JPEG 2000 image with %u components of %u bits is not supported", img->numcomps,
                     img->comps[0].prec);
    } else {
      const unsigned n = img->numcomps;
      out = static_cast<uint8_t*>(Pixel_Alloc(pixels * n));
      if (out == nullptr) codec::Error("Unable to allocate memory for %s", "data");
      const bool ycc = img->color_space == OPJ_CLRSPC_SYCC && n >= 3;
      for (std::size_t i = 0; out && i < pixels; ++i) {
        const int x = int(i % w), y = int(i / w);
        uint8_t* q = out + i * n;
        for (unsigned c = 0; c < n; ++c) q[c] = Byte_Of(sample(c, x, y));
        if (ycc) {
          const float Y = q[0], cb = float(q[1]) - 128.0f, cr = float(q[2]) - 128.0f;
          q[0] = Byte_Of(int(Y + 1.402f * cr));
          q[1] = Byte_Of(int(Y - 0.34414f * cb - 0.71414f * cr));
          q[2] = Byte_Of(int(Y + 1.772f * cb));
        }
      }
      if (out) *bytes = uint32_t(pixels * n);
    }
  }
  if (img) opj_image_destroy(img);
  opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  return out;
}
