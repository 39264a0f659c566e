/*
 * Builds, draws and steers the lighting page: material pickers, shininess, presets and the light
 * sources, whose directions also appear as markers in the room. One static page object holds the
 * widgets and the drag state, and its variables are bound again before a draw or a ray call uses
 * them. The ray test finds the hovered marker; a hit on the panel goes to the widgets, and a click
 * off it takes hold of a light. Edits go into the shared variables, and drawing reads these back,
 * so changes made elsewhere show too.
 */
#include "vr/modes/common/vr_page_light.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/model/pipeline_words.h"
#include "core/model/window_record.h"
#include "core/opengl/ogl_context.h"
#include "gpu/dispatch/update_dispatch.h"
#include "support/utilcore/messages.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_colors.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/vr_handles.h"
#include "vr/modes/common/vr_light_rules.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_ray.h"

namespace {

using vr_light::Vars;

constexpr char LP_Caption[] = "Light";
constexpr char LP_Unit[] = "vr_page_light";
constexpr char LP_Face[] = "Arial";
constexpr char LP_Weight[] = "bold";
constexpr std::int16_t LP_Font_Big = 16, LP_Font_Small = 8;
constexpr std::int32_t LP_Style_Box = 0x1212, LP_Style_Editor = 0x1100, LP_Style_Azimuth = 0x201100;
constexpr std::int32_t LP_Style_Light = 0x101100, LP_Style_Preset = 0;
// LP_Active sets and clears the two bits together, while LP_Inactive tests just the inert one.
constexpr std::int32_t LP_Style_Off = TOOL_INERT | TOOL_FLAT;
// Serves both the drawing and the ray test, so a marker is hit where it is seen.
constexpr float LP_Marker_Radius = 0.05f;
constexpr float LP_No_Light_Distance = 3.0f;   // "Ambient" selected and no marker under the ray
constexpr std::uint32_t LP_Marker_Hover = Vr_Rgb(255, 0, 0), LP_Marker_Idle = Vr_Rgb(255, 255, 0);

struct LP_Page {
  Vars v;
  // Set once a layout has succeeded; until then LP_Ready fails and LP_Deselect leaves the widgets
  // alone.
  bool laid = false;
  Win_Handle window = nullptr;
  int width = 0;
  VR_Boxs box_specular, box_diffuse, box_ambient, box_presets, box_lights;
  VR_Colors specular, diffuse, ambient, light_colour;
  VR_Valuators shininess, azimuth, elevation;
  VR_Buttons on_off;
  // One button per material tag and per light, counted at the layout. The live counts can change
  // afterwards, so a loop that also reads the variables must stay below both.
  std::unique_ptr<VR_Buttons[]> presets, lights;
  int preset_nb = 0, light_nb = 0;
  // The direction the sliders show. LP_Draw updates them when the selected light's direction
  // differs from it; the zero vector it starts with differs from every unit direction.
  Point_3D shown_dir{2, 0.0f, 0.0f, 0.0f};
  bool editor_drag = false;
  // The light the trigger holds, 0 for none. Here and in hovered, 0 is free for that meaning
  // because light 0 is the ambient one and has no marker.
  int light_drag = 0;
  int hovered = 0;
  float ring_angle = 0.0f;
};

LP_Page& LP_P() {
  static LP_Page page;
  return page;
}

// Laid out, with the variables read again: the label and light modules may
// have replaced their arrays since the last frame.
bool LP_Ready() {
  LP_Page& p = LP_P();
  return p.laid && vr_light::Bind(p.v) != 0;
}

void LP_Fonts(VR_Tools& t, std::int16_t size) {
  t.Font_Face = LP_Face;
  t.Font_Weight = LP_Weight;
  t.Font_Size = size;
}

// Sets fields only; the callers run Init after adding their own caption, range or value.
void LP_Place(VR_Tools& t, int x, int y, int w, int h, std::int32_t style, std::int16_t size) {
  t.X = std::int16_t(x);
  t.Y = std::int16_t(y);
  t.W = std::int16_t(w);
  t.H = std::int16_t(h);
  t.Bevel = 2;
  t.Style = style;
  LP_Fonts(t, size);
}

void LP_Box(VR_Boxs& b, const char* caption, int y, int w, int h) {
  LP_Place(b, 0, y, w, h, LP_Style_Box, LP_Font_Big);
  (void)b.Set_Name("%s", caption);
  b.Init(LP_P().window);
}

void LP_Picker(VR_Colors& c, int y, int w, std::uint32_t colour) {
  // Inset by 7 on both sides: a page width of 600 leaves 586 for the picker.
  LP_Place(c, 7, y, w - 14, 57, LP_Style_Editor, LP_Font_Small);
  c.Value = colour;
  c.Init(LP_P().window);
}

void LP_Slider(VR_Valuators& s, const char* caption, int x, int y, int w, float lo, float hi, std::int32_t style,
            float value) {
  LP_Place(s, x, y, w, 15, style, LP_Font_Small);
  (void)s.Set_Name("%s", caption);
  s.Min = lo;
  s.Max = hi;
  s.Value = value;
  s.Init(LP_P().window);
}

// The style with the inactive bits set or cleared.
void LP_Active(VR_Tools& t, bool on) { t.Style = on ? (t.Style & ~LP_Style_Off) : (t.Style | LP_Style_Off); }

// Which light widgets take input: inactive ones are flat and inert, and
// the page does not act on them (an inert slider or picker reads 0, which
// would be stored as a direction or a black light).
void LP_Enable_Rule() {
  LP_Page& p = LP_P();
  const int s = vr_light::Selected(p.v);
  // The test s > 0 also guards the array, since Selected can answer below 0; no selection is then
  // treated like light 0.
  const bool on = s > 0 && p.v.light_state[s] != 0;
  const vr_light::Enables e = vr_light::Enable_Rule(s < 0 ? 0 : s, on);
  LP_Active(p.on_off, e.on_off);
  LP_Active(p.azimuth, e.direction);
  LP_Active(p.elevation, e.direction);
  LP_Active(p.light_colour, e.colour);
  p.light_colour.Init(nullptr);
}

bool LP_Inactive(const VR_Tools& t) { return (t.Style & TOOL_INERT) != 0; }

// Raises the lighting bit in the mode's request word; LP_Repaint goes to the mode's change handler
// instead, for the desktop window.
void LP_Changed() { vr_link::Request(vr_link::Request_Light); }
void LP_Repaint() { vr_link::Changed(); }

// The "On"/"Off" button for a light state.
void LP_On_Off_Show(bool on) {
  LP_Page& p = LP_P();
  p.on_off.Value = on ? 1 : 0;
  (void)p.on_off.Set_Name("%s", on ? "On" : "Off");
  p.on_off.Init(nullptr);
}

// The direction of light s on the sliders (normalised in place).
void LP_Show_Direction(int s) {
  LP_Page& p = LP_P();
  Point_3D& d = p.v.light_dir[s];
  bool ok = false;
  const vr_light::Angles a = vr_light::Show_Direction(d, &ok);
  // Copied after the call, which normalises d in place. It is recorded even when no angles came
  // out, so LP_Draw does not try the same direction again on each frame.
  p.shown_dir = d;
  if (!ok) return;
  p.azimuth.Value = a.azimuth;
  p.elevation.Value = a.elevation;
  p.azimuth.Adjust();
  p.elevation.Adjust();
}

void LP_Direction_From_Sliders() {
  LP_Page& p = LP_P();
  const int s = vr_light::Selected(p.v);
  if (s < 0) return;
  // A direction needs both angles, so both sliders are read though one moved. shown_dir is left
  // behind on purpose of the next draw's comparison, which then sets the sliders from the stored
  // direction.
  vr_light::From_Angles(p.elevation.Value, p.azimuth.Value, p.v.light_dir[s]);
}

// Presses button s and releases the others; the selection itself is not changed here.
void LP_Buttons_Show(int s) {
  LP_Page& p = LP_P();
  for (int i = 0; i < p.light_nb; ++i) {
    p.lights[i].Value = i == s ? 1 : 0;
    p.lights[i].Adjust();
  }
}

void LP_Select_Light(int j) {
  LP_Page& p = LP_P();
  // Checked against both counts: a light added since the layout has no button, and one removed
  // since then has no entry left to read.
  if (j < 0 || j >= p.light_nb || j >= int(*p.v.light_nb)) return;
  LP_Buttons_Show(j);
  // Stored before LP_Enable_Rule, which works on the selected light.
  vr_light::Selected_Light = std::uint8_t(j);
  LP_Enable_Rule();
  p.light_colour.Value = p.v.light_color[j];
  p.light_colour.Adjust();
  // Light 0 shows "On" and leaves the sliders as they were, since it has no direction to show.
  if (j != 0) {
    LP_On_Off_Show(p.v.light_state[j] != 0);
    LP_Show_Direction(j);
  } else {
    LP_On_Off_Show(true);
  }
}

void LP_Toggle_Light() {
  LP_Page& p = LP_P();
  const int s = vr_light::Selected(p.v);
  if (s < 0) return;
  // The new state is the opposite of what the button shows, not of the stored state.
  const bool on = p.on_off.Value == 0;
  vr_light::Set_Light_State(p.v, on);
  LP_On_Off_Show(on);
  // The number of lights may have grown since the layout, so light s need not have a button.
  if (s < p.light_nb) {
    p.lights[s].Light = on ? 1 : 0;
    p.lights[s].Init(nullptr);
  }
  LP_Enable_Rule();
  LP_Changed();
}

void LP_Press_Preset(int i) {
  LP_Page& p = LP_P();
  for (int k = 0; k < p.preset_nb; ++k) {
    p.presets[k].Value = k == i ? 1 : 0;
    p.presets[k].Adjust();
  }
  // The button's index is the tag's index: button i is coloured from diffuse[i], and LP_Draw
  // presses it while tag i is current.
  vr_light::Set_Preset(p.v, i);
  LP_Changed();
}

// The widgets a value can be dragged on, in the order the page tests them.
enum LP_Editor { Ed_Ambient, Ed_Diffuse, Ed_Specular, Ed_Shininess, Ed_Elevation, Ed_Azimuth, Ed_Light_Colour };

// A picker's or slider's new value: stored, shown and applied.
void LP_Apply(LP_Editor e, float value, std::uint32_t colour) {
  LP_Page& p = LP_P();
  // Pickers use colour and sliders use value; the other argument is ignored.
  switch (e) {
    case Ed_Ambient:
      p.ambient.Value = colour;
      p.ambient.Adjust();
      vr_light::Set_Ambient(p.v, colour);
      break;
    case Ed_Diffuse:
      p.diffuse.Value = colour;
      p.diffuse.Adjust();
      vr_light::Set_Diffuse(p.v, colour);
      LP_Changed();
      break;
    case Ed_Specular:
      p.specular.Value = colour;
      p.specular.Adjust();
      vr_light::Set_Specular(p.v, colour);
      break;
    case Ed_Shininess:
      p.shininess.Value = value;
      p.shininess.Adjust();
      // Stores the slider's own value after Adjust, not the argument, so that the variable and the
      // slider agree.
      vr_light::Set_Shininess(p.v, p.shininess.Value);
      break;
    case Ed_Elevation:
    case Ed_Azimuth: {
      VR_Valuators& s = e == Ed_Elevation ? p.elevation : p.azimuth;
      s.Value = value;
      s.Adjust();
      LP_Direction_From_Sliders();
      LP_Changed();
      break;
    }
    case Ed_Light_Colour:
      p.light_colour.Value = colour;
      p.light_colour.Adjust();
      vr_light::Set_Light_Color(p.v, colour);
      LP_Changed();
      break;
  }
}

VR_Tools& LP_Widget(LP_Editor e) {
  LP_Page& p = LP_P();
  switch (e) {
    case Ed_Ambient: return p.ambient;
    case Ed_Diffuse: return p.diffuse;
    case Ed_Specular: return p.specular;
    case Ed_Shininess: return p.shininess;
    case Ed_Elevation: return p.elevation;
    case Ed_Azimuth: return p.azimuth;
    case Ed_Light_Colour: return p.light_colour;
  }
  // Reached only with a value outside the enum; a reference must be returned all the same.
  return p.ambient;
}

// Decides the casts in LP_Is_Select, LP_Select and LP_Take, so it must name exactly the editors
// for which LP_Widget answers a VR_Colors. A wrong entry would cast a widget to the wrong class.
bool LP_Is_Picker(LP_Editor e) {
  return e == Ed_Ambient || e == Ed_Diffuse || e == Ed_Specular || e == Ed_Light_Colour;
}

// Tests u alone, so a drag goes on when the ray slips above or below the widget; LP_Select, which
// starts it, tests v as well.
int LP_Is_Select(LP_Editor e, float u) {
  VR_Tools& t = LP_Widget(e);
  return LP_Is_Picker(e) ? static_cast<VR_Colors&>(t).Is_Select(u) : static_cast<VR_Valuators&>(t).Is_Select(u);
}

int LP_Select(LP_Editor e, int press, float u, float v) {
  VR_Tools& t = LP_Widget(e);
  return LP_Is_Picker(e) ? static_cast<VR_Colors&>(t).Select(press, u, v)
                         : static_cast<VR_Valuators&>(t).Select(press, u, v);
}

// The value under the ray (held) or scrolled, applied.
void LP_Take(LP_Editor e, bool read, float scroll) {
  VR_Tools& t = LP_Widget(e);
  if (LP_Is_Picker(e)) {
    VR_Colors& c = static_cast<VR_Colors&>(t);
    LP_Apply(e, 0.0f, read ? c.Read() : c.Scroll(scroll));
  } else {
    VR_Valuators& s = static_cast<VR_Valuators&>(t);
    LP_Apply(e, read ? s.Read() : s.Scroll(scroll), 0);
  }
}

// ---- slots ----

const char* LP_Name() { return LP_Caption; }

// Dispatches the colour stage directly, without going through the mode's request word.
int LP_Leave(int) {
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_COLOR);
  return 1;
}

