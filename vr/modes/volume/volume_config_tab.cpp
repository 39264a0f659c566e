// The "Volume" tab of the desktop configuration window: the desktop copy of
// the headset "Volume" page (volume_page_rules.h), without the edit level
// and the voxel count.
#include <cstdint>
#include <new>

#include "plugins/common/interface_metrics.h"
#include "vr/modes/common/edit_config.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/volume/volume_page.h"
#include "vr/modes/volume/volume_page_rules.h"
#include "vr/modes/volume/volume_state.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/valuators.h"

namespace {

using volume_page::Slider;
namespace vp = volume_page;

// Puts the volume settings on a desktop tab while volume_page holds the values and the rules. The
// tab keeps only widgets and a note of what they last showed; each draw compares that note with
// the live values and rebuilds just what differs. A click passes through volume_page, whose
// answers are masks of stages to redo; these are gathered and sent as one request. The layout must
// run before any of this, and the release ends it.
constexpr std::uint32_t VT_Box = 0x2112, VT_Button = 0x1100, VT_Slider = 0x1100, VT_Inactive = 0x23;
// Unlike any index into the name tables, so a first comparison finds a difference.
constexpr int VT_Not_Shown = -1;

struct Volume_Tab {
  interface_metrics::Metrics m;
  Boxs box[3];
  Buttons mode[vp::Mode_Nb], view[vp::View_Nb], border[2], size[vp::Size_Nb];
  Labels border_label, size_label;
  Valuators slider[vp::Slider_Nb];
  // The value each slider last stood for, and below it the range it was built with. VT_Draw finds
  // changes from outside by comparing both.
  float shown[vp::Slider_Nb] = {};
  float range[vp::Slider_Nb][2] = {};
  // The list is written out by hand. An entry left out when Mode_Nb grows would start as 0, a real
  // mode, instead of VT_Not_Shown.
  int shown_mode[vp::Mode_Nb] = {VT_Not_Shown, VT_Not_Shown, VT_Not_Shown};
  int shown_view[vp::View_Nb] = {VT_Not_Shown, VT_Not_Shown};
};
// Made at the layout, dropped when the window goes.
Volume_Tab* VT = nullptr;

// Needs the tab with its metrics already read, as the fonts and the border come from there.
void VT_Place(Tools& w, int x, int y, int width, int height, std::uint32_t flags) {
  w.X = short(x);
  w.Y = short(y);
  w.W = short(width);
  w.H = short(height);
  w.Flags = flags;
  w.Font_Name = VT->m.tool_font.c_str();
  w.Font_Weight = VT->m.tool_weight.c_str();
  w.Font_Size = short(VT->m.tool_scale);
  w.Border = short(VT->m.border);
}

// An index outside 0 to n - 1 leaves every button up. Buttons already right are not touched.
void VT_Radio(Buttons* b, int n, int pressed) {
  for (int i = 0; i < n; ++i) {
    const short v = short(i == pressed ? 1 : 0);
    if (b[i].Value == v) continue;
    b[i].Value = v;
    b[i].Adjust();
  }
}

// Asks volume_page again for range, value and active state, notes range and value as shown, then
// builds the slider. The layout passes its window; later rebuilds pass null.
void VT_Slider_Setup(Slider s, Win_Handle window) {
  Valuators& w = VT->slider[s];
  vp::Range(s, &w.Range_Start, &w.Range_End);
  VT->range[s][0] = w.Range_Start;
  VT->range[s][1] = w.Range_End;
  VT->shown[s] = vp::Value(s);
  w.Value = VT->shown[s];
  // The flags are made afresh each time, so a slider that becomes active again loses the inactive
  // bits.
  const std::uint32_t flags = VT_Slider | (vp::Row(s).log ? std::uint32_t(Valuators_Log10) : 0u);
  w.Flags = vp::Active(s) ? flags : flags | VT_Inactive;
  w.Init(window);
}

// A mode's or a switch's text, and its slider, after a change.
void VT_Mode_Shown(vp::Mode m) {
  const int mode = vp::Mode_Of(m);
  // Nothing is rebuilt for an unchanged mode, so VT_Draw can call this every time.
  if (mode == VT->shown_mode[m]) return;
  VT->shown_mode[m] = mode;
  (void)VT->mode[m].Set_Name("%s", vp::Mode_Names[mode]);
  VT->mode[m].Init(nullptr);
  // The slider is set up again because the new mode can bring another range, value or active
  // state.
  VT_Slider_Setup(vp::Slider_Of(m), nullptr);
}

void VT_View_Shown(vp::View v) {
  const int on = vp::View_Of(v);
  if (on == VT->shown_view[v]) return;
  VT->shown_view[v] = on;
  VT->view[v].Value = short(on);
  (void)VT->view[v].Set_Name("%s", vp::View_Names[on]);
  VT->view[v].Init(nullptr);
  // The View_Gli switch governs two sliders, the threshold opacity and the threshold; the other
  // switch governs one.
  VT_Slider_Setup(v == vp::View_Gli ? vp::Threshold_Opacity : vp::Gradient_Opacity, nullptr);
  if (v == vp::View_Gli) VT_Slider_Setup(vp::Threshold, nullptr);
}

std::uint32_t VT_Apply(Slider s, float value) {
  Valuators& w = VT->slider[s];
  w.Value = value;
  w.Adjust();
  const std::uint32_t stages = vp::Store(s, w.Value);
  // Read back from volume_page after the store, so that the next draw does not take this change
  // for one from outside.
  VT->shown[s] = vp::Value(s);
  return stages;
}

void VT_Note(std::uint32_t stages) {
  // An empty mask means nothing has to be redone, so no request is sent.
  if (stages != 0) volume_vr::Request_Refresh(vr_request::Refresh, stages);
}

// ---- tab handlers ----

int VT_Enter() { return 1; }

// Boxes go from the top edge down, but the rows inside a box go from its bottom up. A second call
// reuses the tab.
int VT_Layout(Win_Handle window, int x, int y, int w, int h, const Colors&) {
  if (VT == nullptr) {
    VT = new (std::nothrow) Volume_Tab;
    if (VT == nullptr) return 0;
  }
  VT->m = interface_metrics::Read();
  const interface_metrics::Metrics& m = VT->m;
  const int S = m.space, Bd = m.border, Bs = m.button_sml, Vm = m.val_mid;
  // A row is as high as the taller of slider and button, so both fit side by side.
  const int row = Vm > Bs ? Vm : Bs;
  // Widths follow the number width but have a floor: with num_big 25 the switch gets 60, not 50,
  // and the caption 90, not 75.
  const int switch_w = 2 * m.num_big > 60 ? 2 * m.num_big : 60;
  const int caption_w = 3 * m.num_big > 90 ? 3 * m.num_big : 90;
  // Runs before any mode, range or value is read for the widgets.
  vp::Modes_Take_Saved();
  // From the top of the area down: the reduction, the opacity, the size
  // and border box.
  int top = y + h;
  auto box = [&](Boxs& b, const char* title, int rows) {
    // With row 20, S 4, Bd 2 and a title of 14, three rows give 3 * 24 + 4 + 4 + 14 = 94. From a
    // top of 400 the box sits at 306 and its lowest row, the value returned, at 312.
    const int height = rows * (row + S) + S + 2 * Bd + m.title_sml;
    top -= height;
    VT_Place(b, x, top, w, height, VT_Box);
    (void)b.Set_Name("%s", title);
    b.Init(window);
    top -= S;
    return b.Y + S + Bd;
  };
  auto slider_row = [&](Buttons& button, Slider s, int yrow, const char* text) {
    VT_Place(button, x + S + Bd, yrow, switch_w, row, VT_Button);
    (void)button.Set_Name("%s", text);
    button.Init(window);
    Valuators& v = VT->slider[s];
    // The slider takes what the switch and one gap leave of the inner width.
    VT_Place(v, x + S + Bd + switch_w + S, yrow, w - 2 * (S + Bd) - switch_w - S, row, VT_Slider);
    (void)v.Set_Name("%s", vp::Row(s).title);
    v.Format = vp::Row(s).format;
    v.Number_W = short(m.num_big);
    v.Step = 0.0f;
    VT_Slider_Setup(s, window);
  };
  int y0 = box(VT->box[0], "Voxel Number Reduction", vp::Mode_Nb);
  // Counts down because rows are laid upwards, which puts mode 0 at the top.
  for (int k = vp::Mode_Nb - 1; k >= 0; --k, y0 += row + S) {
    // Noted here so that the first draw does not build the same mode again.
    VT->shown_mode[k] = vp::Mode_Of(vp::Mode(k));
    slider_row(VT->mode[k], vp::Slider_Of(vp::Mode(k)), y0, vp::Mode_Names[VT->shown_mode[k]]);
  }
  y0 = box(VT->box[1], "Voxel Opacity", 3);
  VT->shown_view[vp::View_Grd] = vp::View_Of(vp::View_Grd);
  slider_row(VT->view[vp::View_Grd], vp::Gradient_Opacity, y0, vp::View_Names[VT->shown_view[vp::View_Grd]]);
  y0 += row + S;
  VT->shown_view[vp::View_Gli] = vp::View_Of(vp::View_Gli);
  slider_row(VT->view[vp::View_Gli], vp::Threshold_Opacity, y0, vp::View_Names[VT->shown_view[vp::View_Gli]]);
  y0 += row + S;
  {
    // The threshold has no switch of its own, so it spans the full inner width; its step is 1
    // where the other sliders have 0.
    Valuators& t = VT->slider[vp::Threshold];
    VT_Place(t, x + S + Bd, y0, w - 2 * (S + Bd), row, VT_Slider);
    (void)t.Set_Name("%s", vp::Row(vp::Threshold).title);
    t.Format = vp::Row(vp::Threshold).format;
    t.Number_W = short(m.num_big);
    t.Step = 1.0f;
    VT_Slider_Setup(vp::Threshold, window);
  }
  y0 = box(VT->box[2], "", 2);
  auto radio = [&](Labels& label, const char* caption, Buttons* b, int n, const char* const* names, int yrow,
                   int pressed) {
    VT_Place(label, x + S + Bd, yrow, caption_w, row, 0);
    (void)label.Set_Name("%s", caption);
    label.Init(window);
    // With w 600, S 4, Bd 2, a caption of 120 and two buttons, each is (600 - 12 - 120 - 8) / 2 =
    // 230 wide. They start at 130 and 364, and the last ends at 594, level with the inner edge.
    const int bw = (w - 2 * (S + Bd) - caption_w - n * S) / n;
    for (int i = 0; i < n; ++i) {
      VT_Place(b[i], x + S + Bd + caption_w + S + i * (bw + S), yrow, bw, row, VT_Button);
      (void)b[i].Set_Name("%s", names[i]);
      // Set before Init, so no Adjust is needed.
      b[i].Value = short(i == pressed ? 1 : 0);
      b[i].Init(window);
    }
  };
  radio(VT->size_label, "Voxel Size", VT->size, vp::Size_Nb, vp::Size_Names, y0, vp::Size());
  radio(VT->border_label, "Hide Borders", VT->border, 2, vp::Border_Names, y0 + row + S, vp::Border());
  return 1;
}

int VT_Draw(Win_Handle) {
  if (VT == nullptr) return 0;
  // Modes and switches go first: a change there sets up its sliders again, and the loop below then
  // finds those up to date.
  for (int m = 0; m < vp::Mode_Nb; ++m) VT_Mode_Shown(vp::Mode(m));
  for (int v = 0; v < vp::View_Nb; ++v) VT_View_Shown(vp::View(v));
  for (int s = 0; s < vp::Slider_Nb; ++s) {
    float lo = 0.0f, hi = 0.0f;
    vp::Range(Slider(s), &lo, &hi);
    if (lo != VT->range[s][0] || hi != VT->range[s][1]) {
      // A new range rebuilds the slider, value included, so the value test is skipped.
      VT_Slider_Setup(Slider(s), nullptr);
      continue;
    }
    const float now = vp::Value(Slider(s));
    if (now == VT->shown[s]) continue;
    VT->shown[s] = now;
    VT->slider[s].Value = now;
    VT->slider[s].Adjust();
    // Reached only when a value changed outside this tab while its range stayed the same.
    vp::Saved_Follow(Slider(s));
  }
  VT_Radio(VT->size, vp::Size_Nb, vp::Size());
  VT_Radio(VT->border, 2, vp::Border());
  for (Boxs& b : VT->box) b.Draw();
  for (Buttons& b : VT->mode) b.Draw();
  for (Buttons& b : VT->view) b.Draw();
  VT->size_label.Draw();
  VT->border_label.Draw();
  for (Buttons& b : VT->size) b.Draw();
  for (Buttons& b : VT->border) b.Draw();
  for (Valuators& v : VT->slider) v.Draw();
  return 1;
}

int VT_Click(Win_Handle, int event, int, int) {
  if (VT == nullptr) return 0;
  // A release with another button still down acts on nothing.
  if ((event & Mouse_Press) == 0) return 1;
  std::uint32_t stages = 0;
  bool changed = false;
  for (int m = 0; m < vp::Mode_Nb; ++m) {
    if (VT->mode[m].Select(event) == 0) continue;
    // The press is applied first, because VT_Mode_Shown reads the mode back from volume_page.
    stages |= vp::Mode_Press(vp::Mode(m));
    VT_Mode_Shown(vp::Mode(m));
    changed = true;
  }
  for (int v = 0; v < vp::View_Nb; ++v) {
    if (VT->view[v].Select(event) == 0) continue;
    stages |= vp::View_Press(vp::View(v));
    VT_View_Shown(vp::View(v));
    changed = true;
  }
  for (int i = 0; i < 2; ++i) {
    if (VT->border[i].Select(event) == 0) continue;
    // Border and size presses light the button at once and add their stages, but do not count
    // towards vr_link::Changed.
    VT_Radio(VT->border, 2, i);
    stages |= vp::Border_Press(i);
  }
  for (int i = 0; i < vp::Size_Nb; ++i) {
    if (VT->size[i].Select(event) == 0) continue;
    VT_Radio(VT->size, vp::Size_Nb, i);
    // The desktop always has the voxel list redone.
    stages |= vp::Size_Press(i, true);
  }
  for (int s = 0; s < vp::Slider_Nb; ++s) {
    Valuators& w = VT->slider[s];
    // The active test comes first, so an inactive slider never sees the event. A mode pressed in
    // this same click has already had its effect.
    if (!vp::Active(Slider(s)) || w.Select(event) == 0) continue;
    stages |= VT_Apply(Slider(s), w.Read());
    changed = true;
  }
  // One request carries the stages of everything the click touched.
  VT_Note(stages);
  if (changed) vr_link::Changed();
  return 1;
}

int VT_Key(Win_Handle, int, int, int) { return 0; }

int VT_Scroll(Win_Handle, int, int, int) { return 0; }

int VT_Motion(Win_Handle, int event, int, int) {
  if (VT == nullptr) return 0;
  // The press bit is removed so that motion can only highlight. The arrays become plain pointers
  // in this list and lose their sizes, so the counts below, 3 for the modes and 2 for the others,
  // must be kept in step by hand.
  for (Buttons* row : {VT->mode, VT->view, VT->border})
    for (int i = 0; i < (row == VT->mode ? 3 : 2); ++i) (void)row[i].Select(event & ~Mouse_Press);
  for (Buttons& b : VT->size) (void)b.Select(event & ~Mouse_Press);
  // A drag over an active slider sets it as the headset's drag does.
  for (int s = 0; s < vp::Slider_Nb; ++s) {
    Valuators& w = VT->slider[s];
    if (!vp::Active(Slider(s)) || w.Select(event) == 0) continue;
    // The stages are dropped: a drag stores the value but sends no request from here.
    if ((event & Mouse_Drag) != 0) (void)VT_Apply(Slider(s), w.Read());
  }
  return 1;
}

void VT_Release() {
  delete VT;
  // Null again, so draws and events return 0 until the next layout.
  VT = nullptr;
}

}  // namespace

const Edit_Config_Page& Edit_Config_Volume() {
  // Filled by position, with draw before layout, and built once at the first call.
  static const Edit_Config_Page page{VT_Enter, VT_Draw,   VT_Layout, VT_Click,
                                     VT_Key,   VT_Scroll, VT_Motion, VT_Release};
  return page;
}

namespace volume_page {

Desktop_Widgets Desktop_Now() {
  // Before the first layout the result is empty. Later the pointers lead into the tab and end with
  // VT_Release.
  if (VT == nullptr) return {};
  return {VT->mode, VT->view, VT->border, VT->size, VT->slider};
}

}  // namespace volume_page
