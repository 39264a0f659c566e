// pQCT measurement files: an 8-byte prefix, then a chain of length-prefixed
// records (detector, patient, picture) before the pixels; a multi-image file
// holds an offset table of strips that the image reader lays one under the
// other in a 416 × 416 picture. Patient and measurement texts may lie beside
// the file (".PAT", ".MEA"). All numbers little-endian.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/core/pixel_reformat.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

// Decodes measurements in two steps linked by the record's g2.storage. The header read takes the
// companion texts first, then tells a single image from a multi-image file by the integer at
// offset 8 and walks the records in file order, since a record's size gives the start of the next.
// A single image ends with a pixel offset and resolution; a multi-image file ends with a table of
// strip positions in g2.storage. The image read needs that table, so it must follow the header
// read. The copy and free functions keep one owner per table.
constexpr char Dichte_pQCT_Module[] = "local_Dichte_pQCT";
// Also the mark of a single-image file: the header read compares the integer at offset 8 with this
// size.
constexpr int32_t Detector_Size = 1069;
// Width and height of an assembled picture; 416 is 16 strips of 26 rows.
constexpr uint16_t Picture = 416;
constexpr int Strip_Rows = 25;      // rows of one sub-image
constexpr int Strip_Pitch = 26;     // a strip and its separator row
constexpr std::size_t Companion_Lines = 10;

constexpr char No_Calibration[] = "    " STYLE_WARNING " Your Device Type is: " STYLE_BLUE "%s";
constexpr char No_Calibration_2[] = "\t" STYLE_BLACK " We do not have the calibration information for";
constexpr char No_Calibration_3[] = "\t" STYLE_BLACK " this device.  Please contact Kestrovane";
constexpr char Bad_Count[] = "    " STYLE_ERROR " Invalid number of sub-images: " STYLE_BLUE "%d";
constexpr char Strips_Dropped[] =
    "    " STYLE_WARNING " Only " STYLE_BLUE "%d" STYLE_BLACK " of " STYLE_BLUE "%d" STYLE_BLACK
    " sub-images fit in the picture";

// The strips' pixel positions of a multi-image file (g2.storage).
struct Pqct_Storage {
  // Byte position of each entry's first pixel, already past the entry's own record. The last entry
  // is not a strip, so n entries give n - 1 strips.
  std::vector<int32_t> offset;
};

// Null for a record without a strip table, so callers test the result before use.
const Pqct_Storage* Storage_Of(const Kest_Image* r) { return static_cast<const Pqct_Storage*>(r->g2.storage); }

// Fallback rescale values for one device type; the name must equal the detector record's text
// exactly, ".TYP" included.
struct Calibration {
  const char* device;
  float intercept, slope;
};
// Every intercept here is nonzero, and a new row must keep to that: the detector reader takes an
// intercept still at zero after the search as "device not found".
constexpr Calibration Calibrations[] = {
    {"1010I00.TYP", -200.0f, 0.8281f}, {"1011M00.TYP", -200.0f, 0.8281f}, {"2001IR00.TYP", -242.7f, 1.024f},
    {"2001HI00.TYP", -306.0f, 1.409f}, {"2002HI00.TYP", -306.0f, 1.409f}, {"2003I00.TYP", -322.0f, 1.724f},
    {"2008I00.TYP", -306.0f, 1.409f},  {"2009I00.TYP", -306.0f, 1.409f},  {"2010I00.TYP", -200.0f, 0.8281f},
    {"2011MI00.TYP", -200.0f, 0.8281f}, {"3009M.TYP", -306.0f, 1.409f},   {"3009MC2.TYP", -306.0f, 1.409f},
    {"XCT1000.TYP", -165.0f, 0.44f},   {"XCT3000.TYP", -341.0f, 1.495f},  {"XCT3010.TYP", -337.3f, 1.484f},
};

// A counted string: one length byte, then that many characters.
std::string Counted(const Header_Block& b, uint64_t at) { return std::string(b.Text(at + 1, b.Byte(at))); }

