// The host's side of the plug-in contract, as the start-up, the main loop and
// shutdown call it: loading the category folders, draw registration,
// initialisation step B (variables, class tables, callback numbers, sorting,
// Init), the variable registry, script dispatch, help and the state script.
//
// Everything here runs on the GUI thread unless a line says otherwise. The
// module tables themselves (Module_Vorlan_Pt, Module_Vorlan_Nb,
// Vorlan_Module_Cur) live in the core: core/model/module_tables.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/model/broadcast.h"
#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"
#include "platform/os/os_library.h"

// ---- Loading (plugin_load.cpp) ------------------------------------------

// Library handles per category, parallel to Module_Vorlan_Pt and reordered
// with it. Host-owned; closed by Main_Free_Modules.
extern Os_Library** Module_Library_Pt[Module_Category_Nb];

// [gui thread] The folder the "Pomu_<Category>/" folders are looked for in.
// Default (NULL or "" given): Os_Install_Dir(), i.e. $VORLAN_HOME or the
// executable's folder. Tests point it at a temporary install tree.
void Main_Module_Root_Set(const char* folder);
// [any thread] The folder in use, ending with '/'.
std::string Main_Module_Root();

// [gui thread] Loads every library of category 0-16 (file names sorted
// without regard to case), binds, registers. Answers the category's module
// count afterwards; 0 after a memory error (reported) or a bad category.
int Main_Load_Modules(int category);

// [gui thread] The contract handshake: 1 when the library answers this
// program's contract text and record size; otherwise the refusal is warned,
// naming `path`, and the caller closes the library and carries on.
int Main_Check_Contract(Os_Library* library, const char* path);

// [gui thread] Binds the 50 names into the zero-filled record; only symbols
// defined by the library itself are taken. 1 when `Register` was found.
int Main_Bind_Module(Os_Library* library, Module_Functions* module);

// [any thread] The module's display name (Register(0)), "" when it has none.
// The text belongs to the plug-in.
const char* Main_Module_Name(const Module_Functions* module);

// [gui thread] Traces the version listing of one category.
void Main_List_Versions(int category);

// [gui thread] At shutdown, after every module's Exit: closes every library,
// frees the records, the tables and the draw lists. Answers 1.
int Main_Free_Modules();

// ---- Draw registration and step B (plugin_init.cpp) -----------------------

// Per redraw bit: the modules drawn for it (malloc'd, registration order).
extern Module_Functions** Module_Draw_Pt[Redraw_Bit_Nb];
extern std::uint16_t Module_Draw_Nb[Redraw_Bit_Nb];

// The eight callback counters, indexed by kind (Callback_Kind).
extern std::uint16_t Callback_ID_Table[Callback_Kind_Nb];

// What step B calls that other parts of the program provide. Each may be
// NULL: that step is then skipped (traced).
struct Host_Init_Hooks {
  int (*dispatch_init)() = nullptr;   // the core's worker dispatcher and its mutex
  int (*create_windows)() = nullptr;  // configuration window and file browser
  Redraw_Pump_Fct redraw_pump = nullptr;  // stored in $FCT_REDRAW
};
// [gui thread] The step B table the running Host_Runtime lent (empty
// without one).
const Host_Init_Hooks& Main_Init_Hooks();

// [gui thread] Enters modules into the per-bit draw lists. Number of (module,
// bit) registrations; 0 after a memory error.
int Main_Register_Draw();

// [gui thread] Step B: dispatcher, variables, windows, class tables,
// $FCT_REDRAW, callback numbers, System sort, every Init. 1, or 0 after a
// memory error (start-up must end then).
int Main_Initialisation_B();

// [gui thread] Hands out one callback number of kind `kind` (0-6). 1 when a
// number was handed out, 0 when the kind is full (warned).
int Main_Assign_Callback(std::uint16_t* counters, int kind, const char* module, const char* kind_name,
                         int limit);

// [gui thread] Frees the class-table arrays step B handed to the database
// modules (Main_Free_Modules calls it). Answers 1.
int Main_Free_Class_Tables();

// [gui thread] Sorts a category by module key (Sort, else the name, else ""),
// byte order; the library handles move with the records.
void Main_Sort_Modules(int category);

// ---- Variable registry (variable_registry.cpp) ----------------------------

// [gui thread] Builds the core's Variable_Pt/Variable_Nb afresh (the old
// table is released first) from every module, sorts it, resolves each entry,
// installs Main_Var_Get. Of two modules registering one name, the lookup
// reaches the first in category order (warned). Answers 1.
int Main_Register_Variables();

// [gui thread] Fills *var_pt (NULL, or a malloc'd array it may grow; any
// entries it held are overwritten) with one entry per registered name, in
// category order, and installs Main_Var_Get. Answers the number of entries;
// 0 after a memory error. Nameless entries are left out (warned).
int Main_Collect_Variables(Script_Vars** var_pt);

// [gui thread] An integer module variable of any width by value; `fallback`
// when it is not registered.
long long Main_Var_Integer(const char* name, long long fallback);

// [any thread] Installed as Fct_Main_Var_Get: the owner's Variable_Get answer
// for `name`, or NULL.
void* Main_Var_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback);

// ---- Script dispatch, help, state script (script_dispatch.cpp, state_script.cpp)

// What the built-in "main" words and the state script use of later parts.
// Each may be NULL (then the line is handled with nothing to do / nothing is
// written).
struct Host_Script_Hooks {
  // Tools and Modes menus' line parsers: 1 when they changed something.
  int (*tools_line)(int nb_arg, char** args) = nullptr;
  int (*modes_line)(int nb_arg, char** args) = nullptr;
  // Writes the "main: tool ..." and "main: N module ..." lines.
  void (*save_current)(FILE* file) = nullptr;
  // Opens a help page (anchor may be NULL); NULL: the core's Fct_Help.
  void (*help_page)(const char* page, const char* anchor) = nullptr;
  // Waits; NULL: the thread sleeps for real.
  void (*sleep_ms)(long milliseconds) = nullptr;
  // Local time of the state script's "created:" line; NULL: std::time.
  std::time_t (*clock)() = nullptr;
};
// [any thread, read only] The script table the running Host_Runtime lent
// (empty without one).
const Host_Script_Hooks& Main_Script_Hooks();

// [gui thread] The tables step B and the script words read: the runtime
// lends its own for its life (NULL takes them back). The plug-in side of the
// host never owns a hook table, so it needs nothing of start-up.
void Main_Plugin_Hooks_Lend(const Host_Init_Hooks* init, const Host_Script_Hooks* script);

// [script thread] Installed as Fct_Script_Dispatch. >0 handled, 0 not.
int Script_Dispatch(char* key, int* nb_arg, char*** args);

// [script thread] Installed as Fct_Script_Dispatch_Help: the help at THREAD level.
void Main_Script_Help();

// [any thread] Installed as Fct_Script_Dispatch_Save: writes the state script
// to `path` (replaced only once complete). 1 written, 0 when it cannot be.
// Off the GUI thread the caller holds "Critical_Region" so modules are not
// changed under their Script_Save.
int Main_Save_State(const char* path);

// [gui thread] Installs the three hooks and sets Vorlan_Module_Cur to
// 0xFFFFFFFF. Answers 1.
int Main_Set_Script_Hooks();

// [gui thread] Opens the help page of `subject` (10-14, 20, 30, 40, 50).
void Menu_Help(unsigned subject);
