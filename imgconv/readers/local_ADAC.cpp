// ADAC nuclear medicine files: a chain of header blocks of tagged entries
// ("adac01", an entry count that fixes the block's size, then 6-byte entries
// pointing at big-endian values), the pixels after the last block. The
// entries met decide the NM image type (plain, gated, reconstructed).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Turns the entries of an ADAC header into one image record. ADAC_Read_Header reads the blocks in
// file order through Read_Block, which hands each usable entry to Apply. Apply writes straight
// into the record what stands alone, and keeps in the shared Adac state what depends on other
// entries or on which block it came from. Once the blocks are read, Image_Type settles the slice
// and frame counts and builds the per-image vectors, then Finish derives angles, energy window and
// counts from them. A failure at any stage is reported and ends the read through Reader_Fail_List.
constexpr char ADAC_Module[] = "local_ADAC";
constexpr float Nm_Pixel = 6.4f;  // mm: pixel size and slice spacing
constexpr int Window_Half = 14;    // keV
// Bytes before the entry table: the six-character key, the entry count at byte 6 and two bytes
// that are not read.
constexpr std::size_t Lead = 10;
constexpr std::size_t Text_Max = 79;

constexpr char Bad_Lead[] = "    " STYLE_ERROR " Reading header (str=" STYLE_BLUE "%6.6s" STYLE_BLACK ")";
constexpr char Bad_Count[] = "    " STYLE_ERROR " Unkown header type (0x%02X)";
constexpr char Not_Image[] = "    " STYLE_ERROR " Not an image file (" STYLE_BLUE "%s" STYLE_BLACK ")";
constexpr char Too_Many[] =
    "    " STYLE_ERROR " More images (" STYLE_BLUE "%d" STYLE_BLACK " x " STYLE_BLUE "%d" STYLE_BLACK
    ") than the file holds";
constexpr char No_Size[] =
    "    " STYLE_ERROR " No image size in the ADAC header (" STYLE_BLUE "%d" STYLE_BLACK " x " STYLE_BLUE "%d"
    STYLE_BLACK " x " STYLE_BLUE "%d" STYLE_BLACK ")";
constexpr char No_More[] = "    " STYLE_ERROR " No count of images (\"more headers\") in the ADAC header";

// The work of one header read.
struct Adac {
  Message_Owner window = nullptr;
  Kest_Image* r = nullptr;
  int block = 0;
  // Each flag records that its entry (112, 23, 57, 70) was met with a usable value in some block;
  // Image_Type and Finish branch on these flags.
  bool low_rr = false, nuclide = false, start = false, kernel = false;
  // The first block's count is kept apart from the sum of the later ones, in 64 bits so that
  // adding several 32-bit counts does not wrap.
  int64_t counts_first = 0, counts_sum = 0;
  int32_t frame_duration = 0, interval = 0, start_angle = 0, scan_angle = 0, more = 0;
  // Centre of the energy window in keV, used as it stands when no entry 28 replaces it.
  int32_t centre = 140;
  bool refused = false;  // a failure inside an entry (reported)
};

// Used for the listing only. Entry 41 changes its name with the block just as Apply changes its
// target, so the two must stay in step; entries 9 and 12 are named here but have no case in Apply.
const char* Entry_Name(uint16_t id, bool first) {
  switch (id) {
    case 1: return "patient name";
    case 2: return "patient ID";
    case 3: return "patient sex";
    case 4: return "patient age";
    case 6: return "patient weight";
    case 7: return "series date";
    case 8: return "series time";
    case 9: return "study name";
    case 10: return "study/series desc";
    case 11: return "ref. physician name";
    case 12: return "physician of record";
    case 13: return "modality ?";
    case 14: return "hosp. name";
    case 16: return "study time";
    case 17: return "image type";
    case 18: return "image ID";
    case 19: return "model name";
    case 21: return "colimator grid name";
    case 22: return "software version";
    case 23: return "radionuclide";
    case 28: return "energy window cent ?";
    case 36: return "patient pos";
    case 39: return "x resolution";
    case 40: return "y resolution";
    case 41: return first ? "z resolution" : "t resolution";
    case 45: return "counts accumulated";
    case 46: return "frame duration";
    case 50: return "nominal interval *";
    case 52: return "interval acquired *";
    case 57: return "start angle";
    case 58: return "scan angle";
    case 70: return "convolution kernel";
    case 83: return "series num";
    case 86: return "more headers";
    case 109: return "patient DoB";
    case 110: return "patient pos";
    case 112: return "Low  R-R Value";
    case 113: return "High  R-R Value";
    default: return "?";
  }
}

