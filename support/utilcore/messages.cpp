#include "support/utilcore/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "support/utilcore/error_count.h"
#include "support/utilcore/messages_off.h"
#include "support/utilcore/message_capture.h"
#include "support/utilcore/plain_text.h"
#include "support/utilcore/trace_scope.h"

Error_Sink User_Error_Fct = nullptr;
int8_t Flag_Trace = 0;
uint8_t Flag_Audit = 0;
int Flag_Stool = Level_Trace_4;
uint8_t Error_Fct_Disable = 0;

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

bool Is_Trace(int level) { return level >= Level_Trace && level <= Level_Trace_Max; }

// Without a host the console is the only place a message can go; a query
// has nobody to answer it and counts as No.
int Default_Sink(Win_Handle, int level, const char* text) {
  if (level == Level_Query) return 0;
  char line[Error_Text_Max + 64];
  Error_Console_Line(line, sizeof line, level, text);
  std::fputs(line, stderr);
  return 1;
}

// Per thread, not a cache: this thread's message counts and scopes.
thread_local uint32_t Errors_Asked = 0;
thread_local uint32_t Errors_Standing = 0;
thread_local uint32_t Last_Standing = 0;  // Errors_Asked when an error was last marked as standing
thread_local int Messages_Off_Depth = 0;
thread_local Message_Capture* Capture = nullptr;

int Deliver(Win_Handle owner, int level, const char* text) {
  Error_Sink sink = User_Error_Fct;
  return sink ? sink(owner, level, text) : Default_Sink(owner, level, text);
}

// The trace level is asked first for a trace line: most lines a read writes
// are traces nobody shows, dropped on that one look-up.
bool Filtered(int level) {
  if (Is_Trace(level)) {
    if (Trace_Level_Here() == 0) return true;
    return Error_Fct_Disable != 0 || Messages_Off_Here();
  }
  if ((Error_Fct_Disable != 0 || Messages_Off_Here()) && level != Level_Query) return true;
  return level == Level_Audit && Flag_Audit == 0 && Trace_Level_Here() <= 0;
}

}  // namespace

Thread_Messages_Off::Thread_Messages_Off() { ++Messages_Off_Depth; }

Thread_Messages_Off::~Thread_Messages_Off() { --Messages_Off_Depth; }

bool Messages_Off_Here() { return Messages_Off_Depth > 0; }

char* Error_Console_Line(char* out, std::size_t size, int level, const char* text) {
  if (out == nullptr || size == 0) return out;
  char plain[Error_Text_Max];
  Plain_Text_Copy(plain, sizeof plain, text);
  int indent = Is_Trace(level) ? 4 * (level - Level_Trace) : 0;
  int n = std::snprintf(out, size, "%s%*s%s\n", Level_Prefix(level), indent, "", plain);
  if (n < 0) {
    out[0] = '\0';
  } else if (static_cast<std::size_t>(n) >= size && size >= 2) {
    out[size - 2] = '\n';  // a cut line still ends its line
  }
  return out;
}

uint32_t Error_Fct_Errors() { return Errors_Asked; }

void Error_Fct_Error_Stands() {
  // Only the error just reported, and only once.
  if (Errors_Asked == 0 || Errors_Asked == Last_Standing) return;
  Last_Standing = Errors_Asked;
  ++Errors_Standing;
}

uint32_t Error_Fct_Failing_Errors() { return Errors_Asked - Errors_Standing; }

// Only errors that fail reads are taken back; the standing ones stay counted.
void Error_Fct_Errors_Withdraw(uint32_t count) {
  const uint32_t failing = Errors_Asked - Errors_Standing;
  Errors_Asked -= count < failing ? count : failing;
}

bool Error_Fct_Drops(int level) { return Filtered(level); }

int Error_Fct(Win_Handle owner, int level, const char* format, ...) {
  if (format == nullptr) return 0;
  if (level == Level_Error) ++Errors_Asked;
  if (Filtered(level)) return 0;
  char text[Error_Text_Max];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  if (Capture != nullptr) return Capture->Keep(owner, level, text);
  return Deliver(owner, level, text);
}

Message_Capture::Message_Capture() : outer_(Capture) { Capture = this; }

Message_Capture::~Message_Capture() { Capture = outer_; }

Message_Capture* Message_Capture::Here() { return Capture; }

int Message_Capture::Keep(Win_Handle owner, int level, const char* text) {
  if (level == Level_Query) asked_ = true;
  messages_.push_back(Message{owner, level, text});
  return 0;
}

void Message_Capture::Replay(const std::vector<Message>& messages) {
  for (const Message& m : messages) {
    if (m.level == Level_Error) ++Errors_Asked;
    (void)Deliver(m.owner, m.level, m.text.c_str());
  }
}
