// Files and folders dropped on the headless main window: which read line
// each one gives (the drop compares three letters of the extension without
// case, folder walks the exact dotted extension), the walk order, the
// pop-ups of unsupported geometry and names quoted for the script grammar.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/services/script_engine.h"
#include "host/input/drop_files.h"
#include "host/startup/startup.h"
#include "host_test_support.h"
#include "platform/window/win_input.h"
#include "platform/window/win_synth.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"

namespace {

std::vector<std::string> Lines;
std::vector<std::string> Where;  // script name each line ran with (never a numbered line)
int Dispatch(char* key, int* argc, char*** argv) {
  std::string line = key != nullptr ? key : "";
  for (int i = 0; i < *argc; ++i) line += std::string(" [") + (*argv)[i] + "]";
  Lines.push_back(line);
  Where.push_back(std::string(Script_Name) + (Script_Line <= 0 ? "" : " (numbered)"));
  return 1;
}

int Popup(const char* title, const char* caption, const char*) {
  Lines.push_back(std::string("popup ") + title + " " + caption);
  return 0;
}

class Drop_Files : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& [name, value] : extensions_) vars_.Add(name.c_str(), &value, Var_String);
    vars_.Add("$DB_2D_FILE_NB", &file_nb_, Var_Int);
    ASSERT_TRUE(main_.ok());
    // The program's own procedure on a main window that accepts files.
    Win_Class cls;
    cls.name = "DROP TEST MAIN";
    cls.proc = WndProc_Main;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    main_window_ = Win_Create_Window("DROP TEST MAIN", "main", WS_OVERLAPPEDWINDOW, WS_EX_ACCEPTFILES, 0, 0, 300,
                                     200, nullptr, 0, nullptr);
    ASSERT_NE(main_window_, nullptr);
    ASSERT_EQ(Win_Accept_Files(main_window_, 1), 1);
    Fct_Script_Dispatch = Dispatch;
    Main_Drop_Popup = Popup;
    Lines.clear();
    Where.clear();
  }
  void TearDown() override {
    Fct_Script_Dispatch = nullptr;
    Main_Drop_Popup = nullptr;
  }
  std::vector<std::string> Drop(const std::vector<std::string>& paths) {
    Lines.clear();
    EXPECT_EQ(Win_Synth_Drop_Files(main_window_, paths, 20, 20), 1);
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE) == 1) (void)Win_Dispatch_Message(&msg);
    return Lines;
  }

  hosttest::Fake_Vars vars_;
  hosttest::Headless_Main main_;
  testkit::Capture_Sink sink_;
  Win_Handle main_window_ = nullptr;
  std::map<std::string, const char*> extensions_{
      {"$FILE_EXTENSION_SCRIPT", "scp"}, {"$FILE_EXTENSION_MOVIE", "mov"}, {"$FILE_EXTENSION_OBJ", "obj"},
      {"$FILE_EXTENSION_STL", "stl"},    {"$FILE_EXTENSION_VRML", "wrl"},  {"$FILE_EXTENSION_AUTOCAD", "dxf"}};
  std::int32_t file_nb_ = 0;
  testkit::Temp_Dir dir_;
};

using Strings = std::vector<std::string>;

// The line a read gives: the path stays one argument, in its quotes.
std::string Read(const std::string& kind, const std::string& path) { return "read: [" + kind + "] [\"" + path + "\"]"; }

TEST_F(Drop_Files, FolderOfDicomFilesIssuesReadLines) {
  VORLAN_SAMPLE(ct, "python3-pydicom", "test_files/CT_small.dcm");
  VORLAN_SAMPLE(mr, "python3-pydicom", "test_files/MR_small.dcm");
  namespace fs = std::filesystem;
  const std::string root = dir_.dir() + "study";
  fs::create_directories(root + "/series");
  fs::create_symlink(ct, root + "/series/CT_small.dcm");
  fs::create_symlink(mr, root + "/series/MR_small.dcm");
  dir_.write("study/a.SCP", "");   // walks compare ".scp" exactly: an image
  dir_.write("study/m.obj", "");   // walks know no OBJ: pop-up, the walk goes on
  dir_.write("study/s.stl", "");
  dir_.write("study/.hidden", "");  // flagged entries are skipped
  fs::create_directory_symlink(root, root + "/series/loop");  // a link to a folder is never followed

  EXPECT_EQ(Main_Scan_Count(root.c_str()), 5);
  EXPECT_EQ(Main_Scan_Count((root + "/s.stl").c_str()), 0);
  EXPECT_EQ(Drop({root}),
            (Strings{Read("image", root + "/series/CT_small.dcm"), Read("image", root + "/series/MR_small.dcm"),
                     Read("image", root + "/a.SCP"), "popup ERROR! Unknown Format", Read("geom", root + "/s.stl")}));
  for (const std::string& w : Where) EXPECT_EQ(w, "Input Pipe");
  EXPECT_TRUE(sink_.contains(Level_Report, "Drag&Drop: \x01" + root));
}

TEST_F(Drop_Files, DroppedFilesCompareThreeLettersWithoutCase) {
  struct Case {
    const char* name;
    const char* line;  // NULL: the pop-up
  } const cases[] = {
      {"a.SCP", "script"}, {"m.obj", "geom"}, {"x.stlx", "geom"}, {"b.MOV", "geom"},
      {"q.dcm", "image"},  {"noext", "image"}, {"w.wrl", nullptr}, {"d.DXF", nullptr},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.write(c.name, "");
    const Strings want = c.line != nullptr ? Strings{Read(c.line, path)}
                                           : Strings{"popup ERROR! Unsupported input Format"};
    EXPECT_EQ(Drop({path}), want) << c.name;
  }
}

TEST_F(Drop_Files, NamesAreQuotedOrRefused) {
  // Blanks, the script's operators, '$', '@' and '%' stay plain text.
  const std::string odd = dir_.write("my scan; echo $HOME @m 100%.dcm", "");
  EXPECT_EQ(Drop({odd}), (Strings{Read("image", odd)}));
  // A quote or a line break could end the argument and add commands.
  const std::string quote = dir_.write("x\".dcm", "");
  const std::string newline = dir_.write("y\nread: script \"evil.scp.dcm", "");
  EXPECT_TRUE(Drop({quote, newline}).empty());
  EXPECT_TRUE(sink_.contains(Level_Warning, "This file name can not be read by a script line"));
  // Two folders: each restarts the strip and is walked in turn.
  const std::string one = dir_.write("f1/a.dcm", ""), two = dir_.write("f2/b.dcm", "");
  EXPECT_EQ(Drop({dir_.dir() + "f1", dir_.dir() + "f2"}),
            (Strings{Read("image", one), Read("image", two)}));
}

}  // namespace
