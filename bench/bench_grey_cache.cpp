// The grey cache of one 512 × 512 frame filled from its record, with study,
// series and acquisition levels between the frame and the root: the per-pixel
// walk that asks up the tree for every pixel against the row-wise fill the
// cache uses, in the same run.
#include <benchmark/benchmark.h>

#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "core/model/frame_grey_fill.h"
#include "core/model/root_2d.h"
#include "tests/core/model/model_world.h"

namespace {

struct Three_Levels {
  explicit Three_Levels(int side) {
    Vorlan_2D_File* file = world.Open("/bench/slice.dcm", coretest::Make_List({coretest::Make_Record(side, side)}));
    world.root = new Vorlan_2D_Root();
    Vorlan_2D* parent = world.root;
    for (std::uint16_t level : {CLASS_2D_STUDY, CLASS_2D_SERIES, CLASS_2D_ACQUISITION}) {
      auto* node = new Vorlan_2D();
      node->Class_A_Set(level);
      parent->Child_Add(node);
      parent = node;
    }
    if (Class_Frame_Insert(parent, file, 0, 0, 0) == 1) frame = static_cast<Vorlan_2D_Frame*>(parent->Child_At(0));
  }
  coretest::Model_World world;
  Vorlan_2D_Frame* frame = nullptr;
};

// The cache as the program fills it (plan, then rows).
void BM_Grey_Cache_Fill(benchmark::State& state) {
  const int side = int(state.range(0));
  Three_Levels tree(side);
  if (tree.frame == nullptr) {
    state.SkipWithError("no frame");
    return;
  }
  for (auto _ : state) {
    tree.frame->Work_GLI = nullptr;
    float** rows = tree.frame->Work_GLI_Load();
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(side) * side);
}
BENCHMARK(BM_Grey_Cache_Fill)->Arg(512)->Unit(benchmark::kMillisecond);

// The same rows by the per-pixel walk up the tree.
void BM_Grey_Cache_Fill_Walk(benchmark::State& state) {
  const int side = int(state.range(0));
  Three_Levels tree(side);
  float** rows = tree.frame != nullptr ? tree.frame->Work_GLI_Load() : nullptr;
  if (rows == nullptr) {
    state.SkipWithError("no frame");
    return;
  }
  tree.frame->Work_GLI = nullptr;  // the walk must not answer from the cache it fills
  for (auto _ : state) {
    Frame_Grey_Fill_Walk(tree.frame, rows);
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(side) * side);
}
BENCHMARK(BM_Grey_Cache_Fill_Walk)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
