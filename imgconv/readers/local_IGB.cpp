// IGB: a text header of key:value tokens and '#' comment lines (its listing
// calls it the GLI header), then, with the key vect_z, one z float per
// slice, then the raw pixels, read by the generic raw reader from the
// position after the header.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_lines.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char IGB_Module[] = "local_IGB";
constexpr std::size_t Line_Limit = 259;
constexpr int First_Lines = 8;  // header lines before those a sup key adds
constexpr int Comment_Slots = 10;

// Work state of one header read.
struct Igb_Work {
  int lines_left = First_Lines;
  bool sup_seen = false;
  bool vect_z = false;
  int comment = 0;  // next comment slot
};

float Real(const std::string& v) { return std::strtof(v.c_str(), nullptr); }
uint32_t Hex(const std::string& v) { return static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 16)); }

// The last run of decimal digits of a file name (scan012b gives 12).
int32_t Name_Number(const char* name) {
  if (name == nullptr) return 0;
  const std::size_t n = std::strlen(name);
  std::size_t end = n;
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
  std::size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) --start;
  if (start == end) return 0;
  return static_cast<int32_t>(std::strtol(std::string(name + start, end - start).c_str(), nullptr, 10));
}

// A labelled comment: the label starts two characters after the '#', the
// value eighteen after it. false after a memory report.
bool Apply_Comment(const std::string& line, std::size_t mark, Kest_Image* r, Igb_Work* w) {
  const std::string_view after = std::string_view(line).substr(mark);
  const std::string_view label = after.size() > 2 ? after.substr(2) : std::string_view();
  const std::string value(after.size() > 18 ? after.substr(18) : std::string_view());
  auto is = [&](const char* key, std::size_t n) {
    return label.size() >= n && Reader_Same_No_Case(label.substr(0, n), std::string_view(key).substr(0, n));
  };
  auto text = [&](char** field, std::size_t width, const char* var) {
    return Reader_Replace_Text(field, std::string_view(value).substr(0, width), var);
  };
  if (is("Hospital", 5)) return text(&r->g3.hospital_name, 40, "ima->g3.hospital_name");
  if (is("Patient Name", 10)) {
    (void)Reader_Name_Area(&r->g3.patient_name, value.c_str(), value.size() < 40 ? value.size() : 40);
    return true;
  }
  if (is("Patient ID", 10)) return text(&r->g3.patient_ID, 40, "ima->g3.patient_ID");
  if (is("Series number", 10)) {
    r->g1.series_num = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
    return true;
  }
  if (is("Image number", 10)) {
    r->g1.image_num = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
    return true;
  }
  if (is("Patient sex", 10)) {
    r->g3.patient_sex = std::strtol(value.c_str(), nullptr, 10) == 1 ? 'M' : 'F';
    return true;
  }
  if (is("Serie descript", 10)) {
    ++w->comment;
    return text(&r->g1.series_comment, 62, "ima->g1.series_comment");
  }
  if (is("anatomical ref", 10)) return text(&r->g4.anatomical_reference, 62, "ima->g4.anatomical_reference");
  if (is("scan protocol", 10)) return text(&r->g4.scan_protocol, 62, "ima->g4.scan_protocol");
  if (w->comment >= Comment_Slots) return true;
  const std::string_view body = after.substr(1);
  const bool ok = Reader_Replace_Text(&r->g3.comments[w->comment], body.substr(0, body.size() < 80 ? body.size() : 80),
                                      "ima->g3.comments[num_comment]");
  ++w->comment;
  return ok;
}

