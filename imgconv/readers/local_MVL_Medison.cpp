// MVL 3D ultrasound files of the Medison kind: fixed sections at fixed
// offsets (0x0000, 0x2B60, 0x4000, 0x4408, 0x6000), all numbers least
// significant byte first, then 8-bit voxels read by the generic raw reader.
//
// The first byte c is the geometry code (3 Cartesian, anything else a fan)
// and also the count of 32-bit values placed before the numbers of most
// sections: every section's numbers start after a prefix of 4 + 4c bytes.
// Detection finds the maker text at 17,745 + 4c taking that byte unsigned;
// the reader takes it the same way, so a file detection accepts is read at
// the offsets detection checked (a byte of 128 or more read signed would
// move the texts before the place detection looked).
#include <cmath>
#include <cstdint>
#include <string>

#include "imgconv/readers/kretz_walk.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char MVL_Medison_Module[] = "local_MVL_Medison";
// Everything up to section 0x6000 is read as one block: the sections lie at
// fixed offsets inside it whatever c is (the texts end before 18,900).
constexpr std::size_t Fixed_Size = 0x6000;
constexpr uint64_t At_2B60 = 0x2B60;
constexpr uint64_t At_4000 = 0x4000;
constexpr uint64_t At_4408 = 17420;
constexpr double Degrees = 57.295776;
constexpr float Default_Step = 0.3977f;
constexpr int Label = 26;

// Section 0x0000: doubles k of the numbers.
constexpr int Step_K = 16, Depth_Count_K = 58, First_Count_K = 59, Second_Count_K = 60;

struct Sections {
  Message_Owner window;
  const Header_Block& b;
  Kest_Image* r;
  uint64_t g;  // 4 + 4c: where the numbers of a section start
  bool cartesian;

  [[nodiscard]] double Number(uint64_t section, int k) const { return b.Double(section + g + 8 * uint64_t(k)); }
};

void Section_0000(const Sections& s, int c) {
  Kest_Image* r = s.r;
  Reader_List(s.window, "--- Section 0000 ---");
  Reader_List_Field(s.window, Label, "Code:", "%d (3=Cartesian)", c);
  for (int j = 0; j < c; ++j) Reader_List(s.window, "[%d]: %d", j, s.b.Int(4 + 4 * uint64_t(j)));
  for (int k = 0; k <= 60; ++k) {
    const double v = s.Number(0, k);
    if (v != 0 || (k >= 31 && k <= 33)) Reader_List(s.window, "[%d]: %g", k, v);
  }
  const double step = s.Number(0, Step_K);
  if (step != 0) {
    const auto f = static_cast<float>(step);
    r->g1.dim = Vector_4(f, f, f, r->g1.dim.w);
  }
  r->res_z = Reader_Count_Real(s.Number(0, Depth_Count_K));
  const uint16_t first = Reader_Count_Real(s.Number(0, First_Count_K));
  const uint16_t second = Reader_Count_Real(s.Number(0, Second_Count_K));
  r->res_x = s.cartesian ? first : second;
  r->res_y = s.cartesian ? second : first;
}

void Section_2B60(const Sections& s) {
  Kest_Image* r = s.r;
  Reader_List(s.window, "--- Section 2B60 ---");
  for (int k = 0; k <= 30; ++k) {
    const double v = s.Number(At_2B60, k);
    switch (k) {
      case 0: Reader_List_Field(s.window, Label, "frame size", "%d", static_cast<int>(Reader_Count_Real(v))); break;
      case 5: Reader_List_Field(s.window, Label, "dataset size", "%.0f", v); break;
      case 2: if (v != 0) Reader_List_Field(s.window, Label, "Abdominal Constant? (mm)", "%g", v); break;
      case 3: if (v != 0) Reader_List_Field(s.window, Label, "Image Offset? (mm)", "%g", v); break;
      case 4: if (v != 0) Reader_List_Field(s.window, Label, "Z Offset? (mm)", "%g", v); break;
      case 6: if (v != 0) Reader_List_Field(s.window, Label, "Thickness? (mm)", "%g", v); break;
      case 8: if (v != 0) Reader_List_Field(s.window, Label, "? (mm)", "%g", v); break;
      default: if (v != 0) Reader_List(s.window, "[%d]: %g", k, v); break;
    }
  }
  const double radial = s.Number(At_2B60, 2);
  if (radial != 0) r->g1.origin_v = static_cast<float>(-radial);
  const double z_offset = s.Number(At_2B60, 4);
  if (z_offset != 0) r->g1.org.x = static_cast<float>(z_offset);
  // A thickness spreads over the gaps between the rows: with one row there is
  // no gap, and the step stays.
  const double thickness = s.Number(At_2B60, 6);
  if (thickness != 0 && r->res_x > 1) r->g1.dim.x = static_cast<float>(thickness / (r->res_x - 1));
}

void Section_4000(const Sections& s) {
  Reader_List(s.window, "--- Section 4000 ---");
  if (!Reader_Listing_On()) return;
  for (int i = 0; i < 128; ++i) {
    const double v = s.Number(At_4000, i);
    if (v != 0) Reader_List(s.window, "[%d]: %g", i, v);
  }
}

