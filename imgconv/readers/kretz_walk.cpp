// The Kretz entry walk on bytes in memory (see kretz_walk.h). All numbers are
// least significant byte first. In the groups C000 to D2FF the element holds
// a volume index in bits 8 to 11 and an axis in bits 0 to 3; only volume 0
// fills the record.
#include "imgconv/readers/kretz_walk.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_texts.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

// Walks tagged entries in memory and turns the ones it knows into fields of the image record.
// KretzFile_Read_Header_2 checks the magic, then for each entry checks the header and length
// against the bytes left before Entry picks the handler by group. A Walk carries the state between
// entries: the record, the count of voxel entries, one pending offset and the two flags that end
// the loop. Handlers use what earlier entries stored, so sizes must come before voxels and spacing
// before offsets. Kretz_Region runs after the walk, since it copies the final sizes, spacing and
// position.
constexpr char Magic[] = "KRETZFILE 1.0   ";
// The characters compared, without the closing NUL that the array also holds.
constexpr std::size_t Magic_Size = 16;
constexpr std::size_t Head_Size = 8;
// Degrees in one radian, 180 divided by pi.
constexpr double Degrees = 57.295776;
// Pi at single precision. Samples uses it as the limit that tells angles from distances.
constexpr double Pi_Single = 3.1415927410125732;

struct Walk {
  Message_Owner window;
  Kest_Image* r;
  uint32_t base;
  int datasets = 0;
  double c = 0;       // element 3 of the offsets, times the horizontal spacing
  // Set by the end marker or by an entry announcing compression. The loop ends after the current
  // entry and the walk still answers 1.
  bool stop = false;
  // Set when a text could not be stored. The walk looks at it after each entry and then answers
  // -1.
  bool memory = false;
};

// Null for a code not listed, in which case Entry leaves the technique of the record as it was.
const char* Technique(uint16_t code) {
  switch (code) {
    case 1: return "CARTESIAN GRAY";
    case 2: return "CARTESIAN CFM";
    case 4: return "CARTESIAN ANGIO";
    case 15: return "CARTESIAN";
    case 17: return "GRAY";
    case 34: return "CFM";
    case 68: return "ANGIO";
    case 0xFF00: return "No Of Volume Types";
    default: return nullptr;
  }
}

// Answers true for a known tag even when the field was already set and the text is dropped, so
// that such an entry is not listed. Group and element are joined into one key: group 0110 with
// element 0002 gives 0x01100002.
bool Texts(Walk& w, uint16_t group, uint16_t element, const uint8_t* v, std::size_t n) {
  Kest_Image* r = w.r;
  const std::string t = Reader_Fixed_Text(v, n);
  auto fill = [&](char** field, const char* var) { w.memory |= !Reader_Fill_Text(field, t, var); };
  const uint32_t tag = (uint32_t{group} << 16) | element;
  switch (tag) {
    case 0x01100001: fill(&r->g3.patient_ID, "ima->g3.patient_ID"); break;
    case 0x01100002:
      // The result is discarded here and for the dates and time below: a text that cannot be
      // converted does not end the walk.
      if (!r->g3.patient_name.set) (void)Make_Kest_Name_From_Str(&r->g3.patient_name, t.c_str(), 0);
      break;
    case 0x01100003:
      if (!r->g3.patient_birth_date.set) (void)Make_Kest_Date(&r->g3.patient_birth_date, t.c_str(), "yyyymmdd");
      break;
    case 0x01200001: fill(&r->g3.hospital_name, "ima->g3.hospital_name"); break;
    case 0x01300001: fill(&r->g1.series_comment, "ima->g1.series_comment"); break;
    case 0x01400002: fill(&r->g4.model, "ima->g4.model"); break;
    case 0x01400003:
      if (!r->g1.image_date.set) (void)Make_Kest_Date(&r->g1.image_date, t.c_str(), "yyyymmdd");
      break;
    case 0x01400004:
      if (!r->g1.image_time.set) (void)Make_Kest_Time(&r->g1.image_time, t.c_str(), "hhmmss");
      break;
    default: return false;
  }
  return true;
}

