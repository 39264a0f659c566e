// Raw images with a text header: lines of key:value tokens (double quotes
// protect separators, '*' or '#' starts a comment) up to a form feed or the
// end of the file. The pixels follow at file_offset, in this file or in the
// file the header names beside it.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_lines.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Raw_Module[] = "local_Raw";
constexpr std::size_t Line_Limit = 509;
constexpr int Comment_Slots = 10;
constexpr std::size_t Comment_Width = 80;

constexpr char Bad_Quotes[] = "    " STYLE_ERROR " bad number of quotes (%s) in RAW header!";
constexpr char Bad_Magic[] = "    " STYLE_ERROR " bad magic (%s) in RAW header";
constexpr char Missing_Sizes[] = "    " STYLE_ERROR " missing X, Y or TYPE in RAW header";
constexpr char Unknown_Key[] = "    " STYLE_WARNING " unknown key word (%s) in RAW header";
constexpr char Pixels_In_Header[] =
    "    " STYLE_ERROR " RAW pixels at offset " STYLE_BLUE "%u" STYLE_BLACK " would start inside the header of "
    STYLE_BLUE "%llu" STYLE_BLACK " bytes";

bool Separator(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ';';
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The first five characters of a value, lower-cased, against a word's.
bool Starts_As(const std::string& value, const char* word) {
  return Lower(value.substr(0, 5)) == std::string_view(word).substr(0, 5);
}

int Integer(const std::string& v) { return std::atoi(v.c_str()); }
float Real(const std::string& v) { return static_cast<float>(std::atof(v.c_str())); }

// The float a key sets, or NULL.
float* Float_Of(const std::string& key, Kest_Image* r) {
  Kest_Image_G1& g = r->g1;
  struct Row {
    const char* key;
    float* field;
  };
  const Row rows[] = {
      {"pixel_offset", &r->g2.rescale_intercept}, {"pixel_scale", &r->g2.rescale_slope},
      {"float_offset", &r->g2.float_offset},      {"float_scale", &r->g2.float_scale},
      {"inc_x", &g.dim.x},     {"inc_h", &g.dim.x},     {"inc_y", &g.dim.y},     {"inc_v", &g.dim.y},
      {"inc_z", &g.dim.z},     {"inc_d", &g.dim.z},     {"dim_x", &g.fov.x},     {"dim_h", &g.fov.x},
      {"dim_y", &g.fov.y},     {"dim_v", &g.fov.y},     {"dim_z", &g.fov.z},     {"dim_d", &g.fov.z},
      {"org_x", &g.org.x},     {"org_y", &g.org.y},     {"org_z", &g.org.z},
      {"dir_h_x", &g.orient_h.x}, {"dir_h_y", &g.orient_h.y}, {"dir_h_z", &g.orient_h.z},
      {"dir_v_x", &g.orient_v.x}, {"dir_v_y", &g.orient_v.y}, {"dir_v_z", &g.orient_v.z},
      {"epais", &g.thick.z},   {"thickness", &g.thick.z},
      {"patient_weight", &r->g3.patient_weight},
  };
  for (const Row& row : rows)
    if (key == row.key) return row.field;
  return nullptr;
}

void Bits(Kest_Image_G2& g, int v, bool stored) {
  if (stored) {
    g.pix_size = static_cast<uint16_t>(v);
    if (g.pix_store == 0 || g.pix_store < v) g.pix_store = static_cast<uint16_t>(v);
  } else {
    g.pix_store = static_cast<uint16_t>(v);
    if (g.pix_size == 0) g.pix_size = static_cast<uint16_t>(v);
  }
  if (g.pix_high_bit == 0) g.pix_high_bit = static_cast<uint8_t>(v - 1);
}

// The data file the header names: only a name beside the header.
bool Data_File(Message_Owner window, const std::string& value, Kest_Image* r) {
  if (value.empty()) return true;
  std::string path;
  return Reader_Companion_Beside(window, r, value, &path) && Reader_Set_Data_File(r, path);
}

// Whether the header named the sign and the byte order of its pixels.
struct Raw_Stated {
  bool sign = false, order = false;
};

// One key (lower-cased) and its value. false when the header fails.
bool Apply(Message_Owner window, const std::string& key, std::string value, Kest_Image* r, Raw_Stated* stated) {
  Kest_Image_G2& g2 = r->g2;
  Kest_Image_G3& g3 = r->g3;
  if (float* f = Float_Of(key, r)) *f = Real(value);
  else if (key == "magic") {
    if (value == "RAW_DATA") return true;
    Error_Fct(window, Flag_Error_Error, Bad_Magic, value.c_str());
    return false;
  } else if (key == "image_type") {
    for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    r->modality = Kest_Image_From_Modality_Str(value.c_str());
  } else if (key == "x") r->res_x = Reader_Count(Integer(value));
  else if (key == "y") r->res_y = Reader_Count(Integer(value));
  else if (key == "z") r->res_z = Reader_Count(Integer(value));
  else if (key == "pixel_store") Bits(g2, Integer(value), false);
  else if (key == "pixel_size") Bits(g2, Integer(value), true);
  else if (key == "pixel_sign") g2.pix_signed = static_cast<uint8_t>(Integer(value)), stated->sign = true;
  else if (key == "pixel_high_bit") g2.pix_high_bit = static_cast<uint8_t>(Integer(value));
  else if (key == "pixel_swap") g2.pix_swap = static_cast<uint8_t>(Integer(value)), stated->order = true;
  else if (key == "pixel_plane") g2.pix_samples = static_cast<uint8_t>(Integer(value));
  else if (key == "pixel_config") g2.pix_config = static_cast<uint8_t>(Integer(value));
  else if (key == "pixel_pading") g2.pix_fill = Integer(value);
  else if (key == "file_offset") r->pixel_offset = static_cast<uint32_t>(std::max(0, Integer(value)));
  else if (key == "image_offset") r->ima_offset = Integer(value);
  else if (key == "axis_syst") r->g1.flip = static_cast<uint16_t>(Integer(value));
  else if (key == "axis_trust") r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  else if (key == "slice_orientation") {
    if (Starts_As(value, "transverse") || Starts_As(value, "axial")) r->image_type = Image_Type_Axial;
    else if (Starts_As(value, "coronal")) r->image_type = Image_Type_Coronal;
    else if (Starts_As(value, "sagittal")) r->image_type = Image_Type_Sagittal;
    else if (Starts_As(value, "oblique")) r->image_type = Image_Type_Oblique;
  } else if (key == "file_name") return Data_File(window, value, r);
  else if (key == "study_num") r->g1.study_num = Integer(value);
  else if (key == "serie_num" || key == "series_num") r->g1.series_num = Integer(value);
  else if (key == "image_num") r->g1.image_num = Integer(value);
  else if (key == "patient_name") (void)Make_Kest_Name_From_Str(&g3.patient_name, value.c_str(), Name_Mode_Auto);
  else if (key == "physician") (void)Make_Kest_Name_From_Str(&g3.physician_name, value.c_str(), Name_Mode_Auto);
  else if (key == "radiologist") (void)Make_Kest_Name_From_Str(&g3.radiologist_name, value.c_str(), Name_Mode_Auto);
  else if (key == "patient_id") return Reader_Fill_Text(&g3.patient_ID, value, "ima->g3.patient_ID");
  else if (key == "hospital") return Reader_Fill_Text(&g3.hospital_name, value, "ima->g3.hospital_name");
  else if (key == "patient_age") (void)Image_Header_Patient_Age(r, value.data());
  else if (key == "patient_sex") {
    if (value == "Unknown") g3.patient_sex = 'O';
    else if (!value.empty()) g3.patient_sex = value[0];
  } else if (key == "patient_orientation") {
    if (Starts_As(value, "head_in")) g3.patient_entry = 16;
    else if (Starts_As(value, "feet_in")) g3.patient_entry = 32;
  } else if (key == "patient_rotation") {
    if (Starts_As(value, "prone")) g3.patient_posture = 2;
    else if (Starts_As(value, "supine")) g3.patient_posture = 1;
    else if (Starts_As(value, "left_decubitus")) g3.patient_posture = 3;
    else if (Starts_As(value, "right_decubitus")) g3.patient_posture = 4;
  } else
    Error_Fct(window, Flag_Error_Warning, Unknown_Key, key.c_str());
  return true;
}

// The comment after the mark at `mark`: listed, and kept in the next free
// comment slot while there is one. false after a memory report.
bool Comment(Message_Owner window, const std::string& line, std::size_t mark, Kest_Image* r, int* count) {
  if (mark + 1 >= line.size()) return true;
  Reader_List(window, STYLE_BLUE "%s", line.c_str() + mark);
  if (*count >= Comment_Slots) return true;
  const std::string text = Reader_Trimmed(std::string_view(line).substr(mark + 1, Comment_Width));
  char*& slot = r->g3.comments[*count];
  std::free(slot);
  slot = nullptr;
  ++*count;
  return text.empty() || Reader_Replace_Text(&slot, text, "ima->g3.comments[num_comment]");
}

// The tokens of one line (its comment already cut). false when the header
// fails.
bool Tokens(Message_Owner window, const std::string& line, Kest_Image* r, Raw_Stated* stated) {
  std::size_t at = 0;
  for (;;) {
    while (at < line.size() && Separator(line[at])) ++at;
    if (at >= line.size()) return true;
    std::string token;
    int quotes = 0;
    for (; at < line.size() && (quotes % 2 == 1 || !Separator(line[at])); ++at) {
      if (line[at] == '"') ++quotes;
      token.push_back(line[at]);
    }
    if (quotes % 2 == 1) {
      Error_Fct(window, Flag_Error_Error, Bad_Quotes, token.c_str());
      return false;
    }
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos) return true;
    const std::string key = Lower(token.substr(0, colon));
    std::string value = token.substr(colon + 1);
    if (!value.empty() && value.back() == '"') value.pop_back();
    if (!value.empty() && value.front() == '"') value.erase(0, 1);
    Reader_List(window, STYLE_BLACK "%-15s : " STYLE_BLUE "%s", key.c_str(), value.c_str());
    if (!Apply(window, key, value, r, stated)) return false;
  }
}

