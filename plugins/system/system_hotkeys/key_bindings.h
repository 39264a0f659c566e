// The module's state: its copy of the key-name table and the bindings from
// key codes to script lines, in the order the keys were first bound.
// [gui thread] throughout; the host reads the bindings through $KEY_CODE.
#pragma once

#include <cstdint>

#include "plugins/system/system_hotkeys/key_names.h"

namespace key_bindings {

// One binding, laid out as $KEY_CODE hands it out.
struct Binding {
  std::int32_t code;
  char* script;  // owned (malloc)
};
static_assert(sizeof(Binding) == 16, "$KEY_CODE entries are 16 bytes");

// The variables' storage: the array pointers and their counts.
extern key_names::Entry* Name_Pt;
extern std::uint32_t Name_Nb;
extern Binding* Code_Pt;
extern std::uint32_t Code_Nb;

// Copies the built-in names into an allocated table; 0 (reported) when the
// memory is not there.
int Names_Create();
// Frees every binding and the name table; both counts become 0.
void Free_All();

// The first table entry named exactly `name`, or NULL.
const key_names::Entry* Find_Name(const char* name);
// The first name of `code` in the table ("?" when none).
const char* Name_Of(std::int32_t code);

// Binds the key `name` to a copy of `script`; `quiet` drops the remapping
// warning. An unknown name is warned about and binds nothing.
void Keyboard_Add_Script(const char* name, const char* script, bool quiet);

}  // namespace key_bindings
