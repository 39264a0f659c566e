// GE Signa 4 suite, exam, series and image headers: much the Signa 5
// fields at other offsets (odd ones too) and widths, the CT and MR parts of
// the image header in one parser. Each parser lists its whole block first,
// then stores.
#include <cstdint>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/ge_signa.h"
#include "imgconv/readers/ge_signa_rows.h"
#include "imgconv/readers/reader_fields.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

using K = Signa_Kind;
using P = Signa_Part;
// Fills the second slot of the offset pair in each row, since the tables below give one offset per
// field.
constexpr int16_t None = Signa_None;
// Shared by the position and the entry checks of the series parser; the number shown is the
// rejected code.
constexpr char Bad_Position[] = "    " STYLE_WARNING " Bad patient position (%d)";

// Names beyond their lists show the label and " (invalid!)".
constexpr Signa_Listing Suite_Exam{24, 0}, Serie{23, 0}, Image{21, 0};

// A row holds the offsets, the kind that decides how the bytes are read, the label, the format
// and, for texts, the width. The width stands in the row twice, as the number and in the format
// ("%-4.4s", 4), and both must change together.
constexpr Signa_Row Suite_Rows[] = {
    {{0, None}, K::Text, "Suite ID:", " %-4.4s", 4},
    {{6, None}, K::Byte, "Disk ID:", " %d"},
    {{7, None}, K::Text, "Product ID:", " %-13.13s", 13},
    {{19, None}, K::Text, "Advantage Version (cre):", " %-2.2s", 2},
    {{21, None}, K::Text, "Advantage Version (cur):", " %-2.2s", 2},
};

// Rows follow the offsets except at the end, where those marked P::CT or P::MR apply to one
// modality only. The age row names just offset 117 although its format prints a number and a unit;
// the unit code lies at 119, where the parser reads it as well.
constexpr Signa_Row Exam_Rows[] = {
    {{0, None}, K::Text, "Suite ID:", " %-4.4s", 4},
    {{7, None}, K::UShort, "Exam number:", " %-d"},
    {{9, None}, K::Text, "Hospital:", " %-32.32s", 32},
    {{81, None}, K::Text, "Patient ID:", " %-12.12s", 12},
    {{93, None}, K::Text, "Patient Name:", " %-25.25s", 25},
    {{117, None}, K::Age, "Patient age:", " %-d %s", 0, Signa_Units},
    {{121, None}, K::Name, "Patient sex:", " %s", 0, Signa_Sex},
    {{123, None}, K::Int, "Patient weight:", " %-d"},
    {{127, None}, K::Name, "Trauma Flag:", " %s", 0, Signa_Trauma},
    {{129, None}, K::History, "Patient History:", "           %-61.61s", 61},
    {{201, None}, K::Clock, "Exam date:", " %s"},
    {{205, None}, K::Text, "Referring Physician:", " %-32.32s", 32},
    {{237, None}, K::Text, "Diagnostic/Radiologist:", " %-32.32s", 32},
    {{269, None}, K::Text, "Operator:", " %-3.3s", 3},
    {{272, None}, K::Text, "Exam Description:", " %-22.22s", 22},
    {{294, None}, K::Text, "Exam Type:", " %-2.2s", 2},
    {{296, None}, K::Name, "Exam Format:", " %s", 0, Signa_Formats},
    {{306, None}, K::Text, "Creator Suite and Host:", " %-7.7s", 7},
    {{314, None}, K::Clock, "Last Change:", " %s"},
    {{320, None}, K::Text, "Memory allocated by:", " %-13.13s", 13},
    {{338, None}, K::Text, "Advantage Version (cre):", " %-2.2s", 2},
    {{340, None}, K::Text, "Advantage Version (cur):", " %-2.2s", 2},
    {{41, None}, K::Name, "Detector Type:", " %s", 0, Signa_Detector, P::CT},
    {{43, None}, K::Int, "Number of cells in det:", " %-d", 0, {}, P::CT},
    {{47, None}, K::Float, "Cell number at Theta:", " %.2f", 0, {}, P::CT},
    {{51, None}, K::Float, "Cell spacing:", " %.2f", 0, {}, P::CT},
    {{55, None}, K::Float, "Distance source-detect.:", " %.2f", 0, {}, P::CT},
    {{59, None}, K::Float, "Distance source-iso:", " %.2f", 0, {}, P::CT},
    {{77, None}, K::Tesla, "Magnet Strength:", " %.2f Tesla", 0, {}, P::MR},
};

