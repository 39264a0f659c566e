// The stage dispatcher with recording stages: the fixed order whatever the
// bits, stages added by the missing-volume rule and by stages themselves,
// free runs, the flag bits during a run, traces, the memory report and the
// serialisation of runs from several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/model/undo_ring.h"
#include "gpu/dispatch/update_dispatch.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Swaps the entries of the dispatcher's stage table for small recorders, then checks from the log
// what a given word makes the dispatcher run. The fixture saves each old entry, installs the
// recorders and puts the old entries back when it ends. Tests set the volumes, the flag word and
// the variables first, call the dispatcher, then compare the log with the expected names. The log
// and the probes below are shared by the recorders and the tests and outlive a fixture, so they
// are reset before use.
std::mutex log_mutex;
std::vector<std::string> calls;
// Overwritten by each main recorder, so after a run it holds the flags as the last stage saw them.
std::uint32_t flag_seen = 0;
std::uint32_t* flag_pt = nullptr;
Dispatch_Word add_from_load;
Dispatch_Word roi_word;  // the word the clip stage was given
// The number of bodies being executed right now. Whoever raises it and finds it was not 0 has met
// another body and counts an overlap.
std::atomic<int> inside{0};
std::atomic<int> overlaps{0};

void Note(const std::string& s) {
  const std::lock_guard<std::mutex> hold(log_mutex);
  calls.push_back(s);
}

// The stage index is a template argument, so each instance keeps the plain stage signature and
// still knows which table entry it serves.
template <int I>
float Main(Dispatch_Word* word) {
  if (inside.fetch_add(1) != 0) ++overlaps;
  // Gives another thread a chance to enter while the count is still raised; without it an overlap
  // could easily go unnoticed.
  std::this_thread::yield();
  Note(Cuda_Stage_Get(static_cast<Cuda_Stage>(I)).name);
  if (flag_pt != nullptr) flag_seen = *flag_pt;
  // Changes the word in the middle of a run: with word 0x1 and 0x1000 added, the centring stage,
  // which comes later in the order, runs as well.
  if (I == static_cast<int>(Cuda_Stage::Load)) *word |= add_from_load;
  if (I == static_cast<int>(Cuda_Stage::ROI)) roi_word = *word;
  inside.fetch_sub(1);
  // Counted as the stage's time in milliseconds: the trace test runs one stage and expects a total
  // of 1.00 ms.
  return 1.0f;
}
template <int I>
int Free() {
  Note(std::string("free ") + Cuda_Stage_Get(static_cast<Cuda_Stage>(I)).name);
  return 1;
}
float Mask(int i) {
  Note("mask " + std::to_string(i));
  return 0.0f;
}

// The fold goes through the indices in ascending order, so saved[i] is the old entry of stage i.
// Each name is read before its entry is replaced, so the recorders log the real stage names. Only
// the mask stage gets the per-mask function.
template <int... I>
void Install(std::integer_sequence<int, I...>, std::vector<Cuda_Stage_Entry>* saved) {
  ((saved->push_back(Cuda_Stage_Set(static_cast<Cuda_Stage>(I),
                                    {Cuda_Stage_Get(static_cast<Cuda_Stage>(I)).name, Main<I>,
                                     I == static_cast<int>(Cuda_Stage::Mask) ? Mask : nullptr, Free<I>}))),
   ...);
}

class Dispatch : public ::testing::Test {
 protected:
  Dispatch() {
    w.vars.Add("$CUDA_FLT_GLI", &flt);
    w.vars.Add("$CUDA_DISPLAY", &display);
    w.vars.Add("$CUDA_REFRESH_CAR", &refresh);
    Install(std::make_integer_sequence<int, static_cast<int>(Cuda_Stage::Count)>{}, &saved);
    // Drops what the previous test logged, as the log is not part of the fixture.
    calls.clear();
    flag_pt = &w.flag;
    add_from_load = Dispatch_Word();
  }
  ~Dispatch() override {
    for (int i = 0; i < static_cast<int>(Cuda_Stage::Count); ++i) (void)Cuda_Stage_Set(static_cast<Cuda_Stage>(i), saved[i]);
    // The flag word dies with the fixture's world, so no recorder may follow the pointer after
    // this.
    flag_pt = nullptr;
  }
  // Every volume present, so only the word's own bits run.
  void All_Volumes() {
    w.Use_Group();
    w.Car_Volume(2, 2, 2, gputest::Ramp(8), gputest::Bytes(8));
    w.Wrk_Volume(2, 2, 2, gputest::Ramp(8), gputest::Bytes(8));
    // The recorders read no voxels, so the filtered volume can share the Car array instead of
    // owning one.
    flt = w.car_gli;
  }
  // Leaves out the entries of free functions but keeps the "mask n" ones. Tests of free runs
  // therefore compare the raw log instead.
  std::vector<std::string> Stages() const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind("free ", 0) != 0) out.push_back(c);
    return out;
  }

  gputest::Gpu_World w;
  float* flt = nullptr;
  std::uint16_t display = 0;
  Region_3D refresh;
  std::vector<Cuda_Stage_Entry> saved;
};

