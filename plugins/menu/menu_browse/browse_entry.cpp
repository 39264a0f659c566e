// "Quilo Browser": paints the progress strip red and opens the file browser
// for medical image files.
#include "core/services/progress_strip.h"
#include "panels/browser/browse_work.h"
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
  return Browser_Open(1);
}
