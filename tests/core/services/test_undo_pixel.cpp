// Pixel undo records: exact label restore, the owned-bits merge, chunks,
// grey-level records, and the overflow question's three answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/model/critical_region.h"
#include "core/model/undo_pixel.h"
#include "core/model/undo_ring.h"
#include "core/services/undo_dialog.h"
#include "tests/core/model/fake_variables.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Counts the questions put, so tests can tell when and how often the limit was met.
int g_asked = 0;
int g_answer = 0;
int* g_raise_to = nullptr;  // the Continue answer raises $UNDO_SIZE to this when set
int g_raise_value = 0;

// Stands in for the dialog. The limit is raised before the answer is returned, so the recorder
// finds the new $UNDO_SIZE when it goes on.
int Fake_Ask() {
  ++g_asked;
  if (g_raise_to != nullptr) *g_raise_to = g_raise_value;
  return g_answer;
}

class Undo_Pixel : public ::testing::Test {
 protected:
  void SetUp() override {
    vars.Add("$UNDO_NB", &undo_nb);
    vars.Add("$UNDO_SIZE", &undo_size);
    vars.Add("$UNDO_TAG", touched);
    vars.Add("$COMPUTER_TIMEOUT", &timeout);
    Access_Create();
    Undo_Reset();
    g_asked = 0;
    g_answer = 0;
    g_raise_to = nullptr;
    Undo_Overflow_Ask = &Fake_Ask;
    Undo_Overflow_Always_Set(0);
  }
  void TearDown() override {
    // Stop hands its records to the caller, so freeing what it returns closes a recording that a
    // test left open. With none open it returns null, which free accepts.
    std::free(Undo_Pixel_Stop_TAG());
    std::free(Undo_Pixel_Stop_GLI());
    // The question is a global pointer, so the real dialog is put back for whatever runs next.
    Undo_Overflow_Ask = &Undo_Overflow_Dialog;
    Undo_Overflow_Always_Set(0);
    Undo_Cleanup();
    Access_Cleanup();
  }

  coretest::Fake_Variables vars;
  std::uint16_t undo_nb = 20;
  int undo_size = 10485760;
  std::uint8_t touched[256] = {};
  std::uint32_t timeout = 30;
};

TEST_F(Undo_Pixel, WholeLabelWriteUndoesAndRedoesEveryByte) {
  std::vector<std::uint8_t> plane(256), before, after;
  for (int i = 0; i < 256; ++i) plane[i] = static_cast<std::uint8_t>(i);
  before = plane;
  ASSERT_EQ(Undo_Pixel_Start_TAG(), 1);
  for (int i = 0; i < 256; ++i) {
    const auto value = static_cast<std::uint8_t>(255 - i);
    // Never taken with these values: i and 255 - i add up to an odd number, so they cannot be
    // equal, and all 256 bytes are recorded.
    if (value == plane[i]) continue;
    ASSERT_EQ(Undo_Pixel_Record_TAG(&plane[i], plane[i], value), 1);
    plane[i] = value;
  }
  after = plane;
  Undo_Pixel_TAG* payload = Undo_Pixel_Stop_TAG();
  ASSERT_NE(payload, nullptr);
  // 16 bytes a record, and the closing record is not counted: 256 * 16 = 4096.
  EXPECT_EQ(Undo_TAG_Size(payload), 256u * 16u);
  ASSERT_EQ(Undo_Save_Command(UNDO_KIND_PIXEL_TAG, payload, "label write"), 1);
  EXPECT_EQ(touched[0] & 3, 3);
  ASSERT_EQ(Undo_Undo_Command(), 1);
  EXPECT_EQ(plane, before);
  ASSERT_EQ(Undo_Redo_Command(), 1);
  EXPECT_EQ(plane, after);
}

TEST_F(Undo_Pixel, OwnedBitsMergeIntoTheByte) {
  std::uint8_t byte = 0x81;
  Undo_Pixel_TAG payload[2] = {};
  // Only the bits of the mask 0x1C belong to the record. Applying 0x0C keeps 0x81 outside the mask
  // and gives 0x8D; going back to 0x00 clears the owned bits and gives 0x81 again. The zeroed
  // second record ends the list.
  payload[0] = {&byte, 0x00, 0x0C, 0x1C, {}};
  // The first argument picks the direction: 0 writes the new label, 1 the old one.
  ASSERT_EQ(Undo_Pixel_UndoRedo_TAG(0, payload), 1);
  EXPECT_EQ(byte, 0x8D);
  ASSERT_EQ(Undo_Pixel_UndoRedo_TAG(1, payload), 1);
  EXPECT_EQ(byte, 0x81);
  EXPECT_EQ(Undo_Pixel_UndoRedo_TAG(0, nullptr), 0);
  // The paint mode's recordings own only its bits.
  ASSERT_EQ(Undo_Pixel_Start_TAG(), 1);
  Undo_Pixel_Mask_TAG(0x1C);
  ASSERT_EQ(Undo_Pixel_Record_TAG(&byte, 0x00, 0x0C), 1);
  Undo_Pixel_TAG* recorded = Undo_Pixel_Stop_TAG();
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(recorded[0].mask, 0x1C);
  std::free(recorded);
}

