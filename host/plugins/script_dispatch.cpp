// Script dispatch: a command word goes to the modules in category order, then
// to the host's own words; plus the script help and the help-page selector.
#include <strings.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "core/model/broadcast.h"
#include "core/services/help_pages.h"
#include "core/services/script_engine.h"
#include "core/services/script_macros.h"
#include "core/services/script_vars.h"
#include "host/plugins/plugin_host.h"
#include "host/plugins/plugins_texts.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"


namespace {


// Compares at most n characters without regard to case, so n sets the shortest accepted
// abbreviation. With "sleep" and 4, both "SLEE" and "sleeping" match, while "sle" fails at its
// terminator. A null text never matches.
bool Starts(const char* text, const char* prefix, std::size_t n) {
  return text != nullptr && strncasecmp(text, prefix, n) == 0;
}

// The longest wait a "sleep" line may ask for; beyond it the value is bad
// input rather than a delay.
constexpr double Sleep_Max_Ms = 2147483647.0;

// Blocks the calling thread for the given number of seconds. A missing argument, or one that atof
// cannot read, counts as 0.
int Builtin_Sleep(int nb_arg, char** args) {
  double seconds = (nb_arg > 0 && args[0] != nullptr) ? std::atof(args[0]) : 0.0;
  // Going through float rounds long delays: 40000.001 seconds is 40000001 ms, but floats of that
  // size are 4 apart, so the wait becomes 40000000 ms.
  const float ms_float = static_cast<float>(seconds * 1000.0);
  // NaN has to be replaced before the range checks, since it compares false with both limits and
  // would reach the cast to long, where its conversion is undefined.
  double ms = std::isnan(ms_float) ? 0.0 : static_cast<double>(ms_float);
  if (ms < 0.0) ms = 0.0;
  // The cap must come before the cast, because converting an infinite or too large double to long
  // is undefined.
  if (ms > Sleep_Max_Ms) ms = Sleep_Max_Ms;
  const long whole = static_cast<long>(ms);
  if (Main_Script_Hooks().sleep_ms != nullptr) {
    Main_Script_Hooks().sleep_ms(whole);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(whole));
  }
  return 1;
}

// A first argument starting with "@" is echoed as the replacement of that macro, and further
// arguments are then ignored. Otherwise the words are joined, each followed by a space.
int Builtin_Echo(int nb_arg, char** args) {
  if (nb_arg > 0 && args[0] != nullptr && args[0][0] == '@') {
    Script_Macro_Stool(Level_Report, Script_Macro_Replacement(args[0]), 0);
  } else {
    std::string text;
    for (int i = 0; i < nb_arg; ++i) {
      // The quotes are stripped in a copy because the edit happens in place and the caller's
      // arguments must stay as they were. Appending through c_str() takes the text only up to its
      // first terminator.
      std::string word = args[i] != nullptr ? args[i] : "";
      (void)Str_Strip_Quotes(word.data());
      text += word.c_str();
      text += ' ';
    }
    Error_Fct(hwnd, Level_Report, "%s", text.c_str());
  }
  Error_Fct(hwnd, Level_Trace_3, plugins_texts::Out_Script_Dispatch_Echo);
  return 1;
}

// Integer-like module variable as a flag: read and write by its type word.
long long Flag_Read(const void* storage, Var_Type type) {
  // The type bits are tested from wide to narrow, and a type with none of the three is read as one
  // signed byte.
  if (type & Var_Long) return *static_cast<const std::int64_t*>(storage);
  if (type & Var_Int) return *static_cast<const std::int32_t*>(storage);
  if (type & Var_Short) return *static_cast<const std::int16_t*>(storage);
  return *static_cast<const std::int8_t*>(storage);
}

// Must choose the same width as Flag_Read for the same type; a wider store would overwrite the
// memory behind the variable.
void Flag_Write(void* storage, Var_Type type, int value) {
  if (type & Var_Long) {
    *static_cast<std::int64_t*>(storage) = value;
  } else if (type & Var_Int) {
    *static_cast<std::int32_t*>(storage) = value;
  } else if (type & Var_Short) {
    *static_cast<std::int16_t*>(storage) = static_cast<std::int16_t>(value);
  } else {
    *static_cast<std::int8_t*>(storage) = static_cast<std::int8_t>(value);
  }
}

// A bare "float" flips the flag. "float on" with the flag set and "float off" with it clear change
// nothing, and then the callback is not run either. Returns 0 if the variable cannot be found.
int Main_Float(int nb_arg, char** args) {
  Var_Type type = 0;
  Var_Callback changed = nullptr;
  void* storage = Fct_Variable_Get(var_names::INTERFACE_FLOATING, nullptr, &type, &changed, 1);
  if (storage == nullptr) return 0;
  const bool floating = Flag_Read(storage, type) != 0;
  bool change = false;
  if (floating) {
    if (!(nb_arg == 2 && Starts(args[1], "on", 2))) {
      Flag_Write(storage, type, 0);
      change = true;
    }
  } else if (!(nb_arg >= 2 && Starts(args[1], "of", 2))) {
    Flag_Write(storage, type, 1);
    change = true;
  }
  // Runs after the write, so the callback sees the new value.
  if (change && changed != nullptr) changed();
  return 1;
}

