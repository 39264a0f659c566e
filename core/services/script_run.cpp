// Running statements: for loops, if tests, bodies, and the evaluation and
// dispatch of one command line.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/services/script_args.h"
#include "core/services/script_engine.h"
#include "core/services/script_internal.h"
#include "core/services/script_line.h"
#include "core/services/script_macros.h"
#include "core/services/script_vars.h"
#include "core/services/services_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

Script_Dispatch_Fct Fct_Script_Dispatch = nullptr;
Script_Dispatch_Help_Fct Fct_Script_Dispatch_Help = nullptr;
Script_Dispatch_Save_Fct Fct_Script_Dispatch_Save = nullptr;

namespace {
std::atomic<Script_Wait_Fct> wait_hook{nullptr};
}  // namespace

Script_Wait_Fct Script_Wait_Install(Script_Wait_Fct wait) { return wait_hook.exchange(wait); }

void Script_Wait() {
  if (const Script_Wait_Fct wait = wait_hook.load()) wait();
}

char Cur_Key[128] = "";

namespace {

// Most replacements one command line may make: values that name variables
// are scanned again, and a value naming its own variable must not loop.
constexpr int Replacements_Max = 100000;

// The for list with every variable replaced by its values.
bool Expand_List(const Script_Statements* node, int* count, char*** list) {
  *count = 0;
  *list = nullptr;
  if (Arg_Insert_Copy(count, list, 0, node->for_nb, node->for_value) == 0) return false;
  for (int i = *count - 1; i >= 0; --i) {
    const char* token = (*list)[i];
    if (token == nullptr) continue;
    int n = 0;
    char** values = Variable_Replacement(token, &n);
    (void)Arg_Remove(count, list, i, 1);
    if (values != nullptr && n > 0 && Arg_Insert(count, list, i, n, values) == 0) {
      std::free(values);
      Arg_Free(count, list);
      return false;
    }
    std::free(values);
  }
  return true;
}

int Run_Loop(Script_Statements* node) {
  int count = 0;
  char** list = nullptr;
  if (!Expand_List(node, &count, &list)) return 0;
  int result = 1;
  for (int i = 0; i < count; ++i) {
    char* value[1] = {list[i]};
    if (Variable_Assign(node->for_var, 1, value) == nullptr || Script_Macro_Execute_2(node) == 0) {
      result = 0;
      break;
    }
  }
  Arg_Free(&count, &list);
  return result;
}

int Run_Test(Script_Statements* node) {
  int count = 0;
  char** test = nullptr;
  if (Arg_Insert_Copy(&count, &test, 0, node->test_nb, node->test_arg) == 0) return 0;
  const int left = Variable_Evaluate(&count, &test, 0, count);
  if (left <= 0 || count <= 0) {
    Arg_Free(&count, &test);
    Script_File_Line_Pair();
    return 0;
  }
  // An empty first token (an empty value) counts as false, like "0".
  const bool truth = test[0] != nullptr && test[0][0] != '0';
  Arg_Free(&count, &test);
  if (!truth) return node->else_branch != nullptr ? Script_Macro_Execute(node->else_branch) : 1;
  return Script_Macro_Execute_2(node);
}

// Step 4 of the dispatch: every token naming a variable takes its values.
// The first value of a replacement is kept as it is; the later ones are
// scanned again, so they wait on a stack in front of the tokens still to
// come. The line is rebuilt once, so a long chain of replacements costs
// what it inserts, not a copy of the whole line for every step.
// A token that may name a variable: not quoted, with a '$' in it.
bool May_Replace(const char* token) { return token != nullptr && token[0] != '"' && std::strchr(token, '$') != nullptr; }

bool Replace_Variables(int* argc, char*** argv) {
  if (*argc <= 0 || *argv == nullptr) return true;
  // Most lines name no variable: their list stays as it is.
  if (std::none_of(*argv, *argv + *argc, May_Replace)) return true;
  std::vector<char*> pending(*argv, *argv + *argc);  // next token last
  std::reverse(pending.begin(), pending.end());
  std::free(*argv);
  *argv = nullptr;
  *argc = 0;
  std::vector<char*> out;
  out.reserve(pending.size());
  auto give_back = [&](bool whole) {
    if (!whole) {
      for (char* t : out) std::free(t);
      for (char* t : pending) std::free(t);
      return false;
    }
    char** list = static_cast<char**>(std::malloc(std::max<std::size_t>(out.size(), 1) * sizeof(char*)));
    if (list == nullptr) {
      MEMORY_ERROR_MALLOC("(*argv)", out.size(), sizeof(char*));
      for (char* t : out) std::free(t);
      return false;
    }
    std::copy(out.begin(), out.end(), list);
    *argv = list;
    *argc = static_cast<int>(out.size());
    return true;
  };
  int replacements = 0;
  while (!pending.empty()) {
    char* token = pending.back();
    pending.pop_back();
    if (!May_Replace(token)) {
      out.push_back(token);
      continue;
    }
    if (++replacements > Replacements_Max) {
      Error_Fct(hwnd, Level_Thread, services_texts::Too_Many_Variable_Replacements_Max, Replacements_Max);
      std::free(token);
      return give_back(false);
    }
    int n = 0;
    char** values = Variable_Replacement(token, &n);
    if (values == nullptr || n <= 0) {
      std::free(values);
      out.push_back(token);
      continue;
    }
    std::free(token);
    const long long wanted = static_cast<long long>(out.size()) + static_cast<long long>(pending.size()) + n;
    if (wanted > Script_Arg_Max) {
      Arg_Too_Many(wanted);
      for (int k = 0; k < n; ++k) std::free(values[k]);
      std::free(values);
      return give_back(false);
    }
    out.push_back(values[0]);
    for (int k = n - 1; k >= 1; --k) pending.push_back(values[k]);
    std::free(values);
  }
  return give_back(true);
}

}  // namespace

