// GE CT 9800 single-slice CT images: 512-byte blocks holding a block table,
// global, exam and image headers, an optional image map (the stored width of
// each line) and the pixels in a byte-oriented difference code that the
// image reader decodes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/legacy_codecs.h"
#include "imgconv/readers/reader_dates.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_pixels.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"
#include "support/utilcore/trace_scope.h"

namespace {

// The first 512 bytes give the place and size of each part, and the header reader takes the
// global, exam and image headers from there in turn into one record. If the image header says a
// map is used, the width of each line is kept in the record's storage, which the record owns and
// which has its own copy and free routines. The image reader later decodes the pixels with that
// table. Decoding and the count of expected pixels take their columns from the same Stored_Run, so
// the two can be compared.
constexpr char Ge_CT9800_Module[] = "local_Ge_CT9800";
constexpr char Misplaced_Key[] = "    " STYLE_ERROR " Invalid Image: Misplaced key work \"9800\"";
constexpr char Invalid_Value[] = "    " STYLE_WARNING STYLE_NORMAL " Invalid value for %s (val=%d)";

// One part of the file as the block table gives it.
struct Block {
  // Both in bytes, and signed, because the table's shorts can be negative.
  int64_t offset;
  int64_t size;
};

Block Table_Entry(const Header_Block& t, uint64_t position_at, uint64_t size_at) {
  // An odd position is rounded down and the size is stored less one: position 257 gives 4 × 128 =
  // 512, size 3 gives 4 × 512 = 2048. A size of -1 gives 0, which Read_Part treats as an empty
  // block.
  return {4 * (static_cast<int64_t>(t.Short(position_at)) / 2), (static_cast<int64_t>(t.Short(size_at)) + 1) * 512};
}

// Names a code for the listing, `first` being the code of the first name: 2 with first = 2 picks
// entry 0. A code outside the names gives an empty string, never an index outside the list.
const char* Coded(int value, std::initializer_list<const char*> names, int first = 1) {
  const int i = value - first;
  if (i < 0 || i >= static_cast<int>(names.size())) return "";
  return names.begin()[i];
}

// Speaks only while the listing is on; the value is not changed, and reading goes on.
void Warn(Message_Owner window, const char* what, int value) {
  if (Reader_Listing_On()) Error_Fct(window, Stool_Level_Here(), Invalid_Value, what, value);
}

// Cut to the field's fixed width but not trimmed.
std::string Text(const Header_Block& b, uint64_t offset, std::size_t width) { return std::string(b.Text(offset, width)); }

struct Clock {
  int month, day, year, hour, minute, second;
};

// Six shorts in a row, month first; Date_Time puts the year in front for the record's date.
Clock Clock_At(Message_Owner window, const Header_Block& b, uint64_t at) {
  const Clock c{b.Short(at), b.Short(at + 2), b.Short(at + 4), b.Short(at + 6), b.Short(at + 8), b.Short(at + 10)};
  Error_Fct(window, Level_Trace_2, "month:%d day:%d year:%d H:%d M:%d S:%d", c.month, c.day, c.year, c.hour, c.minute,
            c.second);
  return c;
}

void Date_Time(const Clock& c, Kestrovane_Date* date, Kestrovane_Time* time) {
  (void)Make_Kest_Date(date, c.year, c.month, c.day);
  (void)Make_Kest_Time(time, c.hour, c.minute, c.second);
}

int GE_CT9800_Read_Global_Header(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_CT9800_Read_Global_Header()");
  Reader_List_Title(window, "------ ------ GE CT 9800 Global header ------ ------");
  Reader_List(window, "Revision Code:" STYLE_BLUE "%2.2s", Text(b, 6, 2).c_str());
  Reader_List(window, "File Name:" STYLE_BLUE "%s", Text(b, 32, 14).c_str());
  const Clock c = Clock_At(window, b, 12);
  Date_Time(c, &r->g1.study_date, &r->g1.study_time);
  // The text is made from the record's fields, so it has to follow Date_Time.
  Reader_List(window, "Exam Creation date:" STYLE_BLUE "%s", Time_2_Str(&r->g1.study_date, &r->g1.study_time));
  return 1;
}

// Returns 0 only when a text cannot be stored, which ends the header read. The start and end times
// and the detector data are listed but not kept in the record.
int GE_CT9800_Read_Exam_Header(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_CT9800_Read_Exam_Header()");
  Reader_List_Title(window, "------ ------ GE CT 9800 Exam header ------ ------");
  Reader_List(window, "Revision Code:" STYLE_BLUE "%s", Text(b, 0, 2).c_str());
  Reader_List(window, "CT System Number:" STYLE_BLUE "%d", b.Short(2));
  Reader_List(window, "CT Station ID:" STYLE_BLUE "%d", b.Short(4));
  r->g1.study_num = b.Short(6);
  Reader_List(window, "Exam Number:" STYLE_BLUE "%d", r->g1.study_num);
  Reader_List(window, "Patient ID:" STYLE_BLUE "%s", Text(b, 22, 12).c_str());
  if (!Reader_Fill_Text(&r->g3.patient_ID, b.Text(22, 12), "ima->g3.patient_ID")) return 0;
  Reader_List(window, "Patient Name:" STYLE_BLUE "%s", Text(b, 34, 30).c_str());
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(34, 30), 30);
  Reader_List(window, "Refering Physician:" STYLE_BLUE "%s", Text(b, 64, 30).c_str());
  (void)Reader_Name_Area(&r->g3.physician_name, b.At(64, 30), 30);
  Reader_List(window, "Hospital:" STYLE_BLUE "%s", Text(b, 94, 24).c_str());
  if (!Reader_Fill_Text(&r->g3.hospital_name, b.Text(94, 24), "ima->g3.hospital_name")) return 0;
  Reader_List(window, "Operator Initials:" STYLE_BLUE "%s", Text(b, 148, 4).c_str());
  Reader_List(window, "Exam Description:" STYLE_BLUE "%s", Text(b, 152, 80).c_str());
  if (!Reader_Fill_Text(&r->g1.study_comment, b.Text(152, 80), "ima->g1.study_comment")) return 0;
  Reader_List(window, "Number of scouts:" STYLE_BLUE "%d", b.Short(232));
  const Clock start = Clock_At(window, b, 244);
  Reader_List(window, "Exam Start:" STYLE_BLUE "%s",
              Reader_Clock_Text(start.year, start.month, start.day, start.hour, start.minute, start.second).c_str());
  const Clock end = Clock_At(window, b, 256);
  Reader_List(window, "Exam End:" STYLE_BLUE "%s",
              Reader_Clock_Text(end.year, end.month, end.day, end.hour, end.minute, end.second).c_str());
  Reader_List(window, "Detector Type:" STYLE_BLUE "%d", b.Short(272));
  Reader_List(window, "Number of Detectors:" STYLE_BLUE "%d", b.Short(274));
  Reader_List(window, "Detector Spacing:" STYLE_BLUE "%.3f mm", b.Float2(280));
  r->g4.distance_source_detector = b.Float2(284);
  r->g4.distance_source_patient = b.Float2(288);
  Reader_List(window, "Dist Source-Detector" STYLE_BLUE "%.3f mm", r->g4.distance_source_detector);
  Reader_List(window, "Dist Source-Center:" STYLE_BLUE "%.3f mm", r->g4.distance_source_patient);
  Reader_List(window, "DAS Type:" STYLE_BLUE "%s", Text(b, 294, 4).c_str());
  // The codes start at 0 in this header; the same field of the image header starts at 1.
  Reader_List(window, "DAS read dir. :" STYLE_BLUE "%s", Coded(b.Short(298), {"CW", "CCW"}, 0));
  return 1;
}

