// The OpenGL module: the "OpenGL" script word and the drawing settings the
// core's context handling and the host's draw passes read ($OPENGL_*). The
// configuration pages save these values; this module saves nothing.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "core/services/script_checks.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_gl_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_gl/gl_texts.h"
#include "support/utilcore/messages.h"

namespace {

// Passes per 3D refresh series.
constexpr std::uint32_t Speed_Min = 1;
constexpr std::uint32_t Speed_Max = 100;

struct Values {
  std::uint32_t flag = 4;
  std::uint32_t state = 0;  // written by the core once a pixel format is chosen
  std::uint32_t context = 0;
  std::uint32_t texture_size = 2048;
  std::uint32_t speed = 1;
};
Values V;

const module_words::Var_Entry kVars[] = {
    {var_names::OPENGL_FLAG, &V.flag, 0x8040, 1},
    {var_names::OPENGL_STATE, &V.state, 0x8041, 1},
    {var_names::OPENGL_CONTEXT, &V.context, 0x8040, 1},
    {var_names::OPENGL_TEXTURE_SIZE, &V.texture_size, 0x8040, 1},
    {var_names::OPENGL_SPEED, &V.speed, 0x8040, 1},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

// A whole argument read as an unsigned number in `base`, kept to its low 32
// bits the way an unsigned int conversion keeps them ("-3" is 4294967293).
bool Read_Unsigned(const char* text, int base, std::uint32_t* value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, base);
  if (end == text || *end != '\0') return false;
  *value = errno == ERANGE ? UINT32_MAX : static_cast<std::uint32_t>(v);
  return true;
}

// One "OpenGL:" setting. A line without its value is accepted and leaves
// the setting as it is; the value must not be guessed.
int Set(int nb_arg, char** args, const char* usage, int base, const char* bad, std::uint32_t* target,
        std::uint32_t (*adjust)(std::uint32_t)) {
  if (!Script_Arg_Check_Range(usage, nb_arg, 1, 2)) return 0;
  if (nb_arg < 2) return 1;
  std::uint32_t value = 0;
  if (!Read_Unsigned(args[1], base, &value)) {
    Script_Arg_Error(2, "%s", bad);
    return 0;
  }
  std::atomic_ref<std::uint32_t>(*target).store(adjust != nullptr ? adjust(value) : value);
  return 1;
}

std::uint32_t Clamp_Speed(std::uint32_t n) {
  if (n < Speed_Min) return Speed_Min;
  return n > Speed_Max ? Speed_Max : n;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(gl_texts)

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return gl_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, gl_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(gl_texts::Help);
    return 0;
  }
  using module_words::Sub_Is;
  if (Sub_Is(args[0], "flag", 3)) return Set(nb_arg, args, gl_texts::Usage_Flag, 16, gl_texts::Bad_Hex, &V.flag, nullptr);
  if (Sub_Is(args[0], "speed", 3))
    return Set(nb_arg, args, gl_texts::Usage_Speed, 10, gl_texts::Bad_Number, &V.speed, &Clamp_Speed);
  if (Sub_Is(args[0], "context", 3))
    return Set(nb_arg, args, gl_texts::Usage_Context, 10, gl_texts::Bad_Number, &V.context, nullptr);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, gl_texts::Trace_Var_Get, name != nullptr ? name : "");
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
