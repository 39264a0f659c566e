// Siemens SOMATOM DR raw CT (and the older scanners sharing its layout): a
// 512-byte binary information block and a 1024-byte annotation block (the
// text printed with the image), the pixels at 2048; the copy written to tape
// has a 64-byte tape header in front and everything else 2048 bytes later.
//
// Pixels are plain 16-bit values or difference-coded rows: a table of
// (c, d) pairs per row, the pixels a row leaves uncoded at its start and
// end, then one stream of signed byte steps (a byte whose high nibble is E
// escapes two bytes) kept as byte-swapped words. The running sum and the
// stream position run on from row to row.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_pixels.h"
#include "imgconv/readers/siemens_raw.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

constexpr char Siemens_Raw_F_Module[] = "local_Siemens_Raw_F";
constexpr int Label_Width = 22;

constexpr std::size_t Tape_Size = 64, Info_Size = 512, Note_Size = 1024;
constexpr int64_t Tape_Skip = 2048;
constexpr uint32_t Pixels_At = 2048, Tape_Pixels_At = 4096;

// The family wrote 256 and 512 a side; a header giving far more is damaged,
// and decoding it would fill gigabytes.
constexpr int Largest_Side = 1024;
constexpr char Bad_Row[] =
    "    " STYLE_ERROR " SOMATOM DR row table: row " STYLE_BLUE "%d" STYLE_BLACK " leaves " STYLE_BLUE
    "%d" STYLE_BLACK " and " STYLE_BLUE "%d" STYLE_BLACK " pixels uncoded";

// --- tape header --------------------------------------------------------------

struct Archive_Mode {
  const char* code;
  const char* text;
  uint8_t stored;  // bits stored; the high bit is one less
};
constexpr Archive_Mode Archive_Modes[] = {
    {"A0", "256x256 uncompressed, 11 bits", 11}, {"A2", "256x256 compressed, 11 bits", 11},
    {"B0", "256x256 uncompressed, 12 bits", 12}, {"B2", "256x256 compressed, 12 bits", 12},
    {"C0", "512x512 uncompressed, 12 bits", 12}, {"C2", "512x512 compressed, 12 bits", 12},
};

const Archive_Mode* Archive_Of(std::string_view code) {
  for (const Archive_Mode& m : Archive_Modes)
    if (code == m.code) return &m;
  return nullptr;
}

int Decode_Tape(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  const std::string archive(reinterpret_cast<const char*>(b.data()) + 2, 2);
  const Archive_Mode* mode = Archive_Of(archive);
  if (Reader_Listing_On()) {
    Reader_List_Title(window, "------ SIEMENS SOMATOM DR Raw ------");
    Reader_List_Title(window, "------ SOMATOM DR Tape Header ------");
    Reader_List_Field(window, Label_Width, "File code", "%s", b.Byte(0) == 'P' ? "image file" : "raw data file");
    Reader_List_Field(window, Label_Width, "Measurement mode", "%c", b.Byte(1));
    Reader_List_Field(window, Label_Width, "Archive mode", "%s %s", archive.c_str(),
                      mode != nullptr      ? mode->text
                      : archive[0] == '0' ? "raw data"
                                           : "invalid code!");
    static constexpr struct {
      const char* label;
      uint16_t offset, width;
    } Texts[] = {{"File number", 4, 3},   {"Patient ID", 7, 37},    {"Scan number", 44, 3},
                 {"Exposure date", 47, 9}, {"Exposure time", 56, 8}};
    for (const auto& t : Texts)
      Reader_List_Field(window, Label_Width, t.label, "%s", std::string(b.Text(t.offset, t.width)).c_str());
  }
  if (mode != nullptr) {
    r->g2.pix_store = 16;
    r->g2.pix_high_bit = static_cast<uint8_t>(mode->stored - 1);
  }
  r->g1.image_num = Siemens_Text_Number(b.Text(44, 3));
  const std::string_view date = b.Text(47, 9), time = b.Text(56, 8);
  (void)Make_Kest_Date_Len(&r->g1.image_date, date.data(), date.size(), "dd-mmm-yyyy");
  (void)Make_Kest_Time_Len(&r->g1.image_time, time.data(), time.size(), "hh:mm:ss.ff");
  return 1;
}

