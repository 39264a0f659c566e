// Toshiba PD data sets: the PD file (a header, series headers and image
// headers in 512-byte blocks), slice-part text headers ".S00" to ".S04", one
// pixel file per series ".P01"... and pilot images ".G00" to ".G08", all
// beside each other under one base name. One record per series present
// (its images as slices), then one per pilot.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_lines.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/file_status.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Toshiba_PD_Module[] = "local_Toshiba_PD";
constexpr std::size_t Block = 512;
// What a 512-byte header has room for: series entries of the PD header
// (their numbers end at byte 511) and image entries of a series header.
constexpr int Max_Series = 102;
constexpr int Max_Images = 98;
constexpr std::size_t Max_Line = 259;
constexpr int Max_Lines = 18;
constexpr const char* Endings[] = {"", ";2", ";3"};

constexpr char Orientation_Warning[] =
    STYLE_BOLD STYLE_YELLOW "WARINIG:" STYLE_BLACK " Undefine patinet orientation in " STYLE_BLUE "%s";
constexpr char Orientation_Contact[] = STYLE_BOLD " Please contact Kestrovane for assistance";
constexpr char Missing_Pixels[] =
    STYLE_BOLD STYLE_YELLOW "WARINIG:" STYLE_BLACK " Unable to locate pixel file " STYLE_BLUE "%s";
constexpr char Too_Many[] = "    " STYLE_WARNING " The %s header announces " STYLE_BLUE "%d" STYLE_BLACK
                            " %s; it has room for " STYLE_BLUE "%d";
constexpr char Nothing_Found[] = "    " STYLE_ERROR " No series and no pilot image in " STYLE_BLUE "%s";

// The first existing file of `base` + "." + `letter` + the two digits of
// `n` with a version ending; the ending used in *ending.
bool Find_Part(const std::string& base, char letter, int n, std::string* path, const char** ending) {
  char tag[8];
  std::snprintf(tag, sizeof tag, ".%c%02d", letter, n % 100);
  for (const char* e : Endings) {
    const std::string candidate = base + tag + e;
    if (Is_File(candidate.c_str())) {
      *path = candidate;
      *ending = e;
      return true;
    }
  }
  return false;
}

// A slice part's text lines: the model from the first, the patient's entry
// and position from any.
void Read_Slice_Part(Reader_Input& in, const std::string& path, Kest_Image* r) {
  std::string line;
  for (int n = 0; n < Max_Lines; ++n) {
    const Header_Line got = Reader_Next_Line(in, Max_Line, &line);
    if (got == Header_Line::Failed) break;
    if (got == Header_Line::Too_Long) {
      Reader_Report_Line_Too_Long(in.window(), Max_Line, line);
      break;
    }
    Reader_List(in.window(), "%s", line.c_str());
    const std::size_t maker = line.find("TOSHIBA");
    if (n == 0 && r->g4.model == nullptr && maker != std::string::npos && line.size() > maker + 8) {
      const std::string model = line.substr(maker + 8, line.find(' ', maker + 8) - (maker + 8));
      (void)Reader_Fill_Text(&r->g4.model, model, "ima->g4.model");
    }
    if (line.find("Head First") != std::string::npos) r->g3.patient_entry = 16;
    if (line.find("Feet First") != std::string::npos) r->g3.patient_entry = 32;
    if (line.find("Supine") != std::string::npos) r->g3.patient_posture = 1;
    if (line.find("Prone") != std::string::npos) r->g3.patient_posture = 2;
    if (got == Header_Line::Last) break;
  }
  if (r->g3.patient_entry == 0 || r->g3.patient_posture != 1) {
    Error_Fct(in.window(), Flag_Error_Warning, Orientation_Warning, path.c_str());
    Error_Fct(in.window(), Flag_Error_Warning, Orientation_Contact);
  }
}

