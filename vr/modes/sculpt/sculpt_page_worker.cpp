/*
 * Runs one step at a time on its own thread, with `busy_` as the gate: Start claims it by an
 * atomic exchange, and the thread releases it once the step returns.
 */
#include "vr/modes/sculpt/sculpt_page_worker.h"

#include <system_error>
#include <utility>

#include "support/utilcore/messages.h"

namespace sculpt {

int Page_Worker::Start(std::function<void()> step, const char* failure, const char* unit, int line) {
  if (busy_.exchange(true, std::memory_order_acq_rel)) return 0;
  // The last step has cleared busy and is on its way out: collect it.
  if (thread_.joinable()) thread_.join();
  try {
    thread_ = std::thread([this, step = std::move(step)] {
      step();
      busy_.store(false, std::memory_order_release);
    });
  } catch (const std::system_error& e) {
    // No thread exists to clear the mark; left set, it would make every later Start return 0.
    busy_.store(false, std::memory_order_release);
    Error_Fct(hwnd, Level_Error, failure, e.what());
    Error_Fct(hwnd, Level_Trace, "file:%s line:%d", unit, line);
    return 0;
  }
  return 1;
}

void Page_Worker::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace sculpt
