// The host's part of the fatal path of a device failure, in a child process
// (testkit/fatal_child.h): a GUI thread that fails while a worker is
// already ending the program goes on running what that worker carries to
// it, so the worker's message is shown and the program ends, or, failing
// inside such a call, ends the program itself; and the error boxes the
// emergency save queued are shown before it ends. Each failure's reason is
// in the error log before anything is shown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>

#include "gpu/access/cuda_fatal.h"
#include "host/startup/fatal_hooks.h"
#include "host/startup/log_sink.h"
#include "host/startup/util_interface.h"
#include "host_test_support.h"
#include "platform/device/device_config.h"
#include "platform/window/win_dialogs.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"
#include "tests/testkit/fatal_child.h"
#include "widgets/popup.h"

namespace fatal_hooks {

std::atomic<bool> worker_ends{false};

// The host's fatal message, once the worker is known to be the thread
// that ends the program.
int Message_Of_The_First(const char* title, const char* caption, const char* text, short width, short height) {
  worker_ends = true;
  return PopUp_Message(title, caption, text, width, height);
}

// The emergency save, which failed.
void Save_Fails() { Error_Fct(hwnd, Level_Error, "the emergency save failed"); }

// The host's last step, then what the GUI thread showed meanwhile.
void End_Then_Tell() {
  Main_Fatal_End();
  for (const Win_Dialog_Record& box : Win_Dialog_History()) std::fprintf(stderr, "box: %s\n", box.text.c_str());
}

// A failing device call on the calling thread.
void Device_Call_Fails(const char* label) {
  Device_Fail_Next(cudaErrorLaunchFailure);
  void* block = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(&block, 16), label);
}

// The GUI thread fails before it has taken the worker's message.
void Gui_Fails_First_Thing() {
  while (!worker_ends.load()) std::this_thread::yield();
  Device_Call_Fails("cudaMalloc[gui]");
}

// The worker's message, shown by the GUI thread, which fails while it
// shows it (a picture drawn inside the message's loop): that call never
// returns now, so the worker would wait for ever; the GUI thread ends the
// program itself.
int Message_Whose_Picture_Fails(const char* title, const char* caption, const char* text, short width,
                                short height) {
  if (Win_Is_Gui_Thread()) return PopUp_Message(title, caption, text, width, height);
  (void)Win_Call_On_Gui([] { Device_Call_Fails("cudaMalloc[picture]"); });
  return 0;
}

// The GUI thread takes its messages and the calls carried to it.
void Gui_Takes_Messages() {
  for (;;) {
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE) == 1) (void)Win_Dispatch_Message(&msg);
    (void)Win_Wait_Message(5);
  }
}

struct Case {
  const char* name;
  Cuda_Fatal_Message_Fct message;
  void (*gui)();      // what the GUI thread does once the worker runs
  const char* shown;  // the failing call the fatal message names (a pattern)
  const char* second;  // the other failing call, whose reason is logged too
};

// The error log of case `index` of the test process `owner`: the child
// (re-run by the death test) writes it, the test reads it.
std::string Error_Log(int owner, int index) {
  return ::testing::TempDir() + "vorlan_fatal_hooks_" + std::to_string(owner) + "_" + std::to_string(index) + ".log";
}
std::string Text_Of(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text += static_cast<char>(c);
    std::fclose(f);
  }
  return text;
}

// The child: the host's hooks, a worker whose device call fails, the GUI
// thread's part; the process ends in the fatal path.
[[noreturn]] void Run_Child(const Case& c, int index) {
  testkit::Hang_Watchdog();
  hosttest::Headless_Main main;
  if (!main.ok() || testkit::Popup_Player(nullptr) == nullptr) std::_Exit(98);
  if (Kest_Log_File_Set(Error_Log(getppid(), index).c_str()) != 1) std::_Exit(98);
  User_Error_Fct = Main_Log_Sink;
  Main_Util_Hooks_Install();
  Cuda_Fatal_Message = c.message;
  Cuda_Fatal_End = End_Then_Tell;
  Util_Cuda_Crash = Save_Fails;
  std::thread([] { Device_Call_Fails("cudaMalloc[worker]"); }).detach();
  c.gui();
  std::_Exit(98);  // not reached: the GUI thread's part ends in the fatal path
}

TEST(Fatal_Hooks_Death, TheGuiThreadFailingSecondStillLetsTheProgramEndAfterItsMessageAndTheSavesErrors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Case cases[] = {
      {"the GUI thread fails before it takes the worker's message", Message_Of_The_First, Gui_Fails_First_Thing,
       "cudaMalloc\\[worker\\]", "cudaMalloc[gui]"},
      {"the GUI thread fails inside the worker's message", Message_Whose_Picture_Fails, Gui_Takes_Messages,
       "cudaMalloc\\[picture\\]", "cudaMalloc[worker]"},
  };
  for (int index = 0; index < int(std::size(cases)); ++index) {
    const Case& c = cases[index];
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(Run_Child(c, index), ::testing::ExitedWithCode(Cuda_Fatal_Exit_Code),
                std::string("shown: CUDA Error\nSorry, but I can not recover from this:(.|\n)*") + c.shown +
                    "(.|\n)*box: the emergency save failed");
    const std::string path = Error_Log(getpid(), index);
    const std::string log = Text_Of(path);
    std::remove(path.c_str());
    std::string shown = c.shown;
    for (std::size_t at = shown.find('\\'); at != std::string::npos; at = shown.find('\\', at)) shown.erase(at, 1);
    for (const std::string& step : {shown, std::string(c.second)})
      EXPECT_NE(log.find("Sorry, but I can not recover from this: \"unspecified launch failure\" In " + step +
                         " file: test_fatal_hooks line: "),
                std::string::npos)
          << step << "\n" << log;
  }
}

}  // namespace fatal_hooks
