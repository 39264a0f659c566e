// "Quilo Browser": paints the progress strip red and opens the file browser.
// The browser window is not part of this build yet; the entry says so.
#include "core/services/progress_strip.h"
#include "platform/os/os_export.h"
#include "plugins/menu/menu_entry.h"

MENU_ENTRY_NAMES(menu_texts::Browse)

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  menu_entry::Trace_Create(menu_texts::Browse.trace_name, window, width, height);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  menu_entry::Trace_Open(menu_texts::Browse.trace_name);
  Fct_Progress_Clear(3);
  menu_entry::Not_Built(menu_texts::Browser_Window);
  return 1;
}
