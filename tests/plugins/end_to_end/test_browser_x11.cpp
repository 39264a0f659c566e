// The file browser by hand: the real program on its own X server with the
// demo series read; a click on the menu bar's File button opens the
// drop-down and a click on its first entry, "Quilo Browser", opens the
// medical image browser as a window of its own, grey with its splitter
// bars. Then, with a second series written in a sub-folder, the browser
// reads the folder on show ("Refresh" in its folder tree; the program's
// last folder), a click on the sub-folder's item selects the new series,
// the preview and the information window show it, and the read button
// sends it to the program, which reads it.
// Screenshots are kept in the build folder (test-artefacts/browser/).
#include <gtest/gtest.h>

#include <string>

#include "tests/plugins/end_to_end/demo_test.h"

namespace {

using x11_session::Picture;

// The browser's panes are laid out with the widget kit's own metrics
// (widgets/tools.cpp), not the interface's: bevel, space and button.
constexpr int Kit_Border = 3, Kit_Space = 6, Kit_Button = 25;

class Browser_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("browser", "echo: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_BIG\n", {32, 32, 4});
  }

  // The browser opened from the File menu ("Quilo Browser"), 0 on failure.
  Window Open_Browser() {
    if (!x11_session::Read_Metrics(Log_Path(), &space_, &big_)) return 0;
    const Window main = Top_Level(frame_);
    if (main == 0) return 0;
    int mx = 0, my = 0, mw = 0, mh = 0;
    const Window menu = x11_session::Open_File_Menu(session_, main, 7 * big_, &mx, &my, &mw, &mh);
    if (menu == 0) return 0;
    (void)Shown(menu, "file_menu", [](const Picture& p) { return p.Count_Other_Than(0x000000) > 0; });
    // The top group's first button lies 2.5 spaces below the drop-down's top.
    session_.Click(mx + mw / 2, my + 1 + space_ * 5 / 2 + big_ / 2);
    return session_.Find("Vorlanworks Medical Image Browser", 60);
  }

  struct Box {
    Window w = 0;
    int x = 0, y = 0, width = 0, height = 0;
  };
  // A child window of the browser by its title, with its place on the screen.
  bool Child(const char* title, Box* b) {
    b->w = session_.Find(title, 30);
    return b->w != 0 && session_.Geometry(b->w, &b->x, &b->y, &b->width, &b->height);
  }
  bool Log_Has(const std::string& text) const {
    return x11_session::Read_Text(Log_Path()).find(text) != std::string::npos;
  }

  int space_ = 0, big_ = 0;
};

TEST_F(Browser_X11, QuiloBrowserOpensTheMedicalImageBrowser) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Window browser = Open_Browser();
  ASSERT_NE(browser, Window{0}) << Log();
  const Picture shown = Shown(browser, "browser", [](const Picture& p) {
    return p.Count_Other_Than(0x000000) > 0 && p.Count_Other_Than(0xAAAAAA) > 0;
  });
  (void)shown;
  // Its panes: the folder tree, the tables' trees, preview, information, menu.
  Box pane;
  for (const char* title : {"Browse Path", "Browse List", "Browse Image", "Browse Info", "Browse Menu"})
    EXPECT_TRUE(Child(title, &pane)) << title;
  EXPECT_NE(x11_session::Read_Text(Log_Path()).find("Browser_Open()"), std::string::npos) << Log();
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "screen.png");
  ASSERT_TRUE(session_.Running());
}

TEST_F(Browser_X11, ASeriesChosenInTheBrowserIsReadByTheProgram) {
  if (IsSkipped() || HasFatalFailure()) return;
  // A second series the program has not read, in a sub-folder of the
  // folder it read last (the browser's folder on show).
  const std::string series = dir_.dir() + "series";
  const std::string second = series + "/second";
  ASSERT_EQ(phantom::Write_Series(nullptr, second, {32, 32, 4}), 1);
  const Window browser = Open_Browser();
  ASSERT_NE(browser, Window{0}) << Log();
  Box path, list, image, info, menu;
  ASSERT_TRUE(Child("Browse Path", &path)) << Log();
  ASSERT_TRUE(Child("Browse List", &list)) << Log();
  ASSERT_TRUE(Child("Browse Image", &image)) << Log();
  ASSERT_TRUE(Child("Browse Info", &info)) << Log();
  ASSERT_TRUE(Child("Browse Menu", &menu)) << Log();
  const Picture empty_preview = session_.Grab(image.w), empty_info = session_.Grab(info.w);

  // "Refresh" lies under the folder tree's title: a bevel, a space and
  // half a button down from the window's top.
  (void)Shown(path.w, "path", [](const Picture& p) { return p.Count_Other_Than(0xAAAAAA) > 0; });
  session_.Click(path.x + path.width / 2, path.y + 1 + Kit_Border + Kit_Space + Kit_Button / 2);
  ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Has("Browse_File_Read(" + series); }, 60)) << Log();
  ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Has("out Browser_File_Read_Thread"); }, 120)) << Log();
  (void)Shown(list.w, "list_tree", [](const Picture& p) { return p.Count_Other_Than(0xECECEC) > 0; });

  // The "By File" tree lists sub-folders first: below the top item (the
  // folder read) comes "second". Its label starts 40 pixels right of the
  // rows' start; its row is the second, under the tables' row.
  const int rows_y = list.y + 3 + 2 * Kit_Space + Kit_Button + Kit_Border;
  session_.Click(list.x + 1 + Kit_Border + Kit_Space + 50, rows_y + 25);
  (void)Shown(image.w, "preview", [&](const Picture& p) { return p.Count_Differences(empty_preview) > 100; });
  (void)Shown(info.w, "information", [&](const Picture& p) { return p.Count_Differences(empty_info) > 100; });
  (void)Shown(list.w, "list_selected", [](const Picture& p) { return p.Count_Other_Than(0xECECEC) > 0; });
  (void)session_.Grab(browser).Save_Png(Artefacts() + "browser_selected.png");

  // The read button: one read line per file of the series.
  const std::size_t before = x11_session::Read_Text(Log_Path()).size();
  session_.Click(menu.x + 10, menu.y + menu.height / 2);
  ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Has("Browser sending: Read: image \"" + second); }, 60)) << Log();
  EXPECT_FALSE(Log_Has("Browser sending: Read: image \"" + series + "/slice")) << "only the second series";
  // The program reads the files it was sent, as new files: their names
  // follow the lines, without a duplicate's warning.
  ASSERT_TRUE(x11_session::Wait_For(
      [&] {
        const std::string text = x11_session::Read_Text(Log_Path());
        return text.find(phantom::Slice_Name(3), before) != std::string::npos;
      },
      120))
      << Log();
  EXPECT_EQ(x11_session::Read_Text(Log_Path()).find("Duplicate file", before), std::string::npos) << Log();
  (void)Shown(frame_, "series_read", [](const Picture& p) { return p.Count_Other_Than(0x000000) > 0; });
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "screen_after_read.png");
  ASSERT_TRUE(session_.Running());
}

}  // namespace
