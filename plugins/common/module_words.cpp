/*
 * Matches script words and answers variable queries from a module's table. Register hands out the
 * names, and Get later finds an entry by one of them with a linear search. Both work on the
 * caller's arrays and allocate nothing, so the table and its strings must outlive their use.
 */
#include "plugins/common/module_words.h"

#include <cctype>
#include <cstring>

#include "support/utilcore/messages.h"

namespace module_words {

bool Sub_Is(const char* arg, const char* word, int n) {
  if (arg == nullptr || word == nullptr) return false;
  for (int i = 0; i < n; ++i) {
    const unsigned char a = static_cast<unsigned char>(arg[i]);
    const unsigned char w = static_cast<unsigned char>(word[i]);
    // Stops at the end of either text, before reading past it. For n = 3, "LISTING" matches
    // "list", while "li" fails here at i = 2.
    if (a == '\0' || w == '\0') return false;
    if (std::tolower(a) != std::tolower(w)) return false;
  }
  return true;
}

bool Is_Help(int nb_arg, char** args) {
  if (nb_arg <= 0 || args == nullptr || args[0] == nullptr) return true;
  if (std::strncmp(args[0], "hel", 3) == 0) return true;
  return nb_arg == 1 && std::strcmp(args[0], "?") == 0;
}

void Help(const char* const* lines, int count) {
  for (int i = 0; i < count; ++i) Error_Fct(hwnd, Level_Thread, "%s", lines[i]);
}

int Register(const Var_Entry* table, int count, char** storage, char*** names) {
  for (int i = 0; i < count; ++i) storage[i] = const_cast<char*>(table[i].name);
  if (names != nullptr) *names = storage;
  return count;
}

void* Get(const Var_Entry* table, int count, const char* name, int* out_count, Var_Type* out_type,
          Var_Callback* callback, const Var_Callback* callbacks) {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(table[i].name, name) != 0) continue;
    if (out_type != nullptr) *out_type = table[i].type;
    // A counted array's size is read through count_of at each call, so it follows the counting
    // variable as it changes.
    if (out_count != nullptr) *out_count = table[i].count_of ? int(*table[i].count_of) : table[i].count;
    if (callback != nullptr) *callback = callbacks != nullptr ? callbacks[i] : nullptr;
    return table[i].address;
  }
  return nullptr;
}

}  // namespace module_words
