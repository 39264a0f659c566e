// The grammar of one script line: comment cutting, normalising (operators and
// braces set apart, blanks squeezed) and splitting a piece into a command
// word and arguments.
#pragma once

#include <cstddef>

// [any thread] Cuts the text at the first '#' or ';' outside double quotes.
void Script_Cut_Comment(char* text);

// [any thread] Normalises the text in place (its buffer holds `size` bytes):
// operators % ( ) * + - / = and the comparisons == != <= >= become tokens of
// their own, each brace a piece of its own ("\n{\n"), ';' a line break, other
// non-word characters outside quotes one blank; "read:file" becomes
// "read: file" by the colon rule. 0, with the text unchanged, when the
// result would not fit in `size` bytes.
[[nodiscard]] int Str_Strip_Special(char* text, std::size_t size);
// [any thread] The same normalising of `text` (read up to `size` bytes) into
// `out` of `size` bytes, another buffer; the text stays as it was. 0 when the
// result would not fit, `out` then of no use.
[[nodiscard]] int Str_Strip_Special_To(const char* text, char* out, std::size_t size);

// [any thread] Splits one piece (cut in place) into the command word (the
// first token ending with ':', or NULL) and the arguments: malloc'd copies
// the caller frees (Arg_Free and free). Double-quoted runs stay whole.
// 0 on a memory failure or too many tokens (reported), nothing returned.
[[nodiscard]] int Script_Split_Line(char* piece, char** key, int* argc, char*** argv);

// [any thread] Joins an argument "+" or "-" with a following argument that
// starts with a digit ("-" "5" becomes "-5"). 0 on a memory failure.
[[nodiscard]] int Script_Join_Signs(int* argc, char*** argv);

