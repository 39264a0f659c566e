// The undo ring: bounded history, forks, a full ring that was undone, ids,
// enable counts, texts, capacity changes, payload sizes and forgotten memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/model/critical_region.h"
#include "core/model/module_tables.h"
#include "core/model/undo_lock.h"
#include "core/model/undo_pixel.h"
#include "core/model/undo_ring.h"
#include "tests/core/model/fake_variables.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Fixture for the ring itself, with 20 slots unless a test changes undo_nb. Save_Step makes
// commands that really change label, so a test can follow undo and redo by its value. Save_Plain
// makes commands that can be told apart by text alone.
class Undo_Ring : public ::testing::Test {
 protected:
  void SetUp() override {
    vars.Add("$UNDO_NB", &undo_nb);
    vars.Add("$COMPUTER_TIMEOUT", &timeout);
    Access_Create();
    Undo_Create();
    ASSERT_EQ(Undo_Resize(), 1);
    ASSERT_EQ(Undo_Reset(), 1);
  }
  void TearDown() override {
    Undo_Cleanup();
    Access_Cleanup();
  }

  // Saves one label command: the byte goes from `from` to `to`.
  int Save_Step(std::uint8_t from, std::uint8_t to) {
    // Two zeroed records: the first is filled in, and the second keeps its null address and so
    // ends the list.
    auto* payload = static_cast<Undo_Pixel_TAG*>(std::calloc(2, sizeof(Undo_Pixel_TAG)));
    payload[0].address = &label;
    payload[0].old_label = from;
    payload[0].new_label = to;
    payload[0].mask = 0xFF;
    label = to;
    const int saved = Undo_Save_Command(UNDO_KIND_PIXEL_TAG, payload, "step %d", to);
    // A saved payload belongs to the ring; a refused one is still the caller's to free.
    if (saved == 0) std::free(payload);
    return saved;
  }
  // Saves a command of a kind nothing applies.
  int Save_Plain(const char* text) {
    void* payload = std::malloc(4);
    // The text goes in through "%s", so a percent sign in it is not read as a format.
    const int saved = Undo_Save_Command(9, payload, "%s", text);
    if (saved == 0) std::free(payload);
    return saved;
  }

  coretest::Fake_Variables vars;
  std::uint16_t undo_nb = 20;
  std::uint32_t timeout = 30;
  std::uint8_t label = 0;
};

TEST_F(Undo_Ring, KeepsTheNewestTwentyOfTwentyFive) {
  for (int k = 1; k <= 25; ++k) ASSERT_EQ(Save_Step(k - 1, k), 1);
  const Undo_Ring_State s = Undo_State();
  EXPECT_EQ(s.held, 20);
  EXPECT_EQ(Undo_Undo_Enable(), 20);
  for (int k = 0; k < 20; ++k) ASSERT_EQ(Undo_Undo_Command(), 1) << k;
  // Commands 6 to 25 remain, and the oldest of them went from 5 to 6, so undoing all twenty stops
  // at 5.
  EXPECT_EQ(label, 5);  // the first five commands were dropped
  EXPECT_EQ(Undo_Undo_Command(), 0);
  EXPECT_EQ(label, 5);
  for (int k = 0; k < 20; ++k) ASSERT_EQ(Undo_Redo_Command(), 1);
  EXPECT_EQ(label, 25);
  EXPECT_EQ(Undo_Redo_Command(), 0);
}

TEST_F(Undo_Ring, SaveAfterUndoDropsTheRedoPart) {
  for (int k = 1; k <= 3; ++k) Save_Step(k - 1, k);
  Undo_Undo_Command();
  Undo_Undo_Command();
  EXPECT_EQ(Undo_Redo_Enable(), 2);
  EXPECT_EQ(Undo_Undo_Enable(), 1);
  // Two of three commands were undone, so label is 1 again. The save replaces those two, leaving
  // the first command and the new one.
  Save_Step(label, 9);
  EXPECT_EQ(Undo_Redo_Command(), 0);
  EXPECT_EQ(Undo_State().held, 2);
}

TEST_F(Undo_Ring, FullRingAllUndoneStartsAgainInSlotZero) {
  for (int k = 1; k <= 20; ++k) Save_Step(k - 1, k);
  for (int k = 0; k < 20; ++k) Undo_Undo_Command();
  // With all twenty commands undone, none lies before the cursor, so the save drops the whole ring
  // and the new command takes slot 0.
  ASSERT_EQ(Save_Plain("new"), 1);
  const Undo_Ring_State s = Undo_State();
  EXPECT_EQ(s.held, 1);
  EXPECT_EQ(s.first, 0);
  EXPECT_EQ(s.cursor, 1);
  ASSERT_NE(Undo_Slot(0), nullptr);
  EXPECT_STREQ(Undo_Slot(0)->text, "new");
  EXPECT_EQ(Undo_Slot(1), nullptr);
}

