// GE Signa 3 MR images: eight header blocks (14,336 bytes, study, series
// and image blocks among them; floats in the Data General encoding), then
// one frame of 12-bit pixels in big-endian 16-bit words.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Ge_Signa_3_Module[] = "local_Ge_Signa_3";
// Sizes in file order. The starts add up from them, so the study block (index 2) begins at 3072,
// the series block at 4096 and the image block at 5120.
constexpr std::size_t Blocks[] = {2048, 1024, 1024, 1024, 1024, 2048, 5120, 1024};
// Sum of the eight sizes in Blocks, so both must change together.
constexpr uint32_t Pixel_Offset = 14336;
constexpr char Title_Format[] = STYLE_BOLD STYLE_BLACK "%s" STYLE_NORMAL STYLE_BLUE;

// Header fields have a fixed width and need not end in a zero byte, so the field is copied into a
// string that does. The temporary lives until the end of the full expression, which is why c_str()
// can go straight into a listing call.
std::string Raw(const Header_Block& b, uint64_t offset, std::size_t width) { return std::string(b.Text(offset, width)); }
// atoi skips leading blanks and stops at the first character that is not a digit: " 12 " gives 12,
// and a blank field gives 0.
int Decimal(const Header_Block& b, uint64_t offset, std::size_t width) { return std::atoi(Raw(b, offset, width).c_str()); }

// Turns a code into its name by position in the list. A negative code or one past the end gives an
// empty string, so the listing shows the label alone. The result points at a literal and outlives
// the list.
const char* Named(int value, std::initializer_list<const char*> names) {
  return value >= 0 && value < static_cast<int>(names.size()) ? names.begin()[value] : "";
}

// Lists the study block, then stores it. Date and time occur twice: the text forms at 78 and 94
// are only listed, while the stored values come from the binary words at 88 to 92 and 102 to 106,
// with 1900 added to the year (89 gives 1989). Only a text that cannot be stored makes the result
// 0; the outcomes of name, age, date and time are dropped.
int GE_SIGNA_3_Read_Header_Study(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_3_Read_Header_Study()");
  Reader_List(window, Title_Format, "----- GE Signa_3 Study header -----");
  Reader_List(window, STYLE_BLACK "Study number:" STYLE_BLUE "   %-5.5s", Raw(b, 64, 5).c_str());
  Reader_List(window, STYLE_BLACK "Date of study:" STYLE_BLUE "  %-9.9s", Raw(b, 78, 9).c_str());
  Reader_List(window, STYLE_BLACK "Time of study:" STYLE_BLUE "  %-8.8s", Raw(b, 94, 8).c_str());
  Reader_List(window, STYLE_BLACK "Patient Name:" STYLE_BLUE "   %-32.32s", Raw(b, 108, 32).c_str());
  Reader_List(window, STYLE_BLACK "Patient ID:" STYLE_BLUE "     %-12.12s", Raw(b, 140, 12).c_str());
  Reader_List(window, STYLE_BLACK "Patient age:" STYLE_BLUE "    %-3.3s", Raw(b, 156, 3).c_str());
  Reader_List(window, STYLE_BLACK "Patient sex:" STYLE_BLUE "    %1.1s", Raw(b, 160, 1).c_str());
  r->g1.study_num = Decimal(b, 64, 5);
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(108, 32), 32);
  if (!Reader_Fill_Text(&r->g3.patient_ID, b.Text(140, 12), "ima->g3.patient_ID")) return 0;
  // A named string, because the age call takes a writable pointer to terminated text.
  std::string age = Raw(b, 156, 3);
  (void)Image_Header_Patient_Age(r, age.data());
  // A zero byte means no sex was entered and leaves the field as it was; a lower-case 'f' is
  // stored as 'F'.
  if (b.Byte(160) != 0) r->g3.patient_sex = static_cast<char>(std::toupper(b.Byte(160)));
  (void)Make_Kest_Date(&r->g1.image_date, b.Short(92) + 1900, b.Short(90), b.Short(88));
  (void)Make_Kest_Time(&r->g1.image_time, b.Short(102), b.Short(104), b.Short(106));
  // The study fills comments[0] and the series parser comments[1], so the two do not overwrite
  // each other.
  if (!Reader_Fill_Text(&r->g1.study_comment, b.Text(262, 60), "ima->g1.study_comment") ||
      !Reader_Fill_Text(&r->g3.comments[0], b.Text(322, 120), "ima->g3.comments[0]"))
    return 0;
  return 1;
}

