// The stroke queue between the controller handler and an edit worker: the
// marks come out in the order they went in; a full queue makes the frame
// wait for the worker and keeps every mark, never skipping one, but a gap
// or an end never waits; with no worker to take them the frame does not
// wait and nothing is kept past the bound; the worker's end and a
// session's start leave it empty; what waits for the strokes (a page's
// step) runs once the last stroke queued is ended and brushed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/testkit/patience.h"
#include "vr/modes/common/vr_after_strokes.h"
#include "vr/modes/common/vr_page_worker.h"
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

Stroke_Mark Of(Stroke_Mark::What what) {
  Stroke_Mark m;
  m.what = what;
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

// A worker held back by what the frame shows (Volume VR's open page, which
// only a later frame can close): a gap and an end pushed into the full
// queue are kept at once, and the frame goes on.
TEST(Stroke_Queue, AGapOrAnEndNeverWaitsForRoom) {
  Stroke_Queue q;
  const Stroke_Queue::Taker worker(q);
  ASSERT_TRUE(q.Push(Of(Stroke_Mark::What::Start)));
  for (int i = 1; i < Capacity; ++i) ASSERT_TRUE(q.Push(Numbered(i)));
  std::atomic<bool> done{false};
  std::thread frame([&] {
    EXPECT_TRUE(q.Push(Of(Stroke_Mark::What::Gap)));
    EXPECT_TRUE(q.Push(Of(Stroke_Mark::What::End)));
    done = true;
  });
  const bool through = Until([&] { return done.load(); });
  if (!through) q.Pop(Capacity);  // let a waiting frame go before the join
  frame.join();
  EXPECT_TRUE(through) << "the frame waited for a worker that waits for the frame";
  EXPECT_EQ(q.Size(), Capacity + 2);
  EXPECT_FALSE(q.Frame_Waiting());
}

TEST(Stroke_Queue, SettledOnceTheLastStrokeIsEndedAndBrushed) {
  Stroke_Queue q;
  EXPECT_TRUE(q.Settled()) << "nothing queued";
  auto worker = std::make_unique<Stroke_Queue::Taker>(q);
  ASSERT_TRUE(q.Push(Of(Stroke_Mark::What::Start)));
  ASSERT_TRUE(q.Push(Numbered(1)));
  q.Pop(2);
  EXPECT_FALSE(q.Settled()) << "brushed, but the trigger still holds the stroke";
  ASSERT_TRUE(q.Push(Of(Stroke_Mark::What::End)));
  EXPECT_FALSE(q.Settled()) << "ended, its end not yet taken";
  q.Pop(1);
  EXPECT_TRUE(q.Settled());
  ASSERT_TRUE(q.Push(Of(Stroke_Mark::What::Start)));
  EXPECT_FALSE(q.Settled());
  worker.reset();
  EXPECT_TRUE(q.Settled()) << "no worker: nothing will brush it, nothing waits for it";
}

// A page's whole-volume step pressed while the edit worker still brushes
// the last stroke: its body runs only once that stroke is ended and
// brushed, the page is busy meanwhile (no stroke starts, an undo waits),
// and the wait keeps the worker from waiting for the frame's drawing.
TEST(Stroke_Queue, APagesStepWaitsForTheStrokesBeforeIt) {
  Stroke_Queue& q = vr_scene::Stroke_Marks();
  q.Clear();
  const Stroke_Queue::Taker worker(q);
  ASSERT_TRUE(q.Push(Of(Stroke_Mark::What::Start)));
  ASSERT_TRUE(q.Push(Numbered(1)));
  std::atomic<bool> ran{false};
  VR_Page_Worker page("test_stroke_queue");
  ASSERT_EQ(page.Start("test step", [&] { ran = true; }, __LINE__), 1);
  EXPECT_TRUE(VR_Page_Workers_Busy());
  EXPECT_FALSE(vr_scene::Strokes_Settled());
  ASSERT_TRUE(Until([&] { return q.Awaited(); })) << "the step waits, and says so";
  EXPECT_FALSE(ran.load());
  q.Pop(2);
  ASSERT_TRUE(q.Push(Of(Stroke_Mark::What::End)));
  EXPECT_FALSE(ran.load()) << "the end not yet brushed";
  q.Pop(1);
  ASSERT_TRUE(Until([&] { return ran.load() && !page.Busy(); }));
  page.Join();
  EXPECT_FALSE(q.Awaited());
  EXPECT_TRUE(vr_scene::Strokes_Settled());
}

// An undo asked while a stroke is queued waits for it, and the actions
// kept run in the order asked once it is brushed.
TEST(Stroke_Queue, ActionsAfterTheStrokesRunInOrderOnceTheyAreBrushed) {
  Stroke_Queue& q = vr_scene::Stroke_Marks();
  q.Clear();
  vr_scene::After_Strokes_Clear();
  std::vector<int> order;
  vr_scene::After_Strokes([&] { order.push_back(0); });
  EXPECT_EQ(order, std::vector<int>{0}) << "nothing queued: at once";
  const Stroke_Queue::Taker worker(q);
  ASSERT_TRUE(q.Push(Of(Stroke_Mark::What::Start)));
  ASSERT_TRUE(q.Push(Of(Stroke_Mark::What::End)));
  vr_scene::After_Strokes([&] { order.push_back(1); });
  vr_scene::After_Strokes([&] { order.push_back(2); });
  EXPECT_EQ(vr_scene::After_Strokes_Run(), 0);
  EXPECT_EQ(vr_scene::After_Strokes_Waiting(), 2);
  q.Pop(2);
  EXPECT_EQ(vr_scene::After_Strokes_Run(), 2);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  q.Clear();
}

}  // namespace
