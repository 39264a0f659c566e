// The dispatch word's table against the dispatcher: every stage row, sent
// alone, runs the stage its row names and nothing else; the rows that run
// no stage of their own do what their meaning says. Recording stand-ins
// take the place of the stages, every volume is present (no stage is added
// for a missing one), and the flag word is what the row's stage needs.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/pipeline_words.h"
#include "gpu/dispatch/update_dispatch.h"
#include "tests/core/gpu_volume/gpu_world.h"

namespace {

std::mutex pipeline_words_log_mutex;
std::vector<std::string> pipeline_words_calls;
Dispatch_Word seen_word;
std::vector<std::pair<Change_Channel, std::uint64_t>> posted;

void Pipeline_Words_Note(const std::string& s) {
  const std::lock_guard<std::mutex> hold(pipeline_words_log_mutex);
  pipeline_words_calls.push_back(s);
}

template <int I>
float Pipeline_Words_Main(Dispatch_Word* word) {
  Pipeline_Words_Note(Cuda_Stage_Get(static_cast<Cuda_Stage>(I)).name);
  seen_word = *word;
  return 0.0f;
}
template <int I>
int Pipeline_Words_Free() {
  Pipeline_Words_Note(std::string("free ") + Cuda_Stage_Get(static_cast<Cuda_Stage>(I)).name);
  return 1;
}
float Pipeline_Words_Mask(int i) {
  Pipeline_Words_Note("mask " + std::to_string(i));
  return 0.0f;
}

template <int... I>
void Pipeline_Words_Install(std::integer_sequence<int, I...>, std::vector<Cuda_Stage_Entry>* saved) {
  ((saved->push_back(Cuda_Stage_Set(static_cast<Cuda_Stage>(I),
                                    {Cuda_Stage_Get(static_cast<Cuda_Stage>(I)).name, Pipeline_Words_Main<I>,
                                     I == static_cast<int>(Cuda_Stage::Mask) ? Pipeline_Words_Mask : nullptr, Pipeline_Words_Free<I>}))),
   ...);
}

// One row of the stage table: its name, bit and the stage it names.
struct Stage_Row {
  const char* name;
  Dispatch_Word bit;
  Cuda_Stage stage;
};
#define VORLAN_TEST_STAGE_ROW(name, bit, stage, meaning) {#name, name, Cuda_Stage::stage},
const Stage_Row stage_rows[] = {VORLAN_DISPATCH_STAGE_BITS(VORLAN_TEST_STAGE_ROW)};
#undef VORLAN_TEST_STAGE_ROW

struct Mode_Row {
  const char* name;
  Dispatch_Word bit;
};
#define VORLAN_TEST_MODE_ROW(name, bit, meaning) {#name, name},
const Mode_Row mode_rows[] = {VORLAN_DISPATCH_MODE_BITS(VORLAN_TEST_MODE_ROW)};
#undef VORLAN_TEST_MODE_ROW

class Pipeline_Words : public ::testing::Test {
 protected:
  Pipeline_Words() {
    w.vars.Add("$CUDA_FLT_GLI", &flt);
    w.vars.Add("$CUDA_DISPLAY", &display);
    w.vars.Add("$CUDA_REFRESH_CAR", &refresh);
    Pipeline_Words_Install(std::make_integer_sequence<int, static_cast<int>(Cuda_Stage::Count)>{}, &saved);
    w.Use_Group();
    w.Car_Volume(2, 2, 2, gputest::Ramp(8), gputest::Bytes(8));
    w.Wrk_Volume(2, 2, 2, gputest::Ramp(8), gputest::Bytes(8));
    flt = w.car_gli;
    Change_Sink sink;
    sink.post = [](Change_Channel channel, std::uint64_t mask) {
      const std::lock_guard<std::mutex> hold(pipeline_words_log_mutex);
      posted.emplace_back(channel, mask);
      return 1;
    };
    Change_Sink_Install(sink);
  }
  ~Pipeline_Words() override {
    Change_Sink_Install(Change_Sink{});
    for (int i = 0; i < static_cast<int>(Cuda_Stage::Count); ++i)
      (void)Cuda_Stage_Set(static_cast<Cuda_Stage>(i), saved[i]);
  }
  void Clear() {
    const std::lock_guard<std::mutex> hold(pipeline_words_log_mutex);
    pipeline_words_calls.clear();
    posted.clear();
    seen_word = Dispatch_Word();
  }
  bool Posted(Change_Channel channel, std::uint64_t bits) {
    const std::lock_guard<std::mutex> hold(pipeline_words_log_mutex);
    for (const auto& p : posted)
      if (p.first == channel && (p.second & bits) == bits) return true;
    return false;
  }

  gputest::Gpu_World w;
  float* flt = nullptr;
  std::uint16_t display = 0;
  Region_3D refresh;
  std::vector<Cuda_Stage_Entry> saved;
};

// The flag word under which a row's stage runs: the light map only with
// its flag, the voxel colours and the slice frames only without theirs.
Cuda_Flag_Word Flag_For(Cuda_Stage stage) {
  return stage == Cuda_Stage::Light ? CUDA_FLAG_LIGHT_MAP : Cuda_Flag_Word();
}

TEST_F(Pipeline_Words, EveryStageRowRunsItsStageAlone) {
  for (const Stage_Row& row : stage_rows) {
    SCOPED_TRACE(row.name);
    Clear();
    w.flag = Flag_For(row.stage);
    EXPECT_EQ(Fct_Cuda_Dispatch(row.bit), 1);
    EXPECT_EQ(pipeline_words_calls, std::vector<std::string>{Cuda_Stage_Get(row.stage).name});
    EXPECT_EQ(seen_word, row.bit);
  }
}

TEST_F(Pipeline_Words, RowsWithoutAStageDoWhatTheySay) {
  for (const Mode_Row& row : mode_rows) {
    SCOPED_TRACE(row.name);
    Clear();
    (void)Fct_Cuda_Dispatch(row.bit | CUDA_UPDATE_CLIP_TAG);
    if (row.bit == CUDA_UPDATE_FREE) {
      EXPECT_EQ(pipeline_words_calls, std::vector<std::string>{"free Cuda_Update_ROI"});
      continue;
    }
    // The stage of the bit sent with it runs, and sees the row's bit.
    EXPECT_EQ(pipeline_words_calls, std::vector<std::string>{"Cuda_Update_ROI"});
    EXPECT_EQ(seen_word, row.bit | CUDA_UPDATE_CLIP_TAG);
    if (row.bit == CUDA_UPDATE_NOTIFY) {
      EXPECT_TRUE(Posted(Change_Channel::Update, UPDATE_PIPELINE_DONE));
    }
    if (row.bit == CUDA_UPDATE_REDRAW) {
      EXPECT_TRUE(Posted(Change_Channel::Redraw, DRAW_3D_SETUP.bits));
    }
  }
}

}  // namespace