// The value travels as a double, so the format must be a floating-point one; whole numbers are
// listed with "%.0f", never "%d". Text beyond 63 characters is cut.
void Field(Message_Owner window, const char* label, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  Reader_List(window, STYLE_BLACK "%18s: " STYLE_BLUE "%s", label, text);
}
void Text_Field(Message_Owner window, const char* label, const std::string& value) {
  Reader_List(window, STYLE_BLACK "%18s: " STYLE_BLUE "%s", label, value.c_str());
}

// One record at the input's position: its int32 size (which counts itself)
// and the rest, as one block with the size at offset 0.
bool Get_Header(Reader_Input& input, Header_Block* b) {
  // The size is read alone first because the length of the block to load is not known until then.
  uint8_t head[4];
  if (!input.Read(head, sizeof head)) return false;
  const int32_t size = Get_Int(0, head);
  Error_Fct(input.window(), Level_Trace, "Get_Header: size=%d (%08x)", size, static_cast<unsigned>(size));
  // The size counts its own 4 bytes, so anything smaller is damaged. The test also stops negative
  // sizes, which would turn into huge lengths in the cast to size_t below.
  if (size < 4) {
    Reader_Report_End_Of_File(input.window(), input.module(), __LINE__, 0, static_cast<uint64_t>(std::max(size, 0)),
                              input.name());
    return false;
  }
  // Stepping back 4 bytes puts the size at offset 0 of the block, so the offsets used by the
  // record decoders count from the start of the record. Afterwards the input stands at the next
  // record.
  return input.Seek(static_cast<int64_t>(input.Tell()) - 4) && input.Read_Block(static_cast<std::size_t>(size), 0, b);
}