TEST_F(Dispatch, StagesRunInTheFixedOrderWhateverTheBits) {
  All_Volumes();
  display = 0x0105;  // masks 0 and 2; bit 8 is no mask
  // Bits 0 to 18 are all set. The order is not that of the bits: bit 17, the slice frames, runs
  // third, and bit 12, the centring, fourth. The light map is absent because its flag is clear.
  EXPECT_EQ(Fct_Cuda_Dispatch(Dispatch_Word(0x0007FFFF)), 1);
  const std::vector<std::string> expected = {
      "Cuda_Update_Load",        "Cuda_Update_Reslice",     "Cuda_Update_DB",          "Cuda_Geom_Center",
      "Cuda_Update_Filter",      "Cuda_Update_Threshold",   "Cuda_Update_Holes",       "Cuda_Update_Optimize",
      "Cuda_Update_ROI",         "mask 0",                  "mask 2",                  "Cuda_Update_Shell",
      "Cuda_Update_Gradient",    "Cuda_Update_Volume",      "Cuda_Update_Volume_Color", "Cuda_Update_Preview",
      "Cuda_Update_Cleanup_Set", "Cuda_Update_Cleanup_Del", "Cuda_Update_Cleanup_Col"};
  EXPECT_EQ(Stages(), expected);
}

TEST_F(Dispatch, WordMutations) {
  struct Case {
    const char* what;
    std::uint32_t flag;
    std::uint32_t word;
    std::uint32_t added_by_load;
    std::vector<std::string> stages;
  };
  // The first two rows share the word 0x40400, bits 10 and 18, so the flag alone decides which of
  // the two stages runs.
  const Case cases[] = {
      {"the light map runs only while its flag is set", CUDA_FLAG_LIGHT_MAP, 0x40400, 0, {"Cuda_Update_Light"}},
      {"voxel colours only while it is clear", 0, 0x40400, 0, {"Cuda_Update_Volume_Color"}},
      {"a stage adds later stages", 0, 0x1, 0x1000, {"Cuda_Update_Load", "Cuda_Geom_Center"}},
      {"slice frames are skipped while a headset mode runs", CUDA_FLAG_VR, 0x20000, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    All_Volumes();
    // The log grows across runs, so each case has to start with an empty one.
    calls.clear();
    w.flag = c.flag;
    add_from_load = Dispatch_Word(c.added_by_load);
    (void)Fct_Cuda_Dispatch(Dispatch_Word(c.word));
    EXPECT_EQ(Stages(), c.stages);
  }
}

TEST_F(Dispatch, ResliceWithoutRegularVolumeLoadsFirst) {
  // A group but no volumes: without the group the dispatcher would free the stages instead of
  // running them.
  w.Use_Group();
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_RESLICE);
  // No Car, Flt or Wrk: load, filter and both clips are added.
  const std::vector<std::string> expected = {"Cuda_Update_Load", "Cuda_Update_Reslice", "Cuda_Update_Filter",
                                             "Cuda_Update_ROI"};
  EXPECT_EQ(Stages(), expected);
}

TEST_F(Dispatch, FlagBitsHoldForTheRunAndClearAtItsEnd) {
  All_Volumes();
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_FILTER);
  // The flags were sampled inside the filter stage, the only one this word runs.
  EXPECT_EQ(flag_seen & (CUDA_FLAG_DISPATCH | CUDA_FLAG_FILTER_RUN), CUDA_FLAG_DISPATCH | CUDA_FLAG_FILTER_RUN);
  EXPECT_EQ(w.flag, 0u);
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_FILTER | CUDA_UPDATE_REGION);
  // With the region bit added the run still marks itself as dispatching, but no longer as a filter
  // run.
  EXPECT_EQ(flag_seen & (CUDA_FLAG_DISPATCH | CUDA_FLAG_FILTER_RUN), CUDA_FLAG_DISPATCH);
  EXPECT_EQ(w.flag, 0u);
}