int Script_Macro_Execute(Script_Statements* node) {
  if (node == nullptr) return 0;
  if (Script_Trace_On(14)) Error_Fct(hwnd, Level_Trace_3, services_texts::Script_Macro_Execute_Lines, node->nb_lines);
  if (node->for_nb > 0) return Run_Loop(node);
  if (node->test_nb > 0) return Run_Test(node);
  return Script_Macro_Execute_2(node);
}

namespace {

// The lines of a node in order. `once`: the node runs this one time and is
// freed after it (a typed or read line), so a plain line's word and list are
// handed to the command instead of copies, and the node keeps none of them.
int Run_Lines(Script_Statements* node, bool once) {
  if (node == nullptr) return 1;
  if (Script_Trace_On(14)) Error_Fct(hwnd, Level_Trace_3, services_texts::Script_Macro_Execute_2_Lines, node->nb_lines);
  for (int i = 0; i < node->nb_lines; ++i) {
    if (node->child != nullptr && node->child[i] != nullptr) {
      if (Script_Macro_Execute(node->child[i]) == 0) return 0;
      continue;
    }
    const char* key = node->key != nullptr ? node->key[i] : nullptr;
    const int nb = node->nb_arg != nullptr ? node->nb_arg[i] : 0;
    if (key == nullptr && nb == 0) continue;
    int argc = 0;
    char** argv = nullptr;
    char* word = nullptr;
    if (once) {
      if (nb > 0) {
        argc = nb;
        argv = node->pt_arg[i];
        node->pt_arg[i] = nullptr;
        node->nb_arg[i] = 0;
      }
      word = node->key != nullptr ? node->key[i] : nullptr;
      if (node->key != nullptr) node->key[i] = nullptr;
    } else {
      if (nb > 0 && Arg_Insert_Copy(&argc, &argv, 0, nb, node->pt_arg[i]) == 0) return 0;
      word = Script_Copy(key, "key");
    }
    if (key != nullptr && word == nullptr) {
      Arg_Free(&argc, &argv);
      return 0;
    }
    if (word == nullptr && argc > 0 && argv[0] != nullptr) {
      const std::size_t length = std::strlen(argv[0]);
      if (length > 0 && argv[0][length - 1] == ':') {
        word = argv[0];
        argv[0] = nullptr;
        (void)Arg_Remove(&argc, &argv, 0, 1);
        Str_To_Lower(word);
      }
    }
    const int result = Script_Read_Analyze(word, &argc, &argv);
    std::free(word);
    Arg_Free(&argc, &argv);
    if (result == 0) return 0;
  }
  return 1;
}

}  // namespace

int Script_Macro_Execute_2(Script_Statements* node) { return Run_Lines(node, false); }

int Script_Macro_Execute_Once(Script_Statements* node) {
  if (node == nullptr) return 0;
  if (node->for_nb > 0 || node->test_nb > 0) return Script_Macro_Execute(node);
  if (Script_Trace_On(14)) Error_Fct(hwnd, Level_Trace_3, services_texts::Script_Macro_Execute_Lines, node->nb_lines);
  return Run_Lines(node, true);
}

