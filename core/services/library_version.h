// The core library's version entry point, row matrices, and the two
// database release helpers.
#pragma once

// [any thread] With NULL: the banner "vorlan_core.dll 6.0 (Rev-3d)". With a
// version: the banner when it is exactly "6.03d", else NULL. Static text,
// never freed.
const char* Get_Version_Vorlan(const char* wanted);

// [any thread] A row matrix: `rows` separately allocated rows of n elements
// of `size` bytes (1 to 127), contents not set. Free it with Mat_Free. NULL
// (reported) for bad dimensions or when memory fails.
[[nodiscard]] void** Mat_Alloc(int n, int rows, char size);
// [any thread] A new row matrix holding a copy of each of the source's rows;
// NULL (reported) as Mat_Alloc or for a NULL source or source row.
[[nodiscard]] void** Mat_Copy(int n, int rows, char size, void** source);
// [any thread] Frees every row and the array; NULL does nothing.
void Mat_Free(int rows, void** matrix);

// [any thread] Frees *p (allocated with malloc) and sets it to NULL.
void DB_Free(char** p);
// [any thread] Nothing to do.
void DB_Cleanup();
