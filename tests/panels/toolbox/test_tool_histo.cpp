// The histogram panel over three synthetic frames in a headless window:
// the merged histogram of the selected frames painted with its outline and
// TAG band, bars that grow as the scale falls but never leave the plot, the
// XOR cursor line at the value under the mouse (none on a missing value),
// the table of the selected frames, Write and Fit refused before any
// histogram, 33 bands refused, and "Blow" opening the one enlarged window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/model/flag_words.h"
#include "core/view/vorlan_window.h"
#include "panels/toolbox/histo_blow.h"
#include "panels/toolbox/histo_paint.h"
#include "panels/toolbox/tool_histo.h"
#include "tests/core/model/frame_cache_fixture.h"
#include "tests/testkit/temp_dir.h"
#include "tests/widgets/tools_fixture.h"

namespace {

constexpr std::uint32_t Tool_Histo_Yellow = Tools_Rgb(255, 255, 0);
// XOR with White inverts a pixel and a second XOR restores it, which is how the cursor test
// recognises a line that is drawn and then erased.
constexpr std::uint32_t White = Tools_Rgb(255, 255, 255);
constexpr std::uint32_t Tool_Histo_Black = 0;
constexpr int Band_Tag = 3;

// Replaces a frame's GLI_Get_Fct and returns 2^31 at whatever point is asked for, the value for
// which Cursor must draw no line.
float Missing_Value(Vorlan_2D*, Kest_Image*, Vector_4*) { return 2147483648.0f; }

// Three 8x8 slices with known values, of which only 0 and 1 are selected in the current window. A
// merged histogram therefore holds 64 + 32 + 32 = 128 pixels, and a count at 40 would reveal that
// the unselected slice leaked in.
class Histo_Panel : public wtest::Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    // Slice 0: every pixel 10; slice 1: half 20, half 30; slice 2: 40.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        w_.Pixel(x, y, 0) = 10;
        w_.Pixel(x, y, 1) = y < 4 ? 20 : 30;
        w_.Pixel(x, y, 2) = 40;
      }
    for (Vorlan_2D_Frame* f : w_.frames) {
      f->GLI_Min = 0.0f;
      f->GLI_Max = 63.0f;
      f->Pix_Units = strdup("HU");
    }
    w_.world.windows[0] = &window_;
    w_.world.window_nb = 1;
    w_.world.window_cur = &window_;
    Select(0);
    Select(1);
    // The variables are registered by address, so a test changes a setting by assigning the
    // member, and the bin count chosen by Compute comes back in bins_nb_.
    w_.world.vars.Add("$GLI_COLOR_COMPONENT", &component_);
    w_.world.vars.Add("$GLI_HISTO_BINS_NB", &bins_nb_);
    w_.world.vars.Add("$REGIONAL_SEPARATOR", &separator_);
    w_.world.vars.Add("$MOUSE_FRM", &mouse_);
    // The label tables hold 16-bit channels whose high byte is the drawn one: 0xC800 is painted as
    // 0xC8.
    w_.red[Band_Tag] = 0x1000;
    w_.green[Band_Tag] = 0xC800;
    w_.blue[Band_Tag] = 0x6400;
    Panel_Area(area_);
  }
  void TearDown() override {
    // The enlarged window is shared by all panels, so it is closed before the base fixture is torn
    // down and cannot reach the next test.
    Histo_Blow_Close();
    Widget_Test::TearDown();
  }

  void Select(int i) { w_.frames[std::size_t(i)]->Flag_Set_On(0x10, &window_, FLAG_SELECTED); }
  // A failed ASSERT here leaves only this helper, not the calling test. Any histogram to be
  // painted must be computed first.
  void Lay_Out(Tool_Histo& panel) {
    ASSERT_EQ(panel.Resize(area_, metrics_), 1);
    panel.Draw();
  }
  // Left pixel of the bin holding `value`. The inner width, without borders and a one-pixel margin
  // on each side, is shared among the bins and the result truncated: with W = 260, b = 2 and 127
  // bins, each bin is 254 / 127 = 2 pixels wide, so bin 10 starts at X + 3 + 20. The cursor test
  // compares this exactly, so the rounding matters.
  int Bin_X(const Tool_Histo& p, double value) const {
    const Histogram_Head* h = p.Histogram();
    const int b = p.frame.Border_Width();
    return p.frame.X + b + 1 + int(float(p.frame.W - 2 * b - 2) / float(h->bin_nb) * float(Histo_Grey_Bin(*h, value)));
  }
  // Tool_Histo_Yellow pixels of the plot above a fraction of its height.
  int Yellow_Above(const Tool_Histo& p, double fraction) const {
    const int b = p.frame.Border_Width(), y0 = p.frame.Y + b + 1, u = p.frame.H - 2 * b - 2;
    return Count(Tool_Histo_Yellow, p.frame.X, p.frame.X + p.frame.W, y0 + int(fraction * u), Height - 1);
  }

  coretest::Frame_World w_{8, 8, 3};
  Vorlan_Window window_;
  std::uint8_t component_ = 4;
  std::uint16_t bins_nb_ = 0;
  char separator_ = '\0';
  Point_2D mouse_;
  Boxs area_;
  Histo_Metrics metrics_;
};

