// The file browser by hand: the real program on its own X server with the
// demo series read; a click on the menu bar's File button opens the
// drop-down and a click on its first entry, "Quilo Browser", opens the
// medical image browser as a window of its own, grey with its splitter
// bars. Screenshots of the drop-down and of the browser are kept in the
// build folder (test-artefacts/browser/).
#include <gtest/gtest.h>

#include <string>

#include "tests/plugins/end_to_end/demo_test.h"

namespace {

using x11_session::Picture;

class Browser_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("browser", "echo: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_BIG\n", {32, 32, 4});
  }
};

TEST_F(Browser_X11, QuiloBrowserOpensTheMedicalImageBrowser) {
  if (IsSkipped() || HasFatalFailure()) return;
  int space = 0, big = 0;
  ASSERT_TRUE(x11_session::Read_Metrics(Log_Path(), &space, &big)) << Log();
  const Window main = Top_Level(frame_);
  ASSERT_NE(main, Window{0});
  int mx = 0, my = 0, mw = 0, mh = 0;
  const Window menu = x11_session::Open_File_Menu(session_, main, 7 * big, &mx, &my, &mw, &mh);
  ASSERT_NE(menu, Window{0}) << Log();
  (void)Shown(menu, "file_menu", [](const Picture& p) { return p.Count_Other_Than(0x000000) > 0; });

  // The top group's first button lies 2.5 spaces below the drop-down's top.
  session_.Click(mx + mw / 2, my + 1 + space * 5 / 2 + big / 2);
  const Window browser = session_.Find("Vorlanworks Medical Image Browser", 60);
  ASSERT_NE(browser, Window{0}) << Log();
  const Picture shown = Shown(browser, "browser", [](const Picture& p) {
    return p.Count_Other_Than(0x000000) > 0 && p.Count_Other_Than(0xAAAAAA) > 0;
  });
  // The grey client area with the bars drawn over it.
  EXPECT_GT(shown.width * shown.height - shown.Count_Other_Than(0xAAAAAA), shown.width * shown.height / 2);
  EXPECT_NE(x11_session::Read_Text(Log_Path()).find("Browser_Open()"), std::string::npos) << Log();
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "screen.png");
  ASSERT_TRUE(session_.Running());
}

}  // namespace
