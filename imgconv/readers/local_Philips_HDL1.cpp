// Philips HDL1 CT and Hitachi MPR/AIRIS MR images: a 1,024-byte header of
// fixed-width texts and big-endian numbers, laid out for CT or for MR by the
// image code at byte 112 (not by the format id), then 16-bit big-endian
// pixels, raw (read by the raw read) or in one of three stored forms decoded
// here: COMPACK line deltas, PACK (the circular field only) and the fixed
// sizes of the two pilot images.
//
// The decoders write only inside the image and read only inside the pixel
// block: a line record, a column or a count taken from the file can shorten
// a line, never move a write outside its row.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/core/orientation.h"
#include "imgconv/readers/packed_codecs.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_pixels.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/error_count.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

// Turns the fixed-layout header into an image record, and later the stored pixels into a 16-bit
// picture. Philips_HDL1_Read_Header reads the block, lets Philips_HDL1_Read_Header_2 fill the
// record and place the image in space, then picks the pixel offset from the file size.
// Philips_HDL1_Read_Image starts from that offset, the matrix and the compression code in the
// record, so the header must have been read first. It chooses a decoder by code and block size,
// and each decoder writes into a buffer already set to the fill value.
constexpr char Philips_HDL1_Module[] = "local_Philips_HDL1";
constexpr std::size_t Header_Size = 1024;
// Marks pixels that the file does not store. The decoders skip such pixels instead of writing
// them, and the image read also records the value as pix_fill.
constexpr int16_t Fill = -2048;
constexpr char Bad_Code[] = "    " STYLE_ERROR " Unrecognize image code: " STYLE_BLUE "%c";
constexpr int Largest_Side = 1024;
constexpr char Bad_Line[] = "    " STYLE_ERROR " uncompressing HDL1 image (line:%d)";
constexpr int Label_Width = 23;

// Pilot image sizes by compression code (5 A-P, 6 lateral).
bool Pilot_Size(int code, uint16_t* x, uint16_t* y) {
  // For any other code x and y stay untouched, so callers can pass the record's own matrix without
  // testing the code first.
  if (code == 5) *x = 478, *y = 431;
  if (code == 6) *x = 432, *y = 477;
  return code == 5 || code == 6;
}

