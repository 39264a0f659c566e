// The "Clip" page: the clip mode ("Disable", "On", "B&W", "B&W 2"),
// "Reset", and the black and white levels of the grey ramp with its
// picture.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "plugin_api/names/system_palette_names.h"
#include "plugin_api/names/vr_volume_names.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/vr_page_place.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/volume/volume_clip.h"
#include "vr/modes/volume/volume_clip_math.h"
#include "vr/modes/volume/volume_state.h"

namespace {

// Shows a clip mode as radio buttons and two grey levels as sliders, all kept in shared model
// variables rather than in the page. The layout has to run first, since it makes the page state
// that drawing and hits test for; the release drops it. A hit writes the clip flag or a level into
// the model, and each draw reads the levels, the mode and the work range back, so changes made
// elsewhere appear too. The ramp picture is recomputed when a level or the range moves.
constexpr int Clip_Buttons = 5, Clip_Reset = 4;
constexpr const char* Clip_Names[Clip_Buttons] = {"Disable", "On", "B&W", "B&W 2", "Reset"};
// Places are fixed and do not follow the page width: the last button starts at 4 * 114 + 7 = 463
// and ends at 571, inside the default width of 580.
constexpr int Clip_Button_Step = 114, Clip_Button_X = 7, Clip_Button_Y = 128, Clip_Button_W = 108, Clip_Button_H = 30;
constexpr int Clip_Ramp_H = 20, Clip_Ramp_Inset = 7, Clip_Ramp_Y = 5, Clip_Slider_H = 30;
constexpr int Clip_Black_Y = 28, Clip_White_Y = 60;
constexpr int Clip_Box_Style = 0x2012;  // the title on top
// Stick travel up to this much counts as none, so a stick that does not rest at exactly zero
// neither moves a level nor keeps a drag alive.
constexpr float Clip_Scroll_Dead = 0.05f;
constexpr float Clip_Free_Drag = 4.0f;  // the ray drawn whole while a drag left the page
constexpr std::uint8_t Clip_Reject_Planes = 0x20;

Model_Variable v_clip_flag(var_names::VOXEL_CLIP_FLAG);
Model_Variable v_reject(var_names::VOXEL_REJECT);
Model_Variable v_black(var_names::COLOR_VAL_MIN);
Model_Variable v_white(var_names::COLOR_VAL_MAX);

struct Clip_Page {
  VR_Boxs plane_box, ramp_box, picture;
  VR_Buttons button[Clip_Buttons];
  VR_Valuators black, white;
  // The levels the sliders and picture were last made from. Clip_Draw compares them with the model
  // to find changes from outside.
  float shown_black = 0.0f, shown_white = 0.0f;
  // Set when a press or the stick takes a slider; while set, Clip_Hit leaves the buttons alone.
  bool drag = false;
  int width = 580;
};
// Made at the layout, released at the mode's close with its context current
// (GL names).
Clip_Page* C = nullptr;

// A variable without an address reads as 0, so callers need no check of their own.
float Clip_Float(Model_Variable& v) {
  const float* p = v.As<float>();
  return p != nullptr ? *p : 0.0f;
}

// Gives -1 when the flag is missing or above 3, which lights no button. Reset has index 4, so it
// can never be shown as the current mode.
int Clip_Mode() {
  const std::uint8_t* f = v_clip_flag.As<std::uint8_t>();
  return f != nullptr && *f < 4 ? *f : -1;
}

void Clip_Place(VR_Tools& w, int x, int y, int width, int height, int style) {
  VR_Page_Place(&w, x, y, width, height, 3, style);
}

void Clip_Show_Mode() {
  const int mode = Clip_Mode();
  for (int i = 0; i < Clip_Buttons; ++i) C->button[i].Value = std::int16_t(i == mode ? 1 : 0);
}

// The ramp picture from the levels and the work range, every row alike.
void Clip_Ramp() {
  VR_Boxs& p = C->picture;
  const int n = p.W, rows = p.H;
  if (n < 1 || rows < 1) return;
  if (p.Image == nullptr) p.Image = static_cast<std::uint32_t*>(std::calloc(std::size_t(n) * rows, 4));
  if (p.Image == nullptr) return;
  const float* lo = cuda_vars::wrk_min.Get();
  const float* hi = cuda_vars::wrk_max.Get();
  volume_clip::Ramp_Row(lo != nullptr ? *lo : 0.0f, hi != nullptr ? *hi : 0.0f, Clip_Float(v_black),
                        Clip_Float(v_white), n, p.Image);
  // The first row is computed once and copied down, as the grey depends on the column alone.
  for (int r = 1; r < rows; ++r)
    for (int i = 0; i < n; ++i) p.Image[std::size_t(r) * n + i] = p.Image[i];
  p.Init(nullptr);
}

void Clip_Slider_Range(VR_Valuators& s) {
  const float* lo = cuda_vars::wrk_min.Get();
  const float* hi = cuda_vars::wrk_max.Get();
  s.Min = lo != nullptr ? *lo : 0.0f;
  s.Max = hi != nullptr ? *hi : 0.0f;
}

// A level from its slider: stored, the colour scheme told, the voxel
// colours redone, the picture redrawn.
void Clip_Store(VR_Valuators& s, float value) {
  // The model gets what the slider holds after Adjust, not the raw argument. The shown copy is set
  // to the same number so that the next Clip_Draw does not take this change for one from outside.
  s.Value = value;
  s.Adjust();
  const bool black = &s == &C->black;
  // Written before the palette update is sent, so that whoever answers it reads the new level.
  if (float* v = (black ? v_black : v_white).As<float>()) *v = s.Value;
  (black ? C->shown_black : C->shown_white) = s.Value;
  (void)Fct_Update(UPDATE_PALETTE, nullptr, nullptr, nullptr);
  Clip_Ramp();
}

// During a drag Clip_Hit finds its slider by this selection, so clearing it stops the level from
// moving.
void Clip_Deselect_All() {
  for (VR_Buttons& b : C->button) b.Deselect();
  C->black.Deselect();
  C->white.Deselect();
}

// ---- page operations ----

const char* Clip_Name() { return "Clip"; }

// Returns 0 only when the page cannot be allocated. A second call reuses the page and sets every
// widget up again.
int Clip_Layout(Vorlan_Window* window, int width) {
  if (C == nullptr) {
    C = new (std::nothrow) Clip_Page;
    if (C == nullptr) return 0;
  }
  const Window_Record* record = Window_Record_Of(window);
  const Win_Handle handle = record != nullptr ? record->Draw_Handle : nullptr;
  if (width < 100) width = 580;
  C->width = width;
  C->drag = false;
  // The planes follow the clip frame the last session left.
  (void)volume_clip::Planes_Reset();

  // The ramp box fills 0 to 114 and this one starts at 124, which leaves a gap of ten.
  Clip_Place(C->plane_box, 0, 124, width, volume_clip::Page_Height - 124, Clip_Box_Style);
  (void)C->plane_box.Set_Name("Clip Plane:");
  C->plane_box.Init(handle);
  for (int i = 0; i < Clip_Buttons; ++i) {
    VR_Buttons& b = C->button[i];
    Clip_Place(b, Clip_Button_Step * i + Clip_Button_X, Clip_Button_Y, Clip_Button_W, Clip_Button_H,
               TOOL_TEXT_HCENTER | TOOL_TEXT_VCENTER);
    (void)b.Set_Name("%s", Clip_Names[i]);
    b.Init(handle);
  }
  Clip_Show_Mode();

  Clip_Place(C->ramp_box, 0, 0, width, 114, Clip_Box_Style);
  (void)C->ramp_box.Set_Name("B&W intensity ramp:");
  C->ramp_box.Init(handle);
  const int inner = width - 2 * Clip_Ramp_Inset;
  Clip_Place(C->picture, Clip_Ramp_Inset, Clip_Ramp_Y, inner, Clip_Ramp_H, TOOL_NO_FACE);
  C->picture.Bevel = 1;
  C->picture.Window = handle;  // built with its picture (Clip_Ramp)
  struct Level {
    VR_Valuators* s;
    const char* title;
    int y;
    Model_Variable* v;
    float* shown;
  };
  // Both sliders take the same steps. Range and value are in place before Init, and the shown copy
  // starts equal to the model.
  for (const Level& l : {Level{&C->black, "Black", Clip_Black_Y, &v_black, &C->shown_black},
                         Level{&C->white, "White", Clip_White_Y, &v_white, &C->shown_white}}) {
    Clip_Place(*l.s, Clip_Ramp_Inset, l.y, inner, Clip_Slider_H, 0x1100);
    (void)l.s->Set_Name("%s", l.title);
    l.s->Format = "%5.0f";
    Clip_Slider_Range(*l.s);
    *l.shown = Clip_Float(*l.v);
    l.s->Value = *l.shown;
    l.s->Init(handle);
  }
  // Comes last because it needs the picture's size and window, set above.
  Clip_Ramp();
  return 1;
}

int Clip_Draw() {
  if (C == nullptr) return 0;
  Clip_Show_Mode();
  bool ramp = false;
  for (VR_Valuators* s : {&C->black, &C->white}) {
    // The old range is kept before Clip_Slider_Range overwrites it, or a change could not be seen.
    const float lo = s->Min, hi = s->Max;
    Clip_Slider_Range(*s);
    const bool range = lo != s->Min || hi != s->Max;
    float& shown = s == &C->black ? C->shown_black : C->shown_white;
    const float now = Clip_Float(s == &C->black ? v_black : v_white);
    if (!range && now == shown) continue;
    shown = now;
    s->Value = now;
    // A new range needs the slider built again; a new value alone only needs Adjust.
    if (range)
      s->Init(nullptr);
    else
      s->Adjust();
    ramp = true;
  }
  // One redraw serves both sliders when both have changed.
  if (ramp) Clip_Ramp();
  C->plane_box.Draw();
  for (VR_Buttons& b : C->button) b.Draw();
  C->ramp_box.Draw();
  C->picture.Draw();
  C->black.Draw();
  C->white.Draw();
  return 1;
}

// The drag flag stays as it is, so a drag under way still takes its hits until trigger and stick
// are at rest.
int Clip_Deselect(int) {
  if (C == nullptr) return 0;
  Clip_Deselect_All();
  return 1;
}

float Clip_Ray_Distance(int, float, float) { return VR_Page_No_Hit; }

// Returns 1 when the page used the hit. A running drag is served first, even off the page;
// otherwise sliders are tried before buttons.
int Clip_Hit(float u, float v, int flags, float held, float scroll) {
  if (C == nullptr) return 0;
  const int press = flags & VR_Page_Flag_Click;
  const bool stick = std::fabs(scroll) > Clip_Scroll_Dead;
  // The trigger and the stick must both be at rest. Either one alone keeps the drag going.
  if (C->drag && held <= 0.0f && std::fabs(scroll) < Clip_Scroll_Dead) {
    C->drag = false;
    Clip_Deselect_All();
  }
  if (C->drag) {
    if ((flags & VR_Page_Flag_On_Frame) == 0) VR_Ray_Set_Distance(Clip_Free_Drag);
    for (VR_Valuators* s : {&C->black, &C->white}) {
      // Only u is passed, so the pointer may wander up or down off the slider without losing it.
      if (s->Is_Select(u) == 0) continue;
      // The trigger wins over the stick. Held at 0.3 with the stick at rest, the drag goes on but
      // the level stays.
      if (held > 0.5f)
        Clip_Store(*s, s->Read());
      else if (stick)
        Clip_Store(*s, s->Scroll(scroll));
      else
        return 1;
      volume_vr::Request_Refresh(vr_request::Refresh);
    }
    return 1;
  }
  if ((flags & VR_Page_Flag_On_Frame) == 0) return 0;
  bool refresh = false;
  for (VR_Valuators* s : {&C->black, &C->white}) {
    if (s->Select(press, u, v) == 0) continue;
    if (press != 0) {
      C->drag = true;
      Clip_Store(*s, s->Read());
    } else if (stick) {
      C->drag = true;
      Clip_Store(*s, s->Scroll(scroll));
    } else {
      // Plain hovering over a slider uses up the hit, so the buttons below are not tried.
      return 1;
    }
    refresh = true;
    break;
  }
  if (!refresh) {
    for (int i = 0; i < Clip_Buttons; ++i) {
      // Select runs on hover as well as on a press; only a press goes further.
      if (C->button[i].Select(press, u, v) == 0 || press == 0) continue;
      for (VR_Buttons& b : C->button) b.Value = 0;
      C->button[i].Value = 1;
      // Reset is an action, not a mode: its index is never stored, and the lights go back to the
      // mode found after the reset.
      if (i == Clip_Reset) {
        (void)volume_clip::Reset();
        Clip_Show_Mode();
      } else if (std::uint8_t* f = v_clip_flag.As<std::uint8_t>()) {
        *f = std::uint8_t(i);
        // Off at once: nothing else would tell the voxel stage.
        if (i == 0) refresh = true;
      }
      // Done for every button press, Reset included.
      if (std::uint8_t* r = v_reject.As<std::uint8_t>()) (void)Shared_Set_Bits(r, Clip_Reject_Planes);
      if (std::uint8_t* m = vr_vars::motion_on.Get()) *m = std::uint8_t(*m | vr_vars::Motion_Moved);
      break;
    }
  }
  // "On", "B&W", "B&W 2" and Reset leave here with 0 and no refresh request, having only set their
  // flags.
  if (!refresh) return 0;
  volume_vr::Request_Refresh(vr_request::Refresh);
  return 1;
}

int Clip_Scene_Action(int, float, float) { return 0; }
int Clip_Height() { return volume_clip::Page_Height; }

void Clip_Release() {
  // Deleting null does nothing, so a release without a layout is harmless. The null pointer then
  // makes draws and hits return 0 until the next layout.
  delete C;
  C = nullptr;
}

// Filled by position, so the order has to match the fields of VR_Page.
const VR_Page Clip_Ops{Clip_Name, nullptr,    nullptr,           Clip_Layout, Clip_Draw,  Clip_Deselect,
                       Clip_Ray_Distance, Clip_Hit, Clip_Scene_Action, Clip_Height, Clip_Release};

}  // namespace

const VR_Page& VR_Page_Clip() { return Clip_Ops; }
