// The 3D database module: registers the $DB_3D_* variables over the model's
// storage (the root of the 3D tree, its table of tree levels and the list of
// geometry files), owns the list of surfaces made from labels, and exports or deletes surfaces by a
// template of their names.
#include <cstdint>

#include "core/geometry/database_3d.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/tree_3d.h"
#include "core/model/broadcast.h"
#include "core/services/geometry_export.h"
#include "core/services/name_templates.h"
#include "core/services/script_checks.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_scene_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/common/tree_levels.h"
#include "plugins/system/system_scene/scene_texts.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

constexpr int kMatchMax = 500;

const tree_levels::Dim_Texts kTexts = {"3D", "3D_script", "DB_3D_Tree_Insert", "DB_3D_Tree_Id",
                                       "3D Database has %d registered class"};

// The tree, the file list, the root and the index are the model's; the
// variables hand out its storage. Without class levels the geometries hang
// directly under the root.
using Module =
    tree_levels::Database_Module<Class_3D_Insert_Fct, Vorlan_3D, Vorlan_3D_Root, Vorlan_3D_File, Database_3D_Store>;
Module Db(kTexts, &Class_3D_Geom_Insert, {&Database_3D_Stool, &Database_3D_Tree_Generate, &Database_3D_Free},
          "3D: tree ", Model_3D_Store());

// An empty value comes as NULL from the script engine.
const char* Text(const char* arg) { return arg != nullptr ? arg : ""; }

int Surface_Delete(char* arg) {
  const char* pattern = Text(Str_Strip_Quotes(arg));
  Vorlan_3D_Geom* found[kMatchMax];
  const int n = Fct_Match_Template_Geom(pattern, kMatchMax, found);
  if (n <= 0) {
    Error_Fct(hwnd, Level_Warning, scene_texts::Warning_No_Surface, pattern);
    return 0;
  }
  for (int i = 0; i < n && i < kMatchMax; ++i) {
    Vorlan_3D* parent = found[i]->Parent_Get_Pt();
    if (parent != nullptr) parent->Child_Delete(found[i]);
  }
  Fct_Update(UPDATE_TREE_3D, nullptr, nullptr, nullptr);
  return 1;
}

// "t_surf write format file_name" and "t_surf delete"; -1 when args[1] is
// neither action.
int Surface_Command(int nb_arg, char** args) {
  if (nb_arg < 2) return -1;
  if (module_words::Sub_Is(args[1], "write", 4)) {
    if (!Script_Arg_Check(scene_texts::Usage_Write, nb_arg, 4)) return 0;
    const char* pattern = Text(Str_Strip_Quotes(args[0]));
    const char* format = Text(Str_Strip_Quotes(args[2]));
    const char* path = Text(Str_Strip_Quotes(args[3]));
    // The export reports its own failures; the command itself was carried out.
    (void)Fct_Geom_Write_Template(pattern, format, path);
    return 1;
  }
  if (module_words::Sub_Is(args[1], "delete", 4)) {
    if (!Script_Arg_Check(scene_texts::Usage_Delete, nb_arg, 2)) return 0;
    return Surface_Delete(args[0]);
  }
  return -1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(scene_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return "3D"; }

VORLAN_PLUGIN_ENTRY int Init() { return Db.Init(); }
VORLAN_PLUGIN_ENTRY int Exit() {
  return Db.Exit([] { Model_3D_Store().Tags_Free(); });
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  const int result = Db.Parse(nb_arg, args, scene_texts::Help_Lines,
                              int(sizeof scene_texts::Help_Lines / sizeof scene_texts::Help_Lines[0]));
  if (result >= 0) return result;
  const int surface = Surface_Command(nb_arg, args);
  return surface >= 0 ? surface : 0;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  // The surfaces made from labels, added to the tree after the files: the
  // model's list too.
  Database_3D_Store& store = Model_3D_Store();
  Db.Vars({{var_names::DB_3D_TAG_NB, &store.tag_nb, 0x8040, 1},
           {var_names::DB_3D_TAG_PT, &store.tag_pt, 0x6000, 0, &store.tag_nb}},
          {});
  return Db.Variable_Register(names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return Db.Variable_Get(name, count, type, callback);
}
