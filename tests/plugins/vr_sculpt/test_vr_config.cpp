// The VR settings in both places they are shown: the headset's VR page
// (laid out and hit at panel points, the mode's GL context current) and the
// "VR" tab of the desktop configuration window (a real window of the
// headless layer, clicked with synthetic mouse messages through its
// procedure). One table of presses runs over both copies and checks the
// variables they write; the threshold is shown in display units; the
// window's wheel rule, sizes and tab memory.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/window/win_queue.h"
#include "plugins/common/interface_metrics.h"
#include "platform/window/win_synth.h"
#include "tests/plugins/vr_sculpt/vr_world.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/edit_config.h"
#include "vr/modes/common/edit_config_vr.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_page_vr.h"
#include "vr/modes/common/vr_settings.h"
#include "widgets/buttons.h"
#include "widgets/tabs.h"
#include "widgets/valuators.h"

namespace {

struct Vr_Config_Calls {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> requests;
  int changed = 0;
};
Vr_Config_Calls& Vr_Config_Log() {
  static Vr_Config_Calls calls;
  return calls;
}

enum class Vr_Config_Copy { Headset, Desktop };

class Vr_Config_Test : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    Start_Vr("mode_vrsculpt", VORLAN_PLUGIN_BIN, {"mode_cutoff", "mode_smooth"});
    if (HasFatalFailure()) return;
    Vr_Config_Log() = {};
    vr_link::Mode links;
    links.request = [](std::uint32_t request, std::uint32_t stages) {
      Vr_Config_Log().requests.emplace_back(request, stages);
    };
    links.ctrl_update = [](std::uint64_t word) {
      Vr_Config_Log().changed += word == vr_link::Config_Changed ? 1 : 0;
      return 1;
    };
    vr_link::Install(links);
    *Var<std::uint8_t>("$VR_EDIT") = 2;
    // The interface's sizes as the program starts them (the title heights
    // come with the size).
    ASSERT_EQ(Line("interface: size large"), 1);
  }
  void TearDown() override {
    (void)Edit_Config_Close();
    vr_link::Install({});
    if (gl_on_) (void)OpenGL_Context_Off(gl_window_, 1);
    Vr_World::TearDown();
  }

  void Pump() {
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
  }

  // The headset page laid out in the mode's window, its context current.
  void Headset() {
    if (!gl_on_) {
      ASSERT_EQ(OpenGL_Context_On(gl_window_, 1), 1);
      gl_on_ = true;
    }
    ASSERT_EQ(VR_Page_VR().layout(&window_, 580), 1);
  }
  // A trigger press on a headset widget, then its release.
  void Headset_Press(const VR_Tools& w, float at = 0.5f) {
    const float u = w.X + w.W * at, v = w.Y + w.H / 2.0f;
    (void)VR_Page_VR().hit(u, v, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f);
    (void)VR_Page_VR().hit(u, v, VR_Page_Flag_On_Frame, 0.0f, 0.0f);
  }

  // The configuration window, made tall enough for every row of the tab.
  Win_Handle Desktop() {
    EXPECT_EQ(Edit_Config_Open(), 1);
    Pump();
    const Win_Handle w = Edit_Config_Window();
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return nullptr;
    (void)Win_Move_Window(w, 0, 0, 800, 1070, 1);
    Pump();
    return w;
  }
  int Client_H(Win_Handle w) {
    Win_Rect r;
    return Win_Get_Client_Rect(w, &r) != 0 ? r.Height() : 0;
  }
  // A left click at a widget (`at` along its width), through the window's
  // procedure.
  void Desktop_Click(Win_Handle w, const Tools& t, float at = 0.5f) {
    const int x = t.X + int(t.W * at), y = Client_H(w) - 1 - (t.Y + t.H / 2);
    Win_Synth_Mouse_Move(w, x, y);
    Win_Synth_Mouse_Button(w, Win_Button::Left, true, x, y);
    Win_Synth_Mouse_Button(w, Win_Button::Left, false, x, y);
    Pump();
  }

  bool gl_on_ = false;
};

// A press on one button of a group, in either copy.
struct Vr_Config_Case {
  vr_settings::Group group;
  int button;
  const char* variable;
  int size;            // bytes: 1 or 2
  unsigned before, after;
  bool desktop_only;
  std::uint32_t stages;  // asked of the refresh worker; 0 for none
};

