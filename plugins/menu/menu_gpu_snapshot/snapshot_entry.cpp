// "Save Data Files": the same "write: tag" line a script would run, so the
// menu and the script save alike.
#include <chrono>
#include <thread>

#include "core/services/script_engine.h"
#include "platform/os/os_export.h"
#include "plugins/menu/menu_entry.h"

MENU_ENTRY_NAMES(menu_texts::Snapshot)

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  menu_entry::Trace_Create(menu_texts::Snapshot.trace_name, window, width, height);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  menu_entry::Trace_Open(menu_texts::Snapshot.trace_name);
  (void)Script_Read_Line("%s", menu_texts::Save_Line);
  // Gives the save thread its start before the menu closes over the views.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 1;
}
