// Imatron electron-beam CT files: 512-byte blocks holding a file-header
// directory and its data, a slice-header directory, one header data area
// per slice found through a pointer table, then the pixels of all slices
// (read by the raw reader). Integers little-endian, floats VAX F.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/legacy_codecs.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Fills an image record from a file whose block 0 gives, as 16-bit words, where the other areas
// start and how many blocks they take. Imatron_Read_Header loads the file header and its data
// first, because the slice count found there sizes the array of slice positions. It then walks the
// pointer table, loads one data area per slice and decodes it through the slice directory that all
// slices share. Both directories go through Read_Entry, which pairs a directory with a data area.
// Slice 0 also supplies the matrix size, the scan settings and the pixel position.
constexpr char Imatron_Module[] = "local_Imatron";
constexpr int Max_Values = 512;
constexpr char File_Count_Error[] =
    "    " STYLE_ERROR " Imatron file size(=" STYLE_BLUE "%d" STYLE_BLACK ") > " STYLE_BLUE "%d";
constexpr char Slice_Count_Error[] =
    "    " STYLE_ERROR " file size(=" STYLE_BLUE "%d" STYLE_BLACK ") > " STYLE_BLUE "%d" STYLE_BLACK " in Imatron header";
constexpr char Bad_Type_Error[] = "    " STYLE_ERROR " bad data type (=" STYLE_BLUE "%c" STYLE_BLACK ", tag=" STYLE_BLUE
                                  "%s" STYLE_BLACK ") in File Header";
constexpr char Slice_Type_Error[] = "    " STYLE_ERROR " reading Imatron header";

// One directory entry with its values read from the data area (values
// outside the area read as 0).
struct Entry {
  std::string key;
  char type = 0;
  // Bytes for a 'B' entry, numbers for 'I' and 'F'. Read_Entry keeps it at Max_Values or less.
  int count = 0;
  std::string text;
  std::vector<int> ints;
  std::vector<float> floats;
  // The first value, or 0 when the entry holds no integers. An 'F' or 'B' entry read through Int()
  // therefore gives 0, so callers can ask by key without checking the type.
  [[nodiscard]] int Int() const { return ints.empty() ? 0 : ints[0]; }
  [[nodiscard]] float Float() const { return floats.empty() ? 0.0f : floats[0]; }
};

// The layout of block 0.
struct Layout {
  uint16_t fh, fh_entries, fhd, sh, sh_entries, shpt, words, version, do_size, fh_size, fhd_size, sh_size, shpt_size,
      shd_size, do_first;
};

// Word i of the block goes to the i-th pointer of the array, so the order of that array is the
// file format: fh comes from byte 0 and do_first from byte 28. Reordering it moves every later
// field to the wrong word.
Layout Layout_Of(const Header_Block& b) {
  Layout l{};
  uint16_t* f[] = {&l.fh,      &l.fh_entries, &l.fhd,     &l.sh,       &l.sh_entries, &l.shpt,     &l.words, &l.version,
                   &l.do_size, &l.fh_size,    &l.fhd_size, &l.sh_size, &l.shpt_size,  &l.shd_size, &l.do_first};
  for (int i = 0; i < 15; ++i) *f[i] = b.UShort(2 * static_cast<uint64_t>(i));
  return l;
}

// Entry i of a directory, its values read from `data`. `count_error` is
// the line of the count check.
Entry Read_Entry(Message_Owner window, const Header_Block& dir, const Header_Block& data, int i, int words,
                 const char* count_error) {
  // A 512-byte directory block holds 42 entries and an entry never straddles two blocks, so the
  // block and the place within it are computed apart. With 6 words per entry, entry 43 is in block
  // 1 at place 1: 2 * (256 + 6) = byte 524.
  const uint64_t at = 2 * (static_cast<uint64_t>(i / 42) * 256 + static_cast<uint64_t>(words) * (i % 42));
  Entry e;
  e.key = std::string(dir.Text(at, 7));
  e.type = static_cast<char>(dir.Byte(at + 7));
  const int position = dir.UShort(at + 8);
  e.count = dir.UShort(at + 10);
  // An oversized count is reported and cut to 512, not refused: the entry is still used and the
  // caller is not told.
  if (e.count > Max_Values) {
    Error_Fct(window, Flag_Error_Error, count_error, e.count, Max_Values);
    e.count = Max_Values;
  }
  // Positions count 16-bit words from 1, so position 5 is byte 8. Position 0 is read like position
  // 1, which keeps the subtraction from going below zero.
  const uint64_t from = position > 0 ? 2 * static_cast<uint64_t>(position - 1) : 0;
  if (e.type == 'B') {
    std::string t(data.Text(from, static_cast<std::size_t>(e.count)));
    e.text = Reader_Trimmed(t);
  } else if (e.type == 'I') {
    for (int k = 0; k < e.count; ++k) e.ints.push_back(data.Short(from + 2 * static_cast<uint64_t>(k)));
  } else if (e.type == 'F') {
    for (int k = 0; k < e.count; ++k) e.floats.push_back(data.Float_VAX(from + 4 * static_cast<uint64_t>(k)));
  }
  return e;
}

