// Marks a plug-in's entry points for export.
//
// Plug-ins are built with hidden visibility, and the version script
// cmake/plugin.map can only narrow what is visible, never widen it: an entry
// point must therefore ask for default visibility itself. The script then
// still hides every default-visible name that is not an entry point.
#pragma once

// Use on the definition (and declaration) of each entry point:
//   VORLAN_PLUGIN_ENTRY const char* Register(int);
#define VORLAN_PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))
