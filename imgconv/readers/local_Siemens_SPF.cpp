// Siemens SPF ultrasound volumes: a "3DVolume {" text header of "key value"
// lines up to an empty line, the voxels at the offset its "data" line gives
// in hexadecimal. The voxel size is left to the core, which derives it from
// the file's size.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_lines.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

constexpr char Siemens_SPF_Module[] = "local_Siemens_SPF";
constexpr std::size_t Line_Limit = 1023;
// The name and birth-date lines gather their parts in three work texts of
// this many characters; longer values are cut.
constexpr std::size_t Part_Width = 79;

// The three work texts the name and birth-date lines share.
struct Spf_Work {
  std::string part[3];
  bool Any() const { return !part[0].empty() || !part[1].empty() || !part[2].empty(); }
};

std::string Unquoted(const std::string& v) {
  std::vector<char> text(v.begin(), v.end());
  text.push_back('\0');
  return Str_Strip_Quotes(text.data());
}

// "a   b  c" gives "a b c": the line without blanks at its ends and with every
// run of blanks shrunk to one.
std::string Shrunk(std::string line) {
  std::vector<char> text(line.begin(), line.end());
  text.push_back('\0');
  line = Str_Strip_Spaces(text.data());
  std::string out;
  for (char c : line)
    if (c != ' ' || out.empty() || out.back() != ' ') out.push_back(c);
  return out;
}

void Family_Name(Kestrovane_Name* name, const std::string& family) {
  if (!family.empty()) (void)Make_Kest_Name(name, family.c_str(), nullptr, nullptr, nullptr, nullptr);
}

// One key and its value. false after a memory report.
bool Apply(const std::string& key, const std::string& value, Kest_Image* r, Spf_Work* w) {
  const std::string u = Unquoted(value);
  Kest_Image_G3& g3 = r->g3;
  auto part = [&](int k) { w->part[k] = u.substr(0, Part_Width); };
  if (key == "lastName") part(0);
  else if (key == "firstName") part(1);
  else if (key == "middleName") {
    part(2);
    if (w->Any())
      (void)Make_Kest_Name(&g3.patient_name, w->part[0].c_str(), w->part[1].c_str(), w->part[2].c_str(), nullptr,
                           nullptr);
  } else if (key == "birthMonth") part(0);
  else if (key == "birthDay") part(1);
  else if (key == "birthYear") {
    part(2);
    if (w->Any())
      (void)Make_Kest_Date(&g3.patient_birth_date, std::atoi(w->part[2].c_str()), std::atoi(w->part[0].c_str()),
                           std::atoi(w->part[1].c_str()));
  } else if (key == "ID") return Reader_Fill_Text(&g3.patient_ID, u, "ima->g3.patient_ID");
  else if (key == "referringPhysician") Family_Name(&g3.referring_physician_name, u);
  else if (key == "admittingDiagnosis") return Reader_Fill_Text(&g3.diagnostic, u, "ima->g3.diagnostic");
  else if (key == "operatorName") Family_Name(&g3.operator_name, u);
  else if (key == "imageNumber") {
    if (!u.empty()) r->g1.series_num = std::atoi(u.c_str());
  } else if (key == "weight") {
    if (!u.empty()) g3.patient_weight = static_cast<float>(std::atof(u.c_str()));
  } else if (key == "voxelWidth") r->g1.dim.x = static_cast<float>(std::atof(value.c_str()));
  else if (key == "voxelHeight") r->g1.dim.y = static_cast<float>(std::atof(value.c_str()));
  else if (key == "voxelDepth") r->g1.dim.z = static_cast<float>(std::atof(value.c_str()));
  else if (key == "volumeWidth") r->res_x = Reader_Count(std::atoll(value.c_str()));
  else if (key == "volumeHeight") r->res_y = Reader_Count(std::atoll(value.c_str()));
  else if (key == "volumeDepth") r->res_z = Reader_Count(std::atoll(value.c_str()));
  else if (key == "data") {
    const unsigned long long at = std::strtoull(value.c_str(), nullptr, 16);
    r->pixel_offset = at > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(at);
  }
  return true;
}

int Siemens_SPF_Read_Header_2(Message_Owner window, Reader_Input& input, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in Siemens_SPF_Read_Header_2()");
  Reader_List_Title(window, "------ ------ Siemens SPF Header ------ ------");
  Spf_Work w;
  std::string line;
  for (;;) {
    const Header_Line got = Reader_Header_Line(input, Line_Limit, &line);
    if (got == Header_Line::Failed) return 0;
    // The voxels follow the header's empty line: a header whose input ends
    // first (after a line, or inside one) was cut, and its voxels with it.
    if (got == Header_Line::Last) {
      Reader_Header_Cut(window, "its empty line");
      return 0;
    }
    if (line.compare(0, 5, "3DVolume {", 5) != 0) {
      if (line.empty()) return 1;
      const std::string shrunk = Shrunk(line);
      const std::size_t blank = shrunk.find(' ');
      if (blank != std::string::npos) {
        const std::string key = shrunk.substr(0, blank), value = shrunk.substr(blank + 1);
        Reader_List(window, STYLE_BLACK "%25s : " STYLE_BLUE "%s", key.c_str(), value.c_str());
        if (!Apply(key, value, r, &w)) return 0;
      }
    }
  }
}

}  // namespace

int Siemens_SPF_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Siemens_SPF_Read_Header", "US", 0);
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  if (!Reader_Fill_Text(&r->g4.manufacturer, "SIEMENS", "ima->g4.manufacturer")) return 0;
  Reader_Input input(window, Siemens_SPF_Module);
  if (!input.Open(r)) return 0;
  return Siemens_SPF_Read_Header_2(window, input, r);
}
