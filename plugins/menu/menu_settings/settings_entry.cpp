// "Config": opens the configuration window (settings_ui).
#include "panels/settings/config_window.h"
#include "platform/os/os_export.h"
#include "plugins/menu/menu_entry.h"

MENU_ENTRY_NAMES(menu_texts::Settings)

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  menu_entry::Trace_Create(menu_texts::Settings.trace_name, window, width, height);
  return 1;
}

// Config_Open's result is dropped, so the answer is 1 either way and does not tell the caller
// whether the window really opened.
VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  menu_entry::Trace_Open(menu_texts::Settings.trace_name);
  (void)Config_Open();
  return 1;
}
