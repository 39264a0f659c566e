// The statement tree: statements added line by line until they complete,
// node helpers, and the deferred freeing of replaced macro trees.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/services/script_args.h"
#include "core/services/script_engine.h"
#include "core/services/script_internal.h"
#include "core/services/script_macros.h"
#include "core/services/services_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

// Builds a tree of statements from lines that arrive already split into tokens, and hands the tree
// back once it is complete. Read_Line finds where a line belongs and either opens a child node for
// a brace, for, if or else or appends a plain line; Climb then leaves the bodies that line
// finished. Cur_Branch keeps the place between calls, so an unfinished statement goes on with the
// next line, and null means starting afresh on Top_Statement. The other functions free trees, at
// once or, while Script_Run_Depth is above zero, when Script_Free_Retired is called.
Script_Statements* Cur_Branch = nullptr;
// Static storage, so only its contents may be freed: Clear_Top empties it with Script_Macro_Free,
// and Script_Node_Delete must not be given it.
Script_Statements Top_Statement = {};
// Borrowed pointer to the if that may still take an else. It outlives the call that completed the
// statement, because the else may come on a later line.
Script_Statements* Last_If = nullptr;
int Script_Run_Depth = 0;

namespace {

// Holds raw owning pointers: dropping an entry without Script_Node_Delete would leak its tree.
std::vector<Script_Statements*> Retired;

void Trace(const char* what) {
  if (Script_Trace_On(14)) Error_Fct(hwnd, Level_Trace_3, services_texts::Script_Read_Line_2, what);
}

// Depth-first search by address; the sought node is compared but not read.
bool Tree_Contains(const Script_Statements* root, const Script_Statements* node) {
  if (root == nullptr || node == nullptr) return false;
  if (root == node) return true;
  for (int i = 0; i < root->nb_lines; ++i)
    if (root->child != nullptr && Tree_Contains(root->child[i], node)) return true;
  // An else body hangs beside the child array, not in it, so it needs its own descent.
  return Tree_Contains(root->else_branch, node);
}

// A tree going away must not stay the place where lines are added.
void Forget(const Script_Statements* root) {
  // With Cur_Branch null, the next Read_Line clears Top_Statement and starts there.
  if (Tree_Contains(root, Cur_Branch)) Cur_Branch = nullptr;
  if (Tree_Contains(root, Last_If)) Last_If = nullptr;
}

// A line's command word and argument list that the caller hands over: the
// tree keeps them as they are instead of copies (left NULL once taken).
struct Handed_Over {
  // Addresses of the caller's own variables, so that taking a value can clear it there and leave
  // one owner. The word and the list are taken independently of each other.
  char** key;
  int* argc;
  char*** argv;
};

// Grows the four per-line arrays by one entry and fills it; false (node
// unchanged but for spare room) on a memory failure. With `given` whose
// word and list are exactly `key` and `argv`, they are taken instead of
// copied.
bool Add_Line(Script_Statements* node, const char* key, int argc, char** argv, Script_Statements* child,
              Handed_Over* given = nullptr) {
  // Each grown array is stored in the node at once, because realloc has already released the old
  // block. nb_lines rises last, so a failure midway leaves spare slots that the loops over
  // nb_lines do not reach.
  const int n = node->nb_lines + 1;
  const auto size = static_cast<std::size_t>(n);
  char** keys = static_cast<char**>(std::realloc(node->key, size * sizeof(char*)));
  if (keys == nullptr) return MEMORY_ERROR_REALLOC("Cur_Branch->key", n, sizeof(char*)), false;
  node->key = keys;
  auto* counts = static_cast<std::int32_t*>(std::realloc(node->nb_arg, size * sizeof(std::int32_t)));
  if (counts == nullptr) return MEMORY_ERROR_REALLOC("Cur_Branch->nb_arg", n, sizeof(std::int32_t)), false;
  node->nb_arg = counts;
  auto* args = static_cast<char***>(std::realloc(node->pt_arg, size * sizeof(char**)));
  if (args == nullptr) return MEMORY_ERROR_REALLOC("Cur_Branch->pt_arg", n, sizeof(char**)), false;
  node->pt_arg = args;
  auto* children = static_cast<Script_Statements**>(std::realloc(node->child, size * sizeof(Script_Statements*)));
  if (children == nullptr) return MEMORY_ERROR_REALLOC("Cur_Branch->child", n, sizeof(Script_Statements*)), false;
  node->child = children;

  // Ownership moves only if the pointers are still the caller's own. After an "else", Read_Line
  // has moved argv one token on, so the list no longer matches and the rest is copied.
  const bool take_key = given != nullptr && key != nullptr && key == *given->key;
  const bool take_args = given != nullptr && argc > 0 && argv == *given->argv && argc == *given->argc;
  char* key_copy = nullptr;
  if (key != nullptr && key[0] != '\0') {
    key_copy = take_key ? *given->key : Script_Copy(key, "Cur_Branch->key[Cur_Branch->nb_lines]");
    if (key_copy == nullptr) return false;
    if (take_key) *given->key = nullptr;
  }
  int count = 0;
  char** copy = nullptr;
  if (take_args) {
    // As a copy has them: an empty argument becomes NULL.
    for (int k = 0; k < argc; ++k)
      if (argv[k] != nullptr && argv[k][0] == '\0') {
        std::free(argv[k]);
        argv[k] = nullptr;
      }
    count = argc;
    copy = argv;
    *given->argv = nullptr;
    *given->argc = 0;
  } else if (argc > 0 && Arg_Insert_Copy(&count, &copy, 0, argc, argv) == 0) {
    // Frees the word whether copied or taken; a taken one is already null in the caller, so it is
    // not freed twice.
    std::free(key_copy);
    return false;
  }
  const int i = node->nb_lines;
  node->key[i] = key_copy;
  node->nb_arg[i] = count;
  node->pt_arg[i] = copy;
  node->child[i] = child;
  node->nb_lines = n;
  return true;
}

// A new node under Cur_Branch, on a line of its own, made the current
// branch; NULL (reported) when memory runs out or nesting goes too deep.
Script_Statements* Open_Child(std::uint8_t open) {
  // A node without a parent has depth 0, so a branch at depth 2 would get a child at depth 3. The
  // limit also bounds the recursion of Tree_Contains and Script_Node_Delete.
  if (Script_Node_Depth(Cur_Branch) + 1 > Script_Depth_Max) {
    Error_Fct(hwnd, Level_Thread, services_texts::Statements_Nested_Too_Deeply_Max, Script_Depth_Max);
    Script_File_Line_Pair();
    return nullptr;
  }
  Script_Statements* child = Script_Node_New("child");
  if (child == nullptr) return nullptr;
  // 0 for a brace block, which lasts until its "}"; 1 for a body that Climb leaves after one
  // statement.
  child->open = open;
  child->parent = Cur_Branch;
  if (!Add_Line(Cur_Branch, nullptr, 0, nullptr, child)) {
    // The child is not linked into the tree yet, so nothing else would free it.
    Script_Node_Delete(child);
    return nullptr;
  }
  Cur_Branch = child;
  return child;
}

// Index just past the ")" matching the "(" before `start`, parentheses
// counted on the first character of each token; argc when unmatched.
int Group_End(int argc, char** argv, int start) {
  // Starts at 1 for the "(" already passed. For "if ( ( a ) )" and start 2 the depth goes 2, 1, 0
  // and the answer is 5, the index of the closing token itself, which Copy_List takes as an
  // exclusive end.
  int depth = 1;
  for (int k = start; k < argc; ++k) {
    const char* t = argv[k];
    if (t == nullptr) continue;
    if (t[0] == '(') {
      ++depth;
    } else if (t[0] == ')' && --depth == 0) {
      return k;
    }
  }
  return argc;
}

// Copies argv[start] to argv[stop - 1]. An empty range succeeds with count 0 and a null list; on
// failure the outputs keep their old values.
bool Copy_List(char** argv, int start, int stop, std::int32_t* count, char*** list) {
  int n = 0;
  char** copy = nullptr;
  if (stop > start && Arg_Insert_Copy(&n, &copy, 0, stop - start, argv + start) == 0) return false;
  *count = n;
  *list = copy;
  return true;
}

// Climbs out of the bodies that the last statement completed, noting the
// nearest if that may still take an else; the node when it is complete.
Script_Statements* Climb() {
  Last_If = nullptr;
  while (Cur_Branch != nullptr && Cur_Branch->open != 0) {
    // The innermost if is met first, so in "if (a) if (b) x" an else goes to b. Once b has its
    // else, the next climb passes it and notes a.
    if (Last_If == nullptr && Cur_Branch->test_nb > 0 && Cur_Branch->else_branch == nullptr) Last_If = Cur_Branch;
    if (Cur_Branch->parent == nullptr) break;
    Cur_Branch = Cur_Branch->parent;
  }
  // Null while a brace block is still open, since its node has top 0.
  return Cur_Branch != nullptr && Cur_Branch->top != 0 ? Cur_Branch : nullptr;
}

void Clear_Top() {
  Script_Macro_Free(&Top_Statement);
  // May point into the contents just freed.
  Last_If = nullptr;
  Top_Statement.top = 1;
  Top_Statement.temporary = 1;
}

}  // namespace