// Position and entry are 32-bit codes and so use K::Name_Int, while the series and scan types are
// 16-bit and use K::Name. The parser reads them with the same widths, by Int and Short.
constexpr Signa_Row Serie_Rows[] = {
    {{0, None}, K::Text, "Serie ID:", " %-4.4s", 4},
    {{9, None}, K::Short, "Serie number:", " %-d"},
    {{15, None}, K::Clock, "Serie date:", " %s"},
    {{19, None}, K::Text, "Serie descript:", " %-29.29s", 29},
    {{48, None}, K::Text, "Primary receiver host:", " %-8.8s", 8},
    {{56, None}, K::Text, "Archive host:", " %-8.8s", 8},
    {{64, None}, K::Name, "Serie Type:", " %s", 0, Signa_Serie_Type},
    {{70, None}, K::Name, "Scan Type:", " %s", 0, Signa_Scan_Type},
    {{72, None}, K::Name_Int, "Patient Position:", " %s", 0, Signa_Position},
    {{76, None}, K::Name_Int, "Patient Entry:", " %s", 0, Signa_Entry},
    {{80, None}, K::Text, "Anatomical ref:", " %-3.3s", 3},
    {{86, None}, K::Text, "Scan protocol:", " %-25.25s", 25},
};

constexpr int Wide = -31;  // label, filling and the value's blanks take 31 characters

