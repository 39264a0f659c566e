// Fct_Update / Fct_Redraw against a headless main window: the global words,
// the wake-up messages, holds and releases, the second stage and the pump.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/critical_region.h"
#include "fake_variables.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "tests/testkit/capture_sink.h"

namespace {

// One recorded call of the second stage. Window and object are kept as the raw C arguments, so a
// target code shows up as a small pointer value and a real window as its address; the region
// argument is not recorded.
struct Stage_Call {
  std::uint64_t mask;
  void* window;
  void* object;
};

// The stage lambdas capture nothing, so they need a list with static storage to write to. It
// outlives each test, which is why SetUp clears it.
std::vector<Stage_Call>& Update_Calls() {
  static std::vector<Stage_Call> calls;
  return calls;
}
std::vector<Stage_Call>& Redraw_Calls() {
  static std::vector<Stage_Call> calls;
  return calls;
}

// Two fake windows the iterator yields for every code.
int window_a = 0, window_b = 0;

// What the last pump call saw. The depth starts at -1 so that a 0 can only come from a pump that
// really ran outside the region.
struct Pump_Seen {
  int calls = 0;
  int depth = -1;  // the caller's hold of the region while the pump ran
  std::uint64_t* update = nullptr;
  std::uint64_t* redraw = nullptr;
};
Pump_Seen pump_seen;

// Notes the two word pointers but neither reads nor clears the words, so bits set before a pump
// run are still there for the test to compare afterwards.
std::uint64_t Fake_Pump(std::uint64_t* update, std::uint64_t* redraw) {
  ++pump_seen.calls;
  pump_seen.depth = Access_Depth();
  pump_seen.update = update;
  pump_seen.redraw = redraw;
  return 0;
}

// The tests take the wake-up messages off the queue with Messages() and dispatch none, so this
// procedure has no part in what they check.
Win_Result Main_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) { return Win_Default_Proc(w, m, wp, lp); }

// Gives each test a main window, module variables backed by its own members, fresh broadcast
// counts and a stage that records instead of drawing. A test acts through Fct_Update or
// Fct_Redraw, then compares the global words, the queued messages and the recorded calls.
class Broadcast : public ::testing::Test {
 protected:
  // The variables are registered before the broadcast state is reset and the stage installed, so
  // nothing here looks up a name that is not in the table yet. A failed ASSERT in this method also
  // keeps the test body from running.
  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "MAIN";
    cls.proc = Main_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    hwnd = Win_Create_Window("MAIN", "main", WS_OVERLAPPEDWINDOW, 0, 0, 0, 200, 100, nullptr, 0, nullptr);
    ASSERT_NE(hwnd, nullptr);
    vars_.Add("$FLAG_UPDATE", &flag_update_);
    vars_.Add("$FLAG_REDRAW", &flag_redraw_);
    vars_.Add("$COMPUTER_TIMEOUT", &timeout_s_);
    vars_.Add("$WINDOW_CUR", &window_cur_);
    vars_.Add("$FCT_REDRAW", &pump_);
    Access_Create();
    Broadcast_Reset();
    Update_Calls().clear();
    Redraw_Calls().clear();
    pump_seen = Pump_Seen{};
    Broadcast_Stage stage;
    stage.update_b = [](std::uint64_t m, void* w, void* o, Region_2D*) { Update_Calls().push_back({m, w, o}); };
    stage.redraw_b = [](std::uint64_t m, void* w, void* o, Region_2D*) { Redraw_Calls().push_back({m, w, o}); };
    stage.for_each_window = [](unsigned, const char*, void (*each)(void*, void*), void* context) {
      each(&window_a, context);
      each(&window_b, context);
    };
    Broadcast_Stage_Set(stage);
    // Drains whatever the set-up may have queued, so that the message counts in a test cover its
    // own broadcasts only.
    Messages();
  }
  // Runs while the members still exist, so the registered storage stays valid throughout. The
  // recording stage goes first, and hwnd is cleared last because the window it names ended with
  // the shutdown.
  void TearDown() override {
    Broadcast_Stage_Set(Broadcast_Stage{});
    Broadcast_Reset();
    Win_Shutdown();
    hwnd = nullptr;
  }

  // Takes the wake-up messages waiting for the main window.
  static std::vector<Win_Msg> Messages() {
    // PM_REMOVE takes each message off the queue, so a second call returns only what was posted
    // since the first. The filter leaves other window messages alone.
    std::vector<Win_Msg> out;
    Win_Msg msg;
    while (Win_Peek_Message(&msg, hwnd, WM_VORLAN_UPDATE, WM_VORLAN_REDRAW, PM_REMOVE) == 1) out.push_back(msg);
    return out;
  }
  // Joins the two halves of a mask again: wparam 5 and lparam 3 give 0x500000003. The low half is
  // cut to 32 bits because a sign-extended lparam would otherwise fill the high half with ones.
  static std::uint64_t Mask_Of(const Win_Msg& m) {
    return (std::uint64_t(m.wparam) << 32) | (std::uint64_t(m.lparam) & 0xFFFFFFFFu);
  }

  std::uint64_t flag_update_ = 0;
  std::uint64_t flag_redraw_ = 0;
  std::uint32_t timeout_s_ = 0;
  void* window_cur_ = nullptr;
  Redraw_Pump_Fct pump_ = Fake_Pump;
  // Declared last and so destroyed first: the table lets go of the pointers to the members above
  // before those members end.
  coretest::Fake_Variables vars_;
};