int LP_Layout(Vorlan_Window* window, int width) {
  LP_Page& p = LP_P();
  const Window_Record* record = Window_Record_Of(window);
  // No widget is touched until this check and the Bind below have passed, so an answer of 0 leaves
  // an earlier layout's widgets as they were.
  if (record == nullptr || record->Draw_Handle == nullptr || width < 1) return 0;
  if (vr_light::Bind(p.v) == 0) return 0;
  p.window = record->Draw_Handle;
  p.width = width;
  const int W = width;
  (void)vr_light::Geometry_Colour_Rule(p.v);
  // Below 0 without a current tag; the pickers and the shininess then start at 0 and the arrays
  // are not read.
  const int t = vr_light::Current_Tag(p.v);

  // The boxes are stacked with gaps of 10: this one ends at 111 and the next starts at 121, ends
  // at 212 and is followed by one at 222. A changed height moves everything below it.
  LP_Box(p.box_specular, "Material Properties: Specular", 0, W, 111);
  LP_Picker(p.specular, 7, W, t >= 0 ? p.v.specular[t] : 0);
  LP_Slider(p.shininess, "Shininess Factor", 7, 69, W - 14, 0.0f, 128.0f, LP_Style_Editor,
            t >= 0 ? float(p.v.shininess[t]) : 0.0f);
  LP_Box(p.box_diffuse, "Material Properties: Diffuse", 121, W, 91);
  LP_Picker(p.diffuse, 128, W, t >= 0 ? p.v.diffuse[t] : 0);
  LP_Box(p.box_ambient, "Material Properties: Ambient", 222, W, 91);
  LP_Picker(p.ambient, 229, W, t >= 0 ? p.v.ambient[t] : 0);
  LP_Box(p.box_presets, "Material Presets", 323, W, 68);

  const int n = *p.v.tag_nb;
  // The buttons are made anew only when their number changed; otherwise the loop below sets up the
  // old ones again.
  if (n != p.preset_nb) {
    p.presets = n > 0 ? std::make_unique<VR_Buttons[]>(std::size_t(n)) : nullptr;
    p.preset_nb = n;
  }
  for (int i = 0; i < n; ++i) {
    VR_Buttons& b = p.presets[i];
    // The step keeps its fraction while the width is cut to an integer. With W = 600 and n = 4 the
    // step is 140.25, so the buttons start at 7, 147, 287 and 427, each 135 wide. With no tags the
    // loop, and so the division, never runs.
    const double step = double(W - 59) / n + 5.0;
    LP_Place(b, int(std::floor(7.0 + i * step)), 335, (W - 59) / n, 30, LP_Style_Preset, LP_Font_Big);
    b.Set_Color(p.v.diffuse[i]);
    b.Value = i == *p.v.tag_cur ? 1 : 0;
    b.Init(p.window);
  }

  LP_Box(p.box_lights, "Light Sources", 401, W, 158);
  LP_Picker(p.light_colour, 408, W, p.v.light_color[0]);
  const int s = vr_light::Selected(p.v);
  LP_Place(p.on_off, 7, 470, 80, 32, LP_Style_Editor, LP_Font_Big);
  (void)p.on_off.Set_Name("%s", "On");
  p.on_off.Value = s >= 0 && p.v.light_state[s] != 0 ? 1 : 0;
  p.on_off.Init(p.window);
  LP_Slider(p.azimuth, "Light dir Azimuth", 92, 470, W - 99, -180.0f, 180.0f, LP_Style_Azimuth, 0.0f);
  LP_Slider(p.elevation, "Light dir Elevation", 92, 487, W - 99, 0.0f, 180.0f, LP_Style_Editor, 0.0f);

  const int m = *p.v.light_nb;
  if (m != p.light_nb) {
    p.lights = m > 0 ? std::make_unique<VR_Buttons[]>(std::size_t(m)) : nullptr;
    p.light_nb = m;
  }
  // Leaves 7 at each end and 2 between buttons. With W = 600 and m = 4 each is 145 wide, they
  // start at 7, 154, 301 and 448, and the last ends at 593. The inner test avoids a division by
  // zero without lights.
  const double wl = double(W - 2 * m - 12) / (m > 0 ? m : 1);
  for (int i = 0; i < m; ++i) {
    VR_Buttons& b = p.lights[i];
    LP_Place(b, int(std::floor(7.0 + i * (wl + 2.0))), 507, int(std::floor(wl)), 25,
             i == 0 ? LP_Style_Editor : LP_Style_Light, LP_Font_Big);
    if (i == 0)
      (void)b.Set_Name("%s", "Ambient");
    else
      (void)b.Set_Name("%d", i);
    b.Light = i == 0 ? 0 : (p.v.light_state[i] != 0 ? 1 : 0);
    // Light 0 starts pressed whatever is selected. LP_Draw then finds the button of a selected
    // light above 0 unpressed and brings the light widgets up to date.
    b.Value = i == 0 ? 1 : 0;
    b.Init(p.window);
  }
  // The sliders were just set to 0, so the direction shown is forgotten and the next draw sets
  // them from the selected light.
  p.shown_dir = Point_3D(2, 0.0f, 0.0f, 0.0f);
  p.laid = true;
  LP_Enable_Rule();
  return 1;
}

