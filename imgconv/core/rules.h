// Conversion rules: the site's text file of "if" rules that correct and
// complete every image header while it is read.
//
// One rule set per process. The host points the reader at the installation
// copy of "Conversion_rules.txt" and reads it, then at the user's copy and
// reads it again (Kest_Rules_Load_Default does both); a read whose file opens
// replaces the whole set, a file that does not open leaves the set in force.
// Reading, listing and clean-up run while no header is read (start-up and
// exit); evaluation only reads the tree and may run on several threads.
#pragma once

#include <cstdint>

#include "platform/os/os_handle.h"

struct Kest_Image;

// File name of the rules, in the installation and in the user's folder.
inline constexpr char Kest_Rules_File_Name[] = "Conversion_rules.txt";

// Rule_Error_Line when the last parse reached the end of the file.
inline constexpr int Rule_Error_None = 100000;

// Most entries (nested rules and actions together) of one block.
inline constexpr int Rule_Entries_Max = 65535;

// One node of a condition: `a_text` or `a` is the left operand; with `op`
// set, `b_text` or `b` is the right one. Every member is owned.
struct Rule_Cond {
  int32_t line;
  char* a_text;
  char* op;
  char* b_text;
  Rule_Cond* a;
  Rule_Cond* b;
};

// Action kinds.
enum : uint8_t {
  Rule_Action_Swap = 1,
  Rule_Action_Delete = 2,
  Rule_Action_Assign = 3,  // arg[0] the target, then the expression tokens
  Rule_Action_Audit = 4,
  Rule_Action_Report = 5,
  Rule_Action_Warning = 6,
  Rule_Action_Error = 7,
};

struct Rule_Action {
  int32_t line;
  int32_t order;   // position among the entries of the rule's block
  uint8_t kind;
  int32_t nb_arg;
  char** arg;      // owned tokens
};

// One if-rule. Nested rules and actions lie in two arrays; `order` numbers
// the entries of the block over both, from 0 to nb_entries - 1, in file order.
struct Rule {
  Rule_Cond* cond;
  uint16_t nb_entries;
  int32_t order;
  uint16_t nb_rules;
  Rule** rules;
  uint16_t nb_actions;
  Rule_Action** actions;
};

// The rule set: read by the evaluation, written only by the reader.
extern Rule** Rules;
extern int Nb_Rules;
// File line at which the last parse stopped; Rule_Error_None when it reached the end.
extern int Rule_Error_Line;

// Per thread: set by the header read once the first header of a file went
// through post-processing; while set, rule messages stay silent (an ERROR
// still rejects the header). Each header read runs on one thread, so each
// thread has its own.
// Not a cache: a flag of the header read running on this thread.
extern thread_local uint8_t Rule_Messages_Done;

// [gui thread] NULL: answers the current path. Otherwise replaces it: a
// non-empty path is copied and the copy answered (owned by the library,
// valid until the next Setup or Cleanup); an empty one clears it (NULL).
char* Kest_Rules_Setup(Message_Owner window, const char* path);

// [gui thread, no header read running] Reads the file of Kest_Rules_Setup and
// answers its version (0 without a version line, when it does not open or
// on a memory failure). A file that opens replaces the rule set.
float Kest_Rules_Read(Message_Owner window);

// [gui thread, no header read running] Frees the rule set and the stored
// comments, and the calling thread's rule-value slots; the path too unless
// `keep_path` is non-zero.
void Kest_Rules_Cleanup(Message_Owner window, uint8_t keep_path);

// [gui thread] Lists the rule set with its comments through Error_Fct at `level`.
void Kest_Rules_Stool(Message_Owner window, int level);

// [gui thread, no header read running] The host's start-up sequence: reads
// Inst_Path + Kest_Rules_File_Name, then Application_Path + the same name
// (each only when its folder is set). Answers the two versions through
// `inst_version` and `user_version` (either may be NULL).
void Kest_Rules_Load_Default(Message_Owner window, float* inst_version, float* user_version);

// [any thread, no rule file being read] Whether any rule names a register or
// another value shared by every thread: such rules carry state from one
// header to the next, so headers must then be read one after the other in
// file order.
[[nodiscard]] bool Kest_Rules_Share_State();

// [any thread; one record per thread] Applies every rule to `image`. Answers
// -1 as soon as an ERROR action ran, else the number of rules (nested ones
// included) whose condition held.
[[nodiscard]] int Kest_Rules_Apply(Message_Owner window, Kest_Image* image);
