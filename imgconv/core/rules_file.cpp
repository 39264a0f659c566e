// Reading the rules file into the rule tree.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "imgconv/core/rules.h"
#include "imgconv/core/rules_store.h"
#include "imgconv/core/rules_texts.h"
#include "imgconv/core/rules_tokens.h"
#include "imgconv/core/rules_vars.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

// The top-level rules in file order. The array and its rules are owned here, grown by Rules_Grow
// and released by Kest_Rules_Cleanup; Nb_Rules counts just the completely parsed ones.
Rule** Rules = nullptr;
int Nb_Rules = 0;
// The line at which the last parse stopped, or Rule_Error_None when it reached the end of the
// file.
int Rule_Error_Line = Rule_Error_None;

namespace {

// Heap copy of the path, owned here and replaced by Kest_Rules_Setup.
char* Rules_Path = nullptr;
std::vector<Rule_Comment> Rule_Comments;

// Pieces in which the file is read: 255 characters and the terminator.
constexpr int Rule_Piece_Size = 256;

// One line to parse, already spaced into tokens. Two neighbours may share a num, because a "{" at
// the end of a line is split off as a line of its own.
struct Rule_Line {
  int num;
  std::string text;
};

// The lines of the file being read and where the parse is; one per read.
struct Rule_Parse {
  // Not initialised by the struct; Kest_Rules_Read sets it before any parsing.
  Message_Owner window;
  std::vector<Rule_Line> lines;
  // Index of the next line to parse. The nested calls all advance this one position, which is how
  // an outer rule continues after an inner one.
  std::size_t cur = 0;
  // Kept up to date during the parse, so that after a failure at any depth the top-level loop can
  // tell which line to blame.
  int fail_line = 0;
};

// Keeps one text for each line number, the first one offered. Looking at the last entry is enough
// because lines arrive in rising order. An empty text is stored as a single space.
void Rules_Comment_Add(const char* text, int line) {
  if (!Rule_Comments.empty() && Rule_Comments.back().line == line) return;
  Rule_Comments.push_back({line, (text && text[0]) ? std::string(text) : std::string(" ")});
}

// Room for one more pointer in an array that grows by doubling (the count
// is all the array records). 0 after a reported memory failure.
template <typename T>
int Rules_Grow(T*** array, std::size_t count, const char* var) {
  // With no capacity stored, the count must show when the array is full: at 0, 4, 8, 16 and so on.
  // Count 0 allocates 4 places, 4 grows to 8, and 5 to 7 need nothing. This holds only while the
  // array is grown here alone and by one entry at a time.
  const bool full = count == 0 || (count >= 4 && (count & (count - 1)) == 0);
  if (!full) return 1;
  const std::size_t grown = count < 4 ? 4 : count * 2;
  // The result goes into a separate pointer, since a failed realloc leaves the old block alive and
  // *array must go on owning it.
  auto** more = static_cast<T**>(std::realloc(*array, grown * sizeof(T*)));
  if (more == nullptr) {
    MEMORY_ERROR_REALLOC(var, grown, sizeof(T*));
    return 0;
  }
  *array = more;
  return 1;
}

// A text shorter than the prefix compares unequal, so no length test is needed.
bool Begins_With(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

void Warn_Parsing_Error(Message_Owner window, int line) {
  Error_Fct(window, Flag_Error_Warning, RULES_WARNING "Rules file line " STYLE_BLUE "%d" STYLE_BLACK ": Parsing error", line);
}

// Declared early because conditions and parenthesised operands call each other.
int Rules_Read_Condition(Message_Owner window, Rule_Cond* node, int argc, char** argv);

// A parenthesised operand as a new node; consumes `token`.
Rule_Cond* Rules_Read_Sub_Condition(Message_Owner window, int line, char* token, const char* var) {
  std::string inside;
  const int ok = Rules_Group_Inside(token, &inside);
  // The inner text has been copied out, so the token can go at once; this keeps the promise to
  // consume it on each path below.
  std::free(token);
  if (!ok) return nullptr;
  char** sub_argv = nullptr;
  const int sub_argc = Rules_Split_Args(inside.c_str(), &sub_argv);
  if (sub_argc < 0) return nullptr;
  auto* sub = static_cast<Rule_Cond*>(std::calloc(1, sizeof(Rule_Cond)));
  if (sub == nullptr) {
    MEMORY_ERROR_CALLOC(var, 1, sizeof(Rule_Cond));
    // The tokens still belong to the array here, so they are freed with it.
    Rules_Free_Args(sub_argc, sub_argv);
    return nullptr;
  }
  sub->line = line;
  const int ok_sub = Rules_Read_Condition(window, sub, sub_argc, sub_argv);
  // Only the array is freed: Rules_Read_Condition has by now moved each token into the node or
  // freed it.
  std::free(sub_argv);
  if (!ok_sub) {
    Rules_Free_Cond(sub);
    return nullptr;
  }
  return sub;
}

// The whole token must match, so the order of the list does not matter and "<" is not taken for
// "<=".
bool Is_Condition_Operator(const char* token) {
  static const char* const ops[] = {"||", "&&", "==", "!=", "<=", "<", ">=", ">", "&",
                                    "@",  "|",  "^",  "%",  "+",  "-", "*", "/"};
  for (const char* op : ops)
    if (std::strcmp(token, op) == 0) return true;
  return false;
}

// Parses the tokens into `node`. Every token is either taken into the node
// or freed; the array itself stays the caller's. 0 when they do not form a
// condition (the caller frees the partial node).
int Rules_Read_Condition(Message_Owner window, Rule_Cond* node, int argc, char** argv) {
  // Clears the entries as well, so the caller finds no stale pointers in the array it still owns.
  auto free_from = [&](int first) {
    for (int i = first; i < argc; ++i) {
      std::free(argv[i]);
      argv[i] = nullptr;
    }
  };
  // Operands and operators alternate, so a valid condition has an odd number of tokens; an even
  // count means one of them is missing.
  if (argc <= 0 || argc % 2 == 0) {
    free_from(0);
    return 0;
  }
  for (int i = 0; i < argc; ++i)
    Error_Fct(window, Rules_Trace_Read, "Rules_Read_Condition --> arg[%d]: %s", i, argv[i]);

  // The left side is a single token: a group becomes a child node in a, anything else is kept as
  // text in a_text.
  if (Rules_Is_Group(argv[0])) {
    node->a = Rules_Read_Sub_Condition(window, node->line, argv[0], "cond->a");
    argv[0] = nullptr;
    if (node->a == nullptr) {
      free_from(1);
      return 0;
    }
  } else {
    node->a_text = argv[0];
    argv[0] = nullptr;
  }
  if (argc == 1) return 1;

  if (!Is_Condition_Operator(argv[1])) {
    free_from(1);
    return 0;
  }
  node->op = argv[1];
  argv[1] = nullptr;

  // A plain right operand is stored as text and needs no child node.
  if (argc == 3 && !Rules_Is_Group(argv[2])) {
    node->b_text = argv[2];
    argv[2] = nullptr;
    return 1;
  }
  if (argc == 3) {
    node->b = Rules_Read_Sub_Condition(window, node->line, argv[2], "cond->b");
    argv[2] = nullptr;
    return node->b != nullptr;
  }
  // More than one operand is left, so the rest becomes a node of its own and the tree leans to the
  // right. The tokens a == b && c give a node with a, == and a child holding b && c; writing (a ==
  // b) && c puts the comparison into the left child instead.
  node->b = static_cast<Rule_Cond*>(std::calloc(1, sizeof(Rule_Cond)));
  if (node->b == nullptr) {
    MEMORY_ERROR_CALLOC("cond->b", 1, sizeof(Rule_Cond));
    free_from(2);
    return 0;
  }
  node->b->line = node->line;
  // The child is already attached, so if this call fails the caller's Rules_Free_Cond reaches it
  // too.
  return Rules_Read_Condition(window, node->b, argc - 2, argv + 2);
}

// Classifies the tokens of an action line. Takes every token into the
// action or frees it, and frees the array. Answers the kind, 0 for a line
// of no known form.
int Rules_Read_Action(Message_Owner window, Rule_Action* action, int argc, char** argv) {
  for (int i = 0; i < argc; ++i)
    Error_Fct(window, Rules_Trace_Read, "Rules_Read_Action --> arg[%d]: %s", i, argv[i]);
  // Tokens on their way into the action. They belong to this list until the argument array exists,
  // and are freed from it if the action is given up.
  std::vector<char*> kept;
  int kind = 0;
  auto keep = [&](int i) {
    kept.push_back(argv[i]);
    // Clearing the entry keeps Rules_Free_Args below from freeing a token that has been taken.
    argv[i] = nullptr;
  };
  if (argc >= 1) {
    const char* key = argv[0];
    // Keywords are told apart by their first three capital letters, so DEL and DELETE mean the
    // same. A DELETE without an argument leaves the kind at 0 and is refused by the caller.
    if (std::strncmp(key, "DEL", 3) == 0) {
      if (argc >= 2) kind = Rule_Action_Delete, keep(1);
    } else if (std::strncmp(key, "SWA", 3) == 0) {
      if (argc >= 3) kind = Rule_Action_Swap, keep(1), keep(2);
    } else if (std::strncmp(key, "REP", 3) == 0 || std::strncmp(key, "AUD", 3) == 0 ||
               std::strncmp(key, "WAR", 3) == 0 || std::strncmp(key, "ERR", 3) == 0) {
      // The test above let four keywords through, and their first letters differ, so one letter is
      // enough to choose.
      kind = key[0] == 'R' ? Rule_Action_Report
             : key[0] == 'A' ? Rule_Action_Audit
             : key[0] == 'W' ? Rule_Action_Warning
                             : Rule_Action_Error;
      for (int i = 1; i < argc; ++i) keep(i);
    } else if (argc >= 2 && argv[1][0] == '=') {
      kind = Rule_Action_Assign;
      // The target comes first: for x = y + 1 the arguments become x, y, + and 1, and the "="
      // itself is dropped.
      keep(0);
      // "x=-5" spaces to "x =- 5": the operator characters after "=" begin
      // the expression, so the value is -5 and not 5.
      if (argv[1][1] != '\0') {
        char* rest = strdup(argv[1] + 1);
        if (rest == nullptr) {
          MEMORY_ERROR_STRDUP("action->arg");
          kind = 0;
        } else {
          kept.push_back(rest);
        }
      }
      if (kind)
        for (int i = 2; i < argc; ++i) keep(i);
    }
  }
  if (kind) {
    // At least one place is requested, because calloc may answer null for a size of 0 and a REPORT
    // without words would then look like a memory failure.
    action->arg = static_cast<char**>(std::calloc(kept.empty() ? 1 : kept.size(), sizeof(char*)));
    if (action->arg == nullptr) {
      MEMORY_ERROR_CALLOC("action->arg", kept.size(), sizeof(char*));
      kind = 0;
    }
  }
  if (kind) {
    // Ownership passes to the action here. Until then nb_arg is 0, so freeing a refused action
    // does not touch tokens already freed below.
    for (std::size_t i = 0; i < kept.size(); ++i) action->arg[i] = kept[i];
    action->nb_arg = static_cast<int32_t>(kept.size());
    action->kind = static_cast<uint8_t>(kind);
  } else {
    for (char* t : kept) std::free(t);
  }
  Rules_Free_Args(argc, argv);
  return kind;
}

// Parses the rule whose "if" line is at the parse position, with the entries
// it governs. 0 after a warning (ps.fail_line names the line).
int Rules_Read_Recurs(Rule_Parse& ps, Rule* rule, int depth) {
  Message_Owner window = ps.window;
  // The reference stays valid because the list of lines is complete before parsing starts and does
  // not change afterwards.
  const Rule_Line& head = ps.lines[ps.cur];
  Error_Fct(window, Rules_Trace_Read, "Rules_Read_Recurs: line[%d]: %s", head.num, head.text.c_str());
  Error_Fct(window, Rules_Trace_Read, "Rules_Read_Recurs --> Parse the condition");
  ps.fail_line = head.num;
  // Each nested "if" is one more recursive call, so the limit bounds the stack a rules file can
  // use.
  if (depth >= Rules_Depth_Max) {
    Warn_Parsing_Error(window, head.num);
    return 0;
  }

  // Skips "if" and the character after it, so "if a == b" leaves "a == b". A line of three
  // characters or fewer gives an empty condition.
  const char* cond_text = head.text.size() > 3 ? head.text.c_str() + 3 : "";
  char** argv = nullptr;
  const int argc = Rules_Split_Args(cond_text, &argv);
  if (argc < 0) return 0;
  rule->cond = static_cast<Rule_Cond*>(std::calloc(1, sizeof(Rule_Cond)));
  if (rule->cond == nullptr) {
    MEMORY_ERROR_CALLOC("rule->cond", 1, sizeof(Rule_Cond));
    Rules_Free_Args(argc, argv);
    return 0;
  }
  rule->cond->line = head.num;
  const int cond_ok = Rules_Read_Condition(window, rule->cond, argc, argv);
  std::free(argv);
  if (!cond_ok) {
    Warn_Parsing_Error(window, head.num);
    Rules_Free_Cond(rule->cond);
    // Cleared because the caller frees the whole rule after a failure and would otherwise free the
    // condition twice.
    rule->cond = nullptr;
    return 0;
  }
  const int head_num = head.num;
  ++ps.cur;
  Error_Fct(window, Rules_Trace_Read, "Rules_Read_Recurs --> Condition: O.K.");

  // Tells whether a "{" was seen. Without it the rule governs exactly one entry, with it entries
  // are read until the "}".
  bool block = false;
  for (;;) {
    if (ps.cur >= ps.lines.size()) {
      // The file ended inside the block, or before the one entry of the rule.
      ps.fail_line = head_num;
      Warn_Parsing_Error(window, head_num);
      return 0;
    }
    const Rule_Line& line = ps.lines[ps.cur];
    Error_Fct(window, Rules_Trace_Read, "Rules_Read_Recurs --> Parse %s", line.text.c_str());
    ps.fail_line = line.num;
    if (Begins_With(line.text, "{")) {
      ++ps.cur;
      block = true;
      continue;
    }
    if (Begins_With(line.text, "}")) {
      ++ps.cur;
      return 1;
    }
    // Inner rules and actions count together towards this limit.
    if (rule->nb_entries >= Rule_Entries_Max) {
      Warn_Parsing_Error(window, line.num);
      return 0;
    }
    if (Begins_With(line.text, "if")) {
      if (!Rules_Grow(&rule->rules, rule->nb_rules, "rule->rules")) return 0;
      auto* inner = static_cast<Rule*>(std::calloc(1, sizeof(Rule)));
      if (inner == nullptr) {
        MEMORY_ERROR_CALLOC("rule->rules[rule->nb_rules]", 1, sizeof(Rule));
        return 0;
      }
      // The inner call moves the parse position past its own lines, so this branch does not
      // advance it as the action branch does. The inner rule is not attached yet and must be freed
      // here on failure.
      if (!Rules_Read_Recurs(ps, inner, depth + 1)) {
        Rules_Free_Rule(inner);
        return 0;
      }
      // Rules and actions sit in separate arrays but share one numbering, which preserves their
      // order in the file. An action, an inner "if" and another action get 0, 1 and 2.
      inner->order = rule->nb_entries;
      rule->rules[rule->nb_rules++] = inner;
    } else {
      char** args = nullptr;
      const int nargs = Rules_Split_Args(line.text.c_str(), &args);
      if (nargs < 0) return 0;
      if (!Rules_Grow(&rule->actions, rule->nb_actions, "rule->actions")) {
        Rules_Free_Args(nargs, args);
        return 0;
      }
      auto* action = static_cast<Rule_Action*>(std::calloc(1, sizeof(Rule_Action)));
      if (action == nullptr) {
        MEMORY_ERROR_CALLOC("rule->actions[rule->nb_actions]", 1, sizeof(Rule_Action));
        Rules_Free_Args(nargs, args);
        return 0;
      }
      action->line = line.num;
      // The tokens and their array are used up whether this succeeds or fails, so only the action
      // itself is left to free.
      if (!Rules_Read_Action(window, action, nargs, args)) {
        Warn_Parsing_Error(window, line.num);
        Rules_Free_Action(action);
        return 0;
      }
      action->order = rule->nb_entries;
      rule->actions[rule->nb_actions++] = action;
      ++ps.cur;
    }
    ++rule->nb_entries;
    if (!block) return 1;
  }
}

// Reads the file into ps.lines and the comment store; answers the version.
float Rules_Read_Lines(Rule_Parse& ps, std::FILE* file) {
  float version = 0.0f;
  char piece[Rule_Piece_Size];
  int num = 0;
  while (std::fgets(piece, sizeof piece, file) != nullptr) {
    ++num;
    std::size_t n = std::strlen(piece);
    while (n > 0 && (piece[n - 1] == '\n' || piece[n - 1] == '\r')) piece[--n] = '\0';
    // Everything from the first '#' or ';' is a comment. The line is stored whole before the cut,
    // so the comment store also keeps the text in front of it.
    char* cut = std::strpbrk(piece, "#;");
    if (cut != nullptr) {
      Rules_Comment_Add(piece, num);
      *cut = '\0';
    }
    Str_Strip_Spaces(piece);
    if (piece[0] == '\0') {
      // For a line holding only a comment this adds nothing, as its full text was stored above
      // under the same number; it serves the blank lines.
      Rules_Comment_Add(piece, num);
      continue;
    }
    std::string spaced = Rules_Space_Line(piece);
    Error_Fct(ps.window, Rules_Trace_Read, "--> line[%d]   \"%s\"", num, spaced.c_str());

    // The version line: "version = 2.1", the number being the third word.
    char** words = nullptr;
    const int nwords = Rules_Split_Args(spaced.c_str(), &words);
    // Raised as an exception so that this failure and those of the string and the vector share one
    // handler in Kest_Rules_Read, which closes the file.
    if (nwords < 0) throw std::bad_alloc();
    const bool is_version = nwords >= 1 && strcasecmp(words[0], "version") == 0;
    if (is_version && nwords >= 3) {
      char* end = nullptr;
      const float v = std::strtof(words[2], &end);
      // strtof leaves end at the start when it finds no number, and the version read so far is
      // then kept. With several version lines the last valid one counts.
      if (end != words[2]) version = v;
    }
    Rules_Free_Args(nwords, words);
    if (is_version) {
      // Version lines are kept with the comments and do not reach the parser, which would refuse
      // them outside a rule.
      Rules_Comment_Add(piece, num);
      continue;
    }

    // Splits "if a == b {" into "if a == b" and "{" under the same number, so the parser needs to
    // look for a brace only at the start of a line.
    if (spaced[0] != '{' && spaced.back() == '{') {
      spaced.pop_back();
      while (!spaced.empty() && (spaced.back() == ' ' || spaced.back() == '\t')) spaced.pop_back();
      ps.lines.push_back({num, spaced});
      ps.lines.push_back({num, "{"});
    } else {
      ps.lines.push_back({num, spaced});
    }
  }
  return version;
}

}  // namespace

// This is the live store, not a copy: the next read or cleanup empties it.
const std::vector<Rule_Comment>& Rules_Comments() { return Rule_Comments; }

// Accepts null and half-built nodes: they come from calloc, so parts not yet filled in are null.
void Rules_Free_Cond(Rule_Cond* cond) {
  if (cond == nullptr) return;
  std::free(cond->a_text);
  std::free(cond->op);
  std::free(cond->b_text);
  Rules_Free_Cond(cond->a);
  Rules_Free_Cond(cond->b);
  std::free(cond);
}

void Rules_Free_Action(Rule_Action* action) {
  if (action == nullptr) return;
  Rules_Free_Args(action->nb_arg, action->arg);
  std::free(action);
}

// Walks the counts, which are raised only once an entry is attached, so a rule whose parse failed
// halfway can be freed as well.
void Rules_Free_Rule(Rule* rule) {
  if (rule == nullptr) return;
  Rules_Free_Cond(rule->cond);
  for (int i = 0; i < rule->nb_rules; ++i) Rules_Free_Rule(rule->rules[i]);
  std::free(rule->rules);
  for (int i = 0; i < rule->nb_actions; ++i) Rules_Free_Action(rule->actions[i]);
  std::free(rule->actions);
  std::free(rule);
}

// Null asks for the current path, an empty text clears it, and anything else replaces it. The
// answer is the stored string itself, valid until the path is replaced or cleaned up.
char* Kest_Rules_Setup(Message_Owner window, const char* path) {
  (void)window;
  if (path == nullptr) return Rules_Path;
  std::free(Rules_Path);
  Rules_Path = nullptr;
  if (path[0] == '\0') return nullptr;
  Rules_Path = strdup(path);
  if (Rules_Path == nullptr) MEMORY_ERROR_STRDUP("Rules_Path");
  return Rules_Path;
}

void Kest_Rules_Cleanup(Message_Owner window, uint8_t keep_path) {
  Rule_Comments.clear();
  // clear() alone keeps the capacity; this asks for the memory to be given back.
  Rule_Comments.shrink_to_fit();
  for (int i = 0; i < Nb_Rules; ++i) Rules_Free_Rule(Rules[i]);
  std::free(Rules);
  // Pointer and count are reset together, because Rules_Grow takes a count of 0 as the sign to
  // allocate the first places.
  Rules = nullptr;
  Nb_Rules = 0;
  (void)Rules_Locate_Variable(window, nullptr, nullptr, nullptr);
  if (!keep_path) {
    std::free(Rules_Path);
    Rules_Path = nullptr;
  }
}

// Replaces the loaded rules by those of the file at Rules_Path and answers its version, 0 if there
// is none or memory runs out. After a syntax error the rules before it stay loaded,
// Rule_Error_Line names the place and the version is still answered.
float Kest_Rules_Read(Message_Owner window) {
  Error_Fct(window, Rules_Trace_Read, "in Kest_Rules_Read()");
  std::FILE* file = Rules_Path ? std::fopen(Rules_Path, "r") : nullptr;
  if (file == nullptr) {
    Error_Fct(window, Level_Report, "Unable to open rules file: " STYLE_BLUE "%s", Rules_Path ? Rules_Path : "");
    return 0.0f;
  }
  Error_Fct(window, Level_Report, "Reading rules file: " STYLE_BLUE "%s", Rules_Path);
  // Done only after the file has opened, so a missing file leaves the earlier rules in force. The
  // path is kept for later reads.
  Kest_Rules_Cleanup(window, 1);

  Rule_Parse ps;
  ps.window = window;
  float version = 0.0f;
  try {
    version = Rules_Read_Lines(ps, file);
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    MEMORY_ERROR_REALLOC("Rule_Line_Data", 0, 0);
    return 0.0f;
  }
  std::fclose(file);

  Error_Fct(window, Rules_Trace_Lines, "--------- %d lines ----------", static_cast<int>(ps.lines.size()));
  for (const Rule_Line& line : ps.lines)
    Error_Fct(window, Rules_Trace_Lines, "[%d] %s", line.num, line.text.c_str());

  Rule_Error_Line = Rule_Error_None;
  while (ps.cur < ps.lines.size()) {
    const Rule_Line& line = ps.lines[ps.cur];
    // Outside a rule nothing but "if" can start an entry; the first other line ends the reading.
    if (!Begins_With(line.text, "if")) {
      Error_Fct(window, Flag_Error_Warning,
                RULES_WARNING "Rules file line " STYLE_BLUE "%d" STYLE_BLACK ": Expecting \"if\" line but got " STYLE_BLUE "%s", line.num,
                line.text.c_str());
      Rule_Error_Line = line.num;
      break;
    }
    if (!Rules_Grow(&Rules, static_cast<std::size_t>(Nb_Rules), "Rules")) {
      Rule_Error_Line = line.num;
      return 0.0f;
    }
    auto* rule = static_cast<Rule*>(std::calloc(1, sizeof(Rule)));
    if (rule == nullptr) {
      MEMORY_ERROR_CALLOC("Rules[Nb_Rules]", 1, sizeof(Rule));
      Rule_Error_Line = line.num;
      return 0.0f;
    }
    if (!Rules_Read_Recurs(ps, rule, 0)) {
      Rules_Free_Rule(rule);
      Rule_Error_Line = ps.fail_line;
      break;
    }
    // A rule is counted only when complete. Rules_Grow made the place for it before the parse.
    Rules[Nb_Rules++] = rule;
  }
  return version;
}

// Reads the file of the installation folder, then that of the application folder. Each successful
// open discards the rules before it, so the second file replaces the first and does not add to it;
// if it cannot be opened, the first stays loaded.
void Kest_Rules_Load_Default(Message_Owner window, float* inst_version, float* user_version) {
  float versions[2] = {0.0f, 0.0f};
  const char* folders[2] = {Inst_Path, Application_Path};
  for (int i = 0; i < 2; ++i) {
    if (folders[i] == nullptr || folders[i][0] == '\0') continue;
    // Folder and file name are joined as they are, with no separator put between them.
    std::string path = std::string(folders[i]) + Kest_Rules_File_Name;
    if (Kest_Rules_Setup(window, path.c_str()) == nullptr) continue;
    versions[i] = Kest_Rules_Read(window);
  }
  if (inst_version) *inst_version = versions[0];
  if (user_version) *user_version = versions[1];
}