// ---------------------------------------------------------------------------
// The header listing.
enum class Kind : uint8_t { Text, Char, U16, S16, Byte, I32 };
// The same bytes mean different things in the two layouts: offset 218 is the scan time for CT and
// TR for MR.
enum class Layout : uint8_t { Both, CT, MR };
// The width counts only for Text; the other kinds have a fixed size and carry 0 here.
struct Dump_Field {
  const char* label;
  uint16_t at;
  Kind kind;
  uint8_t width;
  Layout layout;
};
using K = Kind;
using L = Layout;
// The listing follows the order of this table. An entry must end within the 1,024 header bytes;
// the last one, two bytes at 1022, ends exactly there.
constexpr Dump_Field Dump[] = {
    {"Controler label", 0, K::Text, 4, L::Both},        {"Unit num.", 50, K::U16, 0, L::Both},
    {"X-dir matrix size", 66, K::U16, 0, L::Both},       {"Y-dir matrix size", 68, K::U16, 0, L::Both},
    {"System ID", 100, K::Text, 4, L::Both},             {"version num.", 104, K::Text, 4, L::Both},
    {"Data kind", 108, K::Char, 0, L::Both},             {"CT/Scano", 109, K::Char, 0, L::Both},
    {"Dynamic scan", 110, K::Char, 0, L::CT},            {"Pulse sequence", 110, K::Text, 2, L::MR},
    {"Online zoom", 111, K::Char, 0, L::CT},             {"Offline zoom", 112, K::Char, 0, L::CT},
    {"Image Type", 112, K::Char, 0, L::MR},              {"MPR image", 113, K::Char, 0, L::CT},
    {"Calculation image", 113, K::Char, 0, L::MR},       {"Subtraction image", 114, K::Char, 0, L::Both},
    {"Compression code", 120, K::Char, 0, L::Both},      {"MPR marker", 121, K::Char, 0, L::Both},
    {"System type", 122, K::Text, 2, L::CT},             {"System type", 122, K::Text, 4, L::MR},
    {"Hospital name", 128, K::Text, 20, L::Both},        {"Patient name", 148, K::Text, 26, L::Both},
    {"Patient ID", 174, K::Text, 9, L::Both},            {"Slice number", 184, K::Text, 4, L::Both},
    {"Slice kind", 188, K::Char, 0, L::Both},            {"Patient sex", 189, K::Char, 0, L::Both},
    {"Patient birth", 190, K::Text, 6, L::Both},         {"Examination date", 196, K::Text, 6, L::Both},
    {"Examination time", 202, K::Text, 6, L::Both},      {"Stopwatch", 208, K::Text, 6, L::Both},
    {"Slice thickness", 214, K::Text, 4, L::Both},       {"Scan time", 218, K::Text, 4, L::CT},
    {"TR", 218, K::Text, 4, L::MR},                      {"Stopwatch designation", 222, K::Char, 0, L::Both},
    {"Use of contrast media", 223, K::Char, 0, L::Both}, {"Tube voltage", 224, K::Text, 3, L::CT},
    {"TE", 224, K::Text, 3, L::MR},                      {"Scanogram filter num.", 227, K::Char, 0, L::CT},
    {"Tube current", 228, K::Text, 3, L::CT},            {"TI", 228, K::Text, 3, L::MR},
    {"Slice position", 232, K::Text, 6, L::Both},        {"Table height", 238, K::Text, 6, L::CT},
    {"Slice angulation code", 269, K::Char, 0, L::MR},   {"Gantry tilt", 244, K::Text, 4, L::CT},
    {"Slice angulation 1", 244, K::Text, 4, L::MR},      {"Scanographic angle", 248, K::Text, 4, L::CT},
    {"Slice angulation 2", 248, K::Text, 4, L::MR},      {"Effective FOV", 252, K::Text, 3, L::Both},
    {"Region to be measured", 255, K::Char, 0, L::Both}, {"Scanogram mode", 256, K::Text, 3, L::CT},
    {"Number of sclices", 256, K::Text, 3, L::MR},       {"Scanogram direction", 259, K::Char, 0, L::CT},
    {"Number of echo", 259, K::Char, 0, L::MR},          {"Scanogram length", 260, K::Text, 3, L::CT},
    {"Sclice number", 260, K::Text, 3, L::MR},           {"Scan rotation dir", 263, K::Char, 0, L::CT},
    {"Echo number", 263, K::Char, 0, L::MR},             {"Reconstruction matrix", 264, K::Text, 4, L::Both},
    {"Slice plane", 268, K::Char, 0, L::MR},             {"Left/Right indication", 270, K::Char, 0, L::Both},
    {"View direction", 271, K::Char, 0, L::Both},        {"Patient insretion dir", 272, K::Text, 2, L::Both},
    {"Patient position", 274, K::Text, 2, L::Both},      {"Comment 1", 276, K::Text, 26, L::Both},
    {"Comment 2", 302, K::Text, 26, L::Both},            {"Comment 3", 328, K::Text, 26, L::Both},
    {"Comment 4", 354, K::Text, 26, L::Both},            {"Comment 5", 380, K::Text, 26, L::Both},
    {"Protocol", 406, K::Text, 2, L::Both},              {"Org. pix. size (X)", 416, K::U16, 0, L::Both},
    {"Org. pix. size (Y)", 418, K::U16, 0, L::Both},     {"Magnification factor", 420, K::U16, 0, L::Both},
    {"X mag. center", 422, K::S16, 0, L::Both},          {"Y mag. center", 424, K::S16, 0, L::Both},
    {"Edge enhancement", 426, K::Text, 2, L::Both},      {"Effective display FOV", 428, K::Text, 4, L::Both},
    {"num of scanning lines", 432, K::Byte, 0, L::CT},   {"Start slice position", 434, K::Text, 6, L::Both},
    {"Contrast agent name", 448, K::Text, 20, L::MR},    {"Contrast agent volume", 468, K::Text, 3, L::MR},
    {"Scanograph slice #", 824, K::Text, 2, L::CT},      {"Scanograph measur.", 826, K::Char, 0, L::CT},
    {"# of images using MPR", 827, K::Byte, 0, L::CT},   {"MPR Starting table pos", 828, K::Text, 6, L::CT},
    {"Center freq.", 828, K::I32, 0, L::MR},             {"MPR Ending table pos", 834, K::Text, 6, L::CT},
    {"MPR Starting slice #", 840, K::Text, 2, L::CT},    {"MPR Ending slice #", 842, K::Text, 2, L::CT},
    {"Slice line starting X", 844, K::U16, 0, L::CT},    {"Slice line starting Y", 846, K::U16, 0, L::CT},
    {"Slice line ending X", 848, K::U16, 0, L::CT},      {"Slice line ending Y", 850, K::U16, 0, L::CT},
    {"Window level", 1020, K::U16, 0, L::Both},          {"Window width", 1022, K::U16, 0, L::Both},
};

