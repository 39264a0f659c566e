// The write module: the "Write" script word, `$WRITE_HEADER` (which header
// groups an exported image carries) and the save of the GPU group's data
// set (store_tag.*). The saved set is what the GPU pipeline's load stage
// offers back when the group is opened again.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/services/script_checks.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_store/store_gli.h"
#include "plugins/system/system_store/store_tag.h"
#include "plugins/system/system_store/store_texts.h"
#include "plugins/system/system_store/system_store_names.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

std::uint8_t Header = 0;

const module_words::Var_Entry kVars[] = {
    {var_names::WRITE_HEADER, &Header, Var_Unsigned | Var_Char, 1},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

int Header_Line(int nb_arg, char** args) {
  if (!Script_Arg_Check(store_texts::Usage_Header, nb_arg, 3)) return 0;
  using module_words::Sub_Is;
  std::uint8_t bit = 0;
  if (Sub_Is(args[1], "patient", 3)) bit = 0x1;
  if (Sub_Is(args[1], "scanner", 3)) bit = 0x2;
  if (Sub_Is(args[1], "image", 3)) bit = 0x4;
  if (Sub_Is(args[2], "on", 2)) {
    Header |= bit;
  } else {
    Header &= static_cast<std::uint8_t>(~bit);
  }
  return 1;
}

// The optional mode of "tag": a whole decimal number from 0 to 3.
bool Read_Mode(const char* text, int* mode) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || v < 0 || v > 3) return false;
  *mode = static_cast<int>(v);
  return true;
}

int Tag_Line(int nb_arg, char** args) {
  if (!Script_Arg_Check_Range(store_texts::Usage_Tag, nb_arg, 1, 2)) return 0;
  int mode = store_tag::Mode_Now;
  if (nb_arg == 2 && !Read_Mode(args[1], &mode)) {
    Script_Arg_Error(2, "%s", "mode 0, 1, 2 or 3");
    return 0;
  }
  // Quitting or closing must not cut a GLI save short.
  if (mode == store_tag::Mode_Quit || mode == store_tag::Mode_Close) store_gli::Wait();
  Error_Fct(hwnd, Level_Report, store_texts::Saving_Files);
  return store_tag::Start(mode) == 1 ? 1 : 0;
}

int Gli_Line(int nb_arg, char** args) {
  if (!Script_Arg_Check_Range(store_texts::Usage_Gli, nb_arg, 1, 2)) return 0;
  const char* folder = nb_arg == 2 ? Str_Strip_Quotes(args[1]) : nullptr;
  if (folder == nullptr) Error_Fct(hwnd, Level_Report, store_texts::Saving_Gli);
  const int started = store_gli::Start(folder);
  if (folder == nullptr) Error_Fct(hwnd, Level_Report, started > 0 ? store_texts::Done : store_texts::Failed);
  return started > 0 ? 1 : 0;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(store_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return store_texts::Word; }

VORLAN_PLUGIN_ENTRY int Init() { return 1; }

// A running save is waited for: the library must not go while its thread runs.
VORLAN_PLUGIN_ENTRY int Exit() {
  store_tag::Shutdown();
  store_gli::Shutdown();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, store_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(store_texts::Help);
    return 0;
  }
  using module_words::Sub_Is;
  if (Sub_Is(args[0], "header", 3)) return Header_Line(nb_arg, args);
  if (Sub_Is(args[0], "tag", 3)) return Tag_Line(nb_arg, args);
  if (Sub_Is(args[0], "gli", 3)) return Gli_Line(nb_arg, args);
  return 0;
}

// The module writes nothing into state scripts.
VORLAN_PLUGIN_ENTRY int Script_Save(FILE*) { return -1; }

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, store_texts::Trace_Var_Get, name != nullptr ? name : "");
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