// The stated pixel size wins over an extent that disagrees with it: the
// extent is dropped (and with it the reconstruction diameter the core would
// fall back on) and the size becomes the spacing along that axis.
void Pixel_Size(Kest_Image* r, float size) {
  // Written as a negated test so that a NaN is refused along with zero and negative sizes.
  if (!(size > 0.0f)) return;
  bool dropped = false;
  // With 512 columns, an extent of 250 gives 0.488 a pixel: a stated 0.49 agrees and changes
  // nothing, a stated 0.5 is more than 0.01 off and replaces it. The test for 0 avoids a division
  // by zero.
  if (r->res_x != 0 && std::abs(r->g1.fov.x / r->res_x - size) > 0.01f) {
    r->g1.thick.x = r->g1.dim.x = size;
    r->g1.fov.x = Kest_Unset;
    dropped = true;
  }
  // The axes are judged apart, so one may keep its extent while the other loses it.
  if (r->res_y != 0 && std::abs(r->g1.fov.y / r->res_y - size) > 0.01f) {
    r->g1.thick.y = r->g1.dim.y = size;
    r->g1.fov.y = Kest_Unset;
    dropped = true;
  }
  if (dropped) r->g4.recon_diameter = Kest_Unset;
}

// Fills the record from the image header. The order matters in places: the matrix and the extents
// must be set before Pixel_Size compares them. Returns 0 only when a text cannot be stored.
int GE_CT9800_Read_Image_Header(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_CT9800_Read_Image_Header()");
  Reader_List_Title(window, "------ ------ GE Ct 9800 Image header ------ ------");
  Reader_List(window, "Revision Code:" STYLE_BLUE "%s", Text(b, 0, 2).c_str());
  Reader_List(window, "Scan station ID:" STYLE_BLUE "%d", b.Short(2));
  Reader_List(window, "Exam Number:" STYLE_BLUE "%d", b.Short(4));
  Reader_List(window, "Position number:" STYLE_BLUE "%d", b.Short(20));
  // The codes of this field start at 2, so 2 is "scout".
  Reader_List(window, "Group type:" STYLE_BLUE "%s", Coded(b.Short(24), {"scout", "standard", "dynamic"}, 2));
  r->g1.series_num = b.Short(26);
  Reader_List(window, "Group number:" STYLE_BLUE "%d", r->g1.series_num);
  Reader_List(window, "Group Description:" STYLE_BLUE "%s", Text(b, 28, 30).c_str());
  if (!Reader_Fill_Text(&r->g1.series_comment, b.Text(28, 30), "ima->g1.series_comment")) return 0;
  r->g1.acquisition_num = b.Short(92);
  r->g1.image_num = b.Short(94);
  Reader_List(window, "Scan number:" STYLE_BLUE "%d", r->g1.acquisition_num);
  Reader_List(window, "Image number:" STYLE_BLUE "%d", r->g1.image_num);
  Reader_List(window, "Recon fiel of View:" STYLE_BLUE "%s", Coded(b.Short(96), {"head", "small", "med", "large"}));

  const int entry = b.Short(98);
  Reader_List(window, "Patient orient.:" STYLE_BLUE "%s", Coded(entry, {"head first", "feet first"}));
  // Codes 1 and 2 become the record's 16 and 32; any other leaves patient_entry as it was and
  // warns.
  if (entry == 1 || entry == 2)
    r->g3.patient_entry = entry == 1 ? 16 : 32;
  else
    Warn(window, "Patient orient.", entry);
  const int posture = b.Short(100);
  Reader_List(window, "AP orient.:" STYLE_BLUE "%s", Coded(posture, {"prone", "supine", "left lateral", "right lateral"}));
  // Maps the header's codes 1 to 4 to the record's own: prone 1 becomes 2, supine 2 becomes 1, and
  // the lateral ones stay 3 and 4.
  static constexpr uint8_t Postures[] = {2, 1, 3, 4};
  // The range has to be tested before the code is used as an index, which is the code less one.
  if (posture >= 1 && posture <= 4)
    r->g3.patient_posture = Postures[posture - 1];
  else
    Warn(window, "AP orient.", posture);
  Reader_List(window, "Position Reference:" STYLE_BLUE "%6.6s", Text(b, 102, 6).c_str());
  const int contrast = b.Short(108);
  Reader_List(window, "Contrast:" STYLE_BLUE "%s", contrast == 1 ? "yes" : "no");
  // Any code other than 0 counts as contrast given.
  r->g4.contrast_kind = contrast != 0 ? 1 : 0;
  Reader_List(window, "Contrast Description:" STYLE_BLUE "%s", Text(b, 110, 64).c_str());
  if (!Reader_Fill_Text(&r->g4.contrast_str, b.Text(110, 64), "ima->g4.contrast_str")) return 0;
  Reader_List(window, "Bowtie Filter:" STYLE_BLUE "%s", Coded(b.Short(174), {"body", "head"}));
  r->g1.thick.z = b.Float2(176);
  r->g4.kvp = b.Short(180);
  r->g4.tube_current = b.Short(182);
  r->g4.gantry_tilt = b.Float2(184);
  r->g4.table_height = b.Float2(188);
  r->g4.scan_time = b.Float2(196);
  Reader_List(window, "Aperture:" STYLE_BLUE "%.2f mm", r->g1.thick.z);
  Reader_List(window, "Generator Voltage:" STYLE_BLUE "%d kV", b.Short(180));
  Reader_List(window, "Tube current:" STYLE_BLUE "%d mA", b.Short(182));
  Reader_List(window, "Gantry Tilt:" STYLE_BLUE "%.2f", r->g4.gantry_tilt);
  Reader_List(window, "Table height:" STYLE_BLUE "%.2f", r->g4.table_height);
  Reader_List(window, "Table pos:" STYLE_BLUE "%.2f", b.Float2(192));
  Reader_List(window, "Scan Time:" STYLE_BLUE "%.2f", r->g4.scan_time);
  Reader_List(window, "DAS read dir. :" STYLE_BLUE "%s", Coded(b.Short(242), {"CW", "CCW"}));

  const int type = b.Short(434);
  Reader_List(window, "File Type:" STYLE_BLUE "%s",
              Coded(type, {"prospective", "scout", "retrospective", "segmented", "screen save", "plot"}));
  // Types 3, 4 and 6 clear the image type. An unknown type leaves it as it was and only warns.
  switch (type) {
    case 1: r->image_type = Image_Type_Axial; r->flags |= Image_Flag_Edge_Labels; break;
    case 2: r->image_type = Image_Type_Scout; break;
    case 5: r->image_type = Image_Type_Screen_Save; break;
    case 3: case 4: case 6: r->image_type = 0; break;
    default: Warn(window, "File Type", type); break;
  }
  if ((r->image_type & Image_Type_Scout) != 0) {
    const int scout = b.Short(470);
    r->image_type |= scout == 1 ? Image_Type_Sagittal : Image_Type_Coronal;
    if (scout != 1 && scout != 2) Warn(window, "Scout Orient.", scout);
  }
  // A scout's matrix is detectors per view by views per scan, so it need not be square; the other
  // types state one size for both sides.
  if (type == 2) {
    r->res_x = Reader_Count(b.Short(262));
    r->res_y = Reader_Count(b.Short(272));
  } else {
    r->res_x = r->res_y = Reader_Count(b.Short(246));
  }
  Reader_List(window, "Image size:" STYLE_BLUE "%d", b.Short(246));
  Reader_List(window, "Detectors/view:" STYLE_BLUE "%d", b.Short(262));
  Reader_List(window, "Views/scan:" STYLE_BLUE "%d", b.Short(272));
  // The diameter starts out equal to the x extent, which is why Pixel_Size drops both when the
  // stated pixel size disagrees.
  r->g4.recon_diameter = r->g1.fov.x = b.Float2(286);
  r->g1.fov.y = b.Float2(290);
  Reader_List(window, "X recon. diam.:" STYLE_BLUE "%-.0f", r->g1.fov.x);
  Reader_List(window, "Y recon. diam.:" STYLE_BLUE "%-.0f", r->g1.fov.y);
  Reader_List(window, "magnification fact.:" STYLE_BLUE "%.2f", b.Float2(308));
  // The z position is the table position at 192; x and y are the image centre.
  r->g1.org = Vector_4(b.Float2(312), b.Float2(316), b.Float2(192), 0.0f);
  Reader_List(window, "Image X Center:" STYLE_BLUE "%.2f", r->g1.org.x);
  Reader_List(window, "Image Y Center:" STYLE_BLUE "%.2f", r->g1.org.y);
  r->g2.window_width = b.Short(320);
  r->g2.window_center = b.Short(322);
  Reader_List(window, "Window setting:" STYLE_BLUE "%d", r->g2.window_width);
  Reader_List(window, "Level setting:" STYLE_BLUE "%d", r->g2.window_center);
  const Clock c = Clock_At(window, b, 330);
  Date_Time(c, &r->g1.image_date, &r->g1.image_time);
  Reader_List(window, "Image Creation date:" STYLE_BLUE "%s", Time_2_Str(&r->g1.image_date, &r->g1.image_time));
  Reader_List(window, "Image map used:" STYLE_BLUE "%s", b.Short(348) == 1 ? "yes" : "no");
  const float pixel = b.Float2(430);
  Reader_List(window, "Image Pixel Size:" STYLE_BLUE "%.3f mm", pixel);
  // Must follow the matrix and the extents above, since it divides one by the other.
  Pixel_Size(r, pixel);
  Reader_List(window, "Data Range:" STYLE_BLUE "%d", b.Short(436));
  Reader_List(window, "Recon. X Diameter:" STYLE_BLUE "%.2f", b.Float2(444));
  Reader_List(window, "Recon. Y Diameter:" STYLE_BLUE "%.2f", b.Float2(448));
  Reader_List(window, "Recon. X Center:" STYLE_BLUE "%.2f", b.Float2(452));
  Reader_List(window, "Recon. Y Center:" STYLE_BLUE "%.2f", b.Float2(456));
  Reader_List(window, "Target Mag. Factor:" STYLE_BLUE "%.2f", b.Float2(460));
  Reader_List(window, "Compression Type:" STYLE_BLUE "%d", b.Short(468));
  Reader_List(window, "Scout Orient:" STYLE_BLUE "%s", Coded(b.Short(470), {"AP", "Lateral"}));

  r->flags |= Image_Flag_Order_Trusted;
  r->g1.orient_row = r->g1.orient_col = 0;
  r->g2.pix_samples = 1;
  r->g2.pix_store = 16;
  // Twelve bits in a 16-bit word, so the highest bit in use is 11.
  r->g2.pix_size = 12;
  r->g2.pix_high_bit = 11;
  r->g2.pix_signed = 0;
  // The image reader casts this to 16 bits, which leaves 0.
  r->g2.pix_fill = INT32_MIN;
  // A stored 0 therefore stands for -1000, and so do the filled columns outside the stored run.
  r->g2.rescale_intercept = -1000.0f;
  r->g2.compression = 1;
  Reader_List(window, STYLE_BOLD "------ ------ ------ ------ ------");
  return 1;
}