void Listing(Message_Owner window, const Header_Block& b, bool mr) {
  if (!Reader_Listing_On()) return;
  for (const Dump_Field& f : Dump) {
    // Entries of the other modality are skipped, while those marked Both always pass.
    if (f.layout == (mr ? L::CT : L::MR)) continue;
    switch (f.kind) {
      case K::Text:
        // The width is given twice, as the padding and as the cut, so a short text is filled with
        // blanks to its field's full width.
        Reader_List_Field(window, Label_Width, f.label, "%-*.*s", f.width, f.width,
                          std::string(b.Text(f.at, f.width)).c_str());
        break;
      case K::Char: Reader_List_Field(window, Label_Width, f.label, "\"%c\"", b.Byte(f.at)); break;
      case K::U16: Reader_List_Field(window, Label_Width, f.label, "%u", b.UShort(f.at)); break;
      case K::S16: Reader_List_Field(window, Label_Width, f.label, "%d", b.Short(f.at)); break;
      case K::Byte: Reader_List_Field(window, Label_Width, f.label, "%u", b.Byte(f.at)); break;
      case K::I32: Reader_List_Field(window, Label_Width, f.label, "%d", b.Int(f.at)); break;
    }
  }
  if (mr) Reader_List_Field(window, Label_Width, "Field strenght", "%.f (Tesla)", b.Short(850) / 100.0);
}

// ---------------------------------------------------------------------------
// Header values.
std::string Raw(const Header_Block& b, uint64_t at, std::size_t width) { return std::string(b.Text(at, width)); }
// The field is copied into a string of its own because atoi needs an end mark, and neighbouring
// fields follow without one. A blank field gives 0.
int Int_Of(const Header_Block& b, uint64_t at, std::size_t width) { return std::atoi(Raw(b, at, width).c_str()); }
float Float_Of(const Header_Block& b, uint64_t at, std::size_t width) {
  return static_cast<float>(std::atof(Raw(b, at, width).c_str()));
}
// Anything but a decimal digit, a blank included, counts as 0.
int Digit(const Header_Block& b, uint64_t at) {
  const uint8_t c = b.Byte(at);
  return std::isdigit(c) != 0 ? c - '0' : 0;
}

std::string Mr_Model(const Header_Block& b) {
  const std::string type = Raw(b, 122, 4);
  if (type == "MP70") return "MRP7000";
  if (type == "MP20") return "MRP20";
  if (type == "MP50") return "MRP5000";
  // Only the first three characters are compared, so the fourth may be anything. The other types
  // need all four to match, and an unknown type gives an empty model.
  if (type.compare(0, 3, "ARS") == 0) return "AIRIS";
  return {};
}

std::string Protocol(const Header_Block& b) {
  static constexpr const char* Sequences[] = {" 1=Scout,", " 2=SR,", " 3=SE,", " 4=IR,", " 5=GE,", " 6=GR,",
                                              " 7=Resp Gated (SE),", " 8=ECG Gated (SE),"};
  static constexpr const char* Regions[] = {" 1=Head", " 2=Head2", " 3=Neck (C-Spine)", " 4=Spine (L-Spine)"};
  // The two characters are digits counted from 1, hence the subtraction of '1' when indexing. "23"
  // gives "Protocol: 2=SR, 3=Neck (C-Spine)".
  const char seq = static_cast<char>(b.Byte(406)), region = static_cast<char>(b.Byte(407));
  std::string text = "Protocol:";
  if (seq >= '1' && seq <= '8')
    text += Sequences[seq - '1'];
  else
    text += std::string(" ") + seq + "=Invalid,";
  if (region >= '1' && region <= '4')
    text += Regions[region - '1'];
  else
    text += std::string(" ") + region + "=Other";
  return text;
}

bool Texts(const Header_Block& b, Kest_Image* r, bool mr) {
  // False from any of the text fills makes the whole header read fail. The patient name's result
  // is ignored, so a name that cannot be taken does not stop the read.
  if (!Reader_Fill_Text(&r->g3.hospital_name, b.Text(128, 20), "ima->g3.hospital_name") ||
      !Reader_Fill_Text(&r->g3.patient_ID, b.Text(174, 9), "ima->g3.patient_ID"))
    return false;
  static constexpr const char* Comment_Vars[] = {"ima->g3.comments[0]", "ima->g3.comments[1]", "ima->g3.comments[2]",
                                                 "ima->g3.comments[3]", "ima->g3.comments[4]"};
  // The five comments lie 26 bytes apart from 276, the last at 380. One that starts with a NUL is
  // left out.
  for (int k = 0; k < 5; ++k)
    if (b.Byte(276 + 26 * k) != 0 && !Reader_Fill_Text(&r->g3.comments[k], b.Text(276 + 26 * k, 26), Comment_Vars[k]))
      return false;
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(148, 26), 26);
  if (!mr) return true;
  std::string sequence = Raw(b, 110, 2);
  // The record gets "SE" for "SR", while the listing still shows the two characters from the file.
  if (sequence == "SR") sequence = "SE";
  return Reader_Fill_Text(&r->g4.scanning_sequence, sequence, "ima->g4.scanning_sequence") &&
         Reader_Fill_Text(&r->g4.mr.receiving_coil, b.Text(982, 16), "ima->g4.mr.receiving_coil") &&
         (b.Byte(406) == 0 || Reader_Fill_Text(&r->g1.series_comment, Protocol(b), "ima->g1.series_comment"));
}

