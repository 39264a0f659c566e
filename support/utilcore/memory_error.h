// The shared memory-error reports: level 1, owned by the main window, naming
// the source line and file and the variable that could not be allocated.
// After reporting, the caller returns its failure value.
#pragma once

// Formats, in the order of their arguments: line, file, variable, then the two
// dimensions of the request for malloc, calloc and realloc.
inline constexpr char Msg_Memory_Malloc[] = "line %-4d of %s \nmemory error in malloc (var=%s, dim=%dx%d)";
inline constexpr char Msg_Memory_Calloc[] = "line %-4d of %s \nmemory error in calloc (var=%s, dim=%dx%d)";
inline constexpr char Msg_Memory_Realloc[] = "line %-4d of %s \nmemory error in realloc (var=%s, dim=%dx%d)";
inline constexpr char Msg_Memory_Strdup[] = "line %-4d of %s \nmemory error in strdup (var=%s)";
inline constexpr char Msg_Memory_New[] = "line %-4d of %s \nmemory error in new";

enum class Memory_Call { Malloc, Calloc, Realloc, Strdup, New };

// [any thread] Reports a failed allocation at level 1 through Error_Fct with
// `hwnd` as owner. `var` NULL is shown as "(null)"; the dimensions are shown
// whole, also beyond the range of int. Strdup ignores the dimensions,
// New also the variable.
void Error_Memory(Memory_Call call, int line, const char* file, const char* var, long long dim1,
                  long long dim2);

// Report with the caller's source line and file.
#define MEMORY_ERROR_MALLOC(var, dim1, dim2) \
  Error_Memory(Memory_Call::Malloc, __LINE__, __FILE__, (var), (long long)(dim1), (long long)(dim2))
#define MEMORY_ERROR_CALLOC(var, dim1, dim2) \
  Error_Memory(Memory_Call::Calloc, __LINE__, __FILE__, (var), (long long)(dim1), (long long)(dim2))
#define MEMORY_ERROR_REALLOC(var, dim1, dim2) \
  Error_Memory(Memory_Call::Realloc, __LINE__, __FILE__, (var), (long long)(dim1), (long long)(dim2))
#define MEMORY_ERROR_STRDUP(var) Error_Memory(Memory_Call::Strdup, __LINE__, __FILE__, (var), 0, 0)
#define MEMORY_ERROR_NEW() Error_Memory(Memory_Call::New, __LINE__, __FILE__, nullptr, 0, 0)
