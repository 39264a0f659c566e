// The undo module: the "Undo" script word, the size limits of the undo ring
// ($UNDO_NB, $UNDO_SIZE), the per-label table the label undo fills
// ($UNDO_TAG), and the undo and redo commands with their default keys.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/model/broadcast.h"
#include "core/model/undo_ring.h"
#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_history_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_history/history_texts.h"
#include "support/utilcore/messages.h"

namespace {

// The update a new ring size raises.

constexpr int Megabyte = 1048576;
// The core reads $UNDO_SIZE as a signed 32-bit count of bytes.
constexpr int Size_Max_Mb = INT_MAX / Megabyte;
constexpr int Tag_Nb = 256;

std::uint16_t Undo_Max = UNDO_MAX;
std::uint16_t Undo_Nb = 20;
std::uint32_t Undo_Size = 10u * Megabyte;
// The label table lives in place: the core's label undo indexes the
// variable's storage directly by label.
std::uint8_t Undo_Tag[Tag_Nb];

int On_Ring_Size() {
  (void)Fct_Update(UPDATE_MENU_UNDO, nullptr, nullptr, nullptr);
  // Lays the ring out for the new size at once rather than at its next use.
  (void)Undo_Resize();
  return 1;
}

const module_words::Var_Entry kVars[] = {
    {var_names::UNDO_MAX, &Undo_Max, 0x8022, 1},
    {var_names::UNDO_NB, &Undo_Nb, 0x8020, 1},
    {var_names::UNDO_SIZE, &Undo_Size, 0x8040, 1},
    {var_names::UNDO_TAG, Undo_Tag, 0x8010, Tag_Nb},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

// A whole argument read as a decimal integer within [low, high].
bool Read_Integer(const char* text, long low, long high, long* value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

bool Is_Help(int nb_arg, char** args) {
  if (nb_arg <= 0 || args == nullptr || args[0] == nullptr) return true;
  return module_words::Sub_Is(args[0], "help", 3) || std::strcmp(args[0], "?") == 0;
}

void Help() {
  Error_Fct(hwnd, Level_Thread, "%s", history_texts::Help_Title);
  Error_Fct(hwnd, Level_Thread, history_texts::Help_Number, int(Undo_Max));
  module_words::Help(history_texts::Help_Rest);
}

int Number(int nb_arg, char** args) {
  if (!Script_Arg_Check(history_texts::Usage_Number, nb_arg, 2)) return 0;
  long n = 0;
  if (!Read_Integer(args[1], 0, UINT16_MAX, &n)) {
    Script_Arg_Error(2, "%s", history_texts::Bad_Number);
    return 0;
  }
  std::atomic_ref<std::uint16_t>(Undo_Nb).store(static_cast<std::uint16_t>(n));
  return 1;
}

int Size(int nb_arg, char** args) {
  if (!Script_Arg_Check(history_texts::Usage_Size, nb_arg, 2)) return 0;
  long mb = 0;
  if (!Read_Integer(args[1], 0, Size_Max_Mb, &mb)) {
    Script_Arg_Error(2, history_texts::Bad_Size, Size_Max_Mb);
    return 0;
  }
  std::atomic_ref<std::uint32_t>(Undo_Size).store(static_cast<std::uint32_t>(mb) * Megabyte);
  return 1;
}

// Undo or redo one step, then let the GPU copies catch up with what changed.
int Step(int nb_arg, const char* usage, int (*command)()) {
  if (!Script_Arg_Check(usage, nb_arg, 1)) return 0;
  const int changed = command();
  if (changed != 1 && changed != 2) return 1;
  // The GPU pipeline installs its catch-up when it is part of the program;
  // without it there are no GPU copies to bring up to date.
  const Undo_Gpu_Dispatch_Fct dispatch = Undo_Gpu_Dispatch_Get();
  if (dispatch == nullptr) {
    Error_Fct(hwnd, Level_Trace, "Undo: no GPU pipeline is installed, no GPU copy to bring up to date");
    return 1;
  }
  (void)dispatch(changed == 1 ? DISPATCH_UNDO_LABELS : DISPATCH_UNDO_GREY);
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(history_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", history_texts::Trace_Init);
  (void)Script_Read_Line(history_texts::Key_Line, history_texts::Key_Undo, history_texts::Script_Undo);
  (void)Script_Read_Line(history_texts::Key_Line, history_texts::Key_Redo, history_texts::Script_Redo);
  std::memset(Undo_Tag, 0, sizeof Undo_Tag);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", history_texts::Trace_Exit);
  return 1;
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return history_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, history_texts::Trace_Parse, nb_arg);
  if (Is_Help(nb_arg, args)) {
    Help();
    return 0;
  }
  using module_words::Sub_Is;
  if (Sub_Is(args[0], "number", 3)) return Number(nb_arg, args);
  if (Sub_Is(args[0], "size", 3)) return Size(nb_arg, args);
  if (Sub_Is(args[0], "undo", 3)) return Step(nb_arg, history_texts::Usage_Undo, &Undo_Undo_Command);
  if (Sub_Is(args[0], "redo", 3)) return Step(nb_arg, history_texts::Usage_Redo, &Undo_Redo_Command);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, history_texts::Trace_Var_Get, name != nullptr ? name : "");
  void* storage = module_words::Get(kVars, kVar_Nb, name, count, type, callback);
  if (storage == &Undo_Nb && callback != nullptr) *callback = &On_Ring_Size;
  return storage;
}