// CT and MR use the same bytes for different fields: at 189 a CT image has the scout start as a
// float, an MR image the repetition time as an integer. The part mark in the row keeps one from
// being printed as the other. Times are listed here as they stand in the file, in microseconds;
// the parser scales what it stores. A K::Float_Hex format takes two values, the number and its
// bits.
constexpr Signa_Row Image_Rows[] = {
    {{0, None}, K::Text, "Image ID:", " %-4.4s", 4},
    {{11, None}, K::Short, "Image number:", " %-3d"},
    {{17, None}, K::Clock, "Image date:", " %s"},
    {{21, None}, K::Duration, "Duration of scan:", "  %-.2f (sec)", 0, {}, P::Any, Wide},
    {{25, None}, K::Float, "Image thickness:", " %-10.2f"},
    {{29, None}, K::Short, "Image mat size x:", " %-4d"},
    {{31, None}, K::Short, "Image mat size y:", " %-4d"},
    {{33, None}, K::Float, "FOV x (mm):", " %-10.2f"},
    {{37, None}, K::Float, "FOV y (if different):", " %-10.2f"},
    {{41, None}, K::Float, "Image dim x:", " %-10.2f"},
    {{45, None}, K::Float, "Image dim y:", " %-10.2f"},
    {{49, None}, K::Float_Hex, "Pixel size x:", " %-10.5f (0x%08x)"},
    {{53, None}, K::Float_Hex, "Pixel size y:", " %-10.5f (0x%08x)"},
    {{69, None}, K::Text, "IV Contrast Agent:", "  %-17.17s", 17, {}, P::Any, Wide},
    {{84, None}, K::Text, "Oral Contrast Agent:", "  %-17.17s", 17, {}, P::Any, Wide},
    {{103, None}, K::Name, "Image Contrast Mode:", " %s", 0, Signa_Contrast, P::Any, Wide},
    {{111, None}, K::Plane, "Plane Type:", " %s"},
    {{113, None}, K::Float, "Scan spacing (mm):", " %-10.2f"},
    {{117, None}, K::Short, "Image compression:", " %-4d"},
    {{119, None}, K::Name, "Scout Type:", " %s", 0, Signa_Scout},
    {{121, None}, K::Char, "RAS image location:", " %c"},
    {{122, None}, K::Float, "Image location:", " %-10.2f"},
    {{126, None}, K::Float, "Center R coord of plane image:", " %8.2f", 0, {}, P::Any, Wide},
    {{130, None}, K::Float, "Center A coord of plane image:", " %8.2f", 0, {}, P::Any, Wide},
    {{134, None}, K::Float, "Center S coord of plane image:", " %8.2f", 0, {}, P::Any, Wide},
    {{138, None}, K::Float, "Normal R coord:", "  %-.2f", 0, {}, P::Any, Wide},
    {{142, None}, K::Float, "Normal A coord:", "  %-.2f", 0, {}, P::Any, Wide},
    {{146, None}, K::Float, "Normal S coord:", "  %-.2f", 0, {}, P::Any, Wide},
    {{150, None}, K::Float, "R Coord of Top LH Corner:", "  %8.2f", 0, {}, P::Any, Wide},
    {{154, None}, K::Float, "A Coord of Top LH Corner:", "  %8.2f", 0, {}, P::Any, Wide},
    {{158, None}, K::Float, "S Coord of Top LH Corner:", "  %8.2f", 0, {}, P::Any, Wide},
    {{162, None}, K::Float, "R Coord of Top RH Corner:", "  %8.2f", 0, {}, P::Any, Wide},
    {{166, None}, K::Float, "A Coord of Top RH Corner:", "  %8.2f", 0, {}, P::Any, Wide},
    {{170, None}, K::Float, "S Coord of Top RH Corner:", "  %8.2f", 0, {}, P::Any, Wide},
    {{174, None}, K::Float_Hex, "R Coord of Bottom RH Corner:", "  %8.2f, 0x%08x", 0, {}, P::Any, Wide},
    {{178, None}, K::Float_Hex, "A Coord of Bottom RH Corner:", "  %8.2f, 0x%08x", 0, {}, P::Any, Wide},
    {{182, None}, K::Float_Hex, "S Coord of Bottom RH Corner:", "  %8.2f, 0x%08x", 0, {}, P::Any, Wide},
    {{186, None}, K::Text, "Foreign image revision:", "  %-3.3s", 3, {}, P::Any, Wide},
    {{189, None}, K::Float, "Scout start location:", "  %8.2f", 0, {}, P::CT, Wide},
    {{193, None}, K::Float, "Scout end location:", "  %8.2f", 0, {}, P::CT, Wide},
    {{197, None}, K::Float, "Table speed:", "  %8.2f", 0, {}, P::CT, Wide},
    {{201, None}, K::Float, "Table Height:", "  %8.2f", 0, {}, P::CT, Wide},
    {{211, None}, K::Int, "Generator setting:", "  %-d (KVolt)", 0, {}, P::CT, Wide},
    {{215, None}, K::Int, "Generator setting:", "  %-d (MAmp", 0, {}, P::CT, Wide},
    {{219, None}, K::Float, "Gantry Tilt:", "  %-.2f (deg)", 0, {}, P::CT, Wide},
    {{223, None}, K::Int, "Azimuth:", "  %-d (deg)", 0, {}, P::CT, Wide},
    // The field after the azimuth: the tilt's own bytes would only repeat it.
    {{227, None}, K::Float, "Gantry Velocity:", "  %-.2f", 0, {}, P::CT, Wide},
    {{273, None}, K::Scan_Mode, "Scan Type:", "  %s", 0, {}, P::CT, Wide},
    {{301, None}, K::Sfov, "Axial Type:", "  %s", 0, {}, P::CT, Wide},
    {{309, None}, K::Algo, "Recon Algo:", "  %s", 0, {}, P::CT, Wide},
    {{189, None}, K::Int, "Repetition time:  (TR)", "  %-d (usec)", 0, {}, P::MR, Wide},
    {{193, None}, K::Int, "Invertion time:   (TI)", "  %-d (usec)", 0, {}, P::MR, Wide},
    {{197, None}, K::Int, "Echo time:        (TE)", "  %-d (usec)", 0, {}, P::MR, Wide},
    {{201, None}, K::Int, "Second Echo time: (TE2)", "  %-d (usec)", 0, {}, P::MR, Wide},
    {{205, None}, K::Short, "number of echos:", "  %-d", 0, {}, P::MR, Wide},
    {{207, None}, K::Short, "Echo number:", "  %-d", 0, {}, P::MR, Wide},
    {{209, None}, K::Float, "Table Delta:", "  %-.2f", 0, {}, P::MR, Wide},
    {{213, None}, K::Float, "Number of Excitations:", "  %-.2f", 0, {}, P::MR, Wide},
    {{217, None}, K::Name, "Continuous Slices Flag:", "  %s", 0, Signa_No_Yes, P::MR, Wide},
    {{219, None}, K::Short, "Cardiac Heart Rate:", "  %-d (bpm)", 0, {}, P::MR, Wide},
    {{225, None}, K::Float, "Average SAR:", "  %-.2f", 0, {}, P::MR, Wide},
    {{229, None}, K::Float, "Peak SAR:", "  %-.2f", 0, {}, P::MR, Wide},
    {{233, None}, K::Short, "Monitor SAR Flag:", "  %-d", 0, {}, P::MR, Wide},
    {{235, None}, K::Short, "Trigger win:", "  %-d (of R-R interval)", 0, {}, P::MR, Wide},
};

}  // namespace

