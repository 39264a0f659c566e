// The macro table: definitions, look-up for calls, listing and printing.
#include "core/services/script_macros.h"

#include <cstring>
#include <string>

#include "core/services/script_engine.h"
#include "core/services/script_internal.h"
#include "core/services/services_texts.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// Keeps a fixed table of named statement trees and turns such trees back into script text. Two
// parallel arrays share one slot index, and slots fill from the front, so an empty name marks the
// end of the used part. A definition takes a slot and returns an empty node for the caller to
// fill; calls and printing later reach the tree through the same name search. One recursive writer
// serves both file and log, with a small sink choosing between them. The table has no lock, so its
// users must stay on the script thread.
char Macro_Name[Macro_Max][Macro_Name_Size] = {};
Script_Statements* Macro_Value[Macro_Max] = {};

int Macro_Find(const char* name) {
  if (name == nullptr) return -1;
  // The search may stop at the first empty name because slots fill from the front and names are
  // cleared only all together.
  for (int i = 0; i < Macro_Max && Macro_Name[i][0] != '\0'; ++i)
    if (std::strcmp(Macro_Name[i], name) == 0) return i;
  return -1;
}

// The tokens joined, each after (or before) a blank, while the text stays
// below the trace buffer.
std::string Join(int count, char* const* tokens, bool blank_first) {
  std::string text;
  for (int i = 0; i < count && tokens != nullptr; ++i) {
    const char* token = tokens[i] != nullptr ? tokens[i] : "";
    // Stops before the token that would bring the text to 1014 characters with its blank, so at
    // most 1013 are kept; that token is left out whole, with all after it.
    if (text.size() + std::strlen(token) + 1 >= 1014) break;
    if (blank_first) text += ' ';
    text += token;
    if (!blank_first) text += ' ';
  }
  return text;
}

bool Is_Header(const Script_Statements* node) { return node->for_nb > 0 || node->test_nb > 0; }

// Where a tree is written: a file, or the log at a level.
struct Sink {
  // Null sends the lines to the log at `level`; the file is only borrowed and is not closed here.
  FILE* file;
  int level;

  void Line(const char* file_text, const char* log_text) const {
    if (file != nullptr) {
      std::fputs(file_text, file);
    } else {
      // The text goes through %s, so a percent sign in a script is printed as it stands.
      Error_Fct(hwnd, level, "%s", log_text);
    }
  }
};

void Write_Tree(const Sink& sink, const Script_Statements* node, int depth) {
  if (node == nullptr) {
    // The message goes to the log even when a file is being written, so the file receives script
    // text only.
    if (sink.file != nullptr) {
      Error_Fct(hwnd, Level_Report, services_texts::Unknown_Macro);
    } else {
      Error_Fct(hwnd, sink.level, services_texts::Unknown_Macro);
    }
    return;
  }
  const bool header = Is_Header(node);
  // Parents pass a header child their body depth plus one, and the header takes that step back. A
  // for at depth 0 writes its lines after 4 blanks; an if inside it gets depth 2, so level 1, and
  // its own line also starts after 4 blanks.
  const int level = header && depth > 0 ? depth - 1 : depth;
  const std::string indent(static_cast<std::size_t>(4 * level), ' ');
  const int body = header ? level + 1 : level;
  const std::string body_indent(static_cast<std::size_t>(4 * body), ' ');

  if (node->for_nb > 0) {
    const std::string values = Join(node->for_nb, node->for_value, true);
    const char* var = node->for_var != nullptr ? node->for_var : "";
    sink.Line((indent + "for " + var + " in " + values + "\n").c_str(),
              (STYLE_YELLOW + indent + "for" STYLE_BLUE " " + var + " " STYLE_YELLOW "in " STYLE_BLUE + values).c_str());
  } else if (node->test_nb > 0) {
    const std::string test = Join(node->test_nb, node->test_arg, true);
    sink.Line((indent + "if ( " + test + " )\n").c_str(),
              (STYLE_YELLOW + indent + "if ( " STYLE_BLUE + test + " " STYLE_YELLOW ")").c_str());
  }

  for (int i = 0; i < node->nb_lines; ++i) {
    // A child in slot i takes the place of line i; without one, the line is the word and arguments
    // at the same index.
    const Script_Statements* child = node->child != nullptr ? node->child[i] : nullptr;
    if (child != nullptr) {
      if (Is_Header(child)) {
        Write_Tree(sink, child, body + 1);
      } else {
        sink.Line((indent + "{\n").c_str(), (STYLE_YELLOW + indent + "{").c_str());
        Write_Tree(sink, child, level + 1);
        sink.Line((indent + "}\n").c_str(), (STYLE_YELLOW + indent + "}").c_str());
      }
      continue;
    }
    const char* key = node->key != nullptr && node->key[i] != nullptr ? node->key[i] : "";
    const std::string args = Join(node->nb_arg[i], node->pt_arg[i], false);
    const bool has_key = key[0] != '\0';
    sink.Line((body_indent + key + (has_key ? " " : "") + args + "\n").c_str(),
              (STYLE_BLACK + body_indent + key + (has_key ? STYLE_YELLOW " " : "") + STYLE_BLUE + args).c_str());
  }

  if (node->test_nb > 0 && node->else_branch != nullptr) {
    const Script_Statements* other = node->else_branch;
    sink.Line((indent + "else").c_str(), (STYLE_YELLOW + indent + "else").c_str());
    // A plain else branch that starts with a brace block gets this level, so its braces line up
    // with the else; plain command lines get one level more.
    const bool block_first = other->nb_lines > 0 && other->child != nullptr && other->child[0] != nullptr &&
                             !Is_Header(other->child[0]);
    Write_Tree(sink, other, block_first ? level : level + 1);
  }
}