// Room-space drawing of the switched-on lights' markers, and the rings and
// great circles of the selected one.
void LP_Draw_Markers() {
  LP_Page& p = LP_P();
  const int s = vr_light::Selected(p.v);
  for (int i = 1; i < int(*p.v.light_nb); ++i) {
    if (p.v.light_state[i] == 0) continue;
    // The direction serves as the marker's centre, so a unit direction puts it on the unit sphere
    // around the room's origin.
    const Point_3D& c = p.v.light_dir[i];
    (void)VR_Draw_Sphere(c, LP_Marker_Radius, i == p.hovered ? LP_Marker_Hover : LP_Marker_Idle);
    if (i != s) continue;
    (void)VR_Draw_Light_Rays(c, LP_Marker_Radius, p.v.light_color[i], p.ring_angle);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(2.0f);
    glColor3ub(0, 255, 0);
    // Clamped because rounding can push c.y just past 1, where acos gives NaN.
    const double theta = std::acos(std::fmax(-1.0, std::fmin(1.0, double(c.y))));
    // theta is the angle from the y axis and phi the turn about it. For c = (0, 0, 1) they are 90
    // and 0 degrees, and the first vertex of both loops is c itself.
    const double phi = std::atan2(double(c.x), double(c.z));
    constexpr double Deg = 0.017453292519943295;
    // Varies theta at a fixed phi: the great circle through the marker and both poles.
    glBegin(GL_LINE_LOOP);
    for (int j = 0; j < 360; ++j) {
      const double a = theta + j * Deg;
      glVertex3d(std::sin(phi) * std::sin(a), std::cos(a), std::cos(phi) * std::sin(a));
    }
    glEnd();
    // Varies phi at a fixed theta: the level ring at the marker's height.
    glBegin(GL_LINE_LOOP);
    for (int j = 0; j < 360; ++j) {
      const double a = phi + j * Deg;
      glVertex3d(std::sin(a) * std::sin(theta), std::cos(theta), std::cos(a) * std::sin(theta));
    }
    glEnd();
  }
  Ogl_Errors(LP_Unit, __LINE__, "VR_Page_Light: markers");
}