// Only lists: nothing from the suite block goes into the image, so no image is passed. It returns
// 1 so that it can stand first in the chain of parsers.
int GE_SIGNA_4_Header_Suite(Message_Owner window, const Header_Block& b) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_4_Header_Suite()");
  Signa_Title(window, "------ GE Signa_4 Suite header ------");
  Signa_List_Rows(window, b, 0, Suite_Rows, Suite_Exam, false, nullptr);
  return 1;
}

// Lists the exam block, then stores it. It must run before the series and image parsers, because
// they choose between CT and MR by the modality stored here. The result is 0 when the hospital,
// patient ID or study comment cannot be stored; the outcomes of the name and age calls are
// dropped.
int GE_SIGNA_4_Header_Exam(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_4_Header_Exam()");
  // Taken from the block itself, since r->modality is set only further down. An exam type other
  // than exactly "CT" is handled as MR.
  const bool ct = b.Text(294, 2) == "CT";
  Signa_Title(window, "------ GE Signa_4 Exam header ------");
  // The listing comes before the stores, so the whole block is shown even when a store fails.
  Signa_List_Rows(window, b, 0, Exam_Rows, Suite_Exam, ct, r);
  r->g1.study_num = b.Short(7);
  if (!Reader_Fill_Text(&r->g3.hospital_name, b.Text(9, 32), "ima->g3.hospital_name")) return 0;
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(93, 25), 25);
  if (!Reader_Fill_Text(&r->g3.patient_ID, b.Text(81, 12), "ima->g3.patient_ID")) return 0;
  (void)Reader_Name_Area(&r->g3.physician_name, b.At(205, 32), 32);
  (void)Reader_Name_Area(&r->g3.radiologist_name, b.At(237, 32), 32);
  (void)Signa_Store_Age(r, b.Short(117), b.Short(119));
  if (!Reader_Fill_Text(&r->g1.study_comment, b.Text(272, 22), "ima->g1.study_comment")) return 0;
  r->g3.patient_sex = b.Short(121) == 1 ? 'M' : 'F';
  // Uses the same exam type field at 294 that decided ct above.
  Signa_Store_Modality(r, b, 294);
  // Offset 77 belongs to the magnet only in MR exams, as its row says. The value is divided by
  // 10000, so 15000 becomes 1.5.
  if (!ct) r->g4.mr.field_strength = static_cast<float>(b.Int(77) / 10000.0);
  // As Signa 5 does: the exam date and the weight.
  Signa_Store_Clock(&r->g1.study_date, &r->g1.study_time, b.Int(201));
  // Stored as the header has it, without scaling.
  r->g3.patient_weight = static_cast<float>(b.Int(123));
  return 1;
}

// Lists the series block, then stores it. Unknown position or entry codes give a warning and a 0
// in the image but do not stop the reading; only a text that cannot be stored returns 0.
int GE_SIGNA_4_Header_Serie(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_4_Header_Serie()");
  // Depends on the modality that GE_SIGNA_4_Header_Exam has stored.
  const bool ct = r->modality == Kest_Image_From_Modality_Str("CT");
  Signa_Title(window, "------ GE Signa_4 Serie header ------");
  Signa_List_Rows(window, b, 0, Serie_Rows, Serie, ct, r);
  r->g1.series_num = b.Short(9);
  if (!Reader_Fill_Text(&r->g1.series_comment, b.Text(19, 29), "ima->g1.series_comment") ||
      !Reader_Fill_Text(&r->g3.comments[0], b.Text(86, 25), "ima->g3.comments[0]") ||
      !Reader_Fill_Text(&r->g4.anatomical_reference, b.Text(80, 3), "ima->g4.anatomical_reference"))
    return 0;
  // One 32-bit value at 15 gives both the date and the time.
  Signa_Store_Clock(&r->g1.series_date, &r->g1.series_time, b.Int(15));
  const int scan = b.Short(70);
  // A first setting only: GE_SIGNA_4_Header_Image replaces image_type with the plane bits of the
  // image block. A CT scan type other than 1 or 2 leaves the type as it was.
  if (!ct)
    r->image_type = 0;
  else if (scan == 1)
    r->image_type = Image_Type_Scout;
  else if (scan == 2)
    r->image_type = Image_Type_Axial;
  const int32_t position = b.Int(72), entry = b.Int(76);
  // The file uses one bit per posture and the image a running number, so 1, 2, 4 and 8 become 1,
  // 2, 3 and 4, the numbering the Signa 3 reader uses too.
  switch (position) {
    case 1: r->g3.patient_posture = 1; break;
    case 2: r->g3.patient_posture = 2; break;
    case 4: r->g3.patient_posture = 3; break;
    case 8: r->g3.patient_posture = 4; break;
    default:
      r->g3.patient_posture = 0;
      Error_Fct(window, Flag_Error_Warning, Bad_Position, position);
  }
  // Entry 1 is stored as 16 and 2 as 32.
  if (entry == 1 || entry == 2) {
    r->g3.patient_entry = entry == 1 ? 16 : 32;
  } else {
    r->g3.patient_entry = 0;
    Error_Fct(window, Flag_Error_Warning, Bad_Position, entry);
  }
  return 1;
}

