// The brush module: the "Brush" script word and the brushes of the paint
// tools ($BRUSH_*), with F5 to F10 bound to the first six brushes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_paintbrush/brush_state.h"
#include "plugins/system/system_paintbrush/brush_texts.h"
#include "support/utilcore/messages.h"

namespace {

using brush_state::V;

char* Var_Names[brush_state::Var_Nb];

// Only the whole word "help" (with case) or a lone "?" asks for help here.
bool Is_Help(int nb_arg, char** args) {
  if (nb_arg <= 0 || args == nullptr || args[0] == nullptr) return true;
  if (std::strncmp(args[0], "help", 4) == 0) return true;
  return nb_arg == 1 && std::strcmp(args[0], "?") == 0;
}

void Bind_Keys() {
  static const char* const keys[] = {"F5", "F6", "F7", "F8", "F9", "F10"};
  for (int i = 0; i < 6; ++i) {
    // Two blanks after the key name keep the lines aligned; F10 is one longer.
    const char* pad = std::strlen(keys[i]) > 2 ? " " : "  ";
    (void)Script_Read_Line(brush_texts::Key_Line, keys[i], pad, i + 1);
  }
}

int Current(int nb_arg, char** args) {
  if (!Script_Arg_Check(brush_texts::Usage_Current, nb_arg, 2)) return 1;
  const long long n = std::strtoll(args[1] != nullptr ? args[1] : "", nullptr, 10);
  V.cur = static_cast<std::uint16_t>(static_cast<unsigned long long>(n) - 1u);
  return brush_state::On_Brush();
}

bool Put(FILE* file, const char* text) { return std::fputs(text, file) >= 0; }

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(brush_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", brush_texts::Trace_Init);
  V.big = 15;
  if (brush_state::Tables_Create() == 0) return 0;
  Bind_Keys();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", brush_texts::Trace_Exit);
  brush_state::Tables_Free();
  return 1;
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return brush_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, brush_texts::Trace_Parse, nb_arg);
  if (Is_Help(nb_arg, args)) {
    Error_Fct(hwnd, Level_Thread, "%s", brush_texts::Help_Title);
    Error_Fct(hwnd, Level_Thread, brush_texts::Help_Current, int(V.nb));
    return 0;
  }
  if (module_words::Sub_Is(args[0], "current", 3)) return Current(nb_arg, args);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  if (V.cur == 0) return -1;
  if (file == nullptr) return 1;
  char line[64];
  std::snprintf(line, sizeof line, brush_texts::Save_Line, int(V.cur) + 1);
  const bool written =
      Put(file, brush_texts::Save_Title) && Put(file, brush_texts::Save_Comment) && Put(file, line) && Put(file, "\n");
  return written ? 1 : 0;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(brush_state::Vars, brush_state::Var_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, brush_texts::Trace_Var_Get, name != nullptr ? name : "");
  Var_Type kind = 0;
  void* storage =
      module_words::Get(brush_state::Vars, brush_state::Var_Nb, name, count, &kind, callback, brush_state::Callbacks);
  if (storage == nullptr) return nullptr;
  if (type != nullptr) *type = kind;
  // The three tables are counted by the brushes in use, never past their end.
  if (count != nullptr && (kind & Var_Array) != 0)
    *count = *static_cast<void**>(storage) == nullptr ? 0 : V.nb < V.max ? V.nb : V.max;
  return storage;
}
