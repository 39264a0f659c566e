// What the 1D, 2D and 3D database modules share: the class tables the host
// hands them, their table of tree levels built from class names by the
// "tree" command (with an instance number per level), the "list", "stool"
// and "update" sub-commands, the variables every database registers, and
// Init and Exit. Each module adds only what is its own.
//
// The level table holds the database's own builder type `Fct` (the core
// reads it through that type); the class tables hold the host's generic
// Entry_Class_Insert, which is only compared, never called, here.
//
// Ownership: the four class arrays are allocated and freed by the host; the
// level tables, the files of the file list and the root live in the
// database's store (the model's for 2D) and are freed by
// Database_Module::Exit.
// Threads: the GUI thread (start-up, Init, script lines, Exit).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "core/model/broadcast.h"
#include "core/model/database_store.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_words.h"
#include "support/utilcore/memory_error.h"

namespace tree_levels {

// The texts and names that tell the three databases apart.
struct Dim_Texts {
  const char* word;          // "2D": help lines, Init/Exit traces, Init memory source
  const char* script_source; // "2D_script": memory source of the "tree" command
  const char* var_insert;    // "DB_2D_Tree_Insert"
  const char* var_id;        // "DB_2D_Tree_Id"
  const char* list_count;    // count line of "list", one %d
};

// The class tables, filled by the host before Init. Layout matters: the
// host writes each array pointer through the variable's storage address.
struct Class_Tables {
  std::uint32_t nb = 0;
  Entry_Class_Insert* insert = nullptr;
  Entry_Class_Register* reg = nullptr;
  Entry_Ctrl_Register* ctrl = nullptr;
  Entry_Class_Status* status = nullptr;

  // The name of class i (Class_Register with NULL); NULL when the class has
  // no Register or no insert entry (such classes are skipped by "tree").
  const char* Name(std::uint32_t i) const;
  // The name of the class whose insert entry is `fct`; NULL when none is.
  const char* Name_Of(Entry_Class_Insert fct) const;
};

// [any thread] The name of variable `suffix` of database `dim` ("$DB_2D_"
// followed by the suffix) in `out`; answers out.
char* Var_Name(char* out, std::size_t size, const char* word, const char* suffix);

// [gui thread] Removes the quotes of `name` in place, then answers the index
// of the first usable class named exactly so (case kept), with the traces of
// the walk; -1 after the warning "Unable to locate <word> class".
int Find_Class(const Class_Tables& classes, char* name, const Dim_Texts& texts);

// What the shared parts call in the module's own database of the core.
struct Database_Ops {
  void (*stool)(int level);
  int (*generate)();
  void (*free_tree)();  // deletes the root and clears the root variable
};

// [gui thread] "list", "stool" and "update" with their argument checks:
// 1 carried out, 0 refused (usage shown), -1 when args[0] is none of them.
int Common_Command(int nb_arg, char** args, const Class_Tables& classes, const Dim_Texts& texts,
                   const Database_Ops& ops);

// [gui thread] The "System <word>: Init" / "System <word>: Exit" traces
// (level 11, only while tracing).
void Init_Trace(const Dim_Texts& texts);
// [gui thread] Runs one of the module's own script lines; its result.
int Run_Line(const char* line);
void Exit_Trace(const Dim_Texts& texts);

// The table of tree levels: one builder and one instance number per level
// (the model's type, since the 2D database's table is the model's).
template <class Fct>
using Tree_Table = Tree_Level_Table<Fct>;

// The storage of a database that keeps its own (1D); the 2D and 3D
// databases' are the model's (Model_2D_Store, Model_3D_Store).
template <class Fct, class Node, class File>
using Module_Store = Database_Store<Fct, Node, File>;

// [gui thread] The "tree" command: replaces the levels by the named classes
// (quotes removed in place, unknown names warned about and skipped), then
// the leaf level. 1; 0 after a memory report, the table as far as it got.
template <class Fct>
int Tree_Set(Tree_Table<Fct>& tree, const Class_Tables& classes, Fct leaf, int nb_names, char** names,
             const char* source, const Dim_Texts& texts);

template <class Fct>
int Tree_Set(Tree_Table<Fct>& tree, const Class_Tables& classes, Fct leaf, int nb_names, char** names,
             const char* source, const Dim_Texts& texts) {
  tree.Clear();
  for (int i = 0; i < nb_names; ++i) {
    const int found = Find_Class(classes, names[i], texts);
    if (found < 0) continue;
    // The class table is generic; every class of this dimension was built
    // with the database's own builder signature (void (*)() is the neutral
    // function type a cast passes through).
    const Fct fct = reinterpret_cast<Fct>(reinterpret_cast<void (*)()>(classes.insert[found]));
    if (!tree.Append(fct, tree.Uses(fct), source, texts.var_insert, texts.var_id)) return 0;
  }
  return tree.Append(leaf, 0, source, texts.var_insert, texts.var_id);
}

// The state and the entry-point bodies of one database module. `Node` is
// the database's node type (the root variable holds a Node*), `Root` the
// root class made at Init, `File` the type of the file list, `Store` where
// the tree, the file list, the root and the index live (the variables hand
// out its addresses).
template <class Fct, class Node, class Root, class File, class Store = Module_Store<Fct, Node, File>>
class Database_Module {
 public:
  // `init_line`: the script line Init runs last (NULL for none).
  Database_Module(const Dim_Texts& texts, Fct leaf, Database_Ops ops, const char* init_line, Store& store)
      : tree(store.tree),
        file_nb(store.file_nb),
        file_pt(store.file_pt),
        root(store.root),
        index(store.index),
        store_(store),
        texts_(texts),
        leaf_(leaf),
        ops_(ops),
        init_line_(init_line) {}
  Database_Module(const Database_Module&) = delete;
  Database_Module& operator=(const Database_Module&) = delete;

