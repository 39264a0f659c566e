// The write module as the host loads it, beside the GPU module: the header
// bits, and the save of the GPU group's data set — when it writes, what it
// writes (read back by the load stage's reader), the quit question, the
// autosave's recovery copy, a failure said as one, and a quit that waits
// for a running save.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/critical_region.h"
#include "core/model/data_buffer.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/model_ui.h"
#include "core/model/root_2d.h"
#include "core/model/flag_words.h"
#include "core/view/vorlan_window.h"
#include "imgconv/core/pixel_access.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/lists.h"
#include "gpu/dispatch/update_load.h"
#include "platform/window/win_dialogs.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"
#include "tests/testkit/dialog_driver.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/system/system_store/gli_dialog.h"
#include "plugins/system/system_store/save_worker.h"
#include "tests/core/model/model_world.h"
#include "tests/plugins/plugin_harness.h"
#include "tests/testkit/answering_ui.h"

namespace {

namespace fs = std::filesystem;

constexpr int X = 6, Y = 5, Z = 4, N = X * Y * Z;

class Write_Module : public plugin_test::Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    Add(Category_System, "system_gpu");
    Add(Category_System, "system_store");
    Add(Category_System, "system_ui");
    Add(Category_System, "system_viewport");  // $WINDOW_CUR
    Start();
    Model_Ui_Install(&ui_);
    base_ = files_.dir() + "series.dcm";
    Make_Group(base_.c_str());
    sink_.clear();
  }
  void TearDown() override {
    *Var<Vorlan_2D*>("$CUDA_GROUP") = nullptr;
    Plugin_Test::TearDown();  // the module's Exit waits for a running save
    Model_Ui_Install(nullptr);
    Model_2D_Store().root = nullptr;
    delete root_;
    delete file_;
  }

  // A group of Z frames of one record named `input`, with host copies of a
  // GPU volume whose voxels hold `value`, current on the GPU and unsaved.
  void Make_Group(const char* input) {
    Kest_Image* r = coretest::Make_Record(X, Y, Z);
    r->input = strdup(input);
    r->modality = Kest_Modality_MR;
    file_ = new Vorlan_2D_File("/data/series.dcm", coretest::Make_List({r}));
    root_ = new Vorlan_2D_Root();
    group_ = new Vorlan_2D();
    root_->Child_Add(group_);
    for (int k = 0; k < Z; ++k) ASSERT_EQ(Class_Frame_Insert(group_, file_, 0, 0, k), 1);
    Model_2D_Store().root = root_;
    const std::uint16_t res[6] = {X, Y, Z, X, Y, Z};
    const float org[6] = {1, 2, 3, 0.5f, 0.5f, 2};
    std::memcpy(Buffer(USER_CUDA_CAR_RES, 12), res, 12);
    std::memcpy(Buffer(USER_CUDA_CAR_ORG, 24), org, 24);
    Fill(7);
    *Var<Vorlan_2D*>("$CUDA_GROUP") = group_;
    *Var<std::uint32_t>("$CUDA_FLAG") = CUDA_FLAG_UNSAVED;
  }
  void* Buffer(std::uint32_t id, std::uint32_t bytes) {
    Vorlan_Buffer* b = group_->User_Get(id);
    if (b == nullptr) {
      b = new Vorlan_Buffer(CUDA_BUFFER_PRIORITY);
      (void)b->Data_New(bytes);
      (void)group_->User_Set(id, b);
    }
    return b->Data_Get();
  }
  // Every label and grey level becomes `value`.
  void Fill(int value) {
    std::memset(Buffer(USER_CUDA_CAR_TAG, N), value, N);
    auto* grey = static_cast<float*>(Buffer(USER_CUDA_CAR_GLI, N * 4));
    for (int i = 0; i < N; ++i) grey[i] = float(value);
  }

  // The value every voxel of the set at `base` holds, read back by the
  // load stage's reader into another group; -1 when unreadable or mixed.
  int Read_Back(const std::string& base) {
    Vorlan_2D other;
    if (Saved_Set_Read(&other, base.c_str()) != 1) return -1;
    const auto* tag = static_cast<const std::uint8_t*>(other.User_Get(USER_CUDA_CAR_TAG)->Data_Get());
    const auto* grey = static_cast<const float*>(other.User_Get(USER_CUDA_CAR_GLI)->Data_Get());
    for (int i = 0; i < N; ++i)
      if (tag[i] != tag[0] || grey[i] != float(tag[0])) return -1;
    return tag[0];
  }
  // Waits for a running save the way quit does; when something is still
  // unsaved afterwards the question is answered "Quit NOW!", which changes
  // nothing.
  void Wait_For_Save() {
    ui_.answers = {1};
    EXPECT_EQ(Line("write: tag 1"), 1);
    ui_.answers.clear();
  }
  std::uint32_t Flag() { return *Var<std::uint32_t>("$CUDA_FLAG"); }
  int Count_Said(int level, const std::string& text) {
    int n = 0;
    for (const auto& m : sink_.messages()) n += m.level == level && m.text == text;
    return n;
  }

  testkit::Temp_Dir files_;
  std::string base_;
  testkit::Answering_Ui ui_;
  Vorlan_2D_Root* root_ = nullptr;
  Vorlan_2D* group_ = nullptr;
  Vorlan_2D_File* file_ = nullptr;
};