// Sample positions along the depth (axis 1) or vertical (axis 2) axis.
void Samples(Walk& w, int axis, const uint8_t* v, std::size_t n) {
  const std::size_t m = n / 8;
  // Two samples are the least that give a spacing; with one, the division by m - 1 below would be
  // by zero.
  if (m < 2 || (axis != 1 && axis != 2)) return;
  Kest_Image* r = w.r;
  const double a = Get_Double(0, v);
  const double b = Get_Double(0, v + (m - 1) * 8);
  if (!std::isfinite(a) || !std::isfinite(b)) return;
  // Only the first and last samples are read, and their distance decides the unit. From -0.5 to
  // 0.5 the span is 1, so they are angles, -28.65 to 28.65 degrees; from 100 to 300 the span is
  // 200, so they are distances, 10 to 30 after the division. With 101 samples the spacings are
  // 0.573 and 0.2.
  const bool radians = std::fabs(b - a) < Pi_Single;
  const double first = radians ? a * Degrees : a / 10;
  const double last = radians ? b * Degrees : b / 10;
  const double steps = static_cast<double>(m - 1);
  if (axis == 1) {
    r->g1.flip = radians ? 0x6548 : 0x0544;
    r->g1.org.z = static_cast<float>(first);
    r->g1.dim.z = static_cast<float>((last - first) / steps);
  } else {
    // Angles on this axis keep the flip already in the record, while distances replace the one set
    // by axis 1 if that came earlier.
    if (!radians) r->g1.flip = 0x6144;
    // The origin is the last sample and the spacing comes out negative for rising samples: 0 to
    // 100 in 11 samples gives origin 10 and spacing -1.
    r->g1.org.y = static_cast<float>(last);  // the vertical axis runs backwards
    r->g1.dim.y = static_cast<float>((first - last) / steps);
    Error_Fct(w.window, Level_Trace, "Origin x:%f, spacing x:%f", r->g1.org.x, r->g1.dim.x);
    Error_Fct(w.window, Level_Trace, "Origin y:%f, spacing y:%f", r->g1.org.y, r->g1.dim.y);
    Error_Fct(w.window, Level_Trace, "Origin z:%f, spacing z:%f", r->g1.org.z, r->g1.dim.z);
  }
}

void Offsets(Walk& w, uint16_t element, const uint8_t* v) {
  Kest_Image* r = w.r;
  const double x = Get_Double(0, v);
  if (!std::isfinite(x)) return;
  // Offsets are counted in samples, so the spacing of group C100 must already be in the record
  // when this runs.
  const double h = x * r->g1.dim.x;
  switch (element) {
    case 1: r->g1.org.x = static_cast<float>(h); break;
    case 2: r->g1.origin_v = static_cast<float>(x * r->g1.dim.y); break;
    case 3: w.c = h; break;
    case 4:
      // Needs elements 1 to 3 handled before it, because it corrects what they stored. With a
      // spacing of 0.5, element 3 at 100 and element 4 at 120 give 50 and 60, so origin_v grows by
      // 10 and org.x drops by 10. A zero on either side means no correction.
      if (w.c != 0 && h != 0) {
        const double d = h - w.c;
        r->g1.origin_v += static_cast<float>(d);
        r->g1.org.x -= static_cast<float>(d);
      }
      break;
    default: break;
  }
}

// The first voxel entry: where the voxels are and how many bits each holds.
void Voxels(Walk& w, std::size_t value_at, std::size_t n) {
  Kest_Image* r = w.r;
  // Later voxel entries are only counted, for the warning at the end of the walk.
  if (w.datasets++ > 0) return;
  r->pixel_offset = static_cast<uint32_t>(w.base + value_at);
  // Widened to 64 bits before multiplying, since three 16-bit sizes can exceed 32 bits.
  const uint64_t voxels = uint64_t{r->res_x} * r->res_y * r->res_z;
  Error_Fct(w.window, Level_Trace_1, "length:%d /vs/ %dx%dx%dx%d = %d", static_cast<int>(n), r->res_x,
            r->res_y, r->res_z, r->g2.pix_size, static_cast<int>(voxels));
  // The length decides the bits per voxel: 200x150x100 is 3,000,000 voxels, so 6,000,000 bytes
  // mean 16 bits. A length that fits none of the three leaves the sizes in the record alone.
  for (int bytes : {1, 2, 4})
    if (voxels != 0 && n == voxels * bytes) r->g2.pix_store = r->g2.pix_size = static_cast<uint16_t>(8 * bytes);
}