// The pixel layout of a type value. false (after its error line) for the
// types the format refuses; other unknown types change nothing.
bool Apply_Type(Message_Owner window, const std::string& value, Kest_Image* r) {
  const std::string t = value.substr(0, 3);
  Kest_Image_G2& g = r->g2;
  auto set = [&](int bits, int samples, int sign, int kind, int order) {
    g.pix_store = g.pix_size = static_cast<uint16_t>(bits);
    g.pix_samples = static_cast<uint8_t>(samples);
    g.pix_signed = static_cast<uint8_t>(sign);
    g.pix_config = static_cast<uint8_t>(kind);
    g.pix_swap = static_cast<uint8_t>(order);
    g.pix_high_bit = static_cast<uint8_t>(bits - 1);
  };
  const char* refused = nullptr;
  if (t == "byt" || t == "cha") set(8, 1, 0, 0, 0);
  else if (t == "sho") set(16, 1, 1, 0, 0);
  else if (t == "lon") set(32, 1, 0, 0, 0);
  else if (t == "flo") set(32, 1, 0, 1, 0);
  else if (t == "rgb") set(8, 4, 0, 0, 1);
  else if (t == "dou") refused = "Double";
  else if (t == "com") refused = "Complex";
  else if (t == "d_c") refused = "D_Complex";
  if (refused == nullptr) return true;
  Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " unsupported pixel size (%s) in GLI header", refused);
  return false;
}

// One key:value token. false when the read must stop.
bool Apply_Key(Message_Owner window, const std::string& key, const std::string& value, Kest_Image* r,
               Igb_Work* w) {
  Kest_Image_G1& g1 = r->g1;
  float* floats = nullptr;
  if (key == "x") r->res_x = Reader_Count(value);
  else if (key == "y") r->res_y = Reader_Count(value);
  else if (key == "z") r->res_z = Reader_Count(value);
  else if (key == "t") r->res_t = Reader_Count(value);
  else if (key == "sup") {
    // More lines than a file can hold change nothing: the header also ends
    // at the end of the data.
    const long more = std::strtol(value.c_str(), nullptr, 10);
    w->lines_left += static_cast<int>(more < -First_Lines ? -First_Lines : more > 1000000000L ? 1000000000L : more);
    w->sup_seen = true;
  } else if (key == "vect_z") w->vect_z = true;
  else if (key == "type") return Apply_Type(window, value, r);
  else if (key == "uid") r->image_id = Hex(value);
  else if (key == "chksum") r->checksum = static_cast<int32_t>(Hex(value));
  else if (key == "inc_x") floats = &g1.dim.x;
  else if (key == "inc_y") floats = &g1.dim.y;
  else if (key == "inc_z") floats = &g1.dim.z;
  else if (key == "inc_t") floats = &g1.dim.w;
  else if (key == "dim_x") floats = &g1.fov.x;
  else if (key == "dim_y") floats = &g1.fov.y;
  else if (key == "dim_z") floats = &g1.fov.z;
  else if (key == "dim_t") floats = &g1.fov.w;
  else if (key == "dir_h_x") floats = &g1.orient_h.x;
  else if (key == "dir_h_y") floats = &g1.orient_h.y;
  else if (key == "dir_h_z") floats = &g1.orient_h.z;
  else if (key == "dir_v_x") floats = &g1.orient_v.x;
  else if (key == "dir_v_y") floats = &g1.orient_v.y;
  else if (key == "dir_v_z") floats = &g1.orient_v.z;
  else if (key == "org_x") floats = &g1.org.x;
  else if (key == "org_y") floats = &g1.org.y;
  else if (key == "org_z") floats = &g1.org.z;
  else if (key == "epais") floats = &g1.thick.z;
  else if (key == "tilt") {
    r->g4.gantry_tilt = Real(value);
    r->modality = Kest_Image_From_Modality_Str("CT");
  } else if (key == "fill") r->g2.pix_fill = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
  else if (key == "axis") r->g1.flip = static_cast<uint16_t>(Hex(value));
  else {
    // crc32 and crc32_header: the checks of the voxels and of the header
    // that the writer of saved data puts in its volumes, for the load
    // stage's reader.
    static constexpr const char* Ignored[] = {"system", "bin",  "num", "comp",     "lut",      "facteur", "date",
                                              "id",     "aut",  "systeme", "unites_x", "unites_y", "unites_z",
                                              "unites", "crc32", "crc32_header"};
    for (const char* k : Ignored)
      if (key == k) return true;
    Error_Fct(window, Flag_Error_Warning,
              "    " STYLE_WARNING " unknown key word (" STYLE_BLUE "%s" STYLE_BLACK ") in  GLI header",
              key.c_str());
  }
  if (floats != nullptr) *floats = Real(value);
  return true;
}