// Lists the series block, then stores it. A code outside its known range leaves the matching image
// field untouched, so defaults set by the caller stay in force. The result is 0 only when a text
// cannot be stored.
int GE_SIGNA_3_Read_Header_Serie(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_3_Read_Header_Serie()");
  // These codes are read once as signed values, since both the listing and the stores below use
  // them; the range tests must therefore reject negatives too.
  const int16_t series_type = b.Short(224), coil = b.Short(226), plane = b.Short(276), mode = b.Short(294);
  const int16_t posture = b.Short(318), entry = b.Short(320);
  Reader_List(window, Title_Format, "----- GE Signa_3 Serie header -----");
  Reader_List(window, STYLE_BLACK "Serie number:  " STYLE_BLUE " %-3.3s", Raw(b, 62, 3).c_str());
  Reader_List(window, STYLE_BLACK "Serie desc.:   " STYLE_BLUE " %-60.60s", Raw(b, 104, 60).c_str());
  Reader_List(window, STYLE_BLACK "               " STYLE_BLUE " %-60.60s", Raw(b, 164, 60).c_str());
  Reader_List(window, STYLE_BLACK "Serie type:" STYLE_BLUE "%s",
              Named(series_type, {"     normal", "     screen save", "     composite"}));
  Reader_List(window, STYLE_BLACK "Coil type:" STYLE_BLUE "      %d", coil);
  Reader_List(window, STYLE_BLACK "Coil name:" STYLE_BLUE "      %-16.16s", Raw(b, 228, 16).c_str());
  Reader_List(window, STYLE_BLACK "Contrast desc.:" STYLE_BLUE " %d", b.Short(244));
  // Five names are listed but Planes below holds four types: a screen save (4) is named here and
  // does not change image_type.
  Reader_List(window, STYLE_BLACK "Plane type:" STYLE_BLUE "%s",
              Named(plane, {"     axial", "     sagittal", "     coronal", "     oblique", "     screen save"}));
  Reader_List(window, STYLE_BLACK "Image mode:" STYLE_BLUE "%s",
              Named(mode, {"     2D single", "     2D multiple", "     3D volume", "     cine", "     spectroscopy"}));
  Reader_List(window, STYLE_BLACK "Field strength:" STYLE_BLUE " %d", b.Short(296));
  Reader_List(window, STYLE_BLACK "Pulse sequence:" STYLE_BLUE " %d", b.Short(298));
  Reader_List(window, STYLE_BLACK "Field Of View:" STYLE_BLUE "  %f", b.Float2(302));
  Reader_List(window, STYLE_BLACK "Center:         R+L- =" STYLE_BLUE " %f", b.Float2(306));
  Reader_List(window, STYLE_BLACK "                A+P- =" STYLE_BLUE " %f", b.Float2(310));
  Reader_List(window, STYLE_BLACK "                S+I- =" STYLE_BLUE " %f", b.Float2(314));
  Reader_List(window, STYLE_BLACK "Orientation:" STYLE_BLUE "%s",
              Named(posture, {"    supine", "    prone", "    Lt", "    Rt"}));
  Reader_List(window, STYLE_BLACK "Position:" STYLE_BLUE "%s", Named(entry, {"       head first", "       feet first"}));
  Reader_List(window, STYLE_BLACK "Scan matrix X:" STYLE_BLUE "  %d", b.Short(398));
  Reader_List(window, STYLE_BLACK "Scan matrix Y:" STYLE_BLUE "  %d", b.Short(400));
  Reader_List(window, STYLE_BLACK "Image matrix:" STYLE_BLUE "   %d", b.Short(402));

  r->g1.series_num = Decimal(b, 62, 3);
  if (!Reader_Fill_Text(&r->g1.series_comment, b.Text(104, 60), "ima->g1.series_comment") ||
      !Reader_Fill_Text(&r->g3.comments[1], b.Text(164, 60), "ima->g3.comments[1]"))
    return 0;
  // The longest text is "surface", a blank and 16 characters, 24 in all, so the buffer has ample
  // room.
  char coil_text[128];
  // A known coil type goes before the name, so type 1 with the name "QD" gives "body QD" padded
  // with blanks; any other type stores the name alone.
  if (coil >= 0 && coil <= 2)
    std::snprintf(coil_text, sizeof coil_text, "%s %-16.16s", Named(coil, {"head", "body", "surface"}),
                  Raw(b, 228, 16).c_str());
  else
    std::snprintf(coil_text, sizeof coil_text, "%-16.16s", Raw(b, 228, 16).c_str());
  if (!Reader_Replace_Text(&r->g4.mr.receiving_coil, coil_text, "ima->g4.mr.receiving_coil")) return 0;
  static constexpr uint16_t Planes[] = {Image_Type_Axial, Image_Type_Sagittal, Image_Type_Coronal,
                                        Image_Type_Oblique};
  // Outside 0 to 3 the axial type set by GE_SIGNA_3_Read_Header stays.
  if (plane >= 0 && plane <= 3) r->image_type = Planes[plane];
  // Listed raw above but stored divided by 10000: 15000 becomes 1.5.
  r->g4.mr.field_strength = static_cast<float>(b.Short(296)) / 10000.0f;
  // Head first (0) is stored as 16 and feet first (1) as 32, the same values the Signa 4 series
  // parser stores.
  if (entry == 0 || entry == 1) r->g3.patient_entry = entry == 0 ? 16 : 32;
  // The file counts postures from 0 and the image from 1: supine 0 becomes 1, and Rt 3 becomes 4.
  if (posture >= 0 && posture <= 3) r->g3.patient_posture = static_cast<uint8_t>(posture + 1);
  if (!Reader_Fill_Text(&r->g4.anatomical_reference, b.Text(322, 32), "ima->g4.anatomical_reference")) return 0;
  // The header holds one matrix size, so the picture is square.
  r->res_x = r->res_y = Reader_Count(b.Short(402));
  r->g1.org.x = b.Float2(306);
  r->g1.org.y = b.Float2(310);
  // Added, not assigned: the final z is built from this centre and the image location that
  // GE_SIGNA_3_Read_Header_Image adds. A plain assignment in either place could lose the other
  // part.
  r->g1.org.z += b.Float2(314);
  // One field serves both sides of the field of view and the reconstruction diameter.
  r->g1.fov.x = r->g1.fov.y = r->g4.recon_diameter = b.Float2(302);
  return 1;
}