// A fixed-size entry longer than its limit is skipped with an error line.
bool Fits(Walk& w, uint16_t group, uint16_t element, std::size_t n, std::size_t limit) {
  if (n <= limit) return true;
  Error_Fct(w.window, Flag_Error_Error,
            "    " STYLE_ERROR " " STYLE_BLUE "(%04x,%04x)" STYLE_BLACK " length too long", group, element);
  return false;
}

// The repetition frequency (Hz) sets the time between frames.
void Frequency(Walk& w, double hz) {
  Reader_List(w.window, STYLE_BLUE "(0150,0012)" STYLE_BLACK " frequency: " STYLE_BLUE "%g" STYLE_BLACK " Hz", hz);
  // Keeps a zero, negative or non-finite rate out of the division. 25 Hz is stored as 0.04, which
  // Kretz_Region turns back into a rate.
  if (!std::isfinite(hz) || hz <= 0) return;
  w.r->g1.dim.w = static_cast<float>(1 / hz);
}

// A double is shown as a number when it is 0 or of a sensible magnitude.
bool Shown_As_Number(double x) { return x == 0 || (std::fabs(x) >= 1e-6 && std::fabs(x) <= 1e6); }

std::string Hex(const uint8_t* v, std::size_t n) {
  std::string out;
  // Two digits, a blank and the closing NUL.
  char b[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X ", v[i]);
    out += b;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// A value of letters, digits and dots that fills the entry with one closing NUL.
bool Is_Word(const uint8_t* v, std::size_t n) {
  if (n < 2 || v[n - 1] != 0) return false;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (!std::isalnum(v[i]) && v[i] != '.') return false;
  return true;
}

// The listing of an entry the record does not use, by what its value looks like.
void List_Value(Walk& w, uint16_t group, uint16_t element, const uint8_t* v, std::size_t n) {
  // Leaves before any text is built when nothing would be listed.
  if (!Reader_Listing_On()) return;
  std::string shown;
  char b[96];
  if (group == 0xEF00 && element >= 250 && element <= 264) {
    shown = std::string(reinterpret_cast<const char*>(v), n);
    // Cuts at the first carriage return or NUL. A character that is not found gives npos, the
    // largest value, so the full size wins.
    shown.resize(std::min({shown.find('\r'), shown.find('\0'), shown.size()}));
  } else if (Is_Word(v, n)) {
    shown.assign(reinterpret_cast<const char*>(v), n - 1);
  } else if (n == 1 || n == 2 || n == 4) {
    const long long x = n == 1 ? v[0] : n == 2 ? Get_UShort(0, v) : Get_Int(0, v);
    std::snprintf(b, sizeof b, "%lld", x);
    shown = b;
  } else if (n == 8 || n == 16) {
    const double a = Get_Double(0, v), c = n == 16 ? Get_Double(0, v + 8) : 0;
    if (Shown_As_Number(a) && Shown_As_Number(c)) {
      if (n == 8) std::snprintf(b, sizeof b, "%g", a);
      else std::snprintf(b, sizeof b, "%g %g", a, c);
      shown = b;
    } else {
      shown = Hex(v, n);
    }
  } else if (n >= 8192) {
    // Large values show their first 16 bytes. Lengths that match no case leave the text empty and
    // only the length is listed.
    shown = Hex(v, 16) + " ...";
  }
  // The buffer is reused for the volume suffix, which stays empty outside groups C000 to D2FF.
  b[0] = '\0';
  if (group >= 0xC000 && group <= 0xD2FF) std::snprintf(b, sizeof b, " volume[%d]", (element >> 8) & 0xF);
  Reader_List(w.window, STYLE_BLUE "(%04x,%04x)" STYLE_BLACK "%s length:%d %s", group, element, b,
              static_cast<int>(n), shown.c_str());
}

// The entry's effect on the record; false when nothing of the record uses it
// (it is then only listed).
bool Entry(Walk& w, uint16_t group, uint16_t element, const uint8_t* v, std::size_t n,
           std::size_t value_at) {
  Kest_Image* r = w.r;
  const bool volume_0 = ((element >> 8) & 0xF) == 0;
  const int axis = element & 0xF;
  switch (group) {
    case 0x0001:
      if (element != 0x0100) return false;
      if (Fits(w, group, element, n, 16) && n >= 2)
        if (const char* name = Technique(Get_UShort(0, v)))
          w.memory |= !Reader_Replace_Text(&r->g4.us.technique, name, "ima->g4.us.technique");
      return true;
    case 0x0002:
      // Listed here because the true answers below keep the walk from listing it.
      List_Value(w, group, element, v, n);
      if (!Fits(w, group, element, n, 16)) return true;
      if (element == 0x1000 || element == 0x1100 || element == 0x1200) {
        Error_Fct(w.window, Flag_Error_Error, "    " STYLE_ERROR " Compression not supported");
        Error_Fct(w.window, Flag_Error_Error, "    Please contact Kestrovane for assistance");
        w.stop = true;
      }
      return true;
    case 0x0110: case 0x0120: case 0x0130: case 0x0140:
      return Texts(w, group, element, v, n);
    case 0xC000:
      if (!Fits(w, group, element, n, 16) || n < 2 || !volume_0 || axis < 1 || axis > 3) return true;
      {
        const int16_t size = Get_Short(0, v);
        // Sizes are read as signed, and zero or negative ones leave the field unchanged.
        if (size <= 0) return true;
        uint16_t* field[] = {&r->res_x, &r->res_y, &r->res_z};
        *field[axis - 1] = static_cast<uint16_t>(size);
        // The progress hook is optional, hence the null test. It starts with the depth, the last
        // of the three axes.
        if (axis == 3 && Util_Progress_Start) Util_Progress_Start(5 * size);
      }
      return true;
    case 0xC100:
      if (!Fits(w, group, element, n, 16) || n < 8 || !volume_0) return true;
      {
        const double metres = Get_Double(0, v);
        if (!std::isfinite(metres)) return true;
        // One spacing serves all three axes, 0.0002 m becoming 0.2 mm, until sample positions of
        // group C300 replace the depth and vertical ones.
        const auto mm = static_cast<float>(metres * 1000);
        r->g1.dim.x = r->g1.dim.y = r->g1.dim.z = mm;
        r->g1.orient_h = Vector_4{1, 0, 0, 0};
        r->g1.orient_v = Vector_4{0, 1, 0, 0};
        r->flags |= 0x1 | 0x2;
      }
      return true;
    case 0xC200:
      if (Fits(w, group, element, n, 8) && n == 8 && volume_0 && element >= 1 && element <= 5)
        Offsets(w, element, v);
      return true;
    case 0xC300:
      if (volume_0) Samples(w, axis, v, n);
      return true;
    case 0xD000:
      Voxels(w, value_at, n);
      return true;
    case 0xD100:
      // The value is not read here, only its presence matters. A D200 entry met later changes the
      // compression to 2.
      if (element == 1) r->g2.compression = 1;
      r->format_flags |= 0x2;
      return true;
    case 0xD200:
      r->g2.compression = 2;
      r->format_flags |= 0x2;
      return true;
    case 0xFFFF:
      if (element == 0xFFFF) w.stop = true;
      return true;
    case 0x0150:
      if (element != 0x0012 || n != 8) return false;
      Frequency(w, Get_Double(0, v));
      return true;
    case 0xEF00:
    default:
      return false;
  }
}

}  // namespace

int KretzFile_Read_Header_2(Message_Owner window, Kest_Image* record, const uint8_t* data,
                            std::size_t size, uint32_t base) {
  // The size test comes first so that memcmp stays inside the data, and it also makes the
  // subtraction in the loop start from a size no smaller than the position.
  if (data == nullptr || size < Magic_Size || std::memcmp(data, Magic, Magic_Size) != 0) {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " Expecting \"Kretz File\" data!");
    return 0;
  }
  Reader_List_Title(window, " ------- Kretz File 1.0 ---------");
  Walk w{window, record, base};
  std::size_t at = Magic_Size;
  while (!w.stop) {
    // Running out of bytes is a failure even exactly between two entries: only an entry that sets
    // stop ends the walk with success.
    if (size - at < Head_Size) {
      Error_Fct(window, Flag_Error_Error, reader_text::End_Of_File,
                static_cast<int>(size - at), static_cast<int>(Head_Size), "Kretz data");
      return 0;
    }
    const uint16_t group = Get_UShort(0, data + at);
    const uint16_t element = Get_UShort(0, data + at + 2);
    const int32_t n = Get_Int(0, data + at + 4);
    Error_Fct(window, Level_Trace_3, "[%04x]--> group:%04x elem:%04x length:%d",
              static_cast<unsigned>(base + at), group, element, n);
    const std::size_t value_at = at + Head_Size;
    // The sign is tested before the cast, which would turn a negative length into a huge one. With
    // 100 bytes and a value at 88, a length of 12 passes and 13 fails. This keeps the position
    // from ever passing the size.
    if (n < 0 || static_cast<std::size_t>(n) > size - value_at) {
      Error_Fct(window, Flag_Error_Error, reader_text::End_Of_File,
                static_cast<int>(size - value_at), n, "Kretz data");
      return 0;
    }
    const uint8_t* v = data + value_at;
    if (!Entry(w, group, element, v, static_cast<std::size_t>(n), value_at) && group != 0 && group != 0xFFFF)
      List_Value(w, group, element, v, static_cast<std::size_t>(n));
    if (w.memory) return -1;
    at = value_at + static_cast<std::size_t>(n);
  }
  record->g1.nb_series = 1;
  if (w.datasets > 1) {
    Error_Fct(window, Flag_Error_Warning,
              "    " STYLE_WARNING " This file contain " STYLE_BLUE "%d" STYLE_BLACK " datasets", w.datasets);
    Error_Fct(window, Flag_Error_Warning, "    We only used the first one.");
  }
  return 1;
}

