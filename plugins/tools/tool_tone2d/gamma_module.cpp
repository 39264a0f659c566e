// The gamma tool: owns the display gamma of the 2D windows and the two
// tables the host loads into OpenGL's pixel maps when it prepares a 2D
// window. The tables follow every change of $GAMMA_CUR, whether or not the
// panel is open, so that a gamma set by the configuration at start is in
// force at the first 2D draw.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/services/script_checks.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/tool_tone2d_names.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_tone2d/gamma_tables.h"
#include "plugins/tools/tool_tone2d/gamma_texts.h"
#include "support/utilcore/messages.h"

namespace {

using module_words::Sub_Is;

constexpr std::uint64_t Listens = 0x1000000000000000ull;  // global refresh only
constexpr std::uint64_t Word_Values = 0x2000000000000080ull;
constexpr Redraw_Word Redraw_Gamma = REDRAW_2D_FRAMES;
constexpr std::uint16_t Entries = 256;

float Gamma_Cur = 1.0f;
float* Gamma_Pt = nullptr;
float* Gamma_Alpha = nullptr;
std::uint16_t Gamma_Nb = Entries;

int Variable_Update_Gamma();

const module_words::Var_Entry kVars[] = {
    {var_names::GAMMA_CUR, &Gamma_Cur, 0x80, 1},
    {var_names::GAMMA_PT, &Gamma_Pt, 0x4080, Entries},
    {var_names::GAMMA_ALPHA, &Gamma_Alpha, 0x4080, Entries},
    {var_names::GAMMA_NB, &Gamma_Nb, 0x8022, 1},
};
const Var_Callback kCallbacks[] = {Variable_Update_Gamma, nullptr, nullptr, nullptr};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

int Ctrl_Update(std::uint64_t word) {
  if ((word & Word_Values) == Word_Values) gamma_tables::Fill(Gamma_Cur, Gamma_Pt, Gamma_Alpha, Gamma_Nb);
  return 1;
}

int Variable_Update_Gamma() {
  Error_Fct(hwnd, Level_Trace_7, "%s", gamma_texts::Trace_Variable);
  Gamma_Cur = gamma_tables::Clamp(Gamma_Cur);
  (void)Ctrl_Update(Word_Values);
  (void)Fct_Redraw(Redraw_Gamma, nullptr, nullptr, nullptr);
  return 1;
}

float* Table(const char* name) {
  auto* t = static_cast<float*>(std::calloc(Entries, sizeof(float)));
  if (t == nullptr) Error_Fct(hwnd, Level_Error, gamma_texts::Memory, __LINE__, gamma_texts::Memory_Source, name,
                              int(Entries), int(sizeof(float)));
  return t;
}

}  // namespace

VORLAN_PLUGIN_ENTRY const char* Register(int) { return gamma_texts::Name; }
VORLAN_PLUGIN_ENTRY const char* Version() { return gamma_texts::Version; }

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, gamma_texts::Trace_Init);
  Gamma_Pt = Table(gamma_texts::Table_Colour);
  if (Gamma_Pt == nullptr) return 0;
  Gamma_Alpha = Table(gamma_texts::Table_Alpha);
  if (Gamma_Alpha == nullptr) {
    std::free(Gamma_Pt);
    Gamma_Pt = nullptr;
    return 0;
  }
  (void)Ctrl_Update(Word_Values);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, gamma_texts::Trace_Exit);
  std::free(Gamma_Pt);
  std::free(Gamma_Alpha);
  Gamma_Pt = Gamma_Alpha = nullptr;
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback, kCallbacks);
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return gamma_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, gamma_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(gamma_texts::Help);
    return 0;
  }
  if (!Sub_Is(args[0], "set", 3)) return 0;
  if (!tool_frame::Count_Is(gamma_texts::Usage_Set, nb_arg, 2)) return 1;
  // A value that is no number used to become the smallest gamma unnoticed.
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(args[1], &end);
  if (end == args[1] || *end != '\0' || errno == ERANGE || std::isnan(value)) {
    Script_Arg_Error(1, "%s is not a number", args[1]);
    return -1;
  }
  Gamma_Cur = gamma_tables::Clamp(float(value));
  (void)Ctrl_Update(Word_Values);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  if (Gamma_Cur == 1.0f) return -1;
  if (file != nullptr) std::fprintf(file, gamma_texts::Save, double(Gamma_Cur));
  return 1;
}