TEST_F(Histo_Panel, PaintsTheMergedHistogramOfTheSelectedFramesWithItsBand) {
  Tool_Histo panel;
  ASSERT_EQ(panel.Compute(), 1);
  const Histogram_Head* h = panel.Histogram();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(bins_nb_, h->bin_nb);
  EXPECT_EQ(h->main[Histo_Grey_Bin(*h, 10.0)], 64u);
  EXPECT_EQ(h->main[Histo_Grey_Bin(*h, 20.0)], 32u);
  EXPECT_EQ(h->main[Histo_Grey_Bin(*h, 30.0)], 32u);
  EXPECT_EQ(h->main[Histo_Grey_Bin(*h, 40.0)], 0u);  // frame 2 is not selected
  EXPECT_STREQ(panel.x_title, "Pixel Intensity");
  EXPECT_STREQ(panel.y_title, "Nb of Pixels");
  EXPECT_STREQ(panel.x_unit, "HU");

  // The band from 18 to 32 takes in 20 and 30 but neither 10 nor 40, which gives columns to check
  // inside and outside it.
  ASSERT_EQ(panel.Set(1, Band_Tag, 18.0, 32.0), 1);
  Lay_Out(panel);
  const int b = panel.frame.Border_Width(), y0 = panel.frame.Y + b + 1, u = panel.frame.H - 2 * b - 2;
  // The bin of 10 reaches the top of the plot; nothing stands over 40.
  EXPECT_GT(Count(Tool_Histo_Yellow, Bin_X(panel, 10.0) - 2, Bin_X(panel, 10.0) + 1, y0 + u - 3, y0 + u), 0);
  EXPECT_EQ(Count(Tool_Histo_Yellow, Bin_X(panel, 40.0) - 1, Bin_X(panel, 40.0) + 2, y0 + 3, y0 + u), 0);
  // The band: the TAG colour under the bars of 20 and 30, the stipple over them.
  const std::uint32_t tag = Histo_Tag_Colour(Band_Tag);
  EXPECT_EQ(tag, Tools_Rgb(0x10, 0xC8, 0x64));
  const int mid = Bin_X(panel, 25.0);
  // The bins of 20 and 30 hold half the peak count, so their tops lie near u / 2; the samples stay
  // a few rows clear of that height on both sides.
  EXPECT_GT(Count(tag, mid - 3, mid + 3, y0 + 2, y0 + u / 2 - 2), 20);
  EXPECT_GT(Count(tag, mid - 3, mid + 3, y0 + u / 2 + 3, y0 + u), 10);
  EXPECT_GT(Count(Tool_Histo_Black, mid - 3, mid + 3, y0 + u / 2 + 3, y0 + u), 10);
  EXPECT_EQ(Count(tag, Bin_X(panel, 40.0), Bin_X(panel, 40.0) + 2, y0, y0 + u), 0);
}

