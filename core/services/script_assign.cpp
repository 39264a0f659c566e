// User variables: assignment, and the replacement of "$" references by
// values, both with an optional "[index]".
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/services/script_args.h"
#include "core/services/script_internal.h"
#include "core/services/script_line.h"
#include "core/services/script_vars.h"
#include "core/services/services_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// Limits the whole reference, brackets and index included, not just the name. Buffers add one byte
// for the terminator.
constexpr int Name_Max = 255;

// Shows count - 1 as the last valid index, so an empty variable is reported with -1.
void Index_Out_Of_Range(int index, int count) {
  Error_Fct(hwnd, Level_Thread, services_texts::Index_Out_Of_Range_Vs_0, index, count - 1);
}

// The index an expression gives: its first token once evaluated, as an
// integer. False when nothing is left to read.
bool Evaluate_Index(const std::string& expression, int* index) {
  char text[2048];
  // The terminator must fit too, so 2047 characters is the longest expression accepted.
  if (expression.size() >= sizeof text) return false;
  std::memcpy(text, expression.c_str(), expression.size() + 1);
  if (Str_Strip_Special(text, sizeof text) == 0) return false;
  int count = 0;
  char** list = nullptr;
  for (char* token = Str_Strtok(text, " \t\n"); token != nullptr; token = Str_Strtok(nullptr, " \t\n")) {
    char* one[1] = {token};
    // Each token is copied to the end of a malloc'd list, since Variable_Evaluate gets the list by
    // address and may change it. One token is added, so 0 can only mean failure.
    if (Arg_Insert_Copy(&count, &list, count, 1, one) == 0) {
      (void)Str_Strtok(nullptr, nullptr);
      Arg_Free(&count, &list);
      return false;
    }
  }
  // Both count and list may have changed after this call, so they are tested again before the
  // first entry is read.
  const int left = count > 0 ? Variable_Evaluate(&count, &list, 0, count) : 0;
  bool ok = false;
  if (left > 0 && list != nullptr && list[0] != nullptr) {
    // Only the leading number of the first entry is read: "2 7" gives 2, and a text without digits
    // gives 0. Values beyond int are held at its limits, so 99999999999 becomes INT_MAX and fails
    // the range checks later.
    const long long value = std::strtoll(list[0], nullptr, 10);
    *index = value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : static_cast<int>(value));
    ok = true;
  }
  Arg_Free(&count, &list);
  return ok;
}

// A copy of n values (NULL entries for empty ones), or NULL on a memory failure.
char** Copy_Values(int n, char* const* values, int only) {
  // NULL is also the answer for no values, so callers must look at the count before they take it
  // for a memory failure.
  if (n <= 0) return nullptr;
  char** copy = static_cast<char**>(std::calloc(static_cast<std::size_t>(n), sizeof(char*)));
  if (copy == nullptr) {
    MEMORY_ERROR_CALLOC("cur_var->value", n, sizeof(char*));
    return nullptr;
  }
  for (int i = 0; i < n; ++i) {
    // With `only` at 0 or above, just that entry is copied and the others stay NULL from calloc;
    // -1 copies them all.
    if (only >= 0 && i != only) continue;
    if (values == nullptr || values[i] == nullptr || values[i][0] == '\0') continue;
    copy[i] = Script_Copy(values[i], "cur_var->value[i]");
    if (copy[i] == nullptr) {
      for (int j = 0; j < i; ++j) std::free(copy[j]);
      std::free(copy);
      return nullptr;
    }
  }
  return copy;
}