// Edge codes from the image type and the left/right indication.
void Labels(const Header_Block& b, Kest_Image* r, bool mr) {
  // Needs image_type to be set already. The indication matters only for axial and coronal images;
  // a sagittal image gets both of its codes from the plane alone.
  const uint8_t lr = b.Byte(270);
  const uint8_t side = lr == 'R' ? 1 : lr == 'L' ? 2 : 0;
  if (r->image_type & Image_Type_Axial) {
    r->g1.orient_col = 4;
    if (side != 0) r->g1.orient_row = side;
  } else if (r->image_type & Image_Type_Sagittal) {
    // The row and column codes are exchanged between MR and CT: 4 and 5 for MR, 5 and 4 for CT.
    r->g1.orient_row = mr ? 4 : 5;
    r->g1.orient_col = mr ? 5 : 4;
  } else if (r->image_type & Image_Type_Coronal) {
    r->g1.orient_col = 5;
    if (side != 0) r->g1.orient_row = side;
  }
  // The flags claim a direction for both edges, so they wait until both codes are known. An axial
  // image with a blank indication has only its column code set here.
  if (r->g1.orient_row != 0 && r->g1.orient_col != 0) r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
}

// The centre of magnification and the half image, along H and V.
Vector_4 Half_Image(const Kest_Image* r, bool h_term, bool v_term) {
  // This is the way from the centre of the first pixel to the centre of the image: 512 columns
  // spaced 0.5 give (256 - 0.5) * 0.5 = 127.75. Callers subtract it to move the origin from the
  // centre to the first pixel. It uses thick.x and thick.y, so these must hold the in-plane
  // spacing by now.
  Vector_4 d(0.0f, 0.0f, 0.0f, 0.0f);
  if (h_term) d += r->g1.orient_h * (((r->res_x >> 1) - 0.5f) * r->g1.thick.x);
  if (v_term) d += r->g1.orient_v * (((r->res_y >> 1) - 0.5f) * r->g1.thick.y);
  return d;
}

void Ct_Geometry(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  // Feet first (32) reverses the sign of the table position.
  const float t = r->g3.patient_entry == 32 ? -r->g4.table_pos : r->g4.table_pos;
  // This uses the normal worked out before this header's tilt was set, so it has to stay ahead of
  // the reset below.
  r->g1.org.z += t * r->g1.normal.z;
  // The text is in tenths and the record takes the opposite sign: "150" becomes -15.
  r->g4.gantry_tilt = -Float_Of(b, 244, 4) / 10.0f;
  // The axes are cleared and worked out a second time, now that gantry_tilt is in the record. The
  // shifts below must use these new axes.
  r->g1.orient_h = r->g1.orient_v = r->g1.normal = Vector_4(0.0f, 0.0f, 0.0f, 0.0f);
  (void)Image_Orientation(window, r, &r->g1.orient_h, &r->g1.orient_v, &r->g1.normal);
  // The magnification centre is in sixteenths of a pixel and the original pixel size in
  // thousandths. A centre of 160 with a size of 500 is 10 pixels of 0.5, a shift of 5.0 along the
  // row.
  r->g1.org += r->g1.orient_h * (b.Short(422) / 16.0f * b.UShort(416) / 1000.0f) +
               r->g1.orient_v * (b.Short(424) / 16.0f * b.UShort(418) / 1000.0f);
  if (r->image_type & Image_Type_Axial) {
    r->g1.org -= Half_Image(r, true, true);
    return;
  }
  // For images that are not axial, an axis running nearly along z gets no half-image shift, so the
  // z position is not centred. For a scout it comes from the start slice position instead.
  r->g1.org -= Half_Image(r, std::fabs(r->g1.orient_h.z) < 0.9f, std::fabs(r->g1.orient_v.z) < 0.9f);
  if (r->image_type & Image_Type_Scout) {
    // The start position is in tenths: "1200" moves the origin by 120, up for feet first and down
    // otherwise.
    const float s = Float_Of(b, 434, 6) / 10.0f;
    r->g1.org.z += r->g3.patient_entry == 32 ? s : -s;
  }
}

