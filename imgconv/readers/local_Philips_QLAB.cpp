// Philips QLAB ultrasound volumes: a text header of key=value words (any
// case, '*' or '#' starting a comment) ended by a form feed, the samples
// right after it in little-endian order.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_lines.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

// Turns a text header into the sizes, spacings and sample layout of a volume, and notes where its
// samples start without reading them. Each line loses its comment, is lower-cased and is split
// into words, and each key=value word sets one field of the record. The fixed orientation and
// flags are set before the text is read; the sample offset is taken after it, from where the input
// then stands.
constexpr char Philips_QLAB_Module[] = "local_Philips_QLAB";
constexpr std::size_t Line_Limit = 259;

constexpr char Missing_Sizes[] = "    " STYLE_ERROR " missing X, Y or TYPE in QLAB header";
constexpr char Unknown_Key[] =
    "    " STYLE_WARNING " unknown key word (" STYLE_BLUE "%s" STYLE_BLACK ") in  QLAB header";

// Only the first three letters count, and they must already be lower case: "short" and "sho" both
// give 16 signed bits with high bit 15. Another name changes nothing, so a pix_size still at 0 is
// refused after the last line.
void Sample_Type(const std::string& v, Kest_Image_G2& g) {
  auto set = [&](int bits, int sign, int kind) {
    g.pix_store = g.pix_size = static_cast<uint16_t>(bits);
    g.pix_signed = static_cast<uint8_t>(sign);
    g.pix_high_bit = static_cast<uint8_t>(bits - 1);
    // A kind of 0 leaves pix_config as it was; only the float type sets it.
    if (kind != 0) g.pix_config = static_cast<uint8_t>(kind);
  };
  const std::string t = v.substr(0, 3);
  if (t == "byt") set(8, 0, 0);
  else if (t == "sho") set(16, 1, 0);
  else if (t == "flo") set(32, 0, 1);
}

// One key=value word (lower-cased).
void Apply(Message_Owner window, const std::string& key, const std::string& value, Kest_Image* r) {
  auto spacing = [&](float* f) { *f = static_cast<float>(std::atof(value.c_str())); };
  // Text that is not a number reads as 0 here, and a repeated key overwrites the earlier value.
  if (key == "dim1") r->res_x = Reader_Count(std::atoll(value.c_str()));
  else if (key == "dim2") r->res_y = Reader_Count(std::atoll(value.c_str()));
  else if (key == "dim3") r->res_z = Reader_Count(std::atoll(value.c_str()));
  else if (key == "dim4") r->res_t = Reader_Count(std::atoll(value.c_str()));
  else if (key == "data") Sample_Type(value, r->g2);
  else if (key == "scale1") spacing(&r->g1.dim.x);
  else if (key == "scale2") spacing(&r->g1.dim.y);
  else if (key == "scale3") spacing(&r->g1.dim.z);
  else if (key == "scale4") spacing(&r->g1.dim.w);
  else Error_Fct(window, Flag_Error_Warning, Unknown_Key, key.c_str());
}

// The words of one line, its comment already cut: the first word without
// '=' ends the line.
void Words(Message_Owner window, const std::string& line, Kest_Image* r) {
  constexpr char Separators[] = " ,;\t";
  std::size_t at = 0;
  for (;;) {
    at = line.find_first_not_of(Separators, at);
    if (at == std::string::npos) return;
    const std::size_t end = std::min(line.find_first_of(Separators, at), line.size());
    const std::string word = line.substr(at, end - at);
    at = end;
    const std::size_t equals = word.find('=');
    // Spaces around '=' are therefore not accepted: "dim1 = 256" stops at the bare word "dim1" and
    // sets nothing, while "dim1=256,dim2=128" sets both sizes.
    if (equals == std::string::npos) return;
    const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
    Reader_List(window, STYLE_BLACK "%-15s = " STYLE_BLUE "%s", key.c_str(), value.c_str());
    Apply(window, key, value, r);
  }
}

int QLAB_Read_Header_2(Message_Owner window, Reader_Input& input, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in QLAB_Read_Header_2()");
  Reader_List_Title(window, "------ ------ QLAB Header ------ ------");
  std::string line;
  for (;;) {
    const Header_Line got = Reader_Header_Line(input, Line_Limit, &line);
    if (got == Header_Line::Failed) return 0;
    const std::size_t mark = line.find_first_of("*#");
    if (mark != std::string::npos) {
      // Listed before the lower-casing below, so the comment keeps its own case; a lone marker is
      // not listed.
      if (mark + 1 < line.size()) Reader_List(window, STYLE_BLUE "%s", line.c_str() + mark);
      line.resize(mark);
    }
    // Keys and type names are compared in lower case. The cast to unsigned char is needed because
    // tolower is undefined for negative values other than EOF.
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Words(window, line, r);
    // Tested only after the words are applied, so the text before the form feed still counts.
    if (got == Header_Line::Last) break;
  }
  if (r->res_x == 0 || r->res_y == 0 || r->g2.pix_size == 0) {
    Error_Fct(window, Flag_Error_Error, Missing_Sizes);
    return 0;
  }
  // The caller only tests this product against 0: a dim3 or dim4 of 0 makes the whole read fail.
  return r->res_t * r->res_z;
}

}  // namespace

int Philips_QLAB_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Philips_QLAB_Read_Header", "US", 0);
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set | Image_Flag_Order_Trusted;
  r->image_type = Image_Type_Axial;
  // No accepted key carries a direction, so the axes are fixed: horizontal along +x, vertical
  // along -y.
  r->g1.orient_h = Vector_4(1.0f, 0.0f, 0.0f, 0.0f);
  r->g1.orient_v = Vector_4(0.0f, -1.0f, 0.0f, 0.0f);
  r->g2.pix_samples = 1;
  Reader_Input input(window, Philips_QLAB_Module);
  if (!input.Open(r)) return 0;
  if (QLAB_Read_Header_2(window, input, r) == 0) return 0;
  // The format's samples are little-endian, and a header read whole has
  // named their kind ("data"): both stand whatever the values' range.
  Reader_Order_Stated(r);
  r->pixel_offset = static_cast<uint32_t>(input.Tell());
  return r->res_z;
}