int LP_Draw() {
  LP_Page& p = LP_P();
  if (!LP_Ready()) return 0;
  (void)vr_light::Geometry_Colour_Rule(p.v);
  const int t = vr_light::Current_Tag(p.v);
  if (t >= 0) {
    // Picks up values changed outside the page, and adjusts a picker only when its colour differs.
    const auto follow = [](VR_Colors& c, std::uint32_t value) {
      if (c.Value == value) return;
      c.Value = value;
      c.Adjust();
    };
    follow(p.ambient, p.v.ambient[t]);
    follow(p.diffuse, p.v.diffuse[t]);
    follow(p.specular, p.v.specular[t]);
    if (p.shininess.Value != float(p.v.shininess[t])) {
      p.shininess.Value = float(p.v.shininess[t]);
      p.shininess.Adjust();
    }
  }
  for (int i = 0; i < p.preset_nb && i < int(*p.v.tag_nb); ++i) {
    VR_Buttons& b = p.presets[i];
    const std::int16_t pressed = i == int(*p.v.tag_cur) ? 1 : 0;
    if (b.Value != pressed) {
      b.Value = pressed;
      b.Adjust();
    }
    // Compares the low 24 bits only, so a difference in the top byte alone does not rebuild the
    // button.
    if ((b.Color.get() & 0xFFFFFFu) != (p.v.diffuse[i] & 0xFFFFFFu)) {
      b.Set_Color(p.v.diffuse[i]);
      b.Init(nullptr);
    }
  }
  const int s = vr_light::Selected(p.v);
  if (s > 0 && s < p.light_nb) {
    // An unpressed button here means the selection changed without LP_Select_Light, or that the
    // layout has just pressed light 0.
    if (p.lights[s].Value == 0) {
      LP_Buttons_Show(s);
      LP_Enable_Rule();
      LP_On_Off_Show(p.v.light_state[s] != 0);
      p.light_colour.Value = p.v.light_color[s];
      p.light_colour.Adjust();
    }
    if (p.v.light_dir[s] != p.shown_dir) LP_Show_Direction(s);
  }

  p.box_ambient.Draw();
  p.ambient.Draw();
  p.box_diffuse.Draw();
  p.diffuse.Draw();
  p.box_specular.Draw();
  p.specular.Draw();
  p.shininess.Draw();
  p.box_presets.Draw();
  for (int i = 0; i < p.preset_nb; ++i) p.presets[i].Draw();
  p.box_lights.Draw();
  p.on_off.Draw();
  for (int i = 0; i < p.light_nb; ++i) p.lights[i].Draw();
  p.elevation.Draw();
  p.azimuth.Draw();
  p.light_colour.Draw();

  // The markers are in room space, so the menu transform is taken off first. The push afterwards
  // keeps the stack balanced for the caller, but it holds a copy of the room matrix, so nothing in
  // panel units may be drawn after this point.
  glPopMatrix();
  LP_Draw_Markers();
  glPushMatrix();
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  // Advances with each call, not with time, and wraps after 360.
  p.ring_angle += 0.05f;
  if (p.ring_angle > 360.0f) p.ring_angle -= 360.0f;
  return 1;
}

