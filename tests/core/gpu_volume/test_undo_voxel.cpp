// GPU voxel undo: the change tests, the compaction against a serial
// reference, undo and redo through the ring, chunked runs, the page-wise
// snapshot of strokes against the whole one, a resize between Start and
// Stop, and the fatal path of a failing device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/gpu_volume/time_slice.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/model/undo_ring.h"
#include "gpu/access/cuda_fatal.h"
#include "support/utilcore/util_hooks.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using gputest::Bytes;
using gputest::Gpu_World;
using gputest::Ramp;

// The changed voxels in index order, as the device must list them.
std::vector<Undo_Cuda_TAG> Serial_TAG(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // The result has no count record in front, unlike the device payload, so expected[r] is compared
  // with payload[r + 1]. Both volumes must have the same length, because b is indexed by a's size.
  std::vector<Undo_Cuda_TAG> out;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Bit 7 is masked out of the test but kept in the stored labels. 0x01 against 0x81 differs by
    // 0x80, masked to 0, and gives no record; 0x02 against 0x83 differs by 0x81, masked to 0x01,
    // and is recorded with both full bytes.
    if (((a[i] ^ b[i]) & 0x7F) != 0) out.push_back({static_cast<std::uint32_t>(i), a[i], b[i], {0, 0}});
  }
  return out;
}

// The snapshot and the undo ring live outside the fixture, in state that the Undo functions share
// between tests. Hence the reset at both ends, while the volume itself belongs to the fixture's
// own world.
class Undo_Voxel : public ::testing::Test {
 protected:
  void SetUp() override {
    w.Use_Group();
    Undo_Reset();
  }
  void TearDown() override {
    // A test that leaves at a failed ASSERT may still have a snapshot running. Stopping ends it
    // and hands back a malloc'd payload or null, and free accepts both. This runs before w is
    // destroyed, so the volume still exists when Stop compares against it.
    std::free(Undo_Voxel_Stop_TAG());
    std::free(Undo_Voxel_Stop_GLI());
    Undo_Reset();
  }
  // Writes the label volume on the device, as an editor would.
  void Edit(const std::vector<std::uint8_t>& tags) {
    // The host vector must not be longer than the device volume, since its own size sets the
    // length of the copy. A failed ASSERT here leaves this helper but not the calling test, which
    // goes on with the volume unedited.
    ASSERT_EQ(cudaMemcpy(w.car_tag, tags.data(), tags.size(), cudaMemcpyHostToDevice), cudaSuccess);
  }
  void Edit(const std::vector<float>& grey) {
    ASSERT_EQ(cudaMemcpy(w.car_gli, grey.data(), grey.size() * 4, cudaMemcpyHostToDevice), cudaSuccess);
  }
  Gpu_World w;
};

TEST_F(Undo_Voxel, StopWithoutStartAndUnchangedVolumesGiveNull) {
  w.Car_Volume(8, 8, 1, Ramp(64), Bytes(64));
  EXPECT_EQ(Undo_Voxel_Stop_TAG(), nullptr);
  // Free memory is read after the volume is in place, so the difference at the end measures the
  // snapshot's buffers and not the volume's.
  std::size_t free_before = 0, total = 0;
  ASSERT_EQ(cudaMemGetInfo(&free_before, &total), cudaSuccess);
  ASSERT_EQ(Undo_Voxel_Start_TAG(), 1);
  ASSERT_EQ(Undo_Voxel_Start_TAG(), 1);  // the first snapshot stays
  // Nothing was edited since Start, so the result is null and not a payload with a count of zero.
  // Callers can therefore take null as "nothing to save".
  EXPECT_EQ(Undo_Voxel_Stop_TAG(), nullptr);
  std::size_t free_after = 0;
  ASSERT_EQ(cudaMemGetInfo(&free_after, &total), cudaSuccess);
  EXPECT_EQ(free_after, free_before);  // both device buffers went
  EXPECT_EQ(Undo_Voxel_Running_TAG(), 0);
}

TEST_F(Undo_Voxel, EmptyVolumeTakesNoSnapshot) {
  // No Car_Volume call came before, so there are no voxels to copy. Start reports this with 0, and
  // the Stop below must then behave as if no snapshot had been asked for.
  EXPECT_EQ(Undo_Voxel_Start_TAG(), 0);
  EXPECT_EQ(Undo_Voxel_Start_GLI(), 0);
  EXPECT_EQ(Undo_Voxel_Stop_TAG(), nullptr);
}

