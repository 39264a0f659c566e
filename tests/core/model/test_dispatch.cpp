// The worker dispatcher: start order, worker lists joined in table order,
// abort from the progress window, an aborted label job, what a job gives
// back on every way out, and a worker that outlives its time-out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <latch>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/model/critical_region.h"
#include "core/model/dispatcher.h"
#include "core/model/undo_pixel.h"
#include "core/model/undo_ring.h"
#include "core/services/undo_dialog.h"
#include "platform/os/os_thread.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "tests/core/model/fake_variables.h"
#include "tests/testkit/capture_sink.h"
#include "platform/os/os_sync.h"
#include "platform/window/win_input.h"
#include "widgets/cursors.h"
#include "widgets/progressbar/progress.h"

namespace {

std::mutex g_order_lock;
std::vector<int> g_order;
std::atomic<int> g_started{0};
int g_abort_at = 0;

void** Items(int n, std::vector<int>& storage) {
  storage.resize(n);
  auto** items = static_cast<void**>(std::malloc(sizeof(void*) * n));
  for (int i = 0; i < n; ++i) {
    storage[i] = i;
    items[i] = &storage[i];
  }
  return items;
}

unsigned Note_Order(void* pointer) {
  auto* data = static_cast<Dispatch_Data*>(pointer);
  {
    std::lock_guard lock(g_order_lock);
    g_order.push_back(*static_cast<int*>(data->item));
  }
  if (++g_started == g_abort_at) Progress_Abort_Set(data->progress);
  Fct_Dispatch_End();
  return 0;
}

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    vars.Add("$COMPUTER_THREAD_NB", &thread_nb);
    vars.Add("$COMPUTER_THREAD_ID", &thread_id);
    vars.Add("$COMPUTER_TIMEOUT", &timeout);
    vars.Add("$INTERFACE_LOCK_ACTION", &lock_action);
    vars.Add("$INTERFACE_LOCK_FOCUS", &lock_focus);
    vars.Add("$UNDO_NB", &undo_nb);
    vars.Add("$UNDO_SIZE", &undo_size);
    Access_Create();
    Undo_Reset();
    g_order.clear();
    g_started = 0;
    g_abort_at = 0;
  }
  void TearDown() override {
    Fct_Dispatch_Cleanup();
    Undo_Overflow_Ask = &Undo_Overflow_Dialog;
    Undo_Cleanup();
    Access_Cleanup();
  }

  coretest::Fake_Variables vars;
  std::uint16_t thread_nb = 1;
  std::uint32_t* thread_id = nullptr;
  std::uint32_t timeout = 30;
  std::uint8_t lock_action = 15;
  std::uint8_t lock_focus = 1;
  std::uint16_t undo_nb = 20;
  int undo_size = 10485760;
  std::vector<int> storage;
};