Script_Statements* Script_Node_New(const char* var) {
  // Zeroed memory matters: Script_Macro_Free relies on null pointers and zero counts to free a
  // half-built node.
  auto* node = static_cast<Script_Statements*>(std::calloc(1, sizeof(Script_Statements)));
  if (node == nullptr) MEMORY_ERROR_CALLOC(var, 1, sizeof(Script_Statements));
  return node;
}

void Script_Node_Delete(Script_Statements* node) {
  if (node == nullptr) return;
  Script_Macro_Free(node);
  std::free(node);
}

void Script_Macro_Free(Script_Statements* node) {
  if (node == nullptr) return;
  // Nothing to free (the top statement is cleared twice a line).
  if (node->nb_lines == 0 && node->key == nullptr && node->nb_arg == nullptr && node->pt_arg == nullptr &&
      node->child == nullptr && node->for_var == nullptr && node->for_value == nullptr && node->for_nb == 0 &&
      node->test_arg == nullptr && node->test_nb == 0 && node->else_branch == nullptr)
    return;
  for (int i = 0; i < node->nb_lines; ++i) {
    if (node->key != nullptr) std::free(node->key[i]);
    if (node->pt_arg != nullptr) {
      int count = node->nb_arg != nullptr ? node->nb_arg[i] : 0;
      Arg_Free(&count, &node->pt_arg[i]);
    }
    if (node->child != nullptr) Script_Node_Delete(node->child[i]);
  }
  std::free(node->key);
  std::free(node->nb_arg);
  std::free(node->pt_arg);
  std::free(node->child);
  // The node itself may live on, as Top_Statement does, and Add_Line later calls realloc on these
  // pointers, which for null allocates anew.
  node->key = nullptr;
  node->nb_arg = nullptr;
  node->pt_arg = nullptr;
  node->child = nullptr;
  node->nb_lines = 0;
  std::free(node->for_var);
  node->for_var = nullptr;
  int count = node->for_nb;
  Arg_Free(&count, &node->for_value);
  node->for_nb = 0;
  count = node->test_nb;
  Arg_Free(&count, &node->test_arg);
  node->test_nb = 0;
  Script_Node_Delete(node->else_branch);
  node->else_branch = nullptr;
}