const Vr_Config_Case Vr_Config_Cases[] = {
    {vr_settings::Hud, 3, "$VR_HUD", 1, 0, 3, false, 0},
    {vr_settings::Backface, 1, "$VR_BACKFACE", 1, 0, 1, false, 0},
    {vr_settings::Room, 0, "$VR_BOX", 1, 1, 0, false, 0},
    {vr_settings::Hand_Model, 2, "$VR_HAND_MODEL", 1, 0, 2, false, 0},
    {vr_settings::Brush_Shape, 1, "$CUDA_EDIT_SHAPE", 1, 1, 2, false, 0},
    // "Grey -" over "Mask +" with the smart bit: the high byte stays.
    {vr_settings::Brush_Mode, 2, "$CUDA_EDIT_MODE", 2, 0x1002, 0x1004, true, 0},
    // Through the "VR: handedness left" line, which the mode runs.
    {vr_settings::Handedness, 1, "$VR_HANDEDNESS", 1, 0, 1, false, 0},
    {vr_settings::Grouping, 2, "$CUDA_ROI_SAMPLING", 1, 1, 3, false, 0x20000C0},
};

TEST_F(Vr_Config_Test, EveryButtonGroupWritesItsVariableAlikeInTheHeadsetAndOnTheDesktop) {
  if (HasFatalFailure()) return;
  for (Vr_Config_Copy copy : {Vr_Config_Copy::Headset, Vr_Config_Copy::Desktop}) {
    for (const Vr_Config_Case& c : Vr_Config_Cases) {
      if (c.desktop_only && copy == Vr_Config_Copy::Headset) continue;
      SCOPED_TRACE(std::string(c.variable) + (copy == Vr_Config_Copy::Headset ? " headset" : " desktop"));
      if (c.size == 2) *Var<std::uint16_t>(c.variable) = std::uint16_t(c.before);
      else *Var<std::uint8_t>(c.variable) = std::uint8_t(c.before);
      Vr_Config_Log() = {};
      if (copy == Vr_Config_Copy::Headset) {
        Headset();
        ASSERT_NE(vr_page_vr::Buttons_Of(c.group), nullptr);
        Headset_Press(vr_page_vr::Buttons_Of(c.group)[c.button]);
        // Every change in the headset repaints the desktop window.
        EXPECT_EQ(Vr_Config_Log().changed, 1);
        EXPECT_EQ(vr_page_vr::Buttons_Of(c.group)[c.button].Value, 1);
      } else {
        const Win_Handle w = Desktop();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(edit_config_vr::Buttons_Of(c.group), nullptr);
        Desktop_Click(w, edit_config_vr::Buttons_Of(c.group)[c.button]);
        EXPECT_EQ(edit_config_vr::Buttons_Of(c.group)[c.button].Value, 1);
      }
      EXPECT_EQ(c.size == 2 ? unsigned(*Var<std::uint16_t>(c.variable)) : unsigned(*Var<std::uint8_t>(c.variable)),
                c.after);
      std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
      if (c.stages != 0) expected.emplace_back(vr_link::Request_Refresh, c.stages);
      EXPECT_EQ(Vr_Config_Log().requests, expected);
    }
  }
}