TEST_F(Histo_Panel, BarsGrowAsTheScaleFallsAndNeverLeaveThePlot) {
  Tool_Histo panel;
  ASSERT_EQ(panel.Compute(), 1);
  Lay_Out(panel);
  // Only the bin of 10 gets this high at first, as the bins of 20 and 30 stop near half the
  // height.
  const int high_at_one = Yellow_Above(panel, 0.75);
  EXPECT_GT(high_at_one, 0);  // the bin of 10
  float s = panel.scale.Value;
  // The steps add up to 1, 11 and 51 notches, and the scale must still fall strictly at the last
  // one.
  for (int steps : {1, 10, 40}) {
    ASSERT_EQ(panel.Scroll(-steps), 1);  // the wheel back lowers s
    EXPECT_LT(panel.scale.Value, s);
    s = panel.scale.Value;
    const int b = panel.frame.Border_Width();
    // Counts from the top border up to the window's edge, where a bar that was not clipped would
    // show.
    EXPECT_EQ(Count(Tool_Histo_Yellow, panel.frame.X, panel.frame.X + panel.frame.W, panel.frame.Y + panel.frame.H - b,
                    Height - 1),
              0);
  }
  EXPECT_LT(s, 0.5f);
  EXPECT_GT(Yellow_Above(panel, 0.75), high_at_one);  // 20 and 30 reach the top too
}

TEST_F(Histo_Panel, CursorLineAtTheValueUnderTheMouseAndNoneOnAMissingValue) {
  Tool_Histo panel;
  ASSERT_EQ(panel.Compute(), 1);
  Lay_Out(panel);
  Vorlan_2D_Frame* f = w_.frames[1];
  w_.world.frame_ovr = f;
  mouse_.x = 2.0f;
  mouse_.y = 6.0f;  // a pixel of 30
  const int x = Bin_X(panel, 30.0), mid = panel.frame.Y + panel.frame.H / 2;
  // Sampled before any line exists, so it serves as reference both for the inverted pixel and for
  // the erased one.
  const std::uint32_t before = Pixel(x, mid);
  ASSERT_EQ(panel.Cursor(), 1);
  EXPECT_EQ(panel.cursor_x, x);
  EXPECT_EQ(Pixel(x, mid), before ^ White);
  f->GLI_Get_Fct = Missing_Value;
  // Still returns 1, since the old line has to be removed; cursor_x of -1 records that no line is
  // on screen.
  EXPECT_EQ(panel.Cursor(), 1);
  EXPECT_EQ(panel.cursor_x, -1);
  EXPECT_EQ(Pixel(x, mid), before);  // erased, none drawn
  w_.world.frame_ovr = nullptr;
  EXPECT_EQ(panel.Cursor(), 0);
}

TEST_F(Histo_Panel, TableOfTheSelectedFramesWithTheirPeaks) {
  testkit::Temp_Dir dir;
  const std::string path = dir.dir() + "histogram.csv";
  separator_ = ';';
  Tool_Histo panel;
  ASSERT_EQ(panel.Compute(), 1);
  ASSERT_EQ(panel.Fit(), 1);
  ASSERT_EQ(panel.Write(path.c_str()), 1);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(s.rfind("sep=;\n=========== Histogram information (2 frames out of 3) =========\n\nGLI Value;Nb of pixels\n",
                    0),
            0u)
      << s;
  EXPECT_NE(s.find("\n10;64\n"), std::string::npos) << s;
  // The fit may succeed without finding a peak, so the heading is required only when there is one.
  if (panel.fit.peak_nb > 0) {
    EXPECT_NE(s.find("Gausian peaks"), std::string::npos);
  }
  // The selection grows without a new Compute, yet the heading must count three frames and drop
  // the "out of" part. A null separator falls back to a tab.
  Select(2);
  separator_ = '\0';
  ASSERT_EQ(panel.Write(path.c_str()), 1);
  std::ifstream again(path);
  std::string line;
  std::getline(again, line);
  EXPECT_EQ(line, "sep=\t");
  std::getline(again, line);
  EXPECT_EQ(line, "=========== Histogram information (3 frames) =========");
}