// --- binary information -------------------------------------------------------

constexpr struct {
  int16_t code;
  const char* text;
} Models[] = {
    {0, "foreing unit"},       {1, "EVALUSKOP A"},       {2, "EVALUSKOP B"},        {9, "SIRETOM 1"},
    {10, "SIRETOM 2000"},      {20, "SIRETOM 2000 E"},   {100, "SOMATOM 1"},        {110, "SOMATOM SD"},
    {120, "SOMATOM SF"},       {200, "SOMATOM 2"},       {210, "SOMATOM 2N"},       {310, "SOMATOM DR1"},
    {312, "SOMATOM DR1-25"},   {314, "SOMATOM DR1-SG"},  {320, "SOMATOM DR2"},      {322, "SOMATOM DR2-G"},
    {330, "SOMATOM DR3"},      {332, "SOMATOM DR3-G"},   {500, "SOMATOM DR3-H"},    {600, "PROJECT 036"},
    {700, "PROJECT 023"},
};

const char* Model_Of(int16_t code) {
  for (const auto& m : Models)
    if (m.code == code) return m.text;
  return "invalid value";
}

void List_Info(Message_Owner window, const Header_Block& b) {
  if (!Reader_Listing_On()) return;
  Reader_List_Title(window, "------ SOMATOM DR Binary Information ------");
  Reader_List_Field(window, Label_Width, "Model designation", "%d = %s", b.Short(2), Model_Of(b.Short(2)));
  Reader_List_Field(window, Label_Width, "nb of detector elem", "%d", b.Short(26));
  Reader_List_Field(window, Label_Width, "Unit serial number", "%s", std::string(b.Text(34, 32)).c_str());
  Reader_List_Field(window, Label_Width, "Archiving mode", "%s", std::string(b.Text(66, 2)).c_str());
  static constexpr struct {
    const char* label;
    uint16_t offset;
  } Numbers[] = {{"nb of data blocks", 68},   {"first data block", 70},    {"Image matrix size", 72},
                 {"Scan field diameter", 132}, {"Scan time", 134},         {"Generator Voltage", 136},
                 {"Dose", 138},               {"Slice thickness", 140},    {"Gantry angle", 142},
                 {"Table position", 144},     {"Table height", 146},       {"Number of proj.", 162},
                 {"Generator power", 170},    {"Window width", 310},       {"Window center", 312}};
  Reader_List_Field(window, Label_Width, "Scan mode", "%s", std::string(b.Text(130, 2)).c_str());
  for (const auto& n : Numbers) Reader_List_Field(window, Label_Width, n.label, "%d", b.Short(n.offset));
  Reader_List_Field(window, Label_Width, "Rotation direction", "%s",
                    b.Short(190) > 0 ? "clockwise" : "counterclockwise");
  static constexpr const char* Entry[] = {"head first", "feet first"};
  static constexpr const char* Posture[] = {"supine", "prone", "right lateral", "left lateral"};
  if (b.Byte(238) < 2) Reader_List_Field(window, Label_Width, "Patient pos. 1", "%s", Entry[b.Byte(238)]);
  if (b.Byte(239) < 4) Reader_List_Field(window, Label_Width, "Patient pos. 2", "%s", Posture[b.Byte(239)]);
}

