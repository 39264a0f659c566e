// The read module's own state: the texts and flags it publishes as
// variables, and small accessors the other files of the module share.
// Everything here belongs to the GUI thread (script dispatch, update pass).
#pragma once

#include <cstdint>

#include "core/services/script_types.h"

namespace read_state {

// Longest path text the module composes or copies (terminator excluded).
inline constexpr int Path_Max = 771;

// Published texts: heap strings owned by the module (NULL for none). A writer
// frees the old text and stores a copy.
extern char* Read_Path;
extern char* Read_Patient;
extern char* Default_File_Path;
extern char* Startup_Script;
extern char* Pipe_Name;
extern char* Extension_Tag;

// [gui thread] Registers the 24 variables in their fixed order and answers
// them by name (module_words table).
int Variable_Register(char*** names);
void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback);

// [gui thread] Duplicates the start texts; 0 after a memory report.
int Init_Texts();
// [gui thread] Frees every text of the table and clears it.
void Exit_Texts();

// [gui thread] Replaces *slot by a copy of `value` (NULL or "" clears it).
// 0 after a memory report (`label` names the variable), the old text kept.
int Set_Text(char** slot, const char* value, const char* label);

}  // namespace read_state