int LP_Deselect(int) {
  LP_Page& p = LP_P();
  if (!p.laid) return 1;
  p.ambient.Deselect();
  p.diffuse.Deselect();
  p.specular.Deselect();
  p.shininess.Deselect();
  for (int i = 0; i < p.preset_nb; ++i) p.presets[i].Deselect();
  p.on_off.Deselect();
  for (int i = 0; i < p.light_nb; ++i) p.lights[i].Deselect();
  p.elevation.Deselect();
  p.azimuth.Deselect();
  p.light_colour.Deselect();
  return 1;
}

Vector_4 LP_Room(const Point_3D& c) { return Vector_4(c.x, c.y, c.z); }

float LP_Ray_Distance(int, float held, float) {
  LP_Page& p = LP_P();
  // Done before the LP_Ready test, so letting go of the trigger ends the drag even when the
  // variables cannot be bound.
  if (held < 0.5f) p.light_drag = 0;
  p.hovered = 0;
  if (!LP_Ready()) return VR_Page_No_Hit;
  const VR_Ray_State ray = VR_Ray_Now();
  float best = VR_Page_No_Hit;
  for (int i = 1; i < int(*p.v.light_nb); ++i) {
    if (p.v.light_state[i] == 0) continue;
    const float t = VR_Ray_Sphere(LP_Room(p.v.light_dir[i]), LP_Marker_Radius, ray.origin, ray.dir);
    // The nearest marker ahead of the origin wins: with hits at 2.4 and 1.9 the second is kept.
    if (t > 0.0f && t < best) {
      best = t;
      p.hovered = i;
    }
  }
  if (p.hovered != 0) return best;
  if (vr_light::Selected_Light == 0) return LP_No_Light_Distance;
  // With a light above 0 selected, the unit sphere itself is the target, so a click beside the
  // markers can still take hold of that light.
  return VR_Ray_Sphere(Vector_4(0.0f, 0.0f, 0.0f), 1.0f, ray.origin, ray.dir);
}

