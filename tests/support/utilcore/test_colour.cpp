/*
 * Checks the conversion between RGB and hue, lightness and saturation in both directions. Pure
 * colours fix the hue scale first, then a grid of 11 × 11 × 11 colours goes through RGB_to_HLS and
 * back through HLS_to_RGB. The remaining tests cover greys, where hue has no meaning, inputs
 * outside the range and null outputs.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "support/utilcore/colour.h"

namespace {

TEST(Colour, PrimariesHaveTheirHues) {
  const struct {
    float r, g, b, hue;
  } cases[] = {{1, 0, 0, 0.0f}, {0, 1, 0, 1.0f / 3}, {0, 0, 1, 2.0f / 3}, {1, 1, 0, 1.0f / 6}};
  for (const auto& c : cases) {
    // Starting at -1, outside the results expected, an output left unwritten fails the check.
    float h = -1, l = -1, s = -1;
    RGB_to_HLS(c.r, c.g, c.b, &h, &l, &s);
    EXPECT_NEAR(h, c.hue, 1e-6);
    EXPECT_NEAR(l, 0.5f, 1e-6);
    EXPECT_NEAR(s, 1.0f, 1e-6);
  }
}

TEST(Colour, RoundTripsOverAGrid) {
  for (int i = 0; i <= 10; ++i) {
    for (int j = 0; j <= 10; ++j) {
      for (int k = 0; k <= 10; ++k) {
        float r = i / 10.0f, g = j / 10.0f, b = k / 10.0f;
        float h, l, s, r2, g2, b2;
        RGB_to_HLS(r, g, b, &h, &l, &s);
        ASSERT_GE(h, 0.0f);
        // Hue is a fraction of a full turn, so 1 would be red again; the range stops short of it.
        ASSERT_LT(h, 1.0f);
        HLS_to_RGB(h, l, s, &r2, &g2, &b2);
        ASSERT_NEAR(r2, r, 1e-5) << r << " " << g << " " << b;
        ASSERT_NEAR(g2, g, 1e-5) << r << " " << g << " " << b;
        ASSERT_NEAR(b2, b, 1e-5) << r << " " << g << " " << b;
      }
    }
  }
}

TEST(Colour, GreyHasNoSaturationAndAnyHueGivesTheGrey) {
  float h = -1, l = -1, s = -1;
  RGB_to_HLS(0.3f, 0.3f, 0.3f, &h, &l, &s);
  EXPECT_FLOAT_EQ(s, 0.0f);
  EXPECT_FLOAT_EQ(h, 0.0f);
  EXPECT_FLOAT_EQ(l, 0.3f);
  for (float hue : {0.0f, 0.4f, 0.9f}) {
    float r, g, b;
    HLS_to_RGB(hue, 0.7f, 0.0f, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.7f);
    EXPECT_FLOAT_EQ(g, 0.7f);
    EXPECT_FLOAT_EQ(b, 0.7f);
  }
}

TEST(Colour, OutOfRangeInputsStayInRangeAndNullOutputsAreSkipped) {
  float r, g, b;
  HLS_to_RGB(1.0f, 2.0f, -1.0f, &r, &g, &b);  // hue 1 wraps to red, lightness clamps to 1
  EXPECT_FLOAT_EQ(r, 1.0f);
  HLS_to_RGB(std::nanf(""), 0.5f, 1.0f, &r, &g, &b);  // NaN hue counts as 0: red
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(g, 0.0f);
  HLS_to_RGB(0.5f, 0.5f, 0.5f, nullptr, nullptr, nullptr);
  RGB_to_HLS(0.5f, 0.2f, 0.1f, nullptr, nullptr, nullptr);
}

}  // namespace
