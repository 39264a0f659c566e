#include "host/windows/window_set.h"

#include <cstdint>

#include "core/model/model_variables.h"

Main_General_Windows Main_Windows;

bool Main_Floating() {
  auto* v = static_cast<std::uint8_t*>(Model_Variable_Address("$INTERFACE_FLOATING"));
  return v != nullptr && *v != 0;
}

int Main_Interface_Short(const char* name, int fallback) {
  auto* v = static_cast<std::int16_t*>(Model_Variable_Address(name));
  return v != nullptr && *v != 0 ? *v : fallback;
}

void Main_Set_Window_Var(const char* name, int value) {
  if (auto* v = static_cast<std::int32_t*>(Model_Variable_Address(name))) *v = value;
}