// The eight texts of section 0x4408, one after the other.
bool Section_4408(const Sections& s) {
  static constexpr int Width[8] = {65, 65, 65, 65, 65, 33, 57, 32};
  static constexpr const char* Shown[8] = {"Study ID", "Patient name", "Study Description", "text 4",
                                           "text 5", "Medison string", "Scan Date", "text 8"};
  Kest_Image* r = s.r;
  Reader_List(s.window, "--- Section 4408 ---");
  uint64_t at = At_4408 + s.g - 4;
  for (int i = 0; i < 8; at += Width[i], ++i) {
    const std::string t = Reader_Fixed_Text(s.b.At(at, Width[i]), Width[i]);
    Reader_List_Field(s.window, Label, Shown[i], "%s", t.c_str());
    switch (i) {
      case 0: if (!Reader_Replace_Text(&r->g1.study_ID, t, "ima->g1.study_ID")) return false; break;
      case 1: (void)Make_Kest_Name_From_Str(&r->g3.patient_name, t.c_str(), Name_Mode_Auto); break;
      case 2: if (!Reader_Replace_Text(&r->g1.study_comment, t, "ima->g1.study_comment")) return false; break;
      case 6: {
        const std::string raw(s.b.Text(at, Width[i]));
        (void)Make_Kest_Date(&r->g1.study_date, raw.c_str(), "yyyymmdd");
        if (raw.size() > 9) (void)Make_Kest_Time(&r->g1.study_time, raw.c_str() + 9, "hhmmss");
        break;
      }
      default: break;
    }
  }
  return true;
}

// Section 0x6000: the fan's row and slice angles, then the data size; the
// voxels follow it. Only the part used is read.
bool Section_6000(const Sections& s, Reader_Input& input) {
  Kest_Image* r = s.r;
  Reader_List(s.window, "--- Section 6000 ---");
  const uint64_t rows = s.cartesian ? 0 : r->res_y, slices = s.cartesian ? 0 : r->res_z;
  const uint64_t size_at = s.cartesian ? s.g : s.g + 8 + 8 * rows + 8 + 8 * slices;
  Header_Block d;
  if (!input.Seek(0x6000) || !input.Read_Block(size_at + 8, 0, &d)) return false;
  if (!s.cartesian) {
    const double y_rez = d.Double(s.g), z_rez = d.Double(s.g + 8 + 8 * rows);
    const double y0 = d.Double(s.g + 8), y1 = d.Double(s.g + 8 * rows);
    const uint64_t z_at = s.g + 16 + 8 * rows;
    const double z0 = d.Double(z_at), z1 = slices > 0 ? d.Double(z_at + 8 * (slices - 1)) : z0;
    r->g1.org.y = static_cast<float>(y0 * Degrees);
    r->g1.org.z = static_cast<float>(z0 * Degrees);
    // Spacings come from the first and last angles; one row or one slice has
    // no step and keeps the default.
    if (rows > 1) r->g1.dim.y = static_cast<float>((y1 - y0) / double(rows - 1) * Degrees);
    if (slices > 1) r->g1.dim.z = static_cast<float>((z1 - z0) / double(slices - 1) * Degrees);
    Reader_List(s.window, "Y: rez = %.2f", y_rez);
    Reader_List(s.window, "Y: org = %.5f", double(r->g1.org.y));
    Reader_List(s.window, "Y: inc = %.8f", double(r->g1.dim.y));
    Reader_List(s.window, "Z: rez = %.2f", z_rez);
    Reader_List(s.window, "Z: org = %.5f", double(r->g1.org.z) + 180);
    Reader_List(s.window, "Z: inc = %.8f", double(r->g1.dim.z));
  }
  const double size = d.Double(size_at);
  r->pixel_offset = static_cast<uint32_t>(0x6000 + size_at + 8);
  Reader_List(s.window, "Size =   %10.0f", size);
  Reader_List(s.window, "Offset = %10u", r->pixel_offset);
  Reader_List(s.window, "--- ------ ---- ---");
  return true;
}

int MVL_Read_Header_2(Message_Owner window, Reader_Input& input, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in MVL_Read_Header_2()");
  Reader_List_Title(window, "------ ------ MVL Medison Header ------ ------");
  Reader_Grey_8_Ultrasound(r);
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  r->g1.dim = Vector_4(Default_Step, Default_Step, Default_Step, r->g1.dim.w);

  Header_Block b;
  if (!input.Read_Block(Fixed_Size, 0, &b)) return 0;
  const int c = b.Byte(0);
  const Sections s{window, b, r, 4 + 4 * uint64_t(c), c == 3};
  if (s.cartesian) {
    r->g1.orient_h = Vector_4(0.0f, 1.0f, 0.0f, 0.0f);
    r->g1.orient_v = Vector_4(0.0f, 0.0f, -1.0f, 0.0f);
  } else {
    r->g1.flip |= 0x5648;  // bit 3: a fan
  }
  Section_0000(s, c);
  Section_2B60(s);
  Section_4000(s);
  if (!Section_4408(s)) return 0;
  return Section_6000(s, input) ? 1 : 0;
}

}  // namespace

int MVL_Medison_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "MVL_Medison_Read_Header", nullptr, 0);
  Reader_Input input(window, MVL_Medison_Module);
  if (!input.Open(r) || !MVL_Read_Header_2(window, input, r)) return 0;
  if ((r->g1.flip & 0x8) == 0) r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  if (!Kretz_Region(r)) {
    MEMORY_ERROR_REALLOC("ima->g4.us.region", 1, sizeof(Kest_US_Region));
    return 0;
  }
  // A volume without slices goes on to the dispatcher's resolution check,
  // which names the counts.
  return 1;
}
