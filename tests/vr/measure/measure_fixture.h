// Shared pieces of the measuring-tool tests: a headless panel with its GL
// context current (tools render their texts as they are made), the
// messages captured with traces on, rays, scene and pose matrices, and the
// controller drag of one handle as the volume mode does it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/trace_scope.h"
#include "support/utilcore/vector4.h"
#include "tests/testkit/capture_sink.h"
#include "tests/vr/vr_gl_panel.h"
#include "vr/lib/measure/vr_measures.h"

namespace measuretest {

inline Matrix_4x4 Moved(float x, float y, float z) {
  Matrix_4x4 m;
  (void)m.translate(x, y, z, COMBINE_REPLACE);
  return m;
}

// The scene matrix of a scene measured in millimetres at its real size:
// 1,000 scene units to the metre of the room.
inline Matrix_4x4 Millimetre_Scene() {
  Matrix_4x4 m;
  (void)m.scale(0.001, 0.001, 0.001, COMBINE_REPLACE);
  return m;
}

// Where a handle point of the tool is in the room.
inline Vector_4 In_Room(const VR_Measures& t, const Vector_4& p) { return p.transform(t.Placement * t.Scene_Follow); }

// Drags handle `k` of a picked tool so that it lands on `target` (room), as
// the mode does: it fills the grab fields at the press, then hands the
// controller pose (here a pure translation from an identity pose) to Action.
inline int Drag_Handle(VR_Measures& t, int k, const Vector_4& target) {
  t.Flags = static_cast<std::uint16_t>(t.Flags | VR_MEASURE_PICKED);
  t.Selected = static_cast<std::uint8_t>(k);
  t.Grab_Placement = t.Placement;
  t.Grab_Pose_Inverse.init();
  t.Grab_Point = t.Points[k];
  const Vector_4 from = In_Room(t, t.Points[k]);
  Matrix_4x4 pose = Moved(target.x - from.x, target.y - from.y, target.z - from.z);
  return t.Action(&pose, Vector_4(), Vector_4(), 1, 0.0f, 0.0f);
}

inline bool Finite(const Matrix_4x4& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(m[r][c])) return false;
  return true;
}

// A panel 1,000 pixels to the metre, traces on, messages captured.
class Measure_Test : public ::testing::Test {
 protected:
  static constexpr int Width = 840, Height = 640;
  void SetUp() override {
    ASSERT_TRUE(panel.ok()) << "no headless GL context";
    panel.Clear(0.3f);
  }
  vrtest::Gl_Panel panel{Width, Height};
  Thread_Trace_Levels traces{14, 0};
  testkit::Capture_Sink sink;
};

}  // namespace measuretest
