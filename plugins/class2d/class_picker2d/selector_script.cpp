// The script word "Selector": changing the attribute of the choices, and the
// lines that restore them.
#include <cstdio>

#include "core/model/database.h"
#include "core/services/name_templates.h"
#include "core/services/script_checks.h"
#include "platform/os/os_export.h"
#include "plugins/class2d/class_picker2d/selector_choices.h"
#include "plugins/class2d/class_picker2d/selector_texts.h"
#include "plugins/common/module_words.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// Longest id template kept, in characters.
constexpr int Template_Max = 39;

const char* const Help_Lines[] = {selector::Help_Title, selector::Help_Usage};

// Reads argument `index` (0 the sub-command) as a group or element.
bool Hex_Argument(char** args, int index, std::uint16_t* out) {
  if (selector::Parse_Hex4(args[index], out)) return true;
  Script_Arg_Error(index + 1, selector::Msg_Not_Hex, args[index] != nullptr ? args[index] : "");
  return false;
}

}  // namespace

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return selector::Script_Word; }

// [script thread] 1 done; 0 for help, another sub-command or a wrong count;
// -1 for an argument that is not a group or element, or without a table.
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(Help_Lines);
    return 0;
  }
  if (!module_words::Sub_Is(args[0], "discriminate", 3)) return 0;
  if (!Script_Arg_Check_Range(selector::Usage_Plain, nb_arg, 3, 4)) return 0;
  for (int i = 0; i < nb_arg; ++i)
    if (args[i] == nullptr) return 0;
  if (!selector::Choices_Ready()) {
    Error_Fct(hwnd, Level_Warning, "%s", selector::Msg_Not_Ready);
    return -1;
  }

  selector::Choice pair;
  if (!Hex_Argument(args, nb_arg - 2, &pair.group) || !Hex_Argument(args, nb_arg - 1, &pair.element)) return -1;

  char pattern[Template_Max + 1] = "*";
  if (nb_arg == 4) {
    std::snprintf(pattern, sizeof pattern, "%s", args[1]);
    (void)Str_Strip_Quotes(pattern);
  }
  std::uint16_t ids[selector::Choice_Nb] = {};
  const int found = Fct_Match_Template_Id(pattern, selector::Choice_Nb, ids);
  for (int i = 0; i < found && i < selector::Choice_Nb; ++i) selector::Choice_Set(ids[i], pair);
  (void)Database_2D_Tree_Generate();
  return 1;
}

// [script thread] Writes one line per choice changed since Init. 1 when a
// choice differs, -1 when none does (also for the NULL probe).
VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  int changed = 0;
  for (int i = 0; i < selector::Choice_Nb; ++i) {
    const selector::Choice now = selector::Choice_Get(i);
    if (now == selector::Choice_Default(i)) continue;
    if (file != nullptr) {
      if (changed == 0) {
        std::fputs(selector::Save_Comment_1, file);
        std::fputs(selector::Save_Comment_2, file);
      }
      std::fprintf(file, selector::Save_Line, i + 1, now.group, now.element);
    }
    ++changed;
  }
  if (changed == 0) return -1;
  if (file != nullptr) std::fputs("\n", file);
  return 1;
}