// Counts parent links. The parent of an else node is its if, so it lies one level deeper than that
// if.
int Script_Node_Depth(const Script_Statements* node) {
  int depth = 0;
  for (const Script_Statements* p = node != nullptr ? node->parent : nullptr; p != nullptr; p = p->parent) ++depth;
  return depth;
}

// Takes ownership of the tree. During a run it is only queued, as running statements may still be
// walking it.
void Script_Tree_Retire(Script_Statements* node) {
  if (node == nullptr) return;
  if (Script_Run_Depth > 0) {
    Retired.push_back(node);
    return;
  }
  // Must come before the delete, because Forget walks the tree.
  Forget(node);
  Script_Node_Delete(node);
}

// Does not check Script_Run_Depth, so call it only when no run is still using a queued tree.
void Script_Free_Retired() {
  std::vector<Script_Statements*> trees;
  trees.swap(Retired);
  for (Script_Statements* node : trees) {
    Forget(node);
    Script_Node_Delete(node);
  }
}

namespace {

// Null means that more lines are needed, that there was nothing to do, or that an error was met;
// otherwise the answer is the completed node or a macro's node.
Script_Statements* Read_Line(Script_Statements* node, const char* key, int argc, char** argv, Handed_Over* given) {
  if (Script_Trace_On(13)) Error_Fct(hwnd, Level_Trace_2, services_texts::In_Script_Read_Line_2);
  Script_Stool(11, "Script_Read_Line_2: a", key, argc, argv);
  if (argc < 0 || argv == nullptr) argc = 0;
  if (key != nullptr && key[0] == '\0') key = nullptr;

  if (Cur_Branch == nullptr) {
    Clear_Top();
    Cur_Branch = &Top_Statement;
  }
  // Goes round again only after an "else", whose remaining tokens are read as the start of its
  // body. A bare "else" leaves argc 0 and returns, and the next line supplies the body.
  for (;;) {
    if (node != nullptr) {
      Cur_Branch = node;
      node->top = 1;
      node->temporary = 0;
      node = nullptr;  // an "else" going round again is not a new definition
    } else if (Cur_Branch == &Top_Statement) {
      Top_Statement.temporary = 1;
    }
    if (key == nullptr && argc == 0) return nullptr;
    if (key != nullptr || argv[0] == nullptr) break;
    if (argv[0][0] == '}') {
      Trace("Close bracket");
      if (Cur_Branch == nullptr || Cur_Branch->parent == nullptr) {
        Error_Fct(hwnd, Level_Thread, services_texts::Mismatched_Brackets);
        Script_File_Line_Pair();
        return nullptr;
      }
      // Leaving the block also completes a for, if or else that owns it, so Climb goes on from
      // there.
      Cur_Branch = Cur_Branch->parent;
      return Climb();
    }
    if (std::strcmp(argv[0], "else") != 0) break;
    Trace("\"else\" statement");
    // A second else for the same if is refused here, since else_branch is already set.
    if (Last_If == nullptr || Last_If->test_nb <= 0 || Last_If->else_branch != nullptr) {
      Error_Fct(hwnd, Level_Thread, services_texts::Mismatched_If_Else);
      Script_File_Line_Pair();
      return nullptr;
    }
    if (Script_Node_Depth(Last_If) + 1 > Script_Depth_Max) {
      Error_Fct(hwnd, Level_Thread, services_texts::Statements_Nested_Too_Deeply_Max, Script_Depth_Max);
      Script_File_Line_Pair();
      return nullptr;
    }
    Script_Statements* branch = Script_Node_New("child");
    if (branch == nullptr) return nullptr;
    branch->open = 1;
    branch->parent = Last_If;
    Last_If->else_branch = branch;
    Cur_Branch = branch;
    ++argv;
    --argc;
  }

  // The previous statement was kept until now so that an else could still join it. A returned
  // Top_Statement therefore holds its contents only until the next statement starts.
  if (Cur_Branch == &Top_Statement && Top_Statement.temporary != 0) Clear_Top();

  if (argc > 0 && argv[0] != nullptr && argv[0][0] == '{') {
    Trace("Open bracket");
    (void)Open_Child(0);
    return nullptr;
  }
  if (argc > 0 && argv[0] != nullptr && std::strcmp(argv[0], "for") == 0) {
    Trace("\"for\" loop");
    // "for $i in ( 1 )" is the shortest form, six tokens with the values from index 4. For "( 1 2
    // )" Group_End answers 6, so tokens 4 and 5 are copied and for_nb is 2.
    if (argc < 6 || argv[3] == nullptr || argv[3][0] != '(') {
      Script_Error(STYLE_YELLOW "for " STYLE_OBLIQUE STYLE_BLACK "$VAR" STYLE_BOLD STYLE_YELLOW " in (" STYLE_OBLIQUE STYLE_BLACK "values" STYLE_BOLD STYLE_YELLOW ") " STYLE_YELLOW "/vs/ "
                   STYLE_BOLD STYLE_BLUE,
                   argc, argv);
      return nullptr;
    }
    Script_Statements* loop = Open_Child(1);
    if (loop == nullptr) return nullptr;
    loop->for_var = Script_Copy(argv[1], "child->for_var");
    if (loop->for_var == nullptr || !Copy_List(argv, 4, Group_End(argc, argv, 4), &loop->for_nb, &loop->for_value))
      return nullptr;
    return nullptr;
  }
  if (argc > 0 && argv[0] != nullptr && std::strcmp(argv[0], "if") == 0) {
    Trace("\"if\" statement");
    if (argc < 2 || argv[1] == nullptr || argv[1][0] != '(') {
      Script_Error(STYLE_YELLOW "if ( " STYLE_OBLIQUE STYLE_BLACK "test" STYLE_BOLD STYLE_YELLOW " ) " STYLE_YELLOW "/vs/ " STYLE_BOLD STYLE_BLUE, argc, argv);
      return nullptr;
    }
    Script_Statements* test = Open_Child(1);
    if (test == nullptr) return nullptr;
    (void)Copy_List(argv, 2, Group_End(argc, argv, 2), &test->test_nb, &test->test_arg);
    return nullptr;
  }

  // Only a lone "@" token outside any block is resolved at once; inside a body it is stored as a
  // plain line.
  if (Cur_Branch->parent == nullptr && key == nullptr && argc == 1 && argv[0] != nullptr && argv[0][0] == '@') {
    Script_Statements* macro = Script_Macro_Replacement(argv[0]);
    if (macro == nullptr) {
      Script_Error("unable to locate macro", 1, argv);
      return nullptr;
    }
    macro->macro_call = 1;
    return macro;
  }
  // The one place where the caller's word and list can be taken; for and if copy what they need.
  if (!Add_Line(Cur_Branch, key, argc, argv, nullptr, given)) return nullptr;
  return Climb();
}

}  // namespace

Script_Statements* Script_Read_Line_2(Script_Statements* node, const char* key, int argc, char** argv) {
  return Read_Line(node, key, argc, argv, nullptr);
}

// Whatever is not null in the caller's variables afterwards still belongs to the caller.
Script_Statements* Script_Read_Line_Given(Script_Statements* node, char** key, int* argc, char*** argv) {
  Handed_Over given{key, argc, argv};
  return Read_Line(node, *key, *argc, *argv, &given);
}