TEST_F(Undo_Voxel, ThirtyThreeVoxelsWithTheLastChangedGiveOneRecord) {
  w.Car_Volume(33, 1, 1, {}, std::vector<std::uint8_t>(33, 4));
  ASSERT_EQ(Undo_Voxel_Start_TAG(), 1);
  std::vector<std::uint8_t> edited(33, 4);
  // Index 32 is the last of 33 voxels, so a pass that rounded the length down to a multiple of 32
  // would miss it. 4 ^ 0x85 is 0x81, whose low bits are not zero, so this counts as an edit.
  edited[32] = 0x85;
  Edit(edited);
  Undo_Cuda_TAG* payload = Undo_Voxel_Stop_TAG();
  ASSERT_NE(payload, nullptr);
  // Record 0 is a header whose index field holds the number of records; the changed voxels start
  // at record 1.
  EXPECT_EQ(payload[0].index, 1u);
  EXPECT_EQ(payload[1].index, 32u);
  EXPECT_EQ(payload[1].old_label, 4);
  EXPECT_EQ(payload[1].new_label, 0x85);
  // The size leaves out the header: one record of 8 bytes gives 8, although the payload holds two
  // entries.
  EXPECT_EQ(Undo_Cuda_TAG_Size(payload), 8u);
  std::free(payload);
}

TEST_F(Undo_Voxel, BitSevenAloneIsNoEditButTravelsWithOne) {
  w.Car_Volume(4, 1, 1, {}, {0x01, 0x02, 0x03, 0x04});
  ASSERT_EQ(Undo_Voxel_Start_TAG(), 1);
  // Voxel 0 gains bit 7 alone and must not be recorded. Voxel 1 goes from 0x02 to 0x83, a real
  // change of the low bits that also carries bit 7.
  Edit(std::vector<std::uint8_t>{0x81, 0x83, 0x03, 0x04});
  Undo_Cuda_TAG* payload = Undo_Voxel_Stop_TAG();
  ASSERT_NE(payload, nullptr);
  ASSERT_EQ(payload[0].index, 1u);
  EXPECT_EQ(payload[1].index, 1u);
  EXPECT_EQ(payload[1].old_label, 0x02);
  EXPECT_EQ(payload[1].new_label, 0x83);
  ASSERT_EQ(Undo_Voxel_UndoRedo_TAG(1, payload), 1);
  // Undo writes back the whole old byte of voxel 1, which clears its bit 7 too. Voxel 0 has no
  // record and so keeps the 0x81 from the edit.
  EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, 4), (std::vector<std::uint8_t>{0x81, 0x02, 0x03, 0x04}));
  std::free(payload);
}

TEST_F(Undo_Voxel, GreyLevelsCountNanAsChangedAndSignedZeroAsSame) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  w.Car_Volume(3, 1, 1, {nan, 0.0f, 1.0f}, {});
  ASSERT_EQ(Undo_Voxel_Start_GLI(), 1);
  // The comparison is by value, not by bits. NaN is unequal to itself, so voxel 0 is recorded
  // although it was written back unchanged; 0.0f equals -0.0f, so voxel 1 is left out. Two records
  // remain, for voxels 0 and 2.
  Edit(std::vector<float>{nan, -0.0f, 2.5f});
  Undo_Cuda_GLI* payload = Undo_Voxel_Stop_GLI();
  ASSERT_NE(payload, nullptr);
  ASSERT_EQ(payload[0].index, 2u);
  EXPECT_EQ(payload[1].index, 0u);
  EXPECT_TRUE(std::isnan(payload[1].new_value));
  EXPECT_EQ(payload[2].index, 2u);
  EXPECT_EQ(payload[2].old_value, 1.0f);
  EXPECT_EQ(payload[2].new_value, 2.5f);
  // Two records of 12 bytes each, again without the header.
  EXPECT_EQ(Undo_Cuda_GLI_Size(payload), 24u);
  std::free(payload);
}

