// Frame histogram, smoothed values and gradients, against hand-computed
// values. One thread works on one frame at a time (the caches take no lock).
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "frame_cache_fixture.h"

namespace {

using coretest::Frame_World;

std::uint32_t Total(const std::uint32_t* table, int n) { return std::accumulate(table, table + n, 0u); }

TEST(FrameHistogram, TwelveBitCtRangeGivesOneBinPerStep) {
  struct Case {
    std::uint16_t bins_max;
    int bins;
    float width;
  } cases[] = {{4096, 4096, 1.0f}, {1000, 819, 4096.0f / 819.0f}};
  for (const Case& c : cases) {
    Frame_World w;
    w.bins_max = c.bins_max;
    Vorlan_2D_Frame* f = w.frame;
    f->GLI_Min = -1024.0f;
    f->GLI_Max = 3071.0f;
    const Histogram_Head* h = f->Histogram_Compute(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->bin_nb, c.bins);
    EXPECT_FLOAT_EQ(h->start, -1024.0f - 0.4999f);
    EXPECT_FLOAT_EQ(h->bin_width, c.width);
    EXPECT_EQ(h->flags, 0);
    EXPECT_EQ(Total(h->main, h->bin_nb), 12u);  // 4 × 3 pixels, values 0..11
    EXPECT_EQ(h->peak, c.bins == 4096 ? 1u : 5u);
    if (c.bins == 4096) {
      EXPECT_EQ(h->main[1024 + 7], 1u);
    }
    EXPECT_EQ(f->Histogram_Get(), h);
  }
}

TEST(FrameHistogram, EmptyRangeGivesOneBin) {
  Frame_World w;
  w.frame->GLI_Min = w.frame->GLI_Max = 0.0f;
  const Histogram_Head* h = w.frame->Histogram_Compute(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->bin_nb, 1);
  EXPECT_EQ(h->main[0], 12u);
}

TEST(FrameHistogram, LabelCountsOnlyItsPixels) {
  Frame_World w;
  w.frame->GLI_Min = 0.0f;
  w.frame->GLI_Max = 11.0f;
  w.Label(1, 1) = 3;
  w.Label(2, 2) = 3;
  w.Label(0, 0) = 4;
  const Histogram_Head* h = w.frame->Histogram_Compute(3);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Total(h->main, h->bin_nb), 2u);
  EXPECT_EQ(h->main[5], 1u);
  EXPECT_EQ(h->main[10], 1u);
}

TEST(FrameHistogram, ColourFrameKeepsFiveTables) {
  Frame_World w(2, 2, 1, 130);
  auto* bytes = static_cast<std::uint8_t*>(w.record->data);
  bytes[0] = 10, bytes[1] = 20, bytes[2] = 30;
  const Histogram_Head* h = w.frame->Histogram_Compute(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->flags & HISTOGRAM_COLOUR, HISTOGRAM_COLOUR);
  EXPECT_EQ(h->bin_nb, 256);
  EXPECT_EQ(h->red[10], 1u);
  EXPECT_EQ(h->green[20], 1u);
  EXPECT_EQ(h->blue[30], 1u);
  EXPECT_EQ(h->maximum[30], 1u);
  EXPECT_EQ(h->main[18], 1u);  // trunc(0.299·10 + 0.587·20 + 0.114·30)
  EXPECT_EQ(h->main[0], 3u);
  EXPECT_EQ(h->peak, 3u);
}

TEST(FrameFilter, CornerAveragesTheNineNeighboursInside) {
  Frame_World w(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) w.Pixel(x, y) = 0;
  // Weights at the corner: 1000, 778 ×2, 606, 367 ×2, 286 ×2, 135: 4603 in all.
  w.Pixel(0, 0) = 4603;
  w.Pixel(2, 2) = 46030;
  Vector_4 p(0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Frame_Pixel_Filtered(w.frame, &p, w.record), 1000 + 1350);
  // Cached: a changed pixel does not change the answer until UPDATE_DATA_GLI.
  w.Pixel(0, 0) = 0;
  p = Vector_4(0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Frame_Pixel_Filtered(w.frame, &p, w.record), 2350);
}

// A ramp of 10 a column: the filtered values are the ramp itself inside, so
// gx = 2.42 × (30 − 50), gy = gz = 0.
TEST(FrameFilter, GradientOfARamp) {
  Frame_World w(9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) w.Pixel(x, y) = std::uint16_t(10 * x);
  Vector_4 p(4.0f, 4.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Frame_Pixel_Filtered(w.frame, &p, w.record), 40);
  p = Vector_4(4.0f, 4.0f, 0.0f, 0.0f);
  EXPECT_EQ(std::uint32_t(Pixel_Gradient_Compute(w.frame, &p, w.record)), (48u << 16) | (510u << 7) | 63u);
  p = Vector_4(4.0f, 4.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Frame_Gradient_Amp(w.frame, &p, w.record), 48);
  p = Vector_4(4.0f, 4.0f, 0.0f, 0.0f);
  const Vector_4 d = Class_Frame_Gradient_Dir(w.frame, &p, w.record);
  const double a = (510.0 * 360.0 / 511.0 - 180.0) * M_PI / 180.0, e = 63.0 * M_PI / 127.0;
  EXPECT_NEAR(d.x, std::cos(a) * std::sin(e), 1e-6);
  EXPECT_NEAR(d.y, std::sin(a) * std::sin(e), 1e-6);
  EXPECT_NEAR(d.z, std::cos(e), 1e-6);
  EXPECT_EQ(d.w, 0.0f);
}

TEST(FrameFilter, NeighbouringSlicesGiveTheNormalComponent) {
  Frame_World w(5, 5, 3);
  for (int z = 0; z < 3; ++z)
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) w.Pixel(x, y, z) = std::uint16_t(100 * z);
  // The neighbours read their own slices, whatever z the point carries.
  Vector_4 p(2.0f, 2.0f, 0.0f, 0.0f);
  // gz = 0.25 × (200 − 0); straight along the normal: elevation 0, azimuth
  // of (0, 0) 255.
  EXPECT_EQ(std::uint32_t(Pixel_Gradient_Compute(w.frames[1], &p, w.record)), (50u << 16) | (255u << 7));
}

TEST(FrameFilter, MissingCentreStaysMissing) {
  Frame_World w(3, 3);
  w.record->g2.pix_fill = 999;
  w.Pixel(1, 1) = 999;
  Vector_4 p(1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Frame_Pixel_Filtered(w.frame, &p, w.record), -1);
  // Making the gradient rows later keeps the pixel's final state.
  p = Vector_4(1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Frame_Gradient_Amp(w.frame, &p, w.record), -1);
  p = Vector_4(1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Frame_Pixel_Filtered(w.frame, &p, w.record), -1);
  p = Vector_4(1.0f, 1.0f, 0.0f, 0.0f);
  const Vector_4 d = Class_Frame_Gradient_Dir(w.frame, &p, w.record);
  EXPECT_EQ(d.x, 0.0f);
  EXPECT_EQ(d.y, 0.0f);
  EXPECT_EQ(d.z, 0.0f);
  // A frame without siblings has its gradient in the slice plane.
  Vector_4 q(0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Pixel_Gradient_Compute(w.frame, &q, w.record) & 0x7F, 63);
}

}  // namespace