int Decode_Info(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  List_Info(window, b);
  if (!Reader_Fill_Text(&r->g4.model, Model_Of(b.Short(2)), "ima->g4.model")) return 0;
  const char kind = static_cast<char>(b.Byte(66));
  if (kind == 'A') Reader_Grey_Pixels(r, 16, 11, false);
  else if (kind == 'B' || kind == 'C') Reader_Grey_Pixels(r, 16, 12, false);
  if (b.Byte(67) == '2') r->g2.compression = 1;
  r->g2.pix_store = 16;
  r->res_x = r->res_y = Reader_Count(b.Short(72));
  r->image_type = b.Byte(131) == 'T' ? Image_Type_Scout : Image_Type_Axial;
  r->g1.fov.x = r->g1.fov.y = b.Short(132);
  r->g4.scan_time = b.Short(134);
  r->g4.kvp = b.Short(136);
  r->g4.exposure = b.Short(138);
  r->g1.thick.z = b.Short(140);
  r->g4.gantry_tilt = b.Short(142);
  r->g4.table_pos = r->g1.org.z = b.Short(144);
  r->g4.table_height = b.Short(146);
  r->g1.org.y = -static_cast<float>(b.Short(146));
  r->g4.generator_power = b.Short(170);
  r->g4.rotation_dir = b.Short(190) >= 1 ? 1 : 2;
  static constexpr uint8_t Entries[] = {16, 32}, Postures[] = {1, 2, 4, 3};
  if (b.Byte(238) < 2) r->g3.patient_entry = Entries[b.Byte(238)];
  if (b.Byte(239) < 4) r->g3.patient_posture = Postures[b.Byte(239)];
  r->g2.window_width = b.Short(310);
  r->g2.window_center = b.Short(312);
  return 1;
}

// --- annotation ------------------------------------------------------------

// The code of an edge word by its first two letters: `order` lists the words
// LE, RI, BA, FR, HE, FE in the order of the codes 1 to 6 they give.
uint8_t Edge_Of_Word(char a, char b, const char* const (&order)[6]) {
  for (int k = 0; k < 6; ++k)
    if (order[k][0] == a && order[k][1] == b) return static_cast<uint8_t>(k + 1);
  return 0;
}

int Decode_Note(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  if (Reader_Listing_On()) {
    Reader_List(window, STYLE_BLACK "+------------ " STYLE_BOLD "Image Annotation " STYLE_NORMAL "------------+");
    for (std::size_t line = 0; line < 12; ++line) {
      const std::string text(reinterpret_cast<const char*>(b.data()) + 40 * line, 40);
      Reader_List(window, STYLE_BLACK "|" STYLE_BLUE " %40.40s " STYLE_BLACK "|", text.c_str());
    }
  }
  if (!Reader_Fill_Text(&r->g3.hospital_name, b.Text(15, 25), "ima->g3.hospital_name")) return 0;
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(40, 37), 37);
  r->g1.image_num = Siemens_Text_Number(b.Text(204, 3));
  // The top edge shows its own direction; the right edge's word is written
  // downwards, and the left edge (the rows' start) shows the opposite.
  static constexpr const char* Top[6] = {"LE", "RI", "BA", "FR", "HE", "FE"};
  static constexpr const char* Right[6] = {"RI", "LE", "FR", "BA", "FE", "HE"};
  if (const uint8_t top = Edge_Of_Word(static_cast<char>(b.Byte(97)), static_cast<char>(b.Byte(98)), Top))
    r->g1.orient_col = top;
  if (const uint8_t left = Edge_Of_Word(static_cast<char>(b.Byte(236)), static_cast<char>(b.Byte(276)), Right))
    r->g1.orient_row = left;
  r->flags |= Image_Flag_Edge_Labels;
  return 1;
}

// --- pixels ------------------------------------------------------------------

