// GE PACE CT and MR images: a study block and an image block of fixed-width
// texts and big-endian numbers, then 16-bit pixels, plain (read by the raw
// reader) or in a byte-oriented difference code decoded here.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/legacy_codecs.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_pixels.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

// Reads the header of a PACE image into a Kest_Image and decodes its pixels when they are in the
// difference code. The header entry point finds the study and image blocks, then fills the record
// from each in turn; the image step relies on the modality the study step stored and on the pixel
// offset set before both. The pixel entry point works from the record alone, taking matrix, pixel
// offset and file size from it, so it must run after a header read that succeeded. Nearly all
// fields are fixed-width text or numbers at fixed offsets, listed in the trace as they are stored.
constexpr char Ge_Pace_Module[] = "local_Ge_Pace";
constexpr std::size_t First_Block = 2048;
constexpr char Misplaced_Img[] = "    " STYLE_ERROR " Invalid Image: Misplaced key work \"!IMG\"";
constexpr char Modality_Dc[] = "    " STYLE_ERROR " Unsupported Modality \"DC\" in PACE header";
constexpr char Modality_Other[] =
    "    " STYLE_ERROR " Unsupported Modality (" STYLE_BLUE "%02X" STYLE_BLACK ") in PACE header";
// Indexed by the machine byte of the study block. The 29 entries cover 0 to 28, the bound Study
// tests before indexing, so a new name has to move that bound too.
constexpr const char* Machines[] = {"",
                                    "CT8600",
                                    "CT8800",
                                    "CT9000",
                                    "EMI",
                                    "Image Max",
                                    "Resona (MRMAX)",
                                    "Quantec (CTPace)",
                                    "DC-X",
                                    "HPS-1440",
                                    "DELTASCAN-2000",
                                    "CT9800",
                                    "CTVertex (Vj)",
                                    "Magniscan (CGR)",
                                    "Rj-D",
                                    "Signa",
                                    "DRS",
                                    "Lj",
                                    "Zj",
                                    "Sj",
                                    "SLj",
                                    "Genesis IC",
                                    "Cytec 4000",
                                    "Rj-X",
                                    "High Speed Advantage",
                                    "Qj",
                                    "Sj-Mini",
                                    "SYj",
                                    "UGW"};

// A fixed-width area of a block as it stands (for the listing).
std::string Raw(const Header_Block& b, uint64_t offset, std::size_t width) { return std::string(b.Text(offset, width)); }
// The trimmed copy gives strtod a terminated string, which the fixed-width field itself does not
// promise. A blank field yields 0, and text after the number is ignored.
double Number(const Header_Block& b, uint64_t offset, std::size_t width) {
  return std::strtod(Reader_Trimmed(b.Text(offset, width)).c_str(), nullptr);
}
// True when the bytes at the offset equal the text exactly, case and padding included. An area
// that does not lie in the block counts as no match.
bool Starts(const Header_Block& b, uint64_t offset, const char* text) {
  const std::size_t n = std::strlen(text);
  const uint8_t* at = b.At(offset, n);
  return at != nullptr && std::memcmp(at, text, n) == 0;
}

}  // namespace

// Two characters of a number: a letter first stands for its value from 10
// ("A") and is followed by the second digit ("B7" is 117).
int Ge_Pace_Letter_Number(const char* two) {
  // The unsigned cast keeps bytes above 127 from reaching isdigit as negative values, which that
  // function does not accept.
  const unsigned char first = static_cast<unsigned char>(two[0]);
  if (first != 0 && std::isdigit(first) == 0 && first != ' ') {
    // 'A' is 65, so subtracting 55 gives 10 and 'Z' gives 35. The letter thus carries the tens
    // past 99: "A0" is 100 and "Z9" is 359.
    const int value = first - 55;
    // A second character that is not a digit counts as 0, so "A" followed by a blank is 100.
    const int second = std::isdigit(static_cast<unsigned char>(two[1])) != 0 ? two[1] - '0' : 0;
    return value * 10 + second;
  }
  // Plain numbers take this way, including those padded with a blank, as atoi skips it: " 7" is 7.
  // The copy ends at the first zero byte, and an empty text gives 0.
  return std::atoi(std::string(two, two[0] == 0 ? 0 : (two[1] == 0 ? 1 : 2)).c_str());
}

