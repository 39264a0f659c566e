// Per-window words: modes, filters and window arguments.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tree_fixture.h"

using coretest::Model_Env;
using coretest::Tree;

namespace {

// Sets, clears and toggles bits in the words that a tree object keeps per window, then reads them
// back. A mode value picks the objects a call reaches (the object itself, its subtree or its
// parents) and may add a filter, while the window argument picks the slots: one window, a code, or
// null for the listed ones. The tests usually write with a wide mode and read with a narrow one,
// or the reverse, to show exactly where a bit landed. The fixture gives three windows and a tree
// of one study, two series and four frames.
class Flag_Words_Test : public ::testing::Test {
 protected:
  Model_Env env{3};
  Tree t{1, 2, 2};
};

// A worker sets bits of a word while another thread sets and clears a bit
// of its own in the same word: no change is lost.
TEST_F(Flag_Words_Test, BitsChangedFromTwoThreadsAreAllKept) {
  Vorlan_2D* f = t.frames[0];
  Vorlan_Window* w = env.Window(0);
  // The two masks share no bit, so a missing bit can only come from one thread writing back an old
  // copy of the whole word.
  constexpr std::uint64_t kOther = 1ull << 63, kMine = 0xFFFFFFFFull;
  std::atomic<bool> done{false};
  std::atomic<int> started{0};
  std::thread other([&] {
    while (!done.load(std::memory_order_relaxed)) {
      f->Update_A_Set_On(FLAG_MODE_SELF, w, kOther);
      f->Update_A_Set_Off(FLAG_MODE_SELF, w, kOther);
      // Stored after a first set and clear, so the rounds below begin only once the other thread
      // is working on the word. Relaxed order is enough because no other data is handed over
      // through it.
      started.store(1, std::memory_order_relaxed);
    }
  });
  while (started.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
  int lost = 0;
  for (int round = 0; round < 20000; ++round) {
    f->Update_A_Set_Off(FLAG_MODE_SELF, w, kMine);
    // One call per bit gives 32 separate updates a round, each a chance to collide with the other
    // thread.
    for (int bit = 0; bit < 32; ++bit) f->Update_A_Set_On(FLAG_MODE_SELF, w, 1ull << bit);
    // The mask leaves out bit 63, which may be on or off at this moment. A round counts once,
    // however many bits are missing.
    if (f->Update_A_Get_Bit(FLAG_MODE_SELF, w, kMine) != kMine) ++lost;
  }
  // Must come before the join, or the other thread would loop for ever.
  done = true;
  other.join();
  EXPECT_EQ(lost, 0);
}

TEST_F(Flag_Words_Test, NullWindowReachesEveryListedWindow) {
  Vorlan_2D* f = t.frames[0];
  f->Flag_Set_On(FLAG_MODE_SELF, nullptr, FLAG_SELECTED);
  for (int w = 0; w < 3; ++w) EXPECT_EQ(f->Flag_Get_Bit(FLAG_MODE_SELF, env.Window(w), FLAG_SELECTED), FLAG_SELECTED);
  EXPECT_EQ(f->Flag_Get_Bit(FLAG_MODE_SELF, nullptr, FLAG_SELECTED), FLAG_SELECTED);
  EXPECT_EQ(f->Words(WORD_FLAG)[3] & FLAG_SELECTED, 0u);  // not a listed window
}

TEST_F(Flag_Words_Test, CodeEightIsSlotZero) {
  Vorlan_2D* f = t.frames[1];
  f->Flag_Set_On(FLAG_MODE_SELF, Window_Code(WINDOW_CODE_NONE), 0x10000);
  EXPECT_EQ(f->Flag_Get_Bit(FLAG_MODE_SELF, env.Window(0), 0x10000), 0x10000u);
  EXPECT_EQ(f->Flag_Get_Bit(FLAG_MODE_SELF, env.Window(1), 0x10000), 0u);
}

TEST_F(Flag_Words_Test, CodeFourIsTheCurrentWindowElseSlotZero) {
  Vorlan_2D* f = t.frames[2];
  f->Update_A_Set_On(FLAG_MODE_SELF, Window_Code(WINDOW_CODE_CURRENT), 0x1);
  EXPECT_EQ(f->Update_A_Get_Bit(FLAG_MODE_SELF, env.Window(0), 0x1), 0x1u);
  env.Set_Current(env.Window(2));
  f->Update_A_Set_On(FLAG_MODE_SELF, Window_Code(WINDOW_CODE_CURRENT), 0x2);
  // Reading with 0x3 also shows that the earlier bit 0x1 went to slot 0 and not to this window.
  EXPECT_EQ(f->Update_A_Get_Bit(FLAG_MODE_SELF, env.Window(2), 0x3), 0x2u);
}

TEST_F(Flag_Words_Test, FilteredSubtreeStopsAtTheFirstObjectThatFails) {
  Vorlan_Window* w = env.Window(1);
  // Everything selected except the second series; its frames are selected.
  t.root->Flag_Set_On(0x30, w, FLAG_SELECTED);
  // Only the series loses the flag; frames 2 and 3 below it stay selected, so they could be left
  // out only because the walk stops above them.
  t.series[1]->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_SELECTED);
  t.root->Update_A_Set_On(0x31, w, 0x1000000);
  EXPECT_EQ(t.frames[0]->Update_A_Get_Bit(FLAG_MODE_SELF, w, ~0ull), 0x1000000u);
  EXPECT_EQ(t.frames[1]->Update_A_Get_Bit(FLAG_MODE_SELF, w, ~0ull), 0x1000000u);
  // Mode 0x30 reads the series and its frames without a filter, so 0 means that none of the three
  // was written.
  EXPECT_EQ(t.series[1]->Update_A_Get_Bit(0x30, w, ~0ull), 0u);
  EXPECT_EQ(t.root->Update_A_Get_Bit(0x31, w, ~0ull), 0x1000000u);
  // With the root not selected nothing changes.
  t.root->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_SELECTED);
  t.root->Update_B_Set_On(0x31, w, 0x4);
  // Read without the filter: with 0x31 the unselected root would end the walk and give 0 whatever
  // had been written.
  EXPECT_EQ(t.root->Update_B_Get_Bit(0x30, w, ~0ull), 0u);
}