TEST_F(Undo_Voxel, CompactionMatchesTheSerialReferenceAndUndoRedoIsExact) {
  const std::size_t n = 40 * 30 * 20;
  // The fixed seed makes the volume and its edits the same on each run, so a reported record
  // number can be looked up again.
  std::mt19937 random(7);
  std::vector<std::uint8_t> before(n), after(n);
  for (auto& b : before) b = static_cast<std::uint8_t>(random());
  after = before;
  // Edits change a low bit too: bit 7 alone is the device's mark, not an edit.
  for (std::size_t i = 0; i < n; i += 1 + random() % 9) {
    // The first term lies between 1 and 127, so at least one low bit flips and each visited voxel
    // counts as changed. The second term flips bit 7 at random on top, to check that it is carried
    // along.
    after[i] = static_cast<std::uint8_t>(before[i] ^ ((1 + random() % 127) | (random() & 0x80)));
  }
  w.Car_Volume(40, 30, 20, {}, before);
  ASSERT_EQ(Undo_Voxel_Start_TAG(), 1);
  Edit(after);
  Undo_Cuda_TAG* payload = Undo_Voxel_Stop_TAG();
  ASSERT_NE(payload, nullptr);
  const std::vector<Undo_Cuda_TAG> expected = Serial_TAG(before, after);
  ASSERT_EQ(payload[0].index, expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    ASSERT_EQ(payload[r + 1].index, expected[r].index) << r;
    ASSERT_EQ(payload[r + 1].old_label, expected[r].old_label) << r;
    ASSERT_EQ(payload[r + 1].new_label, expected[r].new_label) << r;
  }
  // The ring takes over the payload here, so the test must not free it. Tests that call
  // Undo_Voxel_UndoRedo_TAG directly keep the payload and free it themselves.
  ASSERT_EQ(Undo_Save_Command(UNDO_KIND_CUDA_TAG, payload, "sculpt"), 1);
  EXPECT_EQ(Undo_Undo_Command(), 1);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, n), before);
  // The undo must reach the host's label buffer as well as the device, or the two copies would
  // disagree.
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, USER_CUDA_CAR_TAG, n), before);
  EXPECT_EQ(Undo_Redo_Command(), 1);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, n), after);
}

// A label or grey-level undo or redo tells the ring the box of the voxels
// it wrote (the GPU catch-up redoes that box only).
TEST_F(Undo_Voxel, UndoTellsTheRingTheBoxItChanged) {
  const int nx = 12, ny = 9, nz = 7;
  std::vector<std::uint8_t> before(std::size_t(nx) * ny * nz, 1), after = before;
  auto at = [&](int x, int y, int z) -> std::uint8_t& { return after[(std::size_t(z) * ny + y) * nx + x]; };
  // The three voxels are chosen so that no single one gives a whole corner. The lowest x, y and z
  // are 3, 2 and 2 and the highest 8, 7 and 5, so the box must be gathered per axis, with both
  // ends inclusive.
  at(3, 7, 2) = 0x10;
  at(8, 2, 2) = 0x10;
  at(5, 4, 5) = 0x10;
  w.Car_Volume(nx, ny, nz, Ramp(after.size()), before);
  ASSERT_EQ(Undo_Voxel_Start_TAG(), 1);
  Edit(after);
  Undo_Cuda_TAG* payload = Undo_Voxel_Stop_TAG();
  ASSERT_NE(payload, nullptr);
  ASSERT_EQ(Undo_Save_Command(UNDO_KIND_CUDA_TAG, payload, "sculpt"), 1);
  for (int undo = 1; undo >= 0; --undo) {
    // Without forgetting the box first, the redo pass could succeed on the one left by the undo,
    // as both cover the same voxels.
    Undo_Changed_Box_Forget();
    ASSERT_EQ(undo ? Undo_Undo_Command() : Undo_Redo_Command(), 1);
    Undo_Box box{};
    ASSERT_TRUE(Undo_Changed_Box(&box)) << undo;
    EXPECT_EQ(std::vector<int>(box.lo, box.lo + 3), (std::vector<int>{3, 2, 2})) << undo;
    EXPECT_EQ(std::vector<int>(box.hi, box.hi + 3), (std::vector<int>{8, 7, 5})) << undo;
  }

  std::vector<float> grey = Ramp(after.size());
  ASSERT_EQ(Undo_Voxel_Start_GLI(), 1);
  // With rows of 12 voxels, index 17 is x = 5, y = 1, z = 0. A single changed voxel gives a box
  // whose two corners are equal.
  grey[17] += 1.0f;
  Edit(grey);
  Undo_Cuda_GLI* grey_payload = Undo_Voxel_Stop_GLI();
  ASSERT_NE(grey_payload, nullptr);
  ASSERT_EQ(Undo_Save_Command(UNDO_KIND_CUDA_GLI, grey_payload, "grey"), 1);
  // A grey-level undo or redo returns 2 where a label one returns 1, so the result tells the
  // caller which volume changed.
  ASSERT_EQ(Undo_Undo_Command(), 2);
  Undo_Box box{};
  ASSERT_TRUE(Undo_Changed_Box(&box));
  EXPECT_EQ(std::vector<int>(box.lo, box.lo + 3), (std::vector<int>{17 % nx, 17 / nx, 0}));
  EXPECT_EQ(std::vector<int>(box.hi, box.hi + 3), (std::vector<int>{17 % nx, 17 / nx, 0}));
  EXPECT_EQ(Gpu_World::Buffer<float>(w.node, USER_CUDA_CAR_GLI, after.size()), Ramp(after.size()))
      << "the box's grey rows went to the host copy";
}