bool Kretz_Region(Kest_Image* r) {
  // Reuses a region block the record already has. If realloc fails, the old block stays valid and
  // still belongs to the record.
  void* p = std::realloc(r->g4.us.region, sizeof(Kest_US_Region));
  if (p == nullptr) return false;
  r->g4.us.region = static_cast<Kest_US_Region*>(p);
  r->g4.us.nb_region = 1;
  Kest_US_Region& g = r->g4.us.region[0];
  g = Kest_US_Region{};
  g.spatial_format = 1;
  g.data_type = 1;
  g.physical_units_x = g.physical_units_y = 3;  // cm
  g.region_max_x = r->res_x - 1;
  g.region_max_y = r->res_y - 1;
  g.physical_delta_x = r->g1.dim.x / 10;
  g.physical_delta_y = r->g1.dim.y / 10;
  // The centre of the first pixel in cm: an origin of -40 mm with 0.2 mm spacing gives -4 + 0.01 =
  // -3.99.
  g.ref_value_x = r->g1.org.x / 10 + r->g1.dim.x / 20;
  g.ref_value_y = r->g1.org.y / 10 + r->g1.dim.y / 20;
  // The repetition frequency of (0150,0012), kept as the time between frames.
  // A tiny interval has a frequency past 32 bits (or past any integer).
  const float interval = r->g1.dim.w;
  // An interval of zero or one left unset gives no frequency, and the field keeps its initial
  // value.
  if (interval > 0 && interval < Kest_Unset)
    g.pulse_repetition_frequency = Held_Integer<uint32_t>(std::round(1 / interval), 0);
  return true;
}
