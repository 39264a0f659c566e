// The geometry check of a newly opened image file: every record leaves here
// with a pixel size, a slice thickness and an index-to-patient matrix, so
// nothing downstream divides by an unset value. Doubtful values are marked in
// the file's Class_A and the user is warned once per kind in a run.
//
// Record fields: g1.dim holds the spacings (horizontal, vertical, between
// slices) and g1.thick the extents (pixel width, height, slice thickness);
// Kest_Unset marks what no reader filled.
#include "plugins/system/system_load/read_geometry.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/model/file_2d.h"
#include "core/services/progress_strip.h"
#include "imgconv/core/kest_image.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "widgets/popup.h"

namespace {

// Bits of Class_A and of the reported set.
constexpr std::uint16_t Doubt_XY = 0x1;
constexpr std::uint16_t Doubt_Z = 0x2;
constexpr std::uint16_t Doubt_Thickness = 0x4;
constexpr std::uint16_t Doubt_Pixel = 0x8;

// Bits of the record's flag word: orientation given by the reader, and a
// reader's own doubt about the pixel size.
constexpr std::uint32_t Record_XY_Known = Image_Flag_Edge_Labels;
constexpr std::uint32_t Record_Z_Known = Image_Flag_Direction_Set;
constexpr std::uint32_t Record_Pixel_Doubtful = Image_Flag_Pixel_Doubtful;

constexpr char Text_Pixel_Untrusted[] = "- Pixel dimensions can not be trusted!\n";
constexpr char Text_Thickness_Untrusted[] = "- Slice thickness can not be trusted!\n";
constexpr char Text_Pixel_Estimated[] =
    "- Pixel dimensions are estimated based\n"
    "  on the source/patient/detector geom.\n";
constexpr char Text_XY_Untrusted[] = "- XY orientation can not be trusted!\n";
constexpr char Text_Z_Untrusted[] = "- Z orientation can not be trusted!\n";
constexpr char Text_Closing[] = "Computed values may be wrong.";
constexpr char Popup_Title[] = "Warning";
constexpr char Popup_Caption[] = "Invalid Values";

constexpr double Pi = 3.14159265358979323846;

// Shown once in the life of the module: a user who opened one doubtful file
// knows what the next one means.
std::uint16_t g_reported = 0;
Read_Geometry_Popup_Fct g_popup = nullptr;

bool Unset(float value) { return !std::isfinite(value) || std::fabs(value) >= Kest_Unset; }
// A value the estimate can use: set and not zero.
bool Given(float value) { return !Unset(value) && value != 0.0f; }

// Appends `text` unless its kind was reported; the kind is marked in the
// file and, once appended, in the reported set.
void Note(std::uint16_t kind, const char* text, Vorlan_2D_File* file, std::string* message) {
  if ((g_reported & kind) == 0) message->append(text);
  g_reported |= kind;
  file->Class_A_Set(static_cast<std::uint16_t>(file->Class_A_Get() | kind));
}

// The pixel size of a projection image from its source, object and
// detector distances; false when the record lacks them or they give no
// usable size (an angle of 90°, an object behind the source).
bool Estimate_Pixel(const Kest_Image& r, float* width, float* height) {
  const Kest_Image_G4& g4 = r.g4;
  const float sid = g4.distance_source_detector;
  const float sod = g4.distance_source_patient;
  if (!Given(g4.cr.imager_spacing[0]) || !Given(g4.cr.imager_spacing[1]) || !Given(sid)) return false;
  double factor_h = 0.0;
  double factor_v = 0.0;
  if (Given(sod)) {
    factor_h = factor_v = double(sod) / sid;
  } else if (Given(g4.cr.values[0]) && Given(g4.cr.values[1]) && Given(g4.cr.values[2]) &&
             Given(g4.table_height)) {
    const float angle = Unset(g4.cr.values[3]) ? 0.0f : g4.cr.values[3];
    const double object = (double(g4.table_height) - g4.cr.values[0]) / std::cos(angle * Pi / 180.0);
    factor_h = (g4.cr.values[1] - object) / sid;
    factor_v = (g4.cr.values[2] - object) / sid;
  } else {
    return false;
  }
  const double w = factor_h * g4.cr.imager_spacing[0];
  const double h = factor_v * g4.cr.imager_spacing[1];
  if (!(w > 0.0 && h > 0.0 && w < Kest_Unset && h < Kest_Unset)) return false;
  *width = static_cast<float>(w);
  *height = static_cast<float>(h);
  return true;
}

// Index-to-patient from the directions and the spacings, then the origin
// when all of it is known.
void Rebuild_Matrix(Kest_Image* r) {
  Kest_Image_G1& g1 = r->g1;
  Matrix_4x4 m;
  const Vector_4 rows[3] = {g1.orient_h * g1.dim.x, g1.orient_v * g1.dim.y, g1.normal * g1.dim.z};
  for (int i = 0; i < 3; ++i) {
    m[i][0] = rows[i].x;
    m[i][1] = rows[i].y;
    m[i][2] = rows[i].z;
    m[i][3] = 0.0;
  }
  m[3][0] = m[3][1] = m[3][2] = 0.0;
  m[3][3] = 1.0;
  if (!Unset(g1.org.x) && !Unset(g1.org.y) && !Unset(g1.org.z)) (void)m.translate(g1.org, 2);
  g1.matrix = m;
  g1.matrix_inv = !m;
}

void Check_Record(Kest_Image* r, Vorlan_2D_File* file, std::string* message) {
  Kest_Image_G1& g1 = r->g1;
  if (r->flags & Record_Pixel_Doubtful) Note(Doubt_Pixel, Text_Pixel_Untrusted, file, message);

  if (Unset(g1.thick.z) || Unset(g1.dim.z)) {
    Note(Doubt_Thickness, Text_Thickness_Untrusted, file, message);
    g1.thick.z = 1.0f;
    g1.dim.z = 1.0f;
  }

  if (Unset(g1.thick.x) || Unset(g1.thick.y)) {
    float width = 1.0f;
    float height = 1.0f;
    if (Estimate_Pixel(*r, &width, &height)) {
      Note(Doubt_Pixel, Text_Pixel_Estimated, file, message);
    } else {
      Note(Doubt_Pixel, Text_Pixel_Untrusted, file, message);
      const float aspect = r->g4.pixel_aspect;
      height = Given(aspect) && aspect > 0.0f ? aspect : 1.0f;
    }
    g1.thick.x = g1.dim.x = width;
    g1.thick.y = g1.dim.y = height;
    Rebuild_Matrix(r);
  }

  if ((r->flags & Record_XY_Known) == 0) Note(Doubt_XY, Text_XY_Untrusted, file, message);
  if ((r->flags & Record_Z_Known) == 0) Note(Doubt_Z, Text_Z_Untrusted, file, message);
}

void Show(const std::string& message) {
  Fct_Progress_Clear(3);
  const Read_Geometry_Popup_Fct popup = g_popup != nullptr ? g_popup : PopUp_Message;
  (void)popup(Popup_Title, Popup_Caption, message.c_str(), 0, 0);
  Fct_Progress_Clear(1);
}

// The offset of the read line; false (reported) when it is not a number.
bool Offset_Value(const char* text, float* value) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  if (end == text || end == nullptr || *end != '\0' || !std::isfinite(v) || std::fabs(v) >= Kest_Unset) {
    Error_Fct(hwnd, Level_Warning, STYLE_WARNING " Invalid offset!");
    Error_Fct(hwnd, Level_Warning, "\t" STYLE_BOLD STYLE_BLACK " offset: " STYLE_BLUE "\"%s\" is not a number, none applied", text);
    return false;
  }
  *value = static_cast<float>(v);
  return true;
}

}  // namespace

void Read_Geometry_Popup_Set(Read_Geometry_Popup_Fct popup) { g_popup = popup; }

void Read_Geometry_Reported_Reset() { g_reported = 0; }

int Read_Check_Geometry(Vorlan_2D_File* file, const char* offset_text) {
  if (file == nullptr) return 0;
  float offset = 0.0f;
  const bool shift = offset_text != nullptr && offset_text[0] != '\0' && Offset_Value(offset_text, &offset);
  for (int i = 0; i < file->Record_Nb && file->Records != nullptr; ++i) {
    Kest_Image* record = file->Records[i];
    if (record == nullptr) break;
    std::string message;
    Check_Record(record, file, &message);
    if (!message.empty()) {
      message.append(Text_Closing);
      Show(message);
    }
    if (shift && file->Record_Shift != nullptr) file->Record_Shift[i] = offset;
  }
  return 1;
}
