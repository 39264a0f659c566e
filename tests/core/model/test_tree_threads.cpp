// A branch is removed and added again on one thread while another walks the
// tree's frames; both keep to the rule that a walk and a change of the tree
// happen inside "Critical_Region". Meant for the ThreadSanitizer build.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/model/broadcast.h"
#include "core/model/critical_region.h"
#include "core/model/model_stage.h"
#include "tree_fixture.h"

using coretest::Model_Env;
using coretest::Node;
using coretest::Tree;

namespace {

TEST(Tree_Threads, RemovingABranchWhileAnotherThreadWalksIsSerialised) {
  Model_Env env{2};
  Tree t{2, 2, 3};
  env.Set_Root(t.root);
  Access_Create();
  Broadcast_Reset();
  Model_Stage_Install();

  constexpr int kRounds = 200;
  std::atomic<bool> done{false};
  std::atomic<int> walks{0};
  std::thread walker([&] {
    while (!done.load()) {
      Access_Guard region("walker");
      ASSERT_TRUE(region.owns());
      const std::uint16_t slot = Iterator_Init("walker", nullptr);
      ASSERT_NE(slot, 0);
      int frames = 0;
      while (Vorlan_2D* f = Iterator_Class_2D(slot, CLASS_2D_FRAME, nullptr, 0)) {
        frames += f->Update_A_Get_Bit(FLAG_MODE_SELF, Window_Code(WINDOW_CODE_NONE), ~0ull) != 0 ? 1 : 0;
        frames += f->Name_Get()[0] != '\0' ? 1 : 0;
      }
      Iterator_End(slot);
      EXPECT_GT(frames, 0);
      ++walks;
    }
  });

  Vorlan_2D* study = t.studies[1];
  for (int round = 0; round < kRounds; ++round) {
    Access_Guard region("closer");
    ASSERT_TRUE(region.owns());
    // Take every frame of the second study away: the series and the study
    // go with the last one.
    while (study->Child_Get_Nb() > 0) {
      Vorlan_2D* series = study->Child_At(0);
      const bool last_series = study->Child_Get_Nb() == 1;
      while (series->Child_Get_Nb() > 1) delete series->Child_Remove(0);
      delete series->Child_Remove(0);
      if (last_series) break;
    }
    // Build it again and tell the frames.
    auto* again = new Node(CLASS_2D_STUDY, "again");
    ASSERT_EQ(t.root->Child_Add(again), 1);
    for (int s = 0; s < 2; ++s) {
      auto* series = new Node(CLASS_2D_SERIES, "series");
      ASSERT_EQ(again->Child_Add(series), 1);
      for (int f = 0; f < 3; ++f) ASSERT_EQ(series->Child_Add(new Node(CLASS_2D_FRAME, "frame")), 1);
    }
    study = again;
    ASSERT_EQ(Fct_Update(UPDATE_DATA_GLI, Broadcast_Target::None(), nullptr, nullptr), 1);
  }
  // The rounds can end before the walker was first scheduled; the check
  // below is about serialisation, so let it walk at least once.
  while (walks.load() == 0) std::this_thread::yield();
  done = true;
  walker.join();
  EXPECT_EQ(t.root->Child_Get_Nb(), 2);
  EXPECT_GT(walks.load(), 0);
  Broadcast_Stage_Set(Broadcast_Stage{});
  Access_Cleanup();
}

}  // namespace