// Numbers are listed eight to a line, with the key on the first line only: 20 values make lines of
// 8, 8 and 4. Callers reject types other than 'B', 'I' and 'F' beforehand, so whatever is neither
// text nor integer can be taken as floats.
void List_Entry(Message_Owner window, const Entry& e) {
  if (!Reader_Listing_On()) return;
  if (e.type == 'B') {
    Reader_List(window, STYLE_BLACK "%6.6s: " STYLE_BLUE "\t%s", e.key.c_str(), e.text.c_str());
    return;
  }
  const std::size_t n = e.type == 'I' ? e.ints.size() : e.floats.size();
  for (std::size_t k = 0; k < n; k += 8) {
    std::string line;
    for (std::size_t j = k; j < n && j < k + 8; ++j) {
      char v[64];
      if (e.type == 'I')
        std::snprintf(v, sizeof v, "%-d", e.ints[j]);
      else
        std::snprintf(v, sizeof v, "%-f", static_cast<double>(e.floats[j]));
      if (j > k) line += ", ";
      line += v;
    }
    if (k == 0)
      Reader_List(window, STYLE_BLACK "%6.6s: " STYLE_BLUE "\t%s", e.key.c_str(), line.c_str());
    else
      Reader_List(window, "       " STYLE_BLUE "\t%s", line.c_str());
  }
}

// Negative codes are possible because directory integers are signed. A code without a name of its
// own gets the default text, so the result is never NULL and can be stored without a check.
const char* Study_Name(int v) {
  switch (v) {
    case -1: return "SCREEN SAVE";
    case 0: return "SPECIAL STUDY";
    case 1: return "LOCALIZATION";
    case 2: return "FLOW STUDY";
    case 3: return "MOVIE STUDY";
    case 4: return "AVERAGE VOLUME";
    case 5: return "VOLUME STUDY";
    case 6: return "AVERAGE FLOW";
    case 7: return "CONTINUOUS VOLUME";
    case 51: return "IMAGE AVERAGING";
    case 52: return "REFORMAT";
    case 53: return "Func Image Proc: Max. Difference";
    case 54: return "Func Image Proc: Time to Peak";
    case 55: return "Func Image Proc: Area Under the Curve";
    case 56: return "Func Image Proc: Center of Mass";
    case 102: return "IMAGE SUBTRACTION FLOW";
    case 103: return "IMAGE SUBTRACTION MOVIE";
    case 105: return "IMAGE SUBTRACTION VOLUME";
    case 106: return "IMAGE SUBTRACTION AVERAGE FLOW";
    default: return "Test & Calibration";
  }
}

// An unknown type returns before anything is set, so the record keeps the layout it had. Types 3
// and 8 keep 12 significant bits in a 16-bit store, and types 2 and 4 get the same pix_config as
// the "flo" type of the IGB reader.
void Pixel_Layout(Kest_Image* r, int type) {
  switch (type) {
    case 0: case 1: case 5: case 7: r->g2.pix_store = r->g2.pix_size = 16; break;
    case 2: case 4:
      r->g2.pix_store = r->g2.pix_size = 32;
      r->g2.pix_config = 1;
      break;
    case 3: case 8: r->g2.pix_store = 16; r->g2.pix_size = 12; break;
    case 6: r->g2.pix_store = r->g2.pix_size = 8; break;
    default: return;
  }
  r->g2.pix_signed = 0;
}