TEST_F(Undo_Voxel, GreyUndoRedoThroughTheRingIsBitExact) {
  const std::size_t n = 1000;
  std::vector<float> before = Ramp(n, 0.25f), after = before;
  // Each seventh value from voxel 3 on is negated and lowered by one: 0.75 becomes -1.75. Exact
  // comparison is meant, since undo copies stored values back and does no arithmetic on them.
  for (std::size_t i = 3; i < n; i += 7) after[i] = -after[i] - 1.0f;
  w.Car_Volume(10, 10, 10, before, {});
  ASSERT_EQ(Undo_Voxel_Start_GLI(), 1);
  Edit(after);
  Undo_Cuda_GLI* payload = Undo_Voxel_Stop_GLI();
  ASSERT_NE(payload, nullptr);
  ASSERT_EQ(Undo_Save_Command(UNDO_KIND_CUDA_GLI, payload, "filter"), 1);
  EXPECT_EQ(Undo_Undo_Command(), 2);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_gli, n), before);
  EXPECT_EQ(Undo_Redo_Command(), 2);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_gli, n), after);
}

// An undo after the save copy was taken again (a reload of the edited
// grey levels) changes the grey levels: the copy is made first and keeps
// them as they were taken.
TEST_F(Undo_Voxel, GreyUndoMakesTheSaveCopyFirst) {
  const std::size_t n = 64;
  std::vector<float> before = Ramp(n, 1.5f), after = before;
  for (std::size_t i = 0; i < n; i += 5) after[i] += 100.0f;
  w.Car_Volume(4, 4, 4, before, {});
  ASSERT_EQ(Undo_Voxel_Start_GLI(), 1);
  Edit(after);
  Undo_Cuda_GLI* payload = Undo_Voxel_Stop_GLI();
  ASSERT_NE(payload, nullptr);
  ASSERT_EQ(Undo_Save_Command(UNDO_KIND_CUDA_GLI, payload, "grey"), 1);
  ASSERT_EQ(Cuda_Car_2_Sav(0), 1);
  // Taking the save copy succeeded without allocating a block, so at this point no separate copy
  // of the edited grey levels exists on the device.
  EXPECT_EQ(w.car_sav, nullptr);
  EXPECT_EQ(Undo_Undo_Command(), 2);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_gli, n), before);
  ASSERT_NE(w.car_sav, nullptr);
  // The save copy holds the edited values, not the restored ones, which shows that it was made
  // before the undo wrote to the grey levels.
  EXPECT_EQ(Gpu_World::Device_Read(w.car_sav, n), after);
}