TEST_F(Dispatch, FreeRunWithGroupFreesOnlyTheChosenStages) {
  All_Volumes();
  // Bits set beforehand show that the run leaves the flag word as it found it, not merely at zero.
  w.flag = 0x30;
  (void)Fct_Cuda_Dispatch(Dispatch_Word(0x8000001));
  EXPECT_EQ(calls, std::vector<std::string>{"free Cuda_Update_Load"});
  EXPECT_EQ(w.flag, 0x30u);
}

TEST_F(Dispatch, WithoutGroupEverythingButColoursAndCleanupIsFreed) {
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_REDRAW);
  // Each entry has a free function here, so the list also shows which ones are passed over, such
  // as holes and slice frames. The gradient is freed last, although in a normal run it comes
  // before the volume.
  const std::vector<std::string> expected = {
      "free Cuda_Update_Load",   "free Cuda_Update_Reslice", "free Cuda_Update_Filter",
      "free Cuda_Update_Threshold", "free Cuda_Update_ROI",  "free Cuda_Update_Shell",
      "free Cuda_Update_Volume", "free Cuda_Update_Light",   "free Cuda_Update_Gradient"};
  EXPECT_EQ(calls, expected);
}

TEST_F(Dispatch, TracesTheStartAndTheTotal) {
  All_Volumes();
  testkit::Capture_Sink sink;
  const std::int8_t trace = Flag_Trace;
  Flag_Trace = 12;
  (void)Fct_Cuda_Dispatch(Dispatch_Word(0x40000008));
  Flag_Trace = trace;
  EXPECT_TRUE(sink.contains(12, "-> Start Dispatch                (40000008) ***"));
  EXPECT_TRUE(sink.contains(12, "-> Total Dispatch time:             1.00 ms ***"));
}

TEST_F(Dispatch, MissingStageIsSkippedWithATrace) {
  All_Volumes();
  // The entry keeps its name without a main function, so the trace can still say which stage was
  // skipped.
  const Cuda_Stage_Entry old = Cuda_Stage_Set(Cuda_Stage::Holes, {"Cuda_Update_Holes", nullptr, nullptr, nullptr});
  testkit::Capture_Sink sink;
  const std::int8_t trace = Flag_Trace;
  Flag_Trace = 11;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_HOLES);
  Flag_Trace = trace;
  (void)Cuda_Stage_Set(Cuda_Stage::Holes, old);
  EXPECT_TRUE(sink.contains(11, "Cuda_Update_Holes: stage not available in this build, skipped"));
  EXPECT_TRUE(Stages().empty());
}

TEST_F(Dispatch, MemoryUsageIsReportedInBytes) {
  All_Volumes();
  std::uint64_t usage = 0;
  w.vars.Add("$MEMORY_CUDA_USAGE", &usage);
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_COLOR);
  std::size_t free_now = 0, total = 0;
  ASSERT_EQ(cudaMemGetInfo(&free_now, &total), cudaSuccess);
  // Both sides are cut to whole KiB. The figure covers the whole device, so memory taken or
  // released between the run and this query would make them differ.
  EXPECT_EQ(usage >> 10, (total - free_now) >> 10);
}

TEST_F(Dispatch, RunsFromSeveralThreadsNeverOverlap) {
  All_Volumes();
  overlaps = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([] {
      // Every fifth run, 10 of the 50 per thread, is a free run mixed in with the normal ones.
      // Only main recorders raise the count, so the overlaps found are between those.
      for (int k = 0; k < 50; ++k) (void)Fct_Cuda_Dispatch(Dispatch_Word(k % 5 == 4 ? 0x8000004u : 0x0001000Cu));
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
}

// A step that replaces the device buffers waits for a run that has left the
// GPU lock between its time slices, and no run starts while it works.
TEST_F(Dispatch, ExclusiveStepWaitsForAPausedRunAndKeepsRunsOut) {
  All_Volumes();
  overlaps = 0;
  std::atomic<bool> stop{false};
  std::thread runs([&] {
    while (!stop.load()) (void)Fct_Cuda_Dispatch(CUDA_UPDATE_FILTER | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_COLOR);
  });
  for (int k = 0; k < 200; ++k) {
    // Held for one pass of the loop. It is declared first and so released last, after the count
    // has been lowered again.
    const Cuda_Dispatch_Exclusive exclusive;
    // The test thread uses the same count as the recorders, so a stage running during the
    // exclusive step shows up as an overlap on either side.
    if (inside.fetch_add(1) != 0) ++overlaps;
    std::this_thread::yield();
    inside.fetch_sub(1);
  }
  stop = true;
  // The other thread must be finished before the total is read and before the load entry is
  // replaced below.
  runs.join();
  EXPECT_EQ(overlaps.load(), 0);
  {
    // Inside a run of its own thread it takes nothing (no self-deadlock).
    const Cuda_Stage_Entry load = Cuda_Stage_Get(Cuda_Stage::Load);
    (void)Cuda_Stage_Set(Cuda_Stage::Load, {load.name, [](Dispatch_Word*) {
                                              const Cuda_Dispatch_Exclusive inner;
                                              Note("exclusive inside a run");
                                              return 1.0f;
                                            },
                                            nullptr, nullptr});
    calls.clear();
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
    (void)Cuda_Stage_Set(Cuda_Stage::Load, load);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "exclusive inside a run"), 1);
  }
}