// Returns 1 when all entries were applied and 0 on the first entry of unknown type or the first
// text that cannot be stored. Keys without a branch are listed and otherwise ignored, and a key
// the file lacks leaves its field as the caller set it.
int Imatron_Read_Header_2(Message_Owner window, Kest_Image* r, const Header_Block& dir, const Header_Block& data,
                          int entries, int words) {
  Error_Fct(window, Level_Trace_3, "in Imatron_Read_Header_2()");
  Reader_List_Title(window, "------ ------ Imatron File Header ------ ------");
  for (int i = 0; i < entries; ++i) {
    const Entry e = Read_Entry(window, dir, data, i, words, File_Count_Error);
    if (e.type != 'B' && e.type != 'I' && e.type != 'F') {
      Error_Fct(window, Flag_Error_Error, Bad_Type_Error, e.type, e.key.c_str());
      return 0;
    }
    List_Entry(window, e);
    const std::string& k = e.key;
    if (k == "IADATE" && !e.text.empty()) {
      (void)Imatron_Make_Date(&r->g1.series_date, e.text.c_str());
      (void)Imatron_Make_Date(&r->g1.image_date, e.text.c_str());
    } else if (k == "IATIME" && !e.text.empty()) {
      (void)Make_Kest_Time(&r->g1.series_time, e.text.c_str(), "hh:mm:ss");
      (void)Make_Kest_Time(&r->g1.image_time, e.text.c_str(), "hh:mm:ss");
    } else if (k == "IPATID") {
      if (!Reader_Fill_Text(&r->g3.patient_ID, e.text, "ima->g3.patient_ID")) return 0;
    } else if (k == "IPATNA") {
      (void)Make_Kest_Name_From_Str(&r->g3.patient_name, e.text.c_str(), Name_Mode_Auto);
    } else if (k == "IDATYP") {
      Pixel_Layout(r, e.Int());
    } else if (k == "PIXLEN") {
      r->g1.thick.x = r->g1.thick.y = e.Float();
    } else if (k == "NLEVEL") {
      // The caller sizes org_vect from this count, so this directory has to be read before any
      // slice header.
      r->res_z = Reader_Count(e.Int());
    } else if (k == "ISTUDY") {
      if (!Reader_Fill_Text(&r->g1.study_comment, Study_Name(e.Int()), "ima->g1.study_comment")) return 0;
      if (e.Int() == 1) r->image_type = Image_Type_Scout;
    } else if (k == "ICONTR") {
      // The first contrast text wins: once contrast_IV is set, later entries change neither the
      // text nor the kind.
      if (!e.text.empty() && r->g4.contrast_IV == nullptr) {
        r->g4.contrast_kind = 2;
        if (!Reader_Fill_Text(&r->g4.contrast_IV, e.text, "ima->g4.contrast_IV")) return 0;
      }
    } else if (k == "DOSECN") {
      r->g4.contrast_dose = e.Float();
    } else if (k == "IRPHYS") {
      (void)Make_Kest_Name_From_Str(&r->g3.physician_name, e.text.c_str(), Name_Mode_Auto);
    } else if (k == "IRADIO") {
      (void)Make_Kest_Name_From_Str(&r->g3.radiologist_name, e.text.c_str(), Name_Mode_Auto);
    } else if (k == "ITECH") {
      (void)Make_Kest_Name_From_Str(&r->g3.operator_name, e.text.c_str(), Name_Mode_Auto);
    } else if (k == "IBDATE" && !e.text.empty()) {
      (void)Imatron_Make_Date(&r->g3.patient_birth_date, e.text.c_str());
    } else if (k == "IDIAG") {
      if (!Reader_Fill_Text(&r->g1.patient_comment, e.text, "ima->g1.patient_comment")) return 0;
    } else if (k == "IHOSP") {
      if (!Reader_Fill_Text(&r->g3.hospital_name, e.text, "ima->g3.hospital_name")) return 0;
    } else if (k == "ISTHCF") {
      // The file keeps hundredths, so 300 becomes a thickness of 3.0.
      r->g1.thick.z = static_cast<float>(e.Int()) / 100.0f;
    }
  }
  return 1;
}

// Positive codes 1 to 5 index Head and negative codes -1 to -8 index Feet. Code -3, for example,
// takes Feet[2], which is entry 32 with posture 4. Code 0 and codes outside both ranges leave the
// record alone. The right flag is only ever added here, never cleared.
void Patient_Orientation(Kest_Image* r, int v) {
  struct Pose {
    uint8_t entry, posture;
    bool right;
  };
  static constexpr Pose Head[] = {{16, 1, false}, {16, 2, false}, {16, 4, false}, {16, 3, false}, {16, 2, true}};
  static constexpr Pose Feet[] = {{32, 1, false}, {32, 2, false}, {32, 4, false}, {32, 3, false},
                                  {32, 1, true},  {32, 2, true},  {32, 4, true},  {32, 3, true}};
  const Pose* p = v >= 1 && v <= 5 ? &Head[v - 1] : v <= -1 && v >= -8 ? &Feet[-v - 1] : nullptr;
  if (p == nullptr) return;
  r->g3.patient_entry = p->entry;
  r->g3.patient_posture = p->posture;
  if (p->right) r->flags |= SLICE_ORG_RIGHT;
}

