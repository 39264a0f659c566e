// The histogram panel's bin and pixel maths: the shown array, bar heights
// (never above the plot, none for a top count of 0), band bins and the bin
// under the cursor.
#include <gtest/gtest.h>

#include <vector>

#include "panels/toolbox/histo_paint.h"

namespace {

TEST(HistoPaint, ShownArrayFallsBackToTotal) {
  std::vector<std::uint32_t> total{1}, red{2}, value{3};
  Histogram_Head h;
  h.main = total.data();
  EXPECT_EQ(Histo_Shown_Array(h, 0), total.data());  // grey: always the total
  h.red = red.data();
  h.maximum = value.data();
  EXPECT_EQ(Histo_Shown_Array(h, 0), value.data());
  EXPECT_EQ(Histo_Shown_Array(h, 1), red.data());
  EXPECT_EQ(Histo_Shown_Array(h, 2), total.data());  // no green array
  EXPECT_EQ(Histo_Shown_Array(h, 4), total.data());
}

TEST(HistoPaint, BarHeights) {
  struct Case {
    int height;
    std::uint32_t max;
    double s;
    std::uint32_t count;
    int bar;
  } cases[] = {
      {100, 200, 1.0, 100, 50}, {100, 200, 1.0, 200, 100}, {100, 200, 0.5, 100, 100},  // taller as s falls
      {100, 200, 0.5, 150, 100},  // never above the plot
      {100, 200, 0.001, 1, 100},  {100, 0, 1.0, 0, 0},    // an empty histogram
      {100, 200, 0.0, 5, 0},      {0, 200, 1.0, 5, 0},    {100, 3, 1.0, 1, 33},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Histo_Bar_Height(c.height, c.max, c.s, c.count), c.bar) << c.max << " s " << c.s << " n " << c.count;
}

TEST(HistoPaint, BandAndCursorBins) {
  std::vector<std::uint32_t> total(10, 1);
  Histogram_Head h;
  h.bin_nb = 10;
  h.start = -100.0f;
  h.bin_width = 20.0f;  // -100..100
  h.main = total.data();
  struct Band {
    float start, end;
    int first, last;
  } bands[] = {{-100.0f, 99.0f, 0, 9}, {-60.0f, -21.0f, 2, 3}, {-500.0f, -300.0f, 0, 0}, {300.0f, 400.0f, 9, 9}};
  for (const Band& b : bands) {
    int first = -1, last = -1;
    ASSERT_EQ(Histo_Band_Bins(h, b.start, b.end, &first, &last), 1);
    EXPECT_EQ(first, b.first) << b.start;
    EXPECT_EQ(last, b.last) << b.end;
  }
  EXPECT_EQ(Histo_Grey_Bin(h, -100.0), 0);
  EXPECT_EQ(Histo_Grey_Bin(h, -61.0), 1);
  EXPECT_EQ(Histo_Grey_Bin(h, -1000.0), 0);
  EXPECT_EQ(Histo_Grey_Bin(h, 1000.0), 9);
  Histogram_Head empty;
  int first = 0, last = 0;
  EXPECT_EQ(Histo_Band_Bins(empty, 0.0f, 1.0f, &first, &last), 0);
  EXPECT_EQ(Histo_Grey_Bin(empty, 5.0), 0);
}

}  // namespace