// The argument count of a "Macro:" sub-command; reported like every
// script command's count.
bool Count_Is(const char* help, int argc, int wanted) {
  if (argc == wanted) return true;
  if (Script_Trace_On(11)) {
    Error_Fct(hwnd, Level_Trace, services_texts::Reading_Line, Script_Name, Script_Line);
    Error_Fct(hwnd, Level_Trace, services_texts::Bad_Number_Of_Arguments);
    Error_Fct(hwnd, Level_Trace, services_texts::Vs, help, argc, wanted);
  }
  if (Script_Line <= 0) {
    Error_Fct(hwnd, Level_Thread, services_texts::Bad_Number_Of_Arguments_Error);
  } else {
    Error_Fct(hwnd, Level_Thread, services_texts::Reading_Script);
    Script_File_Line_Pair();
    Error_Fct(hwnd, Level_Thread, services_texts::Bad_Number_Of_Arguments_Tab);
  }
  Error_Fct(hwnd, Level_Thread, STYLE_BLUE "-> %s", help);
  return false;
}

}  // namespace

Script_Statements* Script_Macro_Define(const char* name) {
  const std::size_t length = name != nullptr ? std::strlen(name) : 0;
  // The terminator needs a byte, so 79 characters, the @ included, is the longest name; a longer
  // one is refused, not cut.
  if (name == nullptr || name[0] != '@' || length >= Macro_Name_Size) {
    Error_Fct(hwnd, Level_Thread, services_texts::Bad_Syntax_For, name != nullptr ? name : "");
    if (length >= Macro_Name_Size && name[0] == '@') {
      Error_Fct(hwnd, Level_Thread, services_texts::Macro_Name_Longer_Than_Characters, Macro_Name_Size - 1);
    } else {
      Error_Fct(hwnd, Level_Thread, services_texts::Variable_Name_Must_Start_With);
    }
    return nullptr;
  }
  // A known name keeps its slot, so a redefinition works even with all 80 slots taken and leaves
  // the list order unchanged.
  int slot = Macro_Find(name);
  if (slot < 0) {
    for (int i = 0; i < Macro_Max; ++i) {
      if (Macro_Name[i][0] == '\0') {
        slot = i;
        break;
      }
    }
    if (slot < 0) {
      Error_Fct(hwnd, Level_Thread, services_texts::To_Many_User_Macros_Max, Macro_Max);
      return nullptr;
    }
  }
  // Made before the table changes: on a failure a known macro keeps its old tree and a new name
  // takes no slot.
  Script_Statements* node = Script_Node_New("Macro_Value[i]");
  if (node == nullptr) return nullptr;
  if (Macro_Name[slot][0] == '\0') std::memcpy(Macro_Name[slot], name, length + 1);
  // The old tree may be the one running this very definition.
  Script_Tree_Retire(Macro_Value[slot]);
  Macro_Value[slot] = node;
  if (Script_Trace_On(13)) Error_Fct(hwnd, Level_Trace_2, services_texts::Assign_Macro_To_Pos, name, slot);
  return node;
}

