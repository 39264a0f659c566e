// The script engine: turns a script line into statements, keeps statements
// that span several lines (blocks, for, if/else, macro definitions) in a
// statement tree until they are complete, runs them, and hands each command
// to the host's dispatcher. It knows no command words itself.
//
// The engine's state is shared by every caller and not locked: lines are run
// by one caller at a time (the GUI thread), which may run further lines from
// inside a command it is handling.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/services/script_types.h"

// Longest script line, terminator excluded; a longer one is refused.
constexpr int Script_Line_Max = 2047;
// Most statements (pieces) one line may hold; braces each make a piece.
constexpr int Script_Pieces_Max = 63;
// Deepest nesting of blocks, for, if and else bodies; deeper is refused.
constexpr int Script_Depth_Max = 200;

// Script_Flag bits.
enum : std::uint16_t {
  Script_Flag_File = 0x10,     // a script file is being read
  Script_Flag_Running = 0x20,  // a line is being run
  Script_Flag_Loading = 0x40,  // set by the host while modules load
};

// Hooks installed by the host at start-up; each may be NULL (the call is
// skipped). The dispatcher receives the lower-cased command word with its
// colon (or ""), and may change the argument count and the malloc'd array;
// non-zero when the command was handled.
using Script_Dispatch_Fct = int (*)(char* key, int* argc, char*** argv);
using Script_Dispatch_Help_Fct = void (*)();
using Script_Dispatch_Save_Fct = int (*)(const char* path);
extern Script_Dispatch_Fct Fct_Script_Dispatch;
extern Script_Dispatch_Help_Fct Fct_Script_Dispatch_Help;
extern Script_Dispatch_Save_Fct Fct_Script_Dispatch_Save;

// The wait before every statement a line runs (a command or an
// assignment) and before a file's images are closed, for background work
// later lines must see done (the load module's build of the 3D volume of a
// new series). A line runs on the GUI thread, so the wait must serve it.
using Script_Wait_Fct = void (*)();
// [gui thread] Installs `wait` (NULL: none) and answers the previous one.
Script_Wait_Fct Script_Wait_Install(Script_Wait_Fct wait);
// [script thread] Runs the installed wait; nothing without one.
void Script_Wait();

// Line number of the file being read (0 at its start, -2 before a typed
// line); messages give the file and line only while it is above 0.
extern std::int16_t Script_Line;
// Name of the file being read, or "Input Line".
extern char Script_Name[2048];

// [script thread] Formats a line printf-style (modules build lines with file
// names this way; quote such names) and runs it. 1 when every statement
// succeeded, 0 otherwise, also when the line is longer than Script_Line_Max.
int Script_Read_Line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// [script thread] Runs text that is not a format (read or typed lines): only
// "%%" becomes "%", any other "%" stays as it is. Result as Script_Read_Line.
int Script_Read_Text(const char* text);

// [script thread] Runs a script file line by line; a line longer than
// Script_Line_Max is reported and skipped. 1 when every line succeeded, 0
// otherwise or when the file cannot be opened.
int Script_Read_File(const char* name);

// [script thread] Runs one typed line (Script_Name "Input Line").
int Script_Read_Input(const char* input);

// [script thread] Adds one statement (command word or NULL, arguments,
// copied) to the tree, into `node` when given (a macro definition). Answers
// the node to run when a statement became complete, else NULL. The tree owns
// the nodes.
Script_Statements* Script_Read_Line_2(Script_Statements* node, const char* key, int argc, char** argv);
// [script thread] The same with a command word and argument list of the
// caller's (malloc'd): a plain statement keeps them instead of copies and
// leaves *key NULL and *argv NULL (*argc 0); whatever was not taken stays
// the caller's to free.
Script_Statements* Script_Read_Line_Given(Script_Statements* node, char** key, int* argc, char*** argv);

// [script thread] Runs a node: a for loop, an if test or a plain body.
// 0 for a NULL node or a failure.
int Script_Macro_Execute(Script_Statements* node);

// [script thread] Runs the lines of a node in order; 1 for a NULL node, 0 at
// the first line that fails.
int Script_Macro_Execute_2(Script_Statements* node);

// [script thread] Script_Macro_Execute of a node that runs this one time and
// is freed after it: the word and arguments of its own plain lines go to
// their commands as they are, and the node keeps none of them.
int Script_Macro_Execute_Once(Script_Statements* node);

// [script thread] Evaluates and dispatches one command line. `argc`/`argv`
// are a malloc'd argument list that may be changed; the caller frees it.
int Script_Read_Analyze(const char* key, int* argc, char*** argv);

// [script thread] Frees every line of the node (children recursively) and its
// loop and test; the node itself and its flags stay.
void Script_Macro_Free(Script_Statements* node);

// [any thread] True when the command word `key` (any case, with or without
// its colon) is one of `words` (as a Script_Word_Filter takes them).
bool Script_Word_In(const char* const* words, const char* key);

// [script thread] While one lives, the lines this thread runs may only use
// the command words of `words` (lower case, without the colon; a NULL-ended
// list the caller keeps alive): any other command and every macro
// definition is refused with a warning and answers 0. Variable assignments
// stay allowed. Scripts from elsewhere (the script of a saved data set) run
// under one, so a file lying beside the images can set the program's state
// but not write files or bind keys. Filters nest; the innermost one rules.
class Script_Word_Filter {
 public:
  explicit Script_Word_Filter(const char* const* words);
  ~Script_Word_Filter();
  Script_Word_Filter(const Script_Word_Filter&) = delete;
  Script_Word_Filter& operator=(const Script_Word_Filter&) = delete;

 private:
  const char* const* previous_;
};

// [script thread] True while the lines this thread runs are under a
// Script_Word_Filter: they may set the program's state and nothing more,
// so a command that would also start something outside the program (a
// headset session) leaves that out.
bool Script_State_Only();

// [any thread] The host's state-script writer for `path`: 1 written, 0 when it
// cannot be or no writer is installed.
int Script_Save_File(const char* path);

// [script thread] Syntax-error report: `text` and the tokens, cut to 255
// characters, with the file and line while a file is being read.
void Script_Error(const char* text, int argc, char* const* argv);
void Script_Error();

// [script thread] One trace line of a statement at `level`.
void Script_Stool(int level, const char* label, const char* key, int argc, char* const* argv);

// [any thread] The flag word, and storing it (answers the value stored).
std::uint16_t Script_Flag_Get();
std::uint16_t Script_Flag_Set(std::uint16_t flag);

// [script thread] At shutdown: frees every macro tree, the open statement and
// the whole variable table.
void Script_Cleanup();
