// Macros: named statements written «@name = statement» and run by a line
// holding only «@name». Up to 80 macros, names of up to 79 characters
// compared exactly; slots keep their order and are never freed one by one.
#pragma once

#include <cstdio>

#include "core/services/script_types.h"

constexpr int Macro_Max = 80;
constexpr int Macro_Name_Size = 80;

// [script thread] The slot's new empty node for `name` (the previous tree of
// that name is dropped), owned by the macro table; NULL when the name is bad
// or every slot holds another name (reported).
Script_Statements* Script_Macro_Define(const char* name);

// [script thread] The tree of a defined macro (owned by the table), or NULL.
Script_Statements* Script_Macro_Replacement(const char* name);

// [script thread] One log line per defined macro.
void Script_Macro_List();

// [script thread] Prints one macro as log lines (or "Unknown macro"); 1.
int Script_Macro_Print2(const char* name);

// [script thread] Writes a tree as script text into `file`.
void Script_Macro_Print(FILE* file, const Script_Statements* node, int depth);

// [script thread] Writes a tree as log lines at `level`.
void Script_Macro_Stool(int level, const Script_Statements* node, int depth);

// [script thread] The "Macro:" command: help (answers 0), "list", "print
// name" (answer 1); 0 for any other word.
int Script_Macro_Script_Read(int argc, char** argv);

// [script thread] Frees every macro's tree; the names stay.
void Script_Macro_Cleanup();

// [script thread] Frees every tree and empties every slot: a fresh table,
// for a host that starts its scripts again, and for tests.
void Script_Macro_Reset();
