// The configuration window by hand: the real program on its own X server
// with the demo series; the File menu's "Config" entry opens the window
// "Vorlanworks Configuration" on top, and its "Apply & Save" writes the user
// configuration script (the file the program read at start-up, replaced
// whole by its header and the pages' lines) and closes the window.
// Screenshots of the program, the window and the program after it closed
// are kept in the build folder (test-artefacts/config_window/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
    "window: 1 mode all\necho: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_BIG $INTERFACE_SIZE\n";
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
  int space = 0, big = 0, size = 0;
  const std::string log = x11_session::Read_Text(Log_Path());
  const std::size_t at = log.find("REPORT:  metrics ");
  ASSERT_NE(at, std::string::npos) << Log();
  ASSERT_EQ(std::sscanf(log.c_str() + at, "REPORT:  metrics %d %d %d", &space, &big, &size), 3) << Log();
  const std::string before = x11_session::Read_Text(User_Script());
  ASSERT_NE(before.find("read: startup"), std::string::npos);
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

  // "Apply & Save" is the middle of the three buttons along the bottom.
  const int k = size == 3 ? 2 : 1, d = 6 * k, h = 26 * k;
  const int e = (cw - 2 * d - 2) / 3;
  session_.Click(cx + d + e + 1 + e / 2, cy + ch - 1 - (d + h / 2));
  ASSERT_TRUE(x11_session::Wait_For([&] { return !Listed(config); }, 60)) << Log();
  const std::string after = x11_session::Read_Text(User_Script());
  EXPECT_NE(after.find("; --- Configuration file file for: vorlanworks 5.0"), std::string::npos) << after;
  EXPECT_EQ(after.find("read: startup"), std::string::npos) << after;
  // Written aside and renamed: no staging file is left beside it.
  for (const auto& entry : fs::directory_iterator(dir_.dir() + "home/Kestrovane"))
    EXPECT_NE(entry.path().filename().string().rfind("vorlan_ini.scp.", 0), 0u) << entry.path();
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "closed.png");
  ASSERT_TRUE(session_.Running());
}

}  // namespace
