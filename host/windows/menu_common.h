// What the four drop-down menus share: the interface sizes they are laid out
// with (read by value at each layout), the pointer bookkeeping of their
// window procedure, and the key ordering of plug-ins.
#pragma once

#include <cstdint>

#include "host/plugins/plugin_host.h"  // Main_Var_Integer
#include "plugin_api/plugin_contract.h"
#include "platform/window/win_types.h"

struct Menu_Sizes {
  int space = 0;        // $INTERFACE_SPACE_DIM
  int big = 0;          // $INTERFACE_BUTTON_DIM_BIG
  int small = 0;        // $INTERFACE_BUTTON_DIM_SML
  int border = 0;       // $INTERFACE_BORDER_DIM
  int menu_height = 0;  // $INTERFACE_MENU_HEIGHT, 26 when 0
  const char* tool_font = nullptr;
  const char* tool_weight = nullptr;
  int tool_scale = 0;
  const char* title_font = nullptr;
  const char* title_weight = nullptr;
  int title_scale = 0;
};

// [gui thread] The sizes as the interface variables hold them now. A
// variable that is not registered gives the widget kit's own metric.
Menu_Sizes Main_Menu_Sizes();

// [any thread] A plug-in's sort key: Sort(), else Register(0), else "".
const char* Main_Module_Key(const Module_Functions* module);

// [gui thread] The main window's screen rectangle.
Win_Rect Main_Window_Screen_Rect();

// [gui thread] Moves a drop-down under bar button `column` (0-3) of a bar
// `bar_width` wide: a quarter of the bar wide, `height` high.
void Main_Menu_Move_Dropdown(Win_Handle window, int column, int bar_width, int height);

// The sorted order the menus use: selection by swapping, ascending byte
// order of the keys. `swap(i, j)` exchanges entries i and j everywhere.
template <typename Key_Of, typename Swap>
void Main_Menu_Sort(int count, Key_Of key_of, Swap swap) {
  for (int i = 0; i + 1 < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (__builtin_strcmp(key_of(j), key_of(i)) < 0) swap(i, j);
}