void Mr_Geometry(const Header_Block& b, Kest_Image* r) {
  Matrix_4x4 m;
  m.init();
  // At most two angulations are applied, because the header has room for two: axis letters at 242
  // and 243, angles at 244 and 248. A third angle would be read from the field of view at 252.
  const int n = b.Byte(269) == ' ' ? 0 : std::min(Digit(b, 269), 2);
  constexpr double Radian = 0.0174533;
  for (int k = 0; k < n; ++k) {
    // Angles are in tenths of a degree: "150" is 15 degrees, about 0.2618 radians.
    const double angle = Float_Of(b, 244 + 4 * k, 4) / 10.0 * Radian;
    const uint8_t axis = b.Byte(242 + k);
    // The letter picks the axis of the turn, and C and T turn the opposite way to S. Any other
    // letter adds no rotation. The turns build up in one matrix, so their order in the header
    // matters.
    if (axis == 'S') (void)m.rot_x(angle, 2);
    if (axis == 'C') (void)m.rot_y(-angle, 2);
    if (axis == 'T') (void)m.rot_z(-angle, 2);
  }
  r->g1.orient_h *= m;
  r->g1.orient_v *= m;
  // The normal is rebuilt from the turned axes, not turned itself, so it agrees with them. It has
  // to be ready before the table position is applied along it.
  r->g1.normal = r->g1.orient_h ^ r->g1.orient_v;
  const uint8_t plane = b.Byte(268);
  const float p = plane == 'S' || plane == 'T' ? -r->g4.table_pos : r->g4.table_pos;
  r->g1.org += r->g1.normal * p;
  // Unlike CT, the centre is scaled by the matrix over 512: matrix 256, pixel size 1000 and centre
  // 32 give 0.5 * 1.0 * 2 = 1.0. The matrix is read from the header again because the record may
  // hold a pilot size at this point.
  r->g1.org += r->g1.orient_h * (b.UShort(66) / 512.0f * b.UShort(416) / 1000.0f * b.Short(422) / 16.0f) +
               r->g1.orient_v * (b.UShort(68) / 512.0f * b.UShort(418) / 1000.0f * b.Short(424) / 16.0f);
  r->g1.org -= Half_Image(r, true, true);
}

}  // namespace