TEST_F(Write_Module, HeaderLinesSetAndClearTheirBits) {
  const struct {
    const char* line;
    int result;
    int header;
  } table[] = {
      {"write: header patient on", 1, 0x1}, {"Write: HEA ima ON", 1, 0x5},     {"write: header scanner onward", 1, 0x7},
      {"write: header pat off", 1, 0x6},    {"write: header other on", 1, 0x6}, {"write: header image", 0, 0x6},
      {"write: help", 0, 0x6},              {"write: cuda x", 0, 0x6},
  };
  for (const auto& row : table) {
    EXPECT_EQ(Line(row.line), row.result) << row.line;
    EXPECT_EQ(*Var<std::uint8_t>("$WRITE_HEADER"), row.header) << row.line;
  }
  EXPECT_TRUE(Said(6, "Write: header (patient|scanner|image) (on|off)"));
}

TEST_F(Write_Module, NothingChangedWritesNothing) {
  *Var<std::uint32_t>("$CUDA_FLAG") = 0;
  for (const char* line : {"write: tag 3", "write: tag 1", "write: tag 2"}) EXPECT_EQ(Line(line), 1) << line;
  EXPECT_TRUE(ui_.asked.empty());
  EXPECT_TRUE(fs::is_empty(files_.path()));
  // A bad mode, and no group at all.
  EXPECT_EQ(Line("write: tag 9"), 0);
  *Var<Vorlan_2D*>("$CUDA_GROUP") = nullptr;
  EXPECT_EQ(Line("write: tag"), 0);
  EXPECT_TRUE(Said(Level_Warning, "Nothing to save: no image group is loaded on the GPU"));
  EXPECT_TRUE(fs::is_empty(files_.path()));
}

TEST_F(Write_Module, SaveWritesTheSetTheLoadStageReadsBack) {
  EXPECT_EQ(Line("cuda: color fill 1 2 3"), 1);  // a setting for the state script
  EXPECT_EQ(Line("write: tag"), 1);
  Wait_For_Save();
  EXPECT_EQ(Read_Back(base_), 7);
  std::ifstream script(base_ + ".scp");
  std::stringstream text;
  text << script.rdbuf();
  EXPECT_NE(text.str().find("cuda: color fill 1 2 3"), std::string::npos);
  EXPECT_EQ(Flag() & CUDA_FLAG_UNSAVED, 0u);
  EXPECT_EQ(Count_Said(Level_Report, "\t saved: 3 files"), 1);
  EXPECT_EQ(Count_Said(Level_Report, "\xF1\x02" "Done"), 1);
  EXPECT_EQ(ui_.waits.load(), 0);
  EXPECT_EQ(*Var<std::uint8_t>("$INTERFACE_LOCK_FOCUS"), 0);
}