struct Orientation {
  const char* code;
  uint16_t type;
  uint8_t left, top;
};
constexpr Orientation Orientations[] = {
    {"XYZ", 1, 2, 4}, {"YXZ", 1, 4, 2}, {"XZY", 4, 2, 5}, {"ZXY", 4, 2, 5}, {"YZX", 2, 4, 5}, {"ZYX", 2, 4, 5},
};

// Bytes [from, to) of a header whose layout is not known, sixteen to a
// line in hexadecimal, each line led by its first offset.
void List_Bytes(Message_Owner window, const Header_Block& h, std::size_t from, std::size_t to) {
  if (!Reader_Listing_On()) return;
  for (std::size_t at = from; at < to; at += 16) {
    char line[16 * 3 + 1] = {};
    std::size_t n = 0;
    for (std::size_t i = at; i < to && i < at + 16; ++i)
      n += static_cast<std::size_t>(std::snprintf(line + n, sizeof line - n, " %02x", h.Byte(i)));
    Reader_List(window, STYLE_BLACK "-   [%3zu]" STYLE_BLUE "%s", at, line);
  }
}

// What a series header holds besides the fields the record takes.
void List_Series_Header(Message_Owner window, const Header_Block& s, int images) {
  Reader_List(window, STYLE_BLACK "-   Header word: " STYLE_BLUE "%u", s.UShort(0));
  Reader_List(window, STYLE_BLACK "-   Date: " STYLE_BLUE "%s", std::string(s.Text(2, 9)).c_str());
  Reader_List(window, STYLE_BLACK "-   Physician: " STYLE_BLUE "%s", std::string(s.Text(48, 36)).c_str());
  Reader_List(window, STYLE_BLACK "-   Operator: " STYLE_BLUE "%s", std::string(s.Text(84, 36)).c_str());
  Reader_List(window, STYLE_BLACK "-   Words 208, 210: " STYLE_BLUE "%u %u", s.UShort(208), s.UShort(210));
  Reader_List(window, STYLE_BLACK "-   Text 212: " STYLE_BLUE "%s", std::string(s.Text(212, 38)).c_str());
  Reader_List(window, STYLE_BLACK "-   Matrix: " STYLE_BLUE "%u x %u" STYLE_BLACK ", word 254: " STYLE_BLUE "%u",
              s.UShort(250), s.UShort(252), s.UShort(254));
  Reader_List(window, STYLE_BLACK "-   Orientation: " STYLE_BLUE "%s", std::string(s.Text(256, 3)).c_str());
  Reader_List(window, STYLE_BLACK "-   Words 278-284: " STYLE_BLUE "%u %u %u %u", s.UShort(278), s.UShort(280),
              s.UShort(282), s.UShort(284));
  Reader_List(window, STYLE_BLACK "-   Words 310, 312: " STYLE_BLUE "%u %u", s.UShort(310), s.UShort(312));
  for (int k = 0; k < images; ++k)
    Reader_List(window, STYLE_BLACK "-   Image[%d] block: " STYLE_BLUE "%u", k, s.UShort(316 + 2 * k));
  Reader_List(window, STYLE_BLACK "-   Bytes 466-511:");
  List_Bytes(window, s, 466, 512);
}

// What an image header holds besides the fields the record takes.
void List_Image_Header(Message_Owner window, const Header_Block& h) {
  Reader_List(window, STYLE_BLACK "-   Time: " STYLE_BLUE "%s", std::string(h.Text(2, 8)).c_str());
  Reader_List(window, STYLE_BLACK "-   Value 130: " STYLE_BLUE "%8.4f", h.Float_VAX(130));
  Reader_List(window, STYLE_BLACK "-   Steps (encoding, phase, frequency) 138-146: " STYLE_BLUE "%u %u %u %u %u",
              h.UShort(138), h.UShort(140), h.UShort(142), h.UShort(144), h.UShort(146));
  Reader_List(window, STYLE_BLACK "-   Pixel size: %8.4f (X) %8.4f (Y) %8.4f (Z)", h.Float_VAX(148), h.Float_VAX(152),
              h.Float_VAX(156));
  Reader_List(window, STYLE_BLACK "-   Voxel size: %8.4f (RO) %8.4f (PE) %8.4f (SS)", h.Float_VAX(160),
              h.Float_VAX(164), h.Float_VAX(168));
  Reader_List(window, STYLE_BLACK "-   Slice pos: %8.4f", h.Float_VAX(180));
  Reader_List(window, STYLE_BLACK "-   Pos: %8.4f (X)  %8.4f (Y)", h.Float_VAX(188), h.Float_VAX(194));
  Reader_List(window, STYLE_BLACK "-   Bytes 198-343:");
  List_Bytes(window, h, 198, 344);
  Reader_List(window, STYLE_BLACK "-   Value 344: " STYLE_BLUE "%8.4f", h.Float_VAX(344));
  Reader_List(window, STYLE_BLACK "-   Bytes 348-351:");
  List_Bytes(window, h, 348, 352);
}

