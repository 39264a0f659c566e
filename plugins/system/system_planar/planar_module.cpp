// The 2D database module: registers the $DB_2D_* variables over the model's
// storage (the root of the 2D tree, the file list and the table of tree
// levels that "2D: tree" builds from class names), and saves that table when
// it differs from the start-up one.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/model/database.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/root_2d.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_planar_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/tree_levels.h"
#include "plugins/system/system_planar/planar_texts.h"
#include "support/utilcore/messages.h"

namespace {

const tree_levels::Dim_Texts kTexts = {"2D", "2D_script", "DB_2D_Tree_Insert", "DB_2D_Tree_Id",
                                       "Database has %d registered class"};

const char* const kHelp[] = {
    STYLE_BOLD STYLE_WHITE "------ 2D Database -------------",
    STYLE_BLUE " 2D: list",
    STYLE_BLUE " 2D: tree [str_1 ... str_n]",
    STYLE_BLUE " 2D: stool",
    STYLE_BLUE " 2D: update",
};

// The levels the module starts with; a tree equal to them is not saved.
const char* const kDefault[] = {"Study", "Series", "Acquisition"};

// The tree, the file list, the root and the index are the model's; the
// variables hand out its storage.
tree_levels::Database_Module<Class_2D_Insert_Fct, Vorlan_2D, Vorlan_2D_Root, Vorlan_2D_File, Database_2D_Store> Db(
    kTexts, &Class_Frame_Insert, {&Database_2D_Stool, &Database_2D_Tree_Generate, &Database_2D_Free},
    "2D: tree \"Study\" \"Series\" \"Acquisition\" ", Model_2D_Store());
std::uint8_t Global_Refresh = 0;

// True when the levels are the start-up ones: three class levels named as
// the defaults, then the frames. A level of no known class counts as equal.
bool Tree_Is_Default() {
  if (Db.tree.nb != 4) return false;
  for (int i = 0; i < 3; ++i) {
    const char* name = Db.classes.Name_Of(Db.tree.pt[i]);
    if (name != nullptr && std::strcmp(name, kDefault[i]) != 0) return false;
  }
  return true;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(planar_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return "2D"; }
VORLAN_PLUGIN_ENTRY int Init() { return Db.Init(); }
VORLAN_PLUGIN_ENTRY int Exit() { return Db.Exit(); }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  const int result = Db.Parse(nb_arg, args, kHelp, int(sizeof kHelp / sizeof kHelp[0]));
  return result >= 0 ? result : 0;
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  if (Tree_Is_Default()) return -1;
  if (file == nullptr) return 1;
  std::fputs("; --- Define the Database tree configuration ---\n", file);
  std::fputs("; 2D: tree class_name ...   (default: \"Study\" \"Series\" \"Acquisition\")\n", file);
  std::fputs("2D: tree ", file);
  for (std::uint32_t i = 0; i < Db.tree.nb; ++i) {
    const char* name = Db.classes.Name_Of(Db.tree.pt[i]);
    if (name != nullptr) std::fprintf(file, "\"%s\" ", name);
  }
  std::fputs("\n", file);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  Db.Vars({}, {{var_names::DB_2D_GLOBAL_REFRESH, &Global_Refresh, 0x8010, 1}});
  return Db.Variable_Register(names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return Db.Variable_Get(name, count, type, callback);
}