// The caller must not free the tree, and a redefinition or cleanup ends its use. NULL also comes
// back for a name whose tree was cleaned up.
Script_Statements* Script_Macro_Replacement(const char* name) {
  if (Script_Trace_On(14)) Error_Fct(hwnd, Level_Trace_3, services_texts::Script_Macro_Replacement, name != nullptr ? name : "");
  const int slot = Macro_Find(name);
  if (slot < 0) return nullptr;
  if (Script_Trace_On(14)) Error_Fct(hwnd, Level_Trace_3, services_texts::Executing_Macro_Pos, name, slot);
  return Macro_Value[slot];
}

void Script_Macro_List() {
  // Numbers start at 1 here, while the trace messages show the slot from 0.
  for (int i = 0; i < Macro_Max && Macro_Name[i][0] != '\0'; ++i)
    Error_Fct(hwnd, Level_Thread, "[%d]" STYLE_BLUE " %s", i + 1, Macro_Name[i]);
}

int Script_Macro_Print2(const char* name) {
  const int slot = Macro_Find(name);
  if (slot < 0) {
    Error_Fct(hwnd, Level_Thread, services_texts::Macro_Is_Undefined, name != nullptr ? name : "");
    Script_Macro_Stool(Level_Thread, nullptr, 0);
    return 1;
  }
  Script_Macro_Stool(Level_Thread, Macro_Value[slot], 0);
  return 1;
}

void Script_Macro_Print(FILE* file, const Script_Statements* node, int depth) {
  // A null file would mean the log to Sink, so it is turned away here.
  if (file == nullptr) return;
  Write_Tree(Sink{file, Level_Report}, node, depth);
}

void Script_Macro_Stool(int level, const Script_Statements* node, int depth) {
  // Checked before the walk, so a switched-off trace builds no text.
  if (level >= Level_Trace && !Script_Trace_On(level)) return;
  Write_Tree(Sink{nullptr, level}, node, depth);
}

int Script_Macro_Script_Read(int argc, char** argv) {
  // The null tests must come before the word is read. A word starting with "hel" asks for help,
  // but "?" does so only when it stands alone.
  if (argc <= 0 || argv == nullptr || argv[0] == nullptr || std::strncmp(argv[0], "hel", 3) == 0 ||
      (argc == 1 && std::strcmp(argv[0], "?") == 0)) {
    Error_Fct(hwnd, Level_Thread, services_texts::Macro_Commands);
    Error_Fct(hwnd, Level_Thread, services_texts::Macro_List);
    Error_Fct(hwnd, Level_Thread, services_texts::Macro_Print_Macro_name);
    return 0;
  }
  Str_To_Lower(argv[0]);
  if (std::strcmp(argv[0], "list") == 0) {
    // The count includes the sub-command itself: "list" is 1, "print @a" is 2. A wrong count still
    // answers 1, since the word was recognised.
    if (Count_Is("Macro: list", argc, 1)) Script_Macro_List();
    return 1;
  }
  if (std::strcmp(argv[0], "print") == 0) {
    if (Count_Is("Macro: print" STYLE_OBLIQUE STYLE_BLACK " macro_name", argc, 2)) (void)Script_Macro_Print2(argv[1]);
    return 1;
  }
  return 0;
}

void Script_Macro_Cleanup() {
  for (int i = 0; i < Macro_Max && Macro_Name[i][0] != '\0'; ++i) {
    Script_Node_Delete(Macro_Value[i]);
    // The name stays, so the null keeps a later look-up from handing out the freed tree.
    Macro_Value[i] = nullptr;
  }
}

void Script_Macro_Reset() {
  // Must come before the names are cleared: the cleanup loop ends at the first empty name and
  // would free nothing.
  Script_Macro_Cleanup();
  for (auto& name : Macro_Name) name[0] = '\0';
}
