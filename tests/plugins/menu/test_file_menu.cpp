// The File menu's entries as the host shows and clicks them: captions, sort
// keys and states, and each click driving its command.
#include <cstring>
#include <fstream>
#include <string>

#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"
#include "platform/window/win_dialogs.h"
#include "platform/window/win_platform.h"
#include "tests/plugins/plugin_harness.h"

namespace {

class File_Menu : public plugin_test::Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    ASSERT_EQ(Win_Init("headless"), 1);
    for (const char* name :
         {"menu_browse", "menu_open", "menu_gpu_snapshot", "menu_export_mesh", "menu_settings", "menu_exit"})
      Add(Category_Menu, name);
    Add(Category_System, "system_load");
    Start();
    Win_Dialog_Clear_Answers();
    sink_.clear();
  }
  void TearDown() override {
    Win_Dialog_Clear_Answers();
    Plugin_Test::TearDown();
    Win_Shutdown();
  }

  Module_Functions* Entry(const char* caption) {
    for (int i = 0; i < Module_Vorlan_Nb[Category_Menu]; ++i)
      if (std::strcmp(Module_Vorlan_Pt[Category_Menu][i]->Register(0), caption) == 0)
        return Module_Vorlan_Pt[Category_Menu][i];
    return nullptr;
  }

  testkit::Temp_Dir files_;
};

TEST_F(File_Menu, EntriesHaveTheirCaptionsKeysAndStates) {
  const struct {
    const char* caption;
    const char* sort;
    int state;  // Ctrl_Create: 1 enabled, 0 disabled, 2 the quit colour
    int click;  // Ctrl_Open
  } table[] = {
      {"Quilo Browser", "101", 1, 1}, {"File Open", "102", 1, 1},  {"Save Data Files", "200", 1, 1},
      {"Save Geometry", "203", 0, 1},  // no GPU surface
      {"Config", "400", 1, 1},         {"Quit", "499", 2, 0},
  };
  for (const auto& row : table) {
    Module_Functions* m = Entry(row.caption);
    ASSERT_NE(m, nullptr) << row.caption;
    EXPECT_STREQ(m->Sort(), row.sort);
    EXPECT_STREQ(m->Version(), "1.0 Rev-3d  (Jan 24 2018)");
    EXPECT_EQ(m->Ctrl_Create(nullptr, 0, 0), row.state) << row.caption;
    EXPECT_EQ(m->Ctrl_Open(0), row.click) << row.caption;
  }
}

TEST_F(File_Menu, WindowsNotBuiltYetAreSaidNotSkipped) {
  const struct {
    const char* caption;
    const char* said;
  } table[] = {
      {"Quilo Browser", "The file browser"},
      {"Config", "The configuration window"},
      {"Save Geometry", "Saving the GPU surface as a mesh"},
  };
  for (const auto& row : table) {
    sink_.clear();
    EXPECT_EQ(Entry(row.caption)->Ctrl_Open(0), 1);
    EXPECT_TRUE(Said(Level_Warning, std::string(row.said) + "\x02 is not part of this build yet.")) << row.caption;
  }
}

TEST_F(File_Menu, OpenReadsEachChosenNameAsPlainText) {
  // Names a script line would otherwise take apart: blanks, a variable, a
  // macro, an operator; and one the language cannot carry at all.
  const std::string tricky = files_.dir() + "scan $DEFAULT_FILE_PATH @m ; x=1.dcm";
  const std::string quote = files_.dir() + "say \"hi\".dcm";
  std::ofstream(tricky) << "not an image";
  Win_File_Answer answer;
  answer.chosen = true;
  answer.paths = {tricky, quote};
  Win_Dialog_Queue_File_Answer(answer);
  EXPECT_EQ(Entry("File Open")->Ctrl_Open(0), 1);
  const auto history = Win_Dialog_History();
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.back().text, "Read Image Files");
  // The first name reached the read module whole; the second was refused.
  EXPECT_TRUE(Said(Level_Warning, "\x01scan $DEFAULT_FILE_PATH @m ; x=1.dcm"));
  EXPECT_TRUE(Said(Level_Warning, " This file name can not be read by a script line:"));
  EXPECT_TRUE(Said(Level_Warning, quote));

  // Cancelled: nothing read.
  sink_.clear();
  EXPECT_EQ(Entry("File Open")->Ctrl_Open(0), 1);
  EXPECT_FALSE(Said(Level_Warning, " This file name"));
}

TEST_F(File_Menu, SaveDataFilesRunsTheWriteLineAndGeomSetsCentring) {
  EXPECT_EQ(Entry("Save Data Files")->Ctrl_Open(0), 1);
  bool ran = false;
  for (const auto& m : sink_.messages()) ran = ran || m.text.find("write") != std::string::npos;
  EXPECT_TRUE(ran);

  const struct {
    const char* line;
    int result;
    int center;
  } table[] = {
      {"geom: center 1", 1, 1}, {"Geom: CEN 258", 1, 2}, {"geom: center", 1, 2},
      {"geom: center x", 1, 2}, {"geom: help", 0, 2},    {"geom: other 1", 0, 2},
  };
  for (const auto& row : table) {
    EXPECT_EQ(Line(row.line), row.result) << row.line;
    EXPECT_EQ(*Var<std::uint8_t>("$GEOM_FLAG_CENTER"), row.center) << row.line;
  }
}

}  // namespace