TEST_F(Broadcast, PlainUpdateReachesWordMessageAndEveryWindow) {
  ASSERT_EQ(Fct_Update(Update_Word{0x1000000}, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(flag_update_, 0x1000000u);
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, WM_VORLAN_UPDATE);
  EXPECT_EQ(msgs[0].wparam, 0u);
  EXPECT_EQ(msgs[0].lparam, 0x1000000);
  ASSERT_EQ(Update_Calls().size(), 2u);
  EXPECT_EQ(Update_Calls()[0].window, &window_a);
  EXPECT_EQ(Update_Calls()[1].window, &window_b);
  EXPECT_EQ(Update_Calls()[0].mask, 0x1000000u);

  // The global word still holds 0x1000000 from the first call, yet the low half arrives as 3: a
  // message carries the bits of its own call, not the accumulated word.
  ASSERT_EQ(Fct_Update(Update_Word{0x0000000500000003ull}, Broadcast_Target::None(), nullptr, nullptr), 1);
  const auto split = Messages();
  ASSERT_EQ(split.size(), 1u);
  EXPECT_EQ(split[0].wparam, 5u);  // high 32 bits
  EXPECT_EQ(split[0].lparam, 3);   // low 32 bits
}

TEST_F(Broadcast, HoldThreeUpdatesReleasePostsOnceWithTheirUnion) {
  ASSERT_EQ(Fct_Update(UPDATE_DELAY, Broadcast_Target::None(), nullptr, nullptr), 1);
  for (std::uint64_t bit : {0x1ull, 0x100ull, 0x2000000ull}) {
    ASSERT_EQ(Fct_Update(Update_Word{bit}, Broadcast_Target::None(), nullptr, nullptr), 1);
  }
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(flag_update_, 0u);
  // The windows and objects got their bits at once.
  ASSERT_GE(Update_Calls().size(), 4u);
  // The hold itself also reached the stage and took slot 0, so the three bits sit in slots 1 to 3.
  // The size check above must stop the test before this index could run past the end.
  EXPECT_EQ(Update_Calls()[3].mask, 0x2000000u);

  ASSERT_EQ(Fct_Update(UPDATE_RELEASE, nullptr, nullptr, nullptr), 1);
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(Mask_Of(msgs[0]), 0x2000101u);
  EXPECT_EQ(flag_update_, 0x2000101u);
  // The flush goes to the global word only: window and object become 8.
  EXPECT_EQ(Update_Calls().back().window, Broadcast_Target::None().Arg());
  EXPECT_EQ(Update_Calls().back().object, Broadcast_Target::None().Arg());
}

TEST_F(Broadcast, NestedHoldsPostOnlyAtTheOutermostRelease) {
  void* none = Broadcast_Target::None().Arg();
  ASSERT_EQ(Fct_Redraw(REDRAW_DELAY, none, none, nullptr), 1);
  // Bit 0x8 arrives together with the second hold and is already kept back by it. The count goes
  // 1, 2, then 1 at the first release, which posts nothing, and 0 at the second, which posts 0x8.
  ASSERT_EQ(Fct_Redraw(Redraw_Word{REDRAW_DELAY | 0x8}, none, none, nullptr), 1);
  ASSERT_EQ(Fct_Redraw(REDRAW_RELEASE, none, none, nullptr), 1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Broadcast_State_Get().redraw_hold, 1);
  ASSERT_EQ(Fct_Redraw(REDRAW_RELEASE, none, none, nullptr), 1);
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, WM_VORLAN_REDRAW);
  EXPECT_EQ(Mask_Of(msgs[0]), 0x8u);
  EXPECT_EQ(flag_redraw_, 0x8u);
}

