// Listing of the rule set, with the comments of its file, to the log.
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "imgconv/core/rules.h"
#include "imgconv/core/rules_store.h"
#include "support/utilcore/messages.h"

namespace {

// The deepest indent of the listing; deeper rules are listed at this depth.
constexpr int Stool_Indent_Max = 71;

// Working state of one listing, passed by reference through the recursion. cur is the index of the
// next stored line not yet printed; it moves forward only, so no stored line is listed twice
// however deep the rules nest.
struct Stool {
  Message_Owner window;
  int level;
  std::size_t cur;
  const std::vector<Rule_Comment>& comments;
};

void Print_Comments_Before(Stool& st, int line) {
  while (st.cur < st.comments.size() && st.comments[st.cur].line < line &&
         st.comments[st.cur].line < Rule_Error_Line) {
    const Rule_Comment& c = st.comments[st.cur];
    Error_Fct(st.window, st.level, STYLE_BLUE "%-3d" STYLE_BLACK "\t" STYLE_GREEN "%s", c.line, c.text.c_str());
    ++st.cur;
  }
}

// Ends in white, the colour of the operands around it, so the rest of a condition keeps its look.
const char* const Invalid_Text = STYLE_BOLD STYLE_RED "Invalid" STYLE_NORMAL STYLE_WHITE;

// Declared ahead because Operand_Text and Condition_Text call each other for nested conditions.
std::string Condition_Text(const Rule_Cond* node);

// A plain token wins over a sub-condition; an operand with neither is shown as invalid.
std::string Operand_Text(const char* token, const Rule_Cond* sub) {
  if (token) return token;
  if (sub) return Condition_Text(sub);
  return Invalid_Text;
}

std::string Condition_Text(const Rule_Cond* node) {
  if (node == nullptr) return Invalid_Text;
  // A node that merely wraps a sub-condition is passed through, so ((A == B)) is listed with a
  // single pair of parentheses.
  if (node->op == nullptr && node->a_text == nullptr && node->a != nullptr) return Condition_Text(node->a);
  std::string out = STYLE_YELLOW "(" STYLE_WHITE;
  out += Operand_Text(node->a_text, node->a);
  // Without an operator the node is a lone operand and its right side is not looked at.
  if (node->op) {
    out += " " STYLE_YELLOW;
    out += node->op;
    out += STYLE_WHITE " ";
    out += Operand_Text(node->b_text, node->b);
  }
  out += STYLE_YELLOW ")" STYLE_BLACK;
  return out;
}

std::string Action_Text(const Rule_Action* action) {
  std::string out;
  int first = 0;
  switch (action->kind) {
    case Rule_Action_Swap: out = STYLE_YELLOW "SWAP" STYLE_BLACK; break;
    case Rule_Action_Delete: out = STYLE_YELLOW "DELETE" STYLE_BLACK; break;
    case Rule_Action_Report: out = STYLE_YELLOW "REPORT" STYLE_BLACK; break;
    case Rule_Action_Audit: out = STYLE_YELLOW "AUDIT" STYLE_BLACK; break;
    case Rule_Action_Warning: out = STYLE_YELLOW "WARNING" STYLE_BLACK; break;
    case Rule_Action_Error: out = STYLE_RED "ERROR" STYLE_BLACK; break;
    case Rule_Action_Assign:
      out = action->nb_arg > 0 ? action->arg[0] : "";
      out += " " STYLE_YELLOW "=" STYLE_BLACK;
      // The target already stands left of the equals sign, so the argument loop starts behind it:
      // the arguments X and 5 give "X = 5".
      first = 1;
      break;
    default: return STYLE_BOLD STYLE_RED "Invalid action!" STYLE_NORMAL STYLE_BLACK;
  }
  for (int i = first; i < action->nb_arg; ++i) {
    out += ' ';
    out += action->arg[i] ? action->arg[i] : "";
  }
  return out;
}

// Lists one rule and, by recursion, the rules it governs, each one tab deeper.
void Print_Rule(Stool& st, const Rule* rule, int depth) {
  const int indent_n = depth < Stool_Indent_Max ? depth : Stool_Indent_Max;
  const std::string indent(static_cast<std::size_t>(indent_n), '\t');
  const int line = rule->cond ? rule->cond->line : 0;
  Print_Comments_Before(st, line);
  Error_Fct(st.window, st.level, STYLE_BLUE "%-3d" STYLE_BLACK "\t%s" STYLE_YELLOW "if" STYLE_BLACK " %s", line, indent.c_str(),
            Condition_Text(rule->cond).c_str());
  // Braces appear only when the rule governs more than one entry, rules and actions counted
  // together.
  const bool braces = rule->nb_rules + rule->nb_actions > 1;
  if (braces) Error_Fct(st.window, st.level, "   \t%s" STYLE_YELLOW "{", indent.c_str());

  // Both arrays are in file order, so one walk over each lists the block.
  int r = 0;
  int a = 0;
  // p is a position within the block; rules and actions share one numbering in their order fields.
  // An action with order 0, a rule with 1 and an action with 2 come out in just that sequence.
  for (int p = 0; p < rule->nb_entries; ++p) {
    while (r < rule->nb_rules && rule->rules[r] && rule->rules[r]->order == p) Print_Rule(st, rule->rules[r++], depth + 1);
    // A null action has no order to compare, so it is reported at the position reached.
    if (a < rule->nb_actions && (rule->actions[a] == nullptr || rule->actions[a]->order == p)) {
      const Rule_Action* action = rule->actions[a++];
      if (action == nullptr) {
        Error_Fct(st.window, st.level, "   \t%s\t" STYLE_BOLD STYLE_RED "Invalid action!" STYLE_NORMAL STYLE_BLACK, indent.c_str());
        continue;
      }
      Print_Comments_Before(st, action->line);
      Error_Fct(st.window, st.level, STYLE_BLUE "%-3d" STYLE_BLACK "\t%s\t%s", action->line, indent.c_str(),
                Action_Text(action).c_str());
    }
  }
  if (braces) Error_Fct(st.window, st.level, "   \t%s" STYLE_YELLOW "}", indent.c_str());
}

}  // namespace

// To be called on the gui thread, since it holds a reference to the stored lines while it prints.
void Kest_Rules_Stool(Message_Owner window, int level) {
  Stool st{window, level, 0, Rules_Comments()};
  for (int i = 0; i < Nb_Rules; ++i) Print_Rule(st, Rules[i], 0);
  // Flushes the stored lines after the last rule; INT_MAX leaves the error line as the effective
  // limit.
  Print_Comments_Before(st, INT_MAX);
  if (Rule_Error_Line != Rule_Error_None) {
    Error_Fct(window, level, "\t\t" STYLE_BOLD STYLE_RED "*****************************************");
    Error_Fct(window, level, "\t\t" STYLE_BOLD STYLE_RED "ERROR: Parsing rule file at line " STYLE_BLUE "%d", Rule_Error_Line);
    Error_Fct(window, level, "\t\t" STYLE_BOLD STYLE_RED "*****************************************");
  }
}