// Reads the block `part` into `b`; a size below 1 only empties it.
bool Read_Part(Reader_Input& input, const Block& part, Header_Block* b) {
  // An empty part is not an error: the old contents are dropped, so that the fields of the block
  // read before are not taken for this one's, and the input is not touched.
  if (part.size < 1) {
    *b = Header_Block();
    return true;
  }
  // The size comes from a short, so it is at most 32768 × 512 bytes, 16 MiB.
  return input.Seek(part.offset) && input.Read_Block(static_cast<std::size_t>(part.size), 1, b);
}

// The field is untyped; the cast holds only for records whose storage this reader has set, or
// null.
Ge_CT9800_Storage* Storage_Of(const Kest_Image* r) { return static_cast<Ge_CT9800_Storage*>(r->g2.storage); }

}  // namespace

// Reads the headers and the line widths but not the pixels: it leaves their offset for
// GE_CT9800_Read_Image. Returns 0 on the first part that fails.
int GE_CT9800_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "GE_CT9800_Read_Header", "CT", 1);
  if (!Reader_Fill_Text(&r->g4.manufacturer, "GE", "ima->g4.manufacturer") ||
      !Reader_Fill_Text(&r->g4.model, "9800", "ima->g4.model"))
    return 0;
  r->flags |= Image_Flag_Head_First | SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;

  Reader_Input input(window, Ge_CT9800_Module);
  Header_Block table;
  if (!input.Open(r) || !input.Read_Block(512, 1, &table)) return 0;
  // The key must open the file; without it the table's numbers mean nothing and are not used.
  if (std::memcmp(table.data(), "9800", 4) != 0) {
    Error_Fct(window, Flag_Error_Error, Misplaced_Key);
    return 0;
  }
  // Positions run from 66 and sizes from 78, in the same order of parts, so a part's size lies 12
  // bytes after its position.
  const Block global = Table_Entry(table, 66, 78), exam = Table_Entry(table, 68, 80);
  // The second image header is only traced, not read.
  const Block image = Table_Entry(table, 70, 82), image2 = Table_Entry(table, 72, 84);
  const Block map = Table_Entry(table, 74, 86), pixels = Table_Entry(table, 76, 88);
  const auto trace = [window](const char* format, const Block& p) {
    Error_Fct(window, Level_Trace, format, static_cast<unsigned>(p.offset), static_cast<int>(p.size));
  };
  trace("global:    %06x (%d)", global);
  trace("exam:      %06x (%d)", exam);
  trace("ima head:  %06x (%d)", image);
  trace("ima head2: %06x (%d)", image2);
  trace("ima map:   %06x (%d)", map);
  trace("ima data:  %06x (%d)", pixels);

  // One block is used for all three headers, each read replacing the last. After the third it
  // holds the image header, which the test of the map below relies on.
  Header_Block b;
  if (!Read_Part(input, global, &b) || !GE_CT9800_Read_Global_Header(window, b, r)) return 0;
  if (!Read_Part(input, exam, &b) || !GE_CT9800_Read_Exam_Header(window, b, r)) return 0;
  if (!Read_Part(input, image, &b) || !GE_CT9800_Read_Image_Header(window, b, r)) return 0;

  // Bit 0 of this field says that the lines have stored widths; without it no table is made and
  // lines are decoded at full width.
  if ((b.Short(348) & 1) != 0) {
    // The line count is the matrix height that the image header has just set.
    const int64_t lines = r->res_y;
    // One short is needed for each line, whatever size the table gives: 512 lines need 1024 bytes
    // even if the map is stated as 512.
    const Block part{map.offset, std::max<int64_t>(map.size, 2 * lines)};
    Header_Block m;
    if (!Read_Part(input, part, &m)) return 0;
    auto* storage = static_cast<Ge_CT9800_Storage*>(std::calloc(1, sizeof(Ge_CT9800_Storage)));
    if (storage == nullptr) {
      MEMORY_ERROR_CALLOC("ima->g2.storage", 1, sizeof(Ge_CT9800_Storage));
      return 0;
    }
    // At least one element is asked for, so a null result means lack of memory and not a picture
    // of no lines.
    storage->line_size = static_cast<int16_t*>(std::calloc(lines > 0 ? lines : 1, sizeof(int16_t)));
    if (storage->line_size == nullptr) {
      // The outer structure is not yet attached to the record, so it must be freed here.
      std::free(storage);
      MEMORY_ERROR_CALLOC("ct9800->line_size", lines, sizeof(int16_t));
      return 0;
    }
    storage->lines = static_cast<uint16_t>(lines);
    for (int64_t j = 0; j < lines; ++j) storage->line_size[j] = m.Short(2 * j);
    // A storage left from an earlier read is released only now that the new one is complete; the
    // failures above leave the old one in place.
    GE_CT9800_Free_Header(window, r);
    r->g2.storage = storage;
  }
  // A negative position in the table would give a negative offset, for example -2 gives -4; it is
  // held to 0.
  r->pixel_offset = static_cast<uint32_t>(std::clamp<int64_t>(pixels.offset, 0, UINT32_MAX));
  return 1;
}

