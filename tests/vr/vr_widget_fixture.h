// A headset panel with its GL context current, the messages captured and
// traces on, for the tests of the headset widgets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/utilcore/trace_scope.h"
#include "tests/testkit/capture_sink.h"
#include "tests/vr/vr_gl_panel.h"
#include "vr/lib/widgets/vr_tools.h"

namespace vrtest {

// Puts a widget at panel position (x, y), w by h, with its bevel.
inline void Place(VR_Tools& t, int x, int y, int w, int h, int bevel) {
  t.X = static_cast<std::int16_t>(x);
  t.Y = static_cast<std::int16_t>(y);
  t.W = static_cast<std::int16_t>(w);
  t.H = static_cast<std::int16_t>(h);
  t.Bevel = static_cast<std::int16_t>(bevel);
}


class Widget_Test : public ::testing::Test {
 protected:
  static constexpr int Width = 420, Height = 320;
  void SetUp() override {
    ASSERT_TRUE(panel.ok()) << "no headless GL context";
    panel.Clear();
  }
  // Whether some trace line is exactly `text`.
  bool Traced(const std::string& text) const {
    for (const auto& m : sink.messages())
      if (m.level == 11 && m.text == text) return true;
    return false;
  }

  // First, so that the widgets a test declares go before the context.
  Gl_Panel panel{Width, Height};
  Thread_Trace_Levels traces{11, 0};
  testkit::Capture_Sink sink;
};

}  // namespace vrtest
