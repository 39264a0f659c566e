/*
 * Keeps two malloc'd arrays, the key names and the bindings. A binding request turns its name into
 * a code through the name table, so Names_Create has to run first. Bindings are then matched by
 * code alone, so names that share a code share one script.
 */
#include "plugins/system/system_hotkeys/key_bindings.h"

#include <cstdlib>
#include <cstring>

#include "plugins/system/system_hotkeys/key_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace key_bindings {

key_names::Entry* Name_Pt = nullptr;
std::uint32_t Name_Nb = 0;
Binding* Code_Pt = nullptr;
std::uint32_t Code_Nb = 0;

int Names_Create() {
  std::free(Name_Pt);
  Name_Nb = 0;
  Name_Pt = static_cast<key_names::Entry*>(std::malloc(key_names::Count * sizeof(key_names::Entry)));
  if (Name_Pt == nullptr) {
    MEMORY_ERROR_MALLOC(key_texts::Var_Names, key_names::Count, sizeof(key_names::Entry));
    return 0;
  }
  // The copy is shallow: each name still points at the built-in table's text, so only the array
  // itself is ever freed.
  std::memcpy(Name_Pt, key_names::Builtin(), key_names::Count * sizeof(key_names::Entry));
  Name_Nb = key_names::Count;
  return 1;
}

// Pointers and counts are reset together, so a later lookup finds no name and a second call frees
// nothing twice.
void Free_All() {
  for (std::uint32_t i = 0; i < Code_Nb; ++i) std::free(Code_Pt[i].script);
  std::free(Code_Pt);
  Code_Pt = nullptr;
  Code_Nb = 0;
  std::free(Name_Pt);
  Name_Pt = nullptr;
  Name_Nb = 0;
}

const key_names::Entry* Find_Name(const char* name) {
  if (name == nullptr || Name_Pt == nullptr) return nullptr;
  for (std::uint32_t i = 0; i < Name_Nb; ++i)
    if (std::strcmp(Name_Pt[i].name, name) == 0) return &Name_Pt[i];
  return nullptr;
}

const char* Name_Of(std::int32_t code) {
  for (std::uint32_t i = 0; Name_Pt != nullptr && i < Name_Nb; ++i)
    if (Name_Pt[i].code == code) return Name_Pt[i].name;
  return "?";
}

void Keyboard_Add_Script(const char* name, const char* script, bool quiet) {
  Error_Fct(hwnd, Level_Trace_2, "%s", key_texts::Trace_Add);
  const key_names::Entry* key = Find_Name(name);
  if (key == nullptr) {
    Error_Fct(hwnd, Level_Warning, key_texts::Unknown_Key, name != nullptr ? name : "");
    return;
  }
  const char* text = script != nullptr ? script : "";
  // Copied before the old script is released, so a failed copy leaves the existing binding as it
  // was.
  char* copy = strdup(text);
  if (copy == nullptr) {
    MEMORY_ERROR_STRDUP("Key_Code_Pt[i].script");
    return;
  }
  for (std::uint32_t i = 0; i < Code_Nb; ++i) {
    if (Code_Pt[i].code != key->code) continue;
    if (!quiet) Error_Fct(hwnd, Level_Warning, key_texts::Remap, name, Code_Pt[i].script, text);
    std::free(Code_Pt[i].script);
    Code_Pt[i].script = copy;
    return;
  }
  const std::uint32_t count = Code_Nb + 1;
  // The result goes to a separate pointer because a failed realloc leaves the old array allocated,
  // and Code_Pt must still reach it.
  auto* grown = static_cast<Binding*>(std::realloc(Code_Pt, count * sizeof(Binding)));
  if (grown == nullptr) {
    MEMORY_ERROR_REALLOC(key_texts::Var_Codes, count, sizeof(Binding));
    std::free(copy);
    return;
  }
  Code_Pt = grown;
  Code_Pt[Code_Nb] = {key->code, copy};
  Code_Nb = count;
}

}  // namespace key_bindings