// One header line. false when the read must stop.
bool Apply_Line(Message_Owner window, std::string line, Kest_Image* r, Igb_Work* w) {
  std::size_t mark = line.find_first_of("#*");
  for (std::size_t i = 0; i < line.size() && i < mark; ++i)
    line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
  if (mark != std::string::npos) {
    if (mark + 1 < line.size()) {
      Reader_List(window, STYLE_BLUE "%s", line.c_str() + mark);
      if (!Apply_Comment(line, mark, r, w)) return false;
    }
    line.resize(mark);
  }
  std::size_t at = 0;
  for (;;) {
    at = line.find_first_not_of(" ,;\t", at);
    if (at == std::string::npos) return true;
    const std::size_t end = std::min(line.find_first_of(" ,;\t", at), line.size());
    const std::string token = line.substr(at, end - at);
    at = end;
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos) return true;
    const std::string key = token.substr(0, colon), value = token.substr(colon + 1);
    Reader_List(window, STYLE_BLACK "%15s : " STYLE_BLUE "%s", key.c_str(), value.c_str());
    if (!Apply_Key(window, key, value, r, w)) return false;
  }
}

// Parses the header from the input's position and leaves it after the
// header (and the z floats). frames x slices, or 0 after a message.
int IGB_Read_Header_2(Message_Owner window, Reader_Input& input, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in IGB_Read_Header_2()");
  r->g2.pix_samples = 1;
  Reader_List_Title(window, "------ ------ GLI Header ------ ------");
  Igb_Work w;
  std::string line;
  for (;;) {
    const Header_Line got = Reader_Header_Line(input, Line_Limit, &line);
    if (got == Header_Line::Failed) return 0;
    if (!Apply_Line(window, line, r, &w)) return 0;
    --w.lines_left;
    if (got == Header_Line::Last || (w.sup_seen && w.lines_left <= 0)) break;
  }
  if (r->res_x == 0 || r->res_y == 0 || r->g2.pix_size == 0) {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " missing X, Y or TYPE in GLI header");
    return 0;
  }
  if (w.vect_z) {
    const std::size_t n = r->res_z;
    std::vector<uint8_t> z(n * 4);
    if (!input.Read(z.data(), z.size())) return 0;
    // The record keeps one position per image: every frame repeats the
    // positions of the slices.
    const std::size_t images = n * r->res_t;
    // Every image holds at least a byte of the pixels after the z values:
    // counts the file cannot hold never size the positions.
    const uint64_t left = input.size() - input.Tell();
    if (images > left) {
      Reader_Report_End_Of_File(window, IGB_Module, __LINE__, left, images, input.name());
      return 0;
    }
    auto* vectors = static_cast<Vector_4*>(std::calloc(images != 0 ? images : 1, sizeof(Vector_4)));
    if (vectors == nullptr) {
      MEMORY_ERROR_CALLOC("ima->g1.org_vect", images, sizeof(Vector_4));
      return 0;
    }
    for (std::size_t i = 0; i < images; ++i)
      vectors[i] = Vector_4(r->g1.org.x, r->g1.org.y, Get_Float(0, &z[4 * (i % n)]), 0.0f);
    std::free(r->g1.org_vect);
    r->g1.org_vect = vectors;
  }
  return r->res_t * r->res_z;
}

}  // namespace

int IGB_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "IGB_Read_Header", "MR", 0);
  Reader_Bottom_Up_Axial(r);
  if (r->source == Image_Source_File) r->g1.series_num = Name_Number(r->name);
  Reader_Input input(window, IGB_Module);
  if (!input.Open(r)) return 0;
  if (IGB_Read_Header_2(window, input, r) == 0) return 0;
  r->pixel_offset = static_cast<uint32_t>(input.Tell());
  return r->res_z;
}
