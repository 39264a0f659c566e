// The mode's desktop panel: "Re-center", "Config", the preview switch with
// its colour, the editing tools offered in the headset and the dominant
// hand. It is drawn only while a session is open and the panel shown;
// clicks act whenever the host sends them.
#include <cstdint>
#include <memory>

#include "core/gpu_volume/cuda_vars.h"
#include "core/services/help_pages.h"
#include "core/services/script_engine.h"
#include "platform/os/os_export.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/modes/common/mode_panel.h"
#include "plugins/tools/common/tool_frame.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/edit_config.h"
#include "vr/modes/common/vr_panel_rows.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/volume/volume_frame.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_texts.h"
#include "vr/modes/volume/volume_vars.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"

namespace {

// Adds the editing tools to the rows that vr_panel handles. Its functions do not know these
// widgets, so drawing, motion and leaving each treat them separately below.
struct Volume_Panel_Widgets : vr_panel::Shared_Rows {
  Labels edit_label;
  Buttons edit[3];  // "None", "Basic", "All"
};

tool_frame::Panel P;
std::unique_ptr<Volume_Panel_Widgets> W;
// Set by Layout and cleared by Ctrl_Destroy. Between creation and the first successful resize the
// widgets exist but have no place yet.
bool laid_out = false;

// Whoever touches W tests this first, since W is null before Ctrl_Create and after Ctrl_Destroy.
bool Ready() { return W != nullptr && laid_out && P.window != nullptr; }
// The stricter test, for drawing and for the pointer leaving. Clicks, motion and scrolling need
// only Ready.
bool Live() { return Ready() && volume_vr::Open_State != 0 && P.shown != 0; }

void Draw_All() {
  vr_panel::Draw(P, *W);
  W->edit_label.Draw();
  for (Buttons& b : W->edit) b.Draw();
}

int Edit_Selected() {
  const std::uint8_t* edit = volume_vr::Vr.edit;
  const int level = edit != nullptr ? (*edit & vr_vars::Edit_Level) : 0;
  // There are only three buttons, so a higher level lights the last one: 5 selects "All". Without
  // the variable the level is 0.
  return level < 3 ? level : 2;
}

int Hand_Selected() {
  const std::uint8_t* hand = volume_vr::Vr.handedness;
  // Any value but zero selects the second button, the one for which Ctrl_Click sends "left".
  return hand != nullptr && *hand != 0 ? 1 : 0;
}

void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  const tool_frame::Row row = tool_frame::Inner_Row(P);
  const int s = m.space, b = m.button_sml;
  // From the bottom: the two buttons, the preview row, the editing tools,
  // the hand.
  const int y = P.title.Y + s + vr_panel::Layout_Bottom(P, *W, volume_texts::Recenter, volume_texts::Config);
  vr_panel::Radio_Row(P, W->edit_label, W->edit, 3, volume_texts::Edition_Tools, volume_texts::Edit_Names,
                      Edit_Selected(), row, y);
  // One small button and one space above the editing tools: with a space of 4 and a button of 20
  // the row starts 24 higher.
  vr_panel::Radio_Row(P, W->hand_label, W->hand, 2, volume_texts::Dominant_Hand, volume_texts::Hand_Names,
                      Hand_Selected(), row, y + s + b);
  // Last, because from here on Ready lets the other entries use the widgets.
  laid_out = true;
}

// The length comes from the array itself, so the hand row passes 2 and the edit row 3 without a
// count to keep in step.
template <int N>
void Select_One(Buttons (&buttons)[N], int which) {
  vr_panel::Select_One(buttons, N, which);
}

bool Config_Exists() { return Edit_Config_Exists(); }

}  // namespace

