// The label table module: the "Tag" script word, the $TAG_* variables the
// panels, draw passes, GPU pipeline and modes read, and the digit keys that
// choose the current label.
#include <cstdio>
#include <initializer_list>

#include "core/services/script_engine.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/system/system_label/label_script.h"
#include "plugins/system/system_label/label_table.h"
#include "plugins/system/system_label/label_texts.h"
#include "support/utilcore/messages.h"

namespace {

void Bind(const char* key, const char* script) { (void)Script_Read_Line("key: \"%s\"  map \"%s\"", key, script); }

// The keypad's period and delete pick the label under the cursor; the digit
// keys, on the main row and on the keypad, choose labels 0 to 9.
void Bind_Keys() {
  Bind("PAD_PERIOD", "tag: grab");
  Bind("PAD_DELETE", "tag: grab");
  char key[8], script[24];
  for (const char* prefix : {"", "PAD_"})
    for (int digit = 0; digit <= 9; ++digit) {
      std::snprintf(key, sizeof key, "%s%d", prefix, digit);
      std::snprintf(script, sizeof script, "tag: current %d", digit);
      Bind(key, script);
    }
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(label_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", label_texts::Trace_Init);
  if (!label_table::Create_Tables()) return 0;
  Bind_Keys();
  return label_table::Create_Materials();
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", label_texts::Trace_Exit);
  label_table::Free_All();
  return 1;
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return label_texts::Name; }
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) { return label_script::Parse(nb_arg, args); }
VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) { return label_script::Save(file); }

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) { return label_table::Register(names); }

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return label_table::Get(name, count, type, callback);
}