// A one-entry array of the record (allocated when absent).
template <typename T>
bool First_Entry(T** array, T value, const char* var) {
  // An array already there is reused and only its entry 0 overwritten, so an entry repeated in a
  // later block replaces the value without a new allocation.
  if (*array == nullptr) {
    *array = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (*array == nullptr) {
      MEMORY_ERROR_CALLOC(var, 1, static_cast<int>(sizeof(T)));
      return false;
    }
  }
  (*array)[0] = value;
  return true;
}

// Records a failed copy in `refused`, which Read_Block tests after each entry; the returned false
// only lets a chain of fills stop early.
bool Fill(Adac& a, char** field, const std::string& text, const char* var) {
  if (Reader_Fill_Text(field, text, var)) return true;
  a.refused = true;
  return false;
}

// The effect of one entry with its text and integer (and, for entry 45, its
// float) value.
void Apply(Adac& a, uint16_t id, bool first, const std::string& text, int32_t value, float real) {
  Kest_Image* r = a.r;
  Kest_Image_NM& nm = r->g4.nm;
  // Read_Block fills just one of text, value and real, by the entry's stored type, and leaves the
  // others empty or 0. Cases that index the text therefore test its length first.
  switch (id) {
    case 1:
      // A name already set is kept, so the same entry in a later block does not replace it.
      if (!r->g3.patient_name.set) (void)Make_Kest_Name_From_Str(&r->g3.patient_name, text.c_str(), Name_Mode_Auto);
      break;
    case 2: (void)Fill(a, &r->g3.patient_ID, text, "ima->g3.patient_ID"); break;
    case 3: r->g3.patient_sex = text.empty() ? '\0' : text[0]; break;
    case 4: r->g3.patient_age_years = static_cast<int16_t>(value); break;
    case 6: r->g3.patient_weight = static_cast<float>(value); break;
    case 7: (void)Make_Kest_Date(&r->g1.series_date, text.c_str(), "yyyymmdd"); break;
    case 8: (void)Make_Kest_Time(&r->g1.series_time, text.c_str(), "hh:mm:ss"); break;
    case 10:
      (void)(Fill(a, &r->g1.study_ID, text, "ima->g1.study_ID") &&
             Fill(a, &r->g1.study_comment, text, "ima->g1.study_comment") &&
             Fill(a, &r->g1.series_comment, text, "ima->g1.series_comment"));
      break;
    case 11:
      if (!r->g3.referring_physician_name.set)
        (void)Make_Kest_Name_From_Str(&r->g3.referring_physician_name, text.c_str(), Name_Mode_Auto);
      break;
    case 13:
      // Any other text leaves the modality as it is, which is the "OT" given to Reader_Begin
      // unless an earlier entry changed it.
      if (text == "NM") r->modality = Kest_Image_From_Modality_Str("NM");
      break;
    case 14: (void)Fill(a, &r->g3.hospital_name, text, "ima->g3.hospital_name"); break;
    case 16: (void)Make_Kest_Time(&r->g1.study_time, text.c_str(), "hh:mm:ss"); break;
    case 17:
      if (text == "SP") r->modality = Kest_Image_From_Modality_Str("SC");
      break;
    case 18:
      // This text marks a file that is refused as a whole: `refused` makes Read_Block answer 0 and
      // the header read fail.
      if (text == "AutoQUANT Result") {
        Error_Fct(a.window, Flag_Error_Error, Not_Image, text.c_str());
        a.refused = true;
        break;
      }
      (void)(Fill(a, &r->g1.image_comment, text, "ima->g1.image_comment") &&
             Fill(a, &r->g4.scan_protocol, text, "ima->g4.scan_protocol"));
      break;
    case 19: (void)Fill(a, &r->g4.model, text, "ima->g4.model"); break;
    case 21: (void)Fill(a, &r->g4.collimator_name, text, "ima->g4.collimator_name"); break;
    case 22: (void)Fill(a, &r->g4.software_version, text, "ima->g4.software_version"); break;
    case 23:
      a.nuclide = true;
      (void)Fill(a, &nm.radionuclide.original_name, text, "ima->g4.nm.radionuclide.original_name");
      break;
    case 28: a.centre = value; break;
    case 36:
      if (text.empty()) break;
      if (!Fill(a, &nm.patient_orientation.original_name, "recumbent",
                "ima->g4.nm.patient_orientation.original_name"))
        break;
      // Any text but an exact "SUPINE" counts as prone. Posture 1 also makes Finish turn the start
      // angle by 90 degrees.
      r->g3.patient_posture = text == "SUPINE" ? 1 : 2;
      (void)Fill(a, &nm.patient_orientation_modif.original_name, text == "SUPINE" ? "supine" : "prone",
                 "ima->g4.nm.patient_orientation_modif.original_name");
      break;
    case 39: r->res_x = Reader_Count(value); break;
    case 40: r->res_y = Reader_Count(value); break;
    case 41:
      // The first block gives the slice count, a later block the time count; with several later
      // blocks the last one stands.
      if (first)
        r->res_z = Reader_Count(value);
      else
        r->res_t = Reader_Count(value);
      break;
    case 45: {
      // The counts end in 32 bits: a float beyond them (or not a number)
      // has no integer value, so it is held there before the conversion.
      const int64_t counts = Held_Integer<uint32_t>(real, 0);
      // Finish takes the larger of the two figures, so a total in the first block is not added to
      // its own parts: 900 first, then 400 and 500, gives 900.
      if (first)
        a.counts_first = counts;
      else
        a.counts_sum += counts;
      break;
    }
    case 46:
      if (first) a.frame_duration = value;
      break;
    case 50:
      if (!First_Entry(&nm.nominal_interval, value, "ima->g4.nm.nominal_interval")) a.refused = true;
      // A non-zero interval count is also what makes Finish write the frame time.
      if (nm.nb_RR_intervals == 0) nm.nb_RR_intervals = 1;
      break;
    case 52: a.interval = value; break;
    case 57:
      // A later block can raise the flag, but the angle itself comes from the first block alone
      // and stays 0 when that block gives none.
      a.start = true;
      if (first) a.start_angle = value;
      break;
    case 58:
      if (first) a.scan_angle = value;
      break;
    case 70:
      a.kernel = true;
      (void)Fill(a, &r->g4.convolution_kernel, text, "ima->g4.convolution_kernel");
      break;
    case 83: {
      // Two characters in base 34 ('a' counts 10), as the files write it.
      auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c - 87; };
      // For example "a1" gives 34 × 10 + 1 + 1 = 342, and "00" gives 1. A text shorter than two
      // characters leaves the number alone.
      if (text.size() >= 2) r->g1.series_num = 34 * digit(text[0]) + digit(text[1]) + 1;
      break;
    }
    case 86:
      // Only the first block's value counts: it sets how many further blocks ADAC_Read_Header
      // reads, and Image_Type may use it as a slice or frame count.
      if (first) a.more = value;
      break;
    case 109: (void)Make_Kest_Date(&r->g3.patient_birth_date, text.c_str(), "yyyymmdd"); break;
    case 110:
      if (text == "H" || text == "F") {
        // Finish reads this code again to choose the sign of the vertical axis and the rotation
        // direction.
        r->g3.patient_entry = text == "H" ? 16 : 32;
        (void)Fill(a, &nm.patient_gantry_relationship.original_name, text == "H" ? "head-first" : "feet-first",
                   "ima->g4.nm.patient_gantry_relationship.original_name");
      }
      break;
    case 112:
      a.low_rr = true;
      if (!First_Entry(&nm.low_RR_value, value, "ima->g4.nm.low_RR_value")) a.refused = true;
      if (nm.nb_RR_intervals == 0) nm.nb_RR_intervals = 1;
      break;
    case 113:
      if (!First_Entry(&nm.high_RR_value, value, "ima->g4.nm.high_RR_value")) a.refused = true;
      if (nm.nb_RR_intervals == 0) nm.nb_RR_intervals = 1;
      break;
    default: break;
  }
}