TEST_F(Undo_Voxel, ChunkedRunsWriteEveryRecordOnce) {
  struct Quiet_Clock {
    static cudaError_t Start(void*) { return cudaSuccess; }
    static cudaError_t Stop(void*, float* ms) {
      *ms = 3.0f;
      return cudaSuccess;
    }
  };
  // The fake clock reports 3 ms for each timed run, so the slicing does not depend on the speed of
  // the machine; the empty pause below keeps the test from waiting.
  const Slice_Clock clock{nullptr, Quiet_Clock::Start, Quiet_Clock::Stop};
  Cuda_Slice_Clock = &clock;
  Cuda_Slice_Pause = [] {};
  Delay_Loop = 1;
  for (int loop = 0; loop < 4; ++loop) *Undo_Voxel_Exponent(0, loop) = 2;  // 4 blocks (records) a chunk
  const std::size_t n = 3000;
  std::vector<std::uint8_t> before = Bytes(n), after = before;
  for (std::size_t i = 0; i < n; i += 2) after[i] ^= 0x11;
  w.Car_Volume(30, 10, 10, {}, before);
  ASSERT_EQ(Undo_Voxel_Start_TAG(), 1);
  Edit(after);
  Undo_Cuda_TAG* payload = Undo_Voxel_Stop_TAG();
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload[0].index, n / 2);
  EXPECT_EQ(Undo_Voxel_UndoRedo_TAG(1, payload), 1);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, n), before);
  EXPECT_EQ(Undo_Voxel_UndoRedo_TAG(0, payload), 1);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, n), after);
  std::free(payload);
  // SetUp and TearDown do not touch these slicing settings, so the test puts them back itself. The
  // clock pointer refers to a local that ends with this test.
  Delay_Loop = 0;
  Cuda_Slice_Clock = nullptr;
  Cuda_Slice_Pause = nullptr;
  for (int loop = 0; loop < 4; ++loop) *Undo_Voxel_Exponent(0, loop) = 18;
}

// The page-wise snapshot of a stroke: each box is declared, then edited,
// as the brush does step by step; the record must be the whole snapshot's.
// The volume (70 x 60 x 5) ends in a short page; boxes overlap (a voxel
// edited twice keeps its first old value), reach past the volume's faces and
// the later ones leave the first one's pages.
TEST_F(Undo_Voxel, PageWiseSnapshotRecordsWhatTheWholeOneDoes) {
  const int nx = 70, ny = 60, nz = 5;
  const std::size_t n = std::size_t(nx) * ny * nz;
  // Both corners are inclusive, and they may lie outside the volume.
  struct Box {
    int lo[3], hi[3];
  };
  struct Case {
    const char* name;
    std::vector<Box> boxes;
  };
  const Case cases[] = {
      {"one box", {{{10, 10, 1}, {20, 15, 2}}}},
      {"overlapping boxes", {{{10, 10, 1}, {20, 15, 2}}, {{15, 12, 0}, {30, 40, 3}}, {{10, 10, 1}, {12, 11, 1}}}},
      {"a stroke leaving its first box", {{{0, 0, 0}, {6, 6, 1}}, {{20, 25, 2}, {26, 31, 3}}, {{60, 50, 3}, {69, 59, 4}}}},
      {"boxes past the faces", {{{-5, -5, -5}, {3, 3, 0}}, {{65, 55, 4}, {90, 90, 9}}}},
      {"the whole volume", {{{0, 0, 0}, {nx - 1, ny - 1, nz - 1}}}},
  };
  for (int gli = 0; gli < 2; ++gli)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (gli != 0 ? " (grey levels)" : " (labels)"));
      // Seeding again for each case keeps its edits independent of the cases before it.
      std::mt19937 random(11);
      std::vector<std::uint8_t> tags = Bytes(n);
      std::vector<float> grey = Ramp(n, 0.5f);
      const std::vector<std::uint8_t> tags_before = tags;
      const std::vector<float> grey_before = grey;
      w.Car_Volume(nx, ny, nz, grey, tags);
      std::size_t free_before = 0, total = 0;
      ASSERT_EQ(cudaMemGetInfo(&free_before, &total), cudaSuccess);
      ASSERT_EQ(gli != 0 ? Undo_Voxel_Start_Lazy_GLI() : Undo_Voxel_Start_Lazy_TAG(), 1);
      std::uint32_t pages = 0;
      // The declaration must come before the edit: it saves the old contents of the box's pages,
      // and after the edit those would already hold new values.
      for (const Box& b : c.boxes) {
        (gli != 0 ? Undo_Voxel_Touch_GLI : Undo_Voxel_Touch_TAG)(b.lo, b.hi);
        // The edit clips the box to the volume while the declaration gets it unclipped. For the
        // box from -5 to 3, voxels 0 to 3 are edited on that axis.
        for (int z = std::max(b.lo[2], 0); z <= std::min(b.hi[2], nz - 1); ++z)
          for (int y = std::max(b.lo[1], 0); y <= std::min(b.hi[1], ny - 1); ++y)
            for (int x = std::max(b.lo[0], 0); x <= std::min(b.hi[0], nx - 1); ++x) {
              // About two thirds of the voxels in a box stay as they are, so copied pages also
              // hold unchanged voxels, which must not turn up in the record.
              if (random() % 3 != 0) continue;
              const std::size_t i = (std::size_t(z) * ny + y) * nx + x;
              // Both arrays are changed whichever kind is under test, but one is uploaded.
              // Overlapping boxes may flip a label back to its first value; the serial reference
              // compares start and end, so it leaves such a voxel out as well.
              tags[i] = static_cast<std::uint8_t>(tags[i] ^ (1 + random() % 127));
              grey[i] += 1.0f + float(random() % 5);
            }
        if (gli != 0) {
          Edit(grey);
        } else {
          Edit(tags);
        }
        const std::uint32_t now = gli != 0 ? Undo_Voxel_Pages_GLI() : Undo_Voxel_Pages_TAG();
        EXPECT_GE(now, pages);
        pages = now;
      }
      // The division rounds up to count the short last page. Going past this bound would mean that
      // overlapping boxes had a page counted twice.
      EXPECT_LE(pages, (n + Undo_Voxel_Page - 1) / Undo_Voxel_Page);
      if (gli == 0) {
        Undo_Cuda_TAG* payload = Undo_Voxel_Stop_TAG();
        ASSERT_NE(payload, nullptr);
        const std::vector<Undo_Cuda_TAG> expected = Serial_TAG(tags_before, tags);
        ASSERT_EQ(payload[0].index, expected.size());
        for (std::size_t r = 0; r < expected.size(); ++r) {
          ASSERT_EQ(payload[r + 1].index, expected[r].index) << r;
          ASSERT_EQ(payload[r + 1].old_label, expected[r].old_label) << r;
          ASSERT_EQ(payload[r + 1].new_label, expected[r].new_label) << r;
        }
        ASSERT_EQ(Undo_Voxel_UndoRedo_TAG(1, payload), 1);
        EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, n), tags_before);
        std::free(payload);
      } else {
        Undo_Cuda_GLI* payload = Undo_Voxel_Stop_GLI();
        ASSERT_NE(payload, nullptr);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < n; ++i) changed += grey[i] != grey_before[i] ? 1 : 0;
        ASSERT_EQ(payload[0].index, changed);
        for (std::uint32_t r = 1; r <= payload[0].index; ++r) {
          ASSERT_EQ(payload[r].old_value, grey_before[payload[r].index]) << r;
          ASSERT_EQ(payload[r].new_value, grey[payload[r].index]) << r;
          if (r > 1) {
            // Strictly rising indices rule out two records for one voxel, even where boxes
            // overlap.
            ASSERT_LT(payload[r - 1].index, payload[r].index) << r;
          }
        }
        ASSERT_EQ(Undo_Voxel_UndoRedo_GLI(1, payload), 1);
        EXPECT_EQ(Gpu_World::Device_Read(w.car_gli, n), grey_before);
        std::free(payload);
      }
      std::size_t free_after = 0;
      ASSERT_EQ(cudaMemGetInfo(&free_after, &total), cudaSuccess);
      EXPECT_EQ(free_after, free_before);  // the snapshot and its gathered pages went
    }
}

