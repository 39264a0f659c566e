// The configuration window by hand: the real program on its own X server
// with the demo series; the File menu's "Config" entry opens the window
// "Vorlanworks Configuration" on top with its pages; a click on the undo
// page's right arrow changes its choice, and "Apply & Save" applies it,
// writes the user configuration script (the file the program read at
// start-up, replaced whole by its header and the pages' lines, the
// start-up script line kept byte for byte) and closes the window.
// Screenshots of the program, the window before and after the click, its
// drivers tab and the program after it closed are kept in the build folder
// (test-artefacts/config_window/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

namespace fs = std::filesystem;
using x11_session::Picture;

constexpr phantom::Size Series{64, 64, 8};
constexpr char Layout[] =
    "window: 1 mode all\necho: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_BIG $INTERFACE_SIZE $UNDO_NB\n";
constexpr char Caption[] = "Vorlanworks Configuration";

class Config_Window_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override { Start_Demo("config_window", Layout, Series); }

  std::string User_Script() const { return dir_.dir() + "home/Kestrovane/vorlan_ini.scp"; }
  bool Listed(Window w) {
    const std::vector<Window> top = session_.Stacking();
    return std::find(top.begin(), top.end(), w) != top.end();
  }
};

TEST_F(Config_Window_X11, TheConfigEntryOpensTheWindowAndApplyAndSaveWritesTheUserScript) {
  if (IsSkipped() || HasFatalFailure()) return;
  int space = 0, big = 0, size = 0, undo = 0;
  const std::string log = x11_session::Read_Text(Log_Path());
  const std::size_t at = log.find("REPORT:  metrics ");
  ASSERT_NE(at, std::string::npos) << Log();
  ASSERT_EQ(std::sscanf(log.c_str() + at, "REPORT:  metrics %d %d %d %d", &space, &big, &size, &undo), 4) << Log();
  const std::string before = x11_session::Read_Text(User_Script());
  const std::size_t startup_at = before.find("read: startup");
  ASSERT_NE(startup_at, std::string::npos);
  const std::string startup_line = before.substr(startup_at, before.find('\n', startup_at) + 1 - startup_at);
  const Window main = x11_session::Top_Level(session_, frame_);
  ASSERT_NE(main, Window{0});
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "before.png");

  // "Config" is the upper of the two entries of the drop-down's lowest
  // group ("Others"), whose buttons start 1.5 spaces above its bottom line.
  int mx = 0, my = 0, mw = 0, mh = 0;
  ASSERT_NE(x11_session::Open_File_Menu(session_, main, 7 * big, &mx, &my, &mw, &mh), Window{0}) << Log();
  const int config_bottom = 1 + big + space * 3 / 2;  // y up from the drop-down's bottom
  session_.Click(mx + mw / 2, my + mh - 1 - (config_bottom + big / 2));

  const Window config = session_.Find(Caption, 60);
  ASSERT_NE(config, Window{0}) << Log();
  int cx = 0, cy = 0, cw = 0, ch = 0;
  ASSERT_TRUE(session_.Geometry(config, &cx, &cy, &cw, &ch));
  Picture shown;
  ASSERT_TRUE(session_.Wait_Stable(config, [](const Picture& p) { return p.Count_Other_Than(0x000000) > 100; }, 30,
                                   &shown))
      << Log();
  EXPECT_TRUE(shown.Save_Png(Artefacts() + "config_window.png"));
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "opened.png");
  // On top of the program.
  const std::vector<Window> top = session_.Stacking();
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.back(), config);

  // The undo page is the second of the first tab ("BASIC"), below the
  // interface page (70 + 1 high) and a space; its selector's right arrow
  // is at the right end of the page. The tab's window starts three spaces
  // in and three spaces plus the tab strip down.
  const int k = size == 3 ? 2 : 1, d = 6 * k, h = 26 * k, strip = 22 * k;
  const int page_top = cy + 3 * d + strip + (70 * k + 1) + d;
  const int page_h = 32 * k + 1;
  const int arrow_x = cx + 3 * d + (cw - 6 * d) - 1 - 3 * k - (h - d - 2) / 2;
  // The pointer over the arrow first: the selector shows its hover look
  // once the page has the pointer (a move right after the menu closed can
  // be taken by the menu, so it is made again until the page answers).
  Picture hover;
  bool hovered = false;
  for (int i = 0; i < 20 && !hovered; ++i) {
    session_.Move(arrow_x - i % 2, page_top + page_h / 2);
    hovered = x11_session::Wait_For(
        [&] {
          hover = session_.Grab(config);
          return hover.Count_Differences(shown) > 20;
        },
        2);
  }
  ASSERT_TRUE(hovered) << Log();
  session_.Click(arrow_x, page_top + page_h / 2);
  // The next option after the one the undo count showed.
  const int options[] = {0, 1, 2, 5, 10, 15, 20};
  int shown_index = 0;
  while (shown_index < 6 && options[shown_index] < undo) ++shown_index;
  const int next = options[(shown_index + 1) % 7];
  Picture changed;
  // The selector shows the new option.
  ASSERT_TRUE(session_.Wait_Stable(config, [&](const Picture& p) { return p.Count_Differences(hover) > 20; }, 30,
                                   &changed))
      << Log();
  EXPECT_TRUE(changed.Save_Png(Artefacts() + "config_changed.png"));

  // The fourth tab, "Drivers", at the right of the strip along the top:
  // the formats of the OpenGL layer for the main window, the one in use
  // ticked.
  session_.Click(cx + cw * 82 / 100, cy + d + strip / 2);
  Picture drivers;
  ASSERT_TRUE(session_.Wait_Stable(config, [&](const Picture& p) { return p.Count_Differences(changed) > 1000; }, 30,
                                   &drivers))
      << Log();
  EXPECT_TRUE(drivers.Save_Png(Artefacts() + "config_drivers.png"));

  // "Apply & Save" is the middle of the three buttons along the bottom.
  const int e = (cw - 2 * d - 2) / 3;
  session_.Click(cx + d + e + 1 + e / 2, cy + ch - 1 - (d + h / 2));
  ASSERT_TRUE(x11_session::Wait_For([&] { return !Listed(config); }, 60)) << Log();
  const std::string after = x11_session::Read_Text(User_Script());
  EXPECT_NE(after.find("; --- Configuration file file for: vorlanworks 5.0"), std::string::npos) << after;
  // The start-up line the program read comes back as it was, and the
  // changed page's line is there.
  EXPECT_NE(after.find("\n" + startup_line), std::string::npos) << after;
  std::ostringstream undo_line;
  undo_line << "\nundo: number " << next << "\n";
  EXPECT_NE(after.find(undo_line.str()), std::string::npos) << after;
  // The drivers page was left with the format in use ticked: no line.
  EXPECT_EQ(after.find("OpenGL: context"), std::string::npos) << after;
  // Written aside and renamed: no staging file is left beside it.
  for (const auto& entry : fs::directory_iterator(dir_.dir() + "home/Kestrovane"))
    EXPECT_NE(entry.path().filename().string().rfind("vorlan_ini.scp.", 0), 0u) << entry.path();
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "closed.png");
  ASSERT_TRUE(session_.Running());
}

}  // namespace