  Class_Tables classes;
  Tree_Table<Fct>& tree;
  std::uint32_t& file_nb;
  File**& file_pt;
  Node*& root;
  std::uint32_t& index;

  const Dim_Texts& Texts() const { return texts_; }

  // The variables, in registration order: the class, tree and file
  // entries, then `middle`, the root and the index, then `tail`. Built once;
  // `middle` and `tail` hold at most 2 entries each.
  void Vars(std::initializer_list<module_words::Var_Entry> middle,
            std::initializer_list<module_words::Var_Entry> tail) {
    if (var_nb_ > 0) return;
    static const char* const kHead[] = {"CLASS_NB", "CLASS_INSERT", "CLASS_REGISTER", "CLASS_CTRL_REGISTER",
                                        "CLASS_STATUS", "TREE_NB", "TREE_ID", "TREE_PT", "TREE_CTRL_REGISTER",
                                        "FILE_NB", "FILE_PT"};
    void* const head_address[] = {&classes.nb,    &classes.insert, &classes.reg, &classes.ctrl,
                                  &classes.status, &tree.nb,       &tree.id,     &tree.pt,
                                  &tree.ctrl,     &file_nb,        &file_pt};
    const std::uint32_t* const head_count[] = {nullptr, &classes.nb, &classes.nb, &classes.nb, &classes.nb, nullptr,
                                               &tree.nb, &tree.nb,   &tree.nb,    nullptr,     &file_nb};
    for (int i = 0; i < 11; ++i) {
      const bool array = head_count[i] != nullptr;
      const Var_Type type = i == 10 ? 0x6000 : array ? 0x6001 : 0x8040;
      Add(kHead[i], head_address[i], type, array ? 0 : 1, head_count[i]);
    }
    for (const module_words::Var_Entry& e : middle) vars_[var_nb_++] = e;
    Add("ROOT_PT", &root, 0x2000, 1, nullptr);
    Add("INDEX", &index, 0x8041, 1, nullptr);
    for (const module_words::Var_Entry& e : tail) vars_[var_nb_++] = e;
    for (int i = 0; i < var_nb_; ++i) names_[i] = const_cast<char*>(vars_[i].name);
  }
  int Variable_Register(char*** names) {
    if (names != nullptr) *names = names_;
    return var_nb_;
  }
  void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
    return module_words::Get(vars_, var_nb_, name, count, type, callback);
  }

  // Init: a fresh root, the leaf level, a rebuild, then the init line.
  int Init() {
    Init_Trace(texts_);
    Node* fresh = new (std::nothrow) Root();
    if (fresh == nullptr) {
      MEMORY_ERROR_NEW();
      return 0;
    }
    delete root;
    root = fresh;
    tree.Clear();
    if (!tree.Append(leaf_, 0, texts_.word, texts_.var_insert, texts_.var_id)) return 0;
    (void)ops_.generate();
    if (init_line_ != nullptr) (void)Run_Line(init_line_);
    return 1;
  }

  // Exit: the level tables, the tree (before the files whose data its nodes
  // show), `other_files` (the module's further lists), then the file list.
  // The class tables are the host's: it frees them after every Exit.
  int Exit(void (*other_files)() = nullptr) {
    Exit_Trace(texts_);
    tree.Free();
    if (ops_.free_tree != nullptr) ops_.free_tree();
    Node* left = root;  // still set when the variable could not be reached
    root = nullptr;
    delete left;
    if (other_files != nullptr) other_files();
    store_.Files_Free();
    return 1;
  }

  // Help, "list", "stool", "update" and "tree": the answer, or -1 when the
  // line is none of them.
  int Parse(int nb_arg, char** args, const char* const* help, int help_nb) {
    if (module_words::Is_Help(nb_arg, args)) {
      module_words::Help(help, help_nb);
      return 0;
    }
    const int common = Common_Command(nb_arg, args, classes, texts_, ops_);
    if (common >= 0) return common;
    if (!module_words::Sub_Is(args[0], "tree", 3)) return -1;
    if (!Tree_Set(tree, classes, leaf_, nb_arg - 1, args + 1, texts_.script_source, texts_)) return 0;
    (void)ops_.generate();
    Fct_Update(UPDATE_MENU_MODES, nullptr, nullptr, nullptr);
    return 1;
  }

 private:
  void Add(const char* suffix, void* address, Var_Type type, int count, const std::uint32_t* count_of) {
    char* name = Var_Name(name_text_[var_nb_], sizeof name_text_[0], texts_.word, suffix);
    vars_[var_nb_++] = {name, address, type, count, count_of};
  }

  static constexpr int kVarMax = 17;
  Store& store_;
  const Dim_Texts& texts_;
  Fct leaf_;
  Database_Ops ops_;
  const char* init_line_;
  module_words::Var_Entry vars_[kVarMax] = {};
  char name_text_[kVarMax][32] = {};
  char* names_[kVarMax] = {};
  int var_nb_ = 0;
};

}  // namespace tree_levels
