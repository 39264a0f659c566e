// The variable module: the "Variable" script word, which lists the entries
// of the engine's variable table (filtered by type bits) and prints the
// values one name stands for. It owns no state and no variables.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/services/script_checks.h"
#include "core/services/script_vars.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_vars/vars_texts.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// Filter words, matched on their first three letters with case.
struct Filter_Word {
  const char* word;
  Var_Type bits;
};
constexpr Filter_Word kFilters[] = {
    {"user", Var_User},     {"system", Var_System},   {"unsigned", Var_Unsigned}, {"char", Var_Char},
    {"short", Var_Short},   {"int", Var_Int},         {"long", Var_Long},         {"float", Var_Float},
    {"double", Var_Double}, {"vect", Var_Vector},     {"color", Var_Colour},      {"string", Var_String},
    {"array", Var_Array},   {"readonly", Var_Read_Only}, {"pointer", Var_Pointer},
};

// Values listed in full before the rest is elided, and the length past which
// a listed value stops growing.
constexpr int List_Head = 8;
constexpr std::size_t List_Text_Max = 1013;
constexpr int Print_Head = 16;

Var_Type Mask_Of(int nb_arg, char** args) {
  Var_Type mask = 0;
  for (int i = 1; i < nb_arg; ++i) {
    if (args[i] == nullptr) continue;
    std::string word = args[i];
    (void)Str_Strip_Quotes(word.data());
    word.resize(std::strlen(word.c_str()));
    for (const auto& f : kFilters)
      if (std::strncmp(word.c_str(), f.word, 3) == 0) mask |= f.bits;
  }
  return mask;
}

std::string Value_Text(const Script_Vars& var) {
  if (var.count <= 0 || var.value == nullptr) return vars_texts::Undefined;
  std::string text;
  for (int k = 0; k < var.count && text.size() <= List_Text_Max; ++k) {
    if (k < List_Head || k == var.count - 1) {
      const char* v = var.value[k];
      text += v != nullptr && *v != '\0' ? v : vars_texts::Undefined;
      text += ' ';
    } else if (k == List_Head) {
      text += vars_texts::Elided;
    }
  }
  return text;
}

int List(int nb_arg, char** args) {
  if (!Script_Arg_Check_Range(vars_texts::Usage_List, nb_arg, 1, 14)) return 1;
  const Var_Type mask = Mask_Of(nb_arg, args);
  for (int i = 0; i < Variable_Nb; ++i) {
    Script_Vars& var = Variable_Pt[i];
    if ((var.flags & Var_Hidden) != 0 || (var.flags & mask) != mask) continue;
    Error_Fct(hwnd, Level_Trace, vars_texts::Trace_Listed, i + 1, var.name);
    var.index = -1;
    // A module's storage may have changed since its texts were last made.
    if ((var.flags & Var_System) != 0) (void)Variable_System_Evaluate(&var);
    const std::string value = Value_Text(var);
    Error_Fct(hwnd, Level_Report, (var.flags & Var_Read_Only) != 0 ? vars_texts::Listed_Read_Only : vars_texts::Listed,
              i + 1, var.name, value.c_str());
  }
  return 1;
}

int Print(int nb_arg, char** args) {
  if (!Script_Arg_Check(vars_texts::Usage_Print, nb_arg, 2)) return 1;
  char* name = args[1] != nullptr ? strdup(args[1]) : nullptr;
  if (name == nullptr) {
    Error_Fct(hwnd, Level_Error, vars_texts::No_Memory, __LINE__, __FILE__, "mom_name");
    return 0;
  }
  (void)Str_Strip_Quotes(name);
  // The engine replaces a "$NAME" argument by its value before the module
  // sees it, so the name is usually written without its "$".
  const std::string looked_up = name[0] == '$' ? std::string(name) : "$" + std::string(name);
  std::free(name);
  name = strdup(looked_up.c_str());
  if (name == nullptr) {
    Error_Fct(hwnd, Level_Error, vars_texts::No_Memory, __LINE__, __FILE__, "mom_name");
    return 0;
  }
  // A name nobody defined is undefined, not the text of its own name.
  const std::string base(name, std::strcspn(name, "["));
  int count = 0;
  char** values = Variable_Search(base.c_str(), 0, Variable_Nb - 1) >= 0 ? Variable_Replacement(name, &count) : nullptr;
  if (values == nullptr || count <= 0 || values[0] == nullptr) {
    Error_Fct(hwnd, Level_Thread, vars_texts::Printed_Undefined, name);
  } else {
    std::string text;
    for (int k = 0; k < count && k < Print_Head; ++k) {
      text += values[k] != nullptr ? values[k] : "";
      text += ' ';
    }
    if (count > Print_Head) text += vars_texts::Elided;
    Error_Fct(hwnd, Level_Report, vars_texts::Printed, name, text.c_str());
  }
  for (int k = 0; values != nullptr && k < count; ++k) std::free(values[k]);
  std::free(values);
  std::free(name);
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(vars_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return vars_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, vars_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(vars_texts::Help);
    return 0;
  }
  if (module_words::Sub_Is(args[0], "list", 3)) return List(nb_arg, args);
  if (module_words::Sub_Is(args[0], "print", 3)) return Print(nb_arg, args);
  return 0;
}