int LP_Hit(float u, float v, int flags, float held, float scroll) {
  LP_Page& p = LP_P();
  // While a light is held the panel takes nothing, so passing over a slider does not grab it.
  if (!LP_Ready() || p.light_drag != 0) return 0;
  const bool on_panel = (flags & VR_Page_Flag_On_Frame) != 0;
  const int press = flags & VR_Page_Flag_Click;
  // A grab ends only when the trigger is fully released and the stick is within 0.05 of rest.
  if (held <= 0.0f && std::fabs(scroll) < 0.05f) p.editor_drag = false;

  if (p.editor_drag) {
    // The grabbed widget follows the ray (its u alone) or the stick.
    const bool still = held <= 0.5f && std::fabs(scroll) <= 0.05f;
    // True ends the search with nothing changed: the ray is on the widget but neither trigger nor
    // stick moves it. After a value is taken the answer is false, and the later editors are tested
    // as well.
    const auto drag = [&](LP_Editor e) {
      if (LP_Is_Select(e, u) == 0) return false;
      if (still) return true;
      if (!LP_Inactive(LP_Widget(e))) {
        LP_Take(e, held > 0.5f, scroll);
        LP_Repaint();
      }
      return false;
    };
    for (LP_Editor e : {Ed_Ambient, Ed_Diffuse, Ed_Specular, Ed_Shininess})
      if (drag(e)) return 1;
    for (LP_Editor e : {Ed_Elevation, Ed_Azimuth}) {
      if (drag(e)) return 1;
      LP_Repaint();
      LP_Changed();
    }
    if (drag(Ed_Light_Colour)) return 1;
    // A drag keeps the hit even when the ray has left the panel, since on_panel is tested only
    // after this branch.
    return 1;
  }
  if (!on_panel) return 0;

  const auto editor = [&](LP_Editor e) {
    if (LP_Select(e, press, u, v) == 0) return false;
    // An inactive widget still takes the hit, but its value is not read.
    if (LP_Inactive(LP_Widget(e))) return true;
    // Pointing alone takes the hit and changes no value.
    if (press == 0 && std::fabs(scroll) <= 0.05f) return true;
    // From the next call on, the branch above handles the widget by u alone.
    p.editor_drag = true;
    LP_Take(e, press != 0, scroll);
    LP_Repaint();
    return true;
  };
  for (LP_Editor e : {Ed_Ambient, Ed_Diffuse, Ed_Specular, Ed_Shininess})
    if (editor(e)) return 1;
  for (int i = 0; i < p.preset_nb; ++i) {
    if (p.presets[i].Select(press, u, v) == 0) continue;
    if (press != 0) {
      LP_Press_Preset(i);
      LP_Repaint();
    }
    return 1;
  }
  if (p.on_off.Select(press, u, v) != 0) {
    if (press != 0 && !LP_Inactive(p.on_off)) {
      LP_Toggle_Light();
      LP_Repaint();
    }
    return 1;
  }
  for (int j = 0; j < p.light_nb; ++j) {
    if (p.lights[j].Select(press, u, v) == 0) continue;
    if (press != 0) {
      LP_Select_Light(j);
      LP_Repaint();
    }
    return 1;
  }
  for (LP_Editor e : {Ed_Elevation, Ed_Azimuth, Ed_Light_Colour})
    if (editor(e)) return 1;
  return 0;
}

