// The colour scheme module: the "Color" script word, how labels and grey
// levels are combined in 2D windows ($COLOR_SCHEME, $COLOR_CLASIC) and the
// grey-level window drawn from black to white ($COLOR_VAL_MIN/MAX).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/model/broadcast.h"
#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/system_palette_names.h"
#include "plugins/common/grey_window.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_palette/palette_texts.h"
#include "support/utilcore/messages.h"

namespace {

using module_words::Sub_Is;

// The schemes, as the script words name them.
enum Scheme : std::uint8_t { Scheme_Tag = 0, Scheme_Mixed = 1, Scheme_Tint = 2, Scheme_Over = 3, Scheme_Grey = 4 };
constexpr std::uint8_t Scheme_Max = 5;


struct Values {
  std::uint8_t scheme = Scheme_Over;
  std::uint8_t clasic = 1;
  float val_min = -1024.0f;
  float val_max = 4096.0f;
};
Values V;

int On_Scheme() {
  if (V.scheme > Scheme_Max) V.scheme = Scheme_Max;
  (void)Fct_Update(UPDATE_PALETTE, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(DRAW_DB_OPENGL.Nth(1), nullptr, nullptr, nullptr);
  return 1;
}

// The frames draw with windows of their own: a new global window reaches
// them here, whether a "Color:" line or a script's assignment set it. The
// colour scheme's word goes with the frames' (as the headset's grey ramp
// raises it): the 2D colour scheme panel then shows the new window.
void Window_To_Frames() { grey_window::Give_Frames(V.val_min, V.val_max, palette_texts::Walk); }
constexpr Update_Word Window_Changed = UPDATE_DISPLAY_GLI | UPDATE_PALETTE;

int On_Window() {
  Window_To_Frames();
  (void)Fct_Update(Window_Changed, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(DRAW_DB_OPENGL.Nth(1), nullptr, nullptr, nullptr);
  return 1;
}

using module_words::Var_Entry;
const Var_Entry Vars[] = {
    {var_names::COLOR_SCHEME, &V.scheme, 0x8010, 1},
    {var_names::COLOR_CLASIC, &V.clasic, 0x8010, 1},
    {var_names::COLOR_VAL_MIN, &V.val_min, 0x0080, 1},
    {var_names::COLOR_VAL_MAX, &V.val_max, 0x0080, 1},
};
constexpr int Var_Nb = sizeof Vars / sizeof Vars[0];
const Var_Callback Callbacks[Var_Nb] = {&On_Scheme, &On_Scheme, &On_Window, &On_Window};
char* Var_Names[Var_Nb];

// Two blanks after the key name, one after the longest.
void Bind_Keys() {
  static const struct {
    const char* key;
    const char* pad;
    const char* script;
  } bindings[] = {
      {"F1", "  ", "Color: grey"},
      {"F2", "  ", "Color: mixed"},
      {"F3", "  ", "Color: tint"},
      {"F4", "  ", "Color: over"},
      {"SHIFT_F2", "  ", "Color: clasic toggle"},
      {"+", "  ", "$TAG_MIX = $TAG_MIX + 0.1"},
      {"SHIFT_PAD_PLUS", "  ", "$TAG_MIX = $TAG_MIX + 0.1"},
      {"_", "  ", "$TAG_MIX = $TAG_MIX - 0.1"},
      {"SHIFT_PAD_MINUS", " ", "$TAG_MIX = $TAG_MIX - 0.1"},
  };
  for (const auto& b : bindings) (void)Script_Read_Line(palette_texts::Key_Line, b.key, b.pad, b.script);
}

// The scheme words end with the general update of the frames.
int Scheme_Changed() {
  (void)Fct_Update(UPDATE_PALETTE, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_2D_FRAMES, nullptr, nullptr, nullptr);
  return 1;
}

// The label module's mixing factor: limited to 0 .. 1 here, then its own
// callback applies the label module's limits.
void Set_Tag_Mix(const char* text) {
  Var_Type type = 0;
  Var_Callback callback = nullptr;
  void* storage = Fct_Variable_Get(var_names::TAG_MIX, nullptr, &type, &callback, 0);
  if (storage == nullptr || (type & 0xFFF0) != Var_Float) return;
  float v = std::strtof(text != nullptr ? text : "", nullptr);
  if (!(v > 0.0f)) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  *static_cast<float*>(storage) = v;
  if (callback != nullptr) (void)callback();
}

int Mix(int nb_arg, char** args, Scheme scheme) {
  if (!Script_Arg_Check_Range(palette_texts::Usage_Mixed, nb_arg, 1, 2)) return 0;
  V.scheme = scheme;
  if (nb_arg == 2) Set_Tag_Mix(args[1]);
  return Scheme_Changed();
}

int Only_Word(int nb_arg, const char* usage, Scheme scheme) {
  if (!Script_Arg_Check(usage, nb_arg, 1)) return 0;
  V.scheme = scheme;
  return Scheme_Changed();
}

int Clasic(int nb_arg, char** args) {
  if (!Script_Arg_Check(palette_texts::Usage_Clasic, nb_arg, 2)) return 0;
  if (Sub_Is(args[1], "on", 2))
    V.clasic = 1;
  else if (Sub_Is(args[1], "of", 2))
    V.clasic = 0;
  else if (Sub_Is(args[1], "to", 2))
    V.clasic = V.clasic != 0 ? 0 : 1;
  return Scheme_Changed();
}

// Black or white point: a wrong count shows the usage and still counts as
// handled; a value that is not a finite number changes nothing.
int Window_Point(int nb_arg, char** args, const char* usage, float* point) {
  if (!Script_Arg_Check(usage, nb_arg, 2)) return 1;
  const char* text = args[1] != nullptr ? args[1] : "";
  const float v = std::strtof(text, nullptr);
  if (!std::isfinite(v)) {
    Error_Fct(hwnd, Level_Warning, palette_texts::Not_A_Number, text);
    return 1;
  }
  *point = v;
  Window_To_Frames();
  (void)Fct_Update(Window_Changed, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_2D_FRAMES, nullptr, nullptr, nullptr);
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(palette_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", palette_texts::Trace_Init);
  Bind_Keys();
  return 1;
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return palette_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, palette_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(palette_texts::Help);
    return 0;
  }
  const char* word = args[0];
  if (Sub_Is(word, "clasic", 3)) return Clasic(nb_arg, args);
  if (Sub_Is(word, "grey", 3)) return Only_Word(nb_arg, palette_texts::Usage_Grey, Scheme_Grey);
  if (Sub_Is(word, "mixed", 3)) return Mix(nb_arg, args, Scheme_Mixed);
  if (Sub_Is(word, "tint", 3)) return Mix(nb_arg, args, Scheme_Tint);
  if (Sub_Is(word, "over", 3)) return Only_Word(nb_arg, palette_texts::Usage_Over, Scheme_Over);
  if (Sub_Is(word, "tag", 3)) return Only_Word(nb_arg, palette_texts::Usage_Tag, Scheme_Tag);
  if (Sub_Is(word, "black", 3)) return Window_Point(nb_arg, args, palette_texts::Usage_Black, &V.val_min);
  if (Sub_Is(word, "white", 3)) return Window_Point(nb_arg, args, palette_texts::Usage_White, &V.val_max);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(Vars, Var_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, palette_texts::Trace_Var_Get, name != nullptr ? name : "");
  return module_words::Get(Vars, Var_Nb, name, count, type, callback, Callbacks);
}
