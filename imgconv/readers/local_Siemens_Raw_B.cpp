// Siemens SOMATOM PLUS raw CT: a 4096-byte little-endian header (VAX
// floats, blank-padded texts), then 16-bit pixels; the matrix is not in the
// header but follows from the file's size.
//
// The header block is decoded apart from the file so that the DICOM reader
// can hand over the same block when a Siemens DICOM file keeps it in a
// private element. The slice geometry comes from the words printed at the
// image's left and top edges, the table position, the scan diameter and the
// zoom; the centre offsets and the gantry tilt are only written as text.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/core/orientation.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/siemens_raw.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Siemens_Raw_B_Module[] = "local_Siemens_Raw_B";
constexpr int Label_Width = 20;

// The matrix a file's size allows: its pixels follow the header.
constexpr uint64_t Size_For_512 = 0x80000, Size_For_256 = 0x20000;

// The edge code of the word printed at an edge: its first three letters.
uint8_t Edge_Of_Word(std::string_view word) {
  static constexpr struct {
    const char* word;
    uint8_t code;
  } Words[] = {{"RIGHT", Edge_Right}, {"LEFT", Edge_Left},         {"HEAD", Edge_Head},
               {"FEET", Edge_Feet},   {"ANTERIOR", Edge_Anterior}, {"POSTERIOR", Edge_Posterior}};
  if (word.size() < 3) return 0;
  for (const auto& w : Words)
    if (word.compare(0, 3, w.word, 3) == 0) return w.code;
  return 0;
}

// Patient posture from the code at the left edge: for axial and coronal
// images L prone, R supine, P on the left side, A on the right side; a
// sagittal image sees the patient turned a quarter.
uint8_t Posture_Of(uint8_t left, bool sagittal) {
  switch (left) {
    case Edge_Left: return sagittal ? 4 : 2;
    case Edge_Right: return sagittal ? 3 : 1;
    case Edge_Posterior: return sagittal ? 2 : 3;
    case Edge_Anterior: return sagittal ? 1 : 4;
    default: return 0;
  }
}

void Date_At(const Header_Block& b, uint64_t offset, std::size_t width, const char* layout, Kestrovane_Date* d) {
  const std::string_view t = b.Text(offset, width);
  (void)Make_Kest_Date_Len(d, t.data(), t.size(), layout);
}
void Time_At(const Header_Block& b, uint64_t offset, std::size_t width, const char* layout, Kestrovane_Time* t) {
  const std::string_view s = b.Text(offset, width);
  (void)Make_Kest_Time_Len(t, s.data(), s.size(), layout);
}

void List_Text(Message_Owner window, const Header_Block& b, const char* label, uint64_t offset, std::size_t width) {
  Reader_List_Field(window, Label_Width, label, "%s", std::string(b.Text(offset, width)).c_str());
}