TEST_F(Write_Module, QuitQuestionChoices) {
  const struct {
    int answer;
    int result;
    const char* said;
    bool saved;
  } table[] = {
      {1, 1, "\t Quit without saving", false},  // "Quit NOW!"
      {2, 0, "\t Cancel operation", false},     // "Cancel": the program stays
      {-1, 0, "\t Cancel operation", false},    // closed: as Cancel
      {0, 1, "\t saved: 3 files", true},        // "Save and Quit", after the save
  };
  for (const auto& row : table) {
    sink_.clear();
    ui_.answers = {row.answer};
    EXPECT_EQ(Line("write: tag 1"), row.result) << row.answer;
    EXPECT_TRUE(Said(Level_Report, row.said)) << row.answer;
    EXPECT_EQ(fs::exists(base_ + ".tag"), row.saved) << row.answer;
  }
  EXPECT_EQ(ui_.asked.front().Brief(), "Data not saved. / Save and Quit");
  ui_.answers = {0};
  Fill(9);
  *Var<std::uint32_t>("$CUDA_FLAG") = CUDA_FLAG_UNSAVED;
  EXPECT_EQ(Line("write: tag 2"), 1);
  EXPECT_EQ(ui_.asked.back().Brief(), "Data not saved. / Save and Close");
  EXPECT_EQ(Read_Back(base_), 9);
}

TEST_F(Write_Module, AutosaveWritesARecoveryCopyAndKeepsTheSavedSet) {
  EXPECT_EQ(Line("write: tag"), 1);
  Wait_For_Save();
  Fill(8);
  *Var<std::uint32_t>("$CUDA_FLAG") = CUDA_FLAG_UNSAVED;
  EXPECT_EQ(Line("write: tag 3"), 1);
  Wait_For_Save();
  EXPECT_EQ(Read_Back(base_), 7);                // the user's set
  EXPECT_EQ(Read_Back(base_ + ".autosave"), 8);  // the recovery copy
  EXPECT_TRUE(fs::exists(base_ + ".autosave.scp"));
  // Still unsaved: quitting asks.
  EXPECT_EQ(Flag() & CUDA_FLAG_UNSAVED, CUDA_FLAG_UNSAVED);
  EXPECT_TRUE(Said(Level_Report, "recovery copy"));
}

TEST_F(Write_Module, AFailedSaveSaysSoAndKeepsTheMark) {
  // The record names a file in a folder that does not exist.
  *Var<Vorlan_2D*>("$CUDA_GROUP") = nullptr;
  Model_2D_Store().root = nullptr;
  delete root_;
  delete file_;
  Make_Group((files_.dir() + "gone/series.dcm").c_str());
  sink_.clear();
  ui_.answers = {0};
  EXPECT_EQ(Line("write: tag 1"), 0);  // the quit is called off
  EXPECT_TRUE(Said(Level_Warning, "the files were not saved"));
  EXPECT_EQ(Count_Said(Level_Report, "\xF1\x02" "Failed"), 1);
  EXPECT_EQ(Count_Said(Level_Report, "\xF1\x02" "Done"), 0);
  EXPECT_EQ(Flag() & CUDA_FLAG_UNSAVED, CUDA_FLAG_UNSAVED);
}

TEST_F(Write_Module, QuitWaitsForARunningSave) {
  std::atomic<bool> quit_done{false};
  bool set_whole_at_quit = false;
  std::thread quit;
  {
    // The save cannot take the data while the test holds them.
    Access_Guard region("test");
    ASSERT_TRUE(region);
    EXPECT_EQ(Line("write: tag"), 1);
    quit = std::thread([&] {
      ui_.answers = {0};
      (void)Script_Read_Line("write: tag 1");
      set_whole_at_quit = Read_Back(base_) == 7;
      quit_done = true;
    });
    // The quit has begun (its line reported) and is waiting.
    while (Count_Said(Level_Report, "\xF1\x02" "Saving files:") < 2) std::this_thread::yield();
    EXPECT_FALSE(quit_done.load());
  }
  quit.join();
  EXPECT_TRUE(set_whole_at_quit);
  EXPECT_TRUE(ui_.asked.empty());  // the save it waited for left nothing unsaved
}

