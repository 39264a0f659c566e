// The expression evaluator run over every statement: parentheses, unary
// signs, two-operand operations grouped from the right, assignments.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services/script_args.h"
#include "core/services/script_internal.h"
#include "core/services/script_vars.h"
#include "core/services/services_texts.h"
#include "support/utilcore/messages.h"

namespace {

// Deepest recursion of the evaluator; a line cannot reach it, values that
// hold parentheses of their own might.
constexpr int Evaluate_Depth_Max = 4096;
// Counts the Variable_Evaluate calls now active. It is raised and lowered only there, so it
// returns to its old value whichever way Evaluate returns.
int Evaluate_Depth = 0;

// The whole token must match, so "-" is an operator and "-5" is not.
bool Is_Operator(const char* token) {
  static const char* const operators[] = {"+", "-", "*", "/", "%", "!", "~", "=", "==", "!=", ">=", "<=", ">", "<"};
  if (token == nullptr) return false;
  for (const char* op : operators)
    if (std::strcmp(token, op) == 0) return true;
  return false;
}

// Digits, '.' and 'e' only: a negative number is not numeric.
bool Is_Numeric(const char* token) {
  if (token == nullptr || *token == '\0') return false;
  for (const char* p = token; *p != '\0'; ++p)
    if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e')) return false;
  return true;
}

// "%d" for a whole number, "%f" otherwise.
void Format_Number(char* text, std::size_t size, double value) {
  // The bound keeps the cast within an int; larger, infinite and fractional values are written
  // with "%f". So 6.0 gives "6" and 2.5 gives "2.500000".
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 2147483648.0) {
    std::snprintf(text, size, "%d", static_cast<int>(value));
  } else {
    std::snprintf(text, size, "%f", value);
  }
}

// Replaces token i by `text`; false on a memory failure.
bool Set_Token(char** list, int i, const char* text) {
  // Copied before the old token is freed, so a failure leaves the list as it was.
  char* copy = Script_Copy(text, "(*argv)[*argc]");
  if (copy == nullptr) return false;
  std::free(list[i]);
  list[i] = copy;
  return true;
}

// Replaces token i by the values it stands for; answers how many tokens
// stand there afterwards (1 when the token has no values).
int Replace_Token(int* count, char*** list, int i) {
  const char* token = (*list)[i];
  if (token == nullptr || std::strchr(token, '$') == nullptr) return 1;
  int n = 0;
  // The values are fetched while the token is still in the list, since the removal below ends its
  // life there.
  char** values = Variable_Replacement(token, &n);
  if (values == nullptr || n <= 0) {
    std::free(values);
    return 1;
  }
  (void)Arg_Remove(count, list, i, 1);
  if (Arg_Insert(count, list, i, n, values) == 0) {
    std::free(values);
    // The token is already gone here, so 0 is the true number left in its place.
    return 0;
  }
  // Only the array is freed: its strings now belong to the list.
  std::free(values);
  return n;
}

// The result of `left op right`, written into `text`; false when there is none.
bool Operate(const char* left, const char* op, const char* right, char* text, std::size_t size) {
  // Both sides must be numeric to compare as numbers. "10" > "9" gives 1, but "10" > "9a" compares
  // text and gives 0, as '1' sorts before '9'.
  const bool numeric = Is_Numeric(left) && Is_Numeric(right);
  const char* l = left != nullptr ? left : "";
  const char* r = right != nullptr ? right : "";
  int order = 0;
  if (numeric) {
    const float a = std::strtof(l, nullptr);
    const float b = std::strtof(r, nullptr);
    order = a < b ? -1 : (a > b ? 1 : 0);
  } else {
    order = std::strcmp(l, r);
  }
  if (std::strcmp(op, "==") == 0) return std::snprintf(text, size, "%d", order == 0 ? 1 : 0), true;
  if (std::strcmp(op, "!=") == 0) return std::snprintf(text, size, "%d", order != 0 ? 1 : 0), true;
  if (std::strcmp(op, "<=") == 0) return std::snprintf(text, size, "%d", order <= 0 ? 1 : 0), true;
  if (std::strcmp(op, ">=") == 0) return std::snprintf(text, size, "%d", order >= 0 ? 1 : 0), true;
  if (std::strcmp(op, "<") == 0) return std::snprintf(text, size, "%d", order < 0 ? 1 : 0), true;
  if (std::strcmp(op, ">") == 0) return std::snprintf(text, size, "%d", order > 0 ? 1 : 0), true;
  // The comparisons above also take text; arithmetic needs two numbers, and false makes the caller
  // leave the tokens as they are.
  if (!numeric) return false;
  const float a = std::strtof(l, nullptr);
  const float b = std::strtof(r, nullptr);
  float result = 0.0f;
  switch (op[0]) {
    case '+': result = a + b; break;
    case '-': result = a - b; break;
    case '*': result = a * b; break;
    case '/': result = a / b; break;
    case '%': {
      // Both operands lose their fraction first, so 7.9 % 3 gives 1. The 9.0e18 bound keeps them
      // within a long long for the casts.
      const double x = std::trunc(std::strtod(l, nullptr));
      const double y = std::trunc(std::strtod(r, nullptr));
      if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) >= 9.0e18 || std::fabs(y) >= 9.0e18) return false;
      if (y == 0.0) {
        Error_Fct(hwnd, Level_Thread, services_texts::Remainder_By_Zero, l, r);
        return false;
      }
      std::snprintf(text, size, "%lld", static_cast<long long>(x) % static_cast<long long>(y));
      return true;
    }
    default:
      return false;  // "!", "~" and "=" are not two-operand operations here
  }
  Format_Number(text, size, static_cast<double>(result));
  return true;
}