// The fields of one image header; the last image of a series is what stays.
void Read_Image_Header(Message_Owner window, const Header_Block& h, Kest_Image* r) {
  if (h.Byte(4) != ':') return;
  (void)Make_Kest_Time_Len(&r->g1.series_time, reinterpret_cast<const char*>(h.At(2, 8)), 8, "hh:mm:ss");
  (void)Make_Kest_Time_Len(&r->g1.image_time, reinterpret_cast<const char*>(h.At(2, 8)), 8, "hh:mm:ss");
  r->g1.thick.x = h.Float_VAX(148);
  r->g1.thick.y = h.Float_VAX(152);
  r->g1.thick.z = h.Float_VAX(156);
  const float position = -h.Float_VAX(180);
  if (r->image_type == 1) r->g1.org.z = position;
  if (r->image_type == 2) r->g1.org.x = position;
  if (r->image_type == 4) r->g1.org.y = position;
  List_Image_Header(window, h);
}

// A series header and its image headers. An image header the file does not
// hold whole leaves it and the images after it out (said); false when no
// image is left.
bool Read_Series(Reader_Input& in, const Header_Block& s, Kest_Image* r) {
  const Message_Owner window = in.window();
  r->pixel_offset = 0;
  const char* date = reinterpret_cast<const char*>(s.At(2, 9));
  (void)Make_Kest_Date_Len(&r->g1.study_date, date, 9, "dd-ccc-yy");
  (void)Make_Kest_Date_Len(&r->g1.series_date, date, 9, "dd-ccc-yy");
  (void)Make_Kest_Date_Len(&r->g1.image_date, date, 9, "dd-ccc-yy");
  (void)Reader_Name_Area(&r->g3.physician_name, s.At(48, 36), 36);
  (void)Reader_Name_Area(&r->g3.operator_name, s.At(84, 36), 36);
  r->res_x = s.UShort(250);
  r->res_y = s.UShort(252);
  const std::string_view code = s.Text(256, 3);
  for (const Orientation& o : Orientations)
    if (code == o.code) {
      r->image_type = o.type;
      r->g1.orient_row = o.left;
      r->g1.orient_col = o.top;
      r->flags |= Image_Flag_Edge_Labels;
    }
  int images = s.UShort(314);
  if (images > Max_Images) {
    Error_Fct(window, Flag_Error_Warning, Too_Many, "series", images, "images", Max_Images);
    images = Max_Images;
  }
  r->res_z = static_cast<uint16_t>(images);
  List_Series_Header(window, s, images);
  Reader_List(window, "    This series has %d images", images);
  for (int k = 0; k < images; ++k) {
    Header_Block h;
    if (!in.Seek(static_cast<int64_t>(Block) * s.UShort(316 + 2 * k)) || !in.Read_Block(Block, 0, &h)) {
      // The images whose headers the PD file lost are left out; those
      // before them stand.
      r->res_z = static_cast<uint16_t>(k);
      Reader_Images_Missing(window, "images " + std::to_string(k + 1) + " to " + std::to_string(images) +
                                        " of series " + std::to_string(r->g1.series_num));
      return k > 0;
    }
    Read_Image_Header(window, h, r);
  }
  return true;
}