// Seconds of an MR scan time: "mm:ss" or a number of seconds.
double Ge_Pace_Scan_Seconds(const char* five) {
  // The text need not be terminated: strnlen looks at five characters at most, and the copy
  // supplies the end that atoi and atof need.
  const std::string t(five, strnlen(five, 5));
  // The colon must be the third character. "02:30" gives 2 * 60 + 30 = 150 seconds; text without a
  // colon there, such as "125.5", is taken as seconds as it stands.
  if (t.size() >= 3 && t[2] == ':') return std::atoi(t.substr(0, 2).c_str()) * 60.0 + std::atof(t.substr(3).c_str());
  return std::atof(t.c_str());
}

// The rotation that turns the stored directions into the patient's, from
// the patient's entry (16 head first, 32 feet first) and posture (1 to 4).
Matrix_4x4 Ge_Pace_Rotation(int entry, int posture) {
  // Only the entries that differ are written below, so the result depends on what the default
  // constructor puts in the others. A posture outside 1 to 4 changes nothing more.
  Matrix_4x4 r;
  // Sets the upper left 2 x 2 part, row by row. The two lying-on-side postures need it because
  // they swap the x and y axes instead of only changing signs.
  const auto set2 = [&r](float a, float b, float c, float d) {
    r[0][0] = a;
    r[0][1] = b;
    r[1][0] = c;
    r[1][1] = d;
  };
  // Any entry other than 32 is handled as head first.
  if (entry != 32) {
    if (posture == 1) r[1][1] = -1.0f;
    if (posture == 2) r[0][0] = -1.0f;
    if (posture == 3) set2(0, -1, -1, 0);
    if (posture == 4) set2(0, 1, 1, 0);
  } else {
    // Feet first reverses the body axis for each posture. Posture 2 needs no further change, which
    // is why it has no line here.
    r[2][2] = -1.0f;
    if (posture == 1) set2(-1, 0, 0, -1);
    if (posture == 3) set2(0, 1, -1, 0);
    if (posture == 4) set2(0, -1, 1, 0);
  }
  return r;
}

namespace {

// Fills the record from the 512-byte study block and lists it. Returns 0 for a modality other than
// CT or MR, or when a text cannot be stored; by then the record may be partly filled. The image
// block is not read after a 0.
int Study(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_PACE_Read_Header_Study()");
  Reader_List_Title(window, "------ ------ GE PACE Study header ------ ------");
  const uint8_t code = b.Byte(6);
  if (code == 16) {
    Error_Fct(window, Flag_Error_Error, Modality_Dc);
    return 0;
  }
  if (code != 1 && code != 2) {
    Error_Fct(window, Flag_Error_Error, Modality_Other, code);
    return 0;
  }
  // Image compares this value to choose between the CT and the MR fields, so it has to be stored
  // before that block is handled.
  r->modality = Kest_Image_From_Modality_Str(code == 1 ? "CT" : "MR");
  const uint8_t machine = b.Byte(7);
  // A machine number past the table leaves the type empty and is not an error.
  const std::string kind = std::string(code == 1 ? "CT " : "MR ") + (machine <= 28 ? Machines[machine] : "");
  Reader_List(window, STYLE_BLACK "Study Number:        " STYLE_BLUE "%6.6s", Raw(b, 10, 6).c_str());
  Reader_List(window, STYLE_BLACK "Modality/Type:       " STYLE_BLUE "%s", kind.c_str());
  Reader_List(window, STYLE_BLACK "Hospital:            " STYLE_BLUE "%32.32s", Raw(b, 144, 32).c_str());
  if (!Reader_Fill_Text(&r->g3.hospital_name, b.Text(144, 32), "ima->g3.hospital_name")) return 0;
  Reader_List(window, STYLE_BLACK "Patient Name:        " STYLE_BLUE "%26.26s", Raw(b, 54, 26).c_str());
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(54, 26), 26);
  Reader_List(window, STYLE_BLACK "Patient ID:          " STYLE_BLUE "%16.16s", Raw(b, 38, 16).c_str());
  if (!Reader_Fill_Text(&r->g3.patient_ID, b.Text(38, 16), "ima->g3.patient_ID")) return 0;
  Reader_List(window, STYLE_BLACK "Patient Sex:         " STYLE_BLUE "%1.1s", Raw(b, 92, 1).c_str());
  // A zero byte means no entry, and the record keeps the value it had.
  if (b.Byte(92) != 0) r->g3.patient_sex = static_cast<char>(b.Byte(92));
  const std::string age = Raw(b, 80, 6);
  Reader_List(window, STYLE_BLACK "Patient Age:         " STYLE_BLUE "%6.6s", age.c_str());
  // The age is years, optionally followed by a semicolon and days: "045;12" gives 45 years and 12
  // days. Without a semicolon the whole text is read as years, since substr accepts npos as a
  // length, and the days are left alone.
  const std::size_t semi = age.find(';');
  r->g3.patient_age_years = static_cast<int16_t>(std::atoi(age.substr(0, semi).c_str()));
  if (semi != std::string::npos) r->g3.patient_age_days = static_cast<int16_t>(std::atoi(age.substr(semi + 1).c_str()));
  Reader_List(window, STYLE_BLACK "Patient Weight:      " STYLE_BLUE "%6.6s Kg", Raw(b, 86, 6).c_str());
  r->g3.patient_weight = static_cast<float>(Number(b, 86, 6));
  Reader_List(window, STYLE_BLACK "Patient Birth:       " STYLE_BLUE "%10.10s", Raw(b, 134, 10).c_str());
  (void)Make_Kest_Date(&r->g3.patient_birth_date, Raw(b, 134, 10).c_str(), "yyyy/mm/dd");
  Reader_List(window, STYLE_BLACK "Date of study:       " STYLE_BLUE "%10.10s", Raw(b, 16, 10).c_str());
  Reader_List(window, STYLE_BLACK "Time of study:       " STYLE_BLUE "%12.12s", Raw(b, 26, 12).c_str());
  (void)Make_Kest_Date(&r->g1.study_date, Raw(b, 16, 10).c_str(), "yyyy/mm/dd");
  (void)Make_Kest_Time(&r->g1.study_time, Raw(b, 26, 12).c_str(), "hh:mm:ss.fff");
  std::string description;
  // The five lines of 50 characters fill offsets 256 to 505. They are joined before trimming, so
  // the blanks that end one line still separate it from the next.
  for (int line = 0; line < 5; ++line) description += Raw(b, 256 + 50 * line, 50);
  description = Reader_Trimmed(description);
  if (!Reader_Fill_Text(&r->g1.study_comment, description, "ima->g1.study_comment")) return 0;
  Reader_List(window, STYLE_BLACK "Manufacturer:        " STYLE_BLUE "%24.24s", Raw(b, 96, 24).c_str());
  Reader_List(window, STYLE_BLACK "Model:               " STYLE_BLUE "%14.14s", Raw(b, 120, 14).c_str());
  Reader_List(window, STYLE_BLACK "Contrast:            " STYLE_BLUE "%4.4s", Raw(b, 188, 4).c_str());
  Reader_List(window, STYLE_BLACK "Study Descript.:     " STYLE_BLUE "%s", description.c_str());
  if (!Reader_Fill_Text(&r->g4.manufacturer, b.Text(96, 24), "ima->g4.manufacturer") ||
      !Reader_Fill_Text(&r->g4.model, b.Text(120, 14), "ima->g4.model"))
    return 0;
  return 1;
}

