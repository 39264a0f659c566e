// The stored side of the rules reader: the comment lines kept for the
// listing and the release of rule trees.
#pragma once

#include <string>
#include <vector>

#include "imgconv/core/rules.h"

// One stored line of the rules file: a line with a comment (as read), a
// blank line or the version line, with its file line number.
struct Rule_Comment {
  int line;
  std::string text;
};

// [gui thread] The stored lines of the last file that opened, in file order.
// Valid until the next read that opens its file or Kest_Rules_Cleanup.
const std::vector<Rule_Comment>& Rules_Comments();

// [any thread] Frees a condition node and its sub-nodes (NULL accepted).
void Rules_Free_Cond(Rule_Cond* cond);
// [any thread] Frees an action and its tokens (NULL accepted).
void Rules_Free_Action(Rule_Action* action);
// [any thread] Frees a rule with its whole tree (NULL accepted).
void Rules_Free_Rule(Rule* rule);
