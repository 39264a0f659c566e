/*
 * A mutex-guarded queue hands stroke marks from the drawing thread to the edit worker. The worker
 * peeks, brushes and only then pops, so marks still being brushed keep the queue unsettled. The
 * count of takers says whether a worker lives; without one, neither wait blocks.
 */
#include "vr/modes/common/vr_stroke_queue.h"

#include <algorithm>

namespace vr_scene {

bool Stroke_Queue::Push(const Stroke_Mark& mark) {
  using What = Stroke_Mark::What;
  const bool may_wait = mark.what == What::Start || mark.what == What::Place;
  std::unique_lock<std::mutex> lock(mutex_);
  // Gaps and ends skip this wait, so the size can pass Capacity.
  if (may_wait && int(marks_.size()) >= Capacity && takers_ > 0) {
    waiting_ = true;
    room_.wait(lock, [&] { return int(marks_.size()) < Capacity || takers_ == 0; });
    waiting_ = false;
  }
  // Without a taker, marks still gather up to Capacity; after that every kind is refused.
  if (takers_ == 0 && int(marks_.size()) >= Capacity) return false;
  marks_.push_back(mark);
  if (mark.what == What::Start) open_ = true;
  if (mark.what == What::End) open_ = false;
  return true;
}

void Stroke_Queue::Peek(std::vector<Stroke_Mark>* out, int most) const {
  std::lock_guard<std::mutex> lock(mutex_);
  out->clear();
  // A negative `most` is raised to 0 first, since as a size_t it would become huge and copy
  // everything.
  const std::size_t n = std::min(marks_.size(), std::size_t(std::max(most, 0)));
  out->assign(marks_.begin(), marks_.begin() + std::ptrdiff_t(n));
}

void Stroke_Queue::Pop(int n) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t k = std::min(marks_.size(), std::size_t(std::max(n, 0)));
    marks_.erase(marks_.begin(), marks_.begin() + std::ptrdiff_t(k));
  }
  room_.notify_all();
  settled_.notify_all();
}

bool Stroke_Queue::Empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return marks_.empty();
}

int Stroke_Queue::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return int(marks_.size());
}

bool Stroke_Queue::Frame_Waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

bool Stroke_Queue::Awaited() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_ || settle_waiters_ > 0;
}

bool Stroke_Queue::Settled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Settled_Locked();
}

bool Stroke_Queue::Wait_Settled() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Counted before the wait, so Awaited is true while this thread sleeps.
  ++settle_waiters_;
  settled_.wait(lock, [&] { return Settled_Locked(); });
  --settle_waiters_;
  return takers_ > 0;
}

void Stroke_Queue::Clear() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    marks_.clear();
    open_ = false;
  }
  room_.notify_all();
  settled_.notify_all();
}

Stroke_Queue::Taker::Taker(Stroke_Queue& queue) : queue_(queue) {
  std::lock_guard<std::mutex> lock(queue_.mutex_);
  ++queue_.takers_;
}

Stroke_Queue::Taker::~Taker() {
  {
    std::lock_guard<std::mutex> lock(queue_.mutex_);
    // Both waits also end at zero takers, so the wake-ups below must follow, or a frame blocked in
    // Push could sleep on.
    if (--queue_.takers_ == 0) queue_.marks_.clear();
  }
  queue_.room_.notify_all();
  queue_.settled_.notify_all();
}

Stroke_Queue& Stroke_Marks() {
  static Stroke_Queue queue;
  return queue;
}

}  // namespace vr_scene
