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

std::atomic<bool> failing{false};

}  // namespace

int Cuda_Fatal_Message_Default(const char*, const char*, const char* text, short, short) {
  return Error_Fct(hwnd, Level_Error, "%s", text);
}

Cuda_Fatal_Message_Fct Cuda_Fatal_Message = Cuda_Fatal_Message_Default;
Cuda_Fatal_Wait_Fct Cuda_Fatal_Wait = nullptr;
Cuda_Fatal_End_Fct Cuda_Fatal_End = nullptr;

void Cuda_Fatal_Text(char* out, unsigned size, cudaError_t error, const char* label, const char* file, int line) {
  if (out == nullptr || size == 0) return;
  // The module name: the file's last path part without its extension.
  char module[128] = "?";
  if (file != nullptr) {
    const char* base = std::strrchr(file, '/');
    base = base != nullptr ? base + 1 : file;
    std::snprintf(module, sizeof module, "%s", base);
    if (char* dot = std::strrchr(module, '.')) *dot = '\0';
  }
  std::snprintf(out, size, Format, cudaGetErrorString(error), label != nullptr ? label : "---", module, line);
}

void Cuda_Fatal_Error(cudaError_t error, const char* label, const char* file, int line) {
  const bool first = !failing.exchange(true);
  // The message and the question are shown by the GUI thread, which may be
  // waiting for a lock this thread holds (to draw, or to run a line): they
  // all go before anything is shown. The same holds for a second failing
  // thread, or the first could never show them.
  (void)Held_Locks_Leave_All("Cuda_Fatal_Error");
  if (!first) {
    const Cuda_Fatal_Wait_Fct wait = Cuda_Fatal_Wait;
    if (wait == nullptr || wait() != 1) {
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
  char text[Text_Size];
  Cuda_Fatal_Text(text, sizeof text, error, label, file, line);
  if (Cuda_Fatal_Message_Fct show = Cuda_Fatal_Message) (void)show("ERROR!", "CUDA Error", text, 550, 220);
  if (Util_Cuda_Crash_Fct save = Util_Cuda_Crash) save();
  if (Cuda_Fatal_End_Fct end = Cuda_Fatal_End) end();
  std::fflush(nullptr);
  // No static destructors: other threads may still be using the device.
  std::_Exit(Cuda_Fatal_Exit_Code);
}
