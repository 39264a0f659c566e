// Reports of the script engine: syntax errors, statement traces, the file
// and line detail, and the small helpers every part of the engine uses.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/services/script_engine.h"
#include "core/services/script_internal.h"
#include "core/services/services_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

// Formats the engine's error and trace messages and holds the script position they quote. A line
// number of 0 or below means there is no script position, and the reports then leave out file and
// line. Errors are written whatever the trace setting, while traces first pass the level test.
std::int16_t Script_Line = 0;
char Script_Name[2048] = "";

// The sign of the flag is ignored: with -3, level 13 passes and 14 does not.
bool Script_Trace_On(int level) {
  const int trace = Flag_Trace < 0 ? -Flag_Trace : Flag_Trace;
  return trace >= level - 10;
}

// NULL means either a null text or a failed copy, so callers must check the text to tell them
// apart. The caller frees the copy.
char* Script_Copy(const char* text, const char* var) {
  if (text == nullptr) return nullptr;
  char* copy = strdup(text);
  if (copy == nullptr) MEMORY_ERROR_STRDUP(var);
  return copy;
}

void Script_File_Line_Pair() {
  if (Script_Line <= 0) return;
  Error_Fct(hwnd, Level_Thread, services_texts::File, Script_Name);
  Error_Fct(hwnd, Level_Thread, services_texts::Line, Script_Line);
}

namespace {

void Error_Head() {
  if (Script_Line <= 0) {
    Error_Fct(hwnd, Level_Thread, services_texts::Syntax_Error);
  } else {
    Error_Fct(hwnd, Level_Thread, services_texts::Reading_Script);
    Script_File_Line_Pair();
    Error_Fct(hwnd, Level_Thread, services_texts::Syntax_Error_Tab);
  }
}

}  // namespace

void Script_Error(const char* text, int argc, char* const* argv) {
  std::string built = text != nullptr ? text : "";
  for (int i = 0; i < argc && argv != nullptr; ++i) {
    built += ' ';
    if (argv[i] != nullptr) built += argv[i];
  }
  // Cut only after joining, so the limit covers text and arguments together.
  if (built.size() > 255) built.resize(255);
  Error_Head();
  Error_Fct(hwnd, Level_Thread, STYLE_BOLD "\t " STYLE_BLUE "%s", built.c_str());
}

void Script_Error() { Error_Head(); }

void Script_Stool(int level, const char* label, const char* key, int argc, char* const* argv) {
  if (level >= Level_Trace && !Script_Trace_On(level)) return;
  std::string joined;
  for (int i = 0; i < argc && argv != nullptr; ++i) {
    const char* token = argv[i] != nullptr ? argv[i] : "";
    // Whole tokens only: at most 1013 characters, blanks included.
    if (joined.size() + std::strlen(token) + 1 > 1013) break;
    joined += token;
    joined += ' ';
  }
  const bool has_key = key != nullptr && key[0] != '\0';
  Error_Fct(hwnd, level, "%s " STYLE_BLACK "%s%s" STYLE_BLUE "%s", label != nullptr ? label : "", has_key ? key : "",
            has_key ? STYLE_YELLOW " " : "", joined.c_str());
}