// One block at the input's position; its size, or 0 after the failure lines.
std::size_t Read_Block(Adac& a, Reader_Input& input, bool first) {
  Header_Block lead;
  // Only the lead is read at first, because the length of the rest depends on the count in it.
  if (!input.Read_Block(Lead, 1, &lead)) return 0;
  if (std::memcmp(lead.data(), "adac01", 6) != 0) {
    const std::string six(reinterpret_cast<const char*>(lead.data()), 6);
    Error_Fct(a.window, Flag_Error_Error, Bad_Lead, six.c_str());
    return 0;
  }
  const uint16_t count = lead.UShort(6);
  // Each size leaves room for the whole entry table and the values behind it: 65 entries end at
  // byte 10 + 6 × 65 = 400 of 1,664. Any other count is refused, since the start of the next block
  // would be unknown.
  const std::size_t size = count == 10 ? 128 : count == 65 ? 1664 : count == 88 ? 2048 : 0;
  if (size == 0) {
    Error_Fct(a.window, Flag_Error_Error, Bad_Count, count);
    return 0;
  }
  // The lead stays in front of the rest because the entries' offsets count from the first byte of
  // the block.
  std::vector<uint8_t> bytes(lead.data(), lead.data() + Lead);
  bytes.resize(size);
  // Reading exactly to the block's end leaves the input at the next block, which the following
  // call relies on.
  if (!input.Read(bytes.data() + Lead, size - Lead)) return 0;
  const Header_Block b(std::move(bytes), 1);
  Reader_List_Title(a.window, ("------ ------ ADAC header[" STYLE_BLUE + std::to_string(a.block) + STYLE_BLACK
                               "] ------ ------").c_str());
  for (uint16_t k = 0; k < count; ++k) {
    // Entry k starts at 10 + 6k: a 2-byte id, a signed type byte, one byte not read, then the
    // 2-byte offset of the value.
    const uint64_t at = Lead + 6 * static_cast<uint64_t>(k);
    const uint16_t id = b.UShort(at), offset = b.UShort(at + 4);
    const int8_t type = b.Signed_Byte(at + 2);
    Error_Fct(a.window, Level_Trace_1, "[%2d] id:%04X type:%d add:%04X", k, id, type, offset);
    std::string text;
    int32_t value = 0;
    float real = 0;
    const char* name = Entry_Name(id, first);
    if (type == 0) {
      text = std::string(b.Text(offset, Text_Max));
      // An empty text, like a zero number or a NaN below, counts as absent: it is not listed and
      // does not reach Apply, so it neither overwrites an earlier value nor raises a flag.
      if (text.empty()) continue;
      Reader_List(a.window, STYLE_BLUE "%20s" STYLE_BLACK " %04X " STYLE_GREEN "(string)" STYLE_BLACK " = \"%s\"",
                  name, id, text.c_str());
    } else if (type == 1 || type == 2) {
      value = type == 1 ? b.Short(offset) : b.Int(offset);
      if (value == 0) continue;
      Reader_List(a.window, STYLE_BLUE "%20s" STYLE_BLACK " %04X " STYLE_GREEN "%s" STYLE_BLACK " = %d", name, id,
                  type == 1 ? "(short) " : "(int)   ", value);
    } else if (type == 3) {
      real = b.Float(offset);
      if (real == 0.0f || std::isnan(real)) continue;
      Reader_List(a.window, STYLE_BLUE "%20s" STYLE_BLACK " %04X " STYLE_GREEN "(float) " STYLE_BLACK " = %.4f",
                  name, id, real);
    } else {
      continue;  // a value of no known type changes nothing
    }
    Apply(a, id, first, text, value, real);
    // Stops at the entry that failed; 0 cannot be mistaken for a size, as the accepted sizes are
    // all above it.
    if (a.refused) return 0;
  }
  return size;
}

