// "Quilo Browser": paints the progress strip red and opens the file browser
// for medical image files.
#include "core/services/progress_strip.h"
#include "panels/browser/browse_work.h"
#include "platform/os/os_export.h"
#include "plugins/menu/menu_entry.h"
#include "support/utilcore/messages.h"

MENU_ENTRY_NAMES(menu_texts::Browse)

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  menu_entry::Trace_Create(menu_texts::Browse.trace_name, window, width, height);
  return 1;
}

// Answers 1 whatever happens: a 0 would tell the host to close the main
// window.
VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  menu_entry::Trace_Open(menu_texts::Browse.trace_name);
  Fct_Progress_Clear(3);
  if (Browser_Open(1) == 0) Error_Fct(hwnd, Level_Error, menu_texts::Browse_Failed);
  return 1;
}