// Decodes the rows of `code` (row table, then the swapped stream) into
// `out` (width × rows, zeroed). false after the line saying what is wrong.
bool Decode_Rows(Message_Owner window, const char* input, const std::vector<uint8_t>& code, int width, int rows,
                 uint16_t* out) {
  const uint64_t table = 4 * static_cast<uint64_t>(rows);
  if (code.size() < table) {
    Reader_Report_End_Of_File(window, Siemens_Raw_F_Module, __LINE__, code.size(), table, input);
    return false;
  }
  std::vector<uint8_t> stream(code.begin() + static_cast<std::ptrdiff_t>(table), code.end());
  for (std::size_t k = 0; k + 1 < stream.size(); k += 2) std::swap(stream[k], stream[k + 1]);
  uint16_t sum = 0;
  std::size_t p = 0;
  for (int row = 0; row < rows; ++row) {
    const int c = static_cast<int16_t>(Get_Short(0, code.data() + 4 * row));
    const int d = static_cast<int16_t>(Get_Short(0, code.data() + 4 * row + 2));
    // A negative count would start the row before its first pixel.
    if (c < 0 || d < 0) {
      Error_Fct(window, Flag_Error_Error, Bad_Row, row, c, d);
      return false;
    }
    const int n = width - c - d;
    if (n <= 0) continue;
    uint16_t* at = out + static_cast<std::size_t>(width) * row + c;
    for (int i = 0; i < n; ++i) {
      if (p < stream.size() && (stream[p] & 0xF0) == 0xE0) p += 2;
      if (p >= stream.size()) {
        Reader_Report_End_Of_File(window, Siemens_Raw_F_Module, __LINE__, stream.size(), p + 1, input);
        return false;
      }
      sum = static_cast<uint16_t>(sum + static_cast<int8_t>(stream[p++]));
      at[i] = sum;
    }
  }
  return true;
}

}  // namespace

int Siemens_Somatom_DR_Read_Header(Message_Owner window, Kest_Image* r) {
  if (!Siemens_Begin(window, r, "Siemens_Somatom_DR_Read_Header", "CT", 0)) return 0;
  r->g2.pix_signed = 0;
  r->g2.pix_samples = 1;
  r->g2.rescale_intercept = -1024.0f;
  const bool tape = r->format == Image_Format_Id::Somatom_Dr_2560;
  Reader_Input input(window, Siemens_Raw_F_Module);
  Header_Block tape_header, info, note;
  if (!input.Open(r)) return 0;
  if (tape && (!input.Read_Block(Tape_Size, 0, &tape_header) || !input.Seek(Tape_Skip))) return 0;
  if (!input.Read_Block(Info_Size, 0, &info) || !input.Read_Block(Note_Size, 0, &note)) return 0;
  r->pixel_offset = tape ? Tape_Pixels_At : Pixels_At;
  if (tape && !Decode_Tape(window, tape_header, r)) return 0;
  return Decode_Info(window, info, r) && Decode_Note(window, note, r) ? 1 : 0;
}

int Siemens_Somatom_DR_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Siemens_Somatom_DR_Read_Image()");
  const int width = r->res_x, rows = r->res_y;
  if (!Reader_Picture_Within(window, r, Largest_Side, "SOMATOM DR")) return 0;
  // The row table, then at most three bytes a pixel: nothing past that is
  // read.
  const uint64_t most = 4 * static_cast<uint64_t>(rows) + 3 * static_cast<uint64_t>(width) * rows;
  Reader_Input input(window, Siemens_Raw_F_Module);
  std::vector<uint8_t> code;
  void* pixels = nullptr;
  if (!Reader_Coded_Pixels(input, r, uint64_t{r->pixel_offset} + most, &code, &pixels)) return 0;
  if (!Decode_Rows(window, input.name(), code, width, rows, static_cast<uint16_t*>(pixels))) {
    std::free(pixels);
    return 0;
  }
  Pixel_Free(r->data);
  r->data = pixels;
  r->flags |= Image_Flag_Order_Trusted;
  r->g2.rescale_intercept = 0.0f;
  r->g2.pix_high_bit = 15;
  r->g2.pix_size = 16;
  return 1;
}