TEST_F(Dispatch, UndoCatchUpRunsTheDispatcherOnceAttached) {
  All_Volumes();
  Cuda_Dispatch_Attach();
  const Undo_Gpu_Dispatch_Fct catch_up = Undo_Gpu_Dispatch_Get();
  ASSERT_NE(catch_up, nullptr);
  // What the undo of a label edit asks for: label clip, surfaces, colours.
  EXPECT_EQ(catch_up(Dispatch_Word(0x40010140u)), 1);
  const std::vector<std::string> expected = {"Cuda_Update_ROI", "Cuda_Update_Shell", "Cuda_Update_Preview"};
  EXPECT_EQ(Stages(), expected);
  Cuda_Dispatch_Detach();
  EXPECT_EQ(Undo_Gpu_Dispatch_Get(), nullptr);
  // Detaching leaves a catch-up somebody else installed alone.
  const Undo_Gpu_Dispatch_Fct other = [](Dispatch_Word) { return 1; };
  Undo_Gpu_Dispatch_Install(other);
  Cuda_Dispatch_Detach();
  EXPECT_EQ(Undo_Gpu_Dispatch_Get(), other);
  // Leaves nothing installed for the tests that follow.
  Undo_Gpu_Dispatch_Install(nullptr);
}

// Turns a region into an array that can be compared and printed; the space tag is not part of it.
std::array<float, 6> Corners(const Region_3D& r) { return {r.x_min, r.y_min, r.z_min, r.x_max, r.y_max, r.z_max}; }

// An undo that told the ring the labels' box it changed is caught up in
// partial mode over that box, as a stroke is; a stroke's box still waiting
// for its refresh grows by it. Grey-level words with a box run partial too;
// undos without a box run whole.
TEST_F(Dispatch, UndoCatchUpOfAKnownBoxRunsInPartialMode) {
  All_Volumes();
  struct Case {
    const char* what;
    bool box;
    std::uint32_t flag;
    std::uint32_t word;
    std::uint32_t expected_word;
    Region_3D expected_refresh;
  };
  // Differs from the undo's box, which tells three results apart: untouched without a box,
  // replaced by the box, or joined with it while a stroke is pending. Joined, z runs from min(1,
  // 0) = 0 to max(1, 0) = 1; replaced, it ends at 0.
  const Region_3D before(SPACE_PATIENT, 1, 1, 1, 1, 1, 1);
  const Case cases[] = {
      {"labels, box known", true, 0, 0x40010140u, 0xC0010140u, Region_3D(SPACE_PATIENT, 0, 1, 0, 1, 1, 0)},
      {"labels, a stroke pending", true, CUDA_FLAG_EDIT_PENDING, 0x40010140u, 0xC0010140u,
       Region_3D(SPACE_PATIENT, 0, 1, 0, 1, 1, 1)},
      {"labels, no box", false, 0, 0x40010140u, 0x40010140u, before},
      {"grey levels, box known", true, 0, 0x4001018Cu, 0xC001018Cu, Region_3D(SPACE_PATIENT, 0, 1, 0, 1, 1, 0)},
      {"grey levels, no box", false, 0, 0x4001018Cu, 0x4001018Cu, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    refresh = before;
    w.flag = c.flag;
    // Cleared so that a case in which the clip stage does not run cannot pass on the word of the
    // case before.
    roi_word = Dispatch_Word();
    if (c.box) {
      Undo_Changed_Box_Set(Undo_Box{{0, 1, 0}, {1, 1, 0}});
    } else {
      Undo_Changed_Box_Forget();  // an undo of records that name no box (the 2D pixel records)
    }
    EXPECT_EQ(Cuda_Undo_Catch_Up(Dispatch_Word(c.word)), 1);
    Undo_Changed_Box_Forget();
    // Partial mode shows as bit 31 in the word the stage receives: 0x40010140 becomes 0xC0010140,
    // while without a box the word arrives unchanged.
    EXPECT_EQ(roi_word.bits, c.expected_word);
    EXPECT_EQ(Corners(refresh), Corners(c.expected_refresh));
  }
}

}  // namespace
