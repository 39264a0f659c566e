// Shimadzu SCT-5000 CT images: a 512-byte header of texts and big-endian
// 16-bit numbers, then lines of big-endian words, each ended by 0x8080,
// filling the image from its bottom row up. The lines are decoded here.
//
// Rows count from the image's own last row (the format's are from 511,
// which only fits 512-row images), the lines beyond its first row are not
// read, and no pixel is written past its row's last column.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/packed_codecs.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_pixels.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

// Reads the header of a CT file into an image record and, in a separate call, unpacks its pixels.
// Shimadzu_Read_Header goes first, because it sets the matrix size and the pixel_offset that
// Shimadzu_Read_Image relies on. Shimadzu_Read_Image gathers the words up to each end mark and
// hands them to Sct_Decode_Line, which turns absolute values and byte differences into one row.
// Pixels that no line covers keep the fill value. The record receives the new picture only after
// the decoding has succeeded.
constexpr char Shimadzu_SCT_Module[] = "local_Shimadzu_SCT";
constexpr std::size_t Header_Size = 512;
// Given to pixels that no line reaches, and also to the record as pix_fill, so that both agree on
// what an empty pixel looks like.
constexpr int16_t Fill = -2000;
// Compared with whole words before any decoding, so inside a line neither an absolute value nor a
// pair of differences can be 0x8080.
constexpr uint16_t End_Mark = 0x8080;
constexpr char Bad_Posture_1[] = "    " STYLE_WARNING " Bad \"patient posture 1\": (val=%d)";
constexpr char Bad_Posture_2[] = "    " STYLE_WARNING " Bad \"patient posture 2\": (val=%d)";
constexpr char Bad_Speed[] = "    " STYLE_WARNING " Bad \"scan speed\": (val=%d)";
constexpr char Bad_Type[] = "    " STYLE_WARNING " Bad \"type of image\": (val=%d)";
constexpr char Line_Error[] = "%d ERROR pos(=%d) > 512 (line %d)";
constexpr char Bad_Line[] =
    "    " STYLE_ERROR " SCT line " STYLE_BLUE "%d" STYLE_BLACK " does not fit its row (failure " STYLE_BLUE "%d"
    STYLE_BLACK ")";
constexpr int Label_Width = 22;

std::string Text(const Header_Block& b, uint64_t at, std::size_t width) { return Reader_Trimmed(b.Text(at, width)); }

// Edge code of a direction letter: direction 1 gives the left label,
// direction 2 the top one.
uint8_t Label(char letter, bool top) {
  // The two directions give opposite codes within the pairs A/P, H/F and L/R: A is 4 for the top
  // label but 3 for the left one. Any other letter gives 0, and the caller then keeps the code it
  // has.
  switch (letter) {
    case 'A': return top ? 4 : 3;
    case 'P': return top ? 3 : 4;
    case 'H': return top ? 5 : 6;
    case 'F': return top ? 6 : 5;
    case 'L': return top ? 1 : 2;
    case 'R': return top ? 2 : 1;
    default: return 0;
  }
}

const char* Image_Type_Text(int type) {
  switch (type) {
    case -2: return "CR image without cursor";
    case -1: return "CR image with cursor";
    case 0: return "CT image";
    case 1: return "oblique reference image";
    case 2: return "oblique image";
    case 3: return "reformated reference image";
    case 4: return "reformated image";
    case 5: return "3D image";
    case 6: return "other image";
    case -32768: return "no image data";
    default: return "UNKNOWN image type";
  }
}

