// The mode's desktop panel: "Re-center", "Config", the preview switch with
// its colour, and the dominant hand. It is drawn only while a session is
// open and the panel shown; clicks act whenever the host sends them.
#include <cstdint>
#include <memory>

#include "core/gpu_volume/cuda_vars.h"
#include "core/services/help_pages.h"
#include "core/services/script_engine.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/os/os_export.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/modes/common/mode_panel.h"
#include "plugins/tools/common/tool_frame.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/edit_config.h"
#include "vr/modes/common/vr_panel_rows.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/sculpt/sculpt_state.h"
#include "vr/modes/sculpt/sculpt_steps.h"
#include "vr/modes/sculpt/sculpt_texts.h"
#include "vr/modes/sculpt/sculpt_vars.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"

namespace {

// Adds nothing to the shared rows; the hand, preview, recenter and config widgets used below all
// come from the base.
struct Widgets : vr_panel::Shared_Rows {};

tool_frame::Panel P;
std::unique_ptr<Widgets> W;
// Set by Layout() and cleared by Ctrl_Destroy, so widgets that exist but have no place yet are
// neither drawn nor clicked.
bool laid_out = false;

// Guards each use of W in the entry points below. The null test comes first, and Ctrl_Destroy
// makes the first two conditions false.
bool Ready() { return W != nullptr && laid_out && P.window != nullptr; }
// Stricter than Ready(): drawing and leaving also need an open session and a shown panel, while
// clicks, motion and scrolling need only Ready().
bool Live() { return Ready() && sculpt::Open_State != 0 && P.shown != 0; }

const char* const Hand_Names[2] = {sculpt_texts::Right, sculpt_texts::Left};

// The bottom rows must be placed first, because the value Layout_Bottom returns is part of the
// hand row's y.
void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  // From the bottom: the two buttons, the preview row, the hand row.
  const int y = P.title.Y + m.space + vr_panel::Layout_Bottom(P, *W, sculpt_texts::Recenter, sculpt_texts::Config);
  vr_panel::Radio_Row(P, W->hand_label, W->hand, 2, sculpt_texts::Dominant_Hand, Hand_Names,
                      sculpt::vars::handedness == 0 ? 0 : 1, tool_frame::Inner_Row(P), y);
  laid_out = true;
}

// Changes only which button is marked; vars::handedness is not written here.
void Hand_Select(int which) { vr_panel::Select_One(W->hand, 2, which); }

// A step table without a config_exists entry counts as no window, so callers need no null test of
// their own.
bool Config_Exists() {
  const sculpt_steps::Table& t = sculpt_steps::Steps();
  return t.config_exists != nullptr && t.config_exists();
}

}  // namespace

namespace sculpt {

// Brings the buttons in line with vars::handedness: 0 marks index 0 (right), any other value index
// 1 (left). Before the first layout it does nothing, since Layout() reads the same variable.
void Panel_Handedness() {
  if (!Ready()) return;
  Hand_Select(vars::handedness == 0 ? 0 : 1);
  tool_frame::Show_Drawn(P);
}

void Panel_Preview() {
  if (!Ready()) return;
  W->preview.Refresh(P);
  tool_frame::Show_Drawn(P);
}

// The window is invalidated before the Ready() test, so it is refreshed even when this panel has
// no widgets. The button's light follows whether the window exists, not whether it was clicked.
void Panel_Config() {
  // The window shows what changed elsewhere (the headset pages).
  if (Config_Exists()) Edit_Config_Invalidate();
  if (!Ready()) return;
  W->config.Light = short(Config_Exists() ? 1 : 0);
  W->config.Adjust();
  tool_frame::Show_Drawn(P);
}

bool Panel_Config_Exists() { return Config_Exists(); }

void Panel_Closed() { P.open = 0; }

// Does nothing when no window exists or the step is empty, so Ctrl_Destroy calls it without
// checking.
void Panel_Config_Close() {
  const sculpt_steps::Table& t = sculpt_steps::Steps();
  if (Config_Exists() && t.config_close != nullptr) (void)t.config_close();
}

}  // namespace sculpt

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Register);
  if (kind != nullptr) *kind = 256;
  // Read directly rather than from P. With val_mid 20, button_sml 25, space 5 and title_big 22 the
  // result is 20 + 50 + 15 + 22 + 2 = 109; the sum is cut to 16 bits.
  const tool_frame::Metrics m = interface_metrics::Read();
  return std::uint16_t(m.val_mid + 2 * m.button_sml + 3 * m.space + m.title_big + 2);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Create, unsigned(reinterpret_cast<std::uintptr_t>(window)),
            width, height);
  // A repeated create keeps the existing widgets; only after Ctrl_Destroy has released them is a
  // new panel built.
  if (W != nullptr) return 1;
  Edit_Config_Register();
  return mode_frame::Create_Panel(W, P, window, width, height, sculpt_texts::Title, mode_frame::Title_Colour,
                                  sculpt_texts::Unit_Module);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Resize, unsigned(reinterpret_cast<std::uintptr_t>(window)),
            width, height);
  if (W == nullptr) return 1;
  // When this returns false the layout is skipped and laid_out keeps its earlier value; the host
  // still gets 1.
  if (!P.Resize_Title(window, width, height, sculpt_texts::Title, mode_frame::Title_Colour, 0)) return 1;
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Show() {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Show);
  P.open = 1;
  P.Show();
  (void)sculpt::Ctrl_Update(sculpt::Own.bits | sculpt::Own_Show);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Hide() {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Hide);
  P.Hide();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Ctrl_Draw);
  if (Live()) vr_panel::Draw(P, *W);
  return 1;
}

