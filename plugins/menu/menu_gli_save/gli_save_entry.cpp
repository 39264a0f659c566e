// "Save GLI Files": the same "write: gli" line a script would run; the
// write module then asks the folder and the layout in its dialog.
#include "core/services/script_engine.h"
#include "platform/os/os_export.h"
#include "plugins/menu/menu_entry.h"

MENU_ENTRY_NAMES(menu_texts::Gli_Save)

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  menu_entry::Trace_Create(menu_texts::Gli_Save.trace_name, window, width, height);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  menu_entry::Trace_Open(menu_texts::Gli_Save.trace_name);
  (void)Script_Read_Line("%s", menu_texts::Gli_Save_Line);
  return 1;
}
