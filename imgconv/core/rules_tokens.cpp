/*
 * Cuts conversion rule text into tokens and tells what kind of token each one is. A cursor walk
 * yields one token at a time, and the argument split repeats it into an array that the caller
 * releases. Only blanks and tabs separate tokens, so A==B stays in one piece unless the line has
 * been spaced first. The inside of a group can be split again to reach nested parts.
 */
#include "imgconv/core/rules_tokens.h"

#include <cstdlib>
#include <cstring>

#include "support/utilcore/memory_error.h"

int Rules_Is_Operator_Char(char c) {
  // strchr also finds the terminator of its list, so NUL has to be excluded first.
  return c != '\0' && std::strchr("!%&*+-/<=>@^|", c) != nullptr;
}

int Rules_Is_Tag(const char* token) {
  if (token == nullptr || token[0] != '(') return 0;
  // Look at the sixth and eleventh characters without reading past the end.
  for (int i = 1; i < 11; ++i)
    if (token[i] == '\0') return 0;
  // In (0010,0020) the comma has index 5 and the closing parenthesis index 10; the digits are not
  // checked.
  return token[5] == ',' && token[10] == ')';
}

int Rules_Is_Group(const char* token) {
  return token != nullptr && token[0] == '(' && !Rules_Is_Tag(token);
}

std::string Rules_Space_Line(const char* line) {
  std::string out;
  if (line == nullptr) return out;
  bool in_quotes = false;
  bool prev_op = false;
  for (const char* p = line; *p; ++p) {
    const char c = *p;
    if (in_quotes) {
      if (c == '"') in_quotes = false;
      out += c;
      continue;
    }
    const bool op = Rules_Is_Operator_Char(c);
    // A blank goes in wherever operator and other characters meet, so a run such as >= stays
    // whole. Quoted text is copied untouched: A=="x-y" becomes A == "x-y".
    if (op != prev_op && (op || p != line)) out += ' ';
    prev_op = op;
    if (c == '"') in_quotes = true;
    out += c;
  }
  return out;
}

int Rules_Next_Token(Rules_Token_Cursor* cursor, std::string* token) {
  if (cursor == nullptr || cursor->text == nullptr || token == nullptr) return 0;
  const char* t = cursor->text;
  std::size_t i = cursor->pos;
  while (t[i] == ' ' || t[i] == '\t') ++i;
  if (t[i] == '\0') {
    // The cursor stays on the terminator, so further calls answer 0 again.
    cursor->pos = i;
    return 0;
  }
  const std::size_t start = i;
  bool in_quotes = false;
  int depth = 0;
  for (; t[i]; ++i) {
    const char c = t[i];
    if (c == '"') {
      in_quotes = !in_quotes;
    } else if (!in_quotes) {
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        // A surplus closing parenthesis leaves the depth at 0, so later blanks still separate.
        if (depth > 0) --depth;
      } else if ((c == ' ' || c == '\t') && depth == 0) {
        break;
      }
    }
  }
  token->assign(t + start, i - start);
  cursor->pos = i;
  return 1;
}

void Rules_Free_Args(int argc, char** argv) {
  if (argv == nullptr) return;
  for (int i = 0; i < argc; ++i) std::free(argv[i]);
  std::free(argv);
}

int Rules_Split_Args(const char* text, char*** argv) {
  if (argv == nullptr) return -1;
  *argv = nullptr;
  Rules_Token_Cursor cursor{text, 0};
  std::string token;
  int argc = 0;
  std::size_t capacity = 0;
  while (Rules_Next_Token(&cursor, &token)) {
    if (static_cast<std::size_t>(argc) == capacity) {
      const std::size_t grown = capacity ? capacity * 2 : 8;
      auto** more = static_cast<char**>(std::realloc(*argv, grown * sizeof(char*)));
      if (more == nullptr) {
        MEMORY_ERROR_REALLOC("(*argv)", grown, sizeof(char*));
        // A failed realloc leaves the old array valid, so the argc copies made so far can still be
        // released.
        Rules_Free_Args(argc, *argv);
        *argv = nullptr;
        return -1;
      }
      *argv = more;
      capacity = grown;
    }
    char* copy = strdup(token.c_str());
    if (copy == nullptr) {
      MEMORY_ERROR_STRDUP("(*argv)[argc]");
      Rules_Free_Args(argc, *argv);
      *argv = nullptr;
      return -1;
    }
    (*argv)[argc++] = copy;
  }
  return argc;
}

int Rules_Group_Inside(const char* token, std::string* inside) {
  if (!Rules_Is_Group(token) || inside == nullptr) return 0;
  const std::size_t n = std::strlen(token);
  // A lone parenthesis is refused, while () succeeds with an empty inside.
  if (n < 2 || token[n - 1] != ')') return 0;
  inside->assign(token + 1, n - 2);
  return 1;
}
