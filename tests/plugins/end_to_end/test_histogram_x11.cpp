// The histogram by hand: the real program on its own X server with the demo
// series, the histogram tool opened by the line "main: tool" typed into the
// console. Its panel plots the series' histogram, whose table (written by
// the "Histogram: write" line) holds the bone peak at high HU apart from the
// soft tissues; "Blow" opens the enlarged "Histogram Graph" window, and a
// rectangle dragged over its plot zooms in. Screenshots of each step are
// kept in the build folder (test-artefacts/histogram/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/plugins/end_to_end/demo_home.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/xvfb.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

constexpr std::uint32_t Yellow = 0xFFFF00;  // the histogram's outline and curve
constexpr int Panel_Min_Height = 120;

int Count(const Picture& p, std::uint32_t colour, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x) n += p.At(x, y) == colour ? 1 : 0;
  return n;
}

// The table's rows: grey value to count.
std::map<int, long> Rows(const std::string& path) {
  std::map<int, long> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    int value = 0;
    long count = 0;
    char sep = 0;
    if (std::sscanf(line.c_str(), "%d%c%ld", &value, &sep, &count) == 3 && sep == '\t') rows[value] = count;
  }
  return rows;
}

class Histogram_X11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (xvfb_.display().empty() || !session_.Open())
      GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
    std::filesystem::create_directories(Artefacts());
    const std::string home =
        x11_session::Demo_Home(dir_.dir(), "echo: metrics $INTERFACE_SPACE_DIM $INTERFACE_CURSOR_DIM\n");
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(session_.Start(std::string(VORLAN_PLUGIN_BIN) + "vorlan_main", {"-t", "1"}, {home}, Log_Path()))
        << session_.why();
    ASSERT_NE(session_.Find("Window 1", 60), Window{0}) << Log();
    ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), phantom::Size{}.nz)) << Log();
    ASSERT_TRUE(x11_session::Read_Metrics(Log_Path(), &space_, &cursor_)) << Log();
    ASSERT_NE(x11_session::Console_Focused(session_), Window{0}) << Log();
    session_.Type("main: tool \"2D Histogram\"", true);
    const Window tools = session_.Find("Vorlan-5 Tool Controls", 30);
    ASSERT_NE(tools, Window{0}) << Log();
    ASSERT_TRUE(x11_session::Wait_For(
        [&] {
          for (Window panel : session_.Children(tools)) {
            int px = 0, py = 0, width = 0, height = 0;
            if (session_.Viewable(panel) && session_.Geometry(panel, &px, &py, &width, &height) &&
                height > Panel_Min_Height)
              panel_ = panel;
          }
          return panel_ != 0;
        },
        60))
        << Log();
  }

  void TearDown() override {
    session_.Stop();
    x11_session::Keep_Log(Log_Path(), Artefacts());
  }

  static std::string Artefacts() { return std::string(VORLAN_TEST_ARTEFACTS) + "histogram/"; }
  std::string Log_Path() const { return dir_.dir() + "program.log"; }
  std::string Log() const { return x11_session::Log_Tail(Log_Path()); }

  template <class Ready>
  Picture Shown(Window w, const char* name, Ready ready) {
    Picture p;
    EXPECT_TRUE(session_.Wait_Stable(w, ready, 60, &p, 0.6)) << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }

  testkit::Xvfb_Server xvfb_{"1600x1400x24"};
  testkit::Temp_Dir dir_;
  x11_session::Session session_;
  Window panel_ = 0;
  int space_ = 0, cursor_ = 0;
};

TEST_F(Histogram_X11, PanelShowsTheBonePeakAndTheEnlargedWindowZooms) {
  const Picture panel =
      Shown(panel_, "panel", [](const Picture& p) { return Count(p, Yellow, 0, p.width, 0, p.height) > 20; });
  EXPECT_GT(Count(panel, Yellow, 0, panel.width, 0, panel.height), 20);

  // The table of the same histogram: the bone voxels stand apart from the
  // soft tissues, beyond the gap between them.
  const std::string table = dir_.dir() + "table.txt";
  session_.Type("Histogram: write \"" + table + "\"", true);
  ASSERT_TRUE(x11_session::Wait_For([&] { return Rows(table).size() > 100; }, 60)) << Log();
  const std::map<int, long> rows = Rows(table);
  long bone = 0, gap = 0, top_bone = 0;
  for (const auto& [value, count] : rows) {
    if (value >= phantom::Bone_Min_HU - phantom::Noise_HU) bone += count, top_bone = std::max(top_bone, count);
    if (value > phantom::Soft_Max_HU + phantom::Noise_HU && value < phantom::Bone_Min_HU - phantom::Noise_HU)
      gap += count;
  }
  EXPECT_GT(bone, 20) << "no bone in the histogram";
  EXPECT_EQ(gap, 0) << "counts between the soft tissues and the bone";
  EXPECT_GT(top_bone, 0);

  // "Blow": the button at the panel's right end, over the plot's height.
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(panel_, &x, &y, &w, &h));
  session_.Click(x + w - space_ - cursor_ / 2 - 1, y + h / 2 + space_);
  const Window blow = session_.Find("Histogram Graph", 30);
  ASSERT_NE(blow, Window{0}) << Log();
  const Picture before =
      Shown(blow, "blow_before", [](const Picture& p) { return Count(p, Yellow, 0, p.width, 0, p.height) > 100; });
  const int shown_before = Count(before, Yellow, 0, before.width, 0, before.height);

  // A rectangle dragged over the low counts around 0 HU (fat and soft
  // tissue) zooms in on them: the curve there grows wider and taller.
  ASSERT_TRUE(session_.Geometry(blow, &x, &y, &w, &h));
  session_.Move(x + w * 45 / 100, y + h * 35 / 100);
  session_.Button(1, true);
  session_.Move(x + w * 6 / 10, y + h * 45 / 100);
  session_.Move(x + w * 7 / 10, y + h * 55 / 100);
  session_.Button(1, false);
  const Picture after = Shown(blow, "blow_zoomed", [&](const Picture& p) {
    return p.Count_Differences(before) > 1000 && Count(p, Yellow, 0, p.width, 0, p.height) > 100;
  });
  EXPECT_GT(after.Count_Differences(before), 1000);
  EXPECT_NE(Count(after, Yellow, 0, after.width, 0, after.height), shown_before);
}

}  // namespace