// Declarations change nothing outside a page-wise snapshot: none runs, or
// the whole snapshot, which already holds every voxel; a whole snapshot
// asked for during a page-wise one completes the copy.
TEST_F(Undo_Voxel, DeclarationsOutsideAPageWiseSnapshotChangeNothing) {
  const std::size_t n = 20 * 20 * 20;
  std::vector<std::uint8_t> before = Bytes(n), after = before;
  w.Car_Volume(20, 20, 20, {}, before);
  // The declared box is the slice z = 0, voxels 0 to 399 of 8000, so the last voxels of the volume
  // lie far outside it.
  const int lo[3] = {0, 0, 0}, hi[3] = {19, 19, 0};
  Undo_Voxel_Touch_TAG(lo, hi);
  EXPECT_EQ(Undo_Voxel_Pages_TAG(), 0u);
  ASSERT_EQ(Undo_Voxel_Start_TAG(), 1);
  ASSERT_EQ(Undo_Voxel_Start_Lazy_TAG(), 1);  // the whole snapshot stays
  Undo_Voxel_Touch_TAG(lo, hi);
  EXPECT_EQ(Undo_Voxel_Pages_TAG(), 0u);
  after[n - 1] ^= 0x03;  // far from the declared box: the whole snapshot sees it
  Edit(after);
  Undo_Cuda_TAG* payload = Undo_Voxel_Stop_TAG();
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload[0].index, 1u);
  EXPECT_EQ(payload[1].index, n - 1);
  std::free(payload);

  // The other way round: a whole snapshot asked for during a page-wise one
  // (an operation that declares nothing) makes the copy whole.
  before = after;
  ASSERT_EQ(Undo_Voxel_Start_Lazy_TAG(), 1);
  Undo_Voxel_Touch_TAG(lo, hi);
  // Voxel 5 lies in the declared box and is edited before the copy is completed. Completing it
  // must keep the page already saved; copying that page again would take the new label as the old
  // one and lose this record.
  after[5] ^= 0x04;
  Edit(after);
  ASSERT_EQ(Undo_Voxel_Start_TAG(), 1);
  EXPECT_EQ(Undo_Voxel_Pages_TAG(), 0u);
  // This voxel was not declared and changes after the completion, so it is recorded just because
  // the copy is now whole. Together with voxel 5 that makes the two records expected below.
  after[n - 2] ^= 0x04;
  Edit(after);
  payload = Undo_Voxel_Stop_TAG();
  ASSERT_NE(payload, nullptr);
  const std::vector<Undo_Cuda_TAG> expected = Serial_TAG(before, after);
  ASSERT_EQ(payload[0].index, 2u);
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(payload[r + 1].index, expected[r].index) << r;
    EXPECT_EQ(payload[r + 1].old_label, expected[r].old_label) << r;
  }
  std::free(payload);
}