// The caller must pass at least 1,024 readable bytes; they are copied, so the pointer is not kept.
// The order of the steps matters: the image type comes before the labels, and the spacing, patient
// entry, orientation and table position all come before the geometry. Returns 0 when a text cannot
// be stored.
int Philips_HDL1_Read_Header_2(Message_Owner window, const uint8_t* header, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in Philips_HDL1_Read_Header_2()");
  Reader_List_Title(window, "------ ------ HDL1 header ------ ------");
  const Header_Block b(std::vector<uint8_t>(header, header + Header_Size), 1);
  Reader_Grey_Pixels(r, 16, 16, true);
  // A, I, P and R mean MR, while a blank and Z mean CT without a message. This one choice decides
  // how the shared offsets are read in everything below.
  const uint8_t code = b.Byte(112);
  const bool mr = code == 'A' || code == 'I' || code == 'P' || code == 'R';
  if (!mr && code != ' ' && code != 'Z') {
    // Said, and read as CT: the code only chooses the modality.
    Error_Fct(window, Flag_Error_Error, Bad_Code, code);
    Error_Fct_Error_Stands();
  }
  r->modality = Kest_Image_From_Modality_Str(mr ? "MR" : "CT");
  Listing(window, b, mr);
  r->res_x = b.UShort(66);
  r->res_y = b.UShort(68);
  // The code is a digit character, so '5' becomes 5. A blank leaves the record's compression as it
  // was.
  if (b.Byte(120) != ' ') r->g2.compression = static_cast<uint8_t>(b.Byte(120) - '0');
  r->g1.image_num = Int_Of(b, 184, 4);
  // The texts are compared with both characters, so a single-letter posture must be followed by
  // its blank. Unknown texts leave the fields unchanged.
  const std::string entry = Raw(b, 272, 2), posture = Raw(b, 274, 2);
  if (entry == "HF") r->g3.patient_entry = 16;
  if (entry == "FF") r->g3.patient_entry = 32;
  if (posture == "S ") r->g3.patient_posture = 1;
  if (posture == "P ") r->g3.patient_posture = 2;
  if (posture == "RD") r->g3.patient_posture = 4;
  if (posture == "LD") r->g3.patient_posture = 3;
  if (!Texts(b, r, mr)) return 0;
  if (b.Byte(189) == 'F' || b.Byte(189) == 'M') r->g3.patient_sex = static_cast<char>(b.Byte(189));
  if (!mr) r->g4.scan_diameter = static_cast<float>(Int_Of(b, 252, 3));
  r->g1.fov.x = r->g1.fov.y = static_cast<float>(Int_Of(b, 428, 4));
  // A magnification of 0 would divide by zero: the spacing is then left to
  // the core.
  if (const uint16_t mag = b.UShort(420); mag != 0) {
    // Size and magnification are both in thousandths: 500 with a magnification of 2000 gives 0.5 /
    // 2.0 = 0.25. The thickness fields get the same values because Half_Image measures with them.
    r->g1.dim.x = r->g1.thick.x = (b.UShort(416) / 1000.0f) / (mag / 1000.0f);
    r->g1.dim.y = r->g1.thick.y = (b.UShort(418) / 1000.0f) / (mag / 1000.0f);
  }
  r->g1.thick.z = Float_Of(b, 214, 4);
  (void)Make_Kest_Date_Len(&r->g1.image_date, reinterpret_cast<const char*>(b.At(196, 6)), 6, "yymmdd");
  (void)Make_Kest_Time_Len(&r->g1.image_time, reinterpret_cast<const char*>(b.At(202, 6)), 6, "hhmmss");
  (void)Make_Kest_Date_Len(&r->g3.patient_birth_date, reinterpret_cast<const char*>(b.At(190, 6)), 6, "yymmdd");
  r->g2.window_center = b.UShort(1020);
  r->g2.window_width = b.UShort(1022);
  if (!mr) {
    char model[32];
    std::snprintf(model, sizeof model, "TOMOSCAN %s", Raw(b, 122, 2).c_str());
    if (!Reader_Fill_Text(&r->g4.manufacturer, "Philips", "ima->g4.manufacturer") ||
        !Reader_Fill_Text(&r->g4.model, model, "ima->g4.model"))
      return 0;
    // Anything but 'C' is a scout, lateral only when the mode text is exactly "LAT" and coronal in
    // every other case.
    if (b.Byte(109) == 'C')
      r->image_type = Image_Type_Axial;
    else
      r->image_type = Image_Type_Scout | (Raw(b, 256, 3) == "LAT" ? Image_Type_Sagittal : Image_Type_Coronal);
    // The table height is in tenths. Ct_Geometry later adds its shifts to this origin, so it has
    // to be set first.
    r->g1.org.y = Float_Of(b, 238, 6) / 10.0f;
    r->g4.kvp = Float_Of(b, 224, 3);
    r->g4.tube_current = Float_Of(b, 228, 3);
    std::string scan = Raw(b, 218, 4);
    if (scan.size() == 4 && scan[3] == 's') scan.resize(3);
    r->g4.scan_time = static_cast<float>(std::atof(scan.c_str()));
  } else {
    if (!Reader_Fill_Text(&r->g4.manufacturer, "Hitachi", "ima->g4.manufacturer") ||
        !Reader_Fill_Text(&r->g4.model, Mr_Model(b), "ima->g4.model"))
      return 0;
    // The plane is added to the scout bit, so an MR scout keeps both its kind and its plane.
    if (b.Byte(109) != 'C') r->image_type |= Image_Type_Scout;
    const uint8_t plane = b.Byte(268);
    if (plane == 'S') r->image_type |= Image_Type_Sagittal;
    if (plane == 'C') r->image_type |= Image_Type_Coronal;
    if (plane == 'T') r->image_type |= Image_Type_Axial;
    r->g1.nb_image_acquisition = static_cast<int16_t>(Int_Of(b, 256, 3));
    r->g4.mr.TR = static_cast<float>(Int_Of(b, 218, 4));
    r->g4.mr.TE = static_cast<float>(Int_Of(b, 224, 3));
    r->g4.mr.TI = static_cast<float>(Int_Of(b, 228, 3));
    r->g4.mr.echo_num = static_cast<int16_t>(Digit(b, 263));
    r->g4.mr.echo_train = static_cast<int16_t>(Digit(b, 259));
    r->g4.mr.nex = b.Signed_Byte(827);
    r->g4.mr.frequency = static_cast<float>(b.Int(828));
    // Stored in hundredths of a tesla: 150 becomes 1.5.
    r->g4.mr.field_strength = b.Short(850) / 100.0f;
    r->g4.scan_time = static_cast<float>(b.Int(978));
  }
  // For a pilot image the matrix is then replaced for a while by its fixed size, so that
  // Half_Image centres on the picture really stored. For code 5 that is 478 by 431.
  Labels(b, r, mr);
  (void)Pilot_Size(r->g2.compression, &r->res_x, &r->res_y);
  (void)Image_Orientation(window, r, &r->g1.orient_h, &r->g1.orient_v, &r->g1.normal);
  // The position is in tenths. Both geometry functions read it from the record, so it must be set
  // before either is called.
  r->g4.table_pos = Float_Of(b, 232, 6) / 10.0f;
  if (mr)
    Mr_Geometry(b, r);
  else
    Ct_Geometry(window, b, r);
  // The header's own matrix goes back into the record, because the caller's size tests work with
  // it. The image read applies the pilot size again by itself.
  r->res_x = b.UShort(66);
  r->res_y = b.UShort(68);
  Reader_List_Title(window, "------ ------ ------ ------ ------");
  return 1;
}

int Philips_HDL1_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Philips_HDL1_Read_Header", nullptr, 1);
  r->flags |= Image_Flag_Order_Trusted;
  r->g1.flip = 0;
  Reader_Input input(window, Philips_HDL1_Module);
  Header_Block b;
  if (!input.Open(r) || !input.Read_Block(Header_Size, 1, &b)) return 0;
  if (Philips_HDL1_Read_Header_2(window, b.data(), r) == 0) return 0;
  const uint64_t size = r->file_size;
  // The size of a file with the pixels unpacked right behind the header: 256 by 256 gives 131,072
  // + 1,024 = 132,096 bytes.
  const uint64_t raw = static_cast<uint64_t>(r->res_x) * r->res_y * 2 + Header_Size;
  bool far = false;
  // A larger MR file is taken to have its pixels at 8192. CT pixels may be packed, so fixed sizes
  // decide there. At 424,960 bytes, 416,768 remain behind that offset, which is above the 400,000
  // from which the image read takes a 512 matrix as PACK.
  if (r->modality == Kest_Image_From_Modality_Str("MR"))
    far = size > raw;
  else
    far = (r->res_x == 512 && size >= 424960) || (r->res_x == 320 && size >= 171008);
  r->pixel_offset = far ? 8192 : Header_Size;
  return 1;
}

