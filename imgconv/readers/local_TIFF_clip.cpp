// The frames of DSR and DEFF clips: every frame lives in the one directory,
// at the offsets of the strip tables built for the open handle. Each frame's
// strips are read from the file, bounded by it, and decoded by libtiff's
// codec for the directory's compression; the stored fields then become the
// picture, and DSR frames are composed through their colour maps.
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "imgconv/core/convert_config.h"
#include "imgconv/readers/dsr_frame.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/tiff_frames.h"
#include "imgconv/readers/tiff_handle.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// One strip of a frame: where its bytes lie, the plane it holds and the row
// of the frame it starts.
struct Clip_Strip {
  uint32_t offset = 0, count = 0;
  int plane = 0;
  uint32_t row = 0;
};

struct Clip_Frame {
  std::vector<Clip_Strip> strips;
  uint32_t rows_per_strip = 0;
  uint32_t height = 0;  // rows read
  uint8_t layout = Tiff_Layout_Picture;
};

// The frame's strips, or false when its tables were not built.
bool Deff_Frame(const DEFF_Record& d, std::size_t k, uint32_t planes, uint8_t layout, Clip_Frame* f) {
  if (k >= d.offsets.size() || d.offsets[k].size() != static_cast<std::size_t>(planes) * (d.interlaced != 0 ? 2 : 1))
    return false;
  const uint32_t fields = d.interlaced != 0 ? 2 : 1;
  f->rows_per_strip = d.field_rows;
  f->height = fields * d.field_rows;
  // Two fields are interleaved even when the header left the layout plain.
  f->layout = fields == 2 && layout < Tiff_Layout_Interlaced ? static_cast<uint8_t>(Tiff_Layout_Interlaced) : layout;
  // The table nests planes inside fields.
  for (uint32_t field = 0; field < fields; ++field)
    for (uint32_t p = 0; p < planes; ++p) {
      const std::size_t i = field * planes + p;
      f->strips.push_back({d.offsets[k][i], d.counts[k][i], static_cast<int>(p), field * d.field_rows});
    }
  return true;
}

bool Dsr_Frame(const DSR_Record& d, std::size_t k, uint8_t layout, Clip_Frame* f) {
  if (k >= d.nb_field.size() || d.nb_field[k] <= 0 || d.offsets[k].size() != static_cast<std::size_t>(d.nb_field[k]))
    return false;
  if (k < d.frame_timing.size())
    layout = TIFF_DSR_Frame_Layout(d.frame_timing[k].even_offset, d.frame_timing[k].odd_offset, layout);
  const bool doubled = (d.flags & DSR_Flag_Two_Samples) != 0;
  f->layout = static_cast<uint8_t>((layout & 0xF) | (doubled ? Tiff_Layout_Double_Rows : 0));
  f->rows_per_strip = (doubled ? 2 : 1) * d.field_rows;
  f->height = f->rows_per_strip * static_cast<uint32_t>(d.nb_field[k]);
  for (int i = 0; i < d.nb_field[k]; ++i)
    f->strips.push_back({d.offsets[k][i], d.counts[k][i], 0, static_cast<uint32_t>(i) * f->rows_per_strip});
  return true;
}

// Reads and decodes the frame's strips into `out` (height rows of `w`
// pixels, at most `max_height`). A strip outside the file, empty, or that the
// codec refuses fails the frame.
bool Decode_Frame(Tiff_Storage* s, const Tiff_Pixels& k, uint32_t w, uint32_t max_height, const Clip_Frame& f,
                  std::vector<uint8_t>* out) {
  TIFF* t = s->handle;
  // No layout reads more than twice the picture's rows: a directory whose
  // length says otherwise does not describe these frames.
  if (f.rows_per_strip == 0 || f.height == 0 || f.height > max_height) return false;
  if (TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, f.rows_per_strip) != 1 || TIFFSetField(t, TIFFTAG_IMAGELENGTH, f.height) != 1)
    return false;
  const std::size_t in_pixel = static_cast<std::size_t>(k.planes_apart ? 1 : k.samples_in) * (k.bits_in / 8);
  const std::size_t in_row = w * in_pixel;
  out->assign(static_cast<std::size_t>(f.height) * w * k.Pixel_Bytes(), 0);
  std::vector<uint8_t> bytes, rows(in_row * f.rows_per_strip);
  for (const Clip_Strip& strip : f.strips) {
    if (strip.count == 0 || strip.row >= f.height || strip.offset > s->bytes->size() ||
        strip.count > s->bytes->size() - strip.offset)
      return false;
    bytes.resize(strip.count);
    int error = 0;
    if (!s->bytes->Read_At(strip.offset, bytes.data(), bytes.size(), &error)) return false;
    if (TIFFReadFromUserBuffer(t, 0, bytes.data(), static_cast<tmsize_t>(bytes.size()), rows.data(),
                               static_cast<tmsize_t>(rows.size())) != 1)
      return false;
    Tiff_Place_Rows(k, rows.data(), in_row, std::min(f.rows_per_strip, f.height - strip.row), w, strip.plane,
                    out->data(), w, strip.row, 0);
  }
  return true;
}