// Lists the detector record and takes geometry, rescale values, tube data and slice numbers from
// it. The result is the record's size, which Get_Header has already held to at least 4.
int Dichte_pQCT_Read_DetRec(Message_Owner window, Kest_Image* r, const Header_Block& b) {
  Error_Fct(window, Level_Trace_3, "in Dichte_pQCT_Read_DetRec()");
  Reader_List_Title(window, "------ ------ XCT pQCT DetRec File Header ------ ------");
  Reader_List(window, "-   Header Size  : " STYLE_BLUE "%d" STYLE_BLACK " ----------", b.Int(0));
  const double voxel = b.Double(4), start = b.Double(24), spacing = b.Double(32);
  Field(window, "Voxel size", "%g (mm)", voxel);
  Field(window, "Nb of intervals", "%.0f", b.UShort(12));
  Field(window, "Nb of slices", "%.0f", b.UShort(22));
  Field(window, "Slice Start", "%g (mm)", start);
  Field(window, "Slice Spacing", "%g (mm)", spacing);
  Field(window, "Dist Src to Cnt", "%g (mm)", b.Double(48));
  Field(window, "Offset X", "%g (mm)", b.Double(56));
  Field(window, "Nb of Detectors", "%.0f", b.UShort(156));
  Field(window, "Start Angle", "%g (deg)", b.Double(233));
  Field(window, "Syst. Dir", "%.0f", b.Short(245));
  Field(window, "Mirror Dir", "%.0f", b.Short(247));
  Field(window, "Step Angle", "%g (deg)", b.Double(261));
  Field(window, "Delta Angle", "%g (deg)", b.Double(269));
  const char* z_labels[] = {"ZPos_Start", "ZPos_DiffRefMeas", "ZPos_MeasCT", "ZPos_Step", "ObjLen", "Percent"};
  // Six doubles in a row, at 278, 286 and so on to 318; only the last is a percentage. The doubled
  // percent sign is needed because the text is used as a format.
  for (int k = 0; k < 6; ++k) Field(window, z_labels[k], k == 5 ? "%g (%%)" : "%g (mm)", b.Double(278 + 8 * k));
  r->g1.dim.x = r->g1.dim.y = static_cast<float>(voxel);
  r->g1.dim.z = static_cast<float>(spacing);
  // Position of the first slice; it is moved to this image's own slice further down, once the
  // slice number is known.
  r->g1.org.z = static_cast<float>(start);
  r->g1.org.x = static_cast<float>(b.Double(56));
  r->g4.distance_source_detector = static_cast<float>(b.Double(48));
  const double slope = b.Double(386), intercept = b.Double(394);
  Field(window, "XSlope", "%g", slope);
  Field(window, "XInter", "%g", intercept);
  // The file holds the slope times 1000: 1495 becomes 1.495. A zero slope or intercept means no
  // value and leaves the record as it was.
  if (slope != 0) r->g2.rescale_slope = static_cast<float>(slope * 0.001);
  if (intercept != 0) r->g2.rescale_intercept = static_cast<float>(intercept);
  // These four counted strings start 81 bytes apart, room for the length byte and 80 characters.
  Text_Field(window, "?", Counted(b, 654));
  Text_Field(window, "Comment", Counted(b, 735));
  Text_Field(window, "Scan ID", Counted(b, 816));
  Text_Field(window, "?", Counted(b, 897));
  const std::string device = Counted(b, 1042);
  Text_Field(window, "Device Type", device);
  r->g4.tube_current = b.Float(1056);
  r->g4.kvp = b.Float(1060);
  Field(window, "Tube Current", "%g (mA)", r->g4.tube_current);
  Field(window, "Tube Potential", "%g (kV)", r->g4.kvp);
  const uint8_t slice = b.Byte(1065);
  r->g1.series_num = b.Byte(1064);
  r->g1.image_num = slice;
  // Slices count from 1, so slice 3 with start 10 and spacing 2.5 lies at 10 + 2.5 * 2 = 15.
  // Slices 0 and 1 stay at the start position.
  if (slice > 1) r->g1.org.z += static_cast<float>(spacing * (slice - 1));
  Field(window, "Group No", "%.0f", b.Byte(1064));
  Field(window, "Slice Num", "%.0f", slice);
  Field(window, "Dist Flag", "%.0f", b.Byte(1066));
  // An intercept of zero is taken as a missing calibration. A match in the table then replaces
  // both values, including a slope just read from the file, so that the pair belongs together.
  if (r->g2.rescale_intercept == 0.0f && !device.empty()) {
    for (const Calibration& c : Calibrations)
      if (device == c.device) {
        r->g2.rescale_intercept = c.intercept;
        r->g2.rescale_slope = c.slope;
        break;
      }
    // Still zero means that no row matched. The image is kept with the rescale values it has, and
    // the user is only warned.
    if (r->g2.rescale_intercept == 0.0f) {
      Error_Fct(window, Flag_Error_Warning, No_Calibration, device.c_str());
      Error_Fct(window, Flag_Error_Warning, No_Calibration_2);
      Error_Fct(window, Flag_Error_Warning, No_Calibration_3);
    }
  }
  return b.Int(0);
}

// The device's day count as a calendar date; false when it gives none.
bool Day_Number(long long n, int* year, int* month, int* day) {
  // Counts days from a base in 2000 or 1900, takes off whole years by an average year length, then
  // walks the months. For 730152, m is 31 and y is 0, so left is 32; January takes 31 and the
  // result is 1 February 2000. The outputs hold a date only when the answer is true, since the
  // year is written before the last checks.
  long long m;
  double days_a_year;
  if (n > 730121) {
    m = n - 730121;
    days_a_year = 365.2499;
    *year = 2000;
  } else if (n > 693596) {
    m = n - 693596;
    days_a_year = 365.2498;
    *year = 1900;
  } else {
    // Day counts up to 693596 give no date. This covers the 0 that an empty or non-numeric line
    // turns into.
    return false;
  }
  const long long y = static_cast<long long>(static_cast<double>(m) / days_a_year);
  // Bounds the year at 10000, so a nonsense day count cannot overflow the int year.
  if (y > 8000) return false;
  m += static_cast<long long>(static_cast<double>(y) * -days_a_year);
  *year += static_cast<int>(y);
  // The day of the year, counted from 1, while m counts from 0.
  long long left = m + 1;
  const int lengths[] = {31, *year % 4 == 0 ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int k = 0; k < 12; ++k) {
    if (left <= lengths[k]) {
      *month = k + 1;
      *day = static_cast<int>(left);
      return true;
    }
    left -= lengths[k];
  }
  // Reached when the remainder is longer than the year, for example 366 in a year of 365 days.
  return false;
}