void List_Blocks(Message_Owner window, const Header_Block& b) {
  if (!Reader_Listing_On()) return;
  Reader_List_Title(window, "------ SIEMENS SOMATOM PLUS Raw ------");
  Reader_List_Title(window, " ------- SOMATOM PLUS Block at 0x0200 ---------");
  List_Text(window, b, "Version", 0x204, 4);
  List_Text(window, b, "Date", 0x208, 12);
  List_Text(window, b, "Time", 0x214, 16);
  Reader_List_Field(window, Label_Width, "? pix scale fact", "%g", b.Float_VAX(0x270));
  List_Text(window, b, "SPI UID (a)", 0x2B8, 10);
  List_Text(window, b, "SPI UID (b)", 0x2C4, 16);
  List_Text(window, b, "Study Date", 0x354, 12);
  List_Text(window, b, "Study Time", 0x360, 8);
  List_Text(window, b, "Patient Birth", 0x36B, 11);
  List_Text(window, b, "Patient Sex", 0x376, 1);
  Reader_List(window, STYLE_BLACK " -------  Block at 0x0400 ---------");
  Reader_List_Field(window, Label_Width, "FOV", "%d", b.Int(0x414));
  List_Text(window, b, "text", 0x418, 20);
  Reader_List_Field(window, Label_Width, "Tube Voltage", "%d kV", b.Int(0x430));
  Reader_List_Field(window, Label_Width, "Exposure", "%d mAs", b.Int(0x438));
  Reader_List_Field(window, Label_Width, "Exp Time", "%g sec", b.Float_VAX(0x43C));
  Reader_List_Field(window, Label_Width, "Thickness (int)", "%d mm", b.Int(0x440));
  Reader_List_Field(window, Label_Width, "pilot res ?", "%d", b.Int(0x458));
  Reader_List_Field(window, Label_Width, "Tube Current", "%d mA", b.Int(0x4AC));
  Reader_List_Field(window, Label_Width, "? [0x500] x dir?", "%d", b.Int(0x500));
  Reader_List_Field(window, Label_Width, "y dir?", "%d", b.Int(0x504));
  Reader_List_Field(window, Label_Width, "z dir?", "%d", b.Int(0x508));
  Reader_List_Field(window, Label_Width, "Image diam.", "%d mm", b.Int(0x530));
  Reader_List_Field(window, Label_Width, "Zoom", "%g", b.Float_VAX(0x534));
  Reader_List(window, STYLE_BLACK " -------  Block at 0x0600 ---------");
  Reader_List_Field(window, Label_Width, "table pos (int)", "%d mm", b.Int(0x608));
  Reader_List_Field(window, Label_Width, "table start (int)", "%d", b.Int(0x610));
  Reader_List_Field(window, Label_Width, "? [0x618]", "%d", b.Int(0x618));
  List_Text(window, b, "Image Date", 0x61C, 12);
  List_Text(window, b, "Image Time", 0x628, 12);
  Reader_List_Field(window, Label_Width, "table stop (int)", "%d", b.Int(0x654));
  List_Text(window, b, "Image Comment", 0x680, 40);
  Reader_List_Title(window, " ------- SOMATOM PLUS Text Block at 0x0C00 ---------");
  static constexpr struct {
    const char* label;
    uint16_t offset, width;
  } Texts[] = {{"Model", 0xC00, 24},         {"Version", 0xC19, 5},
               {"Hospital", 0xC1E, 30},      {"Time", 0xC3C, 12},
               {"Scan Num", 0xC48, 12},      {"Table Pos", 0xC54, 12},
               {"Patient Name", 0xC60, 24},  {"Patient ID", 0xC78, 12},
               {"Date", 0xC85, 10},          {"TI=Exp Time", 0xC91, 12},
               {"mAs=Dose", 0xC9D, 12},      {"kV=Tube voltage", 0xCA9, 12},
               {"SL=Slice Thickness", 0xCB5, 12}, {"GT=Gantry Tilt", 0xCC1, 12},
               {"ZO=Zoom", 0xCCD, 12},       {"CE=", 0xCD9, 12},
               {"", 0xCE5, 10},              {"mA=Tube Current", 0xCF1, 12},
               {"left side", 0xCFD, 10},     {"top side", 0xD07, 10},
               {"Study Comment", 0xD11, 10}};
  for (const auto& t : Texts) List_Text(window, b, t.label, t.offset, t.width);
}

// True when the printed text (the block from 0xC00 on) names the
// series-numbered model.
bool Names_Plus_S(const Header_Block& b) {
  static constexpr std::string_view Mark = "SOMATOM PLUS S";
  if (!b.Has(0xC00, Mark.size())) return false;
  const char* from = reinterpret_cast<const char*>(b.data()) + 0xC00;
  const char* end = reinterpret_cast<const char*>(b.data()) + b.size();
  return std::search(from, end, Mark.begin(), Mark.end()) != end;
}

