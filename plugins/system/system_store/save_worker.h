// One save thread of the write module: a second save waits or is refused by
// its caller, a GUI thread waiting for the save keeps its messages running
// (the save may need the GUI thread: pop-ups, carried calls), and the thread
// is always joined before the next one starts or the module goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/model/model_variables.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/utilcore/messages.h"
#include "widgets/progressbar/progress.h"

namespace store_worker {

// $INTERFACE_LOCK_FOCUS while a save runs.
inline void Lock_Focus(std::uint8_t value) {
  if (auto* lock = static_cast<std::uint8_t*>(Model_Variable_Address(var_names::INTERFACE_LOCK_FOCUS))) *lock = value;
}

class Save_Worker {
 public:
  bool Busy() const { return busy_; }

  // Joins a thread that has ended, so the next save can reuse the slot.
  void Join_Ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!busy_ && thread_.joinable()) thread_.join();
  }

  // Runs `save` on the worker thread. false, with the reason in `why`, when
  // the thread cannot start (nothing runs then).
  template <class Save>
  bool Start(Save save, std::string* why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) thread_.join();
    busy_ = true;
    try {
      thread_ = std::thread([this, save = std::move(save)]() mutable {
        save();
        busy_ = false;
        // Wakes a GUI thread waiting in its message loop.
        (void)Win_Post_Message(nullptr, 0, 0, 0);
      });
    } catch (const std::system_error& e) {
      busy_ = false;
      *why = e.what();
      return false;
    }
    return true;
  }

  // Waits for a running save, on the GUI thread behind a progress window
  // showing `line`, and joins it.
  void Wait(const char* title, const char* text, const char* line) {
    if (busy_ && Win_Is_Gui_Thread() == 1) {
      void* progress = Progress_Init(hwnd, title, text, nullptr, 0);
      if (progress != nullptr) Progress_Write(progress, "%s", line);
      // A quit met meanwhile is posted again for the outer loop.
      (void)Win_Modal_Loop([this] { return !busy_; });
      if (progress != nullptr) Progress_End(progress);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;  // guards thread_
  std::thread thread_;
  std::atomic<bool> busy_{false};
};

}  // namespace store_worker
