/*
 * Supplies the sizes, sort key and window position that the drop-down menus are built from.
 * Main_Menu_Sizes reads the interface variables afresh on each call, and Main_Menu_Move_Dropdown
 * combines its menu height with the main window's rectangle and the system frame metrics to place
 * a drop-down below the bar.
 */
#include "host/windows/menu_common.h"

#include "core/model/model_variables.h"
#include "core/services/script_vars.h"
#include "platform/window/win_input.h"
#include "platform/window/win_metrics.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/utilcore/identity.h"
#include "widgets/input_state.h"
#include "widgets/tools.h"

namespace {

// The variable holds a char*, hence the double pointer. Unregistered, null and empty text all come
// back as null, so a caller has one case to test.
const char* String_Var(const char* name) {
  auto** v = static_cast<char**>(Model_Variable_Address(name));
  return v != nullptr && *v != nullptr && (*v)[0] != '\0' ? *v : nullptr;
}

}  // namespace

Menu_Sizes Main_Menu_Sizes() {
  Menu_Sizes s;
  s.space = static_cast<int>(Main_Var_Integer(var_names::INTERFACE_SPACE_DIM, SPACE));
  s.big = static_cast<int>(Main_Var_Integer(var_names::INTERFACE_BUTTON_DIM_BIG, BUT_DIM));
  s.small = static_cast<int>(Main_Var_Integer(var_names::INTERFACE_BUTTON_DIM_SML, VAL_SMALL));
  s.border = static_cast<int>(Main_Var_Integer(var_names::INTERFACE_BORDER_DIM, BORDER));
  s.menu_height = static_cast<int>(Main_Var_Integer(var_names::INTERFACE_MENU_HEIGHT, 0));
  if (s.menu_height == 0) s.menu_height = 26;
  s.tool_font = String_Var(var_names::INTERFACE_TOOL_FONT_NAME);
  s.tool_weight = String_Var(var_names::INTERFACE_TOOL_FONT_WEIGHT);
  s.tool_scale = static_cast<int>(Main_Var_Integer(var_names::INTERFACE_TOOL_FONT_SCALE, 0));
  s.title_font = String_Var(var_names::INTERFACE_TITLE_FONT_NAME);
  s.title_weight = String_Var(var_names::INTERFACE_TITLE_FONT_WEIGHT);
  s.title_scale = static_cast<int>(Main_Var_Integer(var_names::INTERFACE_TITLE_FONT_SCALE, 0));
  return s;
}

const char* Main_Module_Key(const Module_Functions* module) {
  if (module == nullptr) return "";
  const char* key = module->Sort ? module->Sort() : nullptr;
  // Register(0) is asked only when Sort is missing or returns null; an empty Sort text still
  // counts as a key.
  if (key == nullptr && module->Register) key = module->Register(0);
  return key != nullptr ? key : "";
}

Win_Rect Main_Window_Screen_Rect() {
  Win_Rect r;
  if (hwnd != nullptr) (void)Win_Get_Window_Rect(hwnd, &r);
  return r;
}

void Main_Menu_Move_Dropdown(Win_Handle window, int column, int bar_width, int height) {
  // Without a bar width there is no quarter to compute, so the window is left where it is.
  if (window == nullptr || bar_width <= 0) return;
  const Win_Rect r = Main_Window_Screen_Rect();
  // The quarters use integer division: a bar 1003 wide gives 250, so column 3 starts 750 further
  // right than column 0.
  const int m = Main_Menu_Sizes().menu_height;
  (void)Win_Move_Window(window, r.left + (bar_width / 4) * column + Win_System_Metric(SM_CXFRAME) + 4,
                        r.top + m + Win_System_Metric(SM_CYFRAME) + Win_System_Metric(SM_CYCAPTION), bar_width / 4,
                        height, 1);
}