TEST_F(Undo_Ring, IdsContinueAcrossReset) {
  Save_Plain("a");
  const std::uint32_t first = Undo_Slot(0)->id;
  Save_Plain("b");
  Undo_Reset();
  Save_Plain("c");
  // b used first + 1, so c gets first + 2 although the reset put it in slot 0 again.
  EXPECT_EQ(Undo_Slot(0)->id, first + 2);
}

TEST_F(Undo_Ring, TextsAndQueries) {
  // A command keeps the module that was current when it was saved, and the queries below compare
  // against that.
  Vorlan_Module_Cur = 7;
  Save_Plain("seven");
  Vorlan_Module_Cur = 8;
  Save_Plain("eight");
  EXPECT_STREQ(Undo_String_Command(0), "seven");
  EXPECT_STREQ(Undo_String_Command(1), "eight");
  // An index with no command gives a single space, not null.
  EXPECT_STREQ(Undo_String_Command(5), " ");
  EXPECT_EQ(Undo_Querry_Next_Undo(8, 0), 1);
  // The return of 0 means nothing was applied, but the cursor still moved back: the next undo now
  // belongs to module 7.
  EXPECT_EQ(Undo_Undo_Command(), 0);  // kind 9 applies nothing
  EXPECT_EQ(Undo_Querry_Next_Undo(8, 0), 0);
  EXPECT_EQ(Undo_Querry_Next_Undo(7, 0), 1);
  Vorlan_Module_Cur = 0xFFFFFFFFu;
}

TEST_F(Undo_Ring, CapacityChanges) {
  Save_Plain("kept");
  // Resizing to the same capacity keeps the commands. A real change, as below, empties the ring.
  EXPECT_EQ(Undo_Resize(), 1);
  EXPECT_EQ(Undo_State().held, 1);
  undo_nb = 50;
  EXPECT_EQ(Undo_Resize(), 1);
  // A capacity above 40 is cut to 40, and the variable itself is rewritten.
  EXPECT_EQ(undo_nb, 40);
  EXPECT_EQ(Undo_State().held, 0);
  // A change nobody announced: the next save lays the ring out again first.
  for (int k = 0; k < 5; ++k) Save_Plain("x");
  undo_nb = 3;
  // Once the variable differs from the ring's layout there is nothing to undo, even before a save
  // lays the ring out again.
  EXPECT_EQ(Undo_Undo_Enable(), 0);
  Save_Plain("y");
  const Undo_Ring_State s = Undo_State();
  EXPECT_EQ(s.capacity, 3);
  EXPECT_EQ(s.held, 1);
  for (int k = 0; k < 6; ++k) Save_Plain("z");
  // Seven commands have gone into three slots since the new layout, so the newest three are left.
  EXPECT_EQ(Undo_State().held, 3);
}

TEST_F(Undo_Ring, CapacityZeroRefusesSaves) {
  undo_nb = 0;
  EXPECT_EQ(Undo_Test(), 0);
  void* payload = std::malloc(4);
  EXPECT_EQ(Undo_Save_Command(0, payload, "off"), 0);
  std::free(payload);  // still the caller's
  EXPECT_EQ(Undo_Undo_Command(), 0);
  EXPECT_EQ(Undo_Redo_Command(), 0);
  EXPECT_EQ(Undo_Undo_Enable(), 0);
}

TEST_F(Undo_Ring, PayloadSizes) {
  Undo_Pixel_TAG tag[4] = {};
  std::uint8_t bytes[3];
  for (int i = 0; i < 3; ++i) tag[i].address = &bytes[i];
  EXPECT_EQ(Undo_TAG_Size(tag), 48u);
  // The sizes follow from the 3 in the first word: 36 is already more than the array's own 28
  // bytes.
  std::uint32_t cuda[7] = {3};
  EXPECT_EQ(Undo_Cuda_TAG_Size(cuda), 24u);
  EXPECT_EQ(Undo_Cuda_GLI_Size(cuda), 36u);
  EXPECT_EQ(Undo_TAG_Size(nullptr), 0u);
  Undo_Datas data{};
  EXPECT_EQ(Undo_Pixel_Size(&data), 0u);
  Save_Step(0, 1);
  Save_Step(1, 2);
  // Two commands of one 16-byte record each, without their closing records.
  EXPECT_EQ(Undo_Memory(), 32);
}

TEST_F(Undo_Ring, ForgettingRecordedMemoryEmptiesTheRing) {
  Save_Step(0, 1);
  std::uint8_t other[16];
  EXPECT_EQ(Undo_Forget_Memory(other, sizeof other), 0);
  EXPECT_EQ(Undo_State().held, 1);
  // One recorded address inside the given range is enough to empty the ring; the range before it
  // touched none and changed nothing.
  EXPECT_EQ(Undo_Forget_Memory(&label, 1), 1);
  EXPECT_EQ(Undo_State().held, 0);
  EXPECT_EQ(Undo_Undo_Command(), 0);
}