TEST_F(Dispatch, StridedStartOrder) {
  testkit::Capture_Sink sink;
  Flag_Trace = 2;
  thread_nb = 8;
  Dispatch_Job job;
  job.items = Items(10, storage);
  job.item_nb = 10;
  job.spacing = 3;
  job.worker = &Note_Order;
  // One slot at a time would be needed to see the order; the count is
  // checked here with 8 allowed, the order below with 1.
  EXPECT_EQ(Fct_Dispatch_Other(&job), 1u);
  Flag_Trace = 0;
  EXPECT_TRUE(sink.contains(12, "in Fct_Dispatch(nb_thread = 3)"));
  EXPECT_EQ(job.items, nullptr);  // freed by the controller
  EXPECT_EQ(g_order.size(), 10u);

  thread_nb = 1;
  g_order.clear();
  job.items = Items(10, storage);
  EXPECT_EQ(Fct_Dispatch_Other(&job), 1u);
  EXPECT_EQ(g_order, (std::vector<int>{0, 3, 6, 9, 1, 4, 7, 2, 5, 8}));

  g_order.clear();
  job.items = Items(4, storage);
  job.item_nb = 4;
  job.spacing = -2;  // counts as 1: list order
  EXPECT_EQ(Fct_Dispatch_Other(&job), 1u);
  EXPECT_EQ(g_order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(lock_action, 0);
  EXPECT_EQ(lock_focus, 0);
  EXPECT_EQ(thread_id, nullptr);
}

TEST_F(Dispatch, AbortAfterFourWorkers) {
  ASSERT_EQ(Win_Init("headless"), 1);
  Win_Class cls;
  cls.name = "Progress";
  cls.proc = WndProcProgress;
  ASSERT_EQ(Win_Register_Class(cls), 1);
  void* progress = Progress_Init(nullptr, "Work", "Frames", nullptr, 0);
  ASSERT_NE(progress, nullptr);
  {
    testkit::Capture_Sink sink;
    g_abort_at = 4;
    Dispatch_Job job;
    job.items = Items(10, storage);
    job.item_nb = 10;
    job.progress = progress;
    job.worker = &Note_Order;
    EXPECT_EQ(Fct_Dispatch_Other(&job), 1u);
    EXPECT_EQ(g_started.load(), 4);
    EXPECT_TRUE(sink.contains(2, "Operation Aborted after \x01" "4\x02 frames"));
  }
  Win_Msg msg;
  while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
  Win_Shutdown();
}

// Label workers: every worker waits until all three run (so each holds its
// own slot), then records its frame's labels.
std::latch* g_all_running = nullptr;
unsigned Paint_Frame(void* pointer) {
  auto* data = static_cast<Dispatch_Data*>(pointer);
  auto* frame = static_cast<std::vector<std::uint8_t>*>(data->item);
  if (g_all_running != nullptr) g_all_running->arrive_and_wait();
  for (auto& label : *frame) {
    const auto value = static_cast<std::uint8_t>(label + 1);
    if (Undo_Pixel_Record_TAG(&label, label, value) == 0) break;
    label = value;
  }
  Fct_Dispatch_End();
  return 0;
}

TEST_F(Dispatch, WorkerListsJoinInTableOrder) {
  thread_nb = 3;
  std::vector<std::vector<std::uint8_t>> frames(3, std::vector<std::uint8_t>(5));
  for (int f = 0; f < 3; ++f) {
    for (int i = 0; i < 5; ++i) frames[f][i] = static_cast<std::uint8_t>(f * 10 + i);
  }
  const auto before = frames;
  std::latch all(3);
  g_all_running = &all;
  Dispatch_Job job;
  job.items = static_cast<void**>(std::malloc(sizeof(void*) * 3));
  for (int f = 0; f < 3; ++f) job.items[f] = &frames[f];
  job.item_nb = 3;
  job.worker = &Paint_Frame;
  job.undo_text_1 = "Labels";
  job.undo_text_2 = "plus one";
  EXPECT_EQ(Fct_Dispatch_TAG(&job), 1u);
  g_all_running = nullptr;
  const Undo_Datas* saved = Undo_Slot(0);
  ASSERT_NE(saved, nullptr);
  EXPECT_STREQ(saved->text, "Labels: plus one \x01(240 B)");
  auto* records = static_cast<const Undo_Pixel_TAG*>(saved->payload);
  for (int f = 0; f < 3; ++f) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(records[f * 5 + i].address, &frames[f][i]) << f << " " << i;
  }
  EXPECT_EQ(records[15].address, nullptr);
  ASSERT_EQ(Undo_Undo_Command(), 1);
  EXPECT_EQ(frames, before);
}

int Abort_Answer() { return 1; }

TEST_F(Dispatch, AbortedLabelJobPutsEveryLabelBack) {
  testkit::Capture_Sink sink;
  thread_nb = 4;
  undo_size = 16 * 100;
  Undo_Overflow_Ask = &Abort_Answer;
  std::vector<std::vector<std::uint8_t>> frames(10, std::vector<std::uint8_t>(64));
  for (int f = 0; f < 10; ++f) {
    for (int i = 0; i < 64; ++i) frames[f][i] = static_cast<std::uint8_t>(f + i);
  }
  const auto before = frames;
  Dispatch_Job job;
  job.items = static_cast<void**>(std::malloc(sizeof(void*) * 10));
  for (int f = 0; f < 10; ++f) job.items[f] = &frames[f];
  job.item_nb = 10;
  job.worker = &Paint_Frame;
  EXPECT_EQ(Fct_Dispatch_TAG(&job), 1u);
  EXPECT_TRUE(sink.contains(2, "Operation aborted"));
  EXPECT_EQ(frames, before);
  EXPECT_EQ(Undo_State().held, 0);
}

