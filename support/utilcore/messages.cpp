#include "support/utilcore/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "support/utilcore/plain_text.h"

Error_Sink User_Error_Fct = nullptr;
int8_t Flag_Trace = 0;
uint8_t Flag_Audit = 0;
int Flag_Stool = Level_Trace + 4;

namespace {

const char* Level_Prefix(int level) {
  switch (level) {
    case Level_Error: return "ERROR:   ";
    case Level_Warning: return "WARNING: ";
    case Level_Report: return "REPORT:  ";
    case Level_Audit: return "AUDIT:   ";
    case Level_Thread: return "THREAD:  ";
    case Level_Errlog: return "ERRLOG: ";
    case Level_Over: return "OVER:   ";
    default: return "TRACE:   ";
  }
}

// Without a host the console is the only place a message can go; a query
// has nobody to answer it and counts as No.
int Default_Sink(Win_Handle, int level, const char* text) {
  if (level == Level_Query) return 0;
  if (level >= Level_Trace && Flag_Trace == 0) return 0;
  char plain[Error_Text_Max];
  Plain_Text_Copy(plain, sizeof plain, text);
  int indent = level >= Level_Trace ? 4 * (level - Level_Trace) : 0;
  std::fprintf(stderr, "%s%*s%s\n", Level_Prefix(level), indent, "", plain);
  return 1;
}

}  // namespace

int Error_Fct(Win_Handle owner, int level, const char* format, ...) {
  if (format == nullptr) return 0;
  if (level >= Level_Trace && level <= Level_Trace_Max && Flag_Trace == 0) return 0;
  char text[Error_Text_Max];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  Error_Sink sink = User_Error_Fct;
  return sink ? sink(owner, level, text) : Default_Sink(owner, level, text);
}