// The samples a clip frame is read in: 8-bit grey, or 8-bit RGB as stored
// (what libtiff's RGBA raster gives for them). Grey stored with white at 0
// is turned over, as the raster does.
bool Clip_Kind(TIFF* t, Tiff_Pixels* k, bool* inverted) {
  *k = Tiff_Pixel_Kind(t);
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  const bool has = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
  *inverted = has && photometric == PHOTOMETRIC_MINISWHITE;
  if (k->bits_in != 8 || TIFFIsTiled(t)) return false;
  if (k->decode == Tiff_Decode::Direct && k->samples_in == 1) return true;
  if (has && photometric == PHOTOMETRIC_RGB && k->samples_in == 3 && k->samples == 3) {
    k->decode = Tiff_Decode::Direct;
    return true;
  }
  return false;
}

// The clip's one index width: frames are stored as 16-bit indices while the
// loop runs; when no frame needed more than 8 bits they are narrowed after.
struct Index_Store {
  bool any = false;
  bool wide = false;
};

void Store_Indices(const std::vector<uint32_t>& words, uint8_t* data, std::size_t pixel_at) {
  auto* slot = reinterpret_cast<uint16_t*>(data) + pixel_at;
  for (std::size_t i = 0; i < words.size(); ++i) slot[i] = static_cast<uint16_t>(words[i] & 0xFFFF);
}

// The record's pixel description and palette once the frames hold indices.
int Palette_Finish(Message_Owner window, Kest_Image* r, const DSR_Record& dsr, const Index_Store& idx,
                   std::size_t pixels) {
  auto* data = static_cast<uint8_t*>(r->data);
  const int code = idx.wide ? DSR_Frame_Index_16 : DSR_Frame_Index_8;
  if (!idx.wide) {
    const auto* wide = reinterpret_cast<const uint16_t*>(data);
    for (std::size_t i = 0; i < pixels; ++i) data[i] = static_cast<uint8_t>(wide[i]);
  }
  const std::size_t entries = idx.wide ? 65536 : 256;
  uint16_t* tables[3] = {};
  const char* names[3] = {"ima->g2.palette_red", "ima->g2.palette_grn", "ima->g2.palette_blu"};
  for (int c = 0; c < 3; ++c) {
    tables[c] = static_cast<uint16_t*>(std::calloc(entries, sizeof(uint16_t)));
    if (tables[c] == nullptr) {
      if (idx.wide) MEMORY_ERROR_CALLOC(names[c], static_cast<long long>(entries), 2);
      else MEMORY_ERROR_MALLOC(names[c], static_cast<long long>(entries), 2);
      for (int j = 0; j < c; ++j) std::free(tables[j]);
      return 0;
    }
  }
  if (!Reader_Set_Text(&r->g2.pix_photometric, "PALETTE COLOR", "ima->g2.pix_photometric")) {
    for (uint16_t* table : tables) std::free(table);
    return 0;
  }
  (void)DSR_Palette_Fill(window, code, dsr.color_map[DSR_Map_Code], {tables[0], entries}, {tables[1], entries},
                         {tables[2], entries});
  auto& g = r->g2;
  std::free(g.palette_red);
  std::free(g.palette_grn);
  std::free(g.palette_blu);
  g.palette_red = tables[0];
  g.palette_grn = tables[1];
  g.palette_blu = tables[2];
  const uint16_t count = idx.wide ? 0 : 256;
  g.palette_red_nb = g.palette_grn_nb = g.palette_blu_nb = count;
  g.palette_red_first = g.palette_grn_first = g.palette_blu_first = 0;
  g.palette_red_bits = g.palette_grn_bits = g.palette_blu_bits = 16;
  g.pix_samples = 1;
  g.pix_store = g.pix_size = idx.wide ? 16 : 8;
  g.pix_high_bit = idx.wide ? 15 : 7;
  g.pix_type = static_cast<uint8_t>(code);
  g.pix_fill = 0x7FFFFFFF;
  return 1;
}

}  // namespace

