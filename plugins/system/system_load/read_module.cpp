// The "Read" module: the script word through which image, script and
// geometry files enter the program, the variables naming the default places
// and extensions, and the crash journal rewritten on update bit 0x200.
#include <cstdint>
#include <string>

#include "core/model/change_words.h"
#include "core/services/read_clock.h"
#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_load/crash_journal.h"
#include "plugins/system/system_load/read_ahead.h"
#include "plugins/system/system_load/read_commands.h"
#include "plugins/system/system_load/read_geometry.h"
#include "plugins/system/system_load/read_names.h"
#include "plugins/system/system_load/read_state.h"
#include "plugins/system/system_load/read_texts.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/cursors.h"

namespace {

using module_words::Sub_Is;
using read_names::Unquoted;

// 0 is returned only when the argument check fails. args[0] is the sub-command's own word, so the
// one value sits in args[1]. A text that could not be stored still gives 1.
int Startup_Command(int nb_arg, char** args) {
  if (!Script_Arg_Check(read_texts::Help_Startup, nb_arg, 2)) return 0;
  (void)read_state::Set_Text(&read_state::Startup_Script, Unquoted(args[1]).c_str(), "Startup_Script");
  return 1;
}

int Scratch_Command(int nb_arg, char** args) {
  if (!Script_Arg_Check(read_texts::Help_Scratch, nb_arg, 2)) return 0;
  std::string folder;
  // A folder that Folder_Text refuses leaves the scratch folder unchanged, and the line still
  // returns 1.
  if (read_names::Folder_Text(args[1], &folder)) (void)Kest_Scratch_Dir_Set(folder.c_str());
  return 1;
}

int Script_Command(int nb_arg, char** args) {
  if (!Script_Arg_Check(read_texts::Help_Script, nb_arg, 2)) return 0;
  const std::string name = Unquoted(args[1]);
  Set_Curs_Wait(hwnd);
  Error_Fct(hwnd, Level_Thread, read_texts::Script_Reading, name.c_str());
  const int ran = Script_Read_File(name.c_str());
  Error_Fct(hwnd, Level_Thread, "%s", read_texts::Script_Done);
  // Set after the script has run, so the script's own folder replaces a default that a "path" line
  // inside it chose, while Read_Path keeps what that line gave. A script named without a folder
  // changes nothing here.
  if (ran) {
    const std::string folder = read_names::Split(name.c_str()).folder;
    if (!folder.empty()) (void)read_state::Set_Text(&read_state::Default_File_Path, folder.c_str(), "Default_File_Path");
  }
  Reset_Curs_Wait(hwnd);
  // 2 tells the caller that a script ran; one that could not be run gives 1, not the 0 of a
  // malformed line.
  return ran ? 2 : 1;
}

int Geom_Command(int nb_arg, char** args) {
  if (!Script_Arg_Check(read_texts::Help_Geom, nb_arg, 2)) return 0;
  // A file that could not be read was reported with its reason: the line
  // itself was right, so it is a failure and not a syntax error.
  return Read_Geom_Command(args[1]) ? 1 : -1;
}

int Patient_Command(int nb_arg, char** args) {
  if (!Script_Arg_Check(read_texts::Help_Patient, nb_arg, 2)) return 0;
  (void)read_state::Set_Text(&read_state::Read_Patient, Unquoted(args[1]).c_str(), "Read_Patient");
  return 1;
}

int Path_Command(int nb_arg, char** args) {
  if (!Script_Arg_Check(read_texts::Help_Path, nb_arg, 2)) return 0;
  std::string folder;
  // A refused folder leaves both defaults below as they were.
  if (!read_names::Folder_Text(args[1], &folder)) return 1;
  (void)read_state::Set_Text(&read_state::Default_File_Path, folder.c_str(), "Default_File_Path");
  (void)read_state::Set_Text(&read_state::Read_Path, folder.c_str(), "Read_Path");
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(read_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "System Read: Init");
  // Without its texts the module refuses to start, and read-ahead is not installed.
  if (read_state::Init_Texts() != 1) return 0;
  read_ahead::Install();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "System Read: Exit");
  // The reverse of the order in Init: read-ahead goes first, so that it is not left installed once
  // the texts are gone.
  read_ahead::Uninstall();
  read_state::Exit_Texts();
  return 1;
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return read_texts::Script_Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  // Tested before args[0] is read below. A help request returns 0, as an unknown word does at the
  // end.
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(read_texts::Help_Lines);
    return 0;
  }
  const char* sub = args[0];
  if (Sub_Is(sub, "image", 4) || Sub_Is(sub, "file", 4)) {
    // The scope lives until the return, so it spans the whole command. An image line inside a
    // script opens it within the one that the script branch holds.
    const Read_Clock_Scope clock;
    return Read_Image_Command(nb_arg, args);
  }
  if (Sub_Is(sub, "startup", 4)) return Startup_Command(nb_arg, args);
  if (Sub_Is(sub, "scratch", 4)) return Scratch_Command(nb_arg, args);
  if (Sub_Is(sub, "script", 4)) {
    // A script of read lines is one read, timed from this line.
    const Read_Clock_Scope clock;
    return Script_Command(nb_arg, args);
  }
  if (Sub_Is(sub, "geom", 4)) return Geom_Command(nb_arg, args);
  if (Sub_Is(sub, "patient", 4)) return Patient_Command(nb_arg, args);
  if (Sub_Is(sub, "path", 4)) return Path_Command(nb_arg, args);
  if (Sub_Is(sub, "offset", 4)) return Read_Offset_Command(nb_arg, args);
  return 0;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return UPDATE_FILES; }

VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) {
  // The word can carry other bits, so the one asked for in Update_Register is tested here. A
  // journal that could not be written does not change the result.
  if (word & UPDATE_FILES) (void)Crash_Journal_Write();
  return 1;
}

// Both variable entries pass on to read_state, which holds the texts that the commands above
// store.
VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) { return read_state::Variable_Register(names); }

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return read_state::Variable_Get(name, count, type, callback);
}