int Raw_Read_Header_2(Message_Owner window, Reader_Input& input, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in Raw_Read_Header_2()");
  Reader_List_Title(window, "------ ------ Raw Header ------ ------");
  int comments = 0;
  std::string line;
  bool form_feed = false;
  Raw_Stated stated;
  for (;;) {
    const Header_Line got = Reader_Header_Line(input, Line_Limit, &line, &form_feed);
    if (got == Header_Line::Failed) return 0;
    const std::size_t mark = line.find_first_of("*#");
    if (mark != std::string::npos) {
      if (!Comment(window, line, mark, r, &comments)) return 0;
      line.resize(mark);
    }
    if (!Tokens(window, line, r, &stated)) return 0;
    if (got == Header_Line::Last) break;
  }
  Kest_Image_G2& g2 = r->g2;
  if (r->res_x == 0 || r->res_y == 0 || g2.pix_size == 0) {
    Error_Fct(window, Flag_Error_Error, Missing_Sizes);
    return 0;
  }
  // Pixels in the header's own file follow its form feed. A header that
  // ends without it, or pixels said to start inside it, come from a file
  // cut short (or a lost file_offset line): the header's text would be read
  // as pixels.
  const bool own_file = r->source != Image_Source_File || r->file_data == nullptr || r->input == nullptr ||
                        std::strcmp(r->file_data, r->input) == 0;
  if (own_file && !form_feed) {
    Reader_Header_Cut(window, "its form feed");
    return 0;
  }
  if (own_file && r->pixel_offset < input.Tell()) {
    Error_Fct(window, Flag_Error_Error, Pixels_In_Header, r->pixel_offset,
              static_cast<unsigned long long>(input.Tell()));
    return 0;
  }
  if (g2.float_scale != 0.0f) {
    g2.rescale_intercept += g2.rescale_slope * g2.float_offset;
    g2.rescale_slope /= g2.float_scale;
  }
  // Without its keys the order and sign are the format's defaults, which a
  // value range may still reopen; named, they stand.
  if (stated.sign && stated.order)
    Reader_Order_Stated(r);
  else
    r->flags |= Image_Flag_Order_Trusted;
  auto any = [](const Vector_4& v) { return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f; };
  if (any(r->g1.orient_h) && any(r->g1.orient_v)) r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  return 1;
}

}  // namespace

int Raw_Read_Header(Message_Owner window, Kest_Image* r) {
  // The entry trace names the reader this one grew from, as users' traces
  // always showed it.
  Reader_Begin(window, r, "IGB_Read_Header", "OT", 0);
  Reader_Input input(window, Raw_Module);
  if (!input.Open(r)) return 0;
  return Raw_Read_Header_2(window, input, r);
}
