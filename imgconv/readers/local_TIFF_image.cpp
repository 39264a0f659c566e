// The pixels of the TIFF formats libtiff opened: one frame at a time into
// the record's block, each frame decoded as its kind needs (tiff_handle.h).
//
// The frame loop is where clips of several frames per directory set up the
// directory of each frame before it is read; a plain TIFF has one frame and
// reads its directory as it stands.
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_frames.h"
#include "imgconv/readers/tiff_handle.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

using F = Image_Format_Id;

constexpr char TIFF_image_Module[] = "local_TIFF_image";

// A frame decoded from few bytes may be large, but not without bound: a
// damaged directory must not make the read allocate gigabytes. The bound
// lets any codec reach a ratio of 4096 to 1, and never refuses 16 MiB.
constexpr uint64_t Frame_Floor = 16ull << 20;
constexpr uint64_t Frame_Ratio = 4096;

// The samples as stored, strip by strip or tile by tile.
bool Read_Direct(TIFF* t, const Tiff_Pixels& k, uint32_t w, uint32_t h, uint8_t* frame) {
  const int planes = k.planes_apart ? k.samples_in : 1;
  const std::size_t in_pixel = static_cast<std::size_t>(k.planes_apart ? 1 : k.samples_in) * (k.bits_in / 8);
  if (TIFFIsTiled(t)) {
    uint32_t tw = 0, th = 0;
    if (TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw) != 1 || TIFFGetField(t, TIFFTAG_TILELENGTH, &th) != 1 || tw == 0 ||
        th == 0)
      return false;
    const tmsize_t size = TIFFTileSize(t);
    if (size <= 0 || static_cast<uint64_t>(size) < static_cast<uint64_t>(tw) * th * in_pixel) return false;
    std::vector<uint8_t> tile(static_cast<std::size_t>(size));
    for (int p = 0; p < planes; ++p)
      for (uint32_t y = 0; y < h; y += th)
        for (uint32_t x = 0; x < w; x += tw) {
          const uint32_t index = TIFFComputeTile(t, x, y, 0, static_cast<uint16_t>(p));
          if (TIFFReadEncodedTile(t, index, tile.data(), size) < 0) return false;
          Tiff_Place_Rows(k, tile.data(), tw * in_pixel, std::min(th, h - y), std::min(tw, w - x), p, frame, w, y, x);
        }
    return true;
  }
  uint32_t rows = h;
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
  rows = std::clamp<uint32_t>(rows, 1, h);
  const std::size_t in_row = w * in_pixel;
  std::vector<uint8_t> strip(in_row * rows);
  for (int p = 0; p < planes; ++p)
    for (uint32_t y = 0; y < h; y += rows) {
      const uint32_t n = std::min(rows, h - y);
      const uint32_t index = TIFFComputeStrip(t, y, static_cast<uint16_t>(p));
      const tmsize_t want = static_cast<tmsize_t>(in_row * n);
      if (TIFFReadEncodedStrip(t, index, strip.data(), want) != want) return false;
      Tiff_Place_Rows(k, strip.data(), in_row, n, w, p, frame, w, y, 0);
    }
  return true;
}

// Colour models through libtiff's RGBA raster, top row first: 8-bit RGB,
// RGB with its alpha, or the green byte of grey below 8 bits.
bool Read_Rgba(TIFF* t, const Tiff_Pixels& k, uint32_t w, uint32_t h, uint8_t* frame) {
  std::vector<uint32_t> raster;
  try {
    raster.resize(static_cast<std::size_t>(w) * h);
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_CALLOC("buffer", static_cast<long long>(w) * h, 4);
    return false;
  }
  if (TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) != 1) return false;
  const std::size_t n = raster.size();
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t v = raster[i];
    if (k.samples == 1) {
      frame[i] = static_cast<uint8_t>(TIFFGetG(v));
    } else {
      uint8_t* p = frame + i * k.samples;
      p[0] = static_cast<uint8_t>(TIFFGetR(v));
      p[1] = static_cast<uint8_t>(TIFFGetG(v));
      p[2] = static_cast<uint8_t>(TIFFGetB(v));
      if (k.samples == 4) p[3] = static_cast<uint8_t>(TIFFGetA(v));
    }
  }
  return true;
}

// The handle of the record: the one the header read left, or, for a record
// copied from it (copies get no handle), a new one on the same input.
Tiff_Storage* Storage_Of(Message_Owner window, Kest_Image* r) {
  auto* s = static_cast<Tiff_Storage*>(r->g2.storage);
  if (s == nullptr) {
    Reader_Input input(window, TIFF_image_Module);
    if (!input.Open(r)) return nullptr;
    s = Tiff_Storage_Open(window, input.source());
    if (s == nullptr) return nullptr;
    r->g2.storage = s;
    // The pages of a stack, as the header read found them.
    if (!s->dsr && !s->deff && Tiff_Equal_Pages(window, s, false) != r->res_z) {
      Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " TIFF pages differ from the header read's");
      return nullptr;
    }
  }
  s->window = window;
  return s;
}

}  // namespace

