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

// The host's lookup, installed once every module's variables are registered:
// the storage of a module variable with its count, type word and change
// callback, or NULL. While it is NULL both readers below answer NULL.
using Main_Var_Get_Fct = void* (*)(const char* name, int* count, Var_Type* flags, Var_Callback* callback);
extern Main_Var_Get_Fct Fct_Main_Var_Get;

// The table, kept sorted by name in byte order. The host fills it at start-up
// with malloc'd entries; the engine appends user variables. An entry's
// position is valid only until the next assignment of a new name.
extern Script_Vars* Variable_Pt;
extern int Variable_Nb;

// [any thread] The storage address of a module variable, which stays valid
// for the life of its module (nobody frees it). NULL without a lookup, for an
// unknown name, or for a read-only variable while `force` is 0 (warned about).
// `count`, `flags` and `callback` are filled when given.
[[nodiscard]] void* Fct_Variable_Get(const char* name, int* count, Var_Type* flags, Var_Callback* callback,
                                     char force = 0);

// [any thread] The value of a module variable packed into a pointer: the value
// itself for integer-like types, the pointer for strings, pointers and arrays;
// NULL (0) when unknown or when the type has no direct value (warned about).
// Nothing to free.
[[nodiscard]] void* Fct_Variable_Value(const char* name, int* count, Var_Type* flags, Var_Callback* callback);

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