TEST_F(Undo_Ring, ClosedFileDropsPixelCommandsEvenWhileTheMutexIsBusy) {
  Save_Step(0, 1);
  // Handshake between the threads: 1 says the holder has the mutex, 2 tells it to let go. The
  // sleeping loops wait for these values, so Undo_Forget_Pixels is sure to meet a busy mutex.
  std::atomic<int> phase{0};
  std::thread holder([&] {
    ASSERT_EQ(Undo_Mutex().Lock(Os_Infinite), 1);
    phase = 1;
    while (phase.load() != 2) Os_Sleep(1);
    Undo_Mutex().Unlock();
  });
  while (phase.load() != 1) Os_Sleep(1);
  EXPECT_EQ(Undo_Forget_Pixels(), 0);  // busy: left for the next operation
  phase = 2;
  holder.join();
  // The postponed drop happens first here, so there is nothing left to undo and label keeps its 1.
  EXPECT_EQ(Undo_Undo_Command(), 0);
  EXPECT_EQ(label, 1);
  EXPECT_EQ(Undo_State().held, 0);
  Save_Plain("plain");
  EXPECT_EQ(Undo_Forget_Pixels(), 0);  // nothing of pixels held
  EXPECT_EQ(Undo_State().held, 1);
}

// The fatal path leaves every hold of the undo mutex its thread has (the
// scopes that took them never end): another thread takes it at once.
TEST_F(Undo_Ring, LeaveAllGivesTheMutexUpAtOnce) {
  ASSERT_EQ(Undo_Mutex().Lock(Os_Infinite), 1);
  // The same thread may lock again. Undo_Mutex_Held tells whether it holds the mutex, not how
  // often; the count of 2 comes from Undo_Mutex_Leave_All.
  ASSERT_EQ(Undo_Mutex().Lock(Os_Infinite), 1);
  EXPECT_EQ(Undo_Mutex_Held(), 1);
  EXPECT_EQ(Undo_Mutex_Leave_All(), 2);
  EXPECT_EQ(Undo_Mutex_Held(), 0);
  EXPECT_EQ(Undo_Mutex_Leave_All(), 0);
  int taken = 0;
  std::thread other([&] {
    // Tried from another thread, because this one could lock again even if a hold were left. A
    // timeout of 0 means it must succeed without waiting.
    taken = Undo_Mutex().Lock(0);
    if (taken == 1) Undo_Mutex().Unlock();
  });
  other.join();
  EXPECT_EQ(taken, 1);
}

TEST_F(Undo_Ring, StoolListsNewestFirst) {
  testkit::Capture_Sink sink;
  Save_Plain("old");
  Save_Plain("new");
  Undo_Stool_Command(2);
  const auto m = sink.messages();
  // The last three messages are read by counting back from the end, which would wrap around below
  // zero on a shorter list.
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[m.size() - 3].text, "Script: Nb_Undo_Data = 2");
  EXPECT_EQ(m[m.size() - 2].text, "Script[1] = new");
  EXPECT_EQ(m[m.size() - 1].text, "Script[0] = old");
}

}  // namespace

namespace {

// The reason handed out by Test_Hold while an edit is pending; null means undo and redo are free
// to act.
const char* hold_text = nullptr;
const char* Test_Hold() { return hold_text; }

// An edit still to be recorded (a headset stroke its worker has yet to
// brush) holds undo and redo: they are refused with the holder's reason as
// a warning and change nothing; once it is recorded they act.
TEST_F(Undo_Ring, AnEditStillToBeRecordedHoldsUndoAndRedo) {
  testkit::Capture_Sink sink;
  ASSERT_EQ(Save_Step(0, 1), 1);
  ASSERT_EQ(Save_Step(1, 2), 1);
  // One step back leaves one command to undo and one to redo, so the hold is tested in both
  // directions.
  ASSERT_EQ(Undo_Undo_Command(), 1);
  Undo_Hold_Install(&Test_Hold);
  hold_text = "Undo: an edit is still to be recorded";
  EXPECT_EQ(Undo_Undo_Command(), 0);
  EXPECT_EQ(Undo_Redo_Command(), 0);
  EXPECT_EQ(label, 1) << "nothing undone or redone while held";
  // A hold refuses the action but leaves the counts as they were.
  EXPECT_EQ(Undo_Undo_Enable(), 1);
  EXPECT_EQ(Undo_Redo_Enable(), 1);
  EXPECT_TRUE(sink.contains(Level_Warning, "Undo: an edit is still to be recorded"));
  hold_text = nullptr;
  EXPECT_EQ(Undo_Redo_Command(), 1);
  EXPECT_EQ(label, 2);
  // The hook outlives the test, so it is taken out here; the undo that follows shows that the ring
  // works without one.
  Undo_Hold_Install(nullptr);
  EXPECT_EQ(Undo_Undo_Command(), 1);
  EXPECT_EQ(label, 1);
}

}  // namespace