// ---------------------------------------------------------------------------
// Pixel codes.

bool Hdl1_Decode_Compack(const uint8_t* block, std::size_t n, int width, int lines, int16_t* out, int* bad_line,
                         int* whole_lines) {
  // Each line is an 8-byte record of line number, first column, count and start value, followed by
  // count - 1 deltas. The output must hold width * lines pixels. A block that ends early still
  // returns true, and whole_lines tells how many lines were complete; false means only that a line
  // number did not match, and then bad_line is set.
  std::size_t at = 0;
  if (whole_lines != nullptr) *whole_lines = 0;
  for (int line = 0; line < lines && at < n; ++line) {
    if (n - at < 8) break;
    const int16_t number = static_cast<int16_t>(Get_Short(1, block + at));
    const int first = Get_Short(1, block + at + 2);
    const int count = Get_Short(1, block + at + 4);
    int16_t v = static_cast<int16_t>(Get_Short(1, block + at + 6));
    at += 8;
    // The records carry no length in bytes, so a wrong number means the position in the block is
    // lost. Lines decoded before it stay in the output.
    if (number != line) {
      *bad_line = line;
      return false;
    }
    int16_t* row = out + static_cast<std::size_t>(line) * width;
    int last = -1, before = -1;  // the last two columns written
    int k = 0;
    // The start value is only the base and is not written itself. Start 100, count 3 and deltas 3
    // and -2 give the pixels 97 and 99. A count of 1 or less writes nothing.
    for (; k + 1 < count && at < n; ++k) {
      int delta = static_cast<int8_t>(block[at]);
      // The byte 0x80 announces a 16-bit delta in the next two bytes, so a one-byte delta runs
      // from -127 to 127. The bytes 80 01 2C mean 300.
      if (block[at] == 0x80) {
        if (n - at < 3) {
          // A long delta cut off by the end of the block ends the line and, through at, the outer
          // loop as well. The line is then not counted as whole.
          at = n;
          break;
        }
        delta = static_cast<int16_t>(Get_Short(1, block + at + 1));
        at += 3;
      } else {
        at += 1;
      }
      // The clamped value, not the raw difference, is the base for the next delta.
      v = Hdl1_Clamp(static_cast<int16_t>(v - delta));
      const int column = first + k;
      // A column outside the row is decoded but not stored, so later deltas still start from the
      // right value.
      if (column >= 0 && column < width) {
        row[column] = v;
        before = column == last + 1 ? last : -1;
        last = column;
      }
    }
    // A value of -1000 in the last one or two pixels written becomes the fill value. A line ending
    // in 40, -1000 changes only its last pixel. The one before is looked at only when the last was
    // -1000 too.
    if (last >= 0 && row[last] == -1000) {
      row[last] = Fill;
      if (before >= 0 && row[before] == -1000) row[before] = Fill;
    }
    // A line counts only when all its deltas were read.
    if (whole_lines != nullptr && k + 1 >= count) *whole_lines = line + 1;
  }
  return true;
}

std::size_t Hdl1_Pack_Stored(int width, int lines) {
  // Counts the pixels Hdl1_Decode_Pack writes for a complete block, so its loop and its clipping
  // to the width must match that function. The last line is left out in both.
  std::size_t stored = 0;
  for (int row = 0; row + 1 < lines; ++row) {
    const int d = Hdl1_Pack_Half_Width(width, lines, row);
    const int from = std::max((width >> 1) - d, 0), to = std::min((width >> 1) + d, width);
    if (to > from) stored += static_cast<std::size_t>(to - from);
  }
  return stored;
}

int Hdl1_Pack_Half_Width(int width, int lines, int row) {
  const float radius = width * 0.5f;
  // The distance in lines from the nearer edge, starting at 1, which makes the upper and lower
  // halves mirror each other.
  const int t = row < (lines >> 1) ? row + 1 : lines - row;
  // Half the chord of a circle as wide as the image, rounded. For 320 by 320, row 0 has 25600 -
  // 25281 = 319, whose root 17.86 rounds to 18, so the row stores 36 pixels. A row beyond the
  // circle gives 0.
  const float square = radius * radius - (radius - t) * (radius - t);
  int d = square > 0.0f ? static_cast<int>(std::sqrt(square) + 0.5f) : 0;
  // These two mirrored rows are each one pixel shorter per side than the formula: 157 instead of
  // 158. PACK data has no line marks, so a wrong width here would shift every pixel after it.
  if (lines == 320 && (row == 131 || row == 188)) d -= 1;
  return d;
}

