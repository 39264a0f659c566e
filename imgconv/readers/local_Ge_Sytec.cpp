// GE Sytec CT images: a 5,820-byte big-endian header, then one frame of
// pixels read by the generic raw reader.
#include <cstdint>
#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_dates.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

// Reads the fixed-size header into one block and copies values from fixed byte offsets into the
// image record. GE_Sytec_Read_Header sets the maker texts, loads the block and notes where the
// pixels begin, then GE_Sytec_Read_Header_2 does the field work. List prints many of the same
// offsets for the user but changes nothing in the image, so a moved offset has to be changed in
// both places. No pixels are read here; the pixel layout and pixel_offset are left in the record
// for a later step.
constexpr char Ge_Sytec_Module[] = "local_Ge_Sytec";
constexpr std::size_t Header_Size = 5820;

// The copy gives the fixed-width text a terminating zero, which the %s in the listing relies on.
std::string Area(const Header_Block& b, uint64_t offset, std::size_t width) { return std::string(b.Text(offset, width)); }

// Three consecutive floats take 12 bytes; the fourth component is set to 0, so it drops out of
// differences between points.
Vector_4 Point(const Header_Block& b, uint64_t offset) {
  return Vector_4(b.Float(offset), b.Float(offset + 4), b.Float(offset + 8), 0.0f);
}

// The direction from `a` to `to`, normalised, its y negated.
Vector_4 Direction(const Vector_4& a, const Vector_4& to) {
  // Flipping y after normalising keeps the length at 1: from (0, 0, 0) to (0, 10, 0) the result is
  // (0, -1, 0).
  Vector_4 d = to - a;
  d = d.normalise();
  d.y = -d.y;
  return d;
}

void List(Message_Owner window, const Header_Block& b) {
  // Leaves before any text is built when listing is off.
  if (!Reader_Listing_On()) return;
  Reader_List(window, STYLE_BLACK STYLE_BOLD "------ ------ Header Sytec------ ------");
  Reader_List(window, "Date of study:   " STYLE_BLACK "%s", Reader_Clock_Text(b.Int(328)).c_str());
  Reader_List(window, "study desc:      " STYLE_BLACK "%s", Area(b, 402, 40).c_str());
  Reader_List(window, "modality:        " STYLE_BLACK "%s", Area(b, 425, 4).c_str());
  Reader_List(window, "Date of serie:   " STYLE_BLACK "%s", Reader_Clock_Text(b.Int(1172)).c_str());
  Reader_List(window, "serie desc:      " STYLE_BLACK "%s", Area(b, 1176, 40).c_str());
  Reader_List(window, "Date of image:   " STYLE_BLACK "%s", Reader_Clock_Text(b.Int(2204)).c_str());
  Reader_List(window, "Patient Name:    " STYLE_BLACK "%s", Area(b, 217, 24).c_str());
  Reader_List(window, "Patient ID:      " STYLE_BLACK "%s", Area(b, 204, 12).c_str());
  Reader_List(window, "Exam  number:    " STYLE_BLACK "%-d", b.Short(2192));
  Reader_List(window, "Serie number:    " STYLE_BLACK "%-d", b.Short(2194));
  Reader_List(window, "Image number:    " STYLE_BLACK "%-d", b.Short(2196));
  // Only codes 1 and 3 print a scan type, and the orientation code is looked at for scouts alone.
  const int16_t scan = b.Short(1124);
  if (scan == 1) Reader_List(window, "San type:         " STYLE_BLACK " Axial");
  if (scan == 3) {
    Reader_List(window, "San type:        " STYLE_BLACK "  Scout");
    const int16_t orient = b.Short(2310);
    if (orient == 1) Reader_List(window, "Orientation:      " STYLE_BLACK " ap");
    if (orient == 2) Reader_List(window, "Orientation:      " STYLE_BLACK " lateral");
  }
  Reader_List(window, "Serie start:      " STYLE_BLACK "%-.2f mm", b.Float(1280));
  Reader_List(window, "Serie end:        " STYLE_BLACK "%-.2f mm", b.Float(1288));
  Reader_List(window, "Table position:   " STYLE_BLACK "%-.2f mm", b.Float(2316));
  Reader_List(window, "Image thickness:  " STYLE_BLACK "%-.2f mm", b.Float(2212));
  Reader_List(window, "Field of view:    " STYLE_BLACK "%-.2f mm", b.Float(2220));
  Reader_List(window, "scan duration:    " STYLE_BLACK "%-.2f sec", b.Float(2208));
  Reader_List(window, "Image dim x:      " STYLE_BLACK "%-.2f mm", b.Float(2228));
  Reader_List(window, "Image dim y:      " STYLE_BLACK "%-.2f mm", b.Float(2232));
  Reader_List(window, "Image x pix size: " STYLE_BLACK "%-.4f mm", b.Float(2236));
  Reader_List(window, "Image y pix size: " STYLE_BLACK "%-.4f mm", b.Float(2240));
  Reader_List(window, "window width:     " STYLE_BLACK "%-d", b.Int(3264));
  Reader_List(window, "window level:     " STYLE_BLACK "%-d", b.Int(3268));
  Reader_List(window, "Slice center X:  " STYLE_BLACK "%-.2f mm", b.Float(2320));
  Reader_List(window, "Slice center Y:  " STYLE_BLACK "%-.2f mm", b.Float(2324));
  Reader_List(window, "Slice center Z:  " STYLE_BLACK "%-.2f mm", b.Float(2328));
  Reader_List(window, "Gantry Tilt:     " STYLE_BLACK "%-.2f deg", b.Float(2416));
  Reader_List(window, STYLE_BLACK STYLE_BOLD "------ ------ ------ ------ ------");
}