// A date already set is kept, and a line that gives no valid day count leaves the field unset
// without a report.
void Date_From_Day_Number(Kestrovane_Date* date, const std::string& line) {
  int y = 0, m = 0, d = 0;
  if (!date->set && Day_Number(std::atoll(line.c_str()), &y, &m, &d)) (void)Make_Kest_Date(date, y, m, d);
}

// Runs after the companion texts, whose values may already be in the record. Answers 0 only when
// the patient ID cannot be stored; otherwise the record's size, which is never 0.
int Dichte_pQCT_Read_PatInfoRec(Message_Owner window, Kest_Image* r, const Header_Block& b) {
  Error_Fct(window, Level_Trace_3, "in Dichte_pQCT_Read_PatInfoRec()");
  Reader_List_Title(window, "------ ------ XCT pQCT PatInfoRec File Header ------ ------");
  Reader_List(window, "- Header Size B :  " STYLE_BLUE "%d" STYLE_BLACK " ----------", b.Int(0));
  const uint16_t gender = b.UShort(4);
  const int32_t number = b.Int(10), birth = b.Int(14);
  Field(window, "Gender", "%.0f", gender);
  Field(window, "Patient Number", "%.0f", number);
  Field(window, "Patient Birth", "%.0f", birth);
  const char* labels[] = {"Patient Name", "Patient Title", "Patient Comment", "User ID", "Patient ID", "?"};
  const int at[] = {22, 64, 106, 192, 205, 218};
  for (int k = 0; k < 6; ++k) Text_Field(window, labels[k], Counted(b, at[k]));
  // Codes other than 1 and 2 leave the sex as it was, possibly set from the ".PAT" file.
  if (gender == 1) r->g3.patient_sex = 'F';
  if (gender == 2) r->g3.patient_sex = 'M';
  if (!Reader_Fill_Text(&r->g3.patient_ID, std::to_string(number), "ima->g3.patient_ID")) return 0;
  // The birth date is one integer whose digits read yyyymmdd, such as 19500321. The range lets
  // through eight-digit numbers only, so 0 for "unknown" is not parsed. Unlike the name below,
  // this step does not ask whether a date is already set.
  if (birth >= 10000000 && birth <= 99999999)
    (void)Make_Kest_Date(&r->g3.patient_birth_date, std::to_string(birth).c_str(), "yyyymmdd");
  const std::string name = Counted(b, 22);
  if (!r->g3.patient_name.set && !name.empty())
    (void)Make_Kest_Name_From_Str(&r->g3.patient_name, name.c_str(), Name_Mode_Auto);
  return b.Int(0);
}

// Used for single-image files only; a multi-image file has the fixed 416 × 416 size instead.
int Dichte_pQCT_Read_PicInfoRec(Message_Owner window, Kest_Image* r, const Header_Block& b) {
  Error_Fct(window, Level_Trace_3, "in Dichte_pQCT_Read_PicInfoRec()");
  Reader_List_Title(window, "------ ------ XCT pQCT PicInfoRec File Header ------ ------");
  Reader_List(window, "- Header Size C :  " STYLE_BLUE "%d" STYLE_BLACK " ----------", b.Int(0));
  Field(window, "Left Edge", "%.0f", b.UShort(4));
  Field(window, "Upper Edge", "%.0f", b.UShort(6));
  r->res_x = b.UShort(8);
  r->res_y = b.UShort(10);
  Field(window, "x resolution", "%.0f", r->res_x);
  Field(window, "y resolution", "%.0f", r->res_y);
  return b.Int(0);
}

