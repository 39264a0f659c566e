// The hole filling mode ("Hole Filling"): the settings of the pipeline's
// hole-filling stage (`$HOLES_MODE`, `$HOLES_RADIUS`, owned here and read
// by the stage) and the button that runs the stage over the whole GPU
// label volume as one undo step. Switched off, an apply clears the marks
// of earlier runs inside the same undo step (mode_apply).
#include <cstdint>
#include <memory>
#include <new>

#include "core/model/change_words.h"
#include "core/model/module_variables.h"
#include "core/services/help_pages.h"
#include "gpu/dispatch/edit_cleanup.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/mode_holes_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/common/panel_keys.h"
#include "plugins/modes/common/mode_apply.h"
#include "plugins/modes/common/mode_frame.h"
#include "plugins/modes/common/mode_panel.h"
#include "plugins/modes/mode_fillgaps/fillgaps_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

// Asks hybrid-graphics drivers for the discrete GPU.
extern "C" {
// C linkage keeps the exported name undecorated, which a lookup by name depends on.
VORLAN_PLUGIN_DATA int NvOptimusEnablementCuda = 1;
}

namespace {

constexpr char Title[] = "------- Hole Filling -------";
constexpr std::uint32_t Title_Colour = Tools_Rgb(120, 170, 170);
constexpr char Apply_Caption[] = "Apply hole filling";
constexpr char Radius_Caption[] = "Filling Radius    ";
constexpr char Undo_Text[] = "Hole filling: " STYLE_BLUE "(%s)";
constexpr char Trace_Update[] = "Mode Holes: Ctrl_Update(flag:%016llx)";

constexpr std::uint64_t Own = UPDATE_MODULE_OWN.bits;
// These bits count only in a word that also carries Own; Ctrl_Update hands a word without it to
// Stage_New_Data before it looks at them.
constexpr std::uint64_t Panel_Bits = 0x80, Apply_Bit = 0x40;
constexpr Update_Word Update_Listens = UPDATE_PIPELINE_DONE | mode_frame::Stage_New_Data_Listens;
constexpr Dispatch_Word Apply_Code = CUDA_UPDATE_REDRAW | CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_HOLES;

struct Widgets {
  Buttons apply;
  Buttons on;
  Selects radius;
};

std::uint32_t open_state = 0;
tool_frame::Panel P;
// Filled through Create_Panel and released in Exit. It can be null while entries are called, so
// they test it, mostly through Ready(), before using a widget.
std::unique_ptr<Widgets> W;

// The variable table points straight at these two bytes, so they can change without a click on the
// panel. Any nonzero mode counts as on.
std::uint8_t holes_mode = 0, holes_radius = 0;

constexpr Var_Type U8 = Var_Type(Var_Unsigned | Var_Char);
const module_words::Var_Entry kVars[] = {
    {var_names::HOLES_MODE, &holes_mode, U8, 1},
    {var_names::HOLES_RADIUS, &holes_radius, U8, 1},
};
// Has to equal the number of rows in kVars: it sizes Var_Names and is handed on with both arrays
// to the variable entries.
constexpr int kVar_Nb = 2;
char* Var_Names[kVar_Nb];

bool Ready() { return W != nullptr && P.window != nullptr; }
// Ready() comes first because the selector lives inside W, which may be null.
bool Over_Radius() { return Ready() && mode_frame::Selector_Live(W->radius); }

void Show_Panel() {
  if (!Ready()) return;
  (void)W->on.Set_Name("%s", holes_mode != 0 ? "ON" : "OFF");
  W->on.Light = holes_mode != 0 ? 1 : 0;
  if (P.Visible()) W->on.Draw();
  mode_frame::Selector_Enable(P, W->radius, holes_mode != 0);
}

// Does nothing while the mode is closed, even for an apply. A word without Own concerns the
// stage's data alone. In an own word the panel is refreshed before the labels are applied, and the
// result is shown last.
int Ctrl_Update(std::uint64_t word) {
  if (open_state == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, Trace_Update, static_cast<unsigned long long>(word));
  if ((word & Own) == 0) {
    (void)mode_frame::Stage_New_Data(word);
    return 1;
  }
  if ((word & Panel_Bits) != 0) Show_Panel();
  if ((word & Apply_Bit) != 0)
    (void)mode_frame::Apply_Labels(holes_mode == 0 ? Holes_Cuda_Reset : nullptr, Apply_Code, Undo_Text);
  if (P.Visible()) mode_frame::Show_Drawn(P);
  return 1;
}

// A negative index keeps the old radius. The new value is only stored; the label volume stays as
// it is until the apply button is clicked.
void Take(int index) {
  if (index >= 0) holes_radius = std::uint8_t(index);
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(fillgaps_texts)
VORLAN_MODULE_SORT_ENTRY(fillgaps_texts)

VORLAN_PLUGIN_ENTRY int Exit() {
  // From here on Ready() is false, so the drawing and input entries leave the destroyed widgets
  // alone.
  W.reset();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = 256;
  const tool_frame::Metrics m = interface_metrics::Read();
  // With a space of 4, a title of 20 and big buttons of 24 this gives 12 + 20 + 48 + 3 = 83.
  return 3 * m.space + m.title_big + 2 * m.button_big + 3;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  return mode_frame::Create_Panel(W, P, window, width, height, Title, Title_Colour, "holes_ctrl");
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  // W is tested first, as the title's resize would otherwise run for a panel without widgets;
  // either failure returns 0 with no layout done.
  if (W == nullptr || !P.Resize_Title(window, width, height, Title, Title_Colour, 0)) return 0;
  const tool_frame::Metrics& m = P.metrics;
  const int s = m.space, u = m.button_big;
  const mode_frame::Row row = mode_frame::Inner_Row(P);
  const int y0 = P.title.Y + s;
  mode_frame::Light_Button(P, W->apply, row, y0, u, Apply_Caption);
  // The mode button a quarter of the row less the gaps, the selector the rest.
  const int button_w = (row.w - s) / 4;
  // For a row 200 wide and a space of 4 the button gets 196 / 4 = 49 and the selector 200 - 49 - 4
  // = 147, so the selector also takes up the remainder of the division.
  const mode_frame::Row left{row.x, button_w};
  const mode_frame::Row right{row.x + button_w + s, row.w - button_w - s};
  mode_frame::Light_Button(P, W->on, left, y0 + s + u, u + s, holes_mode != 0 ? "ON" : "OFF");
  W->on.Light = holes_mode != 0 ? 1 : 0;
  mode_frame::Number_Selector(P, W->radius, right, y0 + s + u, u + s, Radius_Caption, 0, 5);
  // The selector offers 0 to 5. A stored radius of 7 is shown as 0, but holes_radius itself stays
  // 7 until a value is taken from the selector.
  W->radius.Current = static_cast<short>(holes_radius <= 5 ? holes_radius : 0);
  if (holes_mode == 0) W->radius.Flags |= Tools_Disabled;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!Ready() || !P.Visible()) return 1;
  P.title.Draw();
  W->apply.Draw();
  W->on.Draw();
  // The selector goes through Selector_Enable instead of a plain Draw, so its enabled state is
  // taken from holes_mode at each draw.
  mode_frame::Selector_Enable(P, W->radius, holes_mode != 0);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (flags == 0) return 1;
  if (!Ready()) return 0;
  if (W->apply.Select(flags)) {
    (void)Ctrl_Update(Own | Apply_Bit);
    return 1;
  }
  if (W->on.Select(flags)) {
    // Any nonzero mode becomes 0, and 0 becomes 1. Only the panel is refreshed; marks already in
    // the volume wait for the next apply.
    holes_mode = holes_mode != 0 ? 0 : 1;
    (void)Ctrl_Update(Own | Panel_Bits);
    return 1;
  }
  if (W->radius.Select(flags)) {
    Take(W->radius.Read());
    return 1;
  }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  if (!Ready()) return 0;
  P.inside = 1;
  const int event = tool_frame::Motion_Event(flags);
  (void)W->apply.Select(event);
  (void)W->on.Select(event);
  (void)W->radius.Select(event);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int key, int, int) {
  const int step = panel_keys::Step(key);
  // Only single steps up or down are taken; other keys return 0, as does every key while the
  // selector is not live.
  if (!Over_Radius() || (step != 1 && step != -1)) return 0;
  Take(mode_frame::Selector_Step(W->radius, step));
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  if (!Over_Radius()) return 0;
  // The sign is turned round: 2 clicks reach the selector as -2. Take then stores the index that
  // comes back.
  Take(W->radius.Scroll(-clicks));
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  const char* anchor = nullptr;
  if (Ready() && W->on.Select(Mouse_Hit_Test)) anchor = "mode";
  // Tested last, so the radius wins over the mode button; with neither hit the anchor stays null.
  if (Over_Radius()) anchor = "radius";
  (void)Fct_Help("mode_holes", anchor);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  // The lambda uses W unchecked, so it may run only when the Ready() result passed beside it is
  // true.
  return mode_frame::Stage_Leave(P, Ready(), [] {
    W->apply.Deselect();
    W->on.Deselect();
    W->radius.Deselect();
  });
}
// Stage_Open gets the address of open_state because Ctrl_Update ignores every word while it is 0;
// the word passed along asks for a panel refresh, not an apply.
VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) { return mode_frame::Stage_Open(&open_state, P, Ctrl_Update, Own | Panel_Bits); }
VORLAN_PLUGIN_ENTRY int Ctrl_Close() { return mode_frame::Stage_Close(&open_state, P); }

VORLAN_MODE_PANEL_ENTRIES(open_state, P)

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Update_Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }

VORLAN_MODE_VARIABLE_ENTRIES(kVars, kVar_Nb, Var_Names, "Mode Holes")