// The phrase an image code in the description adds.
std::string Image_Code(const Header_Block& b) {
  std::string t;
  if (Starts(b, 618, "@DS")) t += "Dynamic Scan ";
  if (Starts(b, 628, "@HS")) t += "Helical Scan ";
  if (Starts(b, 625, "@MC")) t += "Motion Correction ON ";
  if (Starts(b, 631, "@HC")) t += "Helical Scan & Correction ON ";
  if (Starts(b, 631, "@CC")) t += "Cine Scan & Correction ON ";
  if (Starts(b, 621, "@IBO")) t += "IBO Correction ON ";
  if (Starts(b, 618, "@FI(Ga")) t += "Functional Image (Gamma) ";
  if (Starts(b, 618, "@FI(Ex")) t += "Functional Image (Expnt) ";
  // The four characters after the three of the code at 618 hold the angle, which only the RM and
  // RT phrases use.
  const std::string angle = "(angle = " + Raw(b, 621, 4) + ")";
  if (Starts(b, 618, "@RM")) t += "RM MIP Image " + angle;
  if (Starts(b, 618, "@RT")) t += "RT MIP Image " + angle;
  if (Starts(b, 618, "@PJ")) t += "PJ MIP Image ";
  return t;
}

// Compares all four characters with their padding, so the caller must pass the full width. Scout
// is accepted only on request, and an unknown text gives 0, which adds no bit when combined with
// others.
uint16_t Plane_Bits(const std::string& four, bool scout) {
  if (scout && four == "SC  ") return Image_Type_Scout;
  if (four == "AX  ") return Image_Type_Axial;
  if (four == "SAG ") return Image_Type_Sagittal;
  if (four == "COR ") return Image_Type_Coronal;
  if (four == "OBK ") return Image_Type_Oblique;
  return 0;
}