TEST_F(Undo_Pixel, RecordsSpanChunksInOrder) {
  // One record more than a chunk holds, so the recording needs a second chunk and Stop must join
  // both in order.
  std::vector<std::uint8_t> plane(UNDO_CHUNK_RECORDS + 1);
  ASSERT_EQ(Undo_Pixel_Start_TAG(), 1);
  for (std::size_t i = 0; i < plane.size(); ++i) {
    ASSERT_EQ(Undo_Pixel_Record_TAG(&plane[i], 0, static_cast<std::uint8_t>(i)), 1);
  }
  Undo_Pixel_TAG* payload = Undo_Pixel_Stop_TAG();
  ASSERT_NE(payload, nullptr);
  for (std::size_t i = 0; i < plane.size(); ++i) {
    ASSERT_EQ(payload[i].address, &plane[i]);
    ASSERT_EQ(payload[i].new_label, static_cast<std::uint8_t>(i));
  }
  // A null address marks the end of the list, so the payload has one record beyond those written.
  EXPECT_EQ(payload[plane.size()].address, nullptr);
  std::free(payload);
  EXPECT_EQ(Undo_Pixel_Stop_TAG(), nullptr);  // not recording any more
}

TEST_F(Undo_Pixel, GreyLevelRecords) {
  std::uint16_t pixels[3] = {10, 20, 30};
  std::uint8_t wide[9] = {};
  ASSERT_EQ(Undo_Pixel_Start_GLI(), 1);
  std::uint16_t same = 10, v1 = 11, v2 = 22;
  EXPECT_EQ(Undo_Pixel_Record_GLI(16, &pixels[0], &pixels[0], &same), 1);  // unchanged: nothing
  EXPECT_EQ(Undo_Pixel_Record_GLI(65, wide, wide, wide + 1), 1);           // too wide: nothing
  // The old value is passed as a pointer to the pixel itself, so the recorder has to take it now:
  // the next line overwrites it, and the undo must still give 20.
  ASSERT_EQ(Undo_Pixel_Record_GLI(16, &pixels[1], &pixels[1], &v1), 1);
  pixels[1] = v1;
  ASSERT_EQ(Undo_Pixel_Record_GLI(12, &pixels[2], &pixels[2], &v2), 1);
  pixels[2] = v2;
  Undo_Pixel_GLI* payload = Undo_Pixel_Stop_GLI();
  ASSERT_NE(payload, nullptr);
  // Two records of 32 bytes; the unchanged and the too wide call left none.
  EXPECT_EQ(Undo_GLI_Size(payload), 64u);
  // 12 bits take up two whole bytes.
  EXPECT_EQ(payload[1].size, 2);
  ASSERT_EQ(Undo_Save_Command(UNDO_KIND_PIXEL_GLI, payload, "grey"), 1);
  ASSERT_EQ(Undo_Undo_Command(), 2);
  EXPECT_EQ(pixels[1], 20);
  EXPECT_EQ(pixels[2], 30);
  ASSERT_EQ(Undo_Redo_Command(), 2);
  EXPECT_EQ(pixels[1], 11);
  EXPECT_EQ(pixels[2], 22);
}

TEST_F(Undo_Pixel, NothingRecordedWhenUndoIsOff) {
  undo_nb = 0;
  std::uint8_t byte = 1;
  EXPECT_EQ(Undo_Pixel_Start_TAG(), 0);
  // Recording answers 1 even though nothing is kept, so a paint loop that stops on 0 carries on
  // when undo is off.
  EXPECT_EQ(Undo_Pixel_Record_TAG(&byte, 1, 2), 1);
  EXPECT_EQ(Undo_Pixel_Stop_TAG(), nullptr);
}

