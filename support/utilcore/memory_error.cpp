#include "support/utilcore/memory_error.h"

#include <climits>

#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

namespace {

int Shown(long long dim) {
  if (dim > INT_MAX) return INT_MAX;
  if (dim < INT_MIN) return INT_MIN;
  return static_cast<int>(dim);
}

}  // namespace

void Error_Memory(Memory_Call call, int line, const char* file, const char* var, long long dim1,
                  long long dim2) {
  if (file == nullptr) file = "(null)";
  if (var == nullptr) var = "(null)";
  switch (call) {
    case Memory_Call::Malloc:
      Error_Fct(hwnd, Level_Error, Msg_Memory_Malloc, line, file, var, Shown(dim1), Shown(dim2));
      break;
    case Memory_Call::Calloc:
      Error_Fct(hwnd, Level_Error, Msg_Memory_Calloc, line, file, var, Shown(dim1), Shown(dim2));
      break;
    case Memory_Call::Realloc:
      Error_Fct(hwnd, Level_Error, Msg_Memory_Realloc, line, file, var, Shown(dim1), Shown(dim2));
      break;
    case Memory_Call::Strdup:
      Error_Fct(hwnd, Level_Error, Msg_Memory_Strdup, line, file, var);
      break;
    case Memory_Call::New:
      Error_Fct(hwnd, Level_Error, Msg_Memory_New, line, file);
      break;
  }
}
