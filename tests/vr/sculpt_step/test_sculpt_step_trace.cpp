// The step's trace while tracing is on: the change count at level 11, a
// line per sub-step at level 13 and the whole call at level 12, in the
// widths the trace readers line up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/testkit/capture_sink.h"
#include "tests/vr/sculpt_step/sculpt_step_world.h"

namespace {

struct Trace_Level_Guard {
  std::int8_t old = Flag_Trace;
  explicit Trace_Level_Guard(std::int8_t level) { Flag_Trace = level; }
  ~Trace_Level_Guard() { Flag_Trace = old; }
};

// True when a message of `level` is `label` padded to `width`, then the
// milliseconds as "%7.2f ms".
bool Trace_Line_Found(const testkit::Capture_Sink& sink, int level, const std::string& label, int width) {
  for (const testkit::Message& m : sink.messages()) {
    if (m.level != level || m.text.size() != std::size_t(width) + 11 || m.text.compare(0, label.size(), label) != 0)
      continue;
    float ms = -1.0f;
    if (std::sscanf(m.text.c_str() + width, " %f ms", &ms) == 1 && ms >= 0.0f) return true;
  }
  return false;
}

TEST(Sculpt_Step_Trace, AnEditTracesItsCountItsStepsAndItsTotal) {
  vrsculpt::Step_World world(16);
  world.mode = 2;
  testkit::Capture_Sink sink;
  const Trace_Level_Guard tracing(2);
  ASSERT_NE(Cuda_VR_Edit(vrsculpt::Sphere_Tool(3, 8.5f, 8.5f, 8.5f), VR_SHAPE_SPHERE, VR_EDIT_PAINT), nullptr);
  EXPECT_TRUE(sink.contains(Level_Trace, "Edit: 123 voxels"));
  for (const char* step : {"Cuda_VR_Edit (cuda_mask)", "Cuda_VR_Edit (mark)", "Cuda_VR_Edit (edit)",
                           "Cuda_VR_Edit (Scan)", "Cuda_VR_Edit (end)"})
    EXPECT_TRUE(Trace_Line_Found(sink, Level_Trace_2, step, 36)) << step;
  EXPECT_TRUE(Trace_Line_Found(sink, Level_Trace_1, "Cuda_VR_Edit (total)", 40));
}

TEST(Sculpt_Step_Trace, AnEditThatChangedNothingSaysSo) {
  vrsculpt::Step_World world(16, 0x04);
  world.mode = 2;
  testkit::Capture_Sink sink;
  const Trace_Level_Guard tracing(2);
  EXPECT_EQ(Cuda_VR_Edit(vrsculpt::Sphere_Tool(3, 8.5f, 8.5f, 8.5f), VR_SHAPE_SPHERE, VR_EDIT_PAINT), nullptr);
  EXPECT_TRUE(sink.contains(Level_Trace, "Edit: 0 voxels"));
  EXPECT_TRUE(Trace_Line_Found(sink, Level_Trace_2, "Cuda_VR_Edit (no changes)", 36));
}

}  // namespace