// One slice's header. `data_at` receives the first slice's pixel block.
int Imatron_Read_Slice_Header(Message_Owner window, Kest_Image* r, int slice, const Header_Block& dir,
                              const Header_Block& data, int entries, int words, int64_t* data_at) {
  Error_Fct(window, Level_Trace_3, "in Imatron_Read_Header_2()");
  if (slice == 0 && Reader_Listing_On())
    Reader_List(window, STYLE_BLACK STYLE_BOLD "------ ------ Imatron Slice %d Header ------ ------", slice);
  // Gathered over the whole loop, because z needs all three and the entries may come in any order.
  // A key that is missing counts as 0.
  int target = 0, ring = 0;
  float offset = 0.0f;
  Vector_4& org = r->g1.org_vect[slice];
  for (int i = 0; i < entries; ++i) {
    const Entry e = Read_Entry(window, dir, data, i, words, Slice_Count_Error);
    if (e.type != 'B' && e.type != 'I' && e.type != 'F') {
      // An unknown type ends the read on slice 0, whose entries describe the whole volume. On
      // later slices, which supply only a position, the entry is skipped.
      if (slice != 0) continue;
      Error_Fct(window, Flag_Error_Error, Slice_Type_Error);
      return 0;
    }
    if (slice == 0) List_Entry(window, e);
    const std::string& k = e.key;
    if (k == "XORG") org.x = e.Float();
    else if (k == "YORG") org.y = e.Float();
    else if (k == "ELAPSE") org.w = e.Float();
    else if (k == "IRING") ring = e.Int();
    else if (k == "ITARGT") target = e.Int();
    else if (k == "INOUT") offset = static_cast<float>(e.Int()) / 10.0f;
    // Everything below belongs to the whole volume and is taken from slice 0 alone; later slices
    // add just their own origin and elapsed time.
    if (slice != 0) continue;
    // A block number turned into a byte position: block 20 gives 10240. A negative number stays
    // negative, and the caller then falls back to the position after the headers.
    if (k == "ISDATP") *data_at = static_cast<int64_t>(e.Int()) * 512;
    else if (k == "IROTA") r->g4.rotation_dir = e.Int() > 0 ? 1 : 2;
    else if (k == "FVACT") r->g4.kvp = e.Float();
    else if (k == "FCACT") r->g4.tube_current = e.Float();
    else if (k == "PICRAD") r->g4.scan_diameter = e.Float();
    else if (k == "NROWS") r->res_y = Reader_Count(e.Int());
    else if (k == "NCOLS") r->res_x = Reader_Count(e.Int());
    else if (k == "IHITE") r->g4.table_height = static_cast<float>(e.Int());
    else if (k == "ITILT") r->g4.gantry_tilt = static_cast<float>(e.Int());
    else if (k == "ISLEW") r->g4.gantry_slew = static_cast<float>(e.Int());
    else if (k == "IPATOR") Patient_Orientation(r, e.Int());
  }
  org.z = Imatron_Slice_Z(target, ring, offset);
  return 1;
}

// A zeroed area of `blocks` × 512 bytes read at block `first`.
bool Read_Area(Reader_Input& input, uint16_t first, uint16_t blocks, Header_Block* area) {
  // An empty area is legal and must replace what the block held before, since the slice loop
  // reuses one block. The input position does not move in this case.
  if (blocks == 0) {
    *area = Header_Block();
    return true;
  }
  return input.Seek(static_cast<int64_t>(first) * 512) && input.Read_Block(static_cast<std::size_t>(blocks) * 512, 0, area);
}

}  // namespace

// Each step of target lowers z by 20 and an odd positive ring adds 8. Target 60, ring 1 and offset
// 12.5 give 8 * 20 - 20 + 12.5 + 8 = 160.5.
float Imatron_Slice_Z(int target, int ring, float table_offset) {
  return static_cast<float>((68 - target) * 20 - 20) + table_offset + static_cast<float>(ring % 2 * 8);
}

