/*
 * Holds the background machinery of the modes: worker threads driven by one atomic request word,
 * and a named lock that gives up after a time-out. Set puts bits in the word, starts a new epoch
 * and wakes the sleepers; a worker reads Epoch, looks at the word, and reports that epoch through
 * Idle when it found nothing. Wait_Idle compares these reports with the current epoch, and Stop
 * must end every worker before what they use goes away.
 */
#include "plugins/modes/common/mode_frame.h"

#include <cstring>
#include <system_error>

#include "core/model/broadcast.h"
#include "core/model/model_variables.h"
#include "core/model/window_record.h"
#include "plugin_api/names/system_host_names.h"
#include "support/utilcore/messages.h"

namespace mode_frame {

namespace {
Model_Variable v_timeout(var_names::COMPUTER_TIMEOUT);
}

void Display_Changed() {
  // Every frame of the tree (object code 0): with no object the words of
  // no frame changed and nothing was redrawn.
  (void)Fct_Update(UPDATE_DISPLAY_TAG, Broadcast_Target::None(), Broadcast_Target::All(), nullptr);
  (void)Fct_Redraw(REDRAW_FRAME_IMAGES, Broadcast_Target::None(), Broadcast_Target::All(), nullptr);
}

std::uint32_t Window_Style_Open() {
  const Window_Record* r = Window_Record_Of(Window_List_Current());
  if (r == nullptr) return 1;
  // A module of 0 would read as closed in the open word, so it is answered as 1.
  return r->Module_Get() != 0 ? r->Module_Get() : 1;
}

int Workers::Start(const char* const* names, const Body* bodies, int count) {
  Stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Epochs count up from 1, so 0 marks a worker that has not reported yet.
    idle_.assign(std::size_t(count), 0);
    ++epoch_;
  }
  word_.store(Run_Bit);
  int started = 0;
  for (int i = 0; i < count; ++i) {
    try {
      threads_.emplace_back(bodies[i], std::ref(*this), i);
    } catch (const std::system_error& e) {
      Error_Fct(nullptr, Level_Error, "Unable to start %s\n %s", names[i], e.what());
      // Bodies start in order, so after a failure the running workers are exactly indices 0 to
      // started - 1.
      break;
    }
    ++started;
  }
  {
    // A worker that never started counts as idle for ever.
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = std::size_t(started); i < idle_.size(); ++i) idle_[i] = ~std::uint64_t(0);
  }
  return started;
}

void Workers::Stop() {
  word_.store(0);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changed under the mutex after the word is cleared: a worker about to sleep either sees the
    // new epoch or is already waiting when the notify comes.
    ++epoch_;
  }
  changed_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  word_.store(0);
}

void Workers::Set(std::uint32_t bits) {
  // Requests mean something only while the workers run: one a worker still
  // makes while Stop() waits for it must not outlive the stop.
  std::uint32_t word = word_.load();
  // A failed exchange reloads the word, so the run bit is tested again before each new try.
  while ((word & Run_Bit) != 0 && !word_.compare_exchange_weak(word, word | bits)) {
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++epoch_;
  }
  changed_.notify_all();
}

std::uint64_t Workers::Epoch() {
  std::lock_guard<std::mutex> lock(mutex_);
  return epoch_;
}

void Workers::Idle(int index, std::uint64_t seen, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Records the epoch the worker saw, not the current one. If it saw 7 and a Set has made it 8,
  // the worker does not count as idle and the wait below ends at once.
  if (index >= 0 && std::size_t(index) < idle_.size()) idle_[std::size_t(index)] = seen;
  changed_.notify_all();
  changed_.wait_for(lock, wait, [&] { return epoch_ != seen || !Running(); });
}

void Workers::Pause(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::uint64_t seen = epoch_;
  changed_.wait_for(lock, wait, [&] { return epoch_ != seen || !Running(); });
}

bool Workers::Wait_Idle(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    if (!Running()) return true;
    for (std::uint64_t e : idle_)
      if (e != epoch_ && e != ~std::uint64_t(0)) return false;
    return true;
  });
}

std::chrono::milliseconds Region_Timeout() {
  const auto* seconds = v_timeout.As<std::uint32_t>();
  const std::uint32_t s = seconds != nullptr ? *seconds : 30;
  // The default of 30 gives 30 × 100 = 3000 ms.
  return std::chrono::milliseconds(std::uint64_t(s) * 100);
}

Region::Hold::Hold(Region& region, const char* caller) : region_(region) {
  std::unique_lock<std::mutex> lock(region.mutex_);
  if (region.freed_.wait_for(lock, Region_Timeout(), [&] { return !region.locked_; })) {
    region.locked_ = true;
    held_ = true;
    region.owner_.store(caller);
    region.count_.fetch_add(1);
    return;
  }
  lock.unlock();
  const char* owner = region.owner_.load();
  Error_Fct(nullptr, Level_Error, "Critical Region \"%s\" Deadlock (%s /vs/ %s)", region.name_,
            owner != nullptr ? owner : "---", caller != nullptr ? caller : "---");
}

Region::Hold::~Hold() {
  if (!held_) return;
  region_.count_.fetch_sub(1);
  // Cleared while the region is still locked; done after the release, it could wipe the name the
  // next holder has just stored.
  region_.owner_.store(nullptr);
  {
    std::lock_guard<std::mutex> lock(region_.mutex_);
    region_.locked_ = false;
  }
  region_.freed_.notify_one();
}

}  // namespace mode_frame
