/*
 * Holds the shared window table and reads or writes interface variables through their registered
 * addresses. Each access looks the address up anew and copes with an unregistered name, so callers
 * need no check of their own.
 */
#include "host/windows/window_set.h"

#include <cstdint>

#include "core/model/model_variables.h"
#include "plugin_api/names/system_ui_names.h"

Main_General_Windows Main_Windows;

bool Main_Floating() {
  auto* v = static_cast<std::uint8_t*>(Model_Variable_Address(var_names::INTERFACE_FLOATING));
  return v != nullptr && *v != 0;
}

int Main_Interface_Short(const char* name, int fallback) {
  auto* v = static_cast<std::int16_t*>(Model_Variable_Address(name));
  // A stored 0 counts as unset and also gives the fallback.
  return v != nullptr && *v != 0 ? *v : fallback;
}

void Main_Set_Window_Var(const char* name, int value) {
  if (auto* v = static_cast<std::int32_t*>(Model_Variable_Address(name))) *v = value;
}

Main_Panel_Lookup Main_Window_Panels() {
  Main_Panel_Lookup lookup;
  // Only the category is checked; the caller keeps index within that category's module count.
  lookup.mode_panel = [](int category, int index) -> Win_Handle {
    const Win_Handle* table = category >= 0 && category < 17 ? Main_Windows.mode_panels[category] : nullptr;
    return table != nullptr ? table[index] : nullptr;
  };
  lookup.tool_panel = [](int n) -> Win_Handle {
    return Main_Windows.tool_panels != nullptr && n < Main_Windows.tool_panel_nb ? Main_Windows.tool_panels[n]
                                                                                  : nullptr;
  };
  return lookup;
}
