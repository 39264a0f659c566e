// The strip tables of the clips that keep every frame in one directory,
// built once per open handle before their pixels are read.
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "imgconv/readers/tiff_frames.h"
#include "imgconv/readers/tiff_handle.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

uint32_t Image_Length(TIFF* t) {
  uint32_t rows = 0;
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &rows);
  return rows;
}

// Planes of one field: 1 for contiguous samples, else the samples.
uint32_t Planes(TIFF* t) {
  uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  return planar == PLANARCONFIG_CONTIG ? 1u : std::max<uint32_t>(samples, 1);
}

// A field size from two offsets or from what is left of the strip: a
// negative or oversized one is kept as 0, which the frame read refuses.
uint32_t Field_Size(int64_t size) { return size > 0 && size <= INT64_C(0xFFFFFFFF) ? static_cast<uint32_t>(size) : 0; }

}  // namespace

int TIFF_Image_PreProc(Message_Owner window, Kest_Image* r) {
  auto* s = static_cast<Tiff_Storage*>(r->g2.storage);
  if (s == nullptr) return 1;
  const int frames = r->res_t;
  if (s->deff) (void)TIFF_DEFF_New_Strip_Setup(window, frames, s);
  if (s->dsr) (void)TIFF_DSR_New_Strip_Setup(window, frames, s);
  return 1;
}

int TIFF_DEFF_New_Strip_Setup(Message_Owner window, int frames, Tiff_Storage* s) {
  DEFF_Record& d = *s->deff;
  if (d.strips_built) return 1;
  Error_Fct(window, Level_Trace_3, "TIFF_DEFF_New_Strip_Setup for %d frames ", frames);
  d.field_rows = Image_Length(s->handle);
  const std::size_t per_frame = static_cast<std::size_t>(d.interlaced != 0 ? 2 : 1) * Planes(s->handle);
  // Only frames whose pairs the table holds whole get tables.
  const std::size_t held = d.strip_table.size() / 2 / per_frame;
  const std::size_t n = std::min<std::size_t>(held, static_cast<std::size_t>(std::max(frames, 0)));
  try {
    d.counts.assign(n, {});
    d.offsets.assign(n, {});
    std::size_t pair = 0;
    for (std::size_t i = 0; i < n; ++i) {
      d.offsets[i].resize(per_frame);
      d.counts[i].resize(per_frame);
      for (std::size_t j = 0; j < per_frame; ++j, ++pair) {
        d.offsets[i][j] = d.strip_table[2 * pair];
        d.counts[i][j] = d.strip_table[2 * pair + 1];
      }
    }
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_CALLOC("deff->counts", frames, 8);
    d.counts.clear();
    d.offsets.clear();
    return 0;
  }
  d.strips_built = true;
  return 1;
}

int TIFF_DSR_New_Strip_Setup(Message_Owner window, int frames, Tiff_Storage* s) {
  DSR_Record& d = *s->dsr;
  if (d.strips_built) return 1;
  Error_Fct(window, Level_Trace_3, "TIFF_DSR_New_Strip_Setup for %d frames ", frames);
  frames = std::max(frames, 0);
  try {
    // Every present field of the clip in order, the even one of a frame
    // first; they lie back to back in the first strip.
    std::vector<uint32_t> all_offsets;
    for (const DSR_Frame_Timing& f : d.frame_timing) {
      if (f.even_offset != DSR_No_Field) all_offsets.push_back(f.even_offset);
      if (f.odd_offset != DSR_No_Field) all_offsets.push_back(f.odd_offset);
    }
    std::vector<uint32_t> all_counts(all_offsets.size());
    int64_t others = 0;
    bool in_order = true;
    for (std::size_t j = 0; j + 1 < all_offsets.size(); ++j) {
      const int64_t size = static_cast<int64_t>(all_offsets[j + 1]) - all_offsets[j];
      all_counts[j] = Field_Size(size);
      others += size;
      in_order = in_order && size > 0;
    }
    // Fields out of order do not lie back to back: the last one's size is
    // not known either.
    if (!all_offsets.empty() && in_order) {
      const uint64_t strip = TIFFGetStrileByteCount(s->handle, 0);
      all_counts.back() = Field_Size(static_cast<int64_t>(std::min<uint64_t>(strip, UINT32_MAX)) - others);
    }
    d.field_rows = Image_Length(s->handle);
    const std::size_t n = std::max<std::size_t>(d.nb_frame, static_cast<std::size_t>(frames));
    d.nb_field.assign(n, 0);
    d.counts.assign(n, {});
    d.offsets.assign(n, {});
    std::size_t next = 0;
    for (std::size_t j = 0; j < static_cast<std::size_t>(frames); ++j) {
      const DSR_Frame_Timing f = j < d.frame_timing.size() ? d.frame_timing[j] : DSR_Frame_Timing{};
      const bool even = f.even_offset != DSR_No_Field, odd = f.odd_offset != DSR_No_Field;
      d.nb_field[j] = (even ? 1 : 0) + (odd ? 1 : 0);
      Error_Fct(window, Level_Trace_3, "frame[%d] -> %d strips (%08x %08x)", static_cast<int>(j), d.nb_field[j],
                f.even_offset, f.odd_offset);
      d.offsets[j].resize(d.nb_field[j]);
      d.counts[j].resize(d.nb_field[j]);
      int slot = 0;
      if (even) {
        d.offsets[j][slot] = all_offsets[next];
        d.counts[j][slot] = all_counts[next++];
        Error_Fct(window, Level_Trace_3, "E[%d][%d] offset:%8d  count:%8d", static_cast<int>(j), slot,
                  d.offsets[j][slot], d.counts[j][slot]);
        ++slot;
      }
      if (odd) {
        d.offsets[j][slot] = all_offsets[next];
        d.counts[j][slot] = all_counts[next++];
        Error_Fct(window, Level_Trace_3, "O[%d][%d] offset:%8d  count:%8d", static_cast<int>(j), slot,
                  d.offsets[j][slot], d.counts[j][slot]);
      }
    }
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_CALLOC("dsr->counts", frames, 8);
    d.nb_field.clear();
    d.counts.clear();
    d.offsets.clear();
    return 0;
  }
  d.strips_built = true;
  return 1;
}