// A new array of n 16-bit entries, the value of entry i given by `f`.
template <typename F>
bool Vector(uint16_t** field, std::size_t n, const char* var, F f) {
  // The old array is released and the pointer cleared first, so a zero count or a failed
  // allocation leaves null and not a pointer to freed memory.
  std::free(*field);
  *field = nullptr;
  if (n == 0) return true;
  auto* v = static_cast<uint16_t*>(std::malloc(n * sizeof(uint16_t)));
  if (v == nullptr) {
    MEMORY_ERROR_MALLOC(var, static_cast<int>(n), 2);
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint16_t>(f(i));
  *field = v;
  return true;
}

// Interval acquired and the frames' slot times of a gated study.
bool Gated_Times(const Adac& a, Kest_Image_NM& nm, uint16_t frames) {
  if (!First_Entry(&nm.interval_acquired, a.interval, "ima->g4.nm.interval_acquired")) return false;
  std::free(nm.time_slot_time);
  nm.time_slot_time = nullptr;
  if (frames == 0) return true;
  nm.time_slot_time = static_cast<float*>(std::malloc(frames * sizeof(float)));
  if (nm.time_slot_time == nullptr) {
    MEMORY_ERROR_MALLOC("ima->g4.nm.time_slot_time", frames, 4);
    return false;
  }
  // Every slot gets the same time, the interval times the frame duration. The factors are
  // converted first because the product of two 32-bit integers could overflow.
  for (uint16_t f = 0; f < frames; ++f)
    nm.time_slot_time[f] = static_cast<float>(a.interval) * static_cast<float>(a.frame_duration);
  return true;
}

// Must run after the last block, since the flags and the time count can come from any of them. The
// sizes are rearranged before `n` is taken, because the vectors are laid out by the final counts.
bool Image_Type(Adac& a, uint64_t file_size) {
  Kest_Image* r = a.r;
  Kest_Image_NM& nm = r->g4.nm;
  const char* type3 = a.low_rr ? (a.kernel ? "RECON GATED TOMO" : "GATED TOMO") : (a.kernel ? "RECON TOMO" : "TOMO");
  if (!Reader_Replace_Text(&nm.image_type_4, "EMISSION", "ima->g4.nm.image_type_4") ||
      !Reader_Replace_Text(&nm.image_type_3, type3, "ima->g4.nm.image_type_3"))
    return false;
  // A gated study with a single slice in its first block has its real slice count in the later
  // blocks' entry 41, and its frames in the block count: 1 slice, then 64, with 8 more headers
  // becomes 64 slices × 8 frames.
  if (a.low_rr && r->res_z == 1) {
    r->res_z = r->res_t;
    r->res_t = Reader_Count(a.more);
  } else if (a.low_rr && !a.kernel && a.more > 1) {
    // Here the further blocks stand for the views: 60 more headers with a time count of 8 give 60
    // × 8 = 480 images.
    r->res_z = Reader_Count(a.more);
  }
  const std::size_t slices = r->res_z, frames = r->res_t, n = slices * frames;
  // The per-image vectors are sized by the counts: never more images than
  // the file has bytes.
  if (n > file_size) {
    Error_Fct(a.window, Flag_Error_Error, Too_Many, r->res_z, r->res_t);
    return false;
  }
  if (a.low_rr && a.kernel) {
    // Slices run fastest: with 64 slices, image index 70 is slot 2, slice 7. With no slices `n` is
    // 0 and Vector returns before the division.
    if (!Vector(&nm.RR_interval_vector, n, "ima->g4.nm.RR_interval_vector", [](std::size_t) { return 1; }) ||
        !Vector(&nm.time_slot_vector, n, "ima->g4.nm.time_slot_vector", [&](std::size_t i) { return i / slices + 1; }) ||
        !Vector(&nm.slice_vector, n, "ima->g4.nm.slice_vector", [&](std::size_t i) { return i % slices + 1; }))
      return false;
    nm.nb_time_slots = r->res_t;
    nm.nb_slices = r->res_z;
    nm.nb_RR_intervals = 1;
    r->g1.thick.z = r->g1.dim.z = Nm_Pixel;
    return Gated_Times(a, nm, r->res_t);
  }
  if (a.low_rr) {
    // The order is the reverse of the reconstructed case, with time slots running fastest: with 8
    // frames, image index 17 is slot 2 of view 3.
    auto one = [](std::size_t) { return 1; };
    if (!Vector(&nm.energy_window_vector, n, "ima->g4.nm.energy_window_vector", one) ||
        !Vector(&nm.detector_vector, n, "ima->g4.nm.detector_vector", one) ||
        !Vector(&nm.rotation_vector, n, "ima->g4.nm.rotation_vector", one) ||
        !Vector(&nm.RR_interval_vector, n, "ima->g4.nm.RR_interval_vector", one) ||
        !Vector(&nm.time_slot_vector, n, "ima->g4.nm.time_slot_vector", [&](std::size_t i) { return i % frames + 1; }) ||
        !Vector(&nm.angular_view_vector, n, "ima->g4.nm.angular_view_vector",
                [&](std::size_t i) { return i / frames + 1; }))
      return false;
    nm.nb_energy_windows = nm.nb_detectors = nm.nb_rotations = nm.nb_RR_intervals = 1;
    nm.nb_time_slots = r->res_t;
    return Gated_Times(a, nm, r->res_t);
  }
  if (a.kernel) {
    if (!Vector(&nm.slice_vector, n, "ima->g4.nm.slice_vector", [](std::size_t i) { return i + 1; })) return false;
    // The count field has 16 bits, so a larger number of images is held at 65,535.
    nm.nb_slices = static_cast<uint16_t>(std::min<std::size_t>(n, UINT16_MAX));
    r->g1.thick.z = r->g1.dim.z = Nm_Pixel;
    return true;
  }
  // A plain study is indexed by view alone, so these vectors have `slices` entries and not `n`.
  auto one = [](std::size_t) { return 1; };
  return Vector(&nm.energy_window_vector, slices, "ima->g4.nm.energy_window_vector", one) &&
         Vector(&nm.detector_vector, slices, "ima->g4.nm.detector_vector", one) &&
         Vector(&nm.rotation_vector, slices, "ima->g4.nm.rotation_vector", one) &&
         Vector(&nm.angular_view_vector, slices, "ima->g4.nm.angular_view_vector",
                [](std::size_t i) { return i + 1; });
}

bool Finish(Adac& a) {
  Kest_Image* r = a.r;
  Kest_Image_NM& nm = r->g4.nm;
  r->g4.scan_time = static_cast<float>(a.frame_duration);
  // Done before the angle is used, so the orientation and the stored start angle agree. It changes
  // the shared state, so Finish must run only once per read.
  if (r->g3.patient_posture == 1) a.start_angle -= 90;
  if (a.start) {
    // Degrees to radians. A supine start of 180 has become 90 here, which gives a horizontal axis
    // of about (-1, 0, 0).
    const double angle = a.start_angle * 0.017453292;
    r->g1.orient_h = {static_cast<float>(-std::sin(angle)), static_cast<float>(std::cos(angle)), 0, 0};
    r->g1.orient_v = {0, 0, r->g3.patient_entry == 16 ? 1.0f : -1.0f, 0};
    nm.nb_rotations = 1;
    // Read after Image_Type has settled it. The angular step is the scan angle over this count,
    // 360 over 64 being 5.625, and a count of 0 divides by 1 instead.
    const uint16_t slices = r->res_z;
    if (!First_Entry(&nm.start_angle, static_cast<float>(a.start_angle), "ima->g4.nm.start_angle") ||
        !First_Entry(&nm.scan_arc, static_cast<float>(a.scan_angle), "ima->g4.nm.scan_arc") ||
        !First_Entry(&nm.frame_duration, Held_Integer<int32_t>(r->g4.scan_time, 0),
                     "ima->g4.nm.frame_duration") ||
        !First_Entry(&nm.angular_step, static_cast<float>(a.scan_angle) / std::max<uint16_t>(slices, 1),
                     "ima->g4.nm.angular_step") ||
        !First_Entry(&nm.nb_frame_in_rotation, slices, "ima->g4.nm.nb_frame_in_rotation"))
      return false;
  }
  if (a.nuclide) {
    nm.nb_energy_windows = 1;
    const char* name = nm.radionuclide.original_name;
    // The window takes the nuclide's name only when it has none yet, as a copy of its own so that
    // each field owns its string.
    if (name != nullptr && nm.energy_window_name == nullptr) {
      nm.energy_window_name = static_cast<char**>(std::calloc(1, sizeof(char*)));
      if (nm.energy_window_name == nullptr || (nm.energy_window_name[0] = strdup(name)) == nullptr) {
        MEMORY_ERROR_STRDUP("ima->g4.nm.energy_window_name[0]");
        return false;
      }
    }
    // With the default centre of 140 the window runs from 126 to 154 keV.
    if (!First_Entry(&nm.energy_window_lower_limit, static_cast<float>(a.centre - Window_Half),
                     "ima->g4.nm.energy_window_lower_limit") ||
        !First_Entry(&nm.energy_window_upper_limit, static_cast<float>(a.centre + Window_Half),
                     "ima->g4.nm.energy_window_upper_limit"))
      return false;
  }
  if (nm.nb_RR_intervals != 0 &&
      !First_Entry(&nm.frame_time, static_cast<float>(a.frame_duration), "ima->g4.nm.frame_time"))
    return false;
  // Held to the range of the field before the narrowing, so a sum past 32 bits becomes the largest
  // count instead of wrapping.
  nm.counts = static_cast<uint32_t>(std::clamp<int64_t>(std::max(a.counts_first, a.counts_sum), 0, UINT32_MAX));
  r->g1.nb_image_acquisition = static_cast<int16_t>(std::min<int>(r->res_t * r->res_z, INT16_MAX));
  r->g4.rotation_dir = r->g3.patient_entry == 16 ? 1 : 2;
  return true;
}

}  // namespace