TEST_F(Flag_Words_Test, ParentsChainMarksEveryAncestor) {
  Vorlan_Window* w = env.Window(0);
  t.frames[3]->Flag_Set_On(0x50, w, FLAG_CURRENT);
  for (Vorlan_2D* n : {static_cast<Vorlan_2D*>(t.frames[3]), static_cast<Vorlan_2D*>(t.series[1]),
                       static_cast<Vorlan_2D*>(t.studies[0]), static_cast<Vorlan_2D*>(t.root)}) {
    EXPECT_EQ(n->Flag_Get_Bit(FLAG_MODE_SELF, w, FLAG_CURRENT), FLAG_CURRENT) << n->Name_Get();
  }
  EXPECT_EQ(t.frames[2]->Flag_Get_Bit(FLAG_MODE_SELF, w, FLAG_CURRENT), 0u);
  EXPECT_EQ(t.series[0]->Flag_Get_Bit(FLAG_MODE_SELF, w, FLAG_CURRENT), 0u);
  // 0x40 alone tests the parents without the object itself.
  t.frames[2]->Flag_Set_On(FLAG_MODE_SELF, w, 0x8000);
  // Both bits are asked for, but 0x8000 is set on the frame alone and FLAG_CURRENT also on its
  // parents, so only the latter comes back.
  EXPECT_EQ(t.frames[2]->Flag_Get_Bit(0x40, w, 0x8000 | FLAG_CURRENT), FLAG_CURRENT);
  // Filter 4 on the parent chain: the walk stops below the first parent
  // that is not on the current path.
  t.series[0]->Redraw_Set_On(0x54, w, 0x200);
  // Series 0 is itself off the current path, so nothing is written, although the study and the
  // root above it would pass.
  EXPECT_EQ(t.root->Redraw_Get_Bit(0x30, w, 0x200), 0u);
}

TEST_F(Flag_Words_Test, ToggleTwiceRestoresAndMaskZeroFindsNothing) {
  Vorlan_2D* f = t.frames[0];
  const std::uint64_t before = f->Flag_Get_Bit(FLAG_MODE_SELF, env.Window(1), ~0ull);
  f->Flag_Toggle(FLAG_MODE_SELF, env.Window(1), 0xF0F0);
  EXPECT_NE(f->Flag_Get_Bit(FLAG_MODE_SELF, env.Window(1), ~0ull), before);
  f->Flag_Toggle(FLAG_MODE_SELF, env.Window(1), 0xF0F0);
  EXPECT_EQ(f->Flag_Get_Bit(FLAG_MODE_SELF, env.Window(1), ~0ull), before);
  EXPECT_EQ(f->Flag_Get_Bit(0x30, nullptr, 0), 0u);
}

TEST_F(Flag_Words_Test, NoWindowsMeansNothing) {
  env.Set_Count(0);
  t.root->Flag_Set_On(0x30, nullptr, 0x8);
  EXPECT_EQ(t.root->Flag_Get_Bit(0x30, nullptr, 0x8), 0u);
  env.Set_Count(3);
  // Asked again with three windows listed, to show that the first call wrote nothing, not merely
  // that the read had no window to look at.
  EXPECT_EQ(t.root->Flag_Get_Bit(0x30, nullptr, 0x8), 0u);
}

TEST_F(Flag_Words_Test, NoWindowFiltersLookAtEverySlot) {
  // Selected only in window 2: a filtered change without a window still
  // passes the filter and writes slot 0.
  t.frames[0]->Flag_Set_On(FLAG_MODE_SELF, env.Window(2), FLAG_SELECTED);
  t.frames[0]->Redraw_Set_On(0x11, Window_Code(WINDOW_CODE_NONE), 0x800);
  EXPECT_EQ(t.frames[0]->Redraw_Get_Bit(FLAG_MODE_SELF, env.Window(0), 0x800), 0x800u);
  // Frame 1 is selected in no window, so the same call must be stopped by the filter.
  t.frames[1]->Redraw_Set_On(0x11, Window_Code(WINDOW_CODE_NONE), 0x800);
  EXPECT_EQ(t.frames[1]->Redraw_Get_Bit(FLAG_MODE_SELF, env.Window(0), 0x800), 0u);
}

}  // namespace
