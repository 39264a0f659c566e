// Touch controller states that both headset backends are checked against:
// what the runtime holds, and what ovr_GetInputState must answer.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/headset/headset.h"

namespace headset_test {

// The initialisers in Touch_Cases are positional, so reordering these members or those of
// Headset_Input changes what each row means.
struct Touch_Case {
  const char* why;
  Headset_Input input;  // held by the runtime, and expected back
};

// The OpenXR test scripts row i for runtime frame i + 1 and plays the rows in one session, so "A
// and X" (row 1) is held at frame 2.
inline std::vector<Touch_Case> Touch_Cases() {
  // Pairs go left hand first, and the last value is the connected controllers: 0x3 both, 0x1 left
  // only, 0x0 none.
  return {
      {"nothing pressed, both controllers connected", {0, {0, 0}, {0, 0}, {{0, 0}, {0, 0}}, 0x3}},
      {"A and X", {0x1 | 0x100, {0, 0}, {0, 0}, {{0, 0}, {0, 0}}, 0x3}},
      {"B, Y and both stick presses", {0x2 | 0x200 | 0x4 | 0x400, {0, 0}, {0, 0}, {{0, 0}, {0, 0}}, 0x3}},
      {"the left menu button", {0x100000, {0, 0}, {0, 0}, {{0, 0}, {0, 0}}, 0x3}},
      {"index and hand triggers", {0, {0.25f, 1.0f}, {0.5f, 0.0f}, {{0, 0}, {0, 0}}, 0x3}},
      {"both sticks", {0, {0, 0}, {0, 0}, {{-1.0f, 0.5f}, {0.25f, -0.75f}}, 0x3}},
      {"the left controller alone", {0x100, {0.5f, 0}, {0, 0}, {{0.5f, 0}, {0, 0}}, 0x1}},
      {"no controller", {0, {0, 0}, {0, 0}, {{0, 0}, {0, 0}}, 0x0}},
  };
}

// Checks with EXPECT, so one call reports every field that differs; the caller's trace names the
// case.
inline void Expect_Input(const Headset_Input& got, const Headset_Input& want) {
  EXPECT_EQ(got.buttons, want.buttons);
  EXPECT_EQ(got.controller_type, want.controller_type);
  for (int h = 0; h < 2; ++h) {
    SCOPED_TRACE(h == 0 ? "left" : "right");
    // Equal to within four units in the last place, not bit for bit.
    EXPECT_FLOAT_EQ(got.index_trigger[h], want.index_trigger[h]);
    EXPECT_FLOAT_EQ(got.hand_trigger[h], want.hand_trigger[h]);
    EXPECT_FLOAT_EQ(got.thumbstick[h].x, want.thumbstick[h].x);
    EXPECT_FLOAT_EQ(got.thumbstick[h].y, want.thumbstick[h].y);
  }
}

}  // namespace headset_test
