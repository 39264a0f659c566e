// The file browser by hand: the real program on its own X server with the
// demo series read; a click on the menu bar's File button opens the
// drop-down and a click on its first entry, "Quilo Browser", opens the
// medical image browser as a window of its own, grey with its splitter
// bars. Screenshots of the drop-down and of the browser are kept in the
// build folder (test-artefacts/browser/).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_home.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/xvfb.h"
#include "tools/phantom/phantom.h"

namespace {

namespace fs = std::filesystem;
using x11_session::Picture;

constexpr phantom::Size Series{32, 32, 4};
constexpr char Layout[] = "echo: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_BIG\n";

class Browser_X11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (xvfb_.display().empty() || !session_.Open())
      GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
    fs::create_directories(Artefacts());
    const std::string home = x11_session::Demo_Home(dir_.dir(), Layout, Series);
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(session_.Start(std::string(VORLAN_PLUGIN_BIN) + "vorlan_main", {"-t", "1"}, {home}, Log_Path()))
        << session_.why();
    frame_ = session_.Find("Window 1", 60);
    ASSERT_NE(frame_, Window{0}) << Log();
    ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), Series.nz)) << Log();
  }

  void TearDown() override {
    session_.Stop();
    x11_session::Keep_Log(Log_Path(), Artefacts());
  }

  static std::string Artefacts() { return std::string(VORLAN_TEST_ARTEFACTS) + "browser/"; }
  std::string Log_Path() const { return dir_.dir() + "program.log"; }
  std::string Log() const { return x11_session::Log_Tail(Log_Path()); }

  testkit::Xvfb_Server xvfb_{"1280x1024x24"};
  testkit::Temp_Dir dir_;
  x11_session::Session session_;
  Window frame_ = 0;
};

TEST_F(Browser_X11, QuiloBrowserOpensTheMedicalImageBrowser) {
  int space = 0, big = 0;
  ASSERT_TRUE(x11_session::Read_Metrics(Log_Path(), &space, &big)) << Log();
  const Window main = x11_session::Top_Level(session_, frame_);
  ASSERT_NE(main, Window{0});
  int mx = 0, my = 0, mw = 0, mh = 0;
  const Window menu = x11_session::Open_File_Menu(session_, main, 7 * big, &mx, &my, &mw, &mh);
  ASSERT_NE(menu, Window{0}) << Log();
  Picture before;
  ASSERT_TRUE(session_.Wait_Stable(menu, [](const Picture& p) { return p.Count_Other_Than(0x000000) > 0; }, 30,
                                   &before));
  EXPECT_TRUE(before.Save_Png(Artefacts() + "file_menu.png"));

  // The top group's first button lies 2.5 spaces below the drop-down's top.
  session_.Click(mx + mw / 2, my + 1 + space * 5 / 2 + big / 2);
  const Window browser = session_.Find("Vorlanworks Medical Image Browser", 60);
  ASSERT_NE(browser, Window{0}) << Log();
  Picture shown;
  const bool drawn = session_.Wait_Stable(
      browser, [](const Picture& p) { return p.Count_Other_Than(0x000000) > 0 && p.Count_Other_Than(0xAAAAAA) > 0; },
      60, &shown);
  EXPECT_TRUE(shown.Save_Png(Artefacts() + "browser.png"));
  ASSERT_TRUE(drawn) << Log();
  // The grey client area with the bars drawn over it.
  EXPECT_GT(shown.width * shown.height - shown.Count_Other_Than(0xAAAAAA), shown.width * shown.height / 2);
  EXPECT_NE(x11_session::Read_Text(Log_Path()).find("Browser_Open()"), std::string::npos) << Log();
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "screen.png");
  ASSERT_TRUE(session_.Running());
}

}  // namespace