// Size checks with $UNDO_SIZE 1 MiB: 65,537 records fit; the next asks.
class Undo_Overflow : public Undo_Pixel {
 protected:
  void SetUp() override {
    Undo_Pixel::SetUp();
    // At 16 bytes a record 1 MiB is 65,536 records, and one more is still taken before the
    // question comes.
    undo_size = 1048576;
    // The starting label differs from the 0x05 that Paint writes, so each step is a real change.
    plane.assign(70000, 0x81);
    original = plane;
  }
  // Records and writes labels from `from` until one is refused; the count written.
  int Paint(int from, int to) {
    for (int i = from; i < to; ++i) {
      // The record comes before the write, so a refused label is still unchanged when Paint
      // returns.
      if (Undo_Pixel_Record_TAG(&plane[i], plane[i], 0x05) == 0) return i - from;
      plane[i] = 0x05;
    }
    return to - from;
  }
  std::vector<std::uint8_t> plane, original;
};

TEST_F(Undo_Overflow, AbortPutsEveryLabelBack) {
  testkit::Capture_Sink sink;
  g_answer = 1;
  ASSERT_EQ(Undo_Pixel_Start_TAG(), 1);
  EXPECT_EQ(Paint(0, 65537), 65537);
  EXPECT_EQ(g_asked, 0);
  EXPECT_EQ(Paint(65537, 70000), 0);
  EXPECT_EQ(g_asked, 1);
  EXPECT_TRUE(sink.contains(2, "Operation aborted"));
  std::uint8_t extra = 0;
  // After an abort the recording stays open but refuses further records until Stop is called.
  EXPECT_EQ(Undo_Pixel_Record_TAG(&extra, 0, 1), 0);
  EXPECT_EQ(Undo_Pixel_Stop_TAG(), nullptr);
  EXPECT_EQ(plane, original);
  // A new recording starts clean.
  ASSERT_EQ(Undo_Pixel_Start_TAG(), 1);
  EXPECT_EQ(Undo_Pixel_Record_TAG(&extra, 0, 1), 1);
}

TEST_F(Undo_Overflow, ContinueWithoutRoomDropsTheRecordingAndTheRing) {
  testkit::Capture_Sink sink;
  std::uint8_t other = 0;
  Undo_Pixel_TAG* old_payload = static_cast<Undo_Pixel_TAG*>(std::calloc(2, sizeof(Undo_Pixel_TAG)));
  old_payload[0] = {&other, 0, 1, 0xFF, {}};
  ASSERT_EQ(Undo_Save_Command(0, old_payload, "older"), 1);
  g_answer = 0;
  ASSERT_EQ(Undo_Pixel_Start_TAG(), 1);
  // Painting runs to the end: after Continue the records are dropped, yet each call still answers
  // 1.
  EXPECT_EQ(Paint(0, 70000), 70000);
  EXPECT_EQ(g_asked, 1);
  EXPECT_TRUE(sink.contains(2, "would be too big! (> 1 Mb)"));
  EXPECT_TRUE(sink.contains(2, "We will not keep it."));
  EXPECT_EQ(Undo_Pixel_Stop_TAG(), nullptr);
  // The older command goes too, not just the recording that was too big.
  EXPECT_EQ(Undo_State().held, 0);
}

TEST_F(Undo_Overflow, ContinueWithARaisedLimitGoesOn) {
  g_answer = 0;
  g_raise_to = &undo_size;
  g_raise_value = 2 * 1048576;
  ASSERT_EQ(Undo_Pixel_Start_TAG(), 1);
  std::vector<std::uint8_t> big(140000, 0);
  int asked_at = -1;
  // Here i is also the number of records already made, so asked_at gives how many fitted.
  for (int i = 0; i < 140000; ++i) {
    const int before = g_asked;
    ASSERT_EQ(Undo_Pixel_Record_TAG(&big[i], 0, 1), 1);
    if (g_asked != before && asked_at < 0) asked_at = i;
  }
  EXPECT_EQ(asked_at, 65537);
  // 2 MiB is 131,072 records, and again one more is taken. The second answer sets the same limit
  // once more, which makes no room, so the recording is dropped and no third question follows.
  EXPECT_EQ(g_asked, 2);  // once more at the new limit (131,073 records)
  Undo_Pixel_TAG* payload = Undo_Pixel_Stop_TAG();
  EXPECT_EQ(payload, nullptr);  // the second Continue found no room: dropped
}

TEST_F(Undo_Overflow, AlwaysContinueDoesNotAsk) {
  Undo_Overflow_Always_Set(1);
  ASSERT_EQ(Undo_Pixel_Start_TAG(), 1);
  EXPECT_EQ(Paint(0, 70000), 70000);
  EXPECT_EQ(g_asked, 0);
  // The result is that of a Continue without room: the painting is complete but cannot be undone.
  EXPECT_EQ(Undo_Pixel_Stop_TAG(), nullptr);
}

}  // namespace