// The help request of every command word: no argument, a first argument
// beginning with "hel" (with case), or the single argument "?".
bool Help_Asked(int nb_arg, char** args) {
  if (nb_arg <= 0 || args == nullptr || args[0] == nullptr) return true;
  return std::strncmp(args[0], "hel", 3) == 0 || (nb_arg == 1 && std::strcmp(args[0], "?") == 0);
}

// Answers 0 for a help request and 1 otherwise, except that "float" gives the result of
// Main_Float. Past the help test, args[0] is known not to be null.
int Builtin_Main(int nb_arg, char** args) {
  if (Help_Asked(nb_arg, args)) {
    Error_Fct(hwnd, Level_Thread, plugins_texts::Main_Commands);
    Error_Fct(hwnd, Level_Thread, plugins_texts::Main_Float_On_Off);
    Error_Fct(hwnd, Level_Thread, plugins_texts::Main_Tool_Tool_Name);
    Error_Fct(hwnd, Level_Thread, plugins_texts::Main_T_Window_Module_Module_Name);
    return 0;
  }
  if (Starts(args[0], "flo", 3)) return Main_Float(nb_arg, args);
  if (Starts(args[0], "tool", 4)) {
    if (Main_Script_Hooks().tools_line != nullptr && Main_Script_Hooks().tools_line(nb_arg, args) != 0)
      (void)Fct_Redraw(REDRAW_ALL, nullptr, nullptr, nullptr);
    return 1;
  }
  // The word may also come second, because the usage line allows a window before it. The hook gets
  // the whole argument list in both cases and has to tell them apart.
  if (Starts(args[0], "modu", 4) || (nb_arg >= 2 && Starts(args[1], "modu", 4))) {
    if (Main_Script_Hooks().modes_line != nullptr && Main_Script_Hooks().modes_line(nb_arg, args) != 0)
      (void)Fct_Redraw(REDRAW_ALL, nullptr, nullptr, nullptr);
    return 1;
  }
  Error_Fct(hwnd, Level_Trace_3, plugins_texts::Out_Script_Dispatch_Main);
  return 1;
}

void Trace_Line(const char* key, int nb_arg, char** args) {
  char text[1024];
  int used = std::snprintf(text, sizeof text, "cmd:\"%s\" arg:", key);
  // snprintf returns the length it wanted, not the length it wrote. With 1000 bytes used, an
  // argument of 50 characters brings used to 1051; the loop then stops before the remaining size
  // could wrap below zero.
  for (int i = 0; i < nb_arg && used >= 0 && static_cast<std::size_t>(used) < sizeof text; ++i)
    used += std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), " %s",
                          args[i] != nullptr ? args[i] : "");
  Error_Fct(hwnd, Level_Trace_1, plugins_texts::Script_Dispatch, text);
}

}  // namespace

// Modules are asked first, so they can claim a word before the host's own sleep, refresh, echo and
// main. A positive result means the line was taken; 0 covers errors, refusals and help.
int Script_Dispatch(char* key, int* nb_arg, char*** args) {
  int local_nb = 0;
  char** local_args = nullptr;
  // Without both pointers the line is treated as having no arguments, and the code below can
  // dereference them freely.
  if (nb_arg == nullptr || args == nullptr) {
    nb_arg = &local_nb;
    args = &local_args;
  }
  if (*args == nullptr) *nb_arg = 0;
  if (key == nullptr || key[0] == '\0') {
    Script_Error(key != nullptr ? key : "", *nb_arg, *args);
    return 0;
  }
  Error_Fct(hwnd, Level_Trace_3, plugins_texts::In_Script_Dispatch_Key_Nb_Arg, key, *nb_arg);
  if (Flag_Trace != 0) Trace_Line(key, *nb_arg, *args);

  bool offered = false;  // a module of this word saw the line
  for (int category = 0; category < Module_Category_Nb; ++category) {
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) {
      Module_Functions* module = Module_Vorlan_Pt[category][i];
      if (module->Script_Register == nullptr || module->Script_Parse == nullptr) continue;
      const char* word = module->Script_Register();
      if (word == nullptr) word = "";
      const std::size_t length = strnlen(word, 255);
      // Compares up to three letters, fewer if the module's word is shorter: "VR" is matched on
      // two, so "vrmode" reaches it as well. An empty word compares nothing and matches every key.
      if (strncasecmp(key, word, length < 3 ? length : 3) != 0) continue;
      offered = true;
      const int result = module->Script_Parse(*nb_arg, *args);
      // A negative answer ends the dispatch at once, with no further module or built-in word
      // tried. Zero passes the line on to the next module with a matching word.
      if (result < 0) return 0;
      if (result > 0) {
        Error_Fct(hwnd, Level_Trace_3, plugins_texts::Out_Script_Dispatch, word);
        return result;
      }
    }
  }

  if (Starts(key, "sleep", 4)) return Builtin_Sleep(*nb_arg, *args);
  if (Starts(key, "refresh", 4)) {
    (void)Fct_Redraw(REDRAW_ALL | REDRAW_IMMEDIATE, nullptr, nullptr, nullptr);
    return 1;
  }
  if (Starts(key, "echo", 4)) return Builtin_Echo(*nb_arg, *args);
  if (Starts(key, "main", 4)) return Builtin_Main(*nb_arg, *args);

  // A help request was answered by the help lines of the modules of its
  // word: each prints its own and answers 0, so that every module sharing
  // the word (the two headset modes share "VR") shows its part.
  if (offered && Help_Asked(*nb_arg, *args)) {
    Error_Fct(hwnd, Level_Trace_3, plugins_texts::Out_Script_Dispatch, key);
    return 0;
  }
  // A line nobody takes is a typing mistake or a word of a module that is
  // not loaded: either way the user is told, not left waiting.
  Script_Error(key, *nb_arg, *args);
  Error_Fct(hwnd, Level_Trace_3, plugins_texts::Out_Script_Dispatch_Unrecognized);
  return 0;
}

