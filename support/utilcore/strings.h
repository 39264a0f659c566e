// Text helpers: in-place trimming and case changes, tokenising that keeps
// quoted runs whole, wildcard matching, safe file names and numbers as text.
//
// Every function accepts NULL and then does nothing (answering NULL or 0).
// The in-place edits never write past the text's own terminator.
#pragma once

#include <cstddef>
#include <string>

// Room a caller's buffer needs for Int_2_Str and Int_2_Byte, terminator
// included (the longest 64-bit number with its group separators fits).
constexpr std::size_t Int_Text_Size = 32;

// [any thread] Removes the blanks (space, tab, CR, LF, FF, VT) around the
// text, in place. Answers `text`.
char* Str_Strip_Spaces(char* text);

// [any thread] Removes the enclosing double quotes, in place: a leading '"'
// and then, when the text still ends with one, the trailing '"'. A text that
// does not start with '"' is left as it is. Answers `text` (NULL for NULL).
char* Str_Strip_Quotes(char* text);

// [any thread] Removes one outer pair of brackets, in place, when the text
// starts with '(', '[', '{' or '<' and ends with its partner. Answers `text`.
char* Str_Strip_Parenthesis(char* text);

// [any thread] ASCII letters to lower / upper case, in place; other bytes
// (UTF-8 included) are left alone. Answers `text`.
char* Str_To_Lower(char* text);
char* Str_To_Upper(char* text);

// [any thread] strtok-style splitting: `text` starts a new text, NULL goes on
// with the calling thread's last text. Runs of delimiters are skipped; a
// double-quoted run (quotes included) never splits, so `a "b c" d` gives
// `a`, `"b c"`, `d`; an unclosed quote runs to the end. The token is cut in
// place in the caller's text, which must outlive the sequence. NULL
// `delimiters` means none (the rest is one token). NULL when no token is left.
char* Str_Strtok(char* text, const char* delimiters);

// [any thread] Non-zero when the whole `text` matches `pattern`: '*' any run
// (also empty), '?' any one character, "[abc]" one of a set, "[a-c]" one of
// a range, "[!abc]" or "[^abc]" none of them; an unclosed '[' is an ordinary
// character. Case counts; a pattern without wildcards matches exactly its own
// text. Time grows with text length × pattern length at worst.
[[nodiscard]] int Str_Match(const char* text, const char* pattern);

// [any thread] Makes `text` usable as one file name, in place: '/', '\',
// ':', '*', '?', '"', '<', '>', '|' and control characters become '_'; a name
// of only dots ("." or "..") has its dots replaced by '_'. An empty text
// becomes "_" when `size` (the buffer's bytes, 0 when unknown) leaves room
// for it, and NULL is answered otherwise. Answers `text`.
char* Str_2_Windows(char* text, std::size_t size = 0);

// [any thread] `value` in decimal with ',' between groups of three digits
// ("-1,234,567"). Written into `buffer` (at least Int_Text_Size bytes) when
// given; otherwise into one of 8 per-thread buffers used in turn, so up to 8
// results can sit in one message. Nobody frees the result.
char* Int_2_Str(long long value, char* buffer = nullptr);

// [any thread] A byte count as text: below 1024 "%lld B" ("512 B"), else
// in binary units with one decimal, the unit chosen so the number stays
// below 1024 ("1.5 KB", "12.0 MB", "3.2 GB"; KB, MB, GB, TB, PB, EB); a
// negative count gets a leading '-'. Buffer use as for Int_2_Str.
char* Int_2_Byte(long long count, char* buffer = nullptr);

// [any thread] The text as one double-quoted argument of a script line,
// quotes included: blanks and operators are plain text inside quotes, and
// '%' is doubled because line runners turn "%%" into "%". False (out
// cleared) for text the language cannot quote: a double quote or a control
// character in it.
[[nodiscard]] bool Script_Quote_Argument(const char* text, std::string* out);
