// The mode frame's concurrency parts: the request word, workers joined on
// stop, idleness, and the mode mutex whose time-out skips the step.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "plugins/modes/common/mode_frame.h"
#include "tests/core/model/fake_variables.h"
#include "tests/testkit/capture_sink.h"

namespace {

using namespace std::chrono_literals;

// Counts successful Takes by both workers, so one 0x2 request that runs the whole chain adds two.
// It is shared by the file, hence the reset at the start of the test that reads it.
std::atomic<int> passes{0};
std::atomic<int> alive{0};

// Takes 0x2 and answers with 0x4; 0x4 is taken by the second worker.
void Worker_A(mode_frame::Workers& self, int index) {
  alive.fetch_add(1);
  while (self.Running()) {
    // Read before Take, so the epoch given to Idle predates the check; read after a failed Take,
    // it could already cover a request this pass missed.
    const std::uint64_t epoch = self.Epoch();
    if (self.Take(0x2) == 0) {
      self.Idle(index, epoch, 10ms);
      continue;
    }
    passes.fetch_add(1);
    self.Set(0x4);
  }
  alive.fetch_sub(1);
}

void Worker_B(mode_frame::Workers& self, int index) {
  alive.fetch_add(1);
  while (self.Running()) {
    const std::uint64_t epoch = self.Epoch();
    if (self.Take(0x4) == 0) {
      self.Idle(index, epoch, 10ms);
      continue;
    }
    passes.fetch_add(1);
  }
  alive.fetch_sub(1);
}

const char* const kNames[] = {"Worker_A", "Worker_B"};
const mode_frame::Workers::Body kBodies[] = {Worker_A, Worker_B};

TEST(Mode_Workers, RequestsChainThroughTheWorkersAndStopJoinsThem) {
  passes = 0;
  mode_frame::Workers w;
  ASSERT_EQ(w.Start(kNames, kBodies, 2), 2);
  EXPECT_EQ(w.Word(), mode_frame::Run_Bit);
  for (int i = 0; i < 50; ++i) {
    w.Set(0x2);
    ASSERT_TRUE(w.Wait_Idle(60s));
    EXPECT_EQ(w.Word(), mode_frame::Run_Bit);  // both requests taken
  }
  // 50 rounds of two Takes each. Waiting for idle in every round matters because a request is one
  // bit: a second 0x2 set while the first is pending would merge with it.
  EXPECT_EQ(passes.load(), 100);
  w.Stop();
  EXPECT_EQ(alive.load(), 0);  // joined, not only told
  EXPECT_EQ(w.Word(), 0u);
  w.Set(0x2);  // a request after the stop is dropped
  EXPECT_EQ(w.Word(), 0u);
}

TEST(Mode_Workers, BitsSetFromManyThreadsAreNeverLost) {
  mode_frame::Workers w;
  // With zero bodies no worker takes bits, so only the eight threads below change the word.
  ASSERT_EQ(w.Start(kNames, kBodies, 0), 0);
  std::thread t[8];
  for (int k = 0; k < 8; ++k)
    t[k] = std::thread([&w, k] {
      for (int i = 0; i < 1000; ++i) {
        w.Set(0x100u << k);
        (void)w.Take(0x100u << k);
      }
      w.Set(0x100u << k);
    });
  for (auto& x : t) x.join();
  // Each thread's last Set has no Take after it, so bits 0x100 to 0x8000 remain (0xFF00), plus the
  // run bit 0x01.
  EXPECT_EQ(w.Word(), 0xFF01u);
  w.Stop();
}

TEST(Mode_Region, ATimedOutWaitIsReportedAndHoldsNothing) {
  coretest::Fake_Variables vars;
  std::uint32_t timeout = 1;  // 100 ms
  vars.Add("$COMPUTER_TIMEOUT", &timeout);
  testkit::Capture_Sink sink;
  mode_frame::Region region("Test");
  std::atomic<int> stage{0};
  std::thread owner([&] {
    mode_frame::Region::Hold hold(region, "Owner");
    ASSERT_TRUE(hold.Held());
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
  });
  while (stage.load() != 1) std::this_thread::yield();
  {
    // The inner scope destroys the failed hold while the owner still has the region; a wrong
    // release there would upset the final count of 0.
    mode_frame::Region::Hold late(region, "Late");
    EXPECT_FALSE(late.Held());
    EXPECT_EQ(region.Count(), 1);
  }
  EXPECT_TRUE(sink.contains(1, "Critical Region \"Test\" Deadlock (Owner /vs/ Late)"));
  stage = 2;
  owner.join();
  EXPECT_EQ(region.Count(), 0);
  mode_frame::Region::Hold again(region, "Again");
  EXPECT_TRUE(again.Held());
}

}  // namespace
