// Materialise image files: a text header of "KEY value" lines ended by an
// empty line or HEADER_END, the pixels at the offset HEADER_SIZE names.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

// Reads the text header straight into the image record and leaves the pixels alone.
// Materialise_Read_Header prepares the record and opens the input, then Materialise_Read_Header_2
// takes lines from Next_Line, splits each into key and value and hands them to Apply. The lines
// may come in any order, since no key depends on another. Keys that Apply does not know are listed
// and otherwise ignored.
constexpr char Materialise_Module[] = "local_Materialise";
constexpr std::size_t Line_Limit = 80;

enum class Line_Read { Line, Too_Long, Ended };

// One header line: a tab reads as a colon, a character that is not
// printable is reported and read as an underscore, and the text stops at a
// NUL.
Line_Read Next_Line(Reader_Input& input, std::string* line) {
  // Carriage returns are dropped and do not count towards the limit, so CR LF files read like LF
  // files. After a NUL the rest of the line is still consumed, so the next call starts at a fresh
  // line.
  line->clear();
  bool cut = false;
  for (;;) {
    int c = input.Get_Char();
    if (c < 0) return Line_Read::Ended;
    if (c == '\n') return Line_Read::Line;
    if (c == '\r') continue;
    if (line->size() >= Line_Limit) return Line_Read::Too_Long;
    if (c == '\t') c = ':';
    if (c == '\0') cut = true;
    if (c != '\0' && (c < 0x20 || c >= 0x7F)) {
      Error_Fct(input.window(), Flag_Error_Error, "    " STYLE_ERROR "  Non print. caract. 0x%02X in header", c);
      c = '_';
    }
    if (!cut) line->push_back(static_cast<char>(c));
  }
}

void Pixel_Type(const std::string& v, Kest_Image* r) {
  int bits = 0, sign = 0;
  if (v == "UB" || v == "UC") bits = 8;
  else if (v == "US") bits = 16;
  else if (v == "S") bits = 16, sign = 1;
  else if (v == "UI") bits = 32;
  else if (v == "I") bits = 32, sign = 1;
  else return;
  // A type not listed above has already returned, so the record keeps the depth it had. "S" gives
  // 16 bits, signed, high bit 15.
  r->g2.pix_store = r->g2.pix_size = static_cast<uint16_t>(bits);
  r->g2.pix_signed = static_cast<uint8_t>(sign);
  r->g2.pix_high_bit = static_cast<uint8_t>(bits - 1);
  // The format's pixels are little-endian, and the type names their sign.
  Reader_Order_Stated(r);
}

// One key and its value. false after a memory report.
bool Apply(const std::string& key, const std::string& value, Kest_Image* r) {
  if (key == "X_SIZE") r->res_x = Reader_Count(value);
  else if (key == "Y_SIZE") r->res_y = Reader_Count(value);
  else if (key == "Z_SIZE") r->res_z = Reader_Count(value);
  else if (key == "HEADER_SIZE") {
    // The offset is held to 32 bits: "-5" becomes 0 and "5000000000" becomes 4294967295. Text
    // without digits gives 0.
    const long long n = std::strtoll(value.c_str(), nullptr, 10);
    r->pixel_offset = n < 0 ? 0 : n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
  } else if (key == "PIXEL_TYPE") Pixel_Type(value, r);
  else if (key == "PIXEL_SIZE") r->g1.dim.x = r->g1.dim.y = std::strtof(value.c_str(), nullptr);
  else if (key == "GANTRY_TILT") r->g4.gantry_tilt = std::strtof(value.c_str(), nullptr);
  else if (key == "SLICE_POS") r->g1.org.z = std::strtof(value.c_str(), nullptr);
  else if (key == "PATIENT_NAME") (void)Make_Kest_Name_From_Str(&r->g3.patient_name, value.c_str(), Name_Mode_Auto);
  else if (key == "IMAGE_NAME") return Reader_Fill_Text(&r->g1.image_comment, value, "ima->g1.image_comment");
  else if (key == "INSTITUTE") return Reader_Fill_Text(&r->g3.hospital_name, value, "ima->g3.hospital_name");
  return true;
}

int Materialise_Read_Header_2(Message_Owner window, Reader_Input& input, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in Materialise_Read_Header_2()");
  Reader_List_Title(window, "------ ------ Materialise Header ------ ------");
  std::string line;
  for (;;) {
    const Line_Read got = Next_Line(input, &line);
    // This test comes before the line is looked at, because a failed read can leave it empty, and
    // an empty key means a proper end of the header.
    if (input.Failed()) return 0;
    if (got == Line_Read::Too_Long) {
      Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " line too long (>80) in Materialise header");
      return 0;
    }
    // "X_SIZE", a tab and "256" arrive as "X_SIZE:256": the key ends at 6 and the value starts at
    // 7. Both positions are held to the line's length, so a key alone gets an empty value.
    const std::size_t key_end = std::min(line.find_first_of(" :"), line.size());
    const std::string key = line.substr(0, key_end);
    const std::size_t value_at = std::min(line.find_first_not_of(" :", key_end), line.size());
    const std::string value = line.substr(value_at);
    // Tested before Ended, so a HEADER_END without a newline, or a file that stops right after a
    // full line, still closes the header.
    if (key.empty() || key == "HEADER_END") return 1;
    if (got == Line_Read::Ended) {
      Reader_Report_End_Of_File(window, Materialise_Module, __LINE__, input.Tell(), input.Tell() + 1, input.name());
      return 0;
    }
    Reader_List(window, STYLE_BLACK "%-16s : " STYLE_BLUE "%s", key.c_str(), value.c_str());
    if (!Apply(key, value, r)) return 0;
  }
}

}  // namespace

int Materialise_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Materialise_Read_Header", "OT", 0);
  Reader_Input input(window, Materialise_Module);
  if (!input.Open(r)) return 0;
  return Materialise_Read_Header_2(window, input, r);
}
