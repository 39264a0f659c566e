// The fatal path after a failed device call: the message, the emergency
// save, the end of the program with a non-zero exit code.
#pragma once

#include "platform/device/device_runtime.h"

// Shows the fatal text; has the signature of the toolkit's PopUp_Message
// (title, caption, text, width, height). The default writes the text through
// Error_Fct at level 1. The host points it at PopUp_Message once the toolkit
// is up. [gui thread] to set; called from the failing thread.
using Cuda_Fatal_Message_Fct = int (*)(const char* title, const char* caption, const char* text, short width,
                                       short height);
extern Cuda_Fatal_Message_Fct Cuda_Fatal_Message;
int Cuda_Fatal_Message_Default(const char* title, const char* caption, const char* text, short width,
                               short height);

// What a thread that fails while another is already ending the program
// does until the program ends. NULL (the default): nothing, the thread then
// sleeps. The host's keeps the GUI thread running the calls other threads
// carry to it, so that the first thread's message and question are shown,
// and answers 1 when the GUI thread failed inside such a call, which then
// never returns: this thread ends the program itself. 0: it sleeps.
// [gui thread] to set; called from the failing thread, holding nothing.
using Cuda_Fatal_Wait_Fct = int (*)();
extern Cuda_Fatal_Wait_Fct Cuda_Fatal_Wait;

// What the failing thread shows last, after the emergency save and before
// the program ends: NULL (the default) nothing; the host's shows the error
// boxes still waiting for the GUI thread (the save's own errors among
// them) and waits until they are closed. [gui thread] to set; called from
// the failing thread, holding nothing.
using Cuda_Fatal_End_Fct = void (*)();
extern Cuda_Fatal_End_Fct Cuda_Fatal_End;

// Exit code of the process after a device failure.
inline constexpr int Cuda_Fatal_Exit_Code = 3;

// How long nobody has been able to answer what the fatal path shows, in
// milliseconds; -1 while a person can. NULL (the default) counts as a
// person. The host's counts from the signal that told the program to end,
// or from the loss of its display (Win_Nobody_Answers_For_Ms; the boxes
// then answer at once by themselves). The path ends the program at the
// latest Cuda_Fatal_Unattended_Bound_Ms after that moment, whatever it
// still waits for (the emergency save, a call carried to another thread):
// a signal that came before the failure has used up part of the bound.
// [gui thread] to set; called from a thread the failing one starts.
using Cuda_Fatal_Unattended_For_Ms_Fct = long long (*)();
extern Cuda_Fatal_Unattended_For_Ms_Fct Cuda_Fatal_Unattended_For_Ms;
extern unsigned Cuda_Fatal_Unattended_Bound_Ms;

// [any thread] Leaves every lock the calling thread holds that the GUI
// thread may wait for (Held_Locks_Leave_All: the thread that must show what
// follows may be waiting for one of them), then formats "Sorry, but I can
// not recover from this:" with the error text, the step label, the source
// module and line into a bounded 1,024-byte text, writes it on one line to
// the log (Error_Fct at the error-log level) and to standard error, shows
// it, calls
// utilcore's Util_Cuda_Crash when set, then Cuda_Fatal_End, and ends the
// process. Never returns. A second failing thread leaves its locks too and
// then waits (Cuda_Fatal_Wait) for the first to end the program, or ends it
// itself when the first one can no longer.
[[noreturn]] void Cuda_Fatal_Error(cudaError_t error, const char* label, const char* file, int line);

// [any thread] The text Cuda_Fatal_Error shows, into `out` (at most `size`
// bytes, always terminated); `file` is reduced to its module name.
void Cuda_Fatal_Text(char* out, unsigned size, cudaError_t error, const char* label, const char* file, int line);
// [any thread] The same reason as one plain line, as the log keeps it.
void Cuda_Fatal_Log_Line(char* out, unsigned size, cudaError_t error, const char* label, const char* file, int line);

// Takes the fatal path when `call` does not answer cudaSuccess.
#define CUDA_FATAL_CHECK(call, label)                                                  \
  do {                                                                                 \
    const cudaError_t cuda_fatal_status_ = (call);                                     \
    if (cuda_fatal_status_ != cudaSuccess) Cuda_Fatal_Error(cuda_fatal_status_, (label), __FILE__, __LINE__); \
  } while (0)