// Lists the image block, then stores what both modalities share, then the MR or the CT part. It
// needs the modality from the exam parser, and its plane type replaces the type the series parser
// set.
int GE_SIGNA_4_Header_Image(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_4_Header_Image()");
  const bool ct = r->modality == Kest_Image_From_Modality_Str("CT");
  Signa_Title(window, "------ GE Signa_4 Image header ------");
  Signa_List_Rows(window, b, 0, Image_Rows, Image, ct, r);
  r->g1.image_num = b.Short(11);
  r->g1.thick.z = b.Float(25);
  // Replaces the matrix that GE_SIGNA_5_Read_Header took from the pixel header.
  r->res_x = b.UShort(29);
  r->res_y = b.UShort(31);
  r->g1.dim.x = b.Float(49);
  r->g1.dim.y = b.Float(53);
  // In CT the scan spacing already is the distance between slices, while in MR it is the gap, so
  // the thickness is added: gap 2.5 and thickness 5 give 7.5. thick.z must be set before.
  r->g1.dim.z = ct ? b.Float(113) : b.Float(113) + r->g1.thick.z;
  // In MR the bytes at 201 hold the second echo time.
  if (ct) r->g4.table_height = b.Float(201);
  Signa_Store_Clock(&r->g1.image_date, &r->g1.image_time, b.Int(17));
  const float duration = b.Float(21);
  // The MR duration is in microseconds and becomes seconds, so 256000000 gives 256; the CT value
  // is kept as it is.
  r->g4.scan_time = ct ? duration : static_cast<float>(duration / 1000000.0);
  r->image_type = Signa_Plane_Bits(b.Short(111));
  // A scout gets its direction from a field of its own. The direction is added as a further bit,
  // so the scout bit stays set; a code other than 1 or 2 adds none.
  if ((r->image_type & Image_Type_Scout) != 0) {
    const int scout = b.Short(119);
    if (scout == 1) r->image_type |= Image_Type_Sagittal;
    if (scout == 2) r->image_type |= Image_Type_Coronal;
  }
  // Offsets of the top left, top right and bottom right corners, each the start of three floats in
  // the order R, A, S.
  Signa_Store_Corners(r, b, 150, 162, 174);
  r->g4.table_pos = b.Float(122);
  // MR ends here, because the offsets read further down hold other fields in MR: 219, the CT
  // gantry tilt, is the heart rate.
  if (!ct) {
    r->g4.mr.echo_train = b.Short(205);
    r->g4.mr.echo_num = b.Short(207);
    // Microseconds in the file, divided by 1000 for the image: 500000 becomes 500.
    r->g4.mr.TR = static_cast<float>(b.Int(189) / 1000.0);
    r->g4.mr.TI = static_cast<float>(b.Int(193) / 1000.0);
    r->g4.mr.TE = static_cast<float>(b.Int(197) / 1000.0);
    return 1;
  }
  r->g4.gantry_tilt = b.Float(219);
  r->g4.kvp = static_cast<float>(b.Int(211));
  r->g4.tube_current = static_cast<float>(b.Int(215));
  // Contrast is stored for CT only, from the mode at 103 and the agent texts at 69 and 84. It is
  // the one store here whose failure makes the parser return 0.
  return Signa_Store_Contrast(r, b, b.Short(103), 69, 84) ? 1 : 0;
}
