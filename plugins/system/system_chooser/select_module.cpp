// The selection module (command word "Select"): selects or deselects frames
// by name in the current window, and hands out the grey-level range of the
// frames shown there (select_update.cpp computes it).
#include <cstring>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/flag_words.h"
#include "core/model/frame_2d.h"
#include "core/view/vorlan_window.h"
#include "core/services/name_templates.h"
#include "core/services/script_checks.h"
#include "core/services/script_types.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_chooser_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_chooser/select_state.h"
#include "plugins/system/system_chooser/select_texts.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

constexpr int Frames_Max = 10000;

// The host reads the names through char**, never writes them.
char* Names[] = {const_cast<char*>(var_names::SELECT_FRM_NB), const_cast<char*>(var_names::SELECT_GLI_MIN),
                 const_cast<char*>(var_names::SELECT_GLI_MAX)};

// Unlike most words, only the whole "help" asks for help here.
bool Is_Help(int nb_arg, char** args) {
  if (nb_arg <= 0 || args == nullptr || args[0] == nullptr) return true;
  if (std::strncmp(args[0], "help", 4) == 0) return true;
  return nb_arg == 1 && std::strcmp(args[0], "?") == 0;
}

enum class Change { None, On, Off, Toggle };

Change Change_Of(const char* arg) {
  if (module_words::Sub_Is(arg, "on", 2)) return Change::On;
  if (module_words::Sub_Is(arg, "of", 2)) return Change::Off;
  if (module_words::Sub_Is(arg, "to", 2)) return Change::Toggle;
  return Change::None;
}

// Selecting marks the frame's parents too, so the database view opens the
// path to it; deselecting touches the frame alone.
void Select_Frame(Vorlan_2D* frame, Change change) {
  const Vorlan_Window* current = Window_Code(WINDOW_CODE_CURRENT);
  const std::uint8_t self = FLAG_MODE_SELF;
  const std::uint8_t self_and_parents = FLAG_MODE_SELF | FLAG_MODE_PARENTS;
  if (change == Change::Toggle)
    change = frame->Flag_Get_Bit(self, current, FLAG_SELECTED) != 0 ? Change::Off : Change::On;
  if (change == Change::On) frame->Flag_Set_On(self_and_parents, current, FLAG_SELECTED);
  if (change == Change::Off) frame->Flag_Set_Off(self, current, FLAG_SELECTED);
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(select_texts)

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return select_texts::Word; }

// [gui thread] 1 when the frames were matched (and changed); 0 for help, a
// line that is not ours ("Selector:" goes on), a wrong count or no frame.
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, select_texts::Trace_Parse, nb_arg);
  if (Is_Help(nb_arg, args)) {
    module_words::Help(select_texts::Help);
    return 0;
  }
  if (nb_arg < 2 || !module_words::Sub_Is(args[1], "set", 3)) return 0;
  if (!Script_Arg_Check(select_texts::Usage_Set, nb_arg, 3)) return 0;

  std::vector<Vorlan_2D_Frame*> frames(Frames_Max, nullptr);
  const int found = Fct_Match_Template_Frame(Str_Strip_Quotes(args[0]), Frames_Max, frames.data());
  if (found <= 0) return 0;
  const Change change = Change_Of(args[2]);
  for (int i = 0; i < found && i < Frames_Max; ++i)
    if (frames[i] != nullptr) Select_Frame(frames[i], change);
  (void)Fct_Update(UPDATE_SELECTION_2D, Broadcast_Target::Current(), nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_2D_PHASES, nullptr, nullptr, nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  if (names != nullptr) *names = Names;
  return int(sizeof Names / sizeof Names[0]);
}

// The names are told apart by one letter after their common part, as the
// other system modules do; anything else is not ours.
VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, select_texts::Trace_Variable, name != nullptr ? name : "");
  if (name == nullptr) return nullptr;
  void* storage = nullptr;
  Var_Type kind = Var_Float;
  static constexpr char Frame_Prefix[] = "$SELECT_FRM_";
  static constexpr char GLI_Prefix[] = "$SELECT_GLI_M";
  if (std::strncmp(name, Frame_Prefix, sizeof Frame_Prefix - 1) == 0) {
    if (name[sizeof Frame_Prefix - 1] == 'N') {
      storage = &select_state::Frame_Nb;
      kind = Var_Unsigned | Var_Short | Var_Read_Only;
    }
  } else if (std::strncmp(name, GLI_Prefix, sizeof GLI_Prefix - 1) == 0) {
    const char letter = name[sizeof GLI_Prefix - 1];
    if (letter == 'I') storage = &select_state::GLI_Min;
    if (letter == 'A') storage = &select_state::GLI_Max;
  }
  if (storage == nullptr) return nullptr;
  if (count != nullptr) *count = 1;
  if (type != nullptr) *type = kind;
  if (callback != nullptr) *callback = nullptr;
  return storage;
}
