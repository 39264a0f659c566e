// Analyze 7.5: a 348-byte header (key, dimension and history sections) in
// the byte order of the format id, the pixels in the ".img" file of the same
// name beside it, read by the generic raw reader.
#include <cmath>
#include <cstdint>
#include <string>

#include "imgconv/core/image_format.h"
#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Analyze_Module[] = "local_Analyze";
constexpr int Label = 22;

// Byte counts of the three sections, read one after the other from 0.
constexpr std::size_t Key_Size = 40, Dimension_Size = 108, History_Size = 200;

constexpr const char* Orientation_Names[] = {"Transverse",         "Coronal",         "Sagittal",
                                             "Transverse Flipped", "Coronal Flipped", "Sagittal Flipped"};

struct Orientation {
  uint16_t scan_type;
  uint8_t row, col;  // edge codes: 1 R, 2 L, 3 A, 4 P, 5 F, 6 H
};
constexpr Orientation Orientations[] = {{Image_Type_Axial, 2, 4}, {Image_Type_Coronal, 2, 5},
                                        {Image_Type_Sagittal, 4, 5}};

int Analyze_Read_Header_Key(Message_Owner window, const Header_Block& b, Kest_Image*) {
  Error_Fct(window, Level_Trace_3, "in Analyze_Read_Header_Key()");
  Reader_List_Title(window, "------ ------ Analyze Header ------ ------");
  Reader_List_Field(window, Label, "header size:", "%d", b.Int(0));
  Reader_List_Field(window, Label, "data type:", "%.10s", std::string(b.Text(4, 10)).c_str());
  Reader_List_Field(window, Label, "db name:", "%.18s", std::string(b.Text(14, 18)).c_str());
  Reader_List_Field(window, Label, "extents:", "%d", b.Int(32));
  Reader_List_Field(window, Label, "session error:", "%d", b.Short(36));
  return 1;
}

// The pixel description of a data type code; false for a code the format
// does not define.
bool Pixel_Description(int code, Kest_Image* r) {
  Kest_Image_G2& g = r->g2;
  g.pix_samples = 1;
  switch (code) {
    case 1:
    case 2: g.pix_size = 8, g.pix_signed = 0, g.pix_swap = 0; break;
    case 4: g.pix_size = 16, g.pix_signed = 1; break;
    case 8: g.pix_size = 32, g.pix_signed = 1, g.pix_config = 0; break;
    // Float pixels keep the header's byte order: a big-endian file holds
    // big-endian floats like its other values.
    case 16: g.pix_size = 32, g.pix_signed = 0, g.pix_config = 1; break;
    case 128: g.pix_size = 8, g.pix_signed = 0, g.pix_samples = 3; break;
    default: return false;
  }
  g.pix_store = g.pix_size;
  g.pix_high_bit = static_cast<uint8_t>(g.pix_size - 1);
  return true;
}

int Analyze_Read_Header_Dimension(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in Analyze_Read_Header_Dimension()");
  const int dims = b.Short(0);
  const int code = b.Short(30);
  r->g2.pix_size = static_cast<uint16_t>(b.Short(32));
  if (!Pixel_Description(code, r)) {
    Error_Fct(window, Flag_Error_Error,
              "    " STYLE_ERROR " Unsupported pixel data type! (val=" STYLE_BLUE "%d" STYLE_BLACK ")", code);
    return 0;
  }
  r->res_x = Reader_Count(b.Short(2));
  r->res_y = Reader_Count(b.Short(4));
  if (dims > 2) r->res_z = Reader_Count(b.Short(6));
  if (dims > 3) r->res_t = Reader_Count(b.Short(8));
  r->g1.dim.x = b.Float(36 + 4);
  r->g1.dim.y = b.Float(36 + 8);
  if (dims > 2) r->g1.dim.z = b.Float(36 + 12);
  if (dims > 3) r->g1.dim.w = b.Float(36 + 16);
  // A negative voxel offset is a gap before every image; a positive one is
  // where the pixels start in the data file.
  const float voxel_offset = b.Float(68);
  if (voxel_offset < 0.0f && voxel_offset > -2.0e9f) {
    r->ima_offset = static_cast<int32_t>(-voxel_offset);
  } else if (voxel_offset >= 1.0f && voxel_offset < 4.0e9f) {
    r->data_offset = static_cast<uint32_t>(voxel_offset);
    r->pixel_offset = r->data_offset;
  }
  r->g2.pix_largest = b.Int(100);
  r->g2.pix_smallest = b.Int(104);

  if (Reader_Listing_On()) {
    const int shown = dims < 0 ? 0 : dims > 7 ? 7 : dims;
    Reader_List_Field(window, Label, "number of dimensions:", "%d", dims);
    for (int i = 1; i <= shown; ++i) {
      char label[32];
      std::snprintf(label, sizeof label, "image dim[%d]:", i);
      Reader_List_Field(window, Label, label, "%d", b.Short(2 * i));
    }
    Reader_List_Field(window, Label, "data type:", "%d", code);
    Reader_List_Field(window, Label, "bits per pixel:", "%d", b.Short(32));
    for (int i = 1; i <= shown; ++i) {
      char label[32];
      std::snprintf(label, sizeof label, "pix dim[%d]:", i);
      Reader_List_Field(window, Label, label, "%.2f", static_cast<double>(b.Float(36 + 4 * i)));
    }
    Reader_List_Field(window, Label, "Voxel offset:", "%.0f", static_cast<double>(voxel_offset));
    Reader_List_Field(window, Label, "calibrated max:", "%.2f", static_cast<double>(b.Float(84)));
    Reader_List_Field(window, Label, "calibrated min:", "%.2f", static_cast<double>(b.Float(88)));
    Reader_List_Field(window, Label, "max pixel value:", "%d", b.Int(100));
    Reader_List_Field(window, Label, "min pixel value:", "%d", b.Int(104));
  }
  return 1;
}