// The first lines of a companion text: a line feed ends a line, a carriage
// return ends its text.
std::vector<std::string> Companion_Text(Message_Owner window, const std::string& path) {
  // A file that cannot be opened or read gives an empty list, which the callers treat as a file of
  // blank lines.
  Reader_Input in(window, Dichte_pQCT_Module);
  Header_Block bytes;
  std::vector<std::string> lines;
  if (!in.Open_File(path) || !in.Read_Block(in.size(), 0, &bytes)) return lines;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty() && lines.size() < Companion_Lines) {
    // Without a line feed, find answers npos and the minimum makes the rest of the text the last
    // line.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    // Cuts at the first carriage return, so "A\r\n\r\nB" gives "A", "" and "B". Blank lines keep
    // their place because callers pick fields by line number.
    lines.emplace_back(line.substr(0, line.find('\r')));
    Reader_List(window, "string[%d] = %s", static_cast<int>(lines.size() - 1), lines.back().c_str());
    // Skips the line feed too; the minimum keeps the step within the text when the last line has
    // none.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// Missing companions are normal and answer true; false means only that a text could not be stored,
// and it ends the header read.
bool Read_Companions(Message_Owner window, Kest_Image* r) {
  const std::string name = r->name != nullptr ? r->name : "";
  if (name.empty() || name[0] != 'I') return true;
  const std::string base = "D" + name.substr(1);
  std::string pat, mea;
  if (!Reader_Companion_Path(window, r, base + ".PAT", &pat) || !Reader_Companion_Path(window, r, base + ".MEA", &mea))
    return true;
  if (Is_File(pat.c_str())) {
    Reader_List_Title(window, "----- ----- XCT pQCT \".PAT\" Header ----- -----");
    Reader_List_Title(window, "------ ------ Dichte pQCT Patient File ------ ------");
    const std::vector<std::string> l = Companion_Text(window, pat);
    // Answers an empty string for a line beyond the end, so a short file needs no further checks.
    auto line = [&](std::size_t k) { return k < l.size() ? l[k] : std::string(); };
    if (!Reader_Fill_Text(&r->g3.patient_ID, line(0), "ima->g3.patient_ID")) return false;
    // The name is built once both its lines are read, so a family name
    // alone does not keep the given name out.
    const std::string family = line(1), given = line(2);
    if (!r->g3.patient_name.set && (!family.empty() || !given.empty()))
      (void)Make_Kest_Name(&r->g3.patient_name, family.empty() ? nullptr : family.c_str(),
                           given.empty() ? nullptr : given.c_str(), nullptr, nullptr, nullptr);
    // The date is a day count here, not yyyymmdd as in the patient record.
    Date_From_Day_Number(&r->g3.patient_birth_date, line(4));
    if (line(5).starts_with('1')) r->g3.patient_sex = 'F';
    if (line(5).starts_with('2')) r->g3.patient_sex = 'M';
  }
  if (Is_File(mea.c_str())) {
    Reader_List_Title(window, "----- ----- XCT pQCT \".MEA\" Header ----- -----");
    Reader_List_Title(window, "------ ------ Dichte pQCT Measurement File ------ ------");
    const std::vector<std::string> l = Companion_Text(window, mea);
    auto line = [&](std::size_t k) { return k < l.size() ? l[k] : std::string(); };
    if (!Reader_Fill_Text(&r->g3.patient_ID, line(0), "ima->g3.patient_ID")) return false;
    if (line(2).starts_with('L')) r->g1.orient_row = 1;
    if (!Reader_Fill_Text(&r->g1.study_ID, line(3), "ima->g1.study_ID")) return false;
    Date_From_Day_Number(&r->g1.image_date, line(4));
  }
  return true;
}

// The strips' positions of a multi-image file into the record's storage.
bool Read_Strip_Table(Reader_Input& input, Kest_Image* r, int32_t n) {
  // The table directly follows the patient record, so the input must still stand where the header
  // read left it. The caller has checked that n is positive and that 4 * n bytes do not exceed the
  // file size.
  Header_Block table;
  if (!input.Read_Block(static_cast<std::size_t>(n) * 4, 0, &table)) return false;
  auto* s = new (std::nothrow) Pqct_Storage;
  if (s == nullptr) {
    MEMORY_ERROR_MALLOC("ima->g2.storage", 1, static_cast<int>(sizeof(Pqct_Storage)));
    return false;
  }
  // Releases the table of an earlier header read before the pointer is replaced. From the next
  // line on the record owns the new one, so the failure returns below need not delete it.
  Dichte_pQCT_Free(input.window(), r);
  r->g2.storage = s;
  try {
    s->offset.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_MALLOC("dichte->offset", n, 4);
    return false;
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t at = table.Int(4 * static_cast<uint64_t>(i));
    Header_Block sub;
    // All n entries must lead to a readable record, the last one included, although it is not a
    // strip; otherwise the header read fails.
    if (!input.Seek(at) || !Get_Header(input, &sub)) return false;
    Error_Fct(input.window(), Level_Trace_3, "in Dichte_pQCT_Read_D()");
    Error_Fct(input.window(), Level_Trace, "--> head_d: size=%d", sub.Int(0));
    // The pixels start right after the entry's record: a record at 5000 with size 120 gives 5120.
    // The sum is formed in 64 bits and capped, because it could pass the range of the int32 table.
    s->offset[static_cast<std::size_t>(i)] = static_cast<int32_t>(std::min<int64_t>(int64_t{at} + sub.Int(0), INT32_MAX));
  }
  return true;
}

}  // namespace

