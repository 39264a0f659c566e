// The chunked launch contract with a scripted clock: chunk sizes, pauses
// and the adaptation of the step's exponent.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "support/utilcore/util_hooks.h"

namespace {

struct Recorder {
  struct Call {
    int first;
    int blocks;
    int threads;
    int count;
  };
  std::vector<Call> calls;
  std::vector<float> times;  // scripted chunk durations, one per chunk
  std::size_t next_time = 0;
  int pauses = 0;
  int flip_after = -1;  // flips Delay_Loop once this many launches were made
};

Recorder* current = nullptr;

cudaError_t Record_Launch(void* context, int first, int blocks, int threads, int count) {
  auto* r = static_cast<Recorder*>(context);
  r->calls.push_back({first, blocks, threads, count});
  if (static_cast<int>(r->calls.size()) == r->flip_after) Delay_Loop = Delay_Loop.load() ? 0 : 1;
  return cudaSuccess;
}

cudaError_t Clock_Start(void*) { return cudaSuccess; }
cudaError_t Clock_Stop(void* context, float* ms) {
  auto* r = static_cast<Recorder*>(context);
  *ms = r->next_time < r->times.size() ? r->times[r->next_time++] : 1.0f;
  return cudaSuccess;
}

void Count_Pause() {
  // Between chunks the outermost hold is given up.
  EXPECT_EQ(Access_Cuda_Owned(), 0);
  ++current->pauses;
}

class Chunked : public ::testing::Test {
 protected:
  void SetUp() override {
    current = &rec;
    Cuda_Thread_Block = 64;
    Delay_Loop = 1;
    gpu_hold.emplace("Test_Step");
  }
  void TearDown() override {
    gpu_hold.reset();
    Delay_Loop = 0;
    current = nullptr;
  }
  std::optional<Access_Cuda_Hold> gpu_hold;
  int Run(signed char* k, int count) {
    Chunked_Step step{k, Record_Launch, &rec, "cudaDeviceSynchronize[Test]", "Test_Step (work)", __FILE__, __LINE__,
                      &clock, Count_Pause};
    return Cuda_Launch_Chunked(step, count);
  }
  Recorder rec;
  Chunk_Clock clock{&rec, Clock_Start, Clock_Stop};
};

TEST_F(Chunked, CutsTheGridIntoChunksOfTwoToTheK) {
  signed char k = 6;  // 64 blocks a chunk
  const int count = 64 * 150 + 5;  // 151 blocks
  EXPECT_EQ(Run(&k, count), 3);
  ASSERT_EQ(rec.calls.size(), 3u);
  EXPECT_EQ(rec.calls[0].first, 0);
  EXPECT_EQ(rec.calls[0].blocks, 64);
  EXPECT_EQ(rec.calls[1].first, 64);
  EXPECT_EQ(rec.calls[2].first, 128);
  EXPECT_EQ(rec.calls[2].blocks, 23);
  for (const auto& c : rec.calls) {
    EXPECT_EQ(c.threads, 64);
    EXPECT_EQ(c.count, count);
  }
  EXPECT_EQ(rec.pauses, 3);  // the last chunk is followed by a pause too
  EXPECT_EQ(Access_Cuda_Count(), 1);
}

TEST_F(Chunked, AdaptationFollowsTheLongestChunk) {
  const struct {
    signed char k;
    int blocks;
    std::vector<float> times;
    signed char want;
  } cases[] = {
      {18, 3 << 18, {1.0f, 6.0f, 1.0f}, 17},  // one slow chunk lowers k
      {18, 3 << 18, {1.0f, 2.0f, 1.0f}, 19},  // all fast, several chunks: raise
      {18, 3 << 18, {5.0f, 5.0f, 5.0f}, 18},  // exactly 5 ms lowers nothing
      {18, 3 << 18, {2.5f, 1.0f, 1.0f}, 18},  // exactly 2.5 ms raises nothing
      {18, 1 << 18, {1.0f}, 18},              // one chunk cannot raise
      {18, 1 << 18, {9.0f}, 17},              // ... but can lower
      {6, 3 << 6, {9.0f, 9.0f, 9.0f}, 6},     // at Delay_Min: stays
      {28, 3 << 4, {1.0f, 1.0f}, 28},         // at Delay_Max: stays (one chunk here)
      {4, 3 << 4, {1.0f, 1.0f, 1.0f}, 5},     // below the window: raised
      {28, 0, {}, 28},                        // nothing to do
  };
  for (const auto& c : cases) {
    rec = Recorder{};
    rec.times = c.times;
    signed char k = c.k;
    Run(&k, c.blocks * 64);
    EXPECT_EQ(k, c.want) << "k " << int(c.k) << " blocks " << c.blocks;
  }
}

TEST_F(Chunked, AtTheUpperLimitAFastRunStays) {
  Delay_Max = 8;
  signed char k = 8;
  rec.times = {1.0f, 1.0f, 1.0f, 1.0f};
  Run(&k, (3 << 8) * 64);
  Delay_Max = 28;
  EXPECT_EQ(k, 8);
}

TEST_F(Chunked, WithoutSlicingTheGridRunsWholeAndKStays) {
  Delay_Loop = 0;
  signed char k = 9;
  EXPECT_EQ(Run(&k, 64 * 100000), 1);
  EXPECT_EQ(rec.calls[0].blocks, 100000);
  EXPECT_EQ(rec.pauses, 0);
  EXPECT_EQ(k, 9);
}

TEST_F(Chunked, NoItemsNoLaunch) {
  signed char k = 9;
  EXPECT_EQ(Run(&k, 0), 0);
  EXPECT_EQ(rec.pauses, 0);
  EXPECT_EQ(k, 9);
}

// Slicing switched on or off between two chunks: every block still runs
// exactly once.
TEST_F(Chunked, FlippingDelayLoopMidRunCoversEveryBlockOnce) {
  for (int start = 0; start < 2; ++start) {
    for (int flip = 1; flip <= 3; ++flip) {
      rec = Recorder{};
      rec.flip_after = flip;
      Delay_Loop = static_cast<uint8_t>(start);
      signed char k = 6;
      const int blocks = 64 * 5 + 3;
      Run(&k, blocks * 64);
      std::vector<int> seen(blocks, 0);
      for (const auto& c : rec.calls) {
        for (int b = c.first; b < c.first + c.blocks; ++b) {
          ASSERT_LT(b, blocks);
          ++seen[b];
        }
      }
      for (int b = 0; b < blocks; ++b) ASSERT_EQ(seen[b], 1) << "start " << start << " flip " << flip << " block " << b;
    }
  }
  Delay_Loop = 1;
}

}  // namespace