namespace volume_vr {

// Sets both radio rows again from the session's variables, for changes that did not come from a
// click on this panel.
void Panel_Select() {
  if (!Ready()) return;
  Select_One(W->hand, Hand_Selected());
  Select_One(W->edit, Edit_Selected());
  tool_frame::Show_Drawn(P);
}

void Panel_Preview() {
  if (!Ready()) return;
  W->preview.Refresh(P);
  tool_frame::Show_Drawn(P);
}

void Panel_Config() {
  // The window shows what changed elsewhere (the headset pages).
  if (Config_Exists()) Edit_Config_Invalidate();
  // The open window has been invalidated by now, so it is refreshed even when the panel has no
  // widgets; only the button's light needs them.
  if (!Ready()) return;
  // The light follows whether the window exists, not the last click, so it is right again after
  // the window was closed some other way.
  W->config.Light = short(Config_Exists() ? 1 : 0);
  W->config.Adjust();
  tool_frame::Show_Drawn(P);
}

bool Panel_Config_Exists() { return Config_Exists(); }

void Panel_Config_Close() {
  if (Config_Exists()) (void)Edit_Config_Close();
}

}  // namespace volume_vr

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Register);
  if (kind != nullptr) *kind = 256;
  const tool_frame::Metrics m = interface_metrics::Read();
  // The height the panel asks for: title, one value row, three small button rows, four spaces and
  // 2 more. With a space of 4, a value row of 20, buttons of 22 and a title of 24 that is 16 + 20
  // + 66 + 24 + 2 = 128.
  return std::uint16_t(4 * m.space + m.val_mid + 3 * m.button_sml + m.title_big + 2);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Create, unsigned(reinterpret_cast<std::uintptr_t>(window)),
            width, height);
  // A repeated call keeps the existing widgets and does not register the configuration window
  // again.
  if (W != nullptr) return 1;
  Edit_Config_Register();
  return mode_frame::Create_Panel(W, P, window, width, height, volume_texts::Title, mode_frame::Title_Colour,
                                  volume_texts::Unit_Module);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Resize, unsigned(reinterpret_cast<std::uintptr_t>(window)),
            width, height);
  if (W == nullptr) return 1;
  // When the title cannot be resized the rows keep their earlier places. Layout is called from
  // here alone, so the panel becomes Ready only after one resize has succeeded.
  if (!P.Resize_Title(window, width, height, volume_texts::Title, mode_frame::Title_Colour, 0)) return 1;
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Show() {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Show);
  P.open = 1;
  P.Show();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Hide() {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Hide);
  P.Hide();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Ctrl_Draw);
  if (Live()) Draw_All();
  return 1;
}

// Asks the widgets in turn and stops at the first that takes the click. Answers 0 only when none
// did; a click before the layout answers 1 and does nothing.
VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int x, int y) {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Ctrl_Click, unsigned(flags), x, y);
  if (flags == 0 || !Ready()) return 1;
  for (int i = 0; i < 2; ++i) {
    if (W->hand[i].Select(flags) == 0) continue;
    // Lights the button at once, then runs the setting as a script command. Panel_Select later
    // reads the variable and shows what was really set.
    Select_One(W->hand, i);
    (void)Script_Read_Line(volume_texts::Handedness_Set, i == 0 ? "right" : "left");
    (void)volume_vr::Ctrl_Update(volume_vr::Own_Bit | volume_vr::Own_Config);
    return 1;
  }
  for (int i = 0; i < 3; ++i) {
    if (W->edit[i].Select(flags) == 0) continue;
    Select_One(W->edit, i);
    (void)Script_Read_Line(volume_texts::Edit_Set, i);
    (void)volume_vr::Ctrl_Update(volume_vr::Own_Bit | volume_vr::Own_Config);
    return 1;
  }
  if (W->preview.toggle.Select(flags) != 0) {
    mode_frame::Preview_Row::Toggle();
  } else if (W->preview.hue.Select(flags) != 0) {
    mode_frame::Preview_Row::Colour_Set(std::uint32_t(W->preview.hue.Read()));
  } else if (W->recenter.Select(flags) != 0) {
    vr_scene::Recenter();
    // Re-centering and the configuration window return here because they change no preview
    // setting; the toggle and the colour go on to the shared update at the end.
    return 1;
  } else if (W->config.Select(flags) != 0) {
    (void)Edit_Config_Open();
    // Has to follow the opening, since it lights the button by asking whether the window exists.
    volume_vr::Panel_Config();
    return 1;
  } else {
    return 0;
  }
  (void)volume_vr::Ctrl_Update(volume_vr::Own_Bit | volume_vr::Own_Preview);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int x, int y) {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Motion, unsigned(flags), x, y);
  if (!Ready()) return 1;
  // Marks the pointer as inside, so that Ctrl_Leave has highlights to clear.
  P.inside = 1;
  const int event = vr_panel::Motion(*W, flags);
  // The edit buttons get the event that the shared rows worked out from the flags, so all rows
  // react alike.
  for (Buttons& b : W->edit) (void)b.Select(event);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Scroll, clicks);
  // Ready comes first because W is dereferenced right after it. The update is sent only when the
  // shared rows took the scroll.
  if (!Ready() || !vr_panel::Scroll(*W, clicks)) return 0;
  (void)volume_vr::Ctrl_Update(volume_vr::Own_Bit | volume_vr::Own_Preview);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int key, int x, int y) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Key, unsigned(key), x, y);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int key, int x, int y) {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Help, unsigned(key), x, y);
  // Only the colour control has a help anchor of its own. Ready guards the access to W, so help
  // also works before the panel is laid out.
  const bool preview = Ready() && tool_frame::Under_Pointer(P, W->preview.hue);
  (void)Fct_Help(volume_texts::Help_Topic, preview ? volume_texts::Anchor_Preview : nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  // A second leave without a motion in between does nothing.
  if (!Live() || P.inside == 0) return 1;
  P.inside = 0;
  vr_panel::Leave(*W);
  for (Buttons& b : W->edit) b.Deselect();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Destroy() {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Destroy);
  volume_vr::Panel_Config_Close();
  W.reset();
  // Without this a panel created again would count as Ready before its new widgets had been
  // placed.
  laid_out = false;
  return 1;
}