// Fills the record from the 1,024-byte image block, for CT or MR according to the modality already
// in the record. The order inside matters: matrix and field of view come before the pixel size,
// and posture comes before the directions, which in turn come before the origin.
int Image(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_PACE_Read_Header_Image()");
  Reader_List_Title(window, "------ ------ GE PACE Image header ------ ------");
  const bool ct = r->modality == Kest_Image_From_Modality_Str("CT");
  r->res_x = Reader_Count(b.Short(416));
  r->res_y = Reader_Count(b.Short(418));
  Reader_List(window, STYLE_BLACK "Nb. Pix Horiz.:      " STYLE_BLUE "%-d", r->res_x);
  Reader_List(window, STYLE_BLACK "Nb. Pix Vert.:       " STYLE_BLUE "%-d", r->res_y);
  (void)Make_Kest_Date(&r->g1.image_date, Raw(b, 32, 10).c_str(), "yyyy/mm/dd");
  (void)Make_Kest_Time(&r->g1.image_time, Raw(b, 42, 12).c_str(), "hh:mm:ss.fff");
  Reader_List(window, STYLE_BLACK "Date of scan:        " STYLE_BLUE "%10.10s", Raw(b, 32, 10).c_str());
  Reader_List(window, STYLE_BLACK "Time of scan:        " STYLE_BLUE "%12.12s", Raw(b, 42, 12).c_str());
  Reader_List(window, STYLE_BLACK "Study number:        " STYLE_BLUE "%6.6s", Raw(b, 10, 6).c_str());
  if (!Reader_Fill_Text(&r->g1.study_ID, b.Text(10, 6), "ima->g1.study_ID")) return 0;
  r->g1.series_num = std::atoi(Raw(b, 16, 2).c_str());
  // Acquisition and image numbers can pass 99 through a leading letter, so they need this
  // conversion; the series number is read as plain digits.
  r->g1.acquisition_num = Ge_Pace_Letter_Number(Raw(b, 18, 2).c_str());
  r->g1.image_num = Ge_Pace_Letter_Number(Raw(b, 20, 2).c_str());
  Reader_List(window, STYLE_BLACK "Serie number:        " STYLE_BLUE "%2.2s", Raw(b, 16, 2).c_str());
  Reader_List(window, STYLE_BLACK "Acquis. number:      " STYLE_BLUE "%2.2s", Raw(b, 18, 2).c_str());
  Reader_List(window, STYLE_BLACK "Image number:        " STYLE_BLUE "%2.2s", Raw(b, 20, 2).c_str());

  char text[512];
  // The precisions cap each part and the widths pad it, so the columns stay fixed and the text is
  // far shorter than the buffer.
  std::snprintf(text, sizeof text, "%16.16s %14.14s %12.12s", Raw(b, 576, 16).c_str(), Raw(b, 592, 14).c_str(),
                Raw(b, 606, 12).c_str());
  if (!Reader_Fill_Text(&r->g1.series_comment, text, "ima->g1.series_comment")) return 0;
  Reader_List(window, STYLE_BLACK "Serie Descript.:       " STYLE_BLUE "%s", Reader_Trimmed(text).c_str());
  const std::string code = Image_Code(b);
  std::snprintf(text, sizeof text, "%10.10s %8.8s %7.7s %s", Raw(b, 618, 10).c_str(), Raw(b, 628, 8).c_str(),
                Raw(b, 636, 7).c_str(), code.c_str());
  if (!Reader_Fill_Text(&r->g1.image_comment, text, "ima->g1.image_comment")) return 0;
  Reader_List(window, STYLE_BLACK "Image Descript.:      " STYLE_BLUE "%s", Reader_Trimmed(text).c_str());

  // The field holds centimetres and the record keeps millimetres: "25.0" becomes 250, which over
  // 512 pixels gives a pixel size of about 0.488 mm.
  const float fov = static_cast<float>(Number(b, 400, 4) * 10.0);
  r->g1.fov.x = r->g1.fov.y = fov;
  // A zero matrix size would divide by zero, so the pixel size is then left as it was. The size
  // listed further down is the header's own number and is not stored.
  if (r->res_x != 0) r->g1.thick.x = r->g1.dim.x = fov / r->res_x;
  if (r->res_y != 0) r->g1.thick.y = r->g1.dim.y = fov / r->res_y;
  r->g1.thick.z = static_cast<float>(Number(b, 112, 4));
  Reader_List(window, STYLE_BLACK "Pixel Size:          " STYLE_BLUE "%-.2f mm", b.Float(420));
  Reader_List(window, STYLE_BLACK "Scan Thickness:      " STYLE_BLUE "%4.4s mm", Raw(b, 112, 4).c_str());
  Reader_List(window, STYLE_BLACK "Image Type:          " STYLE_BLUE "%4.4s", Raw(b, 150, 4).c_str());
  r->image_type = Plane_Bits(Raw(b, 150, 4), true);

  const float hf = b.Float(84), ap = b.Float(88), lr = b.Float(92);
  Reader_List(window, STYLE_BLACK "Slice Pos. (H-F):  " STYLE_BLUE "%8.2f mm", hf);
  Reader_List(window, STYLE_BLACK "Slice Pos. (A-P):  " STYLE_BLUE "%8.2f mm", ap);
  Reader_List(window, STYLE_BLACK "Slice Pos. (L-R):  " STYLE_BLUE "%8.2f mm", lr);
  // The position is kept in x, y, z order, with the A-P value negated. This is still the slice's
  // centre; the corner is worked out once the directions are known.
  r->g1.org = Vector_4(lr, -ap, hf, 0.0f);

  r->g2.pix_samples = 1;
  r->g2.pix_store = r->g2.pix_size = 16;
  r->g2.pix_high_bit = 15;
  r->g2.pix_signed = 1;
  // A set bit 0x20 means plain pixels. A clear one means the difference code, and the value 1 also
  // makes the end of this method shorten the file size.
  r->g2.compression = (b.Short(428) & 0x20) != 0 ? 0 : 1;
  r->g2.window_center = b.Short(424);
  r->g2.window_width = b.Short(426);
  Reader_List(window, STYLE_BLACK "Window Level:        " STYLE_BLUE "%-d", r->g2.window_center);
  Reader_List(window, STYLE_BLACK "Window Width:        " STYLE_BLUE "%-d", r->g2.window_width);

  // Whatever is not 'F' counts as head first. An unknown posture letter below keeps the posture
  // already in the record.
  r->g3.patient_entry = b.Byte(64) == 'F' ? 32 : 16;
  switch (b.Byte(66)) {
    case 'S': r->g3.patient_posture = 1; break;
    case 'P': r->g3.patient_posture = 2; break;
    case 'L': r->g3.patient_posture = 3; break;
    case 'R': r->g3.patient_posture = 4; break;
    default: break;
  }
  Reader_List(window, STYLE_BLACK "Patient Head/Feet:   " STYLE_BLUE "%2.2s", Raw(b, 64, 2).c_str());
  Reader_List(window, STYLE_BLACK "Patient attitude:    " STYLE_BLUE "%2.2s", Raw(b, 66, 2).c_str());
  Reader_List(window, STYLE_BLACK "Orientations:        " STYLE_BLUE "-x:%3.3s y:%3.3s x:%3.3s -y:%3.3s",
              Raw(b, 336, 3).c_str(), Raw(b, 339, 3).c_str(), Raw(b, 342, 3).c_str(), Raw(b, 345, 3).c_str());
  // Entry and posture must have been stored just above, because the rotation is chosen from them.
  const Matrix_4x4 rot = Ge_Pace_Rotation(r->g3.patient_entry, r->g3.patient_posture);
  const Vector_4 h(b.Float(360), b.Float(364), b.Float(368), 0.0f);
  // The vertical direction is stored with its sign reversed, while the listing shows the header's
  // numbers unchanged. Keep the two apart when comparing a trace with the record.
  const Vector_4 v(-b.Float(372), -b.Float(376), -b.Float(380), 0.0f);
  r->g1.orient_h = h.orient(rot);
  r->g1.orient_v = v.orient(rot);
  Reader_List(window, STYLE_BLACK "Horiz. Dir X:      " STYLE_BLUE "%8.2f", h.x);
  Reader_List(window, STYLE_BLACK "Horiz. Dir Y:      " STYLE_BLUE "%8.2f", h.y);
  Reader_List(window, STYLE_BLACK "Horiz. Dir Z:      " STYLE_BLUE "%8.2f", h.z);
  Reader_List(window, STYLE_BLACK "Vert. Dir X:       " STYLE_BLUE "%8.2f", b.Float(372));
  Reader_List(window, STYLE_BLACK "Vert. Dir Y:       " STYLE_BLUE "%8.2f", b.Float(376));
  Reader_List(window, STYLE_BLACK "Vert. Dir Z:       " STYLE_BLUE "%8.2f", b.Float(380));
  Reader_List(window, STYLE_BLACK "Image Pos X:       " STYLE_BLUE "%8.2f mm", b.Float(348));
  Reader_List(window, STYLE_BLACK "Image Pos Y:       " STYLE_BLUE "%8.2f mm", -b.Float(352));
  Reader_List(window, STYLE_BLACK "Image Pos Z:       " STYLE_BLUE "%8.2f mm", b.Float(356));
  // Moves the origin from the centre of the slice to its first corner, half a field of view back
  // along each direction: for 250 mm that is 125 mm along the row and 125 mm along the column. It
  // uses the rotated directions, so it cannot move above them.
  r->g1.org -= r->g1.orient_h * (r->g1.fov.x / 2) + r->g1.orient_v * (r->g1.fov.y / 2);
  // The reconstruction centre is an offset in the stored axes, so it is rotated as the directions
  // were before it is added.
  r->g1.org += Vector_4(b.Float(392), b.Float(396), 0.0f, 0.0f).orient(rot);
  Reader_List(window, STYLE_BLACK "Reconst. Center X: " STYLE_BLUE "%8.2f mm", b.Float(392));
  Reader_List(window, STYLE_BLACK "Reconst. Center Y: " STYLE_BLUE "%8.2f mm", b.Float(396));
  Reader_List(window, STYLE_BLACK "Reconst. FOV:      " STYLE_BLUE "%4.4s  cm", Raw(b, 400, 4).c_str());

  if (!Reader_Fill_Text(&r->g4.anatomical_location, b.Text(68, 6), "ima->g4.anatomical_location")) return 0;
  std::string reference;
  // Adds a label and its two characters only when they are not blank, so a reference known on one
  // axis does not carry empty labels for the others.
  const auto piece = [&](const char* label, uint64_t at, const char* after) {
    const std::string two = Raw(b, at, 2);
    if (!Reader_Trimmed(two).empty()) reference += label + two + after;
  };
  piece("(H-F):", 74, "  ");
  piece("(A-P):", 76, "  ");
  piece("(L-R):", 78, "");
  if (!Reader_Fill_Text(&r->g4.anatomical_reference, reference, "ima->g4.anatomical_reference")) return 0;
  Reader_List(window, STYLE_BLACK "Anat. location:      " STYLE_BLUE "%6.6s", Raw(b, 68, 6).c_str());
  Reader_List(window, STYLE_BLACK "Basic Plane:         " STYLE_BLUE "%4.4s", Raw(b, 80, 4).c_str());
  // The last position that is not zero wins: with H-F 50, A-P 0 and L-R -12 the location is -12.
  // If all three are zero the record keeps its earlier value.
  for (const float p : {hf, ap, lr})
    if (p != 0.0f) r->g4.slice_location = p;

  // Adds the basic plane to the type set from offset 150, so a scout can carry its plane as well.
  // A scout text is not accepted here.
  r->image_type |= Plane_Bits(Raw(b, 80, 4), false);
  const bool contrast = Starts(b, 160, "+C  ");
  r->g4.contrast_kind = contrast ? 1 : 0;
  // The start time is read as hours at 164, minutes at 167 and seconds with a fraction at 170; the
  // single characters between them are skipped.
  if (contrast)
    (void)Make_Kest_Time(&r->g4.contrast_start, std::atoi(Raw(b, 164, 2).c_str()), std::atoi(Raw(b, 167, 2).c_str()),
                         static_cast<float>(std::atof(Raw(b, 170, 6).c_str())));
  Reader_List(window, STYLE_BLACK "Contrast:          " STYLE_BLUE "%4.4s", Raw(b, 160, 4).c_str());
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set | Image_Flag_Order_Trusted;
  r->g1.orient_row = r->g1.orient_col = 0;
  r->g4.table_height = b.Float(192);

  if (ct) {
    // The CT exposure time is in milliseconds and the record wants seconds: "02000" gives 2. The
    // MR branch reads seconds or minutes and seconds instead.
    r->g4.scan_time = static_cast<float>(Number(b, 224, 5) / 1000.0);
    // Zero means that the header gives no limit, so the record's own value stays.
    if (b.Short(404) != 0) r->g2.pix_smallest = b.Short(404);
    if (b.Short(406) != 0) r->g2.pix_largest = b.Short(406);
    const float gain = b.Float(408);
    // A gain of zero would turn every pixel into the intercept, so it is replaced by 1.
    r->g2.rescale_slope = gain == 0.0f ? 1.0f : gain;
    r->g2.rescale_intercept = b.Float(412);
    r->g4.gantry_tilt = static_cast<float>(Number(b, 200, 5));
    r->g4.exposure = static_cast<float>(Number(b, 234, 5));
    r->g4.kvp = static_cast<float>(Number(b, 240, 3));
    r->g4.tube_current = static_cast<float>(Number(b, 230, 3));
    // Only a text that begins with "CW" gives 1; "CCW" and a blank field both give 2.
    r->g4.rotation_dir = Starts(b, 244, "CW") ? 1 : 2;
    r->g4.recon_diameter = static_cast<float>(Number(b, 400, 4));
    r->g4.scan_diameter = static_cast<float>(Number(b, 108, 4));
    r->g2.pix_fill = -1500;
    Reader_List(window, STYLE_BLACK "Exposure Time:        " STYLE_BLUE "%5.5s ms", Raw(b, 224, 5).c_str());
    Reader_List(window, STYLE_BLACK "Gantry Tilt:          " STYLE_BLUE "%5.5s deg", Raw(b, 200, 5).c_str());
    Reader_List(window, STYLE_BLACK "Tube Current:         " STYLE_BLUE "  %3.3s ma", Raw(b, 230, 3).c_str());
    Reader_List(window, STYLE_BLACK "Generator Output:     " STYLE_BLUE "  %3.3s kV", Raw(b, 240, 3).c_str());
  } else {
    r->g4.scan_time = static_cast<float>(Ge_Pace_Scan_Seconds(Raw(b, 144, 5).c_str()));
    r->g4.mr.echo_num = static_cast<int16_t>(Number(b, 256, 2));
    r->g4.mr.echo_train = static_cast<int16_t>(Number(b, 258, 2));
    const std::string nex = Raw(b, 264, 2);
    // Two characters cannot hold 0.75 or 1.5, so ".8" stands for the first and "1H" for the
    // second. Other texts are read as numbers.
    r->g4.mr.nex = nex == ".5" ? 0.5f : nex == ".8" ? 0.75f : nex == "1H" ? 1.5f : static_cast<float>(std::atof(nex.c_str()));
    r->g4.mr.TR = static_cast<float>(Number(b, 266, 5));
    r->g4.mr.TI = static_cast<float>(Number(b, 272, 5));
    r->g4.mr.TE = static_cast<float>(Number(b, 277, 5));
    r->g4.mr.field_strength = static_cast<float>(Number(b, 304, 4));
    if (!Reader_Fill_Text(&r->g4.mr.receiving_coil, b.Text(296, 3), "ima->g4.mr.receiving_coil") ||
        !Reader_Fill_Text(&r->g4.mr.transmitting_coil, b.Text(300, 3), "ima->g4.mr.transmitting_coil"))
      return 0;
    Reader_List(window, STYLE_BLACK "Scan Time:            " STYLE_BLUE "%5.5s", Raw(b, 144, 5).c_str());
    Reader_List(window, STYLE_BLACK "TR Repetition time:    " STYLE_BLUE "%5.5s ms", Raw(b, 266, 5).c_str());
    Reader_List(window, STYLE_BLACK "TE Echo time:          " STYLE_BLUE "%5.5s ms", Raw(b, 277, 5).c_str());
  }
  // The compressed length ends the pixels early; it never makes the input
  // longer than it is (a stream's length is its file size).
  if (r->g2.compression == 1) {
    // The sum is made in 64 bits so that a large length cannot wrap. A negative length fails the
    // first test below and one past the end of the file fails the second; both leave the size
    // alone. With pixels at 1536, a length of 100000 in a file of 200000 bytes gives 101536.
    const int64_t size = static_cast<int64_t>(b.Int(538)) + r->pixel_offset;
    if (size >= r->pixel_offset && size < r->file_size) r->file_size = static_cast<uint32_t>(size);
  }
  Reader_List(window, STYLE_BLACK STYLE_BOLD "------ ------ ------ ------ ------");
  return 1;
}

}  // namespace

