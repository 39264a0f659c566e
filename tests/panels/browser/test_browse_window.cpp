// The browser's main window and library entry points: pane arithmetic,
// the version banner, opening and raising the window by kind, the settings
// files read at initialisation, and the read lines built from file names.
#include <gtest/gtest.h>

#include <string>

#include "panels/browser/browse_layout.h"
#include "panels/browser/browse_work.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/trace_scope.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

TEST(Browse_Layout, CreationFollowsTheQuarterRule) {
  // M and B are a quarter of the width, 828 / 4 = 207, and L is 205. R and T take what is left:
  // 828 - 207 - 205 - 17 = 399 and 560 - 207 - 24 - 9 = 320.
  const Browse_Layout l = Browse_Layout::Make(828, 560, false, 24);
  EXPECT_EQ(l.L, 205);
  EXPECT_EQ(l.M, 207);
  EXPECT_EQ(l.B, 207);
  EXPECT_EQ(l.R, 828 - 207 - 205 - 17);
  EXPECT_EQ(l.T, 560 - 207 - 24 - 9);
  EXPECT_EQ(l.Path().height, l.T + l.B + 7);
  EXPECT_EQ(l.Info().x, l.L + l.M + 15);
  EXPECT_EQ(l.Menu().y, 560 - 25);
  // With the third argument true the preview column gets no width.
  EXPECT_EQ(Browse_Layout::Make(828, 560, true, 24).M, 0);
}

TEST(Browse_Layout, ShrinkingKeepsTheColumnsAndRowInBounds) {
  struct Case {
    int w, h;
    int L, M, B;
  };
  // Scaled sizes are cut to whole numbers: half of 205 gives 102 and half of 207 gives 103. In the
  // tiny window L and B stop at 40 and M at 80.
  const Case cases[] = {
      {414, 280, 102, 103, 103},  // half size scales
      {100, 60, 40, 80, 40},     // tiny: the lower bounds win
  };
  for (const Case& k : cases) {
    Browse_Layout l = Browse_Layout::Make(828, 560, false, 24);
    l.Resize(k.w, k.h);
    EXPECT_EQ(l.L, k.L) << k.w;
    EXPECT_EQ(l.M, k.M) << k.w;
    EXPECT_EQ(l.B, k.B) << k.w;
    EXPECT_EQ(l.R, k.w - l.M - l.L - 17);
    EXPECT_EQ(l.T, k.h - l.B - 24 - 9);
  }
}

TEST(Browse_Layout, DraggingTheBarsMovesThePanes) {
  Browse_Layout l = Browse_Layout::Make(828, 560, false, 24);
  l.Drag_Horizontal(10);  // below the lowest place
  EXPECT_EQ(l.B, 40);
  // The upper bound depends on the window height: 560 - 48 - 24 = 488.
  l.Drag_Horizontal(1000);  // above the highest
  EXPECT_EQ(l.B, 560 - 48 - 24);
  l.Drag_Left(30);
  EXPECT_EQ(l.L, 40);
  const int r = l.R;
  // A dragged bar puts the pane edge 4 below the given place, so 700 gives L = 696. R then follows
  // as 828 - 696 - 40 - 17 = 75.
  l.Drag_Left(700);  // leaves the preview under 40: it keeps 40, the information shrinks
  EXPECT_EQ(l.L, 696);
  EXPECT_EQ(l.M, 40);
  EXPECT_EQ(l.R, 828 - 696 - 57);
  (void)r;
  // Starts from a fresh layout, because the drags above changed the columns. L is 205 again, so
  // the edge at 500 - 4 = 496 gives M = 496 - 205 - 8 = 283.
  l = Browse_Layout::Make(828, 560, false, 24);
  l.Drag_Bottom(500);
  EXPECT_EQ(l.M, 496 - l.L - 8);
  EXPECT_EQ(l.R, 828 - 496 - 9);
}

// A null version asks for the banner unconditionally. Any other text must match in full: neither
// the shorter "6" nor the longer "6.0.1" is accepted.
TEST(Browse_Version, TheBannerAnswersOnlyTheExactVersion) {
  ASSERT_NE(Get_Version_Vorlan_Browser(nullptr), nullptr);
  EXPECT_STREQ(Get_Version_Vorlan_Browser(nullptr), "file_browser.dll 6.0 (rev-3d)");
  EXPECT_STREQ(Get_Version_Vorlan_Browser("6.0"), "file_browser.dll 6.0 (rev-3d)");
  EXPECT_EQ(Get_Version_Vorlan_Browser("6.0.1"), nullptr);
  EXPECT_EQ(Get_Version_Vorlan_Browser("6"), nullptr);
}