void Listing(Message_Owner window, const Header_Block& b) {
  if (!Reader_Listing_On()) return;
  Reader_List_Title(window, "------ ------ Shimadzu header ------ ------");
  struct Text_Field {
    const char* label;
    uint64_t at;
    std::size_t width;
  };
  static constexpr Text_Field Texts[] = {
      {"Patient name:", 0, 26},      {"Patient ID:", 26, 26},         {"sex/age:", 52, 8},
      {"scan date:", 60, 18},        {"hospital:", 78, 18},           {"file number:", 96, 10},
      {"tube voltage:", 106, 10},    {"tube current:", 116, 10},      {"scan speed:", 126, 10},
      {"tube rating:", 136, 10},     {"slice thickness:", 146, 10},   {"image number:", 156, 6},
      {"scan time:", 162, 18},       {"slice number:", 180, 8},       {"tilt angle:", 188, 8},
      {"table position:", 196, 10},  {"contrast:", 206, 20},          {"recon. area:", 226, 36},
      {"image direction 1:", 262, 4}, {"P-filter:", 266, 8},           {"image direction 2:", 274, 6}};
  for (const Text_Field& f : Texts) Reader_List_Field(window, Label_Width, f.label, "%s", Text(b, f.at, f.width).c_str());
  struct Number_Field {
    const char* label;
    uint64_t at;
  };
  static constexpr Number_Field Numbers[] = {
      {"scan month:", 284},        {"scan day:", 286},          {"scan year:", 288},
      {"scan hour:", 290},         {"scan minute:", 292},       {"scan second:", 294},
      {"area size:", 298},         {"slice thickness:", 300},   {"scan speed:", 302},
      {"table position:", 304},    {"tube voltage:", 306},      {"tube current:", 308},
      {"tilt angle:", 310},        {"scan direction:", 312},    {"CR posture:", 314},
      {"CE used:", 318},           {"CE minutes:", 320},        {"CE seconds:", 322},
      {"recon. area:", 324},       {"slice number:", 326},      {"segment number:", 328},
      {"kernel:", 330},            {"recon. center x:", 332},   {"recon. center y:", 334},
      {"recon from rot. x:", 338}, {"recon from rot. y:", 340}, {"recon. matrix:", 342},
      {"filter 1:", 344},          {"filter 2:", 346},          {"file number:", 350},
      {"image number:", 354},      {"mag. center x:", 358},     {"mag. center y:", 360},
      {"mag. rate:", 362},         {"window saved:", 364},      {"window saved level:", 366},
      {"window saved width:", 368}};
  const int posture_1 = b.Short(280), posture_2 = b.Short(282);
  Reader_List_Field(window, Label_Width, "patient posture 1:", "%s",
                    posture_1 == 1 ? "Head first" : posture_1 == 2 ? "Feet first" : "?");
  static constexpr const char* Postures[] = {"?", "Supine", "Prone", "Right lateral", "Left lateral"};
  // A code outside 1 to 4 is shown as "?" through index 0 instead of reading past the table.
  Reader_List_Field(window, Label_Width, "patient posture 2:", "%s",
                    Postures[posture_2 >= 1 && posture_2 <= 4 ? posture_2 : 0]);
  for (const Number_Field& f : Numbers) Reader_List_Field(window, Label_Width, f.label, "%d", b.Short(f.at));
  Reader_List_Field(window, Label_Width, "image type:", "%s", Image_Type_Text(b.Short(356)));
}

// Expects pixel_offset to be set already, since only the scout types write it here.
void Image_Type(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  const int type = b.Short(356);
  switch (type) {
    case -2:
    case -1: {
      const int posture = b.Short(314);
      // Posture 1 makes the scout sagittal and 2 coronal; with any other value it stays a plain
      // scout.
      r->image_type = Image_Type_Scout | (posture == 1 ? Image_Type_Sagittal : posture == 2 ? Image_Type_Coronal : 0);
      // With a cursor (type -1) the pixels start at 1536, which is 1,024 bytes later than for the
      // other types.
      r->pixel_offset = type == -1 ? 1536 : 512;
      break;
    }
    case 0: r->image_type = Image_Type_Axial; break;
    case 1: r->image_type = Image_Type_Scout; break;
    case 2: r->image_type = Image_Type_Oblique; break;
    case 3:
    case 4:
    case 5: r->image_type = Image_Type_Derived; break;
    case 6: r->image_type = 0; break;
    case -32768:
      r->image_type = 0;
      // This type is listed as "no image data", so the record is given no slices.
      r->res_z = 0;
      break;
    // An unknown type only warns and leaves image_type as it was.
    default: Error_Fct(window, Flag_Error_Warning, Bad_Type, type); break;
  }
}