TEST_F(Undo_Voxel, ResizeBetweenStartAndStopDropsTheSnapshot) {
  testkit::Capture_Sink sink;
  w.Car_Volume(4, 4, 4, {}, Bytes(64));
  ASSERT_EQ(Undo_Voxel_Start_TAG(), 1);
  // The volume grows from 64 to 80 voxels, so the snapshot no longer matches it voxel for voxel.
  // Stop must give null, log the warning and leave no snapshot running.
  w.Car_Volume(4, 4, 5, {}, Bytes(80, 3));
  EXPECT_EQ(Undo_Voxel_Stop_TAG(), nullptr);
  EXPECT_TRUE(sink.contains(Level_Warning, "undo snapshot dropped"));
  EXPECT_EQ(Undo_Voxel_Running_TAG(), 0);
}

TEST_F(Undo_Voxel, PayloadOutsideTheVolumeChangesNothing) {
  w.Car_Volume(4, 1, 1, {}, {1, 2, 3, 4});
  // The header announces two records. Voxel 1 is valid, but index 4 is one past the end of a
  // four-voxel volume. The payload is refused as a whole: voxel 1 must keep its 2 and not become
  // 9.
  Undo_Cuda_TAG payload[3] = {{2, 0, 0, {}}, {1, 2, 9, {}}, {4, 0, 9, {}}};
  testkit::Capture_Sink sink;
  EXPECT_EQ(Undo_Voxel_UndoRedo_TAG(0, payload), 0);
  EXPECT_EQ(Undo_Voxel_UndoRedo_TAG(0, nullptr), 0);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

// The text goes to stderr because that is the stream a death test matches its pattern against.
void Crash_Hook() { std::fputs("crash hook ran\n", stderr); }

TEST(Undo_Voxel_Death, DeviceFailureRunsTheCrashHookAndExitsNonZero) {
  // In this style the child process starts the test program afresh instead of going on from a
  // fork; a CUDA context set up by earlier tests cannot be used in a forked child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Code 99 means that the snapshot could not start and 0 that Stop returned despite the device
  // failure; neither is the expected code. The pattern also fixes the order: the message naming
  // fct_undo_tag comes first, then the hook's line.
  EXPECT_EXIT(
      {
        Gpu_World w;
        w.Use_Group();
        w.Car_Volume(64, 1, 1, {}, Bytes(64));
        Util_Cuda_Crash = Crash_Hook;
        if (Undo_Voxel_Start_TAG() != 1) std::_Exit(99);
        Device_Fail_Next(cudaErrorLaunchFailure);
        (void)Undo_Voxel_Stop_TAG();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(Cuda_Fatal_Exit_Code),
      "Sorry, but I can not recover from this:(.|\n)*fct_undo_tag(.|\n)*"
      "crash hook ran");
}

}  // namespace