// The slice geometry from the edge codes (both known): an axial slice is
// placed by the table and the printed centre offsets, a topogram by the
// table and, for a half-resolution pilot, a quarter of its height.
void Plus_Geometry(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  const uint8_t left = r->g1.orient_row, top = r->g1.orient_col;
  const auto either = [&](uint8_t a, uint8_t c) { return top == a || top == c || left == a || left == c; };
  const int16_t vertical_sign = static_cast<int16_t>(b.Int(0x504));
  const int16_t table_sign = static_cast<int16_t>(b.Int(0x508));
  const float diameter = static_cast<float>(b.Int(0x530));
  const float scale = b.Float_VAX(0x270), zoom = b.Float_VAX(0x534);
  const bool axial = !either(Edge_Head, Edge_Feet);
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  const float scan = axial ? diameter * scale : diameter;
  r->g4.scan_diameter = scan;
  // A zoom of 0 (or a matrix not known yet) gives no field of view rather
  // than an infinite one.
  if (zoom > 0.0f && std::isfinite(scan / zoom)) {
    r->g4.recon_diameter = scan / zoom;
    if (r->res_x > 0) r->g1.dim.x = r->g1.dim.y = scan / zoom / r->res_x;
  }
  Vector_4 h, v, n;
  if (axial) {
    r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
    r->image_type = Image_Type_Axial;
    r->g4.table_pos = static_cast<float>(table_sign) * r->g4.table_pos;
    (void)Image_Orientation(window, r, &h, &v, &n);
    const float ch = static_cast<float>(static_cast<int16_t>(Siemens_Text_Number(b.Text(0xCDB, 10))));
    const float cv = static_cast<float>(static_cast<int16_t>(Siemens_Text_Number(b.Text(0xCE5, 10))));
    r->g1.org.z = r->g4.table_pos;
    r->g1.org += h * ch + v * cv;
    r->g1.org.w = 0.0f;
  } else {
    r->image_type = either(Edge_Posterior, Edge_Anterior) ? Image_Type_Sagittal | Image_Type_Scout
                                                                : Image_Type_Coronal | Image_Type_Scout;
    r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_BOT;
    r->flags &= ~static_cast<uint32_t>(SLICE_ORG_CENTER_VERT | SLICE_ORG_RIGHT);
    (void)Image_Orientation(window, r, &h, &v, &n);
    r->g1.org.z = static_cast<float>(vertical_sign) * r->g4.table_pos;
    if (b.Int(0x458) == r->res_y / 2 && r->g1.dim.y != Kest_Unset) {
      r->g1.org += v * (static_cast<float>(r->res_y) * r->g1.dim.y * 0.25f);
      r->g1.org.w = 0.0f;
    }
  }
}

// Head or feet first by the sign of the table's (axial) or the vertical
// (topogram) direction; the posture from the left edge.
void Plus_Patient(const Header_Block& b, Kest_Image* r) {
  const int16_t vertical_sign = static_cast<int16_t>(b.Int(0x504));
  const int16_t table_sign = static_cast<int16_t>(b.Int(0x508));
  if (r->image_type & Image_Type_Axial)
    r->g3.patient_entry = table_sign > 0 ? 16 : 32;
  else if (r->image_type & (Image_Type_Coronal | Image_Type_Sagittal))
    r->g3.patient_entry = vertical_sign > 0 ? 16 : 32;
  const bool sagittal = (r->image_type & Image_Type_Sagittal) != 0 && (r->image_type & Image_Type_Axial) == 0;
  if (r->image_type & (Image_Type_Axial | Image_Type_Coronal | Image_Type_Sagittal))
    if (const uint8_t posture = Posture_Of(r->g1.orient_row, sagittal)) r->g3.patient_posture = posture;
}

}  // namespace