// Copies the header block into the record. It returns 0 only when a text cannot be stored; an
// unknown code for posture, scan speed or image type gives a warning and leaves its field alone.
int Shimadzu_Read_Header_2(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in Shimadzu_Read_Header_2()");
  Listing(window, b);
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Shimadzu", "ima->g4.manufacturer") ||
      !Reader_Fill_Text(&r->g4.model, "Shimadzu SCT-5000", "ima->g4.model"))
    return 0;
  r->g2.compression = 1;
  r->modality = Kest_Image_From_Modality_Str("CT");
  // One matrix number serves both sides, so the picture is square.
  r->res_x = r->res_y = Reader_Count(b.Short(342));
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set | Image_Flag_Order_Trusted;
  Reader_Grey_Pixels(r, 16, 16, true);
  r->g2.pix_swap = 0;
  r->g2.pix_fill = Fill;

  (void)Make_Kest_Name_From_Str_Len(&r->g3.patient_name, reinterpret_cast<const char*>(b.At(0, 26)), 26,
                                    Name_Mode_Auto);
  if (!Reader_Fill_Text(&r->g3.patient_ID, b.Text(26, 26), "ima->g3.patient_ID") ||
      !Reader_Fill_Text(&r->g3.hospital_name, b.Text(78, 18), "ima->g3.hospital_name"))
    return 0;
  const std::string sex_age(b.Text(52, 8));
  // Two layouts are accepted: "M/45" and "45/M" both give sex M and age 45. The size tests come
  // first because the text may be shorter than the index, and any other form leaves both fields
  // untouched.
  if (sex_age.size() > 1 && sex_age[1] == '/') {
    r->g3.patient_sex = sex_age[0];
    r->g3.patient_age_years = static_cast<int16_t>(std::atoi(sex_age.c_str() + 2));
  } else if (sex_age.size() > 3 && sex_age[2] == '/') {
    r->g3.patient_age_years = static_cast<int16_t>(std::atoi(sex_age.substr(0, 2).c_str()));
    r->g3.patient_sex = sex_age[3];
  }
  const int hour = b.Short(290), minute = b.Short(292), second = b.Short(294);
  (void)Make_Kest_Date(&r->g1.image_date, b.Short(288), b.Short(284), b.Short(286));
  (void)Make_Kest_Time(&r->g1.image_time, hour, minute, second);
  r->g1.study_num = b.Short(350);
  r->g1.image_num = b.Short(354);
  r->g1.fov.x = r->g1.fov.y = b.Short(324);
  r->g1.thick.z = b.Short(300);
  r->g4.table_pos = b.Short(304);

  const int posture_1 = b.Short(280), posture_2 = b.Short(282);
  if (posture_1 == 1 || posture_1 == 2)
    r->g3.patient_entry = posture_1 == 1 ? 16 : 32;
  else
    Error_Fct(window, Flag_Error_Warning, Bad_Posture_1, posture_1);
  // The header's 3 and 4, listed as right and left lateral, trade places here: 3 is stored as 4
  // and 4 as 3. Index 0 only pads the table, as the test below lets 1 to 4 through.
  static constexpr uint8_t Posture[] = {0, 1, 2, 4, 3};
  if (posture_2 >= 1 && posture_2 <= 4)
    r->g3.patient_posture = Posture[posture_2];
  else
    Error_Fct(window, Flag_Error_Warning, Bad_Posture_2, posture_2);

  if (const uint8_t left = Label(static_cast<char>(b.Byte(262)), false)) r->g1.orient_row = left;
  if (const uint8_t top = Label(static_cast<char>(b.Byte(274)), true)) r->g1.orient_col = top;
  // The third coordinate is the same table position that goes to table_pos.
  r->g1.org = Vector_4(b.Short(338), b.Short(340), b.Short(304), 0.0f);
  r->g4.gantry_tilt = b.Short(310);
  if (b.Short(318) != 0) {
    r->g4.contrast_kind = 1;
    (void)Make_Kest_Time(&r->g4.contrast_start, hour, minute - b.Short(320), second - b.Short(322));
  }
  // Indexed by the speed code: 1 stores a scan time of 1.4 and 5 one of 6.0. Code 0 is passed over
  // without a warning and stores nothing.
  static constexpr float Speeds[] = {0.0f, 1.4f, 2.0f, 3.0f, 4.0f, 6.0f};
  const int speed = b.Short(302);
  if (speed >= 1 && speed <= 5)
    r->g4.scan_time = Speeds[speed];
  else if (speed != 0)
    Error_Fct(window, Flag_Error_Warning, Bad_Speed, speed);
  r->g4.kvp = b.Short(306);
  r->g4.tube_current = b.Short(308);
  std::string rating(b.Text(136, 8));
  // Cuts the unit off, so "400mAs" becomes "400". Without an m, find gives npos and the whole text
  // stays.
  rating = rating.substr(0, rating.find('m'));
  r->g4.exposure = static_cast<float>(std::atof(rating.c_str()));
  Image_Type(window, b, r);
  // The window is taken only when the header marks one as saved; otherwise the record keeps its
  // centre and width.
  if (b.Short(364) != 0) {
    r->g2.window_center = b.Short(366);
    r->g2.window_width = b.Short(368);
  }
  return 1;
}

}  // namespace

