// Argument lists of script commands: a count and a malloc'd array of
// malloc'd tokens, an empty token stored as NULL. Shared by the engine, the
// evaluator and the host's dispatcher (which may change both).
#pragma once

// Most tokens a list (and so a variable) holds; a list that would grow past
// it is refused with an error, so that a script doubling a list on every
// line cannot take all the memory.
constexpr int Script_Arg_Max = 65536;

// [any thread, one list per thread] Frees the n tokens from `first` and closes
// the gap; the array is freed and set to NULL when it becomes empty. A range
// beyond the list is cut to the list. Answers the new count.
int Arg_Remove(int* count, char*** list, int first, int n);

// [any thread, one list per thread] Inserts copies of the n tokens at `first`
// (an empty token becomes NULL). Answers the new count, or 0 (memory error or
// more than Script_Arg_Max tokens, reported) with the list unchanged.
[[nodiscard]] int Arg_Insert_Copy(int* count, char*** list, int first, int n, char* const* tokens);

// [any thread, one list per thread] Inserts the n token pointers themselves at
// `first`; the list owns them from then on (also on failure, when they are
// freed). Answers the new count, or 0 as Arg_Insert_Copy.
[[nodiscard]] int Arg_Insert(int* count, char*** list, int first, int n, char** tokens);

// [any thread] Frees every token and the array; count 0, list NULL.
void Arg_Free(int* count, char*** list);

// [any thread] Reports a list that would hold `wanted` tokens, more than
// Script_Arg_Max.
void Arg_Too_Many(long long wanted);
