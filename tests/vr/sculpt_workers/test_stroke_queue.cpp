// The stroke queue between the controller handler and an edit worker: the
// marks come out in the order they went in; a full queue makes the frame
// wait for the worker and keeps every mark, never skipping one; with no
// worker to take them the frame does not wait and nothing is kept past the
// bound; the worker's end and a session's start leave it empty.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/testkit/patience.h"
#include "vr/modes/common/vr_stroke_queue.h"

namespace {

using vr_scene::Stroke_Mark;
using vr_scene::Stroke_Queue;

constexpr int Capacity = Stroke_Queue::Capacity;

// Mark `i`: a place whose brush stands at x = i.
Stroke_Mark Numbered(int i) {
  Stroke_Mark m;
  m.what = Stroke_Mark::What::Place;
  m.pose.tool[3][0] = double(i);
  return m;
}

// Waits (a generous bound, for a hang only) until `ready` holds.
template <class Ready>
bool Until(Ready ready) {
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(20000 * testkit::Patience()));
  while (!ready()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(Stroke_Queue, AFullQueueMakesTheFrameWaitAndKeepsEveryMarkInOrder) {
  Stroke_Queue q;
  const Stroke_Queue::Taker worker(q);
  constexpr int Marks = Capacity + 40;
  std::atomic<int> pushed{0};
  std::thread frame([&] {
    for (int i = 0; i < Marks; ++i) {
      if (q.Push(Numbered(i))) ++pushed;
    }
  });
  // The frame fills the queue and waits there.
  ASSERT_TRUE(Until([&] { return q.Frame_Waiting(); }));
  EXPECT_EQ(q.Size(), Capacity);
  EXPECT_EQ(pushed.load(), Capacity);
  // The worker takes the marks as it brushes them; the frame goes on.
  std::vector<int> taken;
  std::vector<Stroke_Mark> front;
  ASSERT_TRUE(Until([&] {
    q.Peek(&front, 7);
    for (const Stroke_Mark& m : front) taken.push_back(int(m.pose.tool[3][0]));
    q.Pop(int(front.size()));
    return int(taken.size()) == Marks;
  }));
  frame.join();
  EXPECT_EQ(pushed.load(), Marks) << "every mark kept";
  ASSERT_EQ(int(taken.size()), Marks);
  for (int i = 0; i < Marks; ++i) ASSERT_EQ(taken[std::size_t(i)], i) << "in order";
  EXPECT_FALSE(q.Frame_Waiting());
  EXPECT_TRUE(q.Empty());
}

TEST(Stroke_Queue, MarksStayQueuedUntilTheWorkerPopsThem) {
  Stroke_Queue q;
  const Stroke_Queue::Taker worker(q);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(q.Push(Numbered(i)));
  std::vector<Stroke_Mark> front;
  q.Peek(&front, 3);
  ASSERT_EQ(front.size(), 3u);
  EXPECT_EQ(q.Size(), 5) << "a brush not applied leaves its mark queued";
  q.Pop(2);
  q.Peek(&front, 10);
  ASSERT_EQ(front.size(), 3u);
  EXPECT_EQ(front[0].pose.tool[3][0], 2.0);
}

TEST(Stroke_Queue, WithNoWorkerTheFrameDoesNotWaitAndKeepsNothingPastTheBound) {
  Stroke_Queue q;
  for (int i = 0; i < Capacity; ++i) ASSERT_TRUE(q.Push(Numbered(i)));
  EXPECT_FALSE(q.Push(Numbered(Capacity))) << "nothing would brush it";
  EXPECT_EQ(q.Size(), Capacity);
  q.Clear();
  EXPECT_TRUE(q.Empty()) << "a session starts afresh";
}

TEST(Stroke_Queue, AWorkerThatEndsEmptiesTheQueueAndLetsAWaitingFrameGo) {
  Stroke_Queue q;
  auto worker = std::make_unique<Stroke_Queue::Taker>(q);
  std::atomic<bool> done{false};
  std::atomic<int> kept{0};
  std::thread frame([&] {
    for (int i = 0; i <= Capacity; ++i) kept += q.Push(Numbered(i)) ? 1 : 0;
    done = true;
  });
  ASSERT_TRUE(Until([&] { return q.Frame_Waiting(); }));
  worker.reset();  // the session closes: its worker stops
  ASSERT_TRUE(Until([&] { return done.load(); }));
  frame.join();
  EXPECT_EQ(kept.load(), Capacity + 1);
  EXPECT_LE(q.Size(), 1) << "the session's marks went with its worker (but the one the frame waited with)";
}

}  // namespace
