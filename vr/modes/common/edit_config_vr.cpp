// The "VR" tab of the desktop configuration window: the desktop copy of the
// headset VR page (vr_page_vr.cpp) over the same variables (vr_settings.h),
// with the brush mode besides.
#include <new>

#include "core/model/model_variables.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugins/common/interface_metrics.h"
#include "vr/modes/common/edit_config.h"
#include "vr/modes/common/edit_config_vr.h"
#include "vr/modes/common/vr_settings.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/sliders.h"
#include "widgets/valuators.h"

namespace {

using vr_settings::Group;
using vr_settings::Slider;

constexpr std::uint32_t Flags_Box = 0x2112, Flags_Button = 0x1100, Flags_Slider = 0x1100;
constexpr std::uint32_t Flags_Inactive = 0x23;
constexpr float Threshold_Step = 1.0f;
// Layout puts this in last_level so that the next Draw finds another level and applies it to the
// fresh widgets.
constexpr int Last_Level_Start = 100;

struct Tab {
  interface_metrics::Metrics m;
  Boxs box[vr_settings::Group_Nb];
  Buttons button[vr_settings::Group_Nb][6];
  Valuators slider[vr_settings::Slider_Nb];
  float shown[vr_settings::Slider_Nb] = {};
  int last_level = Last_Level_Start;
};

// Made at the layout, dropped when the window goes (the widgets are laid
// out again in the next one).
Tab* T = nullptr;

// Sizes 0, 1 and 3 have widths of their own; 2 and anything else take 150.
int Caption_Width(int interface_size) {
  switch (interface_size) {
    case 0: return 90;
    case 1: return 110;
    case 3: return 220;
    default: return 150;
  }
}

int Interface_Size() {
  const auto* size = static_cast<const std::uint8_t*>(Model_Variable_Address(var_names::INTERFACE_SIZE, true));
  return size != nullptr ? *size : 0;
}

void Tool_Font(Tools& w) {
  w.Font_Name = T->m.tool_font.c_str();
  w.Font_Weight = T->m.tool_weight.c_str();
  w.Font_Size = short(T->m.tool_scale);
  w.Border = short(T->m.border);
}

void Place(Tools& w, int x, int y, int width, int height, std::uint32_t flags) {
  w.X = short(x);
  w.Y = short(y);
  w.W = short(width);
  w.H = short(height);
  w.Flags = flags;
  Tool_Font(w);
}

// A pressed index that matches no button, such as -1, releases the whole group. Buttons already
// right are not adjusted.
void Show_Pressed(Group g, int pressed) {
  for (int i = 0; i < vr_settings::Info(g).count; ++i) {
    Buttons& b = T->button[g][i];
    const short v = short(i == pressed ? 1 : 0);
    if (b.Value == v) continue;
    b.Value = v;
    b.Adjust();
  }
}

void Active(Tools& w, bool on) { w.Flags = on ? (w.Flags & ~Flags_Inactive) : (w.Flags | Flags_Inactive); }

// Sets which brush buttons are active at an edit level, and whether the speed slider is: modes = 3
// leaves mode buttons 0 to 2 active and makes 3 and 4 inactive. The level is noted before the
// applies test, so one that does not apply keeps the former flags and is not looked at again on
// each Draw.
void Apply_Level(int level) {
  const vr_settings::Brush_Activity a = vr_settings::Activity(level);
  T->last_level = level;
  if (!a.applies) return;
  for (int i = 0; i < 5; ++i) Active(T->button[vr_settings::Brush_Mode][i], i < a.modes);
  for (int i = 0; i < 3; ++i) Active(T->button[vr_settings::Brush_Shape][i], i < a.shapes);
  Active(T->slider[vr_settings::Speed], a.speed);
}

// The threshold's limits come from Threshold_Range and replace those of the table. It is also the
// one slider given a step here, so Layout must set its default step of 0 before this call.
void Slider_Range(Slider s) {
  Valuators& v = T->slider[s];
  const vr_settings::Slider_Info& info = vr_settings::Info(s);
  v.Range_Start = info.min;
  v.Range_End = info.max;
  if (s == vr_settings::Threshold) {
    vr_settings::Threshold_Range(&v.Range_Start, &v.Range_End);
    v.Step = Threshold_Step;
  }
}

void Slider_Follow(Slider s) {
  const float v = vr_settings::Value(s);
  if (v == T->shown[s]) return;
  T->shown[s] = v;
  T->slider[s].Value = v;
  T->slider[s].Adjust();
}

// Stores a value the user chose. The setting is read back into shown, so that if Set keeps
// something other than what it was given, the next Draw does not take it for a change from
// elsewhere.
void Slider_Apply(Slider s, float value) {
  Valuators& v = T->slider[s];
  v.Value = value;
  v.Adjust();
  vr_settings::Set(s, v.Value);
  T->shown[s] = vr_settings::Value(s);
}

// The desktop offers the button groups in this order.
constexpr Group Click_Order[] = {vr_settings::Hud,         vr_settings::Backface,   vr_settings::Room,
                                 vr_settings::Hand_Model,  vr_settings::Brush_Shape, vr_settings::Brush_Mode,
                                 vr_settings::Handedness,  vr_settings::Grouping};

// Select runs before apply is tested, so the buttons get move events too; with apply false no
// setting is pressed.
void Buttons_Event(int event, bool apply) {
  for (Group g : Click_Order) {
    for (int i = 0; i < vr_settings::Info(g).count; ++i) {
      if (T->button[g][i].Select(event) == 0 || !apply) continue;
      Show_Pressed(g, i);
      vr_settings::Press(g, i);
    }
  }
}

void Sliders_Event(int event) {
  for (int s = 0; s < vr_settings::Slider_Nb; ++s) {
    Valuators& v = T->slider[s];
    if (v.Select(event) != 0) Slider_Apply(Slider(s), v.Read());
  }
}

int Enter() { return 1; }

int Layout(Win_Handle window, int x, int, int wp, int, const Colors&) {
  if (T == nullptr) {
    T = new (std::nothrow) Tab;
    if (T == nullptr) return 0;
  }
  T->m = interface_metrics::Read();
  const interface_metrics::Metrics& m = T->m;
  const int S = m.space, Bd = m.border, Bs = m.button_sml, Vm = m.val_mid;
  const int C = Caption_Width(Interface_Size());
  // U is a box's height and F the step from one row to the next: S = 4, Bd = 2 and Bs = 20 give U
  // = 32 and F = 36, so row k = 3 starts 108 past the first.
  const int U = 2 * (S + Bd) + Bs, F = U + S;
  // The first row's bottom edge is the area's left edge, as the layout has
  // always placed it.
  for (int k = 0; k < vr_settings::Group_Nb; ++k) {
    const Group g = Group(k);
    const vr_settings::Group_Info& info = vr_settings::Info(g);
    Place(T->box[k], x, x + k * F, wp, U, Flags_Box);
    (void)T->box[k].Set_Name("%s", info.caption);
    T->box[k].Init(window);
    const int n = info.count;
    // The n buttons, each with a space after it, fill what the caption leaves: wp = 600, C = 150,
    // S = 4 and n = 3 give 146, with buttons starting 150, 300 and 450 past x and the last ending
    // 4 short of wp.
    const int wn = (wp - C - n * S) / n;
    const int pressed = vr_settings::Pressed(g);
    for (int i = 0; i < n; ++i) {
      Buttons& b = T->button[k][i];
      Place(b, x + C + i * (wn + S), x + k * F + S + Bd, wn, Bs, Flags_Button);
      (void)b.Set_Name("%s", info.names[i]);
      b.Value = short(i == pressed ? 1 : 0);
      b.Init(window);
    }
  }
  for (int s = 0; s < vr_settings::Slider_Nb; ++s) {
    Valuators& v = T->slider[s];
    const vr_settings::Slider_Info& info = vr_settings::Info(Slider(s));
    // The sliders start past eight rows of boxes, plus 5; those whose table entry says so get the
    // logarithmic flag.
    Place(v, x, x + 8 * F + 5 + s * (S + Vm), wp, Vm, Flags_Slider | (info.log10 ? std::uint32_t(Valuators_Log10) : 0u));
    (void)v.Set_Name("%s", info.caption);
    v.Format = info.format;
    v.Number_W = short(m.num_big);
    v.Step = 0.0f;
    Slider_Range(Slider(s));
    T->shown[s] = vr_settings::Value(Slider(s));
    v.Value = T->shown[s];
    v.Init(window);
  }
  T->last_level = Last_Level_Start;
  return 1;
}

int Draw(Win_Handle) {
  if (T == nullptr) return 0;
  Slider_Follow(vr_settings::Filter);
  Valuators& t = T->slider[vr_settings::Threshold];
  float lo = 0.0f, hi = 0.0f;
  vr_settings::Threshold_Range(&lo, &hi);
  // A new range goes in together with its value. The shown value is updated as well, so the
  // Slider_Follow below finds nothing left to do.
  if (lo != t.Range_Start || hi != t.Range_End) {
    t.Range_Start = lo;
    t.Range_End = hi;
    T->shown[vr_settings::Threshold] = vr_settings::Value(vr_settings::Threshold);
    t.Value = T->shown[vr_settings::Threshold];
    t.Init(nullptr);
  }
  Slider_Follow(vr_settings::Threshold);
  Slider_Follow(vr_settings::Haptic);
  Slider_Follow(vr_settings::Speed);
  Show_Pressed(vr_settings::Grouping, vr_settings::Pressed(vr_settings::Grouping));
  Show_Pressed(vr_settings::Handedness, vr_settings::Pressed(vr_settings::Handedness));
  if (const int level = vr_settings::Edit_Level(); level != T->last_level) Apply_Level(level);
  Show_Pressed(vr_settings::Brush_Shape, vr_settings::Pressed(vr_settings::Brush_Shape));
  // A brush mode of no button leaves the buttons as they are.
  if (const int mode = vr_settings::Pressed(vr_settings::Brush_Mode); mode >= 0)
    Show_Pressed(vr_settings::Brush_Mode, mode);
  for (Group g : {vr_settings::Hand_Model, vr_settings::Room, vr_settings::Backface})
    Show_Pressed(g, vr_settings::Pressed(g));
  // Runs before the Hud group's pressed button is asked for, so that the buttons show the state it
  // leaves.
  vr_settings::Hud_From_Runtime();
  Show_Pressed(vr_settings::Hud, vr_settings::Pressed(vr_settings::Hud));
  for (int k = 0; k < vr_settings::Group_Nb; ++k) {
    T->box[k].Draw();
    for (int i = 0; i < vr_settings::Info(Group(k)).count; ++i) T->button[k][i].Draw();
  }
  for (Valuators& v : T->slider) v.Draw();
  return 1;
}

int Click(Win_Handle, int event, int, int) {
  if (T == nullptr) return 0;
  Buttons_Event(event, true);
  Sliders_Event(event);
  return 1;
}

int Key(Win_Handle, int, int, int) { return 0; }

// The slider under the pointer is found by a hit test, since a wheel turn brings no event code.
// The steps are negated, so 2 reaches the slider's Scroll as -2, and the result is stored through
// Slider_Apply as a drag is.
int Scroll(Win_Handle, int steps, int, int) {
  if (T == nullptr) return 0;
  for (int s = 0; s < vr_settings::Slider_Nb; ++s) {
    Valuators& v = T->slider[s];
    if (v.Select(Mouse_Hit_Test) != 0) Slider_Apply(Slider(s), v.Scroll(-steps));
  }
  return 1;
}

int Motion(Win_Handle, int event, int, int) {
  if (T == nullptr) return 0;
  Buttons_Event(event, false);
  Sliders_Event(event);
  return 1;
}

// Pointers from Buttons_Of and Slider_Of are no longer valid after this.
void Release() {
  delete T;
  T = nullptr;
}

}  // namespace

const Edit_Config_Page& Edit_Config_VR() {
  static const Edit_Config_Page page{Enter, Draw, Layout, Click, Key, Scroll, Motion, Release};
  return page;
}

namespace edit_config_vr {

// The index is checked against the group count, so one outside it answers null, like a tab not yet
// laid out.
Buttons* Buttons_Of(int group) {
  return T != nullptr && group >= 0 && group < vr_settings::Group_Nb ? T->button[group] : nullptr;
}
Valuators* Slider_Of(int slider) {
  return T != nullptr && slider >= 0 && slider < vr_settings::Slider_Nb ? &T->slider[slider] : nullptr;
}

}  // namespace edit_config_vr