// Returns 0 only when no widget took the click. The preview switch and the hue box run on to the
// shared update at the end; the hand, recenter and config buttons return before it.
VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Ctrl_Click);
  if (flags == 0 || !Ready()) return 1;
  for (int i = 0; i < 2; ++i) {
    if (W->hand[i].Select(flags) == 0) continue;
    // The button is marked at once, and the choice itself goes out as a script line: index 0 sends
    // "right", index 1 "left".
    Hand_Select(i);
    (void)Script_Read_Line(sculpt_texts::Handedness_Set, i == 0 ? "right" : "left");
    return 1;
  }
  if (W->preview.toggle.Select(flags) != 0) {
    // Must be read before Toggle() changes it: only switching the preview off requests the carried
    // and colour updates here.
    const bool was_on = mode_frame::Preview_Row::On();
    mode_frame::Preview_Row::Toggle();
    if (was_on) (void)Fct_Cuda_Dispatch(CUDA_UPDATE_CARRIED | CUDA_UPDATE_COLOR);
  } else if (W->preview.hue.Select(flags) != 0) {
    mode_frame::Preview_Row::Colour_Set(std::uint32_t(W->preview.hue.Read()));
  } else if (W->recenter.Select(flags) != 0) {
    vr_scene::Recenter();
    return 1;
  } else if (W->config.Select(flags) != 0) {
    const sculpt_steps::Table& t = sculpt_steps::Steps();
    Error_Fct(hwnd, Level_Trace, sculpt_texts::Trace_Config);
    // The configuration window is opened by its own step; while that is not
    // built the button says so once (the frame's report) and stays unlit.
    sculpt_steps::Report_Empty_Once();
    if (t.config_open != nullptr) (void)t.config_open();
    // Asks again whether the window exists, so the light is right whether the open step worked,
    // failed or was empty.
    sculpt::Panel_Config();
    return 1;
  } else {
    return 0;
  }
  (void)sculpt::Ctrl_Update(sculpt::Own.bits | sculpt::Own_Preview);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int x, int y) {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Motion, unsigned(flags), x, y);
  if (!Ready()) return 1;
  // Ctrl_Leave acts only after this mark has been set.
  P.inside = 1;
  (void)vr_panel::Motion(*W, flags);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Scroll, clicks);
  // The host gets 0 either way; only a scroll that a widget used leads to an update.
  if (!Ready() || !vr_panel::Scroll(*W, clicks)) return 0;
  (void)sculpt::Ctrl_Update(sculpt::Own.bits | sculpt::Own_Preview);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int key, int x, int y) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Key, unsigned(key), x, y);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int key, int x, int y) {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Help, unsigned(key), x, y);
  // Ready() is tested first because W may be null. Over the preview switch or its hue box the help
  // opens at the preview anchor, elsewhere without an anchor.
  const bool preview = Ready() && (tool_frame::Under_Pointer(P, W->preview.toggle) ||
                                   tool_frame::Under_Pointer(P, W->preview.hue));
  (void)Fct_Help(sculpt_texts::Help_Topic, preview ? sculpt_texts::Anchor_Preview : nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (!Live() || P.inside == 0) return 1;
  // Cleared so that a second leave without motion in between returns early.
  P.inside = 0;
  vr_panel::Leave(*W);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Destroy() {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Destroy);
  sculpt::Panel_Config_Close();
  W.reset();
  // A panel created again stays inactive until a resize has laid it out.
  laid_out = false;
  return 1;
}