int TIFF_Read_Clip(Message_Owner window, Kest_Image* r, Tiff_Storage* s) {
  TIFF* t = s->handle;
  Tiff_Pixels k;
  bool inverted = false;
  if (!Clip_Kind(t, &k, &inverted)) {
    Tiff_Samples_Not_Read(window, k);
    return 0;
  }
  const DSR_Record* dsr = s->dsr.get();
  // Frames are read in bytes: grey or colour samples as stored, or a word a
  // pixel once a DSR frame is composed in colour.
  const bool composed = dsr != nullptr && dsr->image_map_type != 3;
  r->g2.pix_samples = static_cast<uint8_t>(composed ? 4 : k.samples);
  r->g2.pix_store = r->g2.pix_size = 8;
  r->g2.pix_high_bit = 7;
  const uint32_t w = r->res_x;
  const std::size_t n = static_cast<std::size_t>(w) * r->res_y;
  const uint64_t frame_bytes = static_cast<uint64_t>(n) * r->g2.pix_samples;
  const uint64_t frames = static_cast<uint64_t>(r->res_z) * r->res_t;
  // The work of one frame: the fields read, twice that when a field is
  // doubled, and a word a pixel once composed.
  const uint64_t work = static_cast<uint64_t>(n) * 4 * 2;
  uint8_t* data = Tiff_Frames_Block(window, *s, frame_bytes, frames, work);
  if (data == nullptr) return 0;
  const uint32_t planes = k.planes_apart ? static_cast<uint32_t>(k.samples_in) : 1;
  Index_Store idx;
  uint64_t read = 0;
  std::vector<uint8_t> frame;
  std::vector<uint32_t> words;
  try {
    for (uint64_t f = 0; f < frames; ++f) {
      Clip_Frame plan;
      const uint8_t layout = r->g2.compression & 0xF;
      const bool planned = s->deff ? Deff_Frame(*s->deff, f, planes, layout, &plan) : Dsr_Frame(*dsr, f, layout, &plan);
      if (!planned || !Decode_Frame(s, k, w, 2u * r->res_y, plan, &frame)) {
        Tiff_Frame_Error(window, f, frames);
        break;
      }
      if (inverted)
        for (uint8_t& v : frame) v = static_cast<uint8_t>(255 - v);
      r->g2.compression = static_cast<uint8_t>((r->g2.compression & ~0x1F) | plan.layout);
      TIFF_Rebuild_Fields(plan.layout, static_cast<std::size_t>(w) * k.Pixel_Bytes(), plan.height, &frame);
      if (dsr != nullptr && dsr->image_map_type != 4)
        TIFF_Estimate_Missing_Lines(plan.layout, frame.data(), w, std::min<uint32_t>(r->res_y, frame.size() / w));
      ++read;
      uint8_t* slot = data + f * frame_bytes;
      if (dsr == nullptr) {
        Error_Fct(window, Level_Trace_3, "in TIFF_Read_Image_DEFF()");
        std::memcpy(slot, frame.data(), std::min<std::size_t>(frame.size(), frame_bytes));
        continue;
      }
      // The grey plane, then the second plane: zero when the file has none.
      if (frame.size() < 2 * n) frame.resize(2 * n, 0);
      int code = DSR_Frame_Words;
      switch (TIFF_Read_Image_DSR(window, frame, *r, *dsr, words, code)) {
        case DSR_Compose::Unchanged:
          std::memcpy(slot, frame.data(), std::min<std::size_t>(frame.size(), frame_bytes));
          break;
        case DSR_Compose::Failed: break;
        case DSR_Compose::Composed:
          if (code == DSR_Frame_Words) {
            std::memcpy(slot, words.data(), std::min<std::size_t>(words.size() * 4, frame_bytes));
          } else if (words.size() == n) {
            Store_Indices(words, data, f * n);
            idx.any = true;
            idx.wide = idx.wide || code == DSR_Frame_Index_16;
          }
          break;
      }
    }
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_CALLOC("buffer", static_cast<long long>(2 * n), 4);
    Tiff_Frame_Error(window, read, frames);
  }
  if (Tiff_Frames_Done(r, data, read) == 0) return 0;
  if (idx.any) return Palette_Finish(window, r, *dsr, idx, frames * n);
  return 1;
}