TEST_F(Vr_Config_Test, BothCopiesFollowTheVariablesAndTheEditLevel) {
  if (HasFatalFailure()) return;
  const Win_Handle w = Desktop();
  ASSERT_NE(w, nullptr);
  Headset();
  ASSERT_EQ(Line("VR: handedness left"), 1);
  *Var<std::uint8_t>("$CUDA_ROI_SAMPLING") = 4;
  *Var<std::uint8_t>("$VR_HUD") = 3;
  *Var<std::uint8_t>("$VR_EDIT") = 1;
  ASSERT_EQ(VR_Page_VR().draw(), 1);
  ASSERT_EQ(Dialog_Draw(w), 1);
  EXPECT_EQ(vr_page_vr::Buttons_Of(vr_settings::Handedness)[1].Value, 1);
  EXPECT_EQ(edit_config_vr::Buttons_Of(vr_settings::Handedness)[1].Value, 1);
  EXPECT_EQ(vr_page_vr::Buttons_Of(vr_settings::Grouping)[3].Value, 1);
  EXPECT_EQ(edit_config_vr::Buttons_Of(vr_settings::Grouping)[3].Value, 1);
  // The headset shows the variable; the desktop asks the runtime first,
  // which has no HUD without a session: "Off".
  EXPECT_EQ(vr_page_vr::Buttons_Of(vr_settings::Hud)[3].Value, 1);
  EXPECT_EQ(*Var<std::uint8_t>("$VR_HUD"), 0);
  EXPECT_EQ(edit_config_vr::Buttons_Of(vr_settings::Hud)[0].Value, 1);
  // The headset page asks the runtime when it is entered.
  *Var<std::uint8_t>("$VR_HUD") = 3;
  ASSERT_EQ(VR_Page_VR().draw(), 1);
  EXPECT_EQ(vr_page_vr::Buttons_Of(vr_settings::Hud)[3].Value, 1);
  ASSERT_EQ(VR_Page_VR().enter(1), 1);
  ASSERT_EQ(VR_Page_VR().draw(), 1);
  EXPECT_EQ(*Var<std::uint8_t>("$VR_HUD"), 0);
  EXPECT_EQ(vr_page_vr::Buttons_Of(vr_settings::Hud)[0].Value, 1);
  EXPECT_EQ(vr_page_vr::Buttons_Of(vr_settings::Hud)[3].Value, 0);
  // Edit level 1: only the first brush mode and shape are active; the
  // speed is not. An inactive desktop button takes no click.
  const Buttons* modes = edit_config_vr::Buttons_Of(vr_settings::Brush_Mode);
  const Buttons* shapes = edit_config_vr::Buttons_Of(vr_settings::Brush_Shape);
  EXPECT_EQ(modes[0].Flags & 0x23, 0u);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(modes[i].Flags & 0x23, 0x23u) << i;
  EXPECT_EQ(shapes[0].Flags & 0x23, 0u);
  EXPECT_EQ(shapes[2].Flags & 0x23, 0x23u);
  EXPECT_EQ(edit_config_vr::Slider_Of(vr_settings::Speed)->Flags & 0x23, 0x23u);
  EXPECT_EQ(vr_page_vr::Buttons_Of(vr_settings::Brush_Shape)[0].Style & TOOL_FLAT, 0);
  EXPECT_EQ(vr_page_vr::Buttons_Of(vr_settings::Brush_Shape)[1].Style & TOOL_FLAT, TOOL_FLAT);
  EXPECT_EQ(vr_page_vr::Slider_Of(vr_settings::Speed)->Style & TOOL_FLAT, TOOL_FLAT);
  *Var<std::uint8_t>("$CUDA_EDIT_SHAPE") = 1;
  Desktop_Click(w, shapes[2]);
  EXPECT_EQ(*Var<std::uint8_t>("$CUDA_EDIT_SHAPE"), 1);
  // Level 2 activates them all at the next refresh; level 5 changes
  // nothing.
  *Var<std::uint8_t>("$VR_EDIT") = 2;
  ASSERT_EQ(Dialog_Draw(w), 1);
  ASSERT_EQ(VR_Page_VR().draw(), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(modes[i].Flags & 0x23, 0u) << i;
  EXPECT_EQ(vr_page_vr::Slider_Of(vr_settings::Speed)->Style & TOOL_FLAT, 0);
  *Var<std::uint8_t>("$VR_EDIT") = 5;
  ASSERT_EQ(Dialog_Draw(w), 1);
  EXPECT_EQ(modes[4].Flags & 0x23, 0u);
}

// The threshold slider in display units: a first frame with slope 2 and
// intercept -1024 shows 600 as 176, on a range of the work volume's grey
// range converted (0..4095 stored is -1024..7166 shown); a value taken from
// the slider is stored back in grey units. A slope of 0 reads as 1.
TEST_F(Vr_Config_Test, TheThresholdIsShownAndTakenInDisplayUnitsInBothCopies) {
  if (HasFatalFailure()) return;
  struct Units_Case {
    float slope, intercept;
    float shown, lo, hi;
  };
  const Units_Case cases[] = {{2.0f, -1024.0f, 176.0f, -1024.0f, 7166.0f}, {0.0f, -1024.0f, -424.0f, -1024.0f, 3071.0f}};
  for (const Units_Case& c : cases) {
    SCOPED_TRACE(c.slope);
    delete group_;
    group_ = nullptr;
    if (record_ != nullptr) Kest_Image_Header_Free(nullptr, record_);
    record_ = nullptr;
    Group(c.slope, c.intercept, 0.0f, 4095.0f);
    const float a = c.slope == 0.0f ? 1.0f : c.slope;
    float* stored = Var<float>("$THRESHOLD_VALUE");
    ASSERT_NE(stored, nullptr);
    *stored = 600.0f;

    Headset();
    VR_Valuators* h = vr_page_vr::Slider_Of(vr_settings::Threshold);
    EXPECT_FLOAT_EQ(h->Value, c.shown);
    EXPECT_FLOAT_EQ(h->Min, c.lo);
    EXPECT_FLOAT_EQ(h->Max, c.hi);
    // Near the left end of the track: below the stored range's start in
    // display units, which the slider used to clamp to 0 (stored 512).
    Vr_Config_Log() = {};
    Headset_Press(*h, 0.05f);
    EXPECT_LT(h->Value, c.lo + 0.2f * (c.hi - c.lo));
    EXPECT_NEAR(*stored, (h->Value - c.intercept) / a, 1e-2f);
    EXPECT_TRUE(std::isfinite(*stored));
    ASSERT_FALSE(Vr_Config_Log().requests.empty());
    EXPECT_EQ(Vr_Config_Log().requests.back(), std::make_pair(vr_link::Request_Refresh, 0x20000C8u));

    *stored = 600.0f;
    const Win_Handle w = Desktop();
    ASSERT_NE(w, nullptr);
    Valuators* d = edit_config_vr::Slider_Of(vr_settings::Threshold);
    EXPECT_FLOAT_EQ(d->Value, c.shown);
    EXPECT_FLOAT_EQ(d->Range_Start, c.lo);
    EXPECT_FLOAT_EQ(d->Range_End, c.hi);
    // 24 wheel notches over it: 24 steps of 1 in display units (with slope
    // 2 and intercept -1024, 200 shown and 612 stored).
    Win_Synth_Mouse_Move(w, d->X + d->W / 2, Client_H(w) - 1 - (d->Y + d->H / 2));
    Pump();
    Win_Synth_Wheel(w, 24 * 120);
    Pump();
    EXPECT_FLOAT_EQ(d->Value, c.shown + 24.0f);
    EXPECT_FLOAT_EQ(*stored, (c.shown + 24.0f - c.intercept) / a);
    Desktop_Click(w, *d, 0.1f);
    EXPECT_LT(d->Value, c.shown);
    EXPECT_NEAR(*stored, (d->Value - c.intercept) / a, 1e-2f);
    // One wheel notch over it: one step of 1 in display units.
    const float before = d->Value;
    Win_Synth_Wheel(w, 120);
    Pump();
    EXPECT_FLOAT_EQ(d->Value, before + 1.0f);
    EXPECT_NEAR(*stored, (before + 1.0f - c.intercept) / a, 1e-2f);
    (void)Edit_Config_Close();
    Pump();
  }
}

TEST_F(Vr_Config_Test, TheWheelTurnsIntoNotchesOf120AndKeepsTheRest) {
  struct Wheel_Case {
    std::vector<int> deltas;
    int steps, rest;
  };
  const Wheel_Case cases[] = {{{60, 60}, 1, 0}, {{-240}, -2, 0}, {{180}, 1, 60}, {{-60, -70}, -1, -10}, {{119}, 0, 119}};
  for (const Wheel_Case& c : cases) {
    int rest = 0, steps = 0;
    for (int d : c.deltas) steps += Edit_Config_Wheel(&rest, d);
    EXPECT_EQ(steps, c.steps) << c.deltas.front();
    EXPECT_EQ(rest, c.rest) << c.deltas.front();
  }
  // Sizes by $INTERFACE_SIZE; one past the four takes the nearest (it made
  // a window of no size).
  const int sizes[][3] = {{0, 460, 398}, {1, 550, 485}, {2, 600, 610}, {3, 800, 1070}, {7, 800, 1070}, {-1, 460, 398}};
  for (const auto& s : sizes) {
    int w = 0, h = 0;
    Edit_Config_Size(s[0], &w, &h);
    EXPECT_EQ(w, s[1]) << s[0];
    EXPECT_EQ(h, s[2]) << s[0];
  }
}

TEST_F(Vr_Config_Test, ConfigRaisesTheOpenWindowAndReopeningShowsTheLastTab) {
  if (HasFatalFailure()) return;
  const Win_Handle w = Desktop();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(Edit_Config_Exists());
  EXPECT_EQ(Win_Get_Text(w), "VR Config Window");
  EXPECT_EQ(Win_Get_Class_Name(w), "Edit_Config");
  // A second "Config": the same window, no second one.
  ASSERT_EQ(Edit_Config_Open(), 1);
  EXPECT_EQ(Edit_Config_Window(), w);
  // The "Light" tab: the second of the strip.
  EXPECT_EQ(Edit_Config_Tab(), 0);
  const Tabs& strip = Edit_Config_Strip();
  ASSERT_EQ(strip.Count, 2);
  Desktop_Click(w, *strip.Item[1]);
  EXPECT_EQ(Edit_Config_Tab(), 1);
  // Closing tells the mode (its "Config" button goes out); the tab stays.
  Vr_Config_Log() = {};
  ASSERT_EQ(Edit_Config_Close(), 1);
  Pump();
  EXPECT_FALSE(Edit_Config_Exists());
  EXPECT_EQ(Vr_Config_Log().changed, 1);
  ASSERT_EQ(Edit_Config_Open(), 1);
  Pump();
  EXPECT_EQ(Edit_Config_Tab(), 1);
  EXPECT_NE(Edit_Config_Window(), nullptr);
}

}  // namespace
