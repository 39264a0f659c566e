// What the modes' panels share beyond the tool frame's Panel (open, shown,
// hover state, the title box, the inner row and its parts, buttons with a
// state light): the modes' title colour and the valuators most mode panels
// carry, in the tool font.
//
// Coordinates are y up, as the widgets take them. [gui thread]
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "platform/os/os_export.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/tool_frame.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "widgets/buttons.h"
#include "widgets/hue_edit.h"
#include "widgets/selects.h"
#include "widgets/sliders.h"
#include "widgets/valuators.h"

namespace mode_frame {

// The title box colour of the sculpt-family modes, (120, 170, 120).
inline constexpr std::uint32_t Title_Colour = Tools_Rgb(120, 170, 120);

// [gui thread] The title box of a mode panel in the mode colour (`window`
// NULL keeps the stored window and size, as tool_frame::Panel::Title does).
void Title(tool_frame::Panel& p, Win_Handle window, int width, int height, const char* caption,
           std::uint32_t colour = Title_Colour);

// The inner row and its parts, as the tools place their rows.
using tool_frame::Row;
using tool_frame::Inner_Row;
using tool_frame::Row_Part;
using tool_frame::Light_Button;

// [gui thread] A valuator placed in the panel in the tool font less one,
// with its caption, range, step and number format (NULL: no number box;
// otherwise the box is `$INTERFACE_NUM_BIG` wide) and style bits (by default
// it keeps reporting a drag begun on it until the release), bound to the
// panel's window. Value is left as it is.
void Valuator(tool_frame::Panel& p, Valuators& v, const Row& row, int y, int height, const char* caption,
              float start, float end, float step, const char* format, std::uint32_t flags = Valuators_Capture);

// [gui thread] A selector placed in the panel in the tool font less one,
// its caption above the options "first" .. "last" (made on the first
// layout only), bound to the panel's window.
void Number_Selector(tool_frame::Panel& p, Selects& s, const Row& row, int y, int height, const char* caption,
                     int first, int last);
// [gui thread] Enables the selector, or disables it and clears it to the
// panel's colour; draws it when the panel is visible.
void Selector_Enable(tool_frame::Panel& p, Selects& s, bool on);
// [gui thread] True when the cursor is over the selector and it is enabled
// (a disabled selector still answers the hit test).
bool Selector_Live(Selects& s);
// [gui thread] A panel key's step of the selector: below the first option
// it stays at the first, past the last it goes back to the first. Shows and
// answers the new option.
int Selector_Step(Selects& s, int step);

// [gui thread] Ctrl_Create of a mode whose widgets are made on the first
// call (and freed at Exit, while the widget kit is loaded): 0 after a
// memory failure, reported for `source`; else the title box. 1.
template <class Widgets>
int Create_Panel(std::unique_ptr<Widgets>& widgets, tool_frame::Panel& p, Win_Handle window, int width, int height,
                 const char* caption, std::uint32_t colour, const char* source) {
  if (widgets == nullptr) {
    widgets.reset(new (std::nothrow) Widgets);
    if (widgets == nullptr) {
      Error_Memory(Memory_Call::New, __LINE__, source, "Widgets", 1, (long long)sizeof(Widgets));
      return 0;
    }
  }
  Title(p, window, width, height, caption, colour);
  return 1;
}

// The preview row of the brush modes' panels (sculpt, projection): the
// button "ON"/"OFF", lit while `$CUDA_PREVIEW_MODE` is on, and the hue
// editor "Preview" of `$CUDA_PREVIEW_COLOR`, an outline over the panel's
// colour while the preview is off. [gui thread]
struct Preview_Row {
  Buttons toggle;
  Hue_Edit hue;

  // Places the row (tool_frame::Switch_Row).
  void Layout(tool_frame::Panel& p, const Row& row, int y, int height);
  // The widgets take the variables; drawn when the panel is visible.
  void Refresh(tool_frame::Panel& p);
  // Draws both.
  void Draw(tool_frame::Panel& p);
  // `$CUDA_PREVIEW_MODE` on.
  static bool On();
  // `$CUDA_PREVIEW_MODE` turned 0 <-> 1.
  static void Toggle();
  // `$CUDA_PREVIEW_COLOR` = `colour` AND 0xFFFFFF.
  static void Colour_Set(std::uint32_t colour);
};

// What a panel drew outside its input reaches the screen as the tools' does.
using tool_frame::Show_Drawn;

}  // namespace mode_frame

// Query, Show and Hide of a mode whose panel state is a tool_frame::Panel
// and whose open state is its own word.
#define VORLAN_MODE_PANEL_ENTRIES(open_state, panel)                \
  VORLAN_PLUGIN_ENTRY int Ctrl_Query() { return int(open_state); } \
  VORLAN_PLUGIN_ENTRY int Ctrl_Show() {                            \
    (panel).Show();                                                \
    return 1;                                                      \
  }                                                                \
  VORLAN_PLUGIN_ENTRY int Ctrl_Hide() {                            \
    (panel).Hide();                                                \
    return 1;                                                      \
  }

// Variable_Register and Variable_Get of a mode's table of variables
// (module_words), the latter traced under `label` above trace level 7.
#define VORLAN_MODE_VARIABLE_ENTRIES(table, count, names, label)                                                 \
  VORLAN_PLUGIN_ENTRY int Variable_Register(char*** out) { return module_words::Register(table, count, names, out); } \
  VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* n, Var_Type* type, Var_Callback* callback) {       \
    if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, "%s: Variable_Get(%s)", label, name);                     \
    return module_words::Get(table, count, name, n, type, callback, nullptr);                                     \
  }