// Answers 1 on success and 0 on failure. The steps that fill the record run in a fixed order:
// defaults, companion texts, detector record, patient record, then the picture record or the strip
// table.
int Dichte_pQCT_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Dichte_pQCT_Read_Header", "CT", 0);
  r->image_type = Image_Type_Axial;
  r->g2.pix_signed = 1;
  r->g2.pix_size = r->g2.pix_store = 16;
  // Assigned, not added, so flags set earlier are dropped.
  r->flags = Image_Flag_Rotate | Image_Flag_Mirror_Y | SLICE_ORG_CENTER_VERT | Image_Flag_Order_Trusted;
  if (!Reader_Replace_Text(&r->g2.pix_units, "mg/cc", "ima->g2.pix_units") ||
      !Reader_Fill_Text(&r->g4.manufacturer, "Stratec", "ima->g4.manufacturer"))
    return 0;
  if (Reader_Multi_Part_From_Memory(window, r)) return 0;
  // Comes before the file's own records, so a name from the ".PAT" file is already set and the
  // patient record does not replace it.
  if (!Read_Companions(window, r)) return 0;

  Reader_Input input(window, Dichte_pQCT_Module);
  Header_Block prefix;
  // Takes 8 bytes more than the prefix, because these decide between the two layouts.
  if (!input.Open(r) || !input.Read_Block(16, 0, &prefix)) return 0;
  Reader_List_Title(window, "------ ------ XCT pQCT FilePrefix File Header ------ ------");
  Field(window, "Version", "%.0f", prefix.Int(0));
  Field(window, "Lenght", "%.0f", prefix.Int(4));
  int32_t n = 0;
  // Single image: offset 8 is already the size field of the detector record, so the input goes
  // back there. Otherwise offset 12 holds the number of table entries and the records start at 16,
  // where the input already stands.
  if (prefix.Int(8) == Detector_Size) {
    if (!input.Seek(8)) return 0;
  } else {
    n = prefix.Int(12);
    // The table of n positions must fit in the file.
    if (n <= 0 || static_cast<uint64_t>(n) > input.size() / 4) {
      Error_Fct(window, Flag_Error_Error, Bad_Count, n);
      return 0;
    }
  }
  Header_Block det, pat;
  // Both records are loaded before either is decoded, so a damaged patient record leaves no
  // detector values behind.
  if (!Get_Header(input, &det) || !Get_Header(input, &pat)) return 0;
  (void)Dichte_pQCT_Read_DetRec(window, r, det);
  if (!Dichte_pQCT_Read_PatInfoRec(window, r, pat)) return 0;
  if (n == 0) {
    const int32_t offset = prefix.Int(4);
    // A negative position would become a huge unsigned offset in the cast below; -1 would turn
    // into 4294967295.
    if (offset < 0) {
      Error_Fct(window, Flag_Error_Error, Bad_Count, offset);
      return 0;
    }
    r->pixel_offset = static_cast<uint32_t>(offset);
    Header_Block pic;
    if (!Get_Header(input, &pic)) return 0;
    (void)Dichte_pQCT_Read_PicInfoRec(window, r, pic);
  } else {
    // Pixels of a multi-image file are not contiguous, so no pixel offset is set here; the strip
    // table takes its place.
    r->g2.compression = 1;
    r->res_x = r->res_y = Picture;
    if (!Read_Strip_Table(input, r, n)) return 0;
  }
  Reader_List(window, "-----------------------------------------");
  return 1;
}

