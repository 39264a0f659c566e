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
    Error_Fct(st.window, st.level, "\x01%-3d\x02\t\x06%s", c.line, c.text.c_str());
    ++st.cur;
  }
}

const char* const Invalid_Text = "\xF1\x04Invalid\xF0\x03";

std::string Condition_Text(const Rule_Cond* node);

std::string Operand_Text(const char* token, const Rule_Cond* sub) {
  if (token) return token;
  if (sub) return Condition_Text(sub);
  return Invalid_Text;
}

std::string Condition_Text(const Rule_Cond* node) {
  if (node == nullptr) return Invalid_Text;
  if (node->op == nullptr && node->a_text == nullptr && node->a != nullptr) return Condition_Text(node->a);
  std::string out = "\x05(\x03";
  out += Operand_Text(node->a_text, node->a);
  if (node->op) {
    out += " \x05";
    out += node->op;
    out += "\x03 ";
    out += Operand_Text(node->b_text, node->b);
  }
  out += "\x05)\x02";
  return out;
}

std::string Action_Text(const Rule_Action* action) {
  std::string out;
  int first = 0;
  switch (action->kind) {
    case Rule_Action_Swap: out = "\x05SWAP\x02"; break;
    case Rule_Action_Delete: out = "\x05" "DELETE\x02"; break;
    case Rule_Action_Report: out = "\x05REPORT\x02"; break;
    case Rule_Action_Audit: out = "\x05" "AUDIT\x02"; break;
    case Rule_Action_Warning: out = "\x05WARNING\x02"; break;
    case Rule_Action_Error: out = "\x04" "ERROR\x02"; break;
    case Rule_Action_Assign:
      out = action->nb_arg > 0 ? action->arg[0] : "";
      out += " \x05=\x02";
      first = 1;
      break;
    default: return "\xF1\x04Invalid action!\xF0\x02";
  }
  for (int i = first; i < action->nb_arg; ++i) {
    out += ' ';
    out += action->arg[i] ? action->arg[i] : "";
  }
  return out;
}

void Print_Rule(Stool& st, const Rule* rule, int depth) {
  const int indent_n = depth < Stool_Indent_Max ? depth : Stool_Indent_Max;
  const std::string indent(static_cast<std::size_t>(indent_n), '\t');
  const int line = rule->cond ? rule->cond->line : 0;
  Print_Comments_Before(st, line);
  Error_Fct(st.window, st.level, "\x01%-3d\x02\t%s\x05if\x02 %s", line, indent.c_str(),
            Condition_Text(rule->cond).c_str());
  const bool braces = rule->nb_rules + rule->nb_actions > 1;
  if (braces) Error_Fct(st.window, st.level, "   \t%s\x05{", indent.c_str());

  // Both arrays are in file order, so one walk over each lists the block.
  int r = 0;
  int a = 0;
  for (int p = 0; p < rule->nb_entries; ++p) {
    while (r < rule->nb_rules && rule->rules[r] && rule->rules[r]->order == p) Print_Rule(st, rule->rules[r++], depth + 1);
    if (a < rule->nb_actions && (rule->actions[a] == nullptr || rule->actions[a]->order == p)) {
      const Rule_Action* action = rule->actions[a++];
      if (action == nullptr) {
        Error_Fct(st.window, st.level, "   \t%s\t\xF1\x04Invalid action!\xF0\x02", indent.c_str());
        continue;
      }
      Print_Comments_Before(st, action->line);
      Error_Fct(st.window, st.level, "\x01%-3d\x02\t%s\t%s", action->line, indent.c_str(),
                Action_Text(action).c_str());
    }
  }
  if (braces) Error_Fct(st.window, st.level, "   \t%s\x05}", indent.c_str());
}

}  // namespace

void Kest_Rules_Stool(Message_Owner window, int level) {
  Stool st{window, level, 0, Rules_Comments()};
  for (int i = 0; i < Nb_Rules; ++i) Print_Rule(st, Rules[i], 0);
  Print_Comments_Before(st, INT_MAX);
  if (Rule_Error_Line != Rule_Error_None) {
    Error_Fct(window, level, "\t\t\xF1\x04*****************************************");
    Error_Fct(window, level, "\t\t\xF1\x04" "ERROR: Parsing rule file at line \x01%d", Rule_Error_Line);
    Error_Fct(window, level, "\t\t\xF1\x04*****************************************");
  }
}
