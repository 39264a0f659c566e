// The optimize mode ("Optimize Media"): the settings of the pipeline's
// hollowing stage (`$OPTIMIZE_MODE`, `$OPTIMIZE_THICKNESS`, `$OPTIMIZE_SIZE`,
// `$OPTIMIZE_SUPPORT`, owned here and read by the stage) and the button
// that runs the stage over the whole GPU label volume as one undo step.
// Switched off, an apply clears the marks of earlier runs; the undo
// snapshot starts before that, so undo brings them back (mode_apply).
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/module_variables.h"
#include "core/services/help_pages.h"
#include "gpu/dispatch/edit_cleanup.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/mode_optimize_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/common/panel_keys.h"
#include "plugins/modes/common/mode_apply.h"
#include "plugins/modes/common/mode_frame.h"
#include "plugins/modes/common/mode_panel.h"
#include "plugins/modes/mode_refine/refine_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

// Asks hybrid-graphics drivers for the discrete GPU.
extern "C" {
VORLAN_PLUGIN_DATA int NvOptimusEnablementCuda = 1;
}

namespace {

constexpr char Title[] = "------- Media Optimizer -------";
constexpr std::uint32_t Title_Colour = Tools_Rgb(120, 170, 170);
constexpr char Apply_Caption[] = "Apply optimization";
constexpr const char* Mode_Captions[4] = {"OFF", "Empty", "Chambers", "Frame"};
constexpr char Thickness_Caption[] = "Wall thickness";
constexpr char Thickness_Caption_Mm[] = "Wall thickness (in %.2f mm)";
constexpr char Size_Caption[] = "Structure size ";
constexpr char Support_Caption[] = "Support thickness ";
constexpr char Undo_Text[] = "Optimization: " STYLE_BLUE "(%s)";
constexpr char Trace_Update[] = "Mode Optimize: Ctrl_Update(flag:%016llx)";

// Ctrl_Update looks at Panel_Bits and Apply_Bit only in words that carry Own; the handlers below
// therefore send Own together with one of the two.
constexpr std::uint64_t Own = UPDATE_MODULE_OWN.bits;
constexpr std::uint64_t Panel_Bits = 0x80, Apply_Bit = 0x40;
// The pipeline word of an apply; Ctrl_Update hands it to Apply_Labels when Apply_Bit is set.
constexpr Dispatch_Word Apply_Code = CUDA_UPDATE_REDRAW | CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_OPTIMIZE;

struct Widgets {
  Buttons apply;
  Buttons modes[4];
  Selects selector[3];  // wall thickness, structure size, support thickness
};

// While this is zero Ctrl_Update ignores every word and still answers 1. Ctrl_Open and Ctrl_Close
// pass its address to the shared stage helpers.
std::uint32_t open_state = 0;
tool_frame::Panel P;
std::unique_ptr<Widgets> W;

// `mode` is an index into Mode_Captions, 0 to 3. The other three hold the number shown in their
// selector, which starts at 1, so a selector's index is the value less one.
std::uint8_t mode = 0, thickness = 4, size = 10, support = 2;
// `values`, Last, Anchors, Widgets::selector and the captions in Ctrl_Resize share one order
// (thickness, size, support); a change to one needs the same change in the others.
std::uint8_t* const values[3] = {&thickness, &size, &support};
constexpr int Last[3] = {10, 25, 10};
constexpr const char* Anchors[3] = {"thickness", "size", "struct"};

constexpr Var_Type U8 = Var_Type(Var_Unsigned | Var_Char);
// The entries hold the addresses of the statics themselves, so a value need not have come through
// Take; Ctrl_Resize allows for a 0 that the selectors cannot give.
const module_words::Var_Entry kVars[] = {
    {var_names::OPTIMIZE_MODE, &mode, U8, 1},
    {var_names::OPTIMIZE_THICKNESS, &thickness, U8, 1},
    {var_names::OPTIMIZE_SIZE, &size, U8, 1},
    {var_names::OPTIMIZE_SUPPORT, &support, U8, 1},
};
constexpr int kVar_Nb = 4;
char* Var_Names[kVar_Nb];


// Handlers check this before they touch the widgets, since W is empty again after Exit.
bool Ready() { return W != nullptr && P.window != nullptr; }

// The enabled selector under the cursor, or -1.
int Selector_Under() {
  if (!Ready()) return -1;
  for (int i = 0; i < 3; ++i)
    if (mode_frame::Selector_Live(W->selector[i])) return i;
  return -1;
}

// Brings captions, lights and greying in line with `mode`. The wall thickness unit is the voxel's
// diagonal: spacings of 0.5, 0.5 and 0.5 give sqrt(0.75), shown as "in 0.87 mm". With no spacings,
// or all of them zero, the caption stays as it was.
void Show_Panel() {
  if (!Ready()) return;
  float** inc = cuda_vars::car_inc.Get();
  double sum = 0.0;
  if (inc != nullptr && *inc != nullptr)
    for (int k = 0; k < 3; ++k) sum += double((*inc)[k]) * double((*inc)[k]);
  if (sum != 0.0) (void)W->selector[0].Set_Name(Thickness_Caption_Mm, std::sqrt(sum));
  for (int i = 0; i < 4; ++i) {
    W->modes[i].Light = mode == i ? 1 : 0;
    if (P.Visible()) W->modes[i].Adjust();
  }
  W->selector[0].Init(nullptr);
  // Wall thickness can be set in every mode but "OFF"; structure size and support thickness only
  // in "Chambers" (2) and "Frame" (3).
  mode_frame::Selector_Enable(P, W->selector[0], mode != 0);
  for (int i = 1; i < 3; ++i) mode_frame::Selector_Enable(P, W->selector[i], mode >= 2);
}

// The one place where panel refreshes and applies are carried out; the click handler and Ctrl_Open
// reach it with words that carry Own, Update_A with words from outside.
int Ctrl_Update(std::uint64_t word) {
  if (open_state == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, Trace_Update, static_cast<unsigned long long>(word));
  // A word without Own is only passed on as possible new data, so bits 0x40 and 0x80 in it cannot
  // start an apply or redraw the panel.
  if ((word & Own) == 0) {
    (void)mode_frame::Stage_New_Data(word);
    return 1;
  }
  if ((word & Panel_Bits) != 0) Show_Panel();
  // Only "OFF" passes the reset function, which clears the marks; the other modes pass none and
  // leave the work to the pipeline code.
  if ((word & Apply_Bit) != 0) (void)mode_frame::Apply_Labels(mode == 0 ? Optimize_Cuda_Reset : nullptr, Apply_Code, Undo_Text);
  if (P.Visible()) mode_frame::Show_Drawn(P);
  return 1;
}

// Stores a selector's answer as a setting: index 3 becomes the value 4. A negative index means no
// choice and keeps the old value.
void Take(int i, int index) {
  if (index >= 0) *values[i] = std::uint8_t(index + 1);
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(refine_texts)
VORLAN_MODULE_SORT_ENTRY(refine_texts)

VORLAN_PLUGIN_ENTRY int Exit() {
  W.reset();
  return 1;
}

// The height matches the layout in Ctrl_Resize: five rows of one big button each and eight spaces,
// plus the title and 3 pixels. Adding a row there means adding its height here.
VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = 256;
  const tool_frame::Metrics m = interface_metrics::Read();
  return 8 * m.space + 5 * m.button_big + m.title_big + 3;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  return mode_frame::Create_Panel(W, P, window, width, height, Title, Title_Colour, "optimize_ctrl");
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (W == nullptr || !P.Resize_Title(window, width, height, Title, Title_Colour, 0)) return 0;
  const tool_frame::Metrics& m = P.metrics;
  const int s = m.space, u = m.button_big;
  const mode_frame::Row row = mode_frame::Inner_Row(P);
  // Rows are stacked from here in steps of `s` and `u`: apply, support, size, thickness, modes.
  // Selectors are u + s high. With s = 4 and u = 20 the mode row ends 132 past title.Y, which is 8
  // * 4 + 5 * 20.
  const int y0 = P.title.Y + s;
  mode_frame::Light_Button(P, W->apply, row, y0, u, Apply_Caption);
  const char* captions[3] = {Thickness_Caption, Size_Caption, Support_Caption};
  const int rows_y[3] = {y0 + 5 * s + 3 * u, y0 + 3 * s + 2 * u, y0 + s + u};
  for (int i = 0; i < 3; ++i) {
    mode_frame::Number_Selector(P, W->selector[i], row, rows_y[i], u + s, captions[i], 1, Last[i]);
    // Turns the value back into an index, the reverse of Take; a value of 0 selects the first
    // entry instead of giving -1.
    W->selector[i].Current = static_cast<short>(*values[i] >= 1 ? *values[i] - 1 : 0);
  }
  for (int i = 0; i < 4; ++i)
    mode_frame::Light_Button(P, W->modes[i], mode_frame::Row_Part(row, 4, i), y0 + 7 * s + 4 * u, u,
                             Mode_Captions[i]);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!Ready() || !P.Visible()) return 1;
  P.title.Draw();
  W->apply.Draw();
  for (Buttons& b : W->modes) b.Draw();
  // Each selector is given the state it already has, so drawing does not change which ones are
  // greyed.
  for (int i = 0; i < 3; ++i) mode_frame::Selector_Enable(P, W->selector[i], (W->selector[i].Flags & Tools_Disabled) == 0);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  // A release is answered as handled but does nothing; the widgets act on the press.
  if (flags == 0) return 1;
  if (!Ready()) return 0;
  if (W->apply.Select(flags)) {
    (void)Ctrl_Update(Own | Apply_Bit);
    return 1;
  }
  for (int i = 0; i < 4; ++i)
    if (W->modes[i].Select(flags)) {
      // Choosing a mode updates the panel only. The stage runs over the volume when the apply
      // button sends Apply_Bit.
      mode = std::uint8_t(i);
      (void)Ctrl_Update(Own | Panel_Bits);
      return 1;
    }
  for (int i = 0; i < 3; ++i)
    if (W->selector[i].Select(flags)) {
      Take(i, W->selector[i].Read());
      return 1;
    }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  if (!Ready()) return 0;
  P.inside = 1;
  // Every widget gets the event, without the early return of Ctrl_Click, so the one the cursor has
  // left hears of it as well as the one it entered.
  const int event = tool_frame::Motion_Event(flags);
  (void)W->apply.Select(event);
  for (Buttons& b : W->modes) (void)b.Select(event);
  for (Selects& s : W->selector) (void)s.Select(event);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int key, int, int) {
  const int step = panel_keys::Step(key);
  const int i = Selector_Under();
  // Only single steps count, and only over an enabled selector; any other key is answered 0, as
  // not handled.
  if (i < 0 || (step != 1 && step != -1)) return 0;
  Take(i, mode_frame::Selector_Step(W->selector[i], step));
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  const int i = Selector_Under();
  if (i < 0) return 0;
  Take(i, W->selector[i].Scroll(-clicks));
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  const char* anchor = nullptr;
  if (Ready()) {
    // The hit test asks each button whether the cursor is on it. Over neither a mode button nor an
    // enabled selector the anchor stays null.
    for (Buttons& b : W->modes)
      if (b.Select(Mouse_Hit_Test)) anchor = "mode";
    const int i = Selector_Under();
    if (i >= 0) anchor = Anchors[i];
  }
  (void)Fct_Help("mode_optimize", anchor);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  // The callback dereferences W, which is why Ready() is handed over along with it.
  return mode_frame::Stage_Leave(P, Ready(), [] {
    W->apply.Deselect();
    for (Buttons& b : W->modes) b.Deselect();
    for (Selects& s : W->selector) s.Deselect();
  });
}
// The word passed here is the one for a panel refresh, so lights and greying can follow settings
// changed while the mode was closed.
VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) { return mode_frame::Stage_Open(&open_state, P, Ctrl_Update, Own | Panel_Bits); }
VORLAN_PLUGIN_ENTRY int Ctrl_Close() { return mode_frame::Stage_Close(&open_state, P); }

VORLAN_MODE_PANEL_ENTRIES(open_state, P)

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return mode_frame::Stage_New_Data_Listens.bits; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }

VORLAN_MODE_VARIABLE_ENTRIES(kVars, kVar_Nb, Var_Names, "Mode Optimize")
