// The "Volume" page of the headset menu.
#include "vr/modes/volume/volume_page.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/window_record.h"
#include "support/utilcore/strings.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_page_place.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/volume/volume_page_rules.h"
#include "vr/modes/volume/volume_state.h"

namespace {

using volume_page::Slider;
namespace vp = volume_page;

constexpr int VH_Box_Style = 0x2012, VH_Row_Box_Style = 0x2112, VH_Button_Style = TOOL_TEXT_HCENTER | TOOL_TEXT_VCENTER;
constexpr int VH_Slider_Style = 0x1100, VH_Inactive = TOOL_FLAT | TOOL_INERT;
// Stick travel under this counts as rest: 0.04 neither scrolls a slider nor keeps a drag alive.
constexpr float VH_Scroll_Dead = 0.05f;
constexpr float VH_Free_Drag = 4.0f;  // the ray drawn whole while a drag left the page
constexpr int VH_Margin = 7, VH_Button_H = 30, VH_Caption_W = 190, VH_Switch_W = 80, VH_Gap = 5;
// Bottom edges of the slider rows: the threshold, the two opacities, the
// three rejections.
constexpr int VH_Slider_Y[vp::Slider_Nb] = {258, 222, 186, 110, 74, 38};
constexpr std::uint32_t VH_Label_Colour = Vr_Rgb(20, 20, 20);  // a label left uncoloured is white
constexpr int VH_Not_Shown = -1;

// The page's widgets together with what they last showed. VH_Layout fills it, VH_Draw compares the
// shown values, ranges and modes with the live ones and remakes the widgets that differ, and
// VH_Hit passes presses on to the page's rules. The drag flag outlives a single call: it is set
// when a slider is grabbed and cleared once trigger and stick are both at rest.
struct Volume_Headset {
  VR_Boxs box[4];
  VR_Buttons edit[3], border[2], size[vp::Size_Nb], mode[vp::Mode_Nb], view[vp::View_Nb];
  VR_Labels border_label, size_label, count_label;
  VR_Valuators slider[vp::Slider_Nb];
  float shown[vp::Slider_Nb] = {};
  float range[vp::Slider_Nb][2] = {};
  int shown_mode[vp::Mode_Nb] = {VH_Not_Shown, VH_Not_Shown, VH_Not_Shown};
  long long shown_count = -1;
  char count_text[64] = {};
  bool drag = false;
  int width = 580;
};
// Made at the layout, released at the mode's close with its context current
// (GL names).
Volume_Headset* VH = nullptr;

void VH_Place(VR_Tools& w, int x, int y, int width, int height, int style) {
  VR_Page_Place(&w, x, y, width, height, 3, style);
}

// Presses button `pressed` and lifts the others. An index outside 0 to n - 1 leaves the whole row
// up.
void VH_Radio(VR_Buttons* b, int n, int pressed) {
  for (int i = 0; i < n; ++i) b[i].Value = std::int16_t(i == pressed ? 1 : 0);
}

// A slider set up from its variable: range, value, active or greyed.
void VH_Slider_Setup(Slider s, bool init) {
  VR_Valuators& w = VH->slider[s];
  vp::Range(s, &w.Min, &w.Max);
  // The range is remembered so that VH_Draw can tell later that the variable's limits have moved
  // and the slider needs a full set-up again.
  VH->range[s][0] = w.Min;
  VH->range[s][1] = w.Max;
  VH->shown[s] = vp::Value(s);
  w.Value = VH->shown[s];
  const int style = VH_Slider_Style | (vp::Row(s).log ? TOOL_LOG : 0);
  // The style is built from scratch at each set-up, so a slider that became active again loses the
  // flat and inert bits it had while greyed.
  w.Style = vp::Active(s) ? style : style | VH_Inactive;
  if (init)
    w.Init(nullptr);
  else
    w.Adjust();
}

void VH_Count_Text() {
  long long work = 0, list = 0;
  vp::Counts(&work, &list);
  // Remaking the text each frame is avoided while the list count stands. The empty-text test
  // forces the first making after a layout, whatever the count is.
  if (list == VH->shown_count && VH->count_text[0] != '\0') return;
  VH->shown_count = list;
  char a[32], b[32];
  (void)Int_2_Str(work, a);
  (void)Int_2_Str(list, b);
  (void)VH->count_label.Set_Name("from: %7.7sK to: %6.6sK", a, b);
  // A plain copy for Headset_Now. Each number is padded and cut to its width (7 and 6), so the
  // text has 26 characters and fits the buffer with its terminator.
  std::snprintf(VH->count_text, sizeof VH->count_text, "from: %7.7sK to: %6.6sK", a, b);
  VH->count_label.Init(nullptr);
}

// A mode's button text and slider after a change of the mode.
void VH_Mode_Shown(vp::Mode m) {
  const int mode = vp::Mode_Of(m);
  // VH_Draw calls this for each mode in each frame, so an unchanged mode must cost no more than
  // this comparison.
  if (mode == VH->shown_mode[m]) return;
  VH->shown_mode[m] = mode;
  (void)VH->mode[m].Set_Name("%s", vp::Mode_Names[mode]);
  VH->mode[m].Init(nullptr);
  // The slider belonging to the mode is set up after the mode has changed, as its active state and
  // value are read afresh there.
  VH_Slider_Setup(vp::Slider_Of(m), true);
}

void VH_Deselect_All() {
  for (VR_Buttons* row : {VH->edit, VH->border, VH->mode, VH->view}) {
    // The row lengths are written out here: three for the edit and mode buttons, two for the
    // border and view buttons. They have to follow the array sizes in Volume_Headset.
    const int n = row == VH->edit || row == VH->mode ? 3 : 2;
    for (int i = 0; i < n; ++i) row[i].Deselect();
  }
  for (VR_Buttons& b : VH->size) b.Deselect();
  for (VR_Valuators& v : VH->slider) v.Deselect();
}

// A new value from slider s: shown, stored; the stage bits to note.
std::uint32_t VH_Apply(Slider s, float value) {
  VR_Valuators& w = VH->slider[s];
  w.Value = value;
  w.Adjust();
  const std::uint32_t stages = vp::Store(s, w.Value);
  // The value is read back from the variable instead of taken from the widget. VH_Draw compares
  // with that same source, so it does not mistake the user's own change for one made elsewhere.
  VH->shown[s] = vp::Value(s);
  return stages;
}

// ---- page operations ----

const char* VH_Name() { return "Volume"; }

int VH_Layout(Vorlan_Window* window, int width) {
  // A repeated layout reuses the widgets already there; only the first one, or one after
  // VH_Release, allocates. Without memory the layout answers 0 and the other operations find VH
  // NULL.
  if (VH == nullptr) {
    VH = new (std::nothrow) Volume_Headset;
    if (VH == nullptr) return 0;
  }
  const Window_Record* record = Window_Record_Of(window);
  const Win_Handle h = record != nullptr ? record->Draw_Handle : nullptr;
  if (width < 200) width = 580;
  VH->width = width;
  VH->drag = false;
  // Comes before the widgets are made, since their texts, values and greying are read from the
  // modes below.
  vp::Modes_Take_Saved();
  const int inner = width - 2 * VH_Margin;

  struct Box_Row {
    int y0, y1;
    const char* title;
  };
  // Bottom and top edge of each box, from the top of the page down. The first top edge, 471,
  // equals Page_Height, so a box added above it needs a taller page.
  const Box_Row boxes[4] = {{427, 471, "Edition tools:"}, {338, 417, ""}, {179, 328, "Voxel Opacity"},
                            {0, 169, "Voxel Number Reduction"}};
  for (int k = 0; k < 4; ++k) {
    // A one-row box has its title beside its buttons, the others on top.
    VH_Place(VH->box[k], 0, boxes[k].y0, width, boxes[k].y1 - boxes[k].y0, k == 0 ? VH_Row_Box_Style : VH_Box_Style);
    (void)VH->box[k].Set_Name("%s", boxes[k].title);
    VH->box[k].Init(h);
  }
  // A row of radio buttons right of the caption column.
  auto row = [&](VR_Buttons* b, int n, const char* const* names, int y, int pressed) {
    // The buttons share what the caption column, the right margin and the gaps leave. At width 580
    // three buttons get (580 - 190 - 7 - 10) / 3 = 124 each, starting at 190, 319 and 448; the
    // last ends at 572, inside the margin.
    const int w = (width - VH_Caption_W - VH_Margin - VH_Gap * (n - 1)) / n;
    for (int i = 0; i < n; ++i) {
      VH_Place(b[i], VH_Caption_W + i * (w + VH_Gap), y, w, VH_Button_H, VH_Button_Style);
      (void)b[i].Set_Name("%s", names[i]);
      b[i].Value = std::int16_t(i == pressed ? 1 : 0);
      b[i].Init(h);
    }
  };
  row(VH->edit, 3, vp::Edit_Names, 434, vp::Edit_Level());
  row(VH->border, 2, vp::Border_Names, 380, vp::Border());
  row(VH->size, vp::Size_Nb, vp::Size_Names, 345, vp::Size());
  VH_Place(VH->border_label, VH_Margin + 3, 380 + 7, VH_Caption_W - VH_Margin, VH_Button_H, 0);
  VH->border_label.Set_Color(VH_Label_Colour);
  (void)VH->border_label.Set_Name("Hide Borders");
  VH->border_label.Init(h);
  VH_Place(VH->size_label, VH_Margin + 3, 345 + 7, VH_Caption_W - VH_Margin, VH_Button_H, 0);
  VH->size_label.Set_Color(VH_Label_Colour);
  (void)VH->size_label.Set_Name("Voxel Size");
  VH->size_label.Init(h);

  for (int s = 0; s < vp::Slider_Nb; ++s) {
    const bool switched = s != vp::Threshold;
    // Each slider but the threshold has a mode or view button to its left. At width 580 those
    // start at 7 + 80 + 5 = 92 and are 566 - 85 = 481 wide, so both kinds end at 573.
    const int x = switched ? VH_Margin + VH_Switch_W + VH_Gap : VH_Margin;
    VR_Valuators& w = VH->slider[s];
    VH_Place(w, x, VH_Slider_Y[s], inner - (x - VH_Margin), VH_Button_H, VH_Slider_Style);
    (void)w.Set_Name("%s", vp::Row(Slider(s)).title);
    w.Format = vp::Row(Slider(s)).format;
    // Given by hand because VH_Slider_Setup calls Init with NULL. The same goes for the count
    // label, which VH_Count_Text initialises.
    w.Window = h;
    VH_Slider_Setup(Slider(s), true);
  }
  for (int v = 0; v < vp::View_Nb; ++v) {
    VR_Buttons& b = VH->view[v];
    const Slider s = v == vp::View_Gli ? vp::Threshold_Opacity : vp::Gradient_Opacity;
    VH_Place(b, VH_Margin, VH_Slider_Y[s], VH_Switch_W, VH_Button_H, VH_Button_Style);
    (void)b.Set_Name("%s", vp::View_Names[vp::View_Of(vp::View(v))]);
    // Value serves as the button's state and as the record of what its text says; VH_Draw compares
    // it with the live switch.
    b.Value = std::int16_t(vp::View_Of(vp::View(v)));
    b.Init(h);
  }
  for (int m = 0; m < vp::Mode_Nb; ++m) {
    VR_Buttons& b = VH->mode[m];
    VH_Place(b, VH_Margin, VH_Slider_Y[vp::Slider_Of(vp::Mode(m))], VH_Switch_W, VH_Button_H, VH_Button_Style);
    VH->shown_mode[m] = vp::Mode_Of(vp::Mode(m));
    (void)b.Set_Name("%s", vp::Mode_Names[VH->shown_mode[m]]);
    b.Init(h);
  }
  VH_Place(VH->count_label, VH_Margin + 3, 4, inner, VH_Button_H, 0);
  VH->count_label.Set_Color(VH_Label_Colour);
  VH->count_label.Window = h;
  // Both resets make VH_Count_Text build the label again for the new layout, even when the count
  // is the same as before.
  VH->shown_count = -1;
  VH->count_text[0] = '\0';
  VH_Count_Text();
  return 1;
}

int VH_Draw() {
  if (VH == nullptr) return 0;
  VH_Radio(VH->edit, 3, vp::Edit_Level());
  VH_Count_Text();
  // Modes and views go before the slider loop: their set-ups refresh the remembered range and
  // value, so the loop does not treat the same change a second time.
  for (int m = 0; m < vp::Mode_Nb; ++m) VH_Mode_Shown(vp::Mode(m));
  for (int v = 0; v < vp::View_Nb; ++v) {
    VR_Buttons& b = VH->view[v];
    const int on = vp::View_Of(vp::View(v));
    if (b.Value == on) continue;
    b.Value = std::int16_t(on);
    (void)b.Set_Name("%s", vp::View_Names[on]);
    b.Init(nullptr);
    const Slider a = v == vp::View_Gli ? vp::Threshold_Opacity : vp::Gradient_Opacity;
    VH_Slider_Setup(a, true);
    if (v == vp::View_Gli) VH_Slider_Setup(vp::Threshold, true);
  }
  for (int s = 0; s < vp::Slider_Nb; ++s) {
    float lo = 0.0f, hi = 0.0f;
    vp::Range(Slider(s), &lo, &hi);
    // A moved range needs the full Init and already takes the new value with it; a changed value
    // alone gets by with Adjust below.
    if (lo != VH->range[s][0] || hi != VH->range[s][1]) {
      VH_Slider_Setup(Slider(s), true);
      continue;
    }
    if (vp::Value(Slider(s)) == VH->shown[s]) continue;
    // Changed elsewhere (the regulation, a script): the slider follows,
    // and in "On" the saved manual value too.
    VH_Slider_Setup(Slider(s), false);
    vp::Saved_Follow(Slider(s));
  }
  VH_Radio(VH->size, vp::Size_Nb, vp::Size());
  VH_Radio(VH->border, 2, vp::Border());
  for (VR_Boxs& b : VH->box) b.Draw();
  for (VR_Buttons& b : VH->edit) b.Draw();
  VH->border_label.Draw();
  VH->size_label.Draw();
  for (VR_Buttons& b : VH->border) b.Draw();
  for (VR_Buttons& b : VH->size) b.Draw();
  for (VR_Buttons& b : VH->view) b.Draw();
  for (VR_Buttons& b : VH->mode) b.Draw();
  for (VR_Valuators& v : VH->slider) v.Draw();
  VH->count_label.Draw();
  return 1;
}

// The argument is not used: the whole page is deselected at once.
int VH_Deselect(int) {
  if (VH == nullptr) return 0;
  VH_Deselect_All();
  return 1;
}

// The page has no target of its own out in the room, so the ray test reports no hit.
float VH_Ray_Distance(int, float, float) { return VR_Page_No_Hit; }

// Handles one frame of the ray at (u, v). A running drag comes first and keeps the ray to itself;
// otherwise the widgets are tried group by group until one takes a press. A slider under the ray
// also reacts to a held trigger or the stick, without a click.
int VH_Hit(float u, float v, int flags, float held, float scroll) {
  if (VH == nullptr) return 0;
  const int press = flags & VR_Page_Flag_Click;
  const bool stick = std::fabs(scroll) > VH_Scroll_Dead;
  // Trigger and stick must both rest before the drag ends. The call then goes on as an ordinary
  // hit, so the ray can hover over another widget in the same frame.
  if (VH->drag && held <= 0.0f && std::fabs(scroll) < VH_Scroll_Dead) {
    VH->drag = false;
    VH_Deselect_All();
  }
  if (VH->drag) {
    if ((flags & VR_Page_Flag_On_Frame) == 0) VR_Ray_Set_Distance(VH_Free_Drag);
    for (int s = 0; s < vp::Slider_Nb; ++s) {
      VR_Valuators& w = VH->slider[s];
      // Only u is asked for, so the grabbed slider keeps following the ray after it has left the
      // slider's row.
      if (!vp::Active(Slider(s)) || w.Is_Select(u) == 0) continue;
      // Between release and half travel nothing is stored: with held at 0.3 and the stick at rest
      // the drag lives on, but the value stays.
      if (held > 0.5f)
        (void)VH_Apply(Slider(s), w.Read());
      else if (stick)
        (void)VH_Apply(Slider(s), w.Scroll(scroll));
    }
    return 1;
  }
  if ((flags & VR_Page_Flag_On_Frame) == 0) return 0;

  std::uint32_t stages = 0;
  bool hovered = false, done = false;
  for (int i = 0; i < 3 && !done; ++i) {
    if (VH->edit[i].Select(press, u, v) == 0) continue;
    hovered = true;
    if (press == 0) continue;
    VH_Radio(VH->edit, 3, i);
    vp::Edit_Press(i);
    done = true;
  }
  for (int m = 0; m < vp::Mode_Nb && !done; ++m) {
    if (VH->mode[m].Select(press, u, v) == 0) continue;
    hovered = true;
    if (press == 0) continue;
    stages |= vp::Mode_Press(vp::Mode(m));
    VH_Mode_Shown(vp::Mode(m));
    vr_link::Changed();
    done = true;
  }
  for (int s = 0; s < vp::Slider_Nb && !done; ++s) {
    VR_Valuators& w = VH->slider[s];
    // Greyed sliders are passed over before Select is called, so they neither light up nor take a
    // press.
    if (!vp::Active(Slider(s)) || w.Select(press, u, v) == 0) continue;
    float value;
    if (press != 0) {
      VH->drag = true;
      value = w.Read();
    } else if (held > 0.5f) {
      value = w.Read();
    } else if (stick) {
      VH->drag = true;
      value = w.Scroll(scroll);
    } else {
      // Mere hovering changes nothing, and the remaining groups need no test.
      return 1;
    }
    stages |= VH_Apply(Slider(s), value);
    vr_link::Changed();
    done = true;
  }
  for (int k = 0; k < vp::View_Nb && !done; ++k) {
    if (VH->view[k].Select(press, u, v) == 0) continue;
    hovered = true;
    if (press == 0) continue;
    stages |= vp::View_Press(vp::View(k));
    const int on = vp::View_Of(vp::View(k));
    VH->view[k].Value = std::int16_t(on);
    (void)VH->view[k].Set_Name("%s", vp::View_Names[on]);
    VH->view[k].Init(nullptr);
    VH_Slider_Setup(k == vp::View_Gli ? vp::Threshold_Opacity : vp::Gradient_Opacity, true);
    // The threshold slider is set up along with its opacity for this view; VH_Draw does the same
    // when the switch changes elsewhere.
    if (k == vp::View_Gli) VH_Slider_Setup(vp::Threshold, true);
    vr_link::Changed();
    done = true;
  }
  for (int i = 0; i < 2 && !done; ++i) {
    if (VH->border[i].Select(press, u, v) == 0) continue;
    hovered = true;
    if (press == 0) continue;
    VH_Radio(VH->border, 2, i);
    stages |= vp::Border_Press(i);
    done = true;
  }
  for (int i = 0; i < vp::Size_Nb && !done; ++i) {
    if (VH->size[i].Select(press, u, v) == 0) continue;
    hovered = true;
    if (press == 0) continue;
    VH_Radio(VH->size, vp::Size_Nb, i);
    stages |= vp::Size_Press(i, false);
    done = true;
  }
  if (!done && hovered) return 1;
  // The stage bits collected by the groups above go out in one request; a press that touches no
  // stage asks for none.
  if (stages != 0) volume_vr::Request_Refresh(vr_request::Refresh, stages);
  return 0;
}

int VH_Scene_Action(int, float, float) { return 0; }
int VH_Height() { return vp::Page_Height; }

// Deleting NULL does nothing, so a release without a layout, or a second one, is harmless.
// Pointers handed out by Headset_Now end here.
void VH_Release() {
  delete VH;
  VH = nullptr;
}

// The two NULL entries are the enter and leave operations, which this page does without.
const VR_Page VH_Ops{VH_Name, nullptr,         nullptr, VH_Layout,       VH_Draw,   VH_Deselect,
                     VH_Ray_Distance, VH_Hit, VH_Scene_Action, VH_Height, VH_Release};

}  // namespace

const VR_Page& VR_Page_Volume() { return VH_Ops; }

namespace volume_page {

// The pointers lead into the live widgets, not to copies. Before a layout they are all NULL.
Headset_Widgets Headset_Now() {
  if (VH == nullptr) return {};
  return {VH->mode, VH->view, VH->edit, VH->border, VH->size, VH->slider, VH->count_text};
}

}  // namespace volume_page
