// The file module (command word "File"): corrects the geometry or the
// rescaling of opened image files from a script, then has the 2D tree
// rebuilt. It keeps no state of its own.
#include <vector>

#include "core/model/database.h"
#include "core/model/file_2d.h"
#include "core/services/name_templates.h"
#include "core/services/script_checks.h"
#include "imgconv/core/kest_image.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_paths/paths_fields.h"
#include "plugins/system/system_paths/paths_texts.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

constexpr int Files_Max = 1000;

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(paths_texts)

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return paths_texts::Word; }

// [gui thread] 1 when the files were edited and the tree rebuilt; 0 for help,
// a line that is not ours ("Filter:" goes on to the filter mode), a wrong
// count, a value that is not a number, or no matching file.
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, paths_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(paths_texts::Help);
    return 0;
  }
  if (nb_arg < 2) return 0;
  const paths_fields::Field_Edit* edit = paths_fields::Find(args[1]);
  if (edit == nullptr) return 0;
  if (!Script_Arg_Check_Range(edit->usage, nb_arg, edit->min_args, edit->max_args)) return 0;

  // Every value is checked before any file changes.
  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 2; i < nb_arg; ++i) {
    if (!paths_fields::Value_Read(args[i], &values[i - 2])) {
      Script_Arg_Error(i + 1, paths_texts::Bad_Value, args[i] != nullptr ? args[i] : "");
      return 0;
    }
  }

  std::vector<Vorlan_2D_File*> files(Files_Max, nullptr);
  const int found = Fct_Match_Template_File(Str_Strip_Quotes(args[0]), Files_Max, files.data());
  if (found <= 0) return 0;
  for (int f = 0; f < found && f < Files_Max; ++f) {
    Vorlan_2D_File* file = files[f];
    if (file == nullptr || file->Records == nullptr) continue;
    for (int k = 0; k < file->Record_Nb && file->Records[k] != nullptr; ++k)
      paths_fields::Apply(*edit, values, file->Records[k]);
  }
  (void)Database_2D_Tree_Generate();
  return 1;
}
