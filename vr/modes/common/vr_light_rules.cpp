/*
 * Applies the Light page's edits to the label and light arrays and converts light directions to
 * slider angles and back. Bind fills a Vars with pointers into the variables' storage, and the
 * other functions work through it. Current_Tag and Selected act as gates: they check the pointers
 * and the index together, so a setter that gets a value of 0 or more may write without further
 * tests. Changes to the visible surface colour also raise a flag bit under the GPU lock.
 */
#include "vr/modes/common/vr_light_rules.h"

#include <cmath>

#include "core/geometry/geom_3d.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/tool_light_names.h"

namespace vr_light {

// Kept as a plain number and compared with the light count at each use, so a count that shrinks
// below it makes Selected return -1.
std::uint8_t Selected_Light = 0;

namespace {

constexpr float Degrees = 57.295776f;
constexpr float Radians = 0.017453292f;
constexpr char Lock_Name[] = "Menu_Light_Hit";

Model_Variable v_tag_nb(var_names::TAG_NB);
Model_Variable v_tag_cur(var_names::TAG_CUR);
Model_Variable v_specular(var_names::TAG_SPECULAR);
Model_Variable v_diffuse(var_names::TAG_DIFFUSE);
Model_Variable v_ambient(var_names::TAG_AMBIENT);
Model_Variable v_shininess(var_names::TAG_SHININESS);
Model_Variable v_light_nb(var_names::LIGHT_NB);
Model_Variable v_light_color(var_names::LIGHT_COLOR);
Model_Variable v_light_state(var_names::LIGHT_STATE);
Model_Variable v_light_dir(var_names::LIGHT_DIR);

// The array a variable's storage points at; NULL while it is missing.
template <class T>
T* Light_Rules_Array(Model_Variable& v) {
  // The variable's storage holds a pointer to the array, so there are two levels that can be NULL.
  T** slot = v.As<T*>();
  return slot != nullptr ? *slot : nullptr;
}

// Vars keeps the address of the surface pointer, so a replaced surface is followed without another
// Bind.
Vorlan_3D_Geom* Surface(const Vars& v) { return v.geom != nullptr ? *v.geom : nullptr; }

// The surface's colour buffer is to be filled again.
void Colour_Buffer_Due(const Vars& v) {
  if (v.cuda_flag == nullptr) return;
  // Holds the GPU lock until the function returns, covering the bit change below.
  Access_Cuda_Hold hold(Lock_Name);
  (void)Shared_Set_Bits(v.cuda_flag, CUDA_FLAG_VBO_COLOR.bits);
}

}  // namespace

int Bind(Vars& v) {
  v.tag_nb = v_tag_nb.As<std::uint16_t>();
  v.tag_cur = v_tag_cur.As<std::uint16_t>();
  v.specular = Light_Rules_Array<std::uint32_t>(v_specular);
  v.diffuse = Light_Rules_Array<std::uint32_t>(v_diffuse);
  v.ambient = Light_Rules_Array<std::uint32_t>(v_ambient);
  v.shininess = Light_Rules_Array<std::uint8_t>(v_shininess);
  v.light_nb = v_light_nb.As<std::uint16_t>();
  v.light_color = Light_Rules_Array<std::uint32_t>(v_light_color);
  v.light_state = Light_Rules_Array<std::uint8_t>(v_light_state);
  v.light_dir = Light_Rules_Array<Point_3D>(v_light_dir);
  v.geom = cuda_vars::geom.Get();
  v.cuda_flag = cuda_vars::flag.Get();
  // The surface is left out of the test because the functions that use it check it themselves.
  return v.tag_nb != nullptr && v.tag_cur != nullptr && v.specular != nullptr && v.diffuse != nullptr &&
                 v.ambient != nullptr && v.shininess != nullptr && v.light_nb != nullptr &&
                 v.light_color != nullptr && v.light_state != nullptr && v.light_dir != nullptr &&
                 v.cuda_flag != nullptr
             ? 1
             : 0;
}

int Current_Tag(const Vars& v) {
  if (v.tag_nb == nullptr || v.tag_cur == nullptr || v.specular == nullptr || v.diffuse == nullptr ||
      v.ambient == nullptr || v.shininess == nullptr)
    return -1;
  return *v.tag_cur < *v.tag_nb ? int(*v.tag_cur) : -1;
}

int Selected(const Vars& v) {
  if (v.light_nb == nullptr || v.light_color == nullptr || v.light_state == nullptr || v.light_dir == nullptr)
    return -1;
  return Selected_Light < *v.light_nb ? int(Selected_Light) : -1;
}

Angles Show_Direction(Point_3D& d, bool* ok) {
  Angles a;
  const float length2 = d.x * d.x + d.y * d.y + d.z * d.z;
  // Written as a negated comparison so that NaN is refused along with zero.
  if (!(length2 > 0.0f) || !std::isfinite(length2)) {
    if (ok != nullptr) *ok = false;
    return a;
  }
  if (length2 != 1.0f) {
    const float length = std::sqrt(length2);
    d.x /= length;
    d.y /= length;
    d.z /= length;
  }
  a.azimuth = std::atan2(d.x, d.z) * Degrees;
  // With z negative, an x of negative zero makes atan2 give -180; this turns it into 180, the end
  // that belongs to the range.
  if (a.azimuth <= -180.0f) a.azimuth += 360.0f;
  if (a.azimuth > 180.0f) a.azimuth -= 360.0f;
  // A y a rounding past 1 after the division would give no angle at all.
  a.elevation = 180.0f - std::acos(std::fmax(-1.0f, std::fmin(1.0f, d.y))) * Degrees;
  if (ok != nullptr) *ok = true;
  return a;
}

// Inverse of Show_Direction: there elevation is 180 - acos(y), hence y = -cos(e). Elevation 90
// with azimuth 90 gives about (1, 0, 0), and the result has unit length up to rounding.
void From_Angles(float elevation, float azimuth, Point_3D& d) {
  const float e = elevation * Radians;
  const float a = azimuth * Radians;
  d.x = std::sin(e) * std::sin(a);
  d.y = -std::cos(e);
  d.z = std::sin(e) * std::cos(a);
}

Enables Enable_Rule(int selected, bool on) {
  // Light 0 offers only its colour, whatever its state. For other lights the button stays active
  // even when off, or the light could not be switched on again.
  if (selected == 0) return {false, false, true};
  return {true, on, on};
}

void Set_Specular(const Vars& v, std::uint32_t colour) {
  const int t = Current_Tag(v);
  if (t >= 0) v.specular[t] = colour;
}

void Set_Shininess(const Vars& v, float value) {
  const int t = Current_Tag(v);
  if (t < 0 || !std::isfinite(value)) return;
  // Clamped before the conversion, since a float outside the byte's range has no defined result.
  // Fractions are cut: 12.9 is stored as 12.
  v.shininess[t] = std::uint8_t(std::fmax(0.0f, std::fmin(255.0f, value)));
}

void Set_Ambient(const Vars& v, std::uint32_t colour) {
  const int t = Current_Tag(v);
  if (t >= 0) v.ambient[t] = colour;
}

void Set_Diffuse(const Vars& v, std::uint32_t colour) {
  const int t = Current_Tag(v);
  if (t < 0) return;
  v.diffuse[t] = colour;
  // The surface may be absent; the label's colour is still stored and the buffer bit still raised.
  if (Vorlan_3D_Geom* g = Surface(v)) g->Color_Set(colour);
  Colour_Buffer_Due(v);
}

void Set_Preset(const Vars& v, int i) {
  if (v.tag_nb == nullptr || v.tag_cur == nullptr || v.diffuse == nullptr || i < 0 || i >= *v.tag_nb) return;
  *v.tag_cur = std::uint16_t(i);
  // Only the current index moves; the label's stored colours are read, not changed.
  if (Vorlan_3D_Geom* g = Surface(v)) g->Color_Set(v.diffuse[i]);
  Colour_Buffer_Due(v);
}

void Set_Light_State(const Vars& v, bool on) {
  const int s = Selected(v);
  if (s >= 0) v.light_state[s] = on ? 1 : 0;
}

void Set_Light_Color(const Vars& v, std::uint32_t colour) {
  const int s = Selected(v);
  if (s >= 0) v.light_color[s] = colour;
}

int Geometry_Colour_Rule(const Vars& v) {
  Vorlan_3D_Geom* g = Surface(v);
  const int t = Current_Tag(v);
  if (g == nullptr || t < 0) return 0;
  const std::uint32_t colour = g->Color_Get();
  // The mask drops the stored colour's top byte, so 0xFF0000C8 equals a surface colour of 0x0000C8
  // and nothing is written. Here the surface is the source and the label follows, the reverse of
  // Set_Diffuse.
  if (colour == (v.diffuse[t] & 0xFFFFFFu)) return 0;
  v.ambient[t] = colour;
  v.diffuse[t] = colour;
  return 1;
}

}  // namespace vr_light