std::size_t Hdl1_Decode_Pack(const uint8_t* block, std::size_t n, int width, int lines, int16_t* out) {
  std::size_t at = 0, written = 0;
  // The last row is not in the stored data and keeps what the caller put there.
  for (int row = 0; row + 1 < lines; ++row) {
    const int d = Hdl1_Pack_Half_Width(width, lines, row);
    for (int k = 0; k < 2 * d; ++k) {
      // Since at grows only after this test, it never passes n and the unsigned difference cannot
      // wrap. A short block returns the count so far, which the caller compares with the expected
      // one.
      if (n - at < 2) return written;
      const int16_t v = Hdl1_Clamp(static_cast<int16_t>(Get_Short(1, block + at)));
      at += 2;
      // The run is centred on the middle column: with a width of 320 and a half width of 18 it
      // covers columns 142 to 177. A column outside the row uses up its two bytes without being
      // stored.
      const int column = (width >> 1) - d + k;
      if (column >= 0 && column < width) {
        out[static_cast<std::size_t>(row) * width + column] = v;
        ++written;
      }
    }
  }
  return written;
}

int Philips_HDL1_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Philips_HDL1_Read_Image()");
  r->g2.pix_fill = Fill;
  const int code = r->g2.compression;
  // For a pilot the record's matrix changes here, before the buffer is sized from it.
  const bool pilot = Pilot_Size(code, &r->res_x, &r->res_y);
  const std::size_t count = static_cast<std::size_t>(r->res_x) * r->res_y;
  // These scanners wrote matrices of at most 1,024 a side; a header giving
  // more is damaged, and filling its picture would take gigabytes.
  if (!Reader_Picture_Within(window, r, Largest_Side, "HDL1")) return 0;
  Reader_Input input(window, Philips_HDL1_Module);
  std::vector<uint8_t> block;
  if (!input.Open(r) || !input.Seek(r->pixel_offset) ||
      !input.Read_Bytes(input.size() - input.Tell(), &block, "buf"))
    return 0;
  // At least one element is requested, because malloc may return NULL for zero bytes and that
  // would read as a lack of memory.
  auto* data = static_cast<int16_t*>(std::malloc((count > 0 ? count : 1) * sizeof(int16_t)));
  if (data == nullptr) {
    MEMORY_ERROR_MALLOC("ima->data", count, sizeof(int16_t));
    return 0;
  }
  // The whole picture is filled first, since pixels outside the circle, columns a line record
  // leaves out and rows after a short block are never written.
  for (std::size_t i = 0; i < count; ++i) data[i] = Fill;
  const std::size_t n = block.size();
  // No code in the header is used to tell PACK from COMPACK; the amount of data behind the offset
  // decides, and only for matrices 512 or 320 wide.
  const bool pack = (r->res_x == 512 && n > 400000) || (r->res_x == 320 && n > 160000);
  if (pilot) {
    Error_Fct(window, Level_Trace, code == 5 ? "******** pilot: A-P **********" : "******** pilot: LAT **********");
    // Pilot pixels are plain 16-bit values in row order. If the block is short, the rest keeps the
    // fill value.
    for (std::size_t i = 0; i < count && 2 * i + 1 < n; ++i) data[i] = static_cast<int16_t>(Get_Short(1, &block[2 * i]));
  } else if (pack) {
    Error_Fct(window, Level_Trace, "******** image: PACK **********");
    const std::size_t written = Hdl1_Decode_Pack(block.data(), n, r->res_x, r->res_y, data);
    // A refused picture has to be freed here, because the record does not own the buffer yet.
    if (!Reader_Code_Whole(window, "HDL1 PACK", written, Hdl1_Pack_Stored(r->res_x, r->res_y))) {
      std::free(data);
      return 0;
    }
  } else {
    Error_Fct(window, Level_Trace, "******** image: COMPACK **********");
    int bad = 0, whole = 0;
    // A wrong line number is reported but the picture is kept, with the fill value from that line
    // down. The completeness check applies only when the numbers matched.
    if (!Hdl1_Decode_Compack(block.data(), n, r->res_x, r->res_y, data, &bad, &whole)) {
      Error_Fct(window, Flag_Error_Error, Bad_Line, bad);
    } else if (!Reader_Code_Whole(window, "HDL1 COMPACK", static_cast<std::size_t>(whole) * r->res_x, count)) {
      std::free(data);
      return 0;
    }
  }
  // The former pixels are released only once the new picture stands, so the failures above leave
  // r->data as it was. From here the record owns the buffer.
  Pixel_Free(r->data);
  r->data = data;
  r->flags |= Image_Flag_Order_Trusted;
  return 1;
}