int LP_Scene_Action(int flags, float held, float) {
  LP_Page& p = LP_P();
  if (!LP_Ready()) return 0;
  if (p.light_drag == 0) {
    // A drag begins only with a click off the frame; once begun it needs neither condition, just
    // the trigger held.
    if ((flags & VR_Page_Flag_Click) == 0 || (flags & VR_Page_Flag_On_Frame) != 0) return 0;
    if (p.hovered != 0) LP_Select_Light(p.hovered);
    // Without a marker under the ray the light already selected is taken; the ambient light gives
    // 0, which means no drag.
    p.light_drag = vr_light::Selected_Light;
    if (p.light_drag == 0) return 0;
  }
  if (held < 0.5f) return 0;
  // Replaces the ray test's answer, so the held marker keeps the hover colour even when the ray
  // meets another one.
  p.hovered = p.light_drag;
  const int s = vr_light::Selected(p.v);
  if (s <= 0) return 0;
  const VR_Ray_State ray = VR_Ray_Now();
  const float t = VR_Ray_Sphere(Vector_4(0.0f, 0.0f, 0.0f), 1.0f, ray.origin, ray.dir);
  // When the ray misses the sphere, the light keeps its last direction.
  if (t > 0.0f && t < VR_Page_No_Hit) {
    // The point lies on the unit sphere around the origin, so its coordinates are a direction of
    // length 1 as they stand.
    const Vector_4 at = ray.origin + ray.dir * t;
    p.v.light_dir[s].Set(SPACE_PATIENT, at.x, at.y, at.z);
    LP_Changed();
  }
  return 0;
}

