// Siemens ultrasound TIFF companions: "key=value" lines that name the
// patient and the exam and place the calibrated regions on the picture.
// The ".cal" file is read first, so what it says wins over "study.dat".
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_lines.h"
#include "imgconv/readers/tiff_siemens.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char TIFF_Siemens_Module[] = "local_TIFF_Siemens";

enum class Key {
  Exam, Date, Start_Time, Probe, Secondary_Capture, Type, Version, Region,
  Min_X, Min_Y, Max_X, Max_Y, Height, Hospital, Patient_Id, Family, Given, Middle,
  Name_64, Operator, Physician, Sex, Weight, Other,
};

struct Key_Name {
  const char* text;
  Key key;
};

// Keys the system writes that carry nothing the record holds (the accession
// number, the heart rate, the body lengths, the birth date, the study UID...)
// are left to Other with every key it does not know.
constexpr std::array Keys{
    Key_Name{"ex_exam", Key::Exam},
    Key_Name{"ex_date", Key::Date},
    Key_Name{"ex_starttime", Key::Start_Time},
    Key_Name{"ex_probe", Key::Probe},
    Key_Name{"secondary_capture", Key::Secondary_Capture},
    Key_Name{"ex_type", Key::Type},
    Key_Name{"sys_version", Key::Version},
    Key_Name{"[B", Key::Region},
    Key_Name{"ic_xs_location", Key::Min_X},
    Key_Name{"ic_ys_location", Key::Min_Y},
    Key_Name{"ic_xe_location", Key::Max_X},
    Key_Name{"ic_ye_location", Key::Max_Y},
    Key_Name{"pa_height", Key::Height},
    Key_Name{"pa_hospital", Key::Hospital},
    Key_Name{"pa_id", Key::Patient_Id},
    Key_Name{"pa_name", Key::Family},
    Key_Name{"pa_first_name", Key::Given},
    Key_Name{"pa_middle_name", Key::Middle},
    Key_Name{"pa_name_64", Key::Name_64},
    Key_Name{"pa_operator", Key::Operator},
    Key_Name{"pa_physician", Key::Physician},
    Key_Name{"pa_sex", Key::Sex},
    Key_Name{"pa_weight", Key::Weight},
};

Key Find_Key(std::string_view text) {
  for (const Key_Name& k : Keys)
    if (Reader_Same_No_Case(text, k.text)) return k.key;
  return Key::Other;
}

// One companion's read: the region its "ic_" lines go to and the parts of
// the patient's name, which only the end of the file turns into a name.
struct Cal_State {
  explicit Cal_State(Kest_Image* record) : r(record) {}
  Kest_Image* r;
  int region = 0;
  std::string family, given, middle;
};

// "[B": the region named by the value's first character (0 to 9, anything
// else 0), so one line can never ask for more than ten. The regions added,
// and the one named, start at zero.
bool Start_Region(Cal_State& s, const std::string& value) {
  Kest_Image_US& us = s.r->g4.us;
  const int n = value[0] >= '0' && value[0] <= '9' ? value[0] - '0' : 0;
  const int held = us.region != nullptr ? std::max(us.nb_region, 0) : 0;
  void* grown = std::realloc(us.region, static_cast<std::size_t>(n + 1) * sizeof(Kest_US_Region));
  if (grown == nullptr) {
    MEMORY_ERROR_REALLOC("ima->g4.us.region", n + 1, sizeof(Kest_US_Region));
    return false;
  }
  us.region = static_cast<Kest_US_Region*>(grown);
  for (int k = std::min(held, n); k <= n; ++k) us.region[k] = Kest_US_Region{};
  us.nb_region = n + 1;
  s.region = n;
  return true;
}

// An "ic_" corner of the current region; nothing while there is no region.
void Region_Corner(Cal_State& s, Key key, const std::string& value) {
  Kest_Image_US& us = s.r->g4.us;
  if (us.nb_region <= 0 || us.region == nullptr || s.region >= us.nb_region) return;
  Kest_US_Region& g = us.region[s.region];
  const int32_t v = std::atoi(value.c_str());
  switch (key) {
    case Key::Min_X: g.region_min_x = v; break;
    case Key::Min_Y: g.region_min_y = v; break;
    case Key::Max_X: g.region_max_x = v; break;
    case Key::Max_Y: g.region_max_y = v; break;
    default: break;
  }
}

void Fill_Name(Kestrovane_Name* name, const std::string& value) {
  if (!name->set) (void)Make_Kest_Name_From_Str(name, value.c_str(), Name_Mode_Auto);
}

float Number(const std::string& value) { return static_cast<float>(std::atof(value.c_str())); }