// Finds the two blocks by their marks, sets the pixel offset and hands the blocks to Study and
// Image. Returns 1 only when both succeed; after a 0 the record can be partly filled.
int GE_PACE_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "GE_PACE_Read_Header", nullptr, 1);
  Reader_Input input(window, Ge_Pace_Module);
  if (!input.Open(r)) return 0;
  Header_Block first;
  if (!input.Read_Block(First_Block, 1, &first)) return 0;
  // The study block starts at the first "!STD" before a zero byte; a file
  // forced to this format without one is read from its start.
  const std::string_view head(reinterpret_cast<const char*>(first.data()), strnlen(reinterpret_cast<const char*>(first.data()), First_Block));
  const std::size_t found = head.find("!STD");
  const uint64_t s = found == std::string_view::npos ? 0 : found;
  // The image mark must stand exactly 512 bytes after the study block's start. The range is tested
  // before the bytes are compared; with 2,048 bytes read, the study block can start at 1532 at the
  // latest.
  if (!first.Has(s + 512, 4) || std::memcmp(first.At(s + 512, 4), "!IMG", 4) != 0) {
    Error_Fct(window, Flag_Error_Error, Misplaced_Img);
    return 0;
  }
  // The study block takes 512 bytes and the image block 1,024, so the pixels follow at 1536 from
  // the study block's start. Image adds the compressed length to this offset, so it must be set
  // before that call.
  r->pixel_offset = static_cast<uint32_t>(s + 1536);
  Error_Fct(window, Level_Trace_2, "--> header:%4.4s", reinterpret_cast<const char*>(first.data()));
  // Both blocks lie inside the first 2,048 bytes only when S <= 512; read
  // them again at their place otherwise.
  Header_Block study, image;
  if (!input.Seek(static_cast<int64_t>(s)) || !input.Read_Block(512, 1, &study)) return 0;
  if (!input.Seek(static_cast<int64_t>(s) + 512) || !input.Read_Block(1024, 1, &image)) return 0;
  // Study runs first and a failure there skips Image, which needs the modality.
  return Study(window, study, r) != 0 && Image(window, image, r) != 0 ? 1 : 0;
}

