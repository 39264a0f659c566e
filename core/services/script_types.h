// The records of the script language: a statement node of the statement
// tree, an entry of the variable table, and the type word of a module
// variable. Plain records: every pointer in them is owned as noted and freed
// with free(), because the host's dispatcher and the modules may reallocate
// argument arrays they are handed.
#pragma once

#include <cstdint>

#include "core/model/module_variables.h"

struct Module_Functions;  // the host's record of a plug-in's entry points

// One node of the statement tree: a block, a for, if or else node, the
// top-level statement being read, or a macro definition.
struct Script_Statements {
  std::uint8_t open;        // for/if/else: the body ends after one statement
  std::uint8_t top;         // complete when control climbs back to it
  std::uint8_t temporary;   // the top-level statement of a typed or read line
  std::uint8_t macro_def;   // the node of a macro definition
  std::uint8_t macro_call;  // a macro's node once handed out for a call
  char* for_var;            // owned: the loop variable
  std::int32_t for_nb;
  char** for_value;  // owned: the for list
  std::int32_t test_nb;
  char** test_arg;                 // owned: the if test; test_nb 0: not an if
  Script_Statements* else_branch;  // owned
  std::int32_t nb_lines;
  char** key;                  // owned [nb_lines]: command word with its colon, or NULL
  std::int32_t* nb_arg;        // owned [nb_lines]
  char*** pt_arg;              // owned [nb_lines]: each an owned array of owned tokens
  Script_Statements** child;   // owned [nb_lines]: the node opened on that line, or NULL
  Script_Statements* parent;   // not owned; NULL for the top statement and macros
};

// One entry of the variable table.
struct Script_Vars {
  char* name;           // owned, with its "$"
  Var_Type flags;       // user variables carry Var_User | Var_Char
  std::int16_t index;   // element read or written, -1 for the whole variable
  std::int32_t count;   // number of values
  char** value;         // owned [count]: the values as text, NULL for an empty one
  void* ptr;            // module variable: its storage (or last read-only value)
  Module_Functions* owner;  // not owned; NULL for a user variable
};