// The PD header, then each series present with its pixel file into the
// records from the first on. Answers how many records were filled; -1 after
// a failure that ends the read.
int Read_Pd_Header(Reader_Input& in, const Header_Block& pd, Kest_Image*** list) {
  const Message_Owner window = in.window();
  Kest_Image* first = (*list)[0];
  first->modality = Kest_Image_From_Modality_Str("MR");
  first->g2.pix_store = 16;
  first->g2.pix_signed = 0;
  first->g2.pix_swap = 0;
  first->pixel_offset = 0;
  first->flags = SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  if (!Reader_Fill_Text(&first->g4.manufacturer, "Toshiba", "ima->g4.manufacturer") ||
      !Reader_Fill_Text(&first->g1.study_ID, pd.Text(0, 14), "ima->g1.study_ID") ||
      !Reader_Fill_Text(&first->g1.study_comment, pd.Text(50, 36), "ima->g1.study_comment") ||
      !Reader_Fill_Text(&first->g3.hospital_name, pd.Text(86, 120), "ima->g3.hospital_name"))
    return -1;
  (void)Reader_Name_Area(&first->g3.patient_name, pd.At(14, 36), 36);
  first->g3.patient_sex = static_cast<char>(pd.Byte(408));
  Reader_List_Field(window, 20, "Study ID:", "%s", std::string(pd.Text(0, 14)).c_str());
  Reader_List_Field(window, 20, "Patient Name:", "%s", std::string(pd.Text(14, 36)).c_str());
  Reader_List_Field(window, 20, "Study Desc.:", "%s", std::string(pd.Text(50, 36)).c_str());
  Reader_List_Field(window, 20, "Hospital:", "%s", std::string(pd.Text(86, 120)).c_str());
  Reader_List_Field(window, 20, "Patient Sex:", "%c", pd.Byte(408) != 0 ? static_cast<char>(pd.Byte(408)) : ' ');
  int series = pd.UShort(206);
  Reader_List(window, "    This file has %d series", series);
  if (series > Max_Series) {
    Error_Fct(window, Flag_Error_Warning, Too_Many, "PD", series, "series", Max_Series);
    series = Max_Series;
  }
  if (series > 1 && Kest_Image_Header_Adjust_NbSlices(list, series) == 0) return -1;
  int filled = 0;
  for (int i = 0; i < series; ++i) {
    const uint16_t block = pd.UShort(208 + 2 * i);
    if (block == 0) {
      Reader_List(window, "    Series[%d]: Not present", i);
      continue;
    }
    char tag[16];
    std::snprintf(tag, sizeof tag, ".P%02d", i + 1);
    std::string pixels;
    if (!Reader_Companion_With_Extension(window, first, tag, &pixels)) return -1;
    if (!Is_File(pixels.c_str())) {
      Error_Fct(window, Flag_Error_Warning, Missing_Pixels, pixels.c_str());
      continue;
    }
    Kest_Image* r = (*list)[filled];
    Header_Block s;
    if (!Reader_Set_Data_File(r, pixels)) return -1;
    if (!in.Seek(static_cast<int64_t>(Block) * block) || !in.Read_Block(Block, 0, &s)) {
      Reader_Images_Missing(window, "series " + std::to_string(i + 1) + " to " + std::to_string(series) + " of " +
                                        std::to_string(series));
      break;
    }
    r->g1.series_num = pd.Byte(410 + i);
    Reader_Watch(first, pixels);
    if (Read_Series(in, s, r)) ++filled;
  }
  return filled;
}