// Reads the coded bytes up to the record's file size, decodes them into a new buffer and gives
// that buffer to the record. On failure it returns 0 and the record keeps the pixels it had.
int GE_PACE_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in GE_PACE_Read_Image()");
  Reader_Input input(window, Ge_Pace_Module);
  std::vector<uint8_t> bytes;
  void* pixels = nullptr;
  // A run of the code repeats up to 255 pixels, so the code does not bound
  // the picture before it is decoded: the matrix is held far above the
  // scanner's, far below the gigabytes a damaged header can claim.
  if (!Reader_Picture_Within(window, r, 4096, "PACE") ||
      !Reader_Coded_Pixels(input, r, r->file_size, &bytes, &pixels))
    return 0;
  auto* data = static_cast<int16_t*>(pixels);
  // Widened before multiplying, so the product is not formed in the narrower type of the matrix
  // sizes.
  const std::size_t count = static_cast<std::size_t>(r->res_x) * r->res_y;
  // The decoder reports how many pixels it made, and this check compares that with the full
  // picture. The new buffer still belongs to this method here, so it is released when the check
  // fails.
  if (!Reader_Code_Whole(window, "PACE", Ge_Pace_Decode(bytes.data(), bytes.size(), data, count), count)) {
    std::free(data);
    return 0;
  }
  // The old pixels are released only now that the new ones are complete; from here on the record
  // owns the buffer.
  Pixel_Free(r->data);
  r->data = data;
  return 1;
}

