// Siemens SOMATOM AR and VISION raw CT and MR: a 6144-byte big-endian
// header with the whole slice geometry in IEEE doubles, then the pixels.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/siemens_raw.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/values.h"

namespace {

constexpr char Siemens_Raw_C_Module[] = "local_Siemens_Raw_C";

// The block is read whole in one call, and the same number then serves as the pixels' offset in
// the file.
constexpr std::size_t Vision_Block = 6144;
// The last 512 bytes of the block, less its final byte: the end is exclusive, so a string counts
// only when its NUL sits at 6142 or before.
constexpr std::size_t Vision_Text_From = 5632, Vision_Text_End = 6143;

// The leading characters of a file name up to its first '-' when all of them
// are digits (at most `limit`, a longer run is cut); else empty.
std::string Leading_Number(const char* name, std::size_t limit) {
  std::string digits;
  // A null name gives the same empty result as a name that does not start with digits, so the
  // caller needs only one test.
  if (name == nullptr) return digits;
  for (const char* p = name; *p != '\0' && *p != '-'; ++p) {
    // One other character before the dash rejects the whole name: "1234-5" gives "1234", but
    // "12a4-5" and "1234.ima" both give nothing.
    if (*p < '0' || *p > '9') return {};
    // Digits past the limit are dropped without leaving the loop, so a letter further on still
    // rejects the name.
    if (digits.size() < limit) digits.push_back(*p);
  }
  return digits;
}

// The pixels along one axis: the field of view over the pixel spacing. A
// spacing that is not positive gives 0, which the dispatcher refuses.
uint16_t Vision_Matrix(double fov, double spacing) {
  // A NaN spacing fails the comparison and an infinite one fails isfinite, so neither gets as far
  // as the division. A field of 210 over a spacing of 0.8203125 gives 256 pixels.
  return spacing > 0 && std::isfinite(spacing) ? Reader_Count_Real(fov / spacing) : 0;
}

// The annotation strings of the text area, each ended by a NUL inside it;
// for CT the tube current, voltage and gantry tilt they name.
void Vision_Text_Area(Message_Owner window, const Header_Block& b, bool ct, Kest_Image* r) {
  Reader_List_Title(window, "---- VISION  text ----");
  // The offset of the first byte of the string being scanned; it moves on only when a NUL is met.
  std::size_t start = Vision_Text_From;
  for (std::size_t i = Vision_Text_From; i < Vision_Text_End && b.Has(i, 1); ++i) {
    if (b.Byte(i) != 0) continue;
    // Two NULs in a row leave i equal to start. Such an empty string is passed over, which keeps
    // padding out of the listing.
    if (i > start) {
      // The length stops short of the NUL, and every byte before it was tested as not zero, so the
      // text holds no NUL of its own.
      const std::string text(reinterpret_cast<const char*>(b.data()) + start, i - start);
      Reader_List(window, "[%04zx] \"%s\"", start, text.c_str());
      if (ct) {
        const float value = static_cast<float>(std::strtod(text.c_str() + 2, nullptr));
        // rfind with position 0 can match only at the start of the text, so a "kV" or "mA" further
        // along is not taken for a label. A text "kV 120" sets kvp to 120; a text with none of the
        // three labels is listed and changes nothing.
        if (text.rfind("mA", 0) == 0) r->g4.tube_current = value;
        else if (text.rfind("kV", 0) == 0) r->g4.kvp = value;
        else if (text.rfind("GT", 0) == 0) r->g4.gantry_tilt = value;
      }
    }
    // The next string starts just after this NUL. One still open when the loop ends is neither
    // listed nor stored.
    start = i + 1;
  }
}

// The MR values of an MR image. false after a memory report.
bool Vision_MR(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Kest_Image_MR& mr = r->g4.mr;
  mr.TR = static_cast<float>(b.Double(1560));
  mr.TE = static_cast<float>(b.Double(1568));
  // The echo number is one ASCII character, not a binary value: '3' gives 3. With anything but a
  // digit there, echo_num keeps the value it had, and that value is what the listing shows.
  const uint8_t echo = b.Byte(5752);
  if (echo >= '0' && echo <= '9') mr.echo_num = static_cast<int16_t>(echo - '0');
  mr.frequency = static_cast<float>(b.Double(1592));
  mr.field_strength = static_cast<float>(b.Double(2560));
  // Both texts are copied into strings because the listing needs NUL-ended characters; the same
  // copies fill the image at the end.
  const std::string coil(b.Text(1767, 16)), nucleus(b.Text(1828, 4));
  Reader_List_Field(window, 20, "TR", "%g", mr.TR);
  Reader_List_Field(window, 20, "TE", "%g", mr.TE);
  Reader_List_Field(window, 20, "Echo Number", "%d", mr.echo_num);
  Reader_List_Field(window, 20, "Imagin Freq", "%g", mr.frequency);
  Reader_List_Field(window, 20, "Coil Type", "%s", coil.c_str());
  Reader_List_Field(window, 20, "Receiving Coil", "%s", coil.c_str());
  Reader_List_Field(window, 20, "Imaging Nucleus", "%s", nucleus.c_str());
  Reader_List_Field(window, 20, "Field Strength", "%g", mr.field_strength);
  Reader_List_Field(window, 20, "Station", "%s", std::string(b.Text(1639, 5)).c_str());
  Reader_List_Field(window, 20, "Flip Angle", "%g", b.Double(2112));
  Reader_List_Field(window, 20, "Sequence Prg Name", "%s", std::string(b.Text(2944, 65)).c_str());
  Reader_List_Field(window, 20, "Sequence Wkc Name", "%s", std::string(b.Text(3009, 65)).c_str());
  Reader_List_Field(window, 20, "Sequence Author", "%s", std::string(b.Text(3074, 9)).c_str());
  Reader_List_Field(window, 20, "Sequence Type", "%s", std::string(b.Text(3083, 8)).c_str());
  // The fills come after the listing, so the values are shown even if storing them fails. A failed
  // first fill skips the second, and the false makes Siemens_Vision_Decode give up.
  return Reader_Fill_Text(&mr.receiving_coil, coil, "ima->g4.mr.receiving_coil") &&
         Reader_Fill_Text(&mr.imaging_nucleus, nucleus, "ima->g4.mr.imaging_nucleus");
}

// Each date is three 32-bit integers in the order year, month, day, and each time is hour, minute,
// second. Dates follow one another every 12 bytes, times every 16. The results are dropped on
// purpose: an impossible date must not stop the image from being read.
void Vision_Dates(const Header_Block& b, Kest_Image* r) {
  Kest_Image_G1& g1 = r->g1;
  (void)Make_Kest_Date(&g1.study_date, b.Int(0), b.Int(4), b.Int(8));
  (void)Make_Kest_Date(&g1.acquisition_date, b.Int(12), b.Int(16), b.Int(20));
  (void)Make_Kest_Date(&g1.image_date, b.Int(24), b.Int(28), b.Int(32));
  (void)Make_Kest_Time(&g1.study_time, b.Int(36), b.Int(40), b.Int(44));
  (void)Make_Kest_Time(&g1.acquisition_time, b.Int(52), b.Int(56), b.Int(60));
  (void)Make_Kest_Time(&g1.image_time, b.Int(68), b.Int(72), b.Int(76));
  (void)Make_Kest_Date(&r->g3.patient_birth_date, b.Int(808), b.Int(812), b.Int(816));
  // Three characters hold the number and the next one its unit, so "045" followed by 'Y' is 45
  // years. Text without digits gives 0.
  const int16_t age = static_cast<int16_t>(std::atoi(std::string(b.Text(851, 3)).c_str()));
  // The unit decides which one of the three age fields is set; the other two are left alone, and
  // an unknown unit stores no age.
  switch (b.Byte(854)) {
    case 'Y': case 'y': r->g3.patient_age_years = age; break;
    case 'M': case 'm': r->g3.patient_age_months = age; break;
    case 'D': case 'd': r->g3.patient_age_days = age; break;
    default: break;
  }
  r->g3.patient_sex = static_cast<char>(b.Byte(5517));
}

void Vision_Geometry(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Kest_Image_G1& g1 = r->g1;
  // The header holds doubles and the image floats, so every geometry value stored through this
  // helper is narrowed.
  const auto d = [&](std::size_t at) { return static_cast<float>(b.Double(at)); };
  // The header has no fourth component; handing back the present w keeps it through the assignment
  // of the whole vector. The three direction vectors below do the same.
  g1.org = {d(3768), d(3776), d(3784), g1.org.w};
  g1.fov.x = d(3744);
  g1.fov.y = d(3752);
  g1.dim.x = d(5000);
  g1.dim.y = d(5008);
  g1.thick.z = d(1544);
  g1.orient_h = {d(3832), d(3840), d(3848), g1.orient_h.w};
  g1.orient_v = {d(3856), d(3864), d(3872), g1.orient_v.w};
  // The normal is read from the header and not computed from the two directions. It lies before
  // them in the block, at 3792 against 3832 and 3856.
  g1.normal = {d(3792), d(3800), d(3808), g1.normal.w};
  Reader_List_Field(window, 20, "Slice Origin x", "%g", g1.org.x);
  Reader_List_Field(window, 20, "Slice Origin y", "%g", g1.org.y);
  Reader_List_Field(window, 20, "Slice Origin z", "%g", g1.org.z);
  Reader_List_Field(window, 20, "Field Of View x", "%g", g1.fov.x);
  Reader_List_Field(window, 20, "Field Of View y", "%g", g1.fov.y);
  Reader_List_Field(window, 20, "Pixel Dimention x", "%g", g1.dim.x);
  Reader_List_Field(window, 20, "Pixel Dimention y", "%g", g1.dim.y);
  Reader_List_Field(window, 20, "Slice Thicknes", "%g", g1.thick.z);
  Reader_List_Field(window, 20, "Image Orient. horiz.", "%g %g %g", g1.orient_h.x, g1.orient_h.y, g1.orient_h.z);
  Reader_List_Field(window, 20, "Image Orient. vert.", "%g %g %g", g1.orient_v.x, g1.orient_v.y, g1.orient_v.z);
  Reader_List_Field(window, 20, "Image Normal", "%g %g %g", g1.normal.x, g1.normal.y, g1.normal.z);
  static constexpr const char* Orientation_Labels[6] = {"Orientation Set1 Top",  "Orientation Set1 Left",
                                                        "Orientation Set1 Back", "Orientation Set2 Down",
                                                        "Orientation Set2 Right", "Orientation Set2 Front"};
  // Six texts of three characters, one every 4 bytes, from 3880 to 3900. They are listed only; the
  // directions stored above come from the vectors.
  for (std::size_t i = 0; i < 6; ++i)
    Reader_List_Field(window, 20, Orientation_Labels[i], "%s", std::string(b.Text(3880 + 4 * i, 3)).c_str());
  Reader_List_Field(window, 20, "Text Angle Flag 1", "%s", std::string(b.Text(5814, 3)).c_str());
  // The size is worked out from the header's doubles, not from the floats just stored, so that
  // narrowing cannot disturb the quotient. The matrix size at 2864 is only listed.
  r->res_x = Vision_Matrix(b.Double(3744), b.Double(5000));
  r->res_y = Vision_Matrix(b.Double(3752), b.Double(5008));
  // The flags are added with OR because Siemens_Vision_Read_Header has already set those for the
  // slice origin, which must stay.
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set | Image_Flag_Order_Trusted;
  g1.flip = 2;
}

// The identification, patient and date fields as the header holds them.
void Vision_List_Identification(Message_Owner window, const Header_Block& b) {
  // The copy gives printf-style formats the ending NUL they need. Each temporary lives until the
  // end of its listing call, so c_str() stays valid for as long as it is used.
  const auto text = [&](std::size_t at, std::size_t width) { return std::string(b.Text(at, width)); };
  Reader_List_Field(window, 20, "Manufacturer", "%s", text(96, 7).c_str());
  Reader_List_Field(window, 20, "Hospital Name", "%s", text(105, 25).c_str());
  Reader_List_Field(window, 20, "Annotation", "%s", text(186, 4).c_str());
  Reader_List_Field(window, 20, "Scanner Model", "%s", text(281, 18).c_str());
  // The integers lie in the order year, month, day, and are printed here with the day first.
  Reader_List_Field(window, 20, "Image Date", "%02d/%02d/%04d", b.Int(32), b.Int(28), b.Int(24));
  Reader_List_Field(window, 20, "Image Time", "%02dh%02d:%02d", b.Int(68), b.Int(72), b.Int(76));
  Reader_List_Field(window, 20, "Patient Name", "%s", text(768, 25).c_str());
  Reader_List_Field(window, 20, "Patient ID", "%s", text(795, 12).c_str());
  Reader_List_Field(window, 20, "Patient Birth", "%04d/%02d/%02d", b.Int(808), b.Int(812), b.Int(816));
  Reader_List_Field(window, 20, "Patient Age", "%s %s", text(851, 3).c_str(), text(854, 1).c_str());
  Reader_List_Field(window, 20, "Patient Sex", "%s", text(5517, 1).c_str());
  Reader_List_Field(window, 20, "Image matrix size", "%d", b.Int(2864));
  Reader_List_Field(window, 20, "Slice num", "%s", text(5546, 3).c_str());
  Reader_List_Field(window, 20, "Serie num", "%s", text(5944, 1).c_str());
  Reader_List_Field(window, 20, "Sequence Name", "%s", text(3904, 32).c_str());
}

// Lists and stores everything the header block holds, without touching the file. The order
// matters: the model must be filled before CT and MR can be told apart, and that choice then
// steers the modality, the MR part and the text area. Returns 0 as soon as a text cannot be
// stored, leaving the fields filled so far in place.
int Siemens_Vision_Decode(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  const std::string model(b.Text(281, 18)), hospital(b.Text(105, 25)), patient_id(b.Text(795, 12));
  Reader_List_Title(window, "------ SIEMENS VISION Raw ------");
  Vision_List_Identification(window, b);
  if (!Reader_Fill_Text(&r->g4.model, model, "ima->g4.model") ||
      !Reader_Fill_Text(&r->g3.hospital_name, hospital, "ima->g3.hospital_name"))
    return 0;
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(768, 25), 25);
  if (!Reader_Fill_Text(&r->g3.patient_ID, patient_id, "ima->g3.patient_ID")) return 0;
  // Only an image that comes from a file has a name worth parsing for a study number; other
  // sources keep their study_ID.
  const bool file = r->source == Image_Source_File;
  const std::string study = file ? Leading_Number(r->name, Siemens_Study_Id_Digits) : std::string();
  if (!study.empty()) Reader_List_Field(window, 20, "Study num", "%s", study.c_str());
  // The test looks at the model held in the image, not at the header's own text, and a null model
  // counts as MR. A model with "SOMATOM" anywhere in it is CT.
  const bool ct = r->g4.model != nullptr && std::string_view(r->g4.model).find("SOMATOM") != std::string_view::npos;
  r->modality = Kest_Image_From_Modality_Str(ct ? "CT" : "MR");