Kest_Image** ADAC_Read_Header(Message_Owner window, Kest_Image** list) {
  Kest_Image* r = list[0];
  Reader_Begin(window, r, "ADAC_Read_Header", "OT", 1);
  // 16 bits is the starting assumption; the file size may correct it to 8 once the image size is
  // known.
  r->g2.pix_size = r->g2.pix_store = 16;
  r->g4.nm.nb_energy_windows = r->g4.nm.nb_detectors = 1;
  r->g1.thick.x = r->g1.thick.y = Nm_Pixel;
  r->pixel_offset = 2048;
  if (!Reader_Replace_Text(&r->g4.manufacturer, "ADAC", "ima->g4.manufacturer") ||
      !Reader_Replace_Text(&r->g4.detector_motion, "STEP AND SHOOT", "ima->g4.detector_motion"))
    return Reader_Fail_List(window, list);
  Adac a;
  a.window = window;
  a.r = r;
  Reader_Input input(window, ADAC_Module);
  if (!input.Open(r)) return Reader_Fail_List(window, list);
  std::size_t offset = Read_Block(a, input, true);
  if (offset == 0) return Reader_Fail_List(window, list);
  r->pixel_offset = static_cast<uint32_t>(offset);
  // Multiplied in 64 bits. A zero product is refused here, which also keeps the division below
  // from dividing by zero.
  const uint64_t frame_set = uint64_t{r->res_x} * r->res_y * r->res_z;
  if (frame_set == 0) {
    Error_Fct(window, Flag_Error_Error, No_Size, r->res_x, r->res_y, r->res_z);
    return Reader_Fail_List(window, list);
  }
  // The depth is inferred from the bytes past 2,048 for each pixel of the first block's volume:
  // for 64 × 64 × 64 a file of 264,192 bytes gives 1, so 8 bits, while 526,336 gives 2 and stays
  // at 16. The size test comes first because the unsigned subtraction would wrap.
  if (input.size() >= 2048 && (input.size() - 2048) / frame_set == 1) {
    r->g2.pix_swap = 0;
    r->g2.pix_size = r->g2.pix_store = 8;
  }
  // The further blocks follow directly, and their sizes add up to the pixel offset: 2,048 plus 8
  // blocks of 1,664 is 15,360. A count larger than the file holds ends at the first block that
  // cannot be read.
  if (a.more > 1) {
    for (int32_t k = 0; k < a.more; ++k) {
      ++a.block;
      const std::size_t size = Read_Block(a, input, false);
      if (size == 0) return Reader_Fail_List(window, list);
      offset += size;
    }
    r->pixel_offset = static_cast<uint32_t>(std::min<uint64_t>(offset, UINT32_MAX));
  }
  // Image_Type goes first, because Finish divides by the slice count it may have changed.
  if (!Image_Type(a, input.size()) || !Finish(a)) return Reader_Fail_List(window, list);
  // Still 0 when the first block had no usable entry 86. Tested last, so a failure in the two
  // steps above is reported instead of this one.
  if (a.more == 0) {
    Error_Fct(window, Flag_Error_Error, No_More);
    return Reader_Fail_List(window, list);
  }
  return list;
}
