// A headset panel with its GL context current, the messages captured and
// traces on, for the tests of the headset widgets.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/utilcore/trace_scope.h"
#include "tests/testkit/capture_sink.h"
#include "tests/vr/vr_gl_panel.h"

namespace vrtest {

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
