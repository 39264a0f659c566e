// "Quit": shown in the quit colour; its 0 makes the host close the main
// window, whose quit query can still cancel.
#include "platform/os/os_export.h"
#include "plugins/menu/menu_entry.h"

MENU_ENTRY_NAMES(menu_texts::Exit)

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  menu_entry::Trace_Create(menu_texts::Exit.trace_name, window, width, height);
  return 2;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  menu_entry::Trace_Open(menu_texts::Exit.trace_name);
  return 0;
}
