// What every module's script parser does the same way: sub-command words
// matched without regard to case on their first letters, the help test, the
// help lines at level 6, and the table of a module's variables answered by
// Variable_Register / Variable_Get.
#pragma once

#include <cstdint>

#include "core/services/script_types.h"

namespace module_words {

// [any thread] True when `arg` and `word` agree, without regard to case, on
// their first `n` characters (both must have them; "li" is not "list" for 3).
bool Sub_Is(const char* arg, const char* word, int n);

// [any thread] The help test of the script words: no argument, a first
// argument beginning with "hel" (with case), or the single argument "?".
bool Is_Help(int nb_arg, char** args);

// [script thread] Writes each line at level 6 (the help level), in order.
void Help(const char* const* lines, int count);
template <int N>
void Help(const char* const (&lines)[N]) {
  Help(lines, N);
}

// One module variable: its name, storage, type word and count.
struct Var_Entry {
  const char* name;
  void* address;
  Var_Type type;
  int count;  // reported count; ignored when count_of is set
  const std::uint32_t* count_of = nullptr;  // arrays counted by another variable
};

// [script thread] Fills *names with the table's names (the array is the
// module's, made once per table by the caller: pass storage of `count`
// pointers) and answers the count.
int Register(const Var_Entry* table, int count, char** storage, char*** names);

// [script thread] The entry for `name` (exact match): storage address, with
// the type word, count and change callback written when asked (the callback
// from `callbacks`, a table parallel to `table`, NULL without one). NULL for
// any other name.
void* Get(const Var_Entry* table, int count, const char* name, int* out_count, Var_Type* out_type,
          Var_Callback* callback, const Var_Callback* callbacks = nullptr);

}  // namespace module_words