namespace {

// Per thread, not a cache: the words the script running on this thread may
// run (NULL: all), set for the length of that run.
thread_local const char* const* Allowed_Words = nullptr;

constexpr char Refused_Word[] =
    STYLE_WARNING " This script may only set the program's state: " STYLE_BLUE "%s" STYLE_BLACK " is not run";

// True when `key` (a command word with or without its colon) is allowed.
bool Word_Allowed(const char* key) { return Allowed_Words == nullptr || Script_Word_In(Allowed_Words, key); }

}  // namespace

bool Script_Word_In(const char* const* words, const char* key) {
  if (words == nullptr) return false;
  std::string word = key != nullptr ? key : "";
  if (!word.empty() && word.back() == ':') word.pop_back();
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* const* w = words; *w != nullptr; ++w)
    if (word == *w) return true;
  return false;
}

Script_Word_Filter::Script_Word_Filter(const char* const* words) : previous_(Allowed_Words) {
  Allowed_Words = words;
}
Script_Word_Filter::~Script_Word_Filter() { Allowed_Words = previous_; }

bool Script_State_Only() { return Allowed_Words != nullptr; }

int Script_Read_Analyze(const char* key, int* argc, char*** argv) {
  int local_count = 0;
  char** local_list = nullptr;
  if (argc == nullptr || argv == nullptr) {
    argc = &local_count;
    argv = &local_list;
  }
  Script_Stool(13, "in Script_Read_Analyze:", key, *argc, *argv);
  // Before anything of the statement runs, so that it sees what the lines
  // before it left, whatever is still being built from them.
  Script_Wait();

  if (*argc >= 2 && (*argv)[0] != nullptr && (*argv)[1] != nullptr && std::strcmp((*argv)[1], "=") == 0) {
    if ((*argv)[0][0] == '$') {
      if (Variable_Evaluate(argc, argv, 0, *argc) == 0) {
        Script_Error("in variable assignement", 0, nullptr);
        return 0;
      }
      return 1;
    }
    if ((*argv)[0][0] == '@') {
      if (Allowed_Words != nullptr) {
        Error_Fct(hwnd, Level_Warning, Refused_Word, (*argv)[0]);
        return 0;
      }
      Script_Statements* node = Script_Macro_Define((*argv)[0]);
      if (node == nullptr) return 0;
      node->macro_def = 1;
      (void)Arg_Remove(argc, argv, 0, 2);
      // A command or an assignment completes the definition; a for or if
      // header, or nothing yet, leaves it open for the statement to come.
      if (Script_Read_Line_2(node, key, *argc, *argv) != nullptr) Cur_Branch = nullptr;
      return 1;
    }
  }

  (void)Variable_Evaluate(argc, argv, 0, *argc);
  if (!Replace_Variables(argc, argv)) return 0;
  Script_Stool(14, "after replacement", key, *argc, *argv);

  if (key != nullptr && key[0] != '\0') {
    std::strncpy(Cur_Key, key, sizeof Cur_Key - 1);
    Cur_Key[sizeof Cur_Key - 1] = '\0';
  } else if (*argc > 0 && (*argv)[0] != nullptr) {
    const std::size_t length = std::strlen((*argv)[0]);
    if (length > 0 && (*argv)[0][length - 1] == ':') {
      std::strncpy(Cur_Key, (*argv)[0], sizeof Cur_Key - 1);
      Cur_Key[sizeof Cur_Key - 1] = '\0';
      (void)Arg_Remove(argc, argv, 0, 1);
    }
  }
  Str_To_Lower(Cur_Key);

  if (Script_Join_Signs(argc, argv) == 0) {
    Script_Error(Cur_Key, *argc, *argv);
    return 0;
  }
  // The dispatcher may run lines of its own, which change Cur_Key.
  char word[sizeof Cur_Key];
  std::memcpy(word, Cur_Key, sizeof word);
  if (!Word_Allowed(word)) {
    Error_Fct(hwnd, Level_Warning, Refused_Word, word[0] != '\0' ? word : "?");
    return 0;
  }
  if (Fct_Script_Dispatch != nullptr) return Fct_Script_Dispatch(word, argc, argv);
  if (Script_Trace_On(13)) Error_Fct(hwnd, Level_Trace_2, services_texts::Out_Script_Read_Analyze_Key, word);
  return 1;
}