// Decodes into a new buffer and hands it to the record only when the code proves complete; on
// failure the record keeps the pixels it had.
int GE_CT9800_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in GE_CT9800_Read_Image()");
  Reader_Input input(window, Ge_CT9800_Module);
  std::vector<uint8_t> bytes;
  void* pixels = nullptr;
  // Lines the size table leaves empty are fill, so the matrix alone sizes
  // the picture: held far above the scanner's images and scouts (views of
  // detectors), far below the gigabytes a damaged header can claim.
  if (!Reader_Picture_Within(window, r, 4096, "CT9800") ||
      !Reader_Coded_Pixels(input, r, UINT64_MAX, &bytes, &pixels))
    return 0;
  // Until it is assigned to the record, this buffer belongs to this function, and a failure after
  // this point must free it.
  auto* data = static_cast<uint16_t*>(pixels);
  const Ge_CT9800_Storage* storage = Storage_Of(r);
  // A null table makes Stored_Run keep the whole of each line.
  const int16_t* sizes = storage != nullptr ? storage->line_size : nullptr;
  const int nb_sizes = storage != nullptr ? storage->lines : 0;
  const std::size_t decoded = Ge_CT9800_Decode(bytes.data(), bytes.size(), r->res_x, r->res_y, sizes, nb_sizes,
                                               static_cast<uint16_t>(r->g2.pix_fill), data);
  // Compares the pixels decoded with the pixels the widths call for, both worked out from the same
  // table.
  if (!Reader_Code_Whole(window, "CT9800", decoded, Ge_CT9800_Stored_Pixels(r->res_x, r->res_y, sizes, nb_sizes))) {
    std::free(data);
    return 0;
  }
  // The old pixels go only after decoding has succeeded.
  Pixel_Free(r->data);
  r->data = data;
  return 1;
}