void Tiff_Place_Rows(const Tiff_Pixels& k, const uint8_t* in, std::size_t in_row, uint32_t rows, uint32_t width, int plane,
                     uint8_t* frame, uint32_t frame_width, uint32_t y, uint32_t x) {
  const int sample_bytes = k.bits_in / 8;
  const std::size_t pixel = static_cast<std::size_t>(k.Pixel_Bytes());
  for (uint32_t j = 0; j < rows; ++j) {
    const uint8_t* src = in + j * in_row;
    uint8_t* dst = frame + (static_cast<std::size_t>(y + j) * frame_width + x) * pixel;
    if (!k.planes_apart) {
      std::memcpy(dst, src, width * pixel);
      continue;
    }
    for (uint32_t i = 0; i < width; ++i)
      std::memcpy(dst + i * pixel + plane * sample_bytes, src + i * sample_bytes, sample_bytes);
  }
}

uint8_t* Tiff_Frames_Block(Message_Owner window, const Tiff_Storage& s, uint64_t frame_bytes, uint64_t frames,
                           uint64_t work_bytes) {
  const uint64_t bound = std::max(Frame_Floor, s.bytes->size() * Frame_Ratio);
  if (frame_bytes == 0 || frames == 0 || frame_bytes > bound / frames || work_bytes > bound) {
    Error_Fct(window, Flag_Error_Error,
              "    " STYLE_ERROR " TIFF image of " STYLE_BLUE "%llu" STYLE_BLACK " bytes from a file of " STYLE_BLUE
              "%llu" STYLE_BLACK " refused",
              static_cast<unsigned long long>(frame_bytes * frames), static_cast<unsigned long long>(s.bytes->size()));
    return nullptr;
  }
  auto* data = static_cast<uint8_t*>(std::calloc(frames, frame_bytes));
  if (data == nullptr)
    MEMORY_ERROR_CALLOC("ima->data", static_cast<long long>(frames), static_cast<long long>(frame_bytes));
  return data;
}

void Tiff_Samples_Not_Read(Message_Owner window, const Tiff_Pixels& k) {
  Error_Fct(window, Flag_Error_Error,
            "    " STYLE_ERROR " TIFF samples not read here (" STYLE_BLUE "%d" STYLE_BLACK " of " STYLE_BLUE
            "%d" STYLE_BLACK " bits)",
            k.samples_in, k.bits_in);
}

void Tiff_Frame_Error(Message_Owner window, uint64_t frame, uint64_t frames) {
  Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " Unable to read frame[%d] (out of %d) !",
            static_cast<int>(frame), static_cast<int>(frames));
}

int Tiff_Frames_Done(Kest_Image* r, uint8_t* data, uint64_t read) {
  if (read == 0) {
    // Nothing was read: an all-zero image is no success.
    std::free(data);
    return 0;
  }
  r->data = data;
  // libtiff hands samples over in this machine's order.
  r->g2.pix_swap = 0;
  Reader_Order_Stated(r);
  return 1;
}

int TIFF_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in TIFF_Read_Image()");
  Tiff_Storage* s = Storage_Of(window, r);
  if (s == nullptr) return 0;
  if (s->dsr || s->deff) {
    (void)TIFF_Image_PreProc(window, r);
    return TIFF_Read_Clip(window, r, s);
  }
  TIFF* t = s->handle;
  const Tiff_Pixels k = Tiff_Pixel_Kind(t);
  if (k.decode == Tiff_Decode::None) {
    Tiff_Samples_Not_Read(window, k);
    return 0;
  }
  const uint32_t w = r->res_x, h = r->res_y;
  const uint64_t frame_bytes = static_cast<uint64_t>(w) * h * k.Pixel_Bytes();
  // The RGBA raster of a frame is a word a pixel.
  const uint64_t work_bytes = k.decode == Tiff_Decode::Rgba ? static_cast<uint64_t>(w) * h * 4 : frame_bytes;
  const uint64_t frames = static_cast<uint64_t>(r->res_z) * r->res_t;
  uint8_t* data = Tiff_Frames_Block(window, *s, frame_bytes, frames, work_bytes);
  if (data == nullptr) return 0;
  uint64_t read = 0;
  for (uint64_t f = 0; f < frames; ++f) {
    uint8_t* frame = data + f * frame_bytes;
    // The frames of a stack are its pages.
    const bool paged = s->pages.size() > 1 && f < s->pages.size();
    bool ok = !paged || TIFFSetDirectory(t, static_cast<tdir_t>(s->pages[f])) == 1;
    ok = ok && (k.decode == Tiff_Decode::Direct ? Read_Direct(t, k, w, h, frame) : Read_Rgba(t, k, w, h, frame));
    if (!ok) {
      Tiff_Frame_Error(window, f, frames);
      break;
    }
    ++read;
  }
  return Tiff_Frames_Done(r, data, read);
}