// A pilot image: 512 x 512 unsigned pixels after a 512-byte header whose
// first 32 bytes hold its time and date.
void Read_Pilot(Reader_Input& in, Kest_Image* r) {
  r->modality = Kest_Image_From_Modality_Str("SC");
  r->g2.pix_store = 16;
  r->flags = 0;
  r->g2.pix_signed = 0;
  r->g2.pix_swap = 0;
  r->pixel_offset = 512;
  r->res_x = 512;
  r->res_y = 512;
  r->res_z = 1;
  Header_Block h;
  if (!in.Read_Block(32, 0, &h)) return;
  (void)Make_Kest_Time_Len(&r->g1.series_time, reinterpret_cast<const char*>(h.At(8, 8)), 8, "hh:mm:ss");
  (void)Make_Kest_Date_Len(&r->g1.study_date, reinterpret_cast<const char*>(h.At(16, 9)), 9, "dd-ccc-yy");
}

}  // namespace

Kest_Image** Toshiba_PD_Read_Header(Message_Owner window, Kest_Image** list) {
  Error_Fct(window, Level_Trace_2, "in Toshiba_PD_Read_Header()");
  if (list == nullptr || list[0] == nullptr) return Reader_Fail_List(window, list);
  Kest_Image* first = list[0];
  if (Reader_Multi_Part_From_Memory(window, first)) return Reader_Fail_List(window, list);
  const std::string base = std::string(first->path != nullptr ? first->path : "") + first->name;

  const uint32_t pd_size = first->file_size;
  for (int n = 0; n < 5; ++n) {
    std::string path;
    const char* ending = "";
    if (!Find_Part(base, 'S', n, &path, &ending)) continue;
    Reader_Input part(window, Toshiba_PD_Module);
    if (!part.Open_File(path)) return Reader_Fail_List(window, list);
    first->file_size = static_cast<uint32_t>(part.size());
    Reader_List(window, STYLE_BLACK STYLE_BOLD "----- ----- Toshiba \"S%02d%s\" Header ----- -----", n, ending);
    Read_Slice_Part(part, path, first);
    Reader_Watch(first, path);
  }
  first->file_size = pd_size;

  Reader_Input in(window, Toshiba_PD_Module);
  Header_Block pd;
  if (!in.Open(first) || !in.Read_Block(Block, 0, &pd)) return Reader_Fail_List(window, list);
  Reader_List(window, STYLE_BLACK STYLE_BOLD "----- ----- Toshiba \"PD\" File ----- -----");
  const int filled = Read_Pd_Header(in, pd, &list);
  if (filled < 0) return Reader_Fail_List(window, list);

  // Image numbers count within each run of one series number.
  int count = filled;
  for (int k = 0; k < count; ++k)
    list[k]->g1.image_num = k > 0 && list[k]->g1.series_num == list[k - 1]->g1.series_num
                                ? list[k - 1]->g1.image_num + 1
                                : 1;

  // Pilots follow the records filled; with none, the first record is the
  // first pilot's.
  for (int n = 0; n < 9; ++n) {
    std::string path;
    const char* ending = "";
    if (!Find_Part(base, 'G', n, &path, &ending)) continue;
    Reader_List(window, STYLE_BLACK STYLE_BOLD "----- ----- Toshiba \"G%02d%s\" Pilot ----- -----", n, ending);
    if (count > 0 && Kest_Image_Header_Adjust_NbSlices(&list, count + 1) == 0) return Reader_Fail_List(window, list);
    Kest_Image* r = list[count];
    ++count;
    r->g1.series_num = count;
    r->g1.image_num = 1;
    Reader_Input pilot(window, Toshiba_PD_Module);
    if (!pilot.Open_File(path)) return Reader_Fail_List(window, list);
    if (!Reader_Set_Data_File(r, path)) return Reader_Fail_List(window, list);
    r->file_size = static_cast<uint32_t>(pilot.size());
    Read_Pilot(pilot, r);
    Reader_Watch(first, path);
  }
  if (count == 0) {
    Error_Fct(window, Flag_Error_Error, Nothing_Found, first->input);
    return Reader_Fail_List(window, list);
  }
  if (Kest_Image_Header_Adjust_NbSlices(&list, count) == 0) return Reader_Fail_List(window, list);
  return list;
}
