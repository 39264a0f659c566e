// What every File menu entry does the same way: its caption, sort key and
// version, and the level-14 traces of Ctrl_Create and Ctrl_Open.
#pragma once

#include <cstdint>

#include "platform/os/os_handle.h"
#include "plugins/menu/menu_texts.h"
#include "support/utilcore/messages.h"

namespace menu_entry {

// [gui thread] The Ctrl_Create trace of the entry named `name`.
inline void Trace_Create(const char* name, Win_Handle window, int width, int height) {
  Error_Fct(hwnd, Level_Trace_3, menu_texts::Trace_Create, name,
            unsigned(reinterpret_cast<std::uintptr_t>(window)), width, height);
}

// [gui thread] The Ctrl_Open trace of the entry named `name`.
inline void Trace_Open(const char* name) { Error_Fct(hwnd, Level_Trace_3, menu_texts::Trace_Open, name); }

// [gui thread] Says that a window or step this entry leads to is not built.
inline void Not_Built(const char* what) { Error_Fct(hwnd, Level_Warning, menu_texts::Not_Built, what); }

}  // namespace menu_entry

// The entry points that only name the entry.
#define MENU_ENTRY_NAMES(texts)                                                       \
  VORLAN_PLUGIN_ENTRY const char* Register(int) { return (texts).caption; }          \
  VORLAN_PLUGIN_ENTRY const char* Sort() { return (texts).sort; }                    \
  VORLAN_PLUGIN_ENTRY const char* Version() { return menu_texts::Version; }