int Analyze_Read_Header_History(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in Analyze_Read_Header_History()");
  if (!Reader_Fill_Text(&r->g1.study_comment, b.Text(0, 80), "ima->g1.study_comment")) return 0;
  int orientation = b.Byte(104);
  if (orientation >= '0' && orientation <= '9') orientation -= '0';
  if (orientation >= 0 && orientation <= 5) {
    const Orientation& o = Orientations[orientation % 3];
    r->image_type = o.scan_type;
    r->g1.orient_row = o.row;
    r->g1.orient_col = o.col;
    // Analyze stores the bottom row first.
    if (orientation < 3) r->flags |= Image_Flag_Mirror_Y;
  }
  (void)Reader_Name_Area(&r->g3.physician_name, b.At(105, 10), 10);
  if (!Reader_Fill_Text(&r->g3.patient_ID, b.Text(135, 10), "ima->g3.patient_ID")) return 0;

  if (Reader_Listing_On()) {
    Reader_List_Field(window, Label, "orientation:", "%s",
                      orientation >= 0 && orientation <= 5 ? Orientation_Names[orientation] : "?");
    const struct {
      const char* label;
      std::size_t offset, width;
    } texts[] = {{"description:", 0, 80},  {"aux file:", 80, 24},  {"originator:", 105, 10},
                 {"genrated:", 115, 10},   {"scan num:", 125, 10}, {"patient id:", 135, 10},
                 {"exp date:", 145, 10},   {"exp time:", 155, 10}};
    for (const auto& t : texts)
      Reader_List_Field(window, Label, t.label, "%s", std::string(b.Text(t.offset, t.width)).c_str());
  }
  return 1;
}

}  // namespace

int Analyze_Read_Header(Message_Owner window, Kest_Image* r) {
  const int order = r->format == Image_Format_Id::Analyze ? 1 : 0;
  Reader_Begin(window, r, "Analyze_Read_Header", "OT", order);
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Analyze", "ima->g4.manufacturer")) return 0;

  Reader_Input input(window, Analyze_Module);
  if (!input.Open(r)) return 0;
  Header_Block key, dimension, history;
  if (!input.Read_Block(Key_Size, order, &key) || !Analyze_Read_Header_Key(window, key, r)) return 0;
  if (!input.Read_Block(Dimension_Size, order, &dimension) ||
      !Analyze_Read_Header_Dimension(window, dimension, r))
    return 0;
  if (!input.Read_Block(History_Size, order, &history) ||
      !Analyze_Read_Header_History(window, history, r))
    return 0;

  std::string data_file;
  if (!Reader_Companion_With_Extension(window, r, ".img", &data_file) ||
      !Reader_Set_Data_File(r, data_file))
    return 0;
  // The header states both when its size field, read in the order the format
  // id names, is the header's size (what detection tells the two orders by):
  // that fixes the byte order, and the data type the sign. A header read in
  // an order given by the caller that its size field contradicts states
  // nothing.
  if (static_cast<uint32_t>(key.Int(0)) == input.size())
    Reader_Order_Stated(r);
  else
    r->flags |= Image_Flag_Order_Trusted;
  return 1;
}