// Lists the image block, then stores it, and sets the pixel layout, which is fixed for this
// format. It has no step that can fail and returns 1 so that it fits the caller's chain.
int GE_SIGNA_3_Read_Header_Image(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_3_Read_Header_Image()");
  Reader_List(window, Title_Format, "----- GE Signa_3 Image header -----");
  Reader_List(window, STYLE_BLACK "Image number:" STYLE_BLUE "    %-3.3s", Raw(b, 88, 3).c_str());
  Reader_List(window, STYLE_BLACK "Image location:" STYLE_BLUE "%f", b.Float2(146));
  Reader_List(window, STYLE_BLACK "Table position:" STYLE_BLUE "%f", b.Float2(150));
  Reader_List(window, STYLE_BLACK "Image thickness:" STYLE_BLUE "%f", b.Float2(154));
  Reader_List(window, STYLE_BLACK "Image spacing:" STYLE_BLUE "%f", b.Float2(158));
  Reader_List(window, STYLE_BLACK "TR:" STYLE_BLUE "%f", b.Float2(164) / 1000.0f);
  Reader_List(window, STYLE_BLACK "TE:" STYLE_BLUE "%f", b.Float2(172) / 1000.0f);
  Reader_List(window, STYLE_BLACK "TI:" STYLE_BLUE "%f", b.Float2(176) / 1000.0f);
  Reader_List(window, STYLE_BLACK "number of echos:" STYLE_BLUE " %d", b.Short(196));
  Reader_List(window, STYLE_BLACK "Echo number:" STYLE_BLUE "     %d", b.Short(198));
  r->g1.image_num = Decimal(b, 88, 3);
  r->g1.org.z += b.Float2(146);
  r->g1.thick.z = b.Float2(154);
  // The header gives the gap between slices, while dim.z is the distance from one slice to the
  // next: gap 2.5 and thickness 5 give 7.5. thick.z must be set first.
  r->g1.dim.z = b.Float2(158) + r->g1.thick.z;
  r->g4.table_pos = b.Float2(150);
  r->g4.scan_time = b.Float2(168);
  // TR, TE and TI are divided by 1000, as in the listing: 500000 becomes 500.
  r->g4.mr.TR = b.Float2(164) / 1000.0f;
  r->g4.mr.TE = b.Float2(172) / 1000.0f;
  r->g4.mr.TI = b.Float2(176) / 1000.0f;
  r->g4.mr.echo_train = b.Short(196);
  r->g4.mr.echo_num = b.Short(198);
  // Pixels take 16-bit words with 12 used bits, the highest being bit 11, unsigned, so values run
  // from 0 to 4095.
  r->g2.pix_store = 16;
  r->g2.pix_size = 12;
  r->g2.pix_high_bit = 11;
  r->g2.pix_signed = 0;
  r->g4.mr.nex = static_cast<float>(b.Short(202));
  // Only the low byte of the word is kept.
  r->g2.compression = static_cast<uint8_t>(b.Short(282) & 0xFF);
  return 1;
}

}  // namespace

// Reads all eight blocks, then hands the study, series and image blocks to their parsers in that
// order. The first failure ends the reading with 0, and fields stored up to then stay in the
// image.
int GE_SIGNA_3_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "GE_SIGNA_3_Read_Header", "MR", 1);
  // Set before the series parser runs, since that one changes the type only for a plane it knows.
  r->image_type = Image_Type_Axial;
  if (!Reader_Fill_Text(&r->g4.manufacturer, "GE", "ima->g4.manufacturer")) return 0;
  Reader_Input input(window, Ge_Signa_3_Module);
  if (!input.Open(r)) return 0;
  Header_Block blocks[8];
  // The blocks are read one after the other from the start of the file, so those that are not
  // parsed must be read too, or the later ones would come from the wrong place. A file that ends
  // within any of them is refused.
  for (int i = 0; i < 8; ++i)
    if (!input.Read_Block(Blocks[i], 1, &blocks[i])) return 0;
  r->pixel_offset = Pixel_Offset;
  if (GE_SIGNA_3_Read_Header_Study(window, blocks[2], r) == 0 || GE_SIGNA_3_Read_Header_Serie(window, blocks[3], r) == 0 ||
      GE_SIGNA_3_Read_Header_Image(window, blocks[4], r) == 0)
    return 0;
  Reader_List(window, "------ ------ ------ ------ ------");
  return 1;
}
