// The start-up script and scratch folder pages with the read module that
// owns their settings: the lines they save are the read module's own, so a
// user configuration script keeps its start-up line through "Apply & Save"
// byte for byte; a typed scratch folder gets its trailing '/', a missing
// one is created only on "Yes", and "Apply" hands it to utilcore.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/model_ui.h"
#include "panels/settings/config_pages.h"
#include "support/utilcore/identity.h"
#include "tests/plugins/config_pages/config_pages_test.h"
#include "tests/testkit/answering_ui.h"

namespace {

class Path_Pages : public config_test::Config_Pages_Test {
 protected:
  void SetUp() override {
    Config_Pages_Test::SetUp();
    Start_Pages({"system_load"}, {"config_scripting", "config_tempdir", "config_history", "config_gpudriver"});
    saved_scratch_ = Kest_Scratch_Dir;
    Model_Ui_Install(&ui_);
  }
  void TearDown() override {
    Model_Ui_Install(nullptr);
    (void)Kest_Scratch_Dir_Set(saved_scratch_.c_str());
    Config_Pages_Test::TearDown();
  }

  // Erases the shown path, types `text` and Enter into the page's input
  // line at (x, y).
  static void Type(Module_Functions* page, Win_Handle w, const std::string& text, int x, int y) {
    for (std::size_t i = 0; i <= std::strlen(Kest_Scratch_Dir); ++i) (void)page->Ctrl_Key(w, 8, x, y);
    for (char c : text) (void)page->Ctrl_Key(w, static_cast<unsigned char>(c), x, y);
    EXPECT_EQ(page->Ctrl_Key(w, 13, x, y), 1);
  }

  testkit::Answering_Ui ui_;
  std::string saved_scratch_;
};

TEST_F(Path_Pages, AStartUpLineSurvivesApplyAndSaveByteForByte) {
  const std::string line = "read: startup \"" + tree_.dir() + "my start.scp\"\n";
  ASSERT_EQ(Line(line.substr(0, line.size() - 1)), 1);
  std::vector<Config_Tab> tabs = Config_Group(Module_Vorlan_Pt[Category_Config], Module_Vorlan_Nb[Category_Config]);
  for (Config_Tab& tab : tabs)
    for (Config_Page& p : tab.pages) Open(p.functions);
  Config_Apply(tabs);
  const std::string path = tree_.dir() + "user.scp";
  ASSERT_EQ(Config_Save(path.c_str(), tabs), 1);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\n" + line), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("read: scratch \"" + std::string(Kest_Scratch_Dir) + "\"\n"), std::string::npos);
  EXPECT_NE(text.str().find("undo: number "), std::string::npos);
}

TEST_F(Path_Pages, PathPagesCloseTheFirstTabAndTheDriversFillTheirOwn) {
  const std::vector<Config_Tab> tabs = Config_Group(Module_Vorlan_Pt[Category_Config], Module_Vorlan_Nb[Category_Config]);
  ASSERT_EQ(tabs.size(), 4u);
  ASSERT_EQ(tabs[0].pages.size(), 3u);
  EXPECT_STREQ(tabs[0].pages[1].functions->Register(0), "Config Basic Scratch");
  EXPECT_STREQ(tabs[0].pages[2].functions->Register(0), "Config Basic Script");
  EXPECT_EQ(tabs[0].pages[2].functions->Ctrl_Register(nullptr), 22 + 6 + 26);
  EXPECT_EQ(tabs[3].name, "Drivers");
  ASSERT_EQ(tabs[3].pages.size(), 1u);
  EXPECT_STREQ(tabs[3].pages[0].functions->Register(0), "Config Drivers");
  EXPECT_EQ(tabs[3].pages[0].functions->Ctrl_Register(nullptr), CONFIG_FILL_HEIGHT);
}

TEST_F(Path_Pages, WithoutAStartUpScriptTheLineIsEmptyAndApplyClearsTheVariable) {
  Module_Functions* page = Page("Config Basic Script");
  Open(page);
  EXPECT_EQ(Saved(page), "read: startup \"\"\n");
  ASSERT_EQ(Line("read: startup \"/somewhere/else.scp\""), 1);
  EXPECT_EQ(Apply(page), 0u);
  const char* const* script = Var<const char*>("$STARTUP_SCRIPT");
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(*script, nullptr);
}

TEST_F(Path_Pages, ScratchFolderTypedIsCreatedOnYesAndAppliedWithItsSlash) {
  Module_Functions* page = Page("Config Basic Scratch");
  (void)Kest_Scratch_Dir_Set(tree_.dir().c_str());
  Win_Handle w = Show(page);
  EXPECT_EQ(Saved(page), "read: scratch \"" + tree_.dir() + "\"\n");
  const std::string made = tree_.dir() + "scratch here";
  ui_.answers = {1};
  // The input line lies left of the folder button, one gap in.
  Type(page, w, made, 40, height_ / 2);
  ASSERT_EQ(ui_.asked.size(), 1u);
  EXPECT_EQ(ui_.asked[0].Brief(), "Invalid Directory / No");
  EXPECT_TRUE(std::filesystem::is_directory(made));
  EXPECT_EQ(Saved(page), "read: scratch \"" + made + "/\"\n");
  (void)Apply(page);
  EXPECT_EQ(std::string(Kest_Scratch_Dir), made + "/");
}

TEST_F(Path_Pages, ScratchFolderRefusedStaysAsItWas) {
  Module_Functions* page = Page("Config Basic Scratch");
  (void)Kest_Scratch_Dir_Set(tree_.dir().c_str());
  Win_Handle w = Show(page);
  ui_.answers = {0};
  Type(page, w, tree_.dir() + "not made", 40, height_ / 2);
  EXPECT_FALSE(std::filesystem::exists(tree_.dir() + "not made"));
  EXPECT_EQ(Saved(page), "read: scratch \"" + tree_.dir() + "\"\n");
}

}  // namespace
