#include "gpu/access/cuda_fatal.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "gpu/access/held_locks.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

constexpr unsigned Text_Size = 1024;
constexpr char Format[] =
    "Sorry, but I can not recover from this:\n\"" STYLE_BOLD "%s" STYLE_NORMAL "\"\n \nIn     " STYLE_BLUE "%s" STYLE_BLACK "\nfile:  " STYLE_BLUE "%s" STYLE_BLACK "\nline: "
    STYLE_BLUE "%d" STYLE_BLACK "\n \n" STYLE_BOLD "Please contact Kestrovane for more assistance";

constexpr char Log_Format[] = "Sorry, but I can not recover from this: \"%s\" In %s file: %s line: %d";

std::atomic<bool> failing{false};

// The module name: the file's last path part without its extension.
void Module_Of(const char* file, char* out, std::size_t size) {
  std::snprintf(out, size, "?");
  if (file == nullptr) return;
  const char* base = std::strrchr(file, '/');
  base = base != nullptr ? base + 1 : file;
  std::snprintf(out, size, "%s", base);
  if (char* dot = std::strrchr(out, '.')) *dot = '\0';
}

// Once nobody can answer, the end may not wait for a person, nor for ever
// for anything: a call carried to a thread that no longer takes it, a save
// that hangs. The bound counts from the moment nobody could answer (the
// signal), not from the failure or this watch's first look. The first
// failing thread keeps this watch until it ends the program itself.
void Bound_The_Unattended_End() {
  try {
    std::thread([] {
      using Clock = std::chrono::steady_clock;
      bool unattended = false;
      Clock::time_point since{};
      for (;;) {
        const Cuda_Fatal_Unattended_For_Ms_Fct nobody = Cuda_Fatal_Unattended_For_Ms;
        const long long for_ms = !unattended && nobody != nullptr ? nobody() : -1;
        if (for_ms >= 0) {
          unattended = true;
          since = Clock::now() - std::chrono::milliseconds(for_ms);
        }
        if (unattended && Clock::now() - since >= std::chrono::milliseconds(Cuda_Fatal_Unattended_Bound_Ms)) {
          std::fputs("The program ends after a device failure: nobody could answer, and the end took too long\n",
                     stderr);
          std::fflush(nullptr);
          std::_Exit(Cuda_Fatal_Exit_Code);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }).detach();
  } catch (...) {
    // No thread to spare: the end goes on unbounded, as it would anyway.
  }
}

}  // namespace

int Cuda_Fatal_Message_Default(const char*, const char*, const char* text, short, short) {
  return Error_Fct(hwnd, Level_Error, "%s", text);
}

Cuda_Fatal_Message_Fct Cuda_Fatal_Message = Cuda_Fatal_Message_Default;
Cuda_Fatal_Wait_Fct Cuda_Fatal_Wait = nullptr;
Cuda_Fatal_End_Fct Cuda_Fatal_End = nullptr;
Cuda_Fatal_Unattended_For_Ms_Fct Cuda_Fatal_Unattended_For_Ms = nullptr;
unsigned Cuda_Fatal_Unattended_Bound_Ms = 60000;

void Cuda_Fatal_Text(char* out, unsigned size, cudaError_t error, const char* label, const char* file, int line) {
  if (out == nullptr || size == 0) return;
  char module[128];
  Module_Of(file, module, sizeof module);
  std::snprintf(out, size, Format, cudaGetErrorString(error), label != nullptr ? label : "---", module, line);
}

void Cuda_Fatal_Log_Line(char* out, unsigned size, cudaError_t error, const char* label, const char* file, int line) {
  if (out == nullptr || size == 0) return;
  char module[128];
  Module_Of(file, module, sizeof module);
  std::snprintf(out, size, Log_Format, cudaGetErrorString(error), label != nullptr ? label : "---", module, line);
  // A line of the log: a label's own line feeds would break it.
  for (char* c = out; *c != '\0'; ++c)
    if (*c == '\n' || *c == '\r') *c = ' ';
}

void Cuda_Fatal_Error(cudaError_t error, const char* label, const char* file, int line) {
  const bool first = !failing.exchange(true);
  // The message and the question are shown by the GUI thread, which may be
  // waiting for a lock this thread holds (to draw, or to run a line): they
  // all go before anything is shown. The same holds for a second failing
  // thread, or the first could never show them.
  (void)Held_Locks_Leave_All("Cuda_Fatal_Error");
  // The reason is kept before anything is shown: the box goes with the
  // program, and nobody may be there to read it.
  char text[Text_Size];
  Cuda_Fatal_Log_Line(text, sizeof text, error, label, file, line);
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  (void)Error_Fct(hwnd, Level_Errlog, "%s", text);
  if (first) Bound_The_Unattended_End();
  if (!first) {
    const Cuda_Fatal_Wait_Fct wait = Cuda_Fatal_Wait;
    if (wait == nullptr || wait() != 1) {
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
  Cuda_Fatal_Text(text, sizeof text, error, label, file, line);
  if (Cuda_Fatal_Message_Fct show = Cuda_Fatal_Message) (void)show("ERROR!", "CUDA Error", text, 550, 220);
  if (Util_Cuda_Crash_Fct save = Util_Cuda_Crash) save();
  if (Cuda_Fatal_End_Fct end = Cuda_Fatal_End) end();
  std::fflush(nullptr);
  // No static destructors: other threads may still be using the device.
  std::_Exit(Cuda_Fatal_Exit_Code);
}