// Inside the quotes spaces, semicolons and equals signs stay as they are, and a percent sign is
// doubled. A name that itself holds a double quote is refused with false. The second argument
// chooses between "script" and "image".
TEST(Browse_Read_Line, NamesAreQuotedOrRefused) {
  Browse_File f;
  f.path = "/data/my scans/";
  f.name = "50% dose;x=1.dcm";
  std::string line;
  ASSERT_TRUE(Browse_Read_Line(f, false, &line));
  EXPECT_EQ(line, "Read: image \"/data/my scans/50%% dose;x=1.dcm\"");
  f.name = "run.scp";
  ASSERT_TRUE(Browse_Read_Line(f, true, &line));
  EXPECT_EQ(line, "Read: script \"/data/my scans/run.scp\"");
  f.name = "say \"hi\".dcm";
  EXPECT_FALSE(Browse_Read_Line(f, false, &line));
}

class Browse_Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    ASSERT_EQ(Browser_Create(), 1);
    ASSERT_EQ(Inst_Path_Set(install.dir().c_str()), 1);
  }
  // Runs in the reverse order of SetUp. The settings test leaves its window open, so the browser
  // has to exit while the window layer is still up.
  void TearDown() override {
    (void)Browser_Exit();
    Win_Shutdown();
  }
  testkit::Capture_Sink sink;
  // Each test has its own folder, so a Browser_ini.scp written by one does not reach the next.
  testkit::Temp_Dir install;
};

TEST_F(Browse_Window, OpeningTwiceRaisesTheFirstWindowWhateverTheKind) {
  ASSERT_EQ(Browser_Open(1), 1);
  const Win_Handle first = Browser_Window();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Win_Get_Text(first), "Vorlanworks Medical Image Browser");
  EXPECT_EQ(Browser_Open(0), 1);
  EXPECT_EQ(Browser_Window(), first);
  // The flags are still those of kind 1; the second call with kind 0 changed nothing.
  EXPECT_EQ(Browse_Lib()->flags, static_cast<uint32_t>(BROWSE_ICONS));
  EXPECT_EQ(Browse_Lib()->icons->State(), BROWSE_ICON_RUNNING);
  EXPECT_EQ(Win_Destroy_Window(first), 1);
  // Destroying the window also ends the library, which lets the next call open a different kind.
  EXPECT_EQ(Browse_Lib(), nullptr);
  ASSERT_EQ(Browser_Open(2), 1);
  EXPECT_EQ(Win_Get_Text(Browser_Window()), "Vorlanworks Script Browser");
  EXPECT_EQ(Browse_Lib()->icons, nullptr);
  EXPECT_EQ(Browser_Open(7), 1);  // raises the open one
  (void)Win_Destroy_Window(Browser_Window());
  // The same kind 7 that succeeded above fails now: an unknown kind is refused only when there is
  // no window to raise.
  EXPECT_EQ(Browser_Open(7), 0);
}

TEST_F(Browse_Window, SettingsOfTheInstallationFolderDefineTheTables) {
  // Must be written before Browser_Open, which reads it. The first line names sort 1 and the
  // second gives it a test on tag 0010,0010. The third is for the image kind and must not show up
  // in a browser of kind 0.
  install.write("Browser_ini.scp",
                "browse: dicom 1 \"By Patient\"\nbrowse: dicom 1 0 0010 0010\nbrowse: image 1 Other\n");
  ASSERT_EQ(Browser_Open(0), 1);
  Browse_Library* lib = Browse_Lib();
  ASSERT_NE(lib, nullptr);
  // "By File" is present without being in the settings and takes index 0, so the configured sort 1
  // lands at index 1.
  ASSERT_EQ(lib->tables.sorts.size(), 2u);
  EXPECT_EQ(lib->tables.sorts[0].name, "By File");
  EXPECT_EQ(lib->tables.sorts[1].name, "By Patient");
  EXPECT_EQ(lib->tables.dicom.size(), 1u);
}

TEST(Browse_Lib_Init, InvalidSettingsAreReportedAndNoDicomTableIsBuilt) {
  // Without the window layer the pop-up answers at once.
  testkit::Capture_Sink sink;
  testkit::Temp_Dir install;
  ASSERT_EQ(Inst_Path_Set(install.dir().c_str()), 1);
  install.write("Browser_ini.scp", "browse: image 1 Study\nbrowse: image 1 0 no_such_key\n");
  EXPECT_EQ(Browse_Lib_Init(BROWSE_ICONS, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(sink.contains(2, "Invalid sorting tests!"));
  // A failed initialisation still leaves a library behind, so Browse_Lib_Free is needed even after
  // the answer 0.
  ASSERT_NE(Browse_Lib(), nullptr);
  EXPECT_TRUE(Browse_Lib()->tables.dicom.empty());
  Browse_Lib_Free();
  EXPECT_EQ(Browse_Lib(), nullptr);
}

}  // namespace
