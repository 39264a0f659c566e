/*
 * Keeps one heap-allocated set of widgets in step with the variables behind vr_settings, in both
 * directions. Layout creates and places the widgets and has to come first: until then Draw,
 * Deselect and Hit return 0 without touching anything. Each Draw reads the variables and corrects
 * the widgets before painting them, so a change made elsewhere shows in the next frame. Hit goes
 * the other way: it turns the ray, trigger and stick into a new value, stores it through
 * vr_settings and reports it with vr_link::Changed. A slider drag spans several Hit calls,
 * remembered in the shared page state until trigger and stick are both at rest.
 */
#include "vr/modes/common/vr_page_vr.h"

#include <cmath>
#include <new>

#include "core/model/window_record.h"
#include "gpu/dispatch/update_dispatch.h"
#include "support/utilcore/messages.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/vr_config_texts.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_settings.h"

namespace {

namespace tx = vr_config_texts;
using vr_settings::Group;
using vr_settings::Slider;

constexpr int Default_Width = 580;
// The headset rows from the bottom: every group but the brush mode.
constexpr Group Rows[] = {vr_settings::Hud,         vr_settings::Backface,   vr_settings::Room,
                          vr_settings::Hand_Model,  vr_settings::Brush_Shape, vr_settings::Handedness,
                          vr_settings::Grouping};
// Has to match the length of Rows, since it sizes the widget arrays and bounds every loop over the
// rows.
constexpr int Row_Nb = 7;
constexpr int Row_Step = 54, Row_H = 44, Button_H = 30, Button_Inset = 7, Caption_W = 190, Gap = 5;
// The sliders start above the top row, which spans 6 * 54 = 324 to 368. The last one ends at 518 +
// 30 = 548, the page height the header declares, so moving a row or slider means checking both.
constexpr int Slider_Y[vr_settings::Slider_Nb] = {383, 428, 473, 518};
constexpr int Slider_H = 30;
constexpr int Style_Box = 0x2112, Style_Button = 0x1100, Style_Slider = 0x1100;
constexpr float Threshold_Step = 1.0f;
constexpr int Last_Level_Start = 100;  // no level yet: the first refresh applies one
constexpr float Scroll_Dead = 0.05f;
constexpr Dispatch_Word Enter_Dispatch = CUDA_UPDATE_COLOR | CUDA_UPDATE_CARRIED;
constexpr Dispatch_Word Leave_Dispatch = CUDA_UPDATE_COLOR;

// A row holds at most six buttons; a group with a larger count would index past its array.
struct Page {
  VR_Boxs box[Row_Nb];
  VR_Buttons button[Row_Nb][6];
  VR_Valuators slider[vr_settings::Slider_Nb];
  float shown[vr_settings::Slider_Nb] = {};  // the variable's value each slider was last set to
  int last_level = Last_Level_Start;
  bool drag = false;
};

// Made at the layout and kept until the mode's close releases it with its
// context current: the widgets' GL names may only be deleted so, which is
// not the case at the process's end.
Page* P = nullptr;

// Gives -1 for a group that has no row, the brush mode. Callers that index with the result
// directly must pass a group listed in Rows.
int Row_Of(Group g) {
  for (int r = 0; r < Row_Nb; ++r)
    if (Rows[r] == g) return r;
  return -1;
}

void Font(VR_Tools& w) {
  w.Font_Face = tx::Font_Face;
  w.Font_Weight = tx::Font_Weight;
  w.Font_Size = 16;
}

void Place(VR_Tools& w, int x, int y, int width, int height, int bevel, int style) {
  w.X = std::int16_t(x);
  w.Y = std::int16_t(y);
  w.W = std::int16_t(width);
  w.H = std::int16_t(height);
  w.Bevel = std::int16_t(bevel);
  w.Style = style;
  Font(w);
}

// The buttons of a row show button `pressed` down (none for -1); the body
// follows at the next Draw.
void Show_Pressed(int row, int pressed) {
  const int n = vr_settings::Info(Rows[row]).count;
  for (int i = 0; i < n; ++i) P->button[row][i].Value = std::int16_t(i == pressed ? 1 : 0);
}

void Slider_Layout(Slider s, int width, Win_Handle window) {
  VR_Valuators& v = P->slider[s];
  const vr_settings::Slider_Info& info = vr_settings::Info(s);
  Place(v, 0, Slider_Y[s], width, Slider_H, 3, Style_Slider | (info.log10 ? 0x1000000 : 0));
  (void)v.Set_Name("%s", info.caption);
  v.Format = info.format;
  v.Min = info.min;
  v.Max = info.max;
  // The threshold's limits are not fixed: they replace the table's here, and Draw checks them
  // again each frame.
  if (s == vr_settings::Threshold) {
    vr_settings::Threshold_Range(&v.Min, &v.Max);
    v.Step = Threshold_Step;
  }
  P->shown[s] = vr_settings::Value(s);
  v.Value = P->shown[s];
  v.Init(window);
}

// The brush widgets an edit level leaves active; flat otherwise.
void Apply_Level(int level) {
  const vr_settings::Brush_Activity a = vr_settings::Activity(level);
  // Recorded even when the level does not apply, so that Draw calls this once per change of level
  // and not every frame.
  P->last_level = level;
  if (!a.applies) return;
  const int row = Row_Of(vr_settings::Brush_Shape);
  for (int i = 0; i < 3; ++i) {
    VR_Buttons& b = P->button[row][i];
    // With a.shapes at 2, buttons 0 and 1 lose TOOL_FLAT and button 2 gets it.
    b.Style = i < a.shapes ? (b.Style & ~TOOL_FLAT) : (b.Style | TOOL_FLAT);
  }
  VR_Valuators& speed = P->slider[vr_settings::Speed];
  speed.Style = a.speed ? (speed.Style & ~TOOL_FLAT) : (speed.Style | TOOL_FLAT);
}

void Slider_Follow(Slider s) {
  const float v = vr_settings::Value(s);
  // Compares with the variable's last seen value, not the widget's own, so the widget is adjusted
  // only when the variable itself has moved.
  if (v == P->shown[s]) return;
  P->shown[s] = v;
  P->slider[s].Value = v;
  P->slider[s].Adjust();
}

// A slider's new value: shown, written back and the desktop told.
void Slider_Apply(Slider s, float value) {
  VR_Valuators& v = P->slider[s];
  v.Value = value;
  v.Adjust();
  // Stores the widget's value as it stands after Adjust, then reads the variable back, so the next
  // Draw does not take this edit for an outside change.
  vr_settings::Set(s, v.Value);
  P->shown[s] = vr_settings::Value(s);
  vr_link::Changed();
}

const char* Name() { return tx::Page_VR; }

int Enter(int) {
  vr_settings::Hud_From_Runtime();
  (void)Fct_Cuda_Dispatch(Enter_Dispatch);
  return 1;
}

int Leave(int) {
  (void)Fct_Cuda_Dispatch(Leave_Dispatch);
  return 1;
}

// May run again on an existing page: the widgets are reused and placed anew. Returns 0 only when
// the page cannot be allocated.
int Layout(Vorlan_Window* window, int width) {
  if (width == 0) width = Default_Width;
  if (P == nullptr) {
    P = new (std::nothrow) Page;
    if (P == nullptr) return 0;
  }
  const Window_Record* record = Window_Record_Of(window);
  const Win_Handle handle = record != nullptr ? record->Draw_Handle : nullptr;
  for (int r = 0; r < Row_Nb; ++r) {
    const vr_settings::Group_Info& info = vr_settings::Info(Rows[r]);
    const int y = r * Row_Step;
    Place(P->box[r], 0, y, width, Row_H, 2, Style_Box);
    (void)P->box[r].Set_Name("%s", info.caption);
    P->box[r].Init(handle);
    const int n = info.count;
    // Integer division, so a few units may stay free at the right. At width 580 with three
    // buttons, (580 - 190 - 5 - 15) / 3 gives 123; they start at 190, 318 and 446, and the last
    // ends at 569. The count must not be 0.
    const int w = (width - Caption_W - Gap - Gap * n) / n;
    const int pressed = vr_settings::Pressed(Rows[r]);
    for (int i = 0; i < n; ++i) {
      VR_Buttons& b = P->button[r][i];
      Place(b, Caption_W + i * (w + Gap), y + Button_Inset, w, Button_H, 3, Style_Button);
      (void)b.Set_Name("%s", info.names[i]);
      b.Value = std::int16_t(i == pressed ? 1 : 0);
      b.Init(handle);
    }
  }
  for (int s = 0; s < vr_settings::Slider_Nb; ++s) Slider_Layout(Slider(s), width, handle);
  // Placing the widgets has rewritten their styles, so the next Draw must apply the edit level
  // again.
  P->last_level = Last_Level_Start;
  P->drag = false;
  return 1;
}

int Draw() {
  if (P == nullptr) return 0;
  Slider_Follow(vr_settings::Filter);
  VR_Valuators& t = P->slider[vr_settings::Threshold];
  float lo = 0.0f, hi = 0.0f;
  vr_settings::Threshold_Range(&lo, &hi);
  // A changed range needs a new Init, not just Adjust. Updating `shown` here leaves the
  // Slider_Follow below nothing to do.
  if (lo != t.Min || hi != t.Max) {
    t.Min = lo;
    t.Max = hi;
    t.Value = vr_settings::Value(vr_settings::Threshold);
    P->shown[vr_settings::Threshold] = t.Value;
    t.Init(nullptr);
  }
  Slider_Follow(vr_settings::Threshold);
  Slider_Follow(vr_settings::Haptic);
  Slider_Follow(vr_settings::Speed);
  for (Group g : {vr_settings::Grouping, vr_settings::Handedness}) Show_Pressed(Row_Of(g), vr_settings::Pressed(g));
  // Comes before the widgets are drawn, so a new level's flat styles show in the same frame.
  if (const int level = vr_settings::Edit_Level(); level != P->last_level) Apply_Level(level);
  for (Group g : {vr_settings::Brush_Shape, vr_settings::Hand_Model, vr_settings::Room, vr_settings::Backface,
                  vr_settings::Hud})
    Show_Pressed(Row_Of(g), vr_settings::Pressed(g));
  for (int r = 0; r < Row_Nb; ++r) {
    P->box[r].Draw();
    for (int i = 0; i < vr_settings::Info(Rows[r]).count; ++i) P->button[r][i].Draw();
  }
  for (VR_Valuators& v : P->slider) v.Draw();
  return 1;
}

int Deselect(int) {
  if (P == nullptr) return 0;
  for (int r = 0; r < Row_Nb; ++r)
    for (int i = 0; i < vr_settings::Info(Rows[r]).count; ++i) P->button[r][i].Deselect();
  for (VR_Valuators& v : P->slider) v.Deselect();
  return 1;
}

float Ray_Distance(int, float, float) { return VR_Page_No_Hit; }

// Returns 1 when a widget takes the ray, 0 otherwise. The order matters: a finished drag is closed
// first, then a running one is served, and only then are buttons and sliders tested.
int Hit(float u, float v, int flags, float held, float scroll) {
  if (P == nullptr) return 0;
  const int press = flags & VR_Page_Flag_Click;
  const bool still = std::fabs(scroll) <= Scroll_Dead;
  // Both trigger and stick must be at rest. With the trigger at 0.3 and the stick centred the drag
  // stays open, but the value stands still.
  if (held <= 0.0f && std::fabs(scroll) < Scroll_Dead && P->drag) {
    P->drag = false;
    (void)Deselect(0);
  }
  // Handled before the on-frame test, so a drag goes on when the ray slips off the panel, and no
  // other widget can react meanwhile.
  if (P->drag) {
    // The grabbed slider follows the ray along its track, or the stick.
    for (int s = 0; s < vr_settings::Slider_Nb; ++s) {
      VR_Valuators& w = P->slider[s];
      if (w.Is_Select(u) == 0) continue;
      if (held <= 0.5f && still) return 1;
      // The trigger wins over the stick: held at 0.7 reads the ray's position, while held at 0.2
      // with scroll 0.4 moves by the stick.
      Slider_Apply(Slider(s), held > 0.5f ? w.Read() : w.Scroll(scroll));
    }
    return 1;
  }
  if ((flags & VR_Page_Flag_On_Frame) == 0) return 0;
  for (int r = 0; r < Row_Nb; ++r) {
    const int n = vr_settings::Info(Rows[r]).count;
    for (int i = 0; i < n; ++i) {
      if (P->button[r][i].Select(press, u, v) == 0) continue;
      if (press == 0) return 1;
      // Immediate feedback only; the next Draw sets the row again from what vr_settings reports.
      Show_Pressed(r, i);
      vr_settings::Press(Rows[r], i);
      vr_link::Changed();
      return 1;
    }
  }
  for (int s = 0; s < vr_settings::Slider_Nb; ++s) {
    VR_Valuators& w = P->slider[s];
    if (w.Select(press, u, v) == 0) continue;
    // Plain hovering ends here. The stick alone, pushed past the dead zone over a slider, also
    // starts a drag.
    if (press == 0 && still) return 1;
    P->drag = true;
    Slider_Apply(Slider(s), press != 0 ? w.Read() : w.Scroll(scroll));
    return 1;
  }
  return 0;
}

int Scene_Action(int, float, float) { return 0; }
int Page_Height() { return vr_page_vr::Height; }

// Clearing the pointer lets a later Layout build a fresh page and makes the other slots return
// early until then.
void Release() {
  delete P;
  P = nullptr;
}

// Filled by position, so the order has to follow the members of VR_Page.
const VR_Page Page_Ops{Name,         Enter, Leave, Layout, Draw, Deselect, Ray_Distance, Hit, Scene_Action,
                       Page_Height, Release};

}  // namespace

const VR_Page& VR_Page_VR() { return Page_Ops; }

namespace vr_page_vr {

// The pointers stay valid across a repeated Layout, but not after Release.
VR_Buttons* Buttons_Of(int group) {
  if (P == nullptr || group < 0 || group >= vr_settings::Group_Nb) return nullptr;
  const int row = Row_Of(Group(group));
  return row >= 0 ? P->button[row] : nullptr;
}

VR_Valuators* Slider_Of(int slider) {
  return P != nullptr && slider >= 0 && slider < vr_settings::Slider_Nb ? &P->slider[slider] : nullptr;
}

}  // namespace vr_page_vr
