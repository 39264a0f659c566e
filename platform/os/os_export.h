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

// A variable a plug-in exports with its value goes in an extern "C" block
// with this mark: `extern "C" int x = 1;` on one line reads as a declaration
// that is also initialised, which the compiler warns about.
//   extern "C" { VORLAN_PLUGIN_DATA int Flag = 1; }
#define VORLAN_PLUGIN_DATA __attribute__((visibility("default")))
