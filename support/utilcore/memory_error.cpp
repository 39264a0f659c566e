#include "support/utilcore/memory_error.h"

#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

namespace {

// The shared formats with the dimensions as long long: the same text for
// every size an int holds, and the size really asked for beyond (a header
// that declares gigabytes of pixels is told as such, not as 2147483647).
constexpr char Malloc_Wide[] = "line %-4d of %s \nmemory error in malloc (var=%s, dim=%lldx%lld)";
constexpr char Calloc_Wide[] = "line %-4d of %s \nmemory error in calloc (var=%s, dim=%lldx%lld)";
constexpr char Realloc_Wide[] = "line %-4d of %s \nmemory error in realloc (var=%s, dim=%lldx%lld)";

}  // namespace

void Error_Memory(Memory_Call call, int line, const char* file, const char* var, long long dim1,
                  long long dim2) {
  if (file == nullptr) file = "(null)";
  if (var == nullptr) var = "(null)";
  switch (call) {
    case Memory_Call::Malloc:
      Error_Fct(hwnd, Level_Error, Malloc_Wide, line, file, var, dim1, dim2);
      break;
    case Memory_Call::Calloc:
      Error_Fct(hwnd, Level_Error, Calloc_Wide, line, file, var, dim1, dim2);
      break;
    case Memory_Call::Realloc:
      Error_Fct(hwnd, Level_Error, Realloc_Wide, line, file, var, dim1, dim2);
      break;
    case Memory_Call::Strdup:
      Error_Fct(hwnd, Level_Error, Msg_Memory_Strdup, line, file, var);
      break;
    case Memory_Call::New:
      Error_Fct(hwnd, Level_Error, Msg_Memory_New, line, file);
      break;
  }
}
