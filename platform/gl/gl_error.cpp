// The calling thread's last failure reason.
#include <cstdarg>
#include <cstdio>

#include "platform/gl/gl_error.h"
#include "platform/gl/gl_internal.h"

namespace {
// Per thread, not a cache: the last error of this thread's GL calls.
thread_local char last_error[512] = "";
}

const char* Gl_Error_Text() { return last_error; }

namespace gl_detail {

int Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(last_error, sizeof last_error, format, args);
  va_end(args);
  return 0;
}

}  // namespace gl_detail