int Dichte_pQCT_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Dichte_pQCT_Read_Image()");
  const Pqct_Storage* s = Storage_Of(r);
  // A single-image file has no table and is refused here. The test for an empty table also
  // protects the "size - 1" below from wrapping round.
  if (s == nullptr || s->offset.empty() || r->res_x == 0 || r->res_y == 0) return 0;
  const std::size_t width = r->res_x, row_bytes = width * 2;
  const std::size_t rows = r->res_y;
  Reader_Input input(window, Dichte_pQCT_Module);
  if (!input.Open(r)) return 0;
  // Zeroed, so rows not covered by a strip are 0 in the picture.
  void* buffer = std::calloc(width * rows, 2);
  if (buffer == nullptr) {
    MEMORY_ERROR_CALLOC("buffer", static_cast<int>(width * rows), 2);
    return 0;
  }
  auto* bytes = static_cast<uint8_t*>(buffer);
  // The last table entry is not a strip; strips past the picture's last row
  // are left out rather than written beyond it.
  const std::size_t strips = s->offset.size() - 1;
  // With 416 rows there is room for 416 / 26 = 16 strips, which a table of 17 entries fills
  // exactly.
  const std::size_t fit = std::min<std::size_t>(strips, rows / Strip_Pitch);
  if (fit < strips) Error_Fct(window, Flag_Error_Warning, Strips_Dropped, static_cast<int>(fit), static_cast<int>(strips));
  for (std::size_t i = 0; i < fit; ++i) {
    // Strip i starts at row 26 * i; at 416 pixels of 2 bytes that is 21632 bytes per strip,
    // separator included.
    uint8_t* strip = bytes + row_bytes * Strip_Pitch * i;
    // One unreadable strip fails the whole image; the record's earlier pixels are untouched at
    // this point.
    if (!input.Seek(s->offset[i]) || !input.Read(strip, row_bytes * Strip_Rows)) {
      std::free(buffer);
      return 0;
    }
    // Fills the 26th row as a separator; the byte 0x04 in both halves makes each pixel 0x0404, or
    // 1028.
    std::memset(strip + row_bytes * Strip_Rows, 0x04, row_bytes);
  }
  void* data = Kest_Image_Image_Reformat(window, r, buffer);
  if (data == nullptr) return 0;
  // The old pixels are released only once the new ones exist.
  Pixel_Free(r->data);
  r->data = data;
  return 1;
}

// Gives a copied record its own table, since two records sharing one would both delete it. Null
// means either that the source has no table or that memory ran out; only the second is reported.
void* Dichte_pQCT_Copy_Compression(Message_Owner window, const Kest_Image* source) {
  Error_Fct(window, Level_Trace_4, "in Dichte_pQCT_Copy_Compression()");
  const Pqct_Storage* from = Storage_Of(source);
  if (from == nullptr) return nullptr;
  try {
    return new Pqct_Storage(*from);
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_MALLOC("dichte->offset", static_cast<int>(from->offset.size()), 4);
    return nullptr;
  }
}

// The cast gives back the real type, so the vector inside is released as well. Clearing the
// pointer makes a second call harmless, and a record without a table may be passed too.
void Dichte_pQCT_Free(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_4, "in Dichte_pQCT_Free()");
  delete static_cast<Pqct_Storage*>(r->g2.storage);
  r->g2.storage = nullptr;
}
