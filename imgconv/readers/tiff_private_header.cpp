/*
 * Carries what the private records of an open TIFF handle say over into the image record. The DEFF
 * record is applied before the DSR record, so where both exist the DSR frame count and field
 * layout replace the DEFF ones. A series number is derived from the file's name only while the
 * record's own is 0, and per-frame vectors already present are kept. The colour step is a separate
 * call that looks at the DSR record alone.
 */
#include "imgconv/readers/tiff_private_header.h"

#include <tiffio.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// One 4-vector per frame, each a copy of `base` whose time is the frame's
// value in seconds. NULL after a memory report.
Vector_4* Per_Frame(const Kest_Image* r, const Vector_4& base, const DSR_Record& d, bool start, const char* var) {
  // From_Dsr returns early on an empty timing table, so the size asked for is never 0.
  const std::size_t n = d.frame_timing.size();
  auto* v = static_cast<Vector_4*>(std::malloc(n * sizeof(Vector_4)));
  if (v == nullptr) {
    MEMORY_ERROR_MALLOC(var, static_cast<long long>(r->res_t), 16);
    return nullptr;
  }
  for (std::size_t f = 0; f < n; ++f) {
    v[f] = base;
    // Times are stored in milliseconds: 40 becomes 0.04.
    v[f].w = static_cast<float>(start ? d.frame_timing[f].start : d.frame_timing[f].duration) / 1000.0f;
  }
  return v;
}

void From_Deff(Kest_Image* r, const Tiff_Storage& s) {
  const DEFF_Record& d = *s.deff;
  if (r->name != nullptr && r->g1.series_num == 0) r->g1.series_num = TIFF_Deff_Series(r->name);
  uint16_t samples = 1, planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(s.handle, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(s.handle, TIFFTAG_PLANARCONFIG, &planar);
  // Separate planes have strips of their own, so each sample multiplies the entries a frame takes.
  const unsigned planes = planar == PLANARCONFIG_CONTIG ? 1u : samples;
  const unsigned fields = d.interlaced != 0 ? 2u : 1u;
  // A clip without a strip table keeps one frame: its pixel read then says
  // what is missing.
  const unsigned frames = d.nb_strip_entry / (planes * fields * 2);
  // For example, 120 entries of an interlaced contiguous clip give 120 / (1 * 2 * 2) = 30 frames.
  if (frames > 0) r->res_t = static_cast<uint16_t>(frames);
  if (d.interlaced != 0) r->g2.compression = 2;
}

int From_Dsr(Kest_Image* r, const Tiff_Storage& s) {
  const DSR_Record& d = *s.dsr;
  if (r->name != nullptr && r->g1.series_num == 0) r->g1.series_num = TIFF_Dsr_Series(r->path, r->name);
  if (d.nb_frame > 0) r->res_t = d.nb_frame;
  if (d.frame_timing.empty()) return 1;
  if (r->g1.org_vect == nullptr) {
    r->g1.org_vect = Per_Frame(r, r->g1.org, d, true, "ima->g1.org_vect");
    if (r->g1.org_vect == nullptr) return 0;
  }
  if (r->g1.dim_vect == nullptr) {
    r->g1.dim_vect = Per_Frame(r, r->g1.dim, d, false, "ima->g1.dim_vect");
    // The origin vectors made above stay in the record on this failure.
    if (r->g1.dim_vect == nullptr) return 0;
  }
  // The first frame's offsets decide for the whole clip. With neither field present the
  // compression code is left alone.
  const bool even = d.frame_timing[0].even_offset != DSR_No_Field;
  const bool odd = d.frame_timing[0].odd_offset != DSR_No_Field;
  if (even && odd) r->g2.compression = 2;
  else if (odd) r->g2.compression = 4;
  else if (even) r->g2.compression = 5;
  return 1;
}

}  // namespace

// "BA" gives 1 * 26 + 0 + 1 = 27. Lower case counts as upper case, and a leading A adds nothing,
// so "AB" and "B" both give 2.
int32_t TIFF_Deff_Series(const char* name) {
  uint32_t n = 0;
  for (const char* p = name; *p != '\0'; ++p) {
    const int c = std::toupper(static_cast<unsigned char>(*p)) - 'A';
    n = n * 26u + static_cast<uint32_t>(c >= 0 && c <= 26 ? c : 0);
  }
  return static_cast<int32_t>(n + 1u);
}

int32_t TIFF_Dsr_Series(const char* path, const char* name) {
  const std::size_t n = std::strlen(name);
  if (n < 2 || !Digit(name[n - 2])) return 0;
  const char last = name[n - 1];
  int32_t series = 10 * (name[n - 2] - '0');
  if (Digit(last)) series += last - '0';
  else if (last >= 'A' && last <= 'Z') series += last - 55;
  const std::size_t m = path != nullptr ? std::strlen(path) : 0;
  // The character before the last is read because the path is expected to end in a separator. A
  // null or shorter path adds no hundreds.
  if (m >= 2 && Digit(path[m - 2])) series += 100 * (path[m - 2] - '0');
  return series;
}

int TIFF_Header_From_Records(Message_Owner window, Kest_Image* r, const Tiff_Storage& s) {
  (void)window;
  if (s.deff) From_Deff(r, s);
  if (s.dsr && !From_Dsr(r, s)) return 0;
  return 1;
}

void TIFF_Header_Dsr_Colour(Kest_Image* r, const Tiff_Storage& s) {
  if (!s.dsr || s.dsr->image_map_type == 3) return;
  r->g2.pix_samples = 4;
  r->g2.pix_store = 8;
  r->g2.pix_size = 8;
  r->g2.pix_high_bit = 7;
}