// Picks the template from the shape of the text, since the files write dates in several ways.
// Letters at indexes 2 to 4 mean a month name with no separators. Otherwise the dashes decide, and
// a text without dashes falls to "mm-dd-yy". `text` must not be NULL; at most 15 characters of it
// are used.
int Imatron_Make_Date(Kestrovane_Date* date, const char* text) {
  std::string t(text, strnlen(text, 15));
  const auto letter = [&t](std::size_t i) { return i < t.size() && std::isalpha(static_cast<unsigned char>(t[i])) != 0; };
  const char* tmpl = nullptr;
  if (letter(2) && letter(3) && letter(4)) {
    tmpl = "ddmmmyyyy";
  } else {
    const std::size_t dash = t.find('-');
    const std::size_t next = dash == std::string::npos ? std::string::npos : t.find('-', dash + 1);
    // Length of the middle part. Dashes at 2 and 6 give 6 - 2 - 1 = 3, a month name in second
    // place; with a single dash the part runs to the end of the text.
    const std::size_t second = dash == std::string::npos ? 0 : (next == std::string::npos ? t.size() : next) - dash - 1;
    tmpl = dash == 3 ? "mmm-dd-yy" : second == 3 ? "dd-mmm-yy" : "mm-dd-yy";
  }
  return Make_Kest_Date(date, t.c_str(), tmpl);
}

// Returns 1 on success and 0 on failure. The defaults are set before the headers are read, so that
// values from the file can replace them.
int Imatron_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Imatron_Read_Header", "CT", 0);
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set | Image_Flag_Order_Trusted;
  r->image_type = Image_Type_Axial;
  r->g2.rescale_intercept = -1000.0f;
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Imatron", "ima->g4.manufacturer")) return 0;

  Reader_Input input(window, Imatron_Module);
  Header_Block zero;
  if (!input.Open(r) || !input.Read_Block(512, 0, &zero)) return 0;
  const Layout l = Layout_Of(zero);
  Error_Fct(window, Level_Trace, "--> Version: %d", l.version);
  Error_Fct(window, Level_Trace, "--> %d words in header", l.words);
  Error_Fct(window, Level_Trace, "--> DO: pos:%d size:%d", l.do_first, l.do_size);
  Error_Fct(window, Level_Trace, "--> FH: pos:%d size:%d (%d entries)", l.fh, l.fh_size, l.fh_entries);
  Error_Fct(window, Level_Trace, "--> FHD: pos:%d size:%d", l.fhd, l.fhd_size);
  Error_Fct(window, Level_Trace, "--> SH: pos:%d size:%d (%d entries)", l.sh, l.sh_size, l.sh_entries);
  Error_Fct(window, Level_Trace, "--> SHD: size:%d each", l.shd_size);
  Error_Fct(window, Level_Trace, "--> SHPT: pos:%d size:%d", l.shpt, l.shpt_size);

  Header_Block fh, fhd;
  if (!Read_Area(input, l.fh, l.fh_size, &fh) || !Read_Area(input, l.fhd, l.fhd_size, &fhd)) return 0;
  if (Imatron_Read_Header_2(window, r, fh, fhd, l.fh_entries, l.words) == 0) return 0;

  // At least one slot is allocated, because calloc may return NULL for a size of 0 and that would
  // be taken for a lack of memory.
  const std::size_t slots = r->res_z > 0 ? r->res_z : 1;
  // The old array is released and the pointer replaced at once, so a failed allocation leaves NULL
  // in the record and not a freed address.
  std::free(r->g1.org_vect);
  r->g1.org_vect = static_cast<Vector_4*>(std::calloc(slots, sizeof(Vector_4)));
  if (r->g1.org_vect == nullptr) {
    MEMORY_ERROR_CALLOC("ima->g1.org_vect", slots, sizeof(Vector_4));
    return 0;
  }
  Header_Block sh, shpt, shd;
  if (!Read_Area(input, l.sh, l.sh_size, &sh) || !Read_Area(input, l.shpt, l.shpt_size, &shpt)) return 0;
  int64_t data_at = -1;
  for (uint16_t s = 0; s < r->res_z; ++s) {
    const uint16_t block = shpt.UShort(2 * static_cast<uint64_t>(s));
    // A zero pointer ends the volume early: a count of 40 with a zero at index 30 keeps slices 0
    // to 29 and sets res_z to 30. The position array keeps its larger size, which does no harm to
    // the slices that remain.
    if (block == 0) {
      r->res_z = s;
      break;
    }
    Error_Fct(window, Level_Trace, "--> sice:%d SHD pos:%d size:%d", s, block, l.shd_size);
    if (!Read_Area(input, block, l.shd_size, &shd)) return 0;
    if (Imatron_Read_Slice_Header(window, r, s, sh, shd, l.sh_entries, l.words, &data_at) == 0) return 0;
  }
  // The first slice's own pixel block wins when the file holds it; the
  // position after the headers stands in for it otherwise.
  const uint64_t after = input.Tell();
  r->pixel_offset = static_cast<uint32_t>(data_at >= 0 && static_cast<uint64_t>(data_at) < input.size() ? data_at : after);
  return 1;
}