// One count of seconds supplies both the date and the time. The results are dropped, so a value
// that cannot be converted does not stop the header from loading.
void Date_Time(int64_t seconds, Kestrovane_Date* date, Kestrovane_Time* time) {
  (void)Make_Kest_Date(date, seconds);
  (void)Make_Kest_Time(time, seconds);
}

int GE_Sytec_Read_Header_2(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_Sytec_Read_Header_2()");
  // The listing comes before any field is filled, so it is printed even when a later text copy
  // fails.
  List(window, b);
  // The modality is fixed here; the text at offset 425 is only listed and never decides it.
  r->modality = Kest_Image_From_Modality_Str("CT");
  r->res_x = Reader_Count(b.Short(2216));
  r->res_y = Reader_Count(b.Short(2218));
  r->g2.pix_samples = 1;
  // One bit count sets the stored size, the allocated size and the high bit, which is counted from
  // 0: 16 bits give a high bit of 15.
  const int32_t bits = b.Int(3256);
  r->g2.pix_store = r->g2.pix_size = static_cast<uint16_t>(bits);
  r->g2.pix_signed = 1;
  // The fill is negative, which fits the signed pixels declared just above.
  r->g2.pix_fill = -1500;
  r->g2.pix_high_bit = static_cast<uint8_t>(bits - 1);
  r->g2.rescale_intercept = -1024.0f;

  // A failed text copy ends the read with 0 and leaves the fields set so far in the record. The
  // patient name is the exception, as its result is ignored.
  if (!Reader_Fill_Text(&r->g3.hospital_name, b.Text(126, 32), "ima->g3.hospital_name")) return 0;
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(217, 24), 24);
  if (!Reader_Fill_Text(&r->g3.patient_ID, b.Text(204, 12), "ima->g3.patient_ID") ||
      !Reader_Fill_Text(&r->g1.study_comment, b.Text(402, 40), "ima->g1.study_comment") ||
      !Reader_Fill_Text(&r->g1.series_comment, b.Text(1176, 40), "ima->g1.series_comment") ||
      !Reader_Fill_Text(&r->g4.anatomical_reference, b.Text(1240, 40), "ima->g4.anatomical_reference"))
    return 0;

  Date_Time(b.Int(328), &r->g1.study_date, &r->g1.study_time);
  Date_Time(b.Int(1172), &r->g1.series_date, &r->g1.series_time);
  Date_Time(b.Int(2204), &r->g1.image_date, &r->g1.image_time);

  r->g1.study_num = b.Short(2192);
  r->g1.series_num = b.Short(2194);
  r->g1.image_num = b.Short(2196);
  r->g1.org = Vector_4(b.Float(2320), b.Float(2324), b.Float(2328), 0.0f);
  r->g1.fov.x = b.Float(2228);
  r->g1.fov.y = b.Float(2232);
  r->g1.dim.x = b.Float(2236);
  r->g1.dim.y = b.Float(2240);
  r->g1.thick.z = b.Float(2212);
  r->g3.patient_posture = 1;
  r->g3.patient_entry = 16;

  // The three points lie 12 bytes apart at 2344, 2356 and 2368. The middle one is the shared
  // origin: the horizontal direction runs from it to the first point, the vertical one to the
  // last.
  const Vector_4 a = Point(b, 2356);
  // The flags are added with OR so that those already set on the image survive.
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  r->g1.orient_h = Direction(a, Point(b, 2344));
  r->g1.orient_v = Direction(a, Point(b, 2368));

  // Any code other than 1 or 3 leaves image_type as it was before the call.
  const int16_t scan = b.Short(1124);
  if (scan == 1) r->image_type = Image_Type_Axial;
  if (scan == 3) r->image_type = Image_Type_Scout;
  r->g4.table_pos = b.Float(2316);
  r->g4.scan_time = b.Float(2208);
  r->g4.gantry_tilt = b.Float(2416);
  r->g4.recon_diameter = b.Float(2220);
  // The header holds these two as integers, unlike the floats around them, so they must be read
  // with Int and then converted.
  r->g4.kvp = static_cast<float>(b.Int(2408));
  r->g4.tube_current = static_cast<float>(b.Int(2412));
  return 1;
}

}  // namespace

int GE_Sytec_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "GE_Sytec_Read_Header", nullptr, 1);
  // The maker and model are set before the file is opened, so they remain in the record even if
  // opening or reading fails.
  if (!Reader_Fill_Text(&r->g4.manufacturer, "GE", "ima->g4.manufacturer") ||
      !Reader_Fill_Text(&r->g4.model, "Sytec", "ima->g4.model"))
    return 0;
  Reader_Input input(window, Ge_Sytec_Module);
  Header_Block b;
  // A header that cannot be read in full as one block ends the call here, before any offset is
  // looked up in it.
  if (!input.Open(r) || !input.Read_Block(Header_Size, 1, &b)) return 0;
  // The position is taken straight after the header block, because that is where the pixels start;
  // another read in between would shift it.
  r->pixel_offset = static_cast<uint32_t>(input.Tell());
  return GE_Sytec_Read_Header_2(window, b, r) != 0 ? 1 : 0;
}
