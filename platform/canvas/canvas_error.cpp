// Per-thread failure text of the canvas layer.
#include <cstdarg>
#include <cstdio>

#include "platform/canvas/canvas_error.h"
#include "platform/canvas/canvas_internal.h"

namespace {
// Per thread, not a cache: the last error of this thread's canvas calls.
thread_local char error_text[256] = "";
}

namespace canvas_detail {

void Set_Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(error_text, sizeof error_text, format, args);
  va_end(args);
}

}  // namespace canvas_detail

const char* Canvas_Error_Text() { return error_text; }
