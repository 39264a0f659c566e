// The grey cache of one 512 × 512 frame filled from its record, with study,
// series and acquisition levels between the frame and the root: every pixel
// read asks up the tree.
#include <benchmark/benchmark.h>

#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "core/model/root_2d.h"
#include "tests/core/model/model_world.h"

namespace {

void BM_Grey_Cache_Fill(benchmark::State& state) {
  const int side = int(state.range(0));
  coretest::Model_World world;
  Vorlan_2D_File* file = world.Open("/bench/slice.dcm", coretest::Make_List({coretest::Make_Record(side, side)}));
  world.root = new Vorlan_2D_Root();
  Vorlan_2D* parent = world.root;
  for (std::uint16_t level : {CLASS_2D_STUDY, CLASS_2D_SERIES, CLASS_2D_ACQUISITION}) {
    auto* node = new Vorlan_2D();
    node->Class_A_Set(level);
    parent->Child_Add(node);
    parent = node;
  }
  if (Class_Frame_Insert(parent, file, 0, 0, 0) != 1) {
    state.SkipWithError("no frame");
    return;
  }
  auto* frame = static_cast<Vorlan_2D_Frame*>(parent->Child_At(0));
  for (auto _ : state) {
    float** rows = frame->Work_GLI_Load();
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(side) * side);
}
BENCHMARK(BM_Grey_Cache_Fill)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