// An edit made while a save writes is not in the set it writes: the save
// takes the mark before it copies the volume, so the edit's mark stays and
// the next quit asks. The test holds the data, so the save waits between
// its copy and its writing; the edit comes then.
TEST_F(Write_Module, AnEditMadeWhileTheSaveWritesStaysMarked) {
  {
    Access_Guard region("test");
    ASSERT_TRUE(region);
    EXPECT_EQ(Line("write: tag"), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((Flag() & CUDA_FLAG_UNSAVED) != 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    ASSERT_EQ(Flag() & CUDA_FLAG_UNSAVED, 0u) << "the save did not take the mark before it waited for the data";
    Cuda_Unsaved_Raise(CUDA_FLAG_UNSAVED_TAG);  // as a stroke on the device raises it
  }
  Wait_For_Save();
  EXPECT_EQ(Read_Back(base_), 7);
  EXPECT_EQ(Flag() & CUDA_FLAG_UNSAVED, std::uint32_t(CUDA_FLAG_UNSAVED_TAG));
  ASSERT_EQ(ui_.asked.size(), 1u) << "the quit after the save did not ask about the edit";
  EXPECT_EQ(ui_.asked.front().Brief(), "Data not saved. / Save and Quit");
}

// A process that ends without the module's end (exit() from a library)
// while a save is under way ends cleanly and at once: the save is told to
// stop and writes nothing, and the set on disk stays as it was. The alarm
// turns a hang into a failure.
TEST_F(Write_Module, AProcessEndingDuringASaveEndsPromptly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(5);
        // The save cannot take the data while this holds them, to the end.
        Access_Guard region("test");
        if (!region || Line("write: tag") != 1) std::_Exit(2);
        fs::remove_all(files_.path());  // nothing can be written there now
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The owner of a save thread going away (the module's static at the end
// of the process) tells the save to stop and joins it; a save that does
// not stop in time is left running, never waited for without end.
TEST(Write_Module_Worker, TheOwnerGoingAwayStopsAndJoinsTheSave) {
  std::atomic<bool> started{false}, saw_stop{false};
  {
    store_worker::Save_Worker worker;
    std::string why;
    ASSERT_TRUE(worker.Start(
        [&](const store_worker::Stop_Flag& stop) {
          started = true;
          while (!stop) std::this_thread::yield();
          saw_stop = true;
        },
        &why));
    while (!started) std::this_thread::yield();
  }
  EXPECT_TRUE(saw_stop.load());

  static std::atomic<bool> release{false}, left_ended{false};
  store_worker::Save_Worker deaf;
  std::string why;
  ASSERT_TRUE(deaf.Start(
      [](const store_worker::Stop_Flag&) {
        while (!release) std::this_thread::yield();
        left_ended = true;
      },
      &why));
  EXPECT_FALSE(deaf.Stop(50));
  EXPECT_TRUE(deaf.Stop(50)) << "a thread left running is no longer owned";
  release = true;
  while (!left_ended) std::this_thread::yield();
}

// ---- The GLI save, through its dialog on the headless window layer ----------

// What to do with the dialog once it is on screen: one step a tick of the
// owner's timer inside the dialog's loop, so the input a step gives is
// handled before the next step looks.
using Gli_Driver = testkit::Dialog_Driver<gli_dialog::Dialog>;
using Dialog_Step = Gli_Driver::Step;
auto& g_steps = Gli_Driver::steps;
using testkit::Click_Widget;

// The option rows, Save and Cancel of the dialog.
void Choose(Win_Handle dlg, gli_dialog::Dialog* d, int option) { Click_Widget(dlg, d->options.Check[option]); }
void Save(Win_Handle dlg, gli_dialog::Dialog* d) { Click_Widget(dlg, d->save); }

class Write_Module_Gli : public Write_Module {
 protected:
  void SetUp() override {
    Write_Module::SetUp();
    Gli_Driver::Open("GLI_DRIVER", 600, 500);
    if (HasFatalFailure()) return;
    window_.Class_B_Set(0);
    window_.State = 1;
    *Var<Vorlan_Window*>("$WINDOW_CUR") = &window_;
  }
  void TearDown() override {
    g_steps.clear();
    *Var<Vorlan_Window*>("$WINDOW_CUR") = nullptr;
    Write_Module::TearDown();
    Gli_Driver::Close();
  }
  // Frames k of the group selected in the window; frame `changed` (if any)
  // marked as label-edited.
  void Select_Frames(std::initializer_list<int> frames, int changed) {
    for (int k : frames) group_->Child_At(k)->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, &window_, FLAG_SELECTED);
    if (changed >= 0) group_->Child_At(changed)->Flag_Set_On(FLAG_MODE_SELF, Window_Code(WINDOW_CODE_NONE), 0x80000);
  }
  std::vector<fs::path> Files_In(const fs::path& folder) {
    std::vector<fs::path> found;
    if (fs::is_directory(folder))
      for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
    return found;
  }

  Vorlan_Window window_;
};

// Of three selected frames of one multi-slice file, none is written while
// nothing changed (their multi-slice marks are no change); after a label
// edit of one, that one is written, numbered 001, and reads back as a
// one-frame image of the frame's size. A quit waits for it.
TEST_F(Write_Module_Gli, GliSaveWritesTheChangedFramesOnly) {
  Select_Frames({0, 1, 2}, -1);
  for (int k = 0; k < 3; ++k)
    group_->Child_At(k)->Flag_Set_On(FLAG_MODE_SELF, Window_Code(WINDOW_CODE_NONE), 0x3000000);
  testkit::Temp_Dir out;
  g_steps = {[](Win_Handle, gli_dialog::Dialog*) { ADD_FAILURE() << "the dialog opened"; }};
  EXPECT_EQ(Line("write: gli \"" + out.dir() + "\""), 1);
  EXPECT_TRUE(Said(Level_Report, " None of the " STYLE_BLUE "3" STYLE_BLACK
                                 " selected frames are different from the original GLI images."));
  EXPECT_TRUE(fs::is_empty(out.path()));

  Select_Frames({}, 1);
  std::string heading, target;
  g_steps = {[&](Win_Handle dlg, gli_dialog::Dialog* d) {
    heading = d->heading;
    target = d->target;
    Choose(dlg, d, 1);  // all files in the same folder
    Save(dlg, d);
  }};
  EXPECT_EQ(Line("write: gli \"" + out.dir() + "\""), 1);
  EXPECT_EQ(heading, " Saving 1 frames as DICOM images.");
  EXPECT_EQ(target, out.dir());
  // A second save while it runs is refused, or it has ended already.
  g_steps = {[](Win_Handle dlg, gli_dialog::Dialog* d) { Click_Widget(dlg, d->cancel); }};
  const int second = Line("write: gli \"" + out.dir() + "\"");
  EXPECT_TRUE(second == 0 || second == 1);
  Wait_For_Save();
  ASSERT_TRUE(Said(Level_Report, "\t saved: 1 of 1 files"));
  EXPECT_FALSE(Said(Level_Report, "\xF1\x02" "Failed"));
  const std::vector<fs::path> written = Files_In(out.path());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(written[0].filename().string().find("_001.dcm"), std::string::npos) << written[0];

  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  int complete = 0;
  DICOM_List* back = DICOM_Attribute_Read_File(nullptr, &root, written[0].c_str(), 0, &complete);
  ASSERT_NE(back, nullptr);
  char text[64];
  const DICOM_List* rows = DICOM_Attribute_Get(&root, back, 0x0028, 0x0010, 0);
  ASSERT_NE(rows, nullptr);
  ASSERT_TRUE(DICOM_Attribute_Stool_Data(rows, text, sizeof text));
  EXPECT_EQ(std::string(text), std::to_string(Y));
  const DICOM_List* pixels = DICOM_Attribute_Get(&root, back, 0x7FE0, 0x0010, 0);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->length, std::uint32_t(X * Y * 2));
  DICOM_Attribute_Delete(&root, &back, 0xFFFF, 0xFFFF);
}

// A grey level written into the source record marks every frame of that
// record changed (they share its pixels); with one sub-folder per level the
// files go under the level's cleaned name, numbered over the saved frames.
TEST_F(Write_Module_Gli, GliSaveOfAGreyEditPlacesFilesUnderTheLevelNames) {
  group_->Name_Set("%s", "S 1");
  Select_Frames({1, 2, 3}, -1);
  auto* frame = static_cast<Vorlan_2D_Frame*>(group_->Child_At(0));
  ASSERT_EQ(Kest_Image_Pixel_Set_Int(nullptr, frame->Image, 0, 0, 0, 0, 5), 1);

  testkit::Temp_Dir out;
  g_steps = {[](Win_Handle dlg, gli_dialog::Dialog* d) { Save(dlg, d); }};  // a sub-folder per level
  EXPECT_EQ(Line("write: gli \"" + out.dir() + "\""), 1);
  Wait_For_Save();
  ASSERT_TRUE(Said(Level_Report, "\t saved: 3 of 3 files"));
  std::vector<std::string> names;
  for (const fs::path& p : Files_In(out.path() / "S1")) names.push_back(p.filename());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  for (int k = 0; k < 3; ++k)
    EXPECT_NE(names[k].find("_00" + std::to_string(k + 1) + ".dcm"), std::string::npos) << names[k];
}

// The dialog's folder: typed (taken on Save or on Enter), created when asked
// to, the previous one kept when not or when it cannot be made, picked with
// the folder button; Cancel writes nothing; a second save is refused while
// the dialog is open.
TEST_F(Write_Module_Gli, TheDialogTakesOnlyAFolderThatExists) {
  Select_Frames({0}, 0);
  testkit::Temp_Dir start, other;
  const std::string made = start.dir() + "made/";
  struct Row {
    const char* why;
    std::deque<int> answers;  // to the questions the dialog asks
    std::deque<Dialog_Step> steps;
    const char* asked;        // the last question's caption / first choice, or ""
    std::string written_in;   // empty: nothing written
  };
  const std::string unmakeable = start.dir() + "file/sub/";
  start.write("file", "a file where a folder would go");
  auto type = [](const std::string& text) {
    return [text](Win_Handle, gli_dialog::Dialog* d) { (void)d->path.Read("%s", text.c_str()); };
  };
  const Dialog_Step save = [](Win_Handle dlg, gli_dialog::Dialog* d) { Save(dlg, d); };
  const Dialog_Step cancel = [](Win_Handle dlg, gli_dialog::Dialog* d) { Click_Widget(dlg, d->cancel); };
  const std::vector<Row> rows = {
      {"Cancel", {}, {cancel}, "", ""},
      {"a typed folder that does not exist, not created: the previous one stays",
       {0},
       {type(start.dir() + "missing"), save,
        [&](Win_Handle dlg, gli_dialog::Dialog* d) {
          EXPECT_FALSE(d->done);
          EXPECT_EQ(d->target, start.dir());
          EXPECT_STREQ(d->path.Input_Line, start.dir().c_str());
          Save(dlg, d);
        }},
       "Invalid Directory / No", start.dir()},
      {"a typed folder created on Enter",
       {1},
       {type(made),
        [](Win_Handle, gli_dialog::Dialog*) {
          Win_Synth_Key(0xFF0D, true);  // Return
          Win_Synth_Key(0xFF0D, false);
        },
        [&](Win_Handle dlg, gli_dialog::Dialog* d) {
          EXPECT_EQ(d->target, made);
          EXPECT_FALSE(d->done);
          Save(dlg, d);
        }},
       "Invalid Directory / No", made},
      {"a folder that cannot be made: said, the previous one stays",
       {1, 0},
       {type(unmakeable), save,
        [&](Win_Handle dlg, gli_dialog::Dialog* d) {
          EXPECT_EQ(d->target, start.dir());
          Click_Widget(dlg, d->cancel);
        }},
       "ERROR Creating Directory / OK", ""},
      {"the folder button's pick, and a second save refused meanwhile",
       {},
       {[&](Win_Handle dlg, gli_dialog::Dialog* d) {
          EXPECT_EQ(Line("write: gli"), 0);
          EXPECT_TRUE(Said(Level_Warning, "The GLI path selection is open"));
          Win_File_Answer picked;
          picked.chosen = true;
          picked.paths = {other.dir()};
          Win_Dialog_Queue_File_Answer(picked);
          Click_Widget(dlg, d->folder);
        },
        [&](Win_Handle dlg, gli_dialog::Dialog* d) {
          EXPECT_EQ(d->target, other.dir());
          Choose(dlg, d, 1);
        },
        save},
       "", other.dir()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ui_.answers = row.answers;
    ui_.asked.clear();
    const auto before_start = Files_In(start.path()).size();
    g_steps = row.steps;
    EXPECT_EQ(Line("write: gli \"" + start.dir() + "\""), 1);
    EXPECT_TRUE(g_steps.empty());  // the dialog was shown and went through every step
    EXPECT_EQ(ui_.asked.empty() ? std::string() : ui_.asked.back().Brief(), row.asked);
    Wait_For_Save();
    if (row.written_in.empty()) {
      EXPECT_EQ(Files_In(start.path()).size(), before_start);
    } else {
      // Option 0 unless chosen: in the sub-folders of the levels.
      bool found = false;
      for (const auto& entry : fs::recursive_directory_iterator(row.written_in))
        found = found || entry.path().extension() == ".dcm";
      EXPECT_TRUE(found) << row.written_in;
    }
  }
  EXPECT_FALSE(fs::exists(start.dir() + "missing"));
}

}  // namespace
