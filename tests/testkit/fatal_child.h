// For tests whose case ends in the fatal path of a device failure, in a
// child process of its own (a death test): a watchdog that ends a child
// that hangs, and a window on the headless window layer whose timer plays
// the user on the pop-ups the fatal path shows.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "support/utilcore/plain_text.h"
#include "widgets/popup_internal.h"

namespace testkit {

// The exit code of a child the watchdog ended.
inline constexpr int Hung_Code = 97;

// [child] Ends the process with Hung_Code, after writing "hung", once
// `bound` has passed: a bound far beyond what the case takes, so that only
// a hang reaches it and fails the case instead of the whole run.
inline void Hang_Watchdog(std::chrono::seconds bound = std::chrono::seconds(120)) {
  std::thread([bound] {
    std::this_thread::sleep_for(bound);
    std::fputs("hung\n", stderr);
    std::_Exit(Hung_Code);
  }).detach();
}

// [gui thread, window layer open] An active window whose timer answers the
// pop-up on top at every tick: with the choice named `choice` when it has
// one, else with the first ("OK"); its caption and plain text go to
// standard error first ("shown: <caption>\n<text>"), for the parent to read.
// NULL when it could not be made.
inline Win_Handle Popup_Player(const char* choice) {
  static std::string chosen;
  chosen = choice != nullptr ? choice : "";
  static const Win_Proc proc = [](Win_Handle window, unsigned message, Win_WParam wparam,
                                  Win_LParam lparam) -> Win_Result {
    if (message != WM_TIMER) return Win_Default_Proc(window, message, wparam, lparam);
    popup_internal::Dialog* d = popup_internal::Shown_Dialog();
    if (d == nullptr || d->done) return 0;
    char plain[2048];
    Plain_Text_Copy(plain, sizeof plain, d->text.c_str());
    std::fprintf(stderr, "shown: %s\n%s\n", d->caption.c_str(), plain);
    d->result = 0;
    for (std::size_t i = 0; i < d->choices.size(); ++i)
      if (d->choices[i] == chosen) d->result = int(i);
    d->done = true;
    return 0;
  };
  Win_Class cls;
  cls.name = "POPUP PLAYER";
  cls.proc = proc;
  (void)Win_Register_Class(cls);
  Win_Handle player =
      Win_Create_Window(cls.name, "player", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 400, 300, nullptr, 0, nullptr);
  if (player == nullptr || Win_Set_Timer(player, 1, 10) == 0) return nullptr;
  (void)Win_Set_Active_Window(player);
  return player;
}

}  // namespace testkit
