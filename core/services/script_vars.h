// Script variables ("$" names): the shared table of module and user
// variables, reading and writing module variables through the host, user
// variables made by scripts, the replacement of "$NAME" and "$NAME[index]"
// references, and the expression evaluator run over every statement.
//
// The table and the texts are not locked: they belong to the thread that runs
// script lines (the GUI thread). Module storage reached through
// Fct_Variable_Get is read and written directly by whoever holds its address.
#pragma once

#include "core/services/script_types.h"

// The table, kept sorted by name in byte order. The host fills it at start-up
// with malloc'd entries; the engine appends user variables. An entry's
// position is valid only until the next assignment of a new name.
extern Script_Vars* Variable_Pt;
extern int Variable_Nb;

// [script thread] Index of `name` in Variable_Pt[first..last], or -1.
[[nodiscard]] int Variable_Search(const char* name, int first, int last);

// [script thread] The values a token stands for once its "$" reference is
// replaced: a new array of `*count` new strings (an entry may be NULL for an
// empty value), freed by the caller with free() on each entry and the array;
// NULL with `*count` 0 on error or for an empty text.
[[nodiscard]] char** Variable_Replacement(const char* text, int* count);

// [script thread] Rebuilds the value texts of a module variable from its
// storage: the number of values (1 when `index` is set), 0 on failure, -1
// when `index` is out of range.
[[nodiscard]] int Variable_System_Evaluate(Script_Vars* var);

// [script thread] Creates or replaces a user variable, or writes a module
// variable; `name` may end with "[expression]" to write one element. The
// values are copied. Answers the entry (valid until the next new name), or
// NULL on failure (reported).
Script_Vars* Variable_Assign(const char* name, int count, char** values);

// [script thread] Writes a module variable's storage: `count` values for the
// whole variable, or, for count 0 or below, the element -count from values[0].
// Answers the entry, or NULL when refused (reported).
Script_Vars* Variable_System_Assign(Script_Vars* var, int count, char** values);

// [script thread] Evaluates the tokens list[first..end-1] in place
// (parentheses, unary signs, operators, assignments, replacements) and
// answers how many tokens the range holds afterwards. The list is a
// malloc'd argument list (see script_args.h).
int Variable_Evaluate(int* count, char*** list, int first, int end);

// [script thread] Frees every entry's name and values and the table;
// Variable_Nb becomes 0. Answers 1.
int Variable_Cleanup();
