// Tokens of the conversion rules: spacing operator runs apart, splitting a
// line into tokens, and telling DICOM tags from parenthesised groups.
//
// Nothing here keeps state between calls: a split walks its own cursor, so
// conditions and expressions may be split on several threads at once.
#pragma once

#include <cstddef>
#include <string>

// [any thread] Non-zero for one of the characters ! % & * + - / < = > @ ^ |.
[[nodiscard]] int Rules_Is_Operator_Char(char c);

// [any thread] Non-zero when `token` is written like a DICOM tag "(gggg,eeee)":
// '(' first, ',' sixth and ')' eleventh character.
[[nodiscard]] int Rules_Is_Tag(const char* token);

// [any thread] Non-zero when `token` is a parenthesised group: it begins with
// '(' and is no DICOM tag.
[[nodiscard]] int Rules_Is_Group(const char* token);

// [any thread] The line with every run of operator characters outside double
// quotes set apart by one blank on either side ("A==B" gives "A == B").
std::string Rules_Space_Line(const char* line);

// Where a split has got to in its text. Start with {text, 0}.
struct Rules_Token_Cursor {
  const char* text;
  std::size_t pos;
};

// [any thread] The next token of the cursor's text into `token`: blanks and
// tabs outside double quotes and outside parentheses separate tokens, so a
// quoted text or a parenthesised group is one token. 0 when none is left.
int Rules_Next_Token(Rules_Token_Cursor* cursor, std::string* token);

// [any thread] Splits `text` into tokens: *argv receives an array of owned
// copies (release it with Rules_Free_Args), NULL when there is none. Answers
// the number of tokens, -1 after a reported memory failure.
int Rules_Split_Args(const char* text, char*** argv);

// [any thread] Frees an array of Rules_Split_Args (NULL accepted).
void Rules_Free_Args(int argc, char** argv);

// [any thread] The inside of a parenthesised group without its outer pair,
// or 0 when `token` is not a group closed by its last character.
int Rules_Group_Inside(const char* token, std::string* inside);
