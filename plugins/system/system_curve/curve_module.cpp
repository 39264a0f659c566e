// The 1D database module: owns the $DB_1D_* variables, the root of the 1D
// tree (curves) and the table of tree levels that "1D: tree" builds.
#include "core/model/database.h"
#include "core/model/tree_1d.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/tree_levels.h"
#include "plugins/system/system_curve/curve_texts.h"
#include "support/utilcore/messages.h"

namespace {

const tree_levels::Dim_Texts kTexts = {"1D", "1D_script", "DB_1D_Tree_Insert", "DB_1D_Tree_Id",
                                       "1D Database has %d registered class"};

// Script_Parse takes the number of lines from the array's size, so a line can be added here
// without changing a count elsewhere.
const char* const kHelp[] = {
    STYLE_BOLD STYLE_WHITE "------ 1D Database -------------",
    STYLE_BLUE " 1D: list",
    STYLE_BLUE " 1D: tree [str_1 ... str_n]",
    STYLE_BLUE " 1D: stool",
    STYLE_BLUE " 1D: update",
};

tree_levels::Module_Store<Class_1D_Insert_Fct, Vorlan_1D, Vorlan_1D_File> Store;
// Objects at namespace scope in one file are built in the order they are written, so kTexts and
// Store have to stay above Db, whose constructor is handed both.
tree_levels::Database_Module<Class_1D_Insert_Fct, Vorlan_1D, Vorlan_1D_Root, Vorlan_1D_File> Db(
    kTexts, &Class_1D_Data_Insert, {&Database_1D_Stool, &Database_1D_Tree_Generate, &Database_1D_Free}, nullptr,
    Store);

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(curve_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return "1D"; }
VORLAN_PLUGIN_ENTRY int Init() { return Db.Init(); }
VORLAN_PLUGIN_ENTRY int Exit() { return Db.Exit(); }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  // A negative result from Db.Parse does not reach the caller: it is turned into 0, while zero and
  // positive results pass unchanged.
  const int result = Db.Parse(nb_arg, args, kHelp, int(sizeof kHelp / sizeof kHelp[0]));
  return result >= 0 ? result : 0;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  // Vars runs first on each registration, here with two empty lists, and only then does Db hand
  // out the names.
  Db.Vars({}, {});
  return Db.Variable_Register(names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return Db.Variable_Get(name, count, type, callback);
}