// Step 1: every group in parentheses is replaced by its value.
int Groups(int* count, char*** list, int first, int end) {
  int i = first;
  while (i < end && i < *count) {
    const char* token = (*list)[i];
    if (token == nullptr || token[0] != '(') {
      ++i;
      continue;
    }
    // Finds the matching ")" by counting, so inner groups stay inside and are resolved by the
    // recursive call.
    int depth = 0;
    int close = -1;
    for (int k = i; k < end; ++k) {
      const char* t = (*list)[k];
      if (t == nullptr) continue;
      if (t[0] == '(') {
        ++depth;
      } else if (t[0] == ')' && --depth == 0) {
        close = k;
        break;
      }
    }
    if (close < 0) {
      ++i;  // unmatched: the token stays
      continue;
    }
    (void)Arg_Remove(count, list, close, 1);
    (void)Arg_Remove(count, list, i, 1);
    end -= 2;
    const int inside = close - i - 1;
    const int now = Variable_Evaluate(count, list, i, i + inside);
    end += now - inside;
    // Steps over the first resulting token, so a value that itself begins with '(' is not opened
    // again. With no result, the next token already stands at i.
    if (now > 0) ++i;
  }
  return end;
}

// Works in place on tokens first to end - 1 and answers how many stand there afterwards; callers
// compute their own end from that count.
int Evaluate(int* count, char*** list, int first, int end) {
  if (count == nullptr || list == nullptr || *list == nullptr) return 0;
  if (first < 0) first = 0;
  if (end > *count) end = *count;
  if (end <= first) return 0;
  end = Groups(count, list, first, end);
  const int n = end - first;
  if (n <= 0) return 0;
  // Read again after Groups, because changing the list may have moved the array.
  char** tokens = *list;
  if (n == 1) return Replace_Token(count, list, first);

  if (Is_Operator(tokens[first])) {
    if ((std::strcmp(tokens[first], "+") == 0 || std::strcmp(tokens[first], "-") == 0) &&
        Is_Numeric(tokens[first + 1])) {
      char text[128];
      const double magnitude = std::strtod(tokens[first + 1], nullptr);
      Format_Number(text, sizeof text, tokens[first][0] == '-' ? -magnitude : magnitude);
      if (!Set_Token(tokens, first, text)) return n;
      (void)Arg_Remove(count, list, first + 1, 1);
      // The signed number is now one token, so what follows it is evaluated as an ordinary operand
      // list.
      return Variable_Evaluate(count, list, first, end - 1);
    }
    return n;
  }

  if (n >= 3 && Is_Operator(tokens[first + 1])) {
    // The right side is reduced first, so operators have no precedence: "10 - 4 - 3" becomes 10 -
    // 1 and gives 9.
    const int right = Variable_Evaluate(count, list, first + 2, end);
    end = first + 2 + right;
    tokens = *list;
    if (right <= 0) return end - first;
    const char* op = tokens[first + 1];
    if (std::strcmp(op, "=") == 0) {
      // The left token is passed unreplaced, since it names the variable. The variable's values
      // then stand in for the whole assignment, which lets "$a = $b = 5" set both.
      const Script_Vars* var = Variable_Assign(tokens[first], right, tokens + first + 2);
      if (var == nullptr) return end - first;
      const int values = var->count;
      // The entry may move at the next new name: take copies first.
      int copied = 0;
      char** copy = nullptr;
      if (values > 0 && Arg_Insert_Copy(&copied, &copy, 0, values, var->value) == 0) return end - first;
      (void)Arg_Remove(count, list, first, end - first);
      if (copied > 0 && Arg_Insert(count, list, first, copied, copy) == 0) {
        std::free(copy);
        return 0;
      }
      std::free(copy);
      return copied;
    }
    const int left = Replace_Token(count, list, first);
    // With three values on the left and one on the right, 3 + 3 - 1 = 5 tokens remain.
    if (left != 1) return end - first + left - 1;  // several values: nothing to operate on
    tokens = *list;
    char text[128];
    if (!Operate(tokens[first], op, tokens[first + 2], text, sizeof text)) return end - first;
    if (!Set_Token(tokens, first, text)) return end - first;
    (void)Arg_Remove(count, list, first + 1, 2);
    // The operator and the first right-hand value are gone; further values from the right stay
    // behind the result.
    return end - first - 2;
  }
  // Without an operator in second place the tokens stay as they are, "$" references included.
  return n;
}

}  // namespace

// The recursive steps come back through here rather than calling Evaluate directly, so each level
// is counted. Past the limit the range is left unchanged and its size is answered.
int Variable_Evaluate(int* count, char*** list, int first, int end) {
  if (Evaluate_Depth >= Evaluate_Depth_Max) {
    Error_Fct(hwnd, Level_Thread, services_texts::Expression_Nested_Too_Deeply);
    return end > first ? end - first : 0;
  }
  ++Evaluate_Depth;
  const int result = Evaluate(count, list, first, end);
  --Evaluate_Depth;
  return result;
}