TEST_F(Dispatch, BusyExclusionGivesEverythingBack) {
  // Another job holds the exclusion: this one gives back its items and the
  // interface locks, and later jobs still run.
  std::latch inside(1), leave(1);
  static std::latch* s_inside;
  static std::latch* s_leave;
  s_inside = &inside;
  s_leave = &leave;
  Dispatch_Job first;
  first.items = Items(1, storage);
  first.item_nb = 1;
  first.worker = [](void* p) -> unsigned {
    s_inside->count_down();
    s_leave->wait();
    (void)p;
    Fct_Dispatch_End();
    return 0;
  };
  ASSERT_EQ(Fct_Dispatch_Launch(&Fct_Dispatch_Other, &first), 1);
  inside.wait();
  EXPECT_EQ(Dispatch_Thread_Table_Size(), 1);
  leave.count_down();
  Fct_Dispatch_Cleanup();
  EXPECT_EQ(Dispatch_Thread_Table_Size(), 0);
  EXPECT_EQ(thread_id, nullptr);
  Dispatch_Job second;
  std::vector<int> more;
  second.items = Items(2, more);
  second.item_nb = 2;
  second.worker = &Note_Order;
  EXPECT_EQ(Fct_Dispatch_Other(&second), 1u);
  EXPECT_EQ(g_order.size(), 2u);
}

// A worker that outlives its time-out is waited for before the job ends.
std::atomic<bool> g_release_late{false};
std::atomic<bool> g_late_done{false};
std::atomic<bool> g_end_saw_done{false};
TEST_F(Dispatch, TimedOutWorkerIsJoinedBeforeTheJobEnds) {
  testkit::Capture_Sink sink;
  Dispatch_Job job;
  job.items = Items(1, storage);
  job.item_nb = 1;
  job.timeout = 1;
  job.worker = [](void*) -> unsigned {
    while (!g_release_late.load()) Os_Sleep(5);
    g_late_done = true;
    Fct_Dispatch_End();
    return 0;
  };
  job.end_callback = [](std::uint64_t) { g_end_saw_done = g_late_done.load(); };
  ASSERT_EQ(Fct_Dispatch_Launch(&Fct_Dispatch_Other, &job), 1);
  while (!sink.contains(1, "Fct_Dispatch: Thread[0] timeout")) Os_Sleep(5);
  g_release_late = true;
  Fct_Dispatch_Cleanup();
  EXPECT_TRUE(g_end_saw_done.load());
}

// A job shows the wait cursor from its start to its end, also on a
// controller thread of its own while the GUI thread waits for it.
std::atomic<int> g_cursor_in_worker{0};
std::atomic<int> g_waits_in_worker{0};
TEST_F(Dispatch, AJobShowsTheWaitCursorWhileItRuns) {
  ASSERT_EQ(Win_Init("headless"), 1);
  while (Curs_Wait_Count() > 0) Reset_Curs_Wait(nullptr);
  (void)Win_Set_Cursor(Win_Cursor::Cross);
  Dispatch_Job job;
  job.items = Items(1, storage);
  job.item_nb = 1;
  job.worker = [](void*) -> unsigned {
    g_cursor_in_worker = static_cast<int>(Win_Get_Cursor());
    g_waits_in_worker = Curs_Wait_Count();
    Fct_Dispatch_End();
    return 0;
  };
  ASSERT_EQ(Fct_Dispatch_Launch(&Fct_Dispatch_Other, &job), 1);
  Fct_Dispatch_Cleanup();
  EXPECT_EQ(static_cast<Win_Cursor>(g_cursor_in_worker.load()), Win_Cursor::Wait);
  EXPECT_EQ(g_waits_in_worker.load(), 1);
  EXPECT_EQ(Curs_Wait_Count(), 0);
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Cross);
  Win_Msg msg;
  while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
  Win_Shutdown();
}

