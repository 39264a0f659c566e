// The pages' widgets on the headless window layer: a click on a check
// list flips only the bit of the row it hits and keeps the bits the page
// read above its options; the drivers page lists the formats of the
// headless OpenGL layer, saves nothing while the suggested one is ticked,
// and warns on "Apply" that a change waits for the next start.
#include <cstdint>
#include <string>

#include "platform/gl/gl_format.h"
#include "platform/gl/gl_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "tests/plugins/config_pages/config_pages_test.h"

namespace {

class Page_Widgets : public config_test::Config_Pages_Test {
 protected:
  void SetUp() override {
    Config_Pages_Test::SetUp();
    Start_Pages({}, {"config_annot3d", "config_gpudriver"});
    plugin_test::Headless_Main({"CONFIG_PAGE_TEST"});
    headless_ = true;
  }
  void TearDown() override {
    hwnd = nullptr;
    Config_Pages_Test::TearDown();
  }
};

TEST_F(Page_Widgets, AClickOnACheckListFlipsOnlyTheBitOfItsRow) {
  Module_Functions* page = Page("Config 3D Overaly");
  Set("$OVERLAY_3D", "4660");  // 0x1234: bit 2 on, bits above the options on
  Win_Handle w = Show(page);
  const std::string before = Saved(page);
  ASSERT_EQ(before, "overlay: 3D 00001234 \n");
  // Press and release across the page until one click changes the value.
  std::string after = before;
  for (int y = 2; y < height_ - 2 && after == before; y += 3)
    for (int x = 4; x < 440 && after == before; x += 6) {
      (void)page->Ctrl_Click(w, plugin_test::Press_Left, x, y);
      (void)page->Ctrl_Click(w, 0, x, y);
      after = Saved(page);
    }
  ASSERT_NE(after, before);
  unsigned value = 0;
  ASSERT_EQ(std::sscanf(after.c_str(), "overlay: 3D %08X \n", &value), 1);
  const unsigned flipped = value ^ 0x1234u;
  EXPECT_EQ(flipped & (flipped - 1), 0u) << after;  // one bit
  EXPECT_EQ(flipped & ~0xFu, 0u) << after;          // one of the four options
}

TEST_F(Page_Widgets, DriversPageListsTheLayersFormatsAndWarnsOnApply) {
  Gl_Target t;
  if (!Gl_Window_Target(hwnd, &t) || Gl_Format_List(t, nullptr, 0) <= 0) GTEST_SKIP() << "no OpenGL formats here";
  Module_Functions* page = Page("Config Drivers");
  EXPECT_EQ(page->Ctrl_Register(nullptr), 10000);
  (void)Show(page, 600, 500);
  // The suggested format is ticked: nothing to save.
  EXPECT_EQ(Saved(page), "");
  // No $OPENGL_CONTEXT (0): the ticked format is not the one in use.
  EXPECT_EQ(page->Script_Save(nullptr), 1);
  EXPECT_TRUE(Said(Level_Warning, "Driver changes can only take"));
}

}  // namespace