// A release without a hold used to drive the count below 0 and silence every
// later broadcast; it is refused with a warning and nothing is lost.
TEST_F(Broadcast, StrayReleaseIsRefusedAndLaterUpdatesStillArrive) {
  testkit::Capture_Sink sink;
  ASSERT_EQ(Fct_Update(UPDATE_RELEASE, nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(sink.contains(Level_Warning, "release without a hold"));
  EXPECT_EQ(Broadcast_State_Get().update_hold, 0);
  ASSERT_EQ(Fct_Update(Update_Word{0x40}, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(flag_update_, 0x40u);
  EXPECT_EQ(Messages().size(), 1u);
}

// Nine holds pass silently, the tenth warns, and neither an eleventh hold nor a plain update
// repeats the warning. The holds are left open here, so the test relies on Broadcast_Reset to drop
// them.
TEST_F(Broadcast, TenNestedHoldsWarnOnce) {
  testkit::Capture_Sink sink;
  void* none = Broadcast_Target::None().Arg();
  auto warnings = [&] {
    int n = 0;
    for (const auto& m : sink.messages()) n += m.text.find("Unbalanced UPDATE_DELAY messages") != std::string::npos;
    return n;
  };
  for (int i = 0; i < 9; ++i) ASSERT_EQ(Fct_Update(UPDATE_DELAY, none, none, nullptr), 1);
  EXPECT_EQ(warnings(), 0);
  ASSERT_EQ(Fct_Update(UPDATE_DELAY, none, none, nullptr), 1);
  EXPECT_EQ(warnings(), 1);
  ASSERT_EQ(Fct_Update(UPDATE_DELAY, none, none, nullptr), 1);
  ASSERT_EQ(Fct_Update(Update_Word{0x1}, none, none, nullptr), 1);
  EXPECT_EQ(warnings(), 1);
}

TEST_F(Broadcast, HoldAndReleaseTogetherLeaveTheCountAndFlushAtZero) {
  void* none = Broadcast_Target::None().Arg();
  const std::uint64_t both = UPDATE_DELAY | UPDATE_RELEASE;
  ASSERT_EQ(Fct_Update(UPDATE_DELAY, none, none, nullptr), 1);
  ASSERT_EQ(Fct_Update(Update_Word{0x1}, none, none, nullptr), 1);
  // One hold is open, and the pair adds one and takes one away, so the call does not count as the
  // outermost release. Its bit 0x2 joins the waiting 0x1, which makes 0x3 pending.
  ASSERT_EQ(Fct_Update(Update_Word{both | 0x2}, none, none, nullptr), 1);  // count stays 1
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Broadcast_State_Get().update_pending, 0x3u);
  ASSERT_EQ(Fct_Update(UPDATE_RELEASE, none, none, nullptr), 1);
  auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(Mask_Of(msgs[0]), 0x3u);
  ASSERT_EQ(Fct_Update(Update_Word{both | 0x4}, none, none, nullptr), 1);  // at 0: posts its own bits
  msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(Mask_Of(msgs[0]), 0x4u);
}

// The two words keep their control bits in different places: bit 61 is dropped from an update but
// is an ordinary bit in a redraw, where bits 30 and 31 are the ones removed.
TEST_F(Broadcast, ControlBitsNeverReachTheWords) {
  ASSERT_EQ(Fct_Update(Update_Word{0xE000000000000001ull}, nullptr, nullptr, nullptr), 1);  // bits 61-63 and 0
  EXPECT_EQ(flag_update_, 0x1u);
  ASSERT_EQ(Broadcast_State_Get().update_hold, 0);  // 62 and 63 cancelled out
  ASSERT_EQ(Fct_Redraw(Redraw_Word{0x00000000C0000010ull | 0x2000000000000000ull}, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(flag_redraw_, 0x2000000000000010ull);  // bits 30 and 31 dropped, 61 kept
}

TEST_F(Broadcast, ImmediateRedrawRunsThePumpOutsideTheRegionEvenWhileHeld) {
  ASSERT_EQ(Fct_Redraw(Redraw_Word{REDRAW_IMMEDIATE | 0x10}, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(pump_seen.calls, 1);
  EXPECT_EQ(pump_seen.depth, 0);
  EXPECT_EQ(pump_seen.update, &flag_update_);
  EXPECT_EQ(pump_seen.redraw, &flag_redraw_);
  EXPECT_EQ(flag_redraw_, 0x10u);

  ASSERT_EQ(Fct_Redraw(REDRAW_DELAY, nullptr, nullptr, nullptr), 1);
  // A hold delays the bits but not the pump. The word still shows 0x10 from the first call because
  // the fake pump clears nothing, while 0x20 stays pending.
  ASSERT_EQ(Fct_Redraw(Redraw_Word{REDRAW_IMMEDIATE | 0x20}, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(pump_seen.calls, 2);
  EXPECT_EQ(flag_redraw_, 0x10u);  // the call's own bit waits for the release
  EXPECT_EQ(Broadcast_State_Get().redraw_pending, 0x20u);

  // No pump installed: nothing is called.
  pump_ = nullptr;
  ASSERT_EQ(Fct_Redraw(REDRAW_IMMEDIATE, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(pump_seen.calls, 2);
}

// The pump draws; a worker's immediate redraw wakes the GUI thread instead.
TEST_F(Broadcast, ImmediateRedrawFromAWorkerWakesTheGuiThread) {
  std::thread worker([] { ASSERT_EQ(Fct_Redraw(Redraw_Word{REDRAW_IMMEDIATE | 0x10}, nullptr, nullptr, nullptr), 1); });
  // The join comes before the checks because pump_seen is a plain global without a lock of its
  // own.
  worker.join();
  EXPECT_EQ(pump_seen.calls, 0);
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 2u);  // the bits, then the wake-up
  EXPECT_EQ(msgs[1].message, WM_VORLAN_REDRAW);
  EXPECT_EQ(Mask_Of(msgs[1]), 0u);
}

// Each install serves every later broadcast whole, however many came before
// it; an empty stage ends the second stage.
TEST_F(Broadcast, AnInstalledStageServesEveryLaterBroadcast) {
  // Only redraw_b is filled in. The update call below records nothing, which shows that an install
  // replaces the previous stage as a whole instead of merging with it.
  Broadcast_Stage only_redraw;
  only_redraw.redraw_b = [](std::uint64_t m, void* w, void* o, Region_2D*) { Redraw_Calls().push_back({m, w, o}); };
  Broadcast_Stage_Set(only_redraw);
  void* none = Broadcast_Target::None().Arg();
  ASSERT_EQ(Fct_Update(Update_Word{0x100}, none, none, nullptr), 1);
  EXPECT_TRUE(Update_Calls().empty());
  ASSERT_EQ(Fct_Redraw(Redraw_Word{0x10}, none, none, nullptr), 1);
  ASSERT_EQ(Redraw_Calls().size(), 1u);
  EXPECT_EQ(Redraw_Calls()[0].mask, 0x10u);
  // The last round has i = 99, which is odd, so only_redraw is the stage left in force. The single
  // new record for 0x20 shows that earlier installs do not add up to repeated calls.
  for (int i = 0; i < 100; ++i) Broadcast_Stage_Set(i % 2 == 0 ? Broadcast_Stage{} : only_redraw);
  ASSERT_EQ(Fct_Redraw(Redraw_Word{0x20}, none, none, nullptr), 1);
  ASSERT_EQ(Redraw_Calls().size(), 2u);
  EXPECT_EQ(Redraw_Calls()[1].mask, 0x20u);
  Broadcast_Stage_Set(Broadcast_Stage{});
  ASSERT_EQ(Fct_Redraw(Redraw_Word{0x40}, none, none, nullptr), 1);
  EXPECT_EQ(Redraw_Calls().size(), 2u);
}

TEST_F(Broadcast, CurrentWindowCode) {
  ASSERT_EQ(Fct_Update(Update_Word{0x100}, Broadcast_Target::Current(), nullptr, nullptr), 1);
  EXPECT_EQ(flag_update_, 0x100u);  // the global word and the message still go
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Update_Calls().empty());

  int window = 0;
  // The registered variable is this member itself, so the assignment alone makes the window
  // current. The first call recorded nothing for a null current window, hence exactly one record
  // after the second.
  window_cur_ = &window;
  ASSERT_EQ(Fct_Update(Update_Word{0x100}, Broadcast_Target::Current(), nullptr, nullptr), 1);
  ASSERT_EQ(Update_Calls().size(), 1u);
  EXPECT_EQ(Update_Calls()[0].window, &window);
}

// The typed target and the C argument say the same thing both ways; a code
// past 8 is none of them.
TEST(Broadcast_Target, CodesAndPointersRoundTripThroughTheCArgument) {
  // The address is only compared, not dereferenced; it just has to lie above the range of codes.
  auto* window = reinterpret_cast<Vorlan_Window*>(std::uintptr_t(0x1000));
  const struct {
    Broadcast_Target target;
    void* arg;
    bool code;
  } cases[] = {
      {Broadcast_Target::All(), nullptr, true},
      {nullptr, nullptr, true},
      {Broadcast_Target::None(), reinterpret_cast<void*>(BROADCAST_NONE), true},
      {Broadcast_Target::Current(), reinterpret_cast<void*>(BROADCAST_CURRENT), true},
      {Broadcast_Target::Code(2), reinterpret_cast<void*>(std::uintptr_t(2)), true},
      {Broadcast_Target::Code(9), reinterpret_cast<void*>(BROADCAST_NONE), true},
      {window, window, false},
  };
  // Each row is checked in both directions. Code(9) becomes the none code on the way in, so its
  // argument reads back as None and still equals the target.
  for (const auto& c : cases) {
    EXPECT_EQ(c.target.Arg(), c.arg);
    EXPECT_EQ(Broadcast_Target::From_Arg(c.arg), c.target);
    EXPECT_EQ(c.target.Is_Code(), c.code);
    EXPECT_EQ(c.target.Window(), c.code ? nullptr : window);
  }
  EXPECT_TRUE(Broadcast_Target::From_Arg(nullptr).Is_All());
  EXPECT_TRUE(Broadcast_Target::Code(8).Is_None());
}

// Any value above 8 is an object, even one whose low 32 bits read as a
// negative number (common for 64-bit heap addresses).
TEST_F(Broadcast, AddressesWithBit31SetAreWindowsNotCodes) {
  // The low 32 bits are 0x80001000, which is negative as a signed 32-bit number, so a test on a
  // truncated value would take this for a code. The recorder only stores the pointer, so no window
  // has to exist there.
  void* high = reinterpret_cast<void*>(std::uintptr_t(0x7F0080001000ull));
  ASSERT_EQ(Fct_Update(Update_Word{0x100}, high, nullptr, nullptr), 1);
  ASSERT_EQ(Update_Calls().size(), 1u);
  EXPECT_EQ(Update_Calls()[0].window, high);
}

// The time-out is 0 here, so the update gives up while the holder thread keeps the region. It must
// fail before touching anything: no bit in the word, no message and no stage call.
TEST_F(Broadcast, TimedOutRegionChangesNothing) {
  std::atomic<bool> entered{false}, done{false};
  std::thread holder([&] {
    ASSERT_EQ(Access_Init("holder"), 1);
    entered = true;
    while (!done) std::this_thread::yield();
    Access_End("holder");
  });
  while (!entered) std::this_thread::yield();
  testkit::Capture_Sink sink;
  // An EXPECT and not an ASSERT, since an early return would destroy a thread that is still
  // joinable and end the whole program. The holder spins until done is set, so that must come
  // before the join.
  EXPECT_EQ(Fct_Update(Update_Word{0x1}, nullptr, nullptr, nullptr), 0);
  done = true;
  holder.join();
  EXPECT_TRUE(sink.contains(Level_Error, "Critical Region Deadlock (holder /vs/ Fct_Update)"));
  EXPECT_EQ(flag_update_, 0u);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Update_Calls().empty());
}

TEST_F(Broadcast, FailedPostsAreTracedOnceIn256AndTheBitsStay) {
  const std::int8_t trace = Flag_Trace;
  Flag_Trace = 1;
  testkit::Capture_Sink sink;
  Win_Handle main = hwnd;
  // Without a main window each post fails. The handle is put back after the loop because
  // Messages() uses it.
  hwnd = nullptr;
  // The calls run from i = 0 to 256, so the failures numbered 0 and 256 are both reached. The
  // shift by i % 8 cycles through bits 0 to 7, whose union is the 0xFF expected below.
  for (int i = 0; i < 257; ++i) ASSERT_EQ(Fct_Update(Update_Word{0x1ull << (i % 8)}, nullptr, nullptr, nullptr), 1);
  hwnd = main;
  Flag_Trace = trace;
  int traced = 0;
  for (const auto& m : sink.messages()) traced += m.text.find("Fct_Update: Unable to post message") != std::string::npos;
  EXPECT_EQ(traced, 2);  // failures 0 and 256
  EXPECT_TRUE(sink.contains(Level_Trace, "Fct_Update: Unable to post message [256]"));
  EXPECT_EQ(Broadcast_State_Get().update_post_failures, 257u);
  EXPECT_EQ(flag_update_, 0xFFu);
}

// The hold count is shared by the threads, so one thread's release may leave another's hold open
// and flush nothing. How many messages go out depends on the timing, and only their presence is
// checked; the final counts and words do not depend on it.
TEST_F(Broadcast, ManyThreadsHoldingAndUpdatingEndBalanced) {
  constexpr int kThreads = 4, kRounds = 200;
  // With 0 a thread that found the region taken would fail at once, and its ASSERT would end its
  // loop with the hold possibly still open.
  timeout_s_ = 30;  // contention waits, as in the program
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      void* none = Broadcast_Target::None().Arg();
      for (int i = 0; i < kRounds; ++i) {
        ASSERT_EQ(Fct_Update(UPDATE_DELAY, none, none, nullptr), 1);
        ASSERT_EQ(Fct_Update(Update_Word{0x1ull << t}, none, none, nullptr), 1);
        // Redraws have a hold count of their own, so the update hold around this call does not
        // delay them. Threads 0 to 3 set bits 8 to 11, which gives 0xF00, and their update bits
        // give 0xF.
        ASSERT_EQ(Fct_Redraw(Redraw_Word{0x1ull << (t + 8)}, none, none, nullptr), 1);
        ASSERT_EQ(Fct_Update(UPDATE_RELEASE, none, none, nullptr), 1);
      }
    });
  }
  for (auto& th : threads) th.join();
  const Broadcast_State s = Broadcast_State_Get();
  EXPECT_EQ(s.update_hold, 0);
  EXPECT_EQ(s.update_pending, 0u);
  EXPECT_EQ(flag_update_, 0xFu);
  EXPECT_EQ(flag_redraw_, 0xF00u);
  EXPECT_FALSE(Messages().empty());
}

}  // namespace