// A controller that finds the exclusion left by a thread that ended holding
// it says so and runs nothing; the exclusion is free again afterwards.
TEST_F(Dispatch, AnAbandonedExclusionIsReportedAndItsJobDoesNotRun) {
  struct Case {
    const char* name;
    unsigned (*controller)(void*);
  } cases[] = {{"Fct_Dispatch_GLI", &Fct_Dispatch_GLI},
               {"Fct_Dispatch_TAG", &Fct_Dispatch_TAG},
               {"Fct_Dispatch_Other", &Fct_Dispatch_Other}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Os_Thread holder;
      ASSERT_EQ(holder.Create([] { (void)Dispatch_Exclusion().Lock(0); }), 1);
      holder.Release();
      ASSERT_EQ(holder.Join(Os_Infinite), 1);
    }
    testkit::Capture_Sink sink;
    g_order.clear();
    Dispatch_Job job;
    job.items = Items(2, storage);
    job.item_nb = 2;
    job.worker = &Note_Order;
    EXPECT_EQ(c.controller(&job), 1u);
    EXPECT_TRUE(sink.contains(1, std::string(c.name) + ": Dispatch_Exclusion abandoned"));
    EXPECT_TRUE(g_order.empty());
    EXPECT_EQ(job.items, nullptr);
    EXPECT_EQ(Curs_Wait_Count(), 0);
  }
  Dispatch_Job next;
  next.items = Items(2, storage);
  next.item_nb = 2;
  next.worker = &Note_Order;
  EXPECT_EQ(Fct_Dispatch_Other(&next), 1u);
  EXPECT_EQ(g_order.size(), 2u);
}

// A long job (200 frames of 20 ms, one at a time) that the program's end
// meets: told to stop, it starts no more workers and its controller is
// joined at once; the next job after the cleanup runs whole.
unsigned Dispatch_Slow_Frame(void* pointer) {
  (void)pointer;
  ++g_started;
  Os_Sleep(20);  // the frame's work
  Fct_Dispatch_End();
  return 0;
}

TEST_F(Dispatch, AStopRequestEndsALongJobAfterTheFramesUnderWay) {
  Dispatch_Job job;
  job.items = Items(200, storage);
  job.item_nb = 200;
  job.worker = &Dispatch_Slow_Frame;
  ASSERT_EQ(Fct_Dispatch_Launch(&Fct_Dispatch_Other, &job), 1);
  while (g_started.load() == 0) Os_Sleep(1);
  Fct_Dispatch_Stop();
  EXPECT_EQ(Fct_Dispatch_Join(2000), 1) << "the job did not stop";
  EXPECT_LT(g_started.load(), 20);
  Fct_Dispatch_Cleanup();
  g_order.clear();
  Dispatch_Job next;
  std::vector<int> more;
  next.items = Items(3, more);
  next.item_nb = 3;
  next.worker = &Note_Order;
  ASSERT_EQ(Fct_Dispatch_Launch(&Fct_Dispatch_Other, &next), 1);
  Fct_Dispatch_Cleanup();
  EXPECT_EQ(g_order.size(), 3u);
}

// A process that ends (exit() from a library, without the host's
// shutdown) with that job running ends at once instead of waiting for the
// job's 4 seconds; the alarm turns a hang into a failure.
TEST_F(Dispatch, AProcessEndingDuringALongJobEndsPromptly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(3);
        Dispatch_Job job;
        job.items = Items(200, storage);
        job.item_nb = 200;
        job.worker = &Dispatch_Slow_Frame;
        if (Fct_Dispatch_Launch(&Fct_Dispatch_Other, &job) != 1) std::_Exit(2);
        while (g_started.load() == 0) Os_Sleep(1);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