// The effect of one line with a value; false after a memory failure.
bool Apply(Cal_State& s, Key key, const std::string& value) {
  Kest_Image* r = s.r;
  switch (key) {
    case Key::Exam: return Reader_Fill_Text(&r->g1.study_ID, value, "ima->g1.study_ID");
    case Key::Date:
      if (!r->g1.study_date.set) (void)Make_Kest_Date(&r->g1.study_date, value.c_str(), "yyyymmdd");
      return true;
    case Key::Start_Time:
      if (!r->g1.study_time.set) (void)Make_Kest_Time(&r->g1.study_time, value.c_str(), "hhmmss");
      return true;
    case Key::Probe:
      return Reader_Fill_Text(&r->g1.series_comment,
                              "probe: " + value.substr(0, Tiff_Siemens_Probe_Limit),
                              "ima->g1.series_comment");
    case Key::Secondary_Capture:
      r->modality = Kest_Image_From_Modality_Str(std::atoi(value.c_str()) != 0 ? "SC" : "US");
      return true;
    case Key::Type:
      return Reader_Fill_Text(&r->g1.study_comment, value, "ima->g1.study_comment") &&
             Reader_Fill_Text(&r->g4.scan_protocol, value, "ima->g4.scan_protocol");
    case Key::Version: return Reader_Fill_Text(&r->g4.software_version, value, "ima->g4.software_version");
    case Key::Region: return Start_Region(s, value);
    case Key::Min_X: case Key::Min_Y: case Key::Max_X: case Key::Max_Y:
      Region_Corner(s, key, value);
      return true;
    case Key::Height: r->g3.patient_size = Number(value); return true;
    case Key::Weight: r->g3.patient_weight = Number(value); return true;
    case Key::Hospital: return Reader_Fill_Text(&r->g3.hospital_name, value, "ima->g3.hospital_name");
    case Key::Patient_Id: return Reader_Fill_Text(&r->g3.patient_ID, value, "ima->g3.patient_ID");
    case Key::Family: s.family = value; return true;
    case Key::Given: s.given = value; return true;
    case Key::Middle: s.middle = value; return true;
    case Key::Name_64: Fill_Name(&r->g3.patient_name, value); return true;
    case Key::Operator: Fill_Name(&r->g3.operator_name, value); return true;
    case Key::Physician: Fill_Name(&r->g3.physician_name, value); return true;
    case Key::Sex: r->g3.patient_sex = value[0]; return true;
    case Key::Other: return true;
  }
  return true;
}

const char* Or_Null(const std::string& part) { return part.empty() ? nullptr : part.c_str(); }

// One companion, listed and read; a companion that exists but cannot be
// opened fails the header read.
bool Read_Companion(Message_Owner window, Kest_Image* r, const std::string& path, const char* banner) {
  Reader_List_Title(window, ("----- ----- SIEMENS TIFF \"" + std::string(banner) + "\" Header ----- -----").c_str());
  Reader_Input file(window, TIFF_Siemens_Module);
  if (!file.Open_File(path)) return false;
  Reader_Watch(r, path);
  (void)TIFF_Siemens_Read_Header_Cal(window, file, r);
  return true;
}

}  // namespace

int TIFF_Siemens_Read_Header_Cal(Message_Owner window, Reader_Input& file, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in TIFF_Siemens_Read_Header_Cal()");
  if (!Reader_Fill_Text(&r->g4.manufacturer, "SIEMENS", "ima->g4.manufacturer")) return 0;
  Cal_State s(r);
  std::string line;
  for (;;) {
    const Header_Line got = Reader_Header_Line(file, Tiff_Siemens_Line_Limit, &line);
    if (got == Header_Line::Failed || got == Header_Line::Too_Long) return 0;
    line.resize(std::strlen(line.c_str()));  // a NUL ends the line's text
    if (!line.empty()) {
      const std::size_t equals = line.find('=');
      const std::string key = line.substr(0, equals);
      const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
      if (value.empty()) Reader_List(window, STYLE_BLACK "%15s", key.c_str());
      else Reader_List(window, STYLE_BLACK "%15s = " STYLE_BLUE "%s", key.c_str(), value.c_str());
      if (!value.empty() && !Apply(s, Find_Key(key), value)) return 0;
    }
    if (got == Header_Line::Last) break;
  }
  if (!r->g3.patient_name.set)
    (void)Make_Kest_Name(&r->g3.patient_name, Or_Null(s.family), Or_Null(s.given), Or_Null(s.middle), nullptr,
                         nullptr);
  return 1;
}

int TIFF_Siemens_Read_Companions(Message_Owner window, Kest_Image* r) {
  if (r->source != Image_Source_File) return 1;
  std::string path;
  if (!Reader_Companion_With_Extension(window, r, ".cal", &path)) return 0;
  if (Is_File(path.c_str()) && !Read_Companion(window, r, path, "cal")) return 0;
  if (Reader_Companion_Above(r, "study.dat", &path) && !Read_Companion(window, r, path, "study.dat")) return 0;
  return 1;
}
