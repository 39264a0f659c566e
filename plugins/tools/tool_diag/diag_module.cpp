// The debug views tool: no panel, the "Debug:" command and Alt keys that
// put false-colour views of a frame's working buffers in place of its
// normal grey or label display (logic/diag_views.*), in every 2D frame.
#include <cstdint>
#include <cstdio>

#include "core/model/broadcast.h"
#include "core/model/database.h"
#include "core/services/script_engine.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_diag/diag_texts.h"
#include "plugins/tools/tool_diag/logic/diag_views.h"
#include "support/utilcore/messages.h"

namespace {

using module_words::Sub_Is;

// The display-update callback kinds the tool claims (Update_GLI, Update_TAG).
constexpr int Kinds = 0x60;
// Indexes into the counters of Callback_Get_ID and also bit numbers in Kinds: (1 << 5) | (1 << 6)
// = 0x60. The three constants must change together.
constexpr int Kind_GLI = 5, Kind_TAG = 6;

// Update_Labels goes with the TAG views and Update_Grey with the GLI views; the matching one makes
// frames rebuild the display whose callback changed.
constexpr Update_Word Update_Labels{0x8000000ull};
constexpr Update_Word Update_Grey{0x4000000ull};
constexpr Redraw_Word Redraw_All_2D{0xFFFFFFFull};
constexpr Redraw_Word Redraw_Frames{0xFFFFE00ull};

// Filled by Callback_Get_ID and read by Apply; they select the entry of each frame's callback
// array that belongs to this tool.
std::uint16_t Slot_GLI = 0, Slot_TAG = 0;

// The action of a state word (on, off, toggle; two letters); false for
// another word.
bool Action_Of(const char* word, diag::Action* action) {
  // The action is written only on a match, so the caller must not read it after a false result.
  if (Sub_Is(word, "on", 2)) *action = diag::Action::Set;
  else if (Sub_Is(word, "off", 2)) *action = diag::Action::Reset;
  else if (Sub_Is(word, "toggle", 2)) *action = diag::Action::Toggle;
  else return false;
  return true;
}

// The common end of the four view commands. A null view or an unknown state word changes nothing,
// and the caller still sends its update and redraw.
void Apply(diag::Kind kind, const char* state, Frame_Display_Fct view, const char* name) {
  diag::Action action;
  if (view == nullptr || !Action_Of(state, &action)) return;
  (void)diag::Change_Callback(kind, action, kind == diag::Kind::GLI ? Slot_GLI : Slot_TAG, view, name);
}

// Returns 1 for a wrong count as well, since the command word itself was recognised.
int Sub_WS(int nb_arg, char** args) {
  if (!tool_frame::Count_Is(diag_texts::Usage_WS, nb_arg, 2)) return 1;
  Apply(diag::Kind::TAG, args[1], diag::Class_Frame_Debug_WS, diag_texts::View_WS);
  (void)Fct_Update(Update_Labels, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(Redraw_All_2D, nullptr, nullptr, nullptr);
  return 1;
}

// Takes a step digit and a state word; the four views differ in the label buffer they read.
int Sub_Merge(int nb_arg, char** args) {
  if (!tool_frame::Count_Is(diag_texts::Usage_Merge, nb_arg, 3)) return 1;
  static constexpr Frame_Display_Fct Views[4] = {diag::Class_Frame_Debug_Merge_1, diag::Class_Frame_Debug_Merge_2,
                                                 diag::Class_Frame_Debug_Merge_3, diag::Class_Frame_Debug_Merge_4};
  // Only the first character counts: "1" gives 0 and "4" gives 3, while "0" gives -1 and "5" gives
  // 4, both outside the table.
  const int step = args[1][0] - '1';
  const bool known = step >= 0 && step < 4;
  // Both tables are indexed only for a known step; otherwise the null view makes Apply do nothing.
  Apply(diag::Kind::TAG, args[2], known ? Views[step] : nullptr, known ? diag_texts::View_Merge[step] : "");
  (void)Fct_Update(Update_Labels, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(Redraw_Frames, nullptr, nullptr, nullptr);
  return 1;
}

int Sub_Filter(int nb_arg, char** args) {
  if (!tool_frame::Count_Is(diag_texts::Usage_Filter, nb_arg, 2)) return 1;
  // A grey view, so it takes the GLI slot and replaces whichever gradient view was there.
  Apply(diag::Kind::GLI, args[1], diag::Class_Frame_Debug_Filter, diag_texts::View_Filter);
  (void)Fct_Update(Update_Grey, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(Redraw_Frames, nullptr, nullptr, nullptr);
  return 1;
}

int Sub_Gradient(int nb_arg, char** args) {
  if (!tool_frame::Count_Is(diag_texts::Usage_Gradient, nb_arg, 3)) return 1;
  Frame_Display_Fct view = nullptr;
  const char* name = "";
  // OR with 0x20 turns an ASCII capital into its small letter, so "Amp" and "amp" both give 'a'.
  // The rest of the word is not looked at.
  switch (args[1][0] | 0x20) {
    case 'a': view = diag::Class_Frame_Debug_Gradient_Amp, name = diag_texts::View_Amplitude; break;
    case 'x': view = diag::Class_Frame_Debug_Gradient_Dir_X, name = diag_texts::View_X; break;
    case 'y': view = diag::Class_Frame_Debug_Gradient_Dir_Y, name = diag_texts::View_Y; break;
    case 'z': view = diag::Class_Frame_Debug_Gradient_Dir_Z, name = diag_texts::View_Z; break;
    default: break;
  }
  // An unknown letter leaves the view null, which Apply ignores.
  Apply(diag::Kind::GLI, args[2], view, name);
  (void)Fct_Update(Update_Grey, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(Redraw_Frames, nullptr, nullptr, nullptr);
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(diag_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, diag_texts::Trace_Init);
  // The keys are bound by running ordinary script lines, so a key press ends up in Script_Parse
  // like a typed command.
  for (const char* line : diag_texts::Key_Lines) (void)Script_Read_Text(line);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, diag_texts::Trace_Exit);
  return 1;
}

// Has to run before a "Debug:" line installs a view, because Apply would otherwise use slot 0 for
// both kinds. The result tells the host which kinds are claimed.
VORLAN_PLUGIN_ENTRY int Callback_Get_ID(std::uint16_t* counters) {
  Slot_GLI = counters[Kind_GLI];
  Slot_TAG = counters[Kind_TAG];
  return Kinds;
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return diag_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, diag_texts::Trace_Parse, nb_arg);
  // Help comes before the command words are compared, and returns 0 like an unknown command.
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(diag_texts::Help);
    return 0;
  }
  if (Sub_Is(args[0], "database", 3)) {
    // Needs no view change, so no update or redraw follows.
    Database_2D_Stool(Level_Trace);
    return 1;
  }
  // Each handler checks its own argument count, as the commands take either two or three
  // arguments.
  if (Sub_Is(args[0], "ws", 2)) return Sub_WS(nb_arg, args);
  if (Sub_Is(args[0], "merge", 3)) return Sub_Merge(nb_arg, args);
  if (Sub_Is(args[0], "filter", 3)) return Sub_Filter(nb_arg, args);
  if (Sub_Is(args[0], "gradient", 3)) return Sub_Gradient(nb_arg, args);
  return 0;
}
