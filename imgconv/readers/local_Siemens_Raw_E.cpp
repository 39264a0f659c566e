// Siemens SOMATOM PLUS 4 raw CT: an 8192-byte big-endian header, IEEE
// doubles, NUL-ended texts; the pixels right after it.
#include <cstdint>
#include <string>
#include <string_view>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/siemens_raw.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/values.h"

namespace {

constexpr char Siemens_Raw_E_Module[] = "local_Siemens_Raw_E";

// The digits of a file name up to its first '-', at most `limit` of them
// (a longer run is cut).
std::string Digits_Before_Dash(const char* name, std::size_t limit) {
  std::string digits;
  if (name == nullptr) return digits;
  // Other characters are skipped and do not reject the name: "CT12a3-4" gives "123". The loop ends
  // at the dash, at the end of the name or once the limit is reached, whichever comes first.
  for (const char* p = name; *p != '\0' && *p != '-' && digits.size() < limit; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  return digits;
}

// Both the size of the header read and the place where the pixels start.
constexpr std::size_t Plus4_Block = 8192;

// A NUL-ended text of the block starting at `offset`, cut at the block's end.
std::string_view Tail_Text(const Header_Block& b, std::size_t offset) {
  // The test comes before the subtraction because the sizes are unsigned: an offset past the end
  // would wrap to a huge length. Such an offset gives an empty text.
  return offset < b.size() ? b.Text(offset, b.size() - offset) : std::string_view{};
}

// Copies the texts out of the block, lists the header, then stores it in the image. The listing
// shows the header's own values, so it is complete even if a later fill fails; such a failure
// returns 0 and leaves the fields stored before it in place.
int Siemens_SomatomPlus4_Decode(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  const std::string hospital(Tail_Text(b, 157)), study_comment(Tail_Text(b, 292)), model(Tail_Text(b, 333));
  // These two have fixed widths and touch: the date's 8 characters end at 434, where the time
  // begins. Read up to a NUL, the date could run on into the time.
  const std::string date(b.Text(426, 8)), time(b.Text(434, 6));
  const std::string patient(Tail_Text(b, 1024)), patient_id(Tail_Text(b, 1051)), series_comment(Tail_Text(b, 1280));
  const std::string anatomy(Tail_Text(b, 5424));
  std::string orientation[6];
  // Six labels of four characters, from 5152 to 5172. All are listed, but only the first two
  // decide the orientation below.
  for (int i = 0; i < 6; ++i) orientation[i] = std::string(b.Text(5152 + 4 * i, 4));

  Reader_List_Title(window, "------ SIEMENS SOMATOM PLUS 4 raw ------");
  Reader_List_Field(window, 20, "Hosital", "%s", hospital.c_str());
  Reader_List_Field(window, 20, "Contrast ?", "%s", std::string(Tail_Text(b, 238)).c_str());
  Reader_List_Field(window, 20, "Study Comment", "%s", study_comment.c_str());
  Reader_List_Field(window, 20, "Date (YYYYMMDD)", "%s", date.c_str());
  Reader_List_Field(window, 20, "Time (HHMMSS)", "%s", time.c_str());
  Reader_List_Field(window, 20, "Patient Name", "%s", patient.c_str());
  Reader_List_Field(window, 20, "Patient ID", "%s", patient_id.c_str());
  Reader_List_Field(window, 20, "Series Comment", "%s", series_comment.c_str());
  Reader_List_Field(window, 20, "Slice Thickness", "%g", b.Double(1800));
  Reader_List_Field(window, 20, "Gantry Tilt", "%g", b.Double(1864));
  Reader_List_Field(window, 20, "series number", "%d", b.Int(4100));
  Reader_List_Field(window, 20, "image number", "%d", b.Int(4108));
  Reader_List_Field(window, 20, "x pos", "%g", b.Double(4112));
  Reader_List_Field(window, 20, "y pos", "%g", b.Double(4120));
  Reader_List_Field(window, 20, "z pos", "%g", b.Double(4128));
  Reader_List_Field(window, 20, "inc?", "%g", b.Double(4136));
  Reader_List_Field(window, 20, "vert. dir x", "%g", b.Double(4160));
  Reader_List_Field(window, 20, "vert. dir y", "%g", b.Double(4168));
  Reader_List_Field(window, 20, "vert. dir z", "%g", b.Double(4176));
  Reader_List_Field(window, 20, "Table pos", "%g", b.Double(4184));
  Reader_List_Field(window, 20, "FOV Horiz", "%g", b.Double(4992));
  Reader_List_Field(window, 20, "FOV Vert", "%g", b.Double(5000));
  Reader_List_Field(window, 20, "Orientation", "%s %s %s %s %s %s", orientation[0].c_str(), orientation[1].c_str(),
                    orientation[2].c_str(), orientation[3].c_str(), orientation[4].c_str(), orientation[5].c_str());
  Reader_List_Field(window, 20, "Nb colums", "%d", b.Int(5340));
  Reader_List_Field(window, 20, "Nb rows", "%d", b.Int(5344));
  Reader_List_Field(window, 20, "Anatomical ref", "%s", anatomy.c_str());

  (void)Make_Kest_Date(&r->g1.image_date, date.c_str(), "yyyymmdd");
  (void)Make_Kest_Time(&r->g1.image_time, time.c_str(), "hhmmss");
  r->g1.thick.z = static_cast<float>(b.Double(1800));
  r->g1.org.x = static_cast<float>(b.Double(4112));
  r->g1.org.y = static_cast<float>(b.Double(4120));
  r->g1.org.z = static_cast<float>(b.Double(4128));
  r->g1.fov.x = static_cast<float>(b.Double(4992));
  r->g1.fov.y = static_cast<float>(b.Double(5000));
  r->g4.table_pos = static_cast<float>(b.Double(4184));

  // For an image from a file the study number comes from its name, not from the header. The text
  // is replaced even when the name holds no digits before the dash.
  if (r->source == Image_Source_File &&
      !Reader_Replace_Text(&r->g1.study_ID, Digits_Before_Dash(r->name, Siemens_Study_Id_Digits), "ima->g1.study_ID"))
    return 0;
  r->g1.series_num = b.Int(4100);
  r->g1.image_num = b.Int(4108);
  if (!Reader_Fill_Text(&r->g4.model, model, "ima->g4.model") ||
      !Reader_Fill_Text(&r->g3.hospital_name, hospital, "ima->g3.hospital_name"))
    return 0;
  (void)Make_Kest_Name_From_Buf(&r->g3.patient_name, "%-s", patient.c_str(), Name_Mode_Auto);
  if (!Reader_Fill_Text(&r->g3.patient_ID, patient_id, "ima->g3.patient_ID")) return 0;
  r->g4.gantry_tilt = static_cast<float>(b.Double(1864));
  if (!Reader_Fill_Text(&r->g1.study_comment, study_comment, "ima->g1.study_comment") ||
      !Reader_Fill_Text(&r->g1.series_comment, series_comment, "ima->g1.series_comment"))
    return 0;
  r->res_x = static_cast<uint16_t>(b.Int(5340));
  r->res_y = static_cast<uint16_t>(b.Int(5344));
  if (!Reader_Fill_Text(&r->g4.anatomical_location, anatomy, "ima->g4.anatomical_location")) return 0;

  // Edge letters: the first of the top edge, the second of the left edge.
  const auto first = [](const std::string& s) { return s.empty() ? '\0' : s[0]; };
  // An unknown or missing letter gives 0, and the edge then keeps the value it had.
  if (const uint8_t top = Siemens_Edge_Of_Letter(first(orientation[0]))) r->g1.orient_col = top;
  if (const uint8_t left = Siemens_Edge_Of_Letter(first(orientation[1]))) r->g1.orient_row = left;
  // Read back from the image, so an edge set earlier still counts when its letter here was
  // unknown.
  const uint8_t top = r->g1.orient_col, left = r->g1.orient_row;
  // One known edge is not enough to orient the image, so the flag waits for both.
  if (top != 0 && left != 0) r->flags |= Image_Flag_Edge_Labels;
  // True when the top or the left edge is one of the two given sides; the order of the edges does
  // not matter.
  const auto either = [&](uint8_t a, uint8_t c) { return top == a || top == c || left == a || left == c; };
  // Head or feet on an edge means the picture runs along the body, which for this format is a
  // scout view. Head at the top with anterior at the left is sagittal; head at the top with the
  // patient's right at the left is coronal. Anterior at the top with right at the left names
  // neither head nor feet and is axial.
  if (either(Edge_Head, Edge_Feet))
    r->image_type = either(Edge_Posterior, Edge_Anterior) ? Image_Type_Sagittal | Image_Type_Scout
                                                : Image_Type_Coronal | Image_Type_Scout;
  else
    r->image_type = Image_Type_Axial;

  Siemens_Twelve_Bits_In_Sixteen(r);
  r->g2.pix_signed = 0;
  // The stored numbers are unsigned, so the CT scale is shifted back on reading: a stored 1024
  // stands for 0 and a stored 0 for -1024.
  r->g2.rescale_intercept = -1024.0f;
  r->g2.rescale_slope = 1.0f;
  return 1;
}

}  // namespace

// Prepares the image as CT, reads the header block and hands it to Siemens_SomatomPlus4_Decode,
// whose result it returns. A file that cannot be opened, or is too short for the 8192 bytes, stops
// before any header field is stored.
int Siemens_SomatomPlus4_Read_Header(Message_Owner window, Kest_Image* r) {
  if (!Siemens_Begin(window, r, "Siemens_SomatomPlus4_Read_Header", "CT", 1)) return 0;
  Reader_Input input(window, Siemens_Raw_E_Module);
  Header_Block block;
  if (!input.Open(r) || !input.Read_Block(Plus4_Block, 1, &block)) return 0;
  // The offset is a constant of the format, so it is set without waiting for the decoded header.
  r->pixel_offset = static_cast<uint32_t>(Plus4_Block);
  return Siemens_SomatomPlus4_Decode(window, block, r);
}