// A deep copy, because each record frees its own storage: a shared line table would be freed
// twice. Null means either that the source has none or that memory ran out, and only the second is
// reported.
void* GE_CT9800_Copy_Compression(Message_Owner window, const Kest_Image* source) {
  Error_Fct(window, Level_Trace_2, "in GE_CT9800_Copy_Compression()");
  const Ge_CT9800_Storage* from = Storage_Of(source);
  if (from == nullptr) return nullptr;
  auto* copy = static_cast<Ge_CT9800_Storage*>(std::calloc(1, sizeof(Ge_CT9800_Storage)));
  if (copy == nullptr) {
    MEMORY_ERROR_CALLOC("data", 1, sizeof(Ge_CT9800_Storage));
    return nullptr;
  }
  copy->lines = from->lines;
  // As in the header reader, one element at least, so that null can only mean failure.
  copy->line_size = static_cast<int16_t*>(std::calloc(from->lines > 0 ? from->lines : 1, sizeof(int16_t)));
  if (copy->line_size == nullptr) {
    std::free(copy);
    MEMORY_ERROR_CALLOC("t_comp->line_size", from->lines, sizeof(int16_t));
    return nullptr;
  }
  std::copy(from->line_size, from->line_size + from->lines, copy->line_size);
  return copy;
}

