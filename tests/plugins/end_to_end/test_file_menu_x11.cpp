// The File menu by hand: the real program on its own X server with the demo
// series read into the sculpt mode's window; a click on the menu bar's File
// button opens the drop-down, a click on "Save Data Files" saves the GPU
// group's data set, and the state script and both volumes appear beside the
// series' images, with no staging file or marker left; "Save GLI Files"
// then finds no frame changed. Screenshots of the drop-down and of the
// program after each save are kept in the build folder
// (test-artefacts/file_menu/).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_home.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/xvfb.h"
#include "tools/phantom/phantom.h"

namespace {

namespace File_Menu_X11_fs = std::filesystem;
using x11_session::Picture;

constexpr phantom::Size File_Menu_X11_Series{64, 64, 8};
// The start-up lines: the sculpt mode ("Edit") opened in window 1, so the
// series read next becomes the group on the GPU, and the metrics the
// drop-down is laid out with, in the log.
constexpr char File_Menu_X11_Layout[] =
    "window: 1 mode all\nmain: module Edit\necho: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_BIG\n";

class File_Menu_X11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (xvfb_.display().empty() || !session_.Open())
      GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
    File_Menu_X11_fs::create_directories(Artefacts());
    const std::string home = x11_session::Demo_Home(dir_.dir(), File_Menu_X11_Layout, File_Menu_X11_Series);
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(session_.Start(std::string(VORLAN_PLUGIN_BIN) + "vorlan_main", {"-t", "1"}, {home}, Log_Path()))
        << session_.why();
    frame_ = session_.Find("Window 1", 60);
    ASSERT_NE(frame_, Window{0}) << Log();
    ASSERT_TRUE(x11_session::Wait_For([&] { return (inner_ = session_.First_Child(frame_)) != 0; }, 60)) << Log();
    ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), File_Menu_X11_Series.nz)) << Log();
    Picture shown;
    ASSERT_TRUE(session_.Wait_Stable(inner_, [](const Picture& p) { return p.Count_Other_Than(0x000000) > 0; }, 90,
                                     &shown, 1.5))
        << Log();
    EXPECT_TRUE(shown.Save_Png(Artefacts() + "opened.png"));
  }

  void TearDown() override {
    session_.Stop();
    x11_session::Keep_Log(Log_Path(), Artefacts());
  }

  static std::string Artefacts() { return std::string(VORLAN_TEST_ARTEFACTS) + "file_menu/"; }
  std::string Log_Path() const { return dir_.dir() + "program.log"; }
  std::string Log() const { return x11_session::Log_Tail(Log_Path()); }
  std::string Series_Dir() const { return dir_.dir() + "series/"; }

  // The files of the series folder whose names end with `tail`.
  std::vector<std::string> Files_Ending(const std::string& tail) const {
    std::vector<std::string> found;
    for (const auto& entry : File_Menu_X11_fs::directory_iterator(Series_Dir())) {
      const std::string name = entry.path().filename().string();
      if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
        found.push_back(name);
    }
    return found;
  }

  // The state scripts beside the images (the demo's own script is not one).
  std::size_t State_Scripts() const {
    std::size_t n = 0;
    for (const std::string& name : Files_Ending(".scp")) n += name != phantom::Script_Name;
    return n;
  }

  testkit::Xvfb_Server xvfb_{"1280x1024x24"};
  testkit::Temp_Dir dir_;
  x11_session::Session session_;
  Window frame_ = 0, inner_ = 0;
};

TEST_F(File_Menu_X11, SaveDataFilesFromTheMenuWritesTheSetBesideTheImages) {
  int space = 0, big = 0;
  ASSERT_TRUE(x11_session::Read_Metrics(Log_Path(), &space, &big)) << Log();
  ASSERT_EQ(State_Scripts(), 0u);
  ASSERT_TRUE(Files_Ending(".gli").empty());

  const Window main = x11_session::Top_Level(session_, frame_);
  ASSERT_NE(main, Window{0});
  int mx = 0, my = 0, mw = 0, mh = 0;
  const Window menu = x11_session::Open_File_Menu(session_, main, 7 * big, &mx, &my, &mw, &mh);
  ASSERT_NE(menu, Window{0}) << Log();
  Picture opened;
  ASSERT_TRUE(session_.Wait_Stable(menu, [](const Picture& p) { return p.Count_Other_Than(0x000000) > 0; }, 30,
                                   &opened));
  EXPECT_TRUE(opened.Save_Png(Artefacts() + "file_menu.png"));

  int px = 0, py = 0;
  x11_session::Save_Entry_Point(space, big, 0, mx, my, mw, mh, &px, &py);
  session_.Click(px, py);

  ASSERT_TRUE(x11_session::Wait_For(
      [&] {
        return x11_session::Read_Text(Log_Path()).find("saved: 3 files") != std::string::npos &&
               Files_Ending(".tag").size() == 1;
      },
      120))
      << Log();
  EXPECT_EQ(Files_Ending(".gli").size(), 1u);
  EXPECT_EQ(State_Scripts(), 1u);
  // Replaced whole: nothing staged or marked is left.
  EXPECT_TRUE(Files_Ending(".commit").empty());
  for (const char* staged : {".new.scp", ".new.gli", ".new.tag"}) EXPECT_TRUE(Files_Ending(staged).empty()) << staged;
  // The state script names the same base as the volumes.
  const std::string tag = Files_Ending(".tag")[0];
  const std::string base = tag.substr(0, tag.size() - 4);
  EXPECT_TRUE(File_Menu_X11_fs::exists(Series_Dir() + base + ".scp")) << base;
  EXPECT_TRUE(File_Menu_X11_fs::exists(Series_Dir() + base + ".gli")) << base;
  EXPECT_EQ(x11_session::Read_Text(Log_Path()).find("Failed"), std::string::npos) << Log();
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "after_save.png");

  // "Save GLI Files", the next button down, reaches the GLI save: nothing
  // was painted, so of the frames window 1 shows none is written.
  const std::size_t before_gli = x11_session::Read_Text(Log_Path()).size();
  x11_session::Save_Entry_Point(space, big, 1, mx, my, mw, mh, &px, &py);
  session_.Click(px, py);
  EXPECT_TRUE(x11_session::Wait_For(
      [&] {
        const std::string text = x11_session::Read_Text(Log_Path());
        return text.find("selected frames are different from the original GLI images.", before_gli) !=
               std::string::npos;
      },
      60))
      << Log();
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "after_gli.png");
  ASSERT_TRUE(session_.Running());
}

}  // namespace