// Lists the words of the loaded modules by category, then the built-in commands and the syntax.
// Categories without modules get no heading.
void Main_Script_Help() {
  auto line = [](const char* text) { Error_Fct(hwnd, Level_Thread, "%s", text); };
  line("");
  for (int category = 0; category < Module_Category_Nb; ++category) {
    if (Module_Vorlan_Nb[category] == 0) continue;
    Error_Fct(hwnd, Level_Thread, plugins_texts::Commands, Module_Category_Name[category]);
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) {
      Module_Functions* module = Module_Vorlan_Pt[category][i];
      if (module->Script_Register == nullptr) continue;
      const char* word = module->Script_Register();
      Error_Fct(hwnd, Level_Thread, plugins_texts::Help_For_More_Help, word != nullptr ? word : "");
    }
    line("");
  }
  line(plugins_texts::Other_Commands);
  line(plugins_texts::Echo_Expresion_Evaluate_Expresion);
  line(plugins_texts::Refresh_Immediate_Refresh_Of_The_Screen);
  line(plugins_texts::Sleep_Delay_Sleep_For_Delay_Sec);
  line(plugins_texts::Main_Help_For_More_Help);
  line("");
  line(plugins_texts::Syntax_Control_Structures);
  line(plugins_texts::For_VAR_In_Val1);
  line(plugins_texts::Statement);
  line("");
  line(plugins_texts::If_Test);
  line(plugins_texts::Statement);
  line(plugins_texts::Else);
  line(plugins_texts::Statement);
  line("");
  line(plugins_texts::Syntax_Macors_Variables);
  line(plugins_texts::The_Character_Is_Used_To_Identify);
  line(plugins_texts::VAR_Assign_A_Value_To_The);
  line("");
  line(plugins_texts::The_Character_Is_Used_To_Identify_Macros);
  line(plugins_texts::MACRO_Statement_Assign_A_Value_To);
  line("");
  line("");
}

// Points the script engine's function pointers at the host's help, save and dispatch functions,
// and clears the current module.
int Main_Set_Script_Hooks() {
  Fct_Script_Dispatch_Help = &Main_Script_Help;
  Fct_Script_Dispatch_Save = &Main_Save_State;
  Fct_Script_Dispatch = &Script_Dispatch;
  Vorlan_Module_Cur = Module_Cur_None;
  return 1;
}

// Maps a menu number to a help page and, for the overview screen, an anchor in it. Numbers 40 and
// 50 share one target, and an unknown number opens nothing. The help_page hook, when set, replaces
// the viewer.
void Menu_Help(unsigned subject) {
  Error_Fct(hwnd, Level_Trace, plugins_texts::In_Menu_Help_Subject, static_cast<int>(subject));
  const char* page = nullptr;
  const char* anchor = nullptr;
  switch (subject) {
    case 10: page = "main_intro"; break;
    case 11: page = "main_file"; break;
    case 12: page = "main_undo"; break;
    case 13: page = "main_tools"; break;
    case 14: page = "main_modes"; break;
    case 20: page = "overview_screen"; anchor = "text_feedback"; break;
    case 30: page = "overview_screen"; anchor = "display_area"; break;
    case 40:
    case 50: page = "overview_screen"; anchor = "control_area"; break;
    default: return;
  }
  if (Main_Script_Hooks().help_page != nullptr) {
    Main_Script_Hooks().help_page(page, anchor);
  } else {
    (void)Fct_Help(page, anchor);  // a viewer that cannot start is reported with the page's address
  }
}