int Siemens_SomatomPlus_Read_Header_2(Message_Owner window, const uint8_t* block, Kest_Image* r) {
  const Header_Block b(std::vector<uint8_t>(block, block + Somatom_Plus_Block), 0);
  List_Blocks(window, b);

  Date_At(b, 0x354, 12, "dd-mmm-yyyy", &r->g1.study_date);
  Time_At(b, 0x360, 8, "hh:mm:ss.ff", &r->g1.study_time);
  Date_At(b, 0x36B, 11, "dd-mmm-yyyy", &r->g3.patient_birth_date);
  r->g3.patient_sex = static_cast<char>(b.Byte(0x376));
  r->g4.kvp = static_cast<float>(b.Int(0x430));
  r->g4.exposure = static_cast<float>(b.Int(0x438));
  r->g4.tube_current = static_cast<float>(b.Int(0x4AC));
  r->g4.scan_time = b.Float_VAX(0x43C);
  r->g4.table_pos = static_cast<float>(b.Int(0x608));
  r->g1.thick.z = static_cast<float>(b.Int(0x440));

  const int32_t number = b.Int(0x618);
  if (Names_Plus_S(b)) {
    if (r->g1.series_num == 0 || r->g1.series_num == 1) r->g1.series_num = number;
  } else if (r->g1.image_num == 0) {
    r->g1.image_num = number;
  }

  Date_At(b, 0x61C, 12, "dd-mmm-yyyy", &r->g1.image_date);
  Time_At(b, 0x628, 12, "hh:mm:ss.ff", &r->g1.image_time);
  if (!Reader_Fill_Text(&r->g1.image_comment, b.Text(0x680, 40), "ima->g1.image_comment") ||
      !Reader_Fill_Text(&r->g4.model, b.Text(0xC00, 24), "ima->g4.model") ||
      !Reader_Fill_Text(&r->g3.hospital_name, b.Text(0xC1E, 30), "ima->g3.hospital_name"))
    return 0;
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(0xC60, 24), 24);
  if (!Reader_Fill_Text(&r->g3.patient_ID, b.Text(0xC78, 12), "ima->g3.patient_ID")) return 0;
  r->g4.gantry_tilt = static_cast<float>(Siemens_Text_Number(b.Text(0xCC3, 10)));
  if (!Reader_Fill_Text(&r->g1.study_comment, b.Text(0xD11, 10), "ima->g1.study_comment")) return 0;

  if (const uint8_t left = Edge_Of_Word(b.Text(0xCFD, 10))) r->g1.orient_row = left;
  if (const uint8_t top = Edge_Of_Word(b.Text(0xD07, 10))) r->g1.orient_col = top;
  if (r->g1.orient_row != 0 && r->g1.orient_col != 0)
    Plus_Geometry(window, b, r);
  else
    r->image_type = Image_Type_Axial;
  Plus_Patient(b, r);
  Siemens_Twelve_Bits_In_Sixteen(r);
  r->g2.pix_signed = 0;
  r->g2.rescale_intercept = -1024.0f;
  r->g2.rescale_slope = 1.0f;
  return 1;
}

int Siemens_SomatomPlus_Read_Header(Message_Owner window, Kest_Image* r) {
  if (!Siemens_Begin(window, r, "Siemens_SomatomPlus_Read_Header", "CT", 0)) return 0;
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  Reader_Input input(window, Siemens_Raw_B_Module);
  Header_Block block;
  if (!input.Open(r) || !input.Read_Block(Somatom_Plus_Block, 0, &block)) return 0;
  r->pixel_offset = static_cast<uint32_t>(Somatom_Plus_Block);
  // The header does not give the matrix: the file's size tells 512 or 256;
  // a smaller file keeps 0, which the dispatcher refuses.
  if (input.size() >= Size_For_512)
    r->res_x = r->res_y = 512;
  else if (input.size() >= Size_For_256)
    r->res_x = r->res_y = 256;
  return Siemens_SomatomPlus_Read_Header_2(window, block.data(), r);
}