// Decodes up to count pixels and returns how many were written, which is fewer when the code ends
// early. Bytes 00 64 80 05 FE 81 03 80 01 00 give 100, then differences are switched on for 105
// and 103, a run adds 103 three times, and after switching back the word gives 256: seven pixels.
std::size_t Ge_Pace_Decode(const uint8_t* code, std::size_t n, int16_t* out, std::size_t count) {
  if (n < 2 || count == 0) return 0;
  // The first pixel is a plain big-endian word, read before any control byte is looked for. It is
  // the base for the differences and runs that follow.
  int16_t v = static_cast<int16_t>((code[0] << 8) | code[1]);
  out[0] = v;
  std::size_t produced = 1, at = 2;
  bool delta = false;
  if (n < 3) return produced;
  while (produced < count && at < n) {
    const uint8_t b = code[at++];
    // 0x80 and 0x81 are control bytes in both modes. A difference therefore runs from -126 to 127,
    // and apart from the first pixel a plain word cannot have either value as its high byte.
    if (b == 0x80) {
      delta = !delta;
    } else if (b == 0x81) {
      if (at >= n) break;
      // The run is cut to the room left in the picture, which keeps the writes inside the buffer.
      // A run length of 0 adds nothing, and the current value stays the base for the next
      // difference.
      const std::size_t k = std::min<std::size_t>(code[at++], count - produced);
      for (std::size_t i = 0; i < k; ++i) out[produced++] = v;
    } else if (!delta) {
      // A word cut off after its first byte is dropped, and the pixels made so far are returned.
      if (at >= n) break;
      v = static_cast<int16_t>((b << 8) | code[at++]);
      out[produced++] = v;
    } else {
      // The byte is taken as signed, so FE means -2. The sum is brought back to 16 bits before it
      // is stored and becomes the base for the next difference.
      v = static_cast<int16_t>(v + static_cast<int8_t>(b));
      out[produced++] = v;
    }
  }
  return produced;
}