// Clears the pointer after freeing, so a second call does nothing, and a record without a table is
// left alone.
void GE_CT9800_Free_Header(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in GE_CT9800_Free_Header()");
  Ge_CT9800_Storage* storage = Storage_Of(r);
  if (storage == nullptr) return;
  std::free(storage->line_size);
  std::free(storage);
  r->g2.storage = nullptr;
}

namespace {

// The columns [first, last) line j keeps: the whole line without a size
// table, else its 2 x sizes[j] centred pixels.
void Stored_Run(int width, int j, const int16_t* sizes, int nb_sizes, int* first, int* last) {
  // The outputs are left as they are without a table, so the caller must set them to 0 and the
  // width beforehand.
  if (sizes == nullptr) return;
  const int half = width / 2;
  // A table entry is half the stored width: with 512 columns an entry of 200 keeps 56 up to 456,
  // 400 pixels. Negative entries keep nothing, entries above 256 the whole line, and so do lines
  // beyond the table.
  const int g = j < nb_sizes ? std::clamp<int>(sizes[j], 0, half) : half;
  *first = half - g;
  *last = *first + 2 * g;
}

}  // namespace

// Returns the number of pixels decoded, which is short of Ge_CT9800_Stored_Pixels when the code
// ends early. `out` must have room for width × lines values.
std::size_t Ge_CT9800_Decode(const uint8_t* code, std::size_t n, int width, int lines, const int16_t* sizes,
                             int nb_sizes, uint16_t fill, uint16_t* out) {
  std::size_t at = 0, decoded = 0;
  // Carried from pixel to pixel and across line ends, so differences at the start of a line build
  // on the line before; the first pixel builds on 0.
  int value = 0;
  // The next pixel of the code; false when the code has ended.
  const auto next = [&](uint16_t* pixel) {
    if (at >= n) return false;
    const uint8_t b = code[at];
    // Top bit clear: two bytes hold the value itself, high byte first, so 0x04 0x10 gives 1040.
    if ((b & 0x80) == 0) {
      // A value cut in half ends the decoding and is not counted.
      if (at + 1 >= n) return false;
      value = (b << 8) | code[at + 1];
      at += 2;
    } else if ((b & 0x40) == 0) {
      // Top bits 10: a step up of 0 to 63, so 0x85 adds 5.
      value += b & 0x3F;
      ++at;
    } else {
      // Top bits 11: the byte read as signed is a step down of 1 to 64, so 0xFB takes off 5.
      value += static_cast<int8_t>(b);
      ++at;
    }
    *pixel = static_cast<uint16_t>(value);
    // Counted only once a pixel has been written; the filled columns are not included.
    ++decoded;
    return true;
  };
  for (int j = 0; j < lines; ++j) {
    uint16_t* line = out + static_cast<std::size_t>(j) * width;
    int first = 0, last = width;
    Stored_Run(width, j, sizes, nb_sizes, &first, &last);
    // Fill is needed only with a table, since otherwise the run covers the whole line.
    if (sizes != nullptr) {
      std::fill(line, line + first, fill);
      std::fill(line + last, line + width, fill);
    }
    // When the code ends inside a run, the rest of this line's run and the lines below are not
    // written.
    for (int i = first; i < last; ++i)
      if (!next(line + i)) return decoded;
  }
  return decoded;
}

// The count a complete decode must reach: two lines of 512 columns with entries 200 and 256 give
// 400 + 512 = 912. Fill is left out here as it is in the decoder's count.
std::size_t Ge_CT9800_Stored_Pixels(int width, int lines, const int16_t* sizes, int nb_sizes) {
  std::size_t stored = 0;
  for (int j = 0; j < lines; ++j) {
    // The whole line is the starting value, which Stored_Run leaves alone when there is no table.
    int first = 0, last = width;
    Stored_Run(width, j, sizes, nb_sizes, &first, &last);
    stored += static_cast<std::size_t>(last - first);
  }
  return stored;
}
