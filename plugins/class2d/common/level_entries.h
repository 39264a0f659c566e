// The entry points of a level plug-in that groups by fixed record fields:
// its names, the class it adds to the 2D tree, its status lines and its tree
// builder. Each level's module file expands the macro once with its own
// node class and texts.
#pragma once

#include <cstdint>

#include "plugins/class2d/common/class_level.h"
#include "plugins/class2d/common/level_texts.h"
#include "platform/os/os_export.h"

#define VORLAN_LEVEL_STR2(x) #x
#define VORLAN_LEVEL_STR(x) VORLAN_LEVEL_STR2(x)

// Node: the level's class; module_name: Register's answer; sort_key: Sort's;
// class_id and title: what Class_Register writes and answers; fields: the
// array of the key's field names that Class_Status lists.
#define VORLAN_LEVEL_ENTRIES(Node, module_name, sort_key, class_id, title, fields)                          \
  VORLAN_PLUGIN_ENTRY const char* Register(int) { return module_name; }                                    \
  VORLAN_PLUGIN_ENTRY const char* Sort() { return sort_key; }                                              \
  VORLAN_PLUGIN_ENTRY const char* Version() { return "1.0 Rev-3d  (Jan 24 2018)"; }                        \
  /* [gui thread] The name "2D: tree" matches; the class id when asked. */                                 \
  VORLAN_PLUGIN_ENTRY const char* Class_Register(int* id) {                                                \
    if (id != nullptr) *id = class_id;                                                                     \
    return title;                                                                                          \
  }                                                                                                        \
  /* [gui thread] What the level groups on, written into `texts`. */                                       \
  VORLAN_PLUGIN_ENTRY int Class_Status(Texts* texts, int instance) {                                       \
    return level_texts::Status_Fields(texts, instance, fields);                                            \
  }                                                                                                        \
  /* [gui thread] One slice of record `bunch` of `file` into the level below `parent`. */                  \
  VORLAN_PLUGIN_ENTRY int Class_2D_Insert(Vorlan_2D* parent, Vorlan_2D_File* file, std::uint16_t level,    \
                                          int bunch, int slice) {                                          \
    return class_level::Insert<Node>(VORLAN_LEVEL_STR(Node), parent, file, level, bunch, slice);           \
  }
