// The entry points that name a module: Register answers its name, Version
// its version text and, for a module placed by a key of its own rather than
// by its name, Sort that key. The module's texts header holds them in one
// namespace (Name, Version and Sort); its module file writes
//
//   VORLAN_MODULE_TEXT_ENTRIES(gl_texts)
//   VORLAN_MODULE_SORT_ENTRY(gl_texts)   // only with a sort key
//
// A module without Sort is placed by its name; an empty key would not be
// the same thing (a menu without a key is not listed), so Sort is written
// only where the module has one.
#pragma once

#include "platform/os/os_export.h"

// [any thread] The strings are the texts header's own: never freed.
#define VORLAN_MODULE_TEXT_ENTRIES(texts)                                 \
  VORLAN_PLUGIN_ENTRY const char* Register(int) { return texts::Name; } \
  VORLAN_PLUGIN_ENTRY const char* Version() { return texts::Version; }

#define VORLAN_MODULE_SORT_ENTRY(texts) \
  VORLAN_PLUGIN_ENTRY const char* Sort() { return texts::Sort; }
