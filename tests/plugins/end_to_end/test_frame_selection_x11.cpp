// The frame selection tool by hand: the real program on its own X server
// with the demo series, the tool opened by the line "main: tool" typed into
// the console. A click on a row of its list chooses that object and
// its subtree alone, a Shift-click chooses the range from there, and the
// green check marks follow on screen. Screenshots of each step are kept in
// the build folder (test-artefacts/frame_selection/).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_home.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/xvfb.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

// Names not chosen are written in pure blue; a chosen object carries the
// green check mark of the icon set, (40, 190, 60) as the kit blends an
// opaque icon pixel (255 × value / 256).
constexpr std::uint32_t Name_Blue = 0x0000FF;
constexpr std::uint32_t Check_Green = 0x27BD3B;
constexpr int Row = 18;

class Frame_Selection_X11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (xvfb_.display().empty() || !session_.Open())
      GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
    std::filesystem::create_directories(Artefacts());
    const std::string home = x11_session::Demo_Home(dir_.dir(), "");
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(session_.Start(std::string(VORLAN_PLUGIN_BIN) + "vorlan_main", {"-t", "1"}, {home}, Log_Path()))
        << session_.why();
    ASSERT_NE(session_.Find("Window 1", 60), Window{0}) << Log();
    ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), phantom::Size{}.nz)) << Log();
    ASSERT_NE(x11_session::Console_Focused(session_), Window{0}) << Log();
    session_.Type("main: tool \"Frame Selection\"", true);
    const Window tools = session_.Find("Vorlan-5 Tool Controls", 30);
    ASSERT_NE(tools, Window{0}) << Log();
    // The one panel shown in the tool window is the tool's.
    std::string seen;  // the panels' sizes, for a failure's message
    ASSERT_TRUE(x11_session::Wait_For(
        [&] {
          seen.clear();
          for (Window panel : session_.Children(tools)) {
            int px = 0, py = 0, width = 0, height = 0;
            const bool viewable = session_.Viewable(panel);
            if (session_.Geometry(panel, &px, &py, &width, &height))
              seen += std::to_string(viewable) + ":" + std::to_string(width) + "x" + std::to_string(height) + " ";
            if (viewable && height > 10 * Row) panel_ = panel;
          }
          return panel_ != 0;
        },
        60))
        << seen << "\n" << Log();
  }

  void TearDown() override {
    session_.Stop();
    x11_session::Keep_Log(Log_Path(), Artefacts());
  }

  static std::string Artefacts() { return std::string(VORLAN_TEST_ARTEFACTS) + "frame_selection/"; }
  std::string Log_Path() const { return dir_.dir() + "program.log"; }
  std::string Log() const { return x11_session::Log_Tail(Log_Path()); }

  template <class Ready>
  Picture Shown(const char* name, Ready ready) {
    Picture p;
    EXPECT_TRUE(session_.Wait_Stable(panel_, ready, 60, &p, 0.6)) << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }

  // The top of the list's first row: the highest line with a blue name in
  // the middle of the panel (leads and the bars' outlines lie elsewhere).
  static int First_Row_Top(const Picture& p) {
    for (int y = 0; y < p.height; ++y)
      for (int x = p.width / 4; x < 2 * p.width / 3; ++x)
        if (p.At(x, y) == Name_Blue) return y;
    return -1;
  }
  // Rows (from the first row's top) that show a green check.
  static std::vector<int> Checked_Rows(const Picture& p, int top) {
    std::vector<int> rows;
    for (int y = top; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (p.At(x, y) == Check_Green) {
          const int r = (y - top) / Row;
          if (rows.empty() || rows.back() != r) rows.push_back(r);
          break;
        }
    return rows;
  }
  // A click in the middle of row r, away from the leads, with a modifier
  // key held when one is named.
  void Click_Row(int top, int r, const char* key = nullptr) {
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(session_.Geometry(panel_, &x, &y, &w, &h));
    if (key != nullptr) session_.Key(key, true);
    session_.Click(x + w / 2, y + top + 4 + Row * r);
    if (key != nullptr) session_.Key(key, false);
  }

  testkit::Xvfb_Server xvfb_{"1600x1400x24"};
  testkit::Temp_Dir dir_;
  x11_session::Session session_;
  Window panel_ = 0;
};

TEST_F(Frame_Selection_X11, ClickCtrlClickAndShiftClickChooseRowsOfTheList) {
  // Root, study, series and the collapsed acquisition holding every slice.
  const Picture before = Shown("before", [](const Picture& p) { return First_Row_Top(p) >= 0; });
  const int top = First_Row_Top(before);
  ASSERT_GE(top, 0);
  const std::vector<int> all = {0, 1, 2, 3};

  // The acquisition alone: its slices are all there is, so every row
  // above it shows its whole content chosen.
  Click_Row(top, 3);
  const Picture one = Shown("click", [&](const Picture& p) { return Checked_Rows(p, top) == all; });
  EXPECT_EQ(Checked_Rows(one, top), all);
  EXPECT_NE(Checked_Rows(before, top), all);

  // Ctrl toggles it off again, keeping nothing.
  Click_Row(top, 3, "Control_L");
  const Picture none = Shown("ctrl_click", [&](const Picture& p) { return Checked_Rows(p, top).empty(); });
  EXPECT_TRUE(Checked_Rows(none, top).empty());

  // Shift from there to the study: the range in list order, subtrees with it.
  Click_Row(top, 1, "Shift_L");
  const Picture range = Shown("shift_click", [&](const Picture& p) { return Checked_Rows(p, top) == all; });
  EXPECT_EQ(Checked_Rows(range, top), all);
}

}  // namespace