TEST_F(Histo_Panel, WriteAndFitBeforeAnyHistogramAreRefusedAndBandsAreBounded) {
  testkit::Temp_Dir dir;
  const std::string path = dir.dir() + "none.csv";
  Tool_Histo panel;
  EXPECT_EQ(panel.Fit(), 0);
  EXPECT_EQ(panel.Write(path.c_str()), 0);
  // A refused Write must not leave even an empty file behind.
  EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr);
  w_.world.window_cur = nullptr;
  EXPECT_EQ(panel.Compute(), 0);
  EXPECT_EQ(panel.Write(path.c_str()), 0);
  EXPECT_EQ(panel.Paint(), 0);
  EXPECT_EQ(panel.Cursor(), 0);

  ASSERT_EQ(panel.Set(1, 5, 10.0, 20.0), 1);
  // The refused call must leave the band set just before untouched: count, label and end.
  EXPECT_EQ(panel.Set(33, 1, 0.0, 1.0), 0);
  EXPECT_EQ(panel.band_nb, 1);
  EXPECT_EQ(panel.band_tag[0], 5);
  EXPECT_FLOAT_EQ(panel.band_end[0], 20.0f);
}

TEST_F(Histo_Panel, BlowOpensOneEnlargedWindowAndItsClosingResetsTheButton) {
  Tool_Histo panel, other;
  ASSERT_EQ(panel.Compute(), 1);
  Lay_Out(panel);
  EXPECT_EQ(panel.blow.Value, 0);
  // Click receives only the button state, so the position comes from the cursor. It stays here for
  // the later clicks, which work because every panel is laid out in the same area.
  Cursor_At(panel.blow.X + panel.blow.W / 2, panel.blow.Y + panel.blow.H / 2);
  ASSERT_EQ(panel.Click(Mouse_Press | Mouse_Left), 1);
  const Win_Handle blow = Histo_Blow_Window();
  ASSERT_NE(blow, nullptr);
  EXPECT_EQ(Histo_Blow_Panel(), &panel);
  EXPECT_EQ(panel.blow.Value, 1);
  // Another panel's "Blow" shows the same window, which keeps its panel.
  ASSERT_EQ(other.Resize(area_, metrics_), 1);
  ASSERT_EQ(other.Click(Mouse_Press | Mouse_Left), 1);
  EXPECT_EQ(Histo_Blow_Window(), blow);
  EXPECT_EQ(Histo_Blow_Panel(), &panel);
  EXPECT_EQ(panel.Click(0), 0);

  ASSERT_EQ(Win_Post_Message(blow, WM_CLOSE, 0, 0), 1);
  // The close message is only queued by the post; the window goes away once the messages are
  // pumped.
  Pump();
  EXPECT_EQ(Histo_Blow_Window(), nullptr);
  EXPECT_EQ(panel.blow.Value, 0);
  {
    // Destroyed while its enlarged window is open; a window that outlived it would keep a pointer
    // to a dead panel.
    Tool_Histo passing;
    ASSERT_EQ(passing.Resize(area_, metrics_), 1);
    ASSERT_EQ(passing.Click(Mouse_Press | Mouse_Left), 1);
    EXPECT_NE(Histo_Blow_Window(), nullptr);
  }
  EXPECT_EQ(Histo_Blow_Window(), nullptr);  // the panel's end closed it
}

}  // namespace