int LP_Height() { return vr_light::Page_Height; }

// Filled by position, so a change in the order of VR_Page's fields must be repeated here. The
// enter slot is null, and release keeps its default null.
const VR_Page LP_Slots{&LP_Name,         nullptr, &LP_Leave, &LP_Layout,       &LP_Draw,
                       &LP_Deselect,     &LP_Ray_Distance, &LP_Hit,   &LP_Scene_Action, &LP_Height};

}  // namespace

const VR_Page& VR_Page_Light() { return LP_Slots; }

namespace vr_light {

Headset_View Headset_Now() {
  LP_Page& p = LP_P();
  // Before the layout the single widgets are answered as null. The two array pointers stay valid
  // only until a layout finds another count and replaces the arrays.
  const bool laid = p.laid;
  return {laid ? &p.specular : nullptr,
          laid ? &p.diffuse : nullptr,
          laid ? &p.ambient : nullptr,
          laid ? &p.light_colour : nullptr,
          laid ? &p.shininess : nullptr,
          laid ? &p.azimuth : nullptr,
          laid ? &p.elevation : nullptr,
          laid ? &p.on_off : nullptr,
          p.presets.get(),
          p.preset_nb,
          p.lights.get(),
          p.light_nb,
          p.editor_drag,
          p.light_drag,
          p.hovered,
          p.ring_angle};
}

}  // namespace vr_light
