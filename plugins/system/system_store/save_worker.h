// One save thread of the write module: a second save waits or is refused by
// its caller, a GUI thread waiting for the save keeps its messages running
// (the save may need the GUI thread: pop-ups, carried calls), and the thread
// is always joined before the next one starts or the module goes; a
// process ending without the module's end tells it to stop first.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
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

// A save told to stop (the program is ending) ends at its next step
// without publishing what it had not finished: every file it writes is
// written aside and renamed, so the set on disk stays whole.
using Stop_Flag = std::atomic<bool>;

class Save_Worker {
 public:
  Save_Worker() = default;
  Save_Worker(const Save_Worker&) = delete;
  Save_Worker& operator=(const Save_Worker&) = delete;
  // The module's orderly end (Exit) has waited for the save already; this
  // is a process ending without it (exit() from a library): the save is
  // told to stop and waited for a little.
  ~Save_Worker() { (void)Stop(Exit_Join_Ms); }

  bool Busy() const { return state_->busy; }

  // Joins a thread that has ended, so the next save can reuse the slot.
  void Join_Ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!state_->busy && thread_.joinable()) thread_.join();
  }

  // Runs `save(stop)` on the worker thread; `stop` becomes true when the
  // save should end early. false, with the reason in `why`, when the thread
  // cannot start (nothing runs then).
  template <class Save>
  bool Start(Save save, std::string* why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) thread_.join();
    state_->busy = true;
    state_->stop = false;
    try {
      // The thread keeps its own hold of the state: it may outlive this
      // object when the process ends under it (see Stop).
      thread_ = std::thread([state = state_, save = std::move(save)]() mutable {
        save(static_cast<const Stop_Flag&>(state->stop));
        {
          std::lock_guard<std::mutex> ended(state->mutex);
          state->busy = false;
        }
        state->ended.notify_all();
        // Wakes a GUI thread waiting in its message loop.
        (void)Win_Post_Message(nullptr, 0, 0, 0);
      });
    } catch (const std::system_error& e) {
      state_->busy = false;
      *why = e.what();
      return false;
    }
    return true;
  }

  // Waits for a running save, on the GUI thread behind a progress window
  // showing `line`, and joins it.
  void Wait(const char* title, const char* text, const char* line) {
    if (state_->busy && Win_Is_Gui_Thread() == 1) {
      void* progress = Progress_Init(hwnd, title, text, nullptr, 0);
      if (progress != nullptr) Progress_Write(progress, "%s", line);
      // A quit met meanwhile is posted again for the outer loop.
      (void)Win_Modal_Loop([this] { return !state_->busy; });
      if (progress != nullptr) Progress_End(progress);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) thread_.join();
  }

  // [any thread but the worker] Tells a running save to stop and waits at
  // most `ms` for it. true when no thread is left; false when the save
  // still runs: the thread is then left to the end of the process.
  bool Stop(unsigned ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return true;
    state_->stop = true;
    bool ended = false;
    {
      std::unique_lock<std::mutex> wait(state_->mutex);
      ended = state_->ended.wait_for(wait, std::chrono::milliseconds(ms), [this] { return !state_->busy; });
    }
    if (ended) {
      thread_.join();
    } else {
      thread_.detach();
      state_ = std::make_shared<State>();  // the detached save keeps the old one
    }
    return ended;
  }

 private:
  static constexpr unsigned Exit_Join_Ms = 2000;
  struct State {
    std::atomic<bool> busy{false};
    Stop_Flag stop{false};
    std::mutex mutex;  // with `ended`: the end of the save
    std::condition_variable ended;
  };
  std::mutex mutex_;  // guards thread_
  std::thread thread_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace store_worker