  Vision_Geometry(window, b, r);
  if (!ct && !Vision_MR(window, b, r)) return 0;
  Vision_Text_Area(window, b, ct, r);
  Siemens_Twelve_Bits_In_Sixteen(r);
  Vision_Dates(b, r);
  if (!Reader_Fill_Text(&r->g3.comments[0], b.Text(3904, 32), "ima->g3.comments[0]")) return 0;
  // The replacement is made even when the name gave no number, in which case the new text is
  // empty.
  if (file && !Reader_Replace_Text(&r->g1.study_ID, study, "ima->g1.study_ID")) return 0;
  // atoi skips leading blanks and stops at the first character that is not a digit, so the six
  // bytes may hold a shorter number; without digits the result is 0.
  r->g1.image_num = std::atoi(std::string(b.Text(5546, 6)).c_str());
  r->g1.series_num = std::atoi(std::string(b.Text(5944, 6)).c_str());
  return 1;
}

}  // namespace

// Reads the header block, has it decoded, then checks the file's length against the decoded size
// before it sets the pixel offset. The check cannot come earlier, since the matrix and the pixel
// storage are known only after decoding.
int Siemens_Vision_Read_Header(Message_Owner window, Kest_Image* r) {
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  // No modality is given here because this format carries both CT and MR; Siemens_Vision_Decode
  // sets it from the model.
  if (!Siemens_Begin(window, r, "Siemens_Vision_Read_Header", nullptr, 1)) return 0;
  Reader_Input input(window, Siemens_Raw_C_Module);
  Header_Block block;
  if (!input.Open(r) || !input.Read_Block(Vision_Block, 1, &block)) return 0;
  if (!Siemens_Vision_Decode(window, block, r)) return 0;
  // The pixels follow the header block: a file that ends before the last of
  // them was cut, and fails here. Taken from the input's last bytes instead,
  // a file cut by a few bytes would read as good with every pixel shifted.
  const uint64_t pixels = uint64_t{r->res_x} * r->res_y * (r->g2.pix_store / 8);
  // For 512 by 512 pixels of 16 bits this asks for 524288 bytes after the 6144 of the header, so a
  // file of at least 530432 bytes. The product is formed in 64 bits, so large sizes cannot
  // overflow it.
  if (!Reader_Pixels_Held(input, Vision_Block, pixels)) return 0;
  r->pixel_offset = static_cast<uint32_t>(Vision_Block);
  return 1;
}
