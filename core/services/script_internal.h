// What the parts of the script engine share between themselves and nobody
// else: the engine state, node helpers and the trace guard.
#pragma once

#include "core/services/script_types.h"

// The node that receives the next statement; NULL: the next line starts a
// new top-level statement.
extern Script_Statements* Cur_Branch;
// The static node holding the top-level statement being read.
extern Script_Statements Top_Statement;
// The nearest if node with a test and no else branch yet.
extern Script_Statements* Last_If;
// The last command word, lower-cased.
extern char Cur_Key[128];

// Trace lines of level L (11 to 19) are written only when the trace level
// (either sign) is at least L - 10.
bool Script_Trace_On(int level);

// A malloc'd copy of `text` (NULL for NULL); a failure is reported as a
// memory error naming `var`, and answers NULL.
char* Script_Copy(const char* text, const char* var);

// A new zeroed node, or NULL (reported).
Script_Statements* Script_Node_New(const char* var);
// Frees a node with everything it owns.
void Script_Node_Delete(Script_Statements* node);

// A macro tree being replaced: freed at once while no line runs, else when
// the outermost line ends (the tree may be the one running).
void Script_Tree_Retire(Script_Statements* node);

// Lines run now, nested; the macro trees retired meanwhile wait for 0.
extern int Script_Run_Depth;
void Script_Free_Retired();

// The detail pair {F1 09}" file:" and " line:" while a file is being read.
void Script_File_Line_Pair();

// Nesting depth of `node` (0 for a node without parent).
int Script_Node_Depth(const Script_Statements* node);

// Splits a reference "$NAME" or "$NAME[expression]" (at most 255 characters)
// into the name and the evaluated index (-1 without brackets). False, with
// an error reported, for a name too long or an index without a value.
bool Script_Reference_Split(const char* reference, char* name, int name_size, int* index);