int Shimadzu_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Shimadzu_Read_Header", nullptr, 1);
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  Reader_Input input(window, Shimadzu_SCT_Module);
  Header_Block b;
  if (!input.Open(r) || !input.Read_Block(Header_Size, 1, &b)) return 0;
  // Must be set before the fields are read, because Image_Type moves it to 1536 for type -1.
  r->pixel_offset = Header_Size;
  return Shimadzu_Read_Header_2(window, b, r);
}

// Unpacks one line into row, which must hold width pixels. The first word is the start column and
// the second an absolute value; after that a word holds two signed byte differences, and a byte of
// -128 makes the next word absolute again. Words 10, 100, 0x0102, 0x0380, 50 put 100, 101, 103,
// 106 and 50 into columns 10 to 14. On a return of 0, failure is 1 for a start beyond the row, and
// 2, 3 or 4 when an absolute value, a high-byte or a low-byte difference finds no room.
int Sct_Decode_Line(const uint16_t* words, std::size_t n, int16_t* row, int width, int* failure, int* column) {
  *failure = 0;
  // An empty line succeeds without writing column, so the caller must give it a value beforehand.
  if (n == 0) return 1;
  int c = words[0];
  *column = c;
  // A start equal to width passes here; it becomes an error only if a pixel follows, which put
  // then refuses.
  if (c > width) {
    *failure = 1;
    return 0;
  }
  int16_t v = 0;
  bool absolute = true;
  // Each pixel is written through this check, which keeps the writing inside the row. Pixels
  // already written stay when a later one fails.
  const auto put = [&](int code) {
    if (c >= width) {
      *failure = code;
      *column = c;
      return false;
    }
    row[c++] = v;
    return true;
  };
  for (std::size_t i = 1; i < n; ++i) {
    const uint16_t w = words[i];
    if (absolute) {
      v = static_cast<int16_t>(w);
      if (!put(2)) return 0;
      absolute = false;
      continue;
    }
    // The bytes are taken as signed: 0xFF is a step of -1, while 0x80 is -128, which acts as the
    // switch and so cannot be a step.
    const auto h = static_cast<int8_t>(w >> 8), l = static_cast<int8_t>(w & 0xFF);
    // A switch in the high byte writes no pixel, and the low byte is ignored.
    if (h == -128) {
      absolute = true;
      continue;
    }
    // The difference applies to the pixel written just before, so the high byte must be handled
    // ahead of the low one. The sum is made in int and cut back to 16 bits.
    v = static_cast<int16_t>(v + h);
    if (!put(3)) return 0;
    // The high byte's pixel is already stored at this point; only the second difference gives way
    // to the switch.
    if (l == -128) {
      absolute = true;
      continue;
    }
    v = static_cast<int16_t>(v + l);
    if (!put(4)) return 0;
  }
  *column = c;
  return 1;
}

