// What every mode plug-in does the same way beyond the tool frame's panel
// (plugins/tools/common, reused as is): the open state of a window-style
// mode, the request word and worker threads of the modes that work in the
// background (sculpt, projection), and the mode mutex with its time-out.
//
// Workers. The request word is read and changed by the GUI thread and every
// worker, so each change is one atomic OR or AND: a read-then-write would
// lose a bit another thread set in between (a refresh, say). Bit 0x1 is the
// run bit. Stop() clears the word and joins every worker, so no thread is
// still running in the library when the host unloads it, and nothing a
// worker uses may be freed before Stop() returns.
//
// Idleness. A worker that finds nothing to do calls Idle() with the epoch
// it read before looking at the word; every Set() starts a new epoch. The
// workers are idle when each has reported the current epoch: a test waits
// for that instead of sleeping.
//
// Mutex. Region::Hold waits for the mode's mutex up to `$COMPUTER_TIMEOUT`
// × 100 ms. A wait that times out is reported (level 1) and the hold is not
// taken: the caller skips its step instead of going on unprotected.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mode_frame {

inline constexpr std::uint32_t Run_Bit = 0x1;

// [gui thread] The open state of a window-style mode: the module of the
// current image window, 1 when there is none.
std::uint32_t Window_Style_Open();
// [gui thread] The display of the labels changed with the mode: update
// 0x8000000 (UPDATE_DISPLAY_TAG) and redraw 0x400 of every frame, for no
// window in particular.
void Display_Changed();

class Workers {
 public:
  using Body = void (*)(Workers& self, int index);
  Workers() = default;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() { Stop(); }

  // [gui thread] Sets the word to exactly the run bit and starts one thread
  // per body, in order. A thread that cannot start is reported at level 1
  // as "Unable to start <name>\n %s" and no further thread starts. Answers
  // the number started.
  int Start(const char* const* names, const Body* bodies, int count);
  // [gui thread] Clears the word and joins every worker.
  void Stop();
  // [any thread]
  bool Running() const { return (word_.load() & Run_Bit) != 0; }
  std::uint32_t Word() const { return word_.load(); }
  // ORs `bits` into the word while the run bit is set; nothing otherwise.
  void Set(std::uint32_t bits);
  void Clear(std::uint32_t bits) { word_.fetch_and(~bits); }
  // Clears `bits` and answers those of them that were set.
  std::uint32_t Take(std::uint32_t bits) { return word_.fetch_and(~bits) & bits; }

  // [worker] The epoch to pass to Idle(), read before looking at the word.
  std::uint64_t Epoch();
  // [worker] Nothing to do: records idleness and waits up to `wait` or
  // until the next Set() or Stop().
  void Idle(int index, std::uint64_t seen, std::chrono::milliseconds wait);
  // [worker] Waiting on something else (the pipeline): waits up to `wait`
  // or until the next Set() or Stop(), without counting as idle.
  void Pause(std::chrono::milliseconds wait);
  // [any thread] Waits until every started worker is idle in the current
  // epoch (true), the workers stopped (true), or `limit` passed (false).
  bool Wait_Idle(std::chrono::milliseconds limit);

 private:
  std::atomic<std::uint32_t> word_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t epoch_ = 1;
  std::vector<std::uint64_t> idle_;
  std::vector<std::thread> threads_;
};

class Region {
 public:
  explicit Region(const char* name) : name_(name) {}
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  // RAII hold of the mutex; Held() false after a timed-out wait.
  class Hold {
   public:
    Hold(Region& region, const char* caller);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    bool Held() const { return held_; }

   private:
    Region& region_;
    bool held_ = false;
  };

  // [any thread] Holds taken and not yet released.
  int Count() const { return count_.load(); }

 private:
  // A timed lock made of a plain mutex and a condition: the library's timed
  // mutex waits through a call ThreadSanitizer does not see.
  const char* name_;
  std::mutex mutex_;
  std::condition_variable freed_;
  bool locked_ = false;
  std::atomic<const char*> owner_{nullptr};
  std::atomic<int> count_{0};
};

// [any thread] The mutex time-out: `$COMPUTER_TIMEOUT` seconds read as
// tenths of a second (30 when the variable is missing).
std::chrono::milliseconds Region_Timeout();

}  // namespace mode_frame