// Appends a zeroed entry at its sorted place; NULL on a memory failure.
Script_Vars* Insert_Entry(const char* name) {
  auto* grown = static_cast<Script_Vars*>(
      std::realloc(Variable_Pt, static_cast<std::size_t>(Variable_Nb + 1) * sizeof(Script_Vars)));
  if (grown == nullptr) {
    MEMORY_ERROR_REALLOC("Variable_Pt", Variable_Nb + 1, sizeof(Script_Vars));
    return nullptr;
  }
  // Stored at once because realloc may have moved the table and released the old block. Entry
  // pointers taken before this call are no longer valid.
  Variable_Pt = grown;
  int place = Variable_Nb;
  int low = 0;
  int high = Variable_Nb;
  // Finds the first entry not below the name in strcmp order. For "$b" among "$a", "$c", "$d", the
  // middle 1 sets high to 1, then the middle 0 sets low to 1, so the place is 1. This relies on
  // the table staying sorted.
  while (low < high) {
    const int middle = low + (high - low) / 2;
    const char* here = Variable_Pt[middle].name != nullptr ? Variable_Pt[middle].name : "";
    if (std::strcmp(here, name) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  place = low;
  // Moves the entries by raw bytes; their name and value pointers go with them, so nothing is
  // copied or freed.
  std::memmove(Variable_Pt + place + 1, Variable_Pt + place,
               static_cast<std::size_t>(Variable_Nb - place) * sizeof(Script_Vars));
  // Clears the bytes left from the shifted entry. Otherwise its pointers would be owned twice and
  // its flags would leak into the new variable. The caller must set the name next to keep the
  // order true.
  std::memset(Variable_Pt + place, 0, sizeof(Script_Vars));
  ++Variable_Nb;
  return Variable_Pt + place;
}

// A NULL value is an empty one and adds nothing; the answer is always true.
bool Append(std::string* text, const char* more) {
  if (more != nullptr) text->append(more);
  return true;
}

// One value text, or NULL for an empty one; `ok` false on a memory failure.
char** One_Value(const std::string& text, int* count) {
  char** result = static_cast<char**>(std::calloc(1, sizeof(char*)));
  if (result == nullptr) {
    MEMORY_ERROR_CALLOC("res", 1, sizeof(char*));
    return nullptr;
  }
  // An empty text gives an array with one NULL entry and count 1, which tells it apart from a
  // failure, where the result is NULL and the count is left alone.
  if (!text.empty()) {
    result[0] = Script_Copy(text.c_str(), "res[0]");
    if (result[0] == nullptr) {
      std::free(result);
      return nullptr;
    }
  }
  *count = 1;
  return result;
}

}  // namespace

// Cuts "$name[expression]" into the name and an evaluated index, with -1 for no index. The index
// can be any int, so callers check its range against the variable.
bool Script_Reference_Split(const char* reference, char* name, int name_size, int* index) {
  *index = -1;
  const std::size_t length = std::strlen(reference);
  if (length > Name_Max || static_cast<int>(length) >= name_size) {
    Error_Fct(hwnd, Level_Thread, services_texts::Variable_Name_Too_Long_Max_Characters, reference, Name_Max);
    return false;
  }
  const char* open = std::strchr(reference, '[');
  // Without a closing bracket at the very end, the whole text is taken as the name, any '['
  // included.
  if (open == nullptr || length == 0 || reference[length - 1] != ']') {
    std::memcpy(name, reference, length + 1);
    return true;
  }
  // Runs from the first '[' to the last character, so a nested reference stays whole: "$a[$b[1]]"
  // gives the name "$a" and the expression "$b[1]".
  const std::string expression(open + 1, reference + length - 1);
  const std::size_t name_length = static_cast<std::size_t>(open - reference);
  std::memcpy(name, reference, name_length);
  name[name_length] = '\0';
  if (!Evaluate_Index(expression, index)) {
    Error_Fct(hwnd, Level_Thread, services_texts::No_Index_Given_For, reference);
    return false;
  }
  return true;
}

// Sets a system variable, one element of a user variable, or a whole user variable, which is
// created when not found. The answer points into the variable table and holds until a new entry is
// inserted. For user variables the values are copied and stay the caller's.
Script_Vars* Variable_Assign(const char* name, int count, char** values) {
  if (name == nullptr || name[0] != '$') {
    Error_Fct(hwnd, Level_Thread, services_texts::Bad_Syntax_For_Quoted, name != nullptr ? name : "");
    Error_Fct(hwnd, Level_Thread, services_texts::Variable_Name_Must_Start_With_Bold);
    return nullptr;
  }
  if (count < 0) count = 0;
  char base[Name_Max + 1];
  int index = -1;
  if (!Script_Reference_Split(name, base, sizeof base, &index)) return nullptr;
  const int found = Variable_Search(base, 0, Variable_Nb - 1);

  if (found >= 0 && (Variable_Pt[found].flags & Var_System) != 0) {
    Script_Vars* var = &Variable_Pt[found];
    if ((var->flags & Var_Hidden) != 0) {
      Error_Fct(hwnd, Level_Thread, services_texts::Unlisted_Variable);
      Error_Fct(hwnd, Level_Thread, services_texts::Can_Only_Be_Access_By_The, base);
      return nullptr;
    }
    if (index < -1) {
      // Only -1 means the whole variable; any other negative index is refused.
      Error_Fct(hwnd, Level_Thread, services_texts::Argument_Out_Of_Range_For_Variable, base, var->count, index);
      return nullptr;
    }
    if (index >= 0) {
      char* first_value = count > 0 && values != nullptr ? values[0] : nullptr;
      // A count of zero or below carries the element: index 3 is passed as -3 and index 0 as 0. A
      // positive count means the whole variable.
      return Variable_System_Assign(var, -index, &first_value);
    }
    // A count of 0 would be read as element 0, so assigning no values to a whole system variable
    // is refused.
    if (count == 0) {
      Error_Fct(hwnd, Level_Thread, services_texts::Number_Of_Arguments_Mismatch_For_Variable, base, var->count, 0);
      return nullptr;
    }
    return Variable_System_Assign(var, count, values);
  }

  if (found >= 0 && index != -1) {
    Script_Vars* var = &Variable_Pt[found];
    if (index < 0 || index >= var->count) {
      Index_Out_Of_Range(index, var->count);
      return nullptr;
    }
    char* copy = nullptr;
    if (count > 0 && values != nullptr && values[0] != nullptr && values[0][0] != '\0') {
      // Copied before the old value is freed, so a memory failure keeps the old value, and the new
      // text may even be the old one itself.
      copy = Script_Copy(values[0], "cur_var->value[index]");
      if (copy == nullptr) return nullptr;
    }
    std::free(var->value[index]);
    var->value[index] = copy;
    var->index = static_cast<int16_t>(index);
    return var;
  }

  // A new variable, or a user variable refilled as a whole. The checks come
  // first, so that a refused assignment leaves no half-made entry behind.
  if (index != -1 && (index < 0 || index >= count)) {
    Index_Out_Of_Range(index, count);
    return nullptr;
  }
  // An index gets here just for a new variable: "$v[2]" with three values makes three entries and
  // fills only entry 2 from values[2]. All copies are made before anything old is freed.
  char** copy = Copy_Values(count, values, index);
  // With count 0 a NULL copy is right and gives an empty variable.
  if (count > 0 && copy == nullptr) return nullptr;
  char* name_copy = Script_Copy(base, "cur_var->name");
  if (name_copy == nullptr) {
    Arg_Free(&count, &copy);
    return nullptr;
  }
  Script_Vars* var = nullptr;
  if (found >= 0) {
    var = &Variable_Pt[found];
    std::free(var->name);
    if (var->value != nullptr)
      for (int i = 0; i < var->count; ++i) std::free(var->value[i]);
    std::free(var->value);
  } else {
    Error_Fct(hwnd, Level_Report, services_texts::New_Variable, base);
    // The last step that can fail. After it the entry is filled without further checks, so no
    // nameless entry stays in the table.
    var = Insert_Entry(base);
    if (var == nullptr) {
      std::free(name_copy);
      Arg_Free(&count, &copy);
      return nullptr;
    }
  }
  // Flags are added to those already set, so a refilled variable keeps its others.
  var->flags = static_cast<Var_Type>(var->flags | Var_User | Var_Char);
  var->name = name_copy;
  var->count = count;
  var->index = static_cast<int16_t>(index);
  var->value = copy;
  return var;
}

// Answers a malloc'd array of *count entries for the caller to free, or NULL with count 0. The
// first reference that resolves ends the work, because a reference runs to the end of the text.
char** Variable_Replacement(const char* text, int* count) {
  int local_count = 0;
  if (count == nullptr) count = &local_count;
  *count = 0;
  if (Script_Trace_On(14)) Error_Fct(hwnd, Level_Trace_3, services_texts::In_Variable_Replacement_Arg, text != nullptr ? text : "");
  if (text == nullptr || text[0] == '\0') return nullptr;

  std::string before;  // the characters met before a reference
  const std::size_t length = std::strlen(text);
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != '$') {
      before += text[i];
      continue;
    }
    // Everything from the '$' on is the reference: in "ab$v" the text before is "ab" and the
    // reference is "$v".
    const char* reference = text + i;
    char name[Name_Max + 1];
    int index = -1;
    if (!Script_Reference_Split(reference, name, sizeof name, &index)) continue;
    const int found = Variable_Search(name, 0, Variable_Nb - 1);
    if (found < 0) {
      // The '$' is not kept and the scan goes on behind it, so "a$x" without a variable $x gives
      // "ax", and a later '$' is tried as a reference of its own.
      Error_Fct(hwnd, Level_Thread, services_texts::No_Variable_Found_For, name);
      continue;  // the name's characters follow as plain text
    }
    Script_Vars* var = &Variable_Pt[found];
    // A user variable's index must lie below its count. For a system variable the count is not
    // consulted here, but the index must fit the int16_t field that hands it over.
    if (index < -1 || (index >= 0 && index >= var->count && (var->flags & Var_System) == 0) || index > INT16_MAX) {
      Error_Fct(hwnd, Level_Thread, services_texts::Index_Out_Of_Range_For_Vs, name, index, var->count - 1);
      return nullptr;
    }
    if ((var->flags & Var_System) != 0) {
      // Set before the evaluation, which receives the wanted element through the entry itself.
      var->index = static_cast<int16_t>(index);
      const int result = Variable_System_Evaluate(var);
      // 0 is reported here as undefined, a negative result ends without a further message, and a
      // positive one goes on to the values.
      if (result == 0) {
        Error_Fct(hwnd, Level_Thread, services_texts::Variable_In_Undefined, name);
        return nullptr;
      }
      if (result < 0) return nullptr;
    }
    // With nothing before it, a reference can give a list: "$v" with three values answers three
    // entries.
    if (before.empty()) {
      if (index < 0) {
        if (var->count <= 0) return nullptr;
        char** result = Copy_Values(var->count, var->value, -1);
        if (result != nullptr) *count = var->count;
        return result;
      }
      return One_Value(var->value != nullptr && var->value[index] != nullptr ? var->value[index] : "", count);
    }
    // Text can be joined to one value only: "ab$v" with the value "c" gives "abc", while a
    // variable with none or several is refused.
    if (index < 0 && var->count != 1) {
      Error_Fct(hwnd, Level_Thread, services_texts::Arguments_Mismatch_Between_Variables, text);
      return nullptr;
    }
    const int which = index >= 0 ? index : 0;
    (void)Append(&before, var->value != nullptr ? var->value[which] : nullptr);
    return One_Value(before, count);
  }
  // Reached when no reference resolved; the collected characters are returned as one value.
  return One_Value(before, count);
}