// Decodes the picture and puts it in place of r->data. It returns 0 on failure and then leaves
// r->data as it was.
int Shimadzu_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Shimadzu_Read_Image()");
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  const int width = r->res_x, rows = r->res_y;
  const std::size_t count = static_cast<std::size_t>(width) * rows;
  // The scanner's matrix is 512 a side; a header giving far more is damaged,
  // and filling its picture would take gigabytes.
  if (!Reader_Picture_Within(window, r, 1024, "SCT")) return 0;
  // At least one element is requested, so that null can only mean a lack of memory.
  auto* data = static_cast<int16_t*>(std::malloc((count > 0 ? count : 1) * sizeof(int16_t)));
  if (data == nullptr) {
    MEMORY_ERROR_CALLOC("ima->data", count, sizeof(int16_t));
    return 0;
  }
  // Filled beforehand because a line may start behind column 0 or stop early, and the upper rows
  // may have no line at all.
  for (std::size_t i = 0; i < count; ++i) data[i] = Fill;
  Reader_Input input(window, Shimadzu_SCT_Module);
  std::vector<uint8_t> bytes;
  // The record does not own the buffer until the end, so a failure after the allocation has to
  // leave through here or the buffer leaks.
  const auto fail = [data] {
    std::free(data);
    return 0;
  };
  if (!input.Open(r) || !input.Seek(r->pixel_offset) ||
      !input.Read_Bytes(input.size() - input.Tell(), &bytes, "raw_line"))
    return fail();
  // Limits the words of a line: 512 columns give 1023, and a line that reaches this count fails.
  // Width 0 is handled apart because the unsigned subtraction would wrap.
  const std::size_t most = width > 0 ? 2 * static_cast<std::size_t>(width) - 1 : 0;
  std::vector<uint16_t> line;
  int row = rows - 1;
  bool started = false;
  for (std::size_t at = 0;; at += 2) {
    // Tested ahead of the remaining bytes, so a file that ends right after the top row's end mark
    // is no error.
    if (row < 0) break;
    // Running out of bytes before the top row or a closing empty line fails the whole read, even
    // if many rows were decoded.
    if (at + 2 > bytes.size()) {
      Reader_Report_End_Of_File(window, Shimadzu_SCT_Module, __LINE__, bytes.size() - at, 2, input.name());
      return fail();
    }
    const uint16_t w = Get_UShort(1, &bytes[at]);
    if (w != End_Mark) {
      line.push_back(w);
      if (line.size() >= most) {
        Error_Fct(window, Level_Trace_2, "--> WARNING (line %d) too long !", row);
        Error_Fct(window, Flag_Error_Error, Bad_Line, row, 0);
        return fail();
      }
      continue;
    }
    // Empty lines before the first data are skipped. After data an empty line ends the picture,
    // and the rows not yet reached keep the fill value.
    if (line.empty()) {
      if (!started) continue;
      Error_Fct(window, Level_Trace_2, "--> EOF \n");
      break;
    }
    started = true;
    int failure = 0, column = 0;
    if (Sct_Decode_Line(line.data(), line.size(), data + static_cast<std::size_t>(row) * width, width, &failure,
                        &column) == 0) {
      Error_Fct(window, Level_Trace_3, Line_Error, failure, column, row);
      Error_Fct(window, Level_Trace_2, "--> ERROR in SCT_Uncompress() (line %d)", row);
      Error_Fct(window, Flag_Error_Error, Bad_Line, row, failure);
      return fail();
    }
    // The row moves up only after a decoded line, so the empty lines at the start use up no row.
    line.clear();
    --row;
  }
  // The old pixels are released only here, where no step can fail any more.
  Pixel_Free(r->data);
  r->data = data;
  return 1;
}
