/*
 * Holds the parts of the database modules that do not depend on the builder type. The "tree"
 * command resolves each name through Find_Class and uses the index on the insert table, while
 * Common_Command handles the simpler words and answers -1 to let the caller try its own. The class
 * arrays are only read here.
 */
#include "plugins/common/tree_levels.h"

#include <cstdio>
#include <cstring>

#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "plugins/common/module_words.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace tree_levels {

// Requires both entries, so an index found by name can be used on `insert` without another test.
const char* Class_Tables::Name(std::uint32_t i) const {
  if (i >= nb || reg == nullptr || insert == nullptr) return nullptr;
  if (reg[i] == nullptr || insert[i] == nullptr) return nullptr;
  return reg[i](nullptr);
}

const char* Class_Tables::Name_Of(Entry_Class_Insert fct) const {
  if (fct == nullptr || insert == nullptr) return nullptr;
  for (std::uint32_t i = 0; i < nb; ++i)
    if (insert[i] == fct) return Name(i);
  return nullptr;
}

// The longest shared name, "$DB_2D_CLASS_CTRL_REGISTER", takes 27 bytes with its terminator and
// fits the module's 32-byte buffers; a longer one would be cut.
char* Var_Name(char* out, std::size_t size, const char* word, const char* suffix) {
  std::snprintf(out, size, "$DB_%s_%s", word, suffix);
  return out;
}

// Passing the line as an argument keeps a percent sign in it from being read as a format.
int Run_Line(const char* line) { return Script_Read_Line("%s", line); }

int Find_Class(const Class_Tables& classes, char* name, const Dim_Texts& texts) {
  // An empty value comes as NULL from the script engine: no class has that name.
  static char empty[] = "";
  if (name == nullptr) name = empty;
  Str_Strip_Quotes(name);
  Error_Fct(hwnd, Level_Trace, "Looking for %s in %d %s classes", name, int(classes.nb), texts.word);
  // When two classes share a name, the lower index wins.
  for (std::uint32_t i = 0; i < classes.nb; ++i) {
    const char* class_name = classes.Name(i);
    if (class_name == nullptr) continue;
    Error_Fct(hwnd, Level_Trace, "Compare %s /vs/ %s", name, class_name);
    if (std::strcmp(name, class_name) == 0) return int(i);
  }
  Error_Fct(hwnd, Level_Warning,
            STYLE_WARNING " Unable to locate %s class \"" STYLE_BLUE "%s" STYLE_BLACK "\"", texts.word, name);
  return -1;
}

namespace {

void List(const Class_Tables& classes, const Dim_Texts& texts) {
  // The text is itself the format, so it must hold exactly one %d. The count includes classes
  // skipped below.
  Error_Fct(hwnd, Level_Report, texts.list_count, int(classes.nb));
  for (std::uint32_t i = 0; i < classes.nb; ++i) {
    // Only Register is needed here, so a class without an insert entry is listed although "tree"
    // cannot find it.
    if (classes.reg == nullptr || classes.reg[i] == nullptr) continue;
    const char* name = classes.reg[i](nullptr);
    Error_Fct(hwnd, Level_Report, "    -> \"" STYLE_BLUE "%s" STYLE_BLACK "\"", name != nullptr ? name : "");
  }
}

}  // namespace

int Common_Command(int nb_arg, char** args, const Class_Tables& classes, const Dim_Texts& texts,
                   const Database_Ops& ops) {
  if (nb_arg < 1 || args == nullptr || args[0] == nullptr) return -1;
  static const char* const kWords[] = {"list", "stool", "update"};
  int which = -1;
  // Three letters decide, so "upd" and "UPDATES" both select "update".
  for (int k = 0; k < 3 && which < 0; ++k)
    if (module_words::Sub_Is(args[0], kWords[k], 3)) which = k;
  if (which < 0) return -1;
  char usage[48];
  std::snprintf(usage, sizeof usage, " %s: %s", texts.word, kWords[which]);
  if (!Script_Arg_Check(usage, nb_arg, 1)) return 0;
  switch (which) {
    case 0:
      List(classes, texts);
      return 1;
    case 1:
      // A missing operation is passed over and the command still answers 1.
      if (ops.stool != nullptr) ops.stool(Level_Report);
      return 1;
    default:
      // A refused rebuild (the user kept the edits) is still a command carried out.
      if (ops.generate != nullptr) (void)ops.generate();
      return 1;
  }
}

void Init_Trace(const Dim_Texts& texts) {
  if (Flag_Trace > 0) Error_Fct(hwnd, Level_Trace, "System %s: Init", texts.word);
}

void Exit_Trace(const Dim_Texts& texts) { Error_Fct(hwnd, Level_Trace, "System %s: Exit", texts.word); }

}  // namespace tree_levels
