// The user point object: size, colour, erase request and frame distance.
#include "core/geometry/user_point.h"

#include <cmath>
#include <cstring>

#include "core/geometry/geometry_texts.h"
#include "core/model/broadcast.h"
#include "core/model/frame_2d.h"
#include "core/model/model_variables.h"
#include "plugin_api/names/unregistered_names.h"
#include "support/utilcore/messages.h"

namespace {


Model_Variable g_point_label(var_names::POINT_LABEL);

bool Tracing() { return Flag_Trace > 6; }

}  // namespace

#define CHECK_POINT(method) VORLAN_CHECK(this, Vorlan_Family::Point, method)

Vorlan_Point::Vorlan_Point() {
  Class_Magic = MAGIC_POINT;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_Point_Vorlan_Point);
}

Vorlan_Point::~Vorlan_Point() {
  CHECK_POINT("Vorlan_Point::Destructor");
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_Point_Destroy_Vorlan_Point, Name_Get());
}

float Vorlan_Point::Size_Get() {
  if (CHECK_POINT("Vorlan_Point::Size_Get") == 0) return 0.0f;
  return Size;
}

void Vorlan_Point::Size_Set(float size) {
  if (CHECK_POINT("Vorlan_Point::Size_Set") == 0) return;
  Size = size;
}

std::uint32_t Vorlan_Point::Color_Get() {
  if (CHECK_POINT("Vorlan_Point::Color_Get") == 0) return 0;
  return Colour;
}

void Vorlan_Point::Color_Set(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  if (CHECK_POINT("Vorlan_Point::Color_Set") == 0) return;
  // Red takes the lowest byte: 10, 20, 30 gives 10 + 20·256 + 30·65536 = 1971210.
  Colour = std::uint32_t(red) | (std::uint32_t(green) << 8) | (std::uint32_t(blue) << 16);
}

// Stores the value unchanged, so the caller must already have red in the low byte, as the
// three-component overload packs it.
void Vorlan_Point::Color_Set(std::uint32_t packed) {
  if (CHECK_POINT("Vorlan_Point::Color_Set") == 0) return;
  Colour = packed;
}

void Vorlan_Point::Erase(Vorlan_Window* window, Vorlan_2D_Frame* frame) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_Point_Erase, Name_Get());
  if (frame == nullptr) {
    Fct_Redraw(REDRAW_2D_FRAMES, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
    return;
  }
  float zoom = frame->Zoom_Get(window);
  // Written as a negated test so that NaN is caught along with zero and negative zooms; the
  // divisions below need a positive value.
  if (!(zoom > 0.0f)) zoom = 1.0f;
  // Dividing by the zoom turns window pixels into frame pixels. Size 10 at zoom 2 reaches 5 to
  // each side; at zoom 20 the 0.5 is raised to 1, so the box never shrinks below 2 frame pixels
  // across.
  float half = Size / zoom;
  if (half < 1.0f) half = 1.0f;
  const Point_4D at = frame->Org_2_Frm(Position);
  Region_2D box(SPACE_FRAME, at.x - half, at.y - half, at.x + half, at.y + half);
  const auto* label = g_point_label.As<std::uint8_t>();
  // Only the right edge moves, by an estimate of 10 window pixels a character plus 20: a
  // 7-character name at zoom 2 adds 45 frame pixels.
  if (label != nullptr && *label != 0) box.x_max += (10.0f * float(std::strlen(Name_Get())) + 20.0f) / zoom;
  Fct_Redraw(DRAW_DB_OPENGL.Nth(1), window, frame, &box);
}

float Vorlan_Point::Frame_Distance(Vorlan_2D_Frame* frame) {
  if (frame == nullptr) return POINT_FAR;
  const Point_4D f = frame->Org_2_Frm(Point_4D(SPACE_PATIENT, Position.x, Position.y, Position.z, 0.0f));
  // Both edges are inclusive, so a column equal to Res_X still counts as inside.
  if (f.x < 0.0f || f.x > float(frame->Res_X) || f.y < 0.0f || f.y > float(frame->Res_Y)) return POINT_FAR;
  const float d = f.z - float(frame->Pos_Z);
  // Exactly one slice away is still accepted. With the frame at slice 12, a point at 12.4 gives
  // about 0.4 and one at 13.5 gives POINT_FAR.
  if (d < -1.0f || d > 1.0f) return POINT_FAR;
  return std::fabs(d);
}
