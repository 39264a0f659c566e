// The crash save: the question and its two texts, "Do not save", a save
// of the GPU group's grey levels and labels (from the device, else from the
// host copies) through the writer of saved data bound by name that replaces
// the saved set whole, a writer that cannot be reached, what the user is
// told in a box before the end, and the whole fatal path with the hook
// installed (also once nobody can answer).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/gpu_volume/undo_crash.h"
#include "core/model/frame_2d.h"
#include "core/services/script_engine.h"
#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/volume_2d.h"
#include "core/model/critical_region.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "platform/os/os_places.h"
#include "platform/window/win_platform.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/util_hooks.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "widgets/popup.h"

namespace {

using gputest::Gpu_World;

struct Asked {
  int count = 0;
  int gpu_held = -1;  // the asking thread's GPU lock holds
  std::string title, caption, text;
  std::vector<std::string> choices;
  short width = 0, height = 0;
  int answer = 0;
};
Asked g_asked;

int Fake_Ask(const char* title, const char* caption, const char* text, const char* const* choices, short width,
             short height) {
  ++g_asked.count;
  g_asked.gpu_held = Access_Cuda_Owned() == 1 ? Access_Cuda_Count() : 0;
  g_asked.title = title, g_asked.caption = caption, g_asked.text = text;
  g_asked.choices.clear();
  for (const char* const* c = choices; *c != nullptr; ++c) g_asked.choices.emplace_back(*c);
  g_asked.width = width, g_asked.height = height;
  return g_asked.answer;
}

// The state script: its path noted, one line written.
std::vector<std::string> g_scripts;
int Fake_Script_Save(const char* path) {
  g_scripts.emplace_back(path);
  std::FILE* f = std::fopen(path, "w");
  if (f == nullptr) return 0;
  std::fputs("crash save\n", f);
  return std::fclose(f) == 0 ? 1 : 0;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The voxels of a saved volume: what follows its header's form feed.
std::vector<std::uint8_t> Voxels(const std::string& path) {
  const std::string bytes = Contents(path);
  const std::size_t end = bytes.find('\f');
  if (end == std::string::npos) return {};
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(end) + 1, bytes.end());
}
std::vector<std::uint8_t> Float_Bytes(const std::vector<float>& values) {
  std::vector<std::uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

// What the box before the end said ("" when none was shown).
std::string g_told;
int Fake_Tell(const char*, const char*, const char* text, short, short) {
  g_told = text;
  return 0;
}

// The writer as the build puts it beside the other libraries.
std::string Writer_Path() {
  const std::filesystem::path exe = Os_Executable_Path();
  return (exe.parent_path().parent_path() / "bin" / "libdatawriter.so").string();
}

class Undo_Crash : public ::testing::Test {
 protected:
  void SetUp() override {
    g_asked = Asked{};
    g_scripts.clear();
    g_told.clear();
    Undo_Cuda_Crash_Ask = Fake_Ask;
    Undo_Cuda_Crash_Tell = Fake_Tell;
    // What the images' folder does not take goes here, never to the
    // machine's own user folder.
    ASSERT_EQ(Application_Path_Set(user.dir().c_str()), 1);
    Cuda_Host_Owner_Set(nullptr);  // the device holds `$CUDA_GROUP`'s volumes
    Fct_Script_Dispatch_Save = Fake_Script_Save;
    library = Writer_Path();
    Undo_Cuda_Crash_Library = library.c_str();
    w.Use_Group();
    // The first frame's record names the set; a slice read from a file
    // holds no labels of its own.
    record = Kest_Image_Header_New(nullptr);
    record->res_x = 2, record->res_y = 2, record->res_z = 1, record->res_t = 1;
    record->g2.pix_type = 4;
    record->data = std::calloc(4, 2);
    record->g1.dim = Vector_4(1.0f, 1.0f, 1.0f, 1.0f);
    base = dir.dir() + "series";
    record->input = strdup(base.c_str());
    frame = new Vorlan_2D_Frame(w.node, nullptr, 0, 0, 2, 2, 1);
    frame->Image = record;
    w.node->Child_Add(frame);
  }
  void TearDown() override {
    frame->Image = nullptr;
    // The record does not own `input` here: it was set by the test.
    std::free(record->input);
    record->input = nullptr;
    Kest_Image_Header_Free(nullptr, record);
    Undo_Cuda_Crash_Ask = PopUp_Querry;
    Fct_Script_Dispatch_Save = nullptr;
    Undo_Cuda_Crash_Library = "libdatawriter.so";
    Undo_Cuda_Crash_Tell = PopUp_Message;
    Undo_Cuda_Crash_Device_Wait_Ms = 10000;
    (void)Application_Path_Set(nullptr);
  }

  // The GPU volume of 2 x 2 x 3 voxels on the device: grey levels and the
  // labels a threshold left there.
  void Device_Volume() { w.Car_Volume(2, 2, 3, device_grey, device_tags); }
  // Host copies of the GPU volume as an earlier download left them.
  void Host_Copies(const std::vector<std::uint8_t>& tags) {
    const std::vector<std::uint16_t> res = {2, 2, 3, 2, 2, 3};
    Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_RES, res);
    Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_ORG, std::vector<float>{1, 2, 3, 0.5f, 0.5f, 2});
    Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_TAG, tags);
    Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_GLI, device_grey);
  }

  testkit::Temp_Dir dir, user;
  Gpu_World w;
  Kest_Image* record = nullptr;
  Vorlan_2D_Frame* frame = nullptr;
  std::string base, library;
  const std::vector<float> device_grey = gputest::Ramp(12, 0.5f);
  const std::vector<std::uint8_t> device_tags = {0, 1, 1, 0, 2, 2, 0, 0, 1, 0, 3, 1};
};

TEST_F(Undo_Crash, WithoutGroupNothingIsAsked) {
  w.group = nullptr;
  Undo_Cuda_Crash();
  EXPECT_EQ(g_asked.count, 0);
}

TEST_F(Undo_Crash, TheQuestionSaysWhetherChangesWereSeen) {
  testkit::Capture_Sink sink;
  g_asked.answer = 1;
  w.flag = 0x2;
  Undo_Cuda_Crash();
  ASSERT_EQ(g_asked.count, 1);
  EXPECT_EQ(g_asked.title, "WARNING!");
  EXPECT_EQ(g_asked.caption, "Saving before crash.");
  EXPECT_EQ(g_asked.choices, (std::vector<std::string>{"Try to save", "Do not save"}));
  EXPECT_EQ(g_asked.width, 400);
  EXPECT_EQ(g_asked.height, 150);
  EXPECT_EQ(g_asked.text, "The program will now close.  But before it does\ndo you want to attempt to save your data?");
  w.flag = 0;
  Undo_Cuda_Crash();
  EXPECT_EQ(g_asked.text,
            "The program will now close.  We did not detect\nany changes to your data since the last save,\ndo you "
            "want to save your data anyway?");
  EXPECT_TRUE(sink.contains(Level_Report, "\t Crashing without saving"));
  EXPECT_TRUE(sink.contains(Level_Report, "Done"));
  EXPECT_TRUE(g_scripts.empty());
}

TEST_F(Undo_Crash, TheFailingThreadGivesTheGpuLockUpBeforeAsking) {
  g_asked.answer = 1;
  Access_Cuda_Hold gpu_hold("failing step");
  Access_Cuda_Loop_Init("failing step");
  Undo_Cuda_Crash();
  EXPECT_EQ(g_asked.gpu_held, 0);
  EXPECT_EQ(Access_Cuda_Owned(), 0);
}

TEST_F(Undo_Crash, SavingWritesScriptAndVolumesAndClearsTheChangeBits) {
  if (!std::filesystem::exists(library)) GTEST_SKIP() << "writer of saved data not built: " << library;
  Device_Volume();
  w.flag = 0x3 | 0x08;
  Undo_Cuda_Crash();
  // Staged first, then put in place as a whole.
  ASSERT_EQ(g_scripts.size(), 1u);
  EXPECT_EQ(g_scripts[0], base + ".new.scp");
  for (const char* ext : {".scp", ".gli", ".tag"}) EXPECT_TRUE(std::filesystem::exists(base + ext)) << ext;
  for (const char* ext : {".new.scp", ".new.gli", ".new.tag", ".commit"})
    EXPECT_FALSE(std::filesystem::exists(base + ext)) << ext;
  EXPECT_EQ(Contents(base + ".scp"), "crash save\n");
  EXPECT_EQ(Voxels(base + ".tag"), device_tags);
  EXPECT_EQ(Voxels(base + ".gli"), Float_Bytes(device_grey));
  EXPECT_EQ(w.flag, 0x08u);
}

// Which labels the save writes: the device's, which a threshold or a stroke
// changed since the last download, unless the device cannot be read now or
// another thread keeps it; then the host copies, said to be older.
TEST_F(Undo_Crash, TheLabelsSavedAreTheDevicesWhenItCanBeRead) {
  if (!std::filesystem::exists(library)) GTEST_SKIP() << "writer of saved data not built: " << library;
  const std::vector<std::uint8_t> older(12, 9);
  const struct {
    const char* why;
    bool unreadable, kept_by_another;
    const std::vector<std::uint8_t>& saved;
    bool said_older;
  } cases[] = {
      {"the device read", false, false, device_tags, false},
      {"the device cannot be read: no second fatal path", true, false, older, true},
      {"another thread keeps the device", false, true, older, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Device_Volume();
    Host_Copies(older);
    w.flag = 0x1 | 0x20;  // the labels changed on the device since
    Undo_Cuda_Crash_Device_Wait_Ms = 50;
    testkit::Capture_Sink sink;
    std::atomic<bool> holding{false}, done{false};
    std::thread keeper;
    if (c.kept_by_another) {
      keeper = std::thread([&] {
        Access_Cuda_Hold gpu_hold("keeper");
        holding = true;
        while (!done) std::this_thread::yield();
      });
      while (!holding) std::this_thread::yield();
    }
    if (c.unreadable) Device_Fail_Next(cudaErrorLaunchFailure);
    Undo_Cuda_Crash();
    done = true;
    if (keeper.joinable()) keeper.join();
    EXPECT_EQ(Voxels(base + ".tag"), c.saved);
    EXPECT_EQ(sink.contains(Level_Warning, "the labels saved are those of its last copy"), c.said_older);
  }
}

// A group whose volume was never built has nothing of the GPU to save: the
// set on disk stays as it was, never paired with a new script.
TEST_F(Undo_Crash, AGroupWithoutAVolumeLeavesThePreviousSetWhole) {
  if (!std::filesystem::exists(library)) GTEST_SKIP() << "writer of saved data not built: " << library;
  const char* const exts[] = {".scp", ".gli", ".tag"};
  for (const char* ext : exts) dir.write(std::string("series") + ext, std::string("earlier ") + ext);
  testkit::Capture_Sink sink;
  w.flag = 0x3;
  Undo_Cuda_Crash();
  for (const char* ext : exts) EXPECT_EQ(Contents(base + ext), std::string("earlier ") + ext) << ext;
  EXPECT_FALSE(std::filesystem::exists(base + ".commit"));
  EXPECT_TRUE(sink.contains(Level_Warning, "the GPU group holds no volume to save"));
  EXPECT_EQ(w.flag, 0x3u);
}

TEST_F(Undo_Crash, AGroupBesideOthersIsSavedUnderTheNameTheLoadLooksFor) {
  if (!std::filesystem::exists(library)) GTEST_SKIP() << "writer of saved data not built: " << library;
  Device_Volume();
  w.parent->Child_Add(new Vorlan_2D());  // a second group of the same parent
  record->g1.series_num = 7;
  record->g1.acquisition_num = 2;
  w.flag = 0x2;
  Undo_Cuda_Crash();
  ASSERT_EQ(g_scripts.size(), 1u);
  EXPECT_EQ(g_scripts[0], base + ".007.002.new.scp");
  EXPECT_TRUE(std::filesystem::exists(base + ".007.002.scp"));
  EXPECT_TRUE(std::filesystem::exists(base + ".007.002.tag"));
  EXPECT_FALSE(std::filesystem::exists(base + ".tag"));
}

// Neither the images' folder nor the user folder takes the set: nothing is
// saved, and the change bits stay.
TEST_F(Undo_Crash, AFailedWriteKeepsTheChangeBits) {
  if (!std::filesystem::exists(library)) GTEST_SKIP() << "writer of saved data not built: " << library;
  testkit::Capture_Sink sink;
  std::free(record->input);
  record->input = strdup((dir.dir() + "missing/folder/series").c_str());
  ASSERT_EQ(Application_Path_Set((dir.write("a_file", "not a folder") + "/").c_str()), 1);
  Device_Volume();
  w.flag = 0x1;
  Undo_Cuda_Crash();
  EXPECT_EQ(w.flag, 0x1u);
  EXPECT_NE(g_told.find("Your data could not be saved"), std::string::npos) << g_told;
  EXPECT_NE(g_told.find("no folder for the save could be made in the user folder"), std::string::npos) << g_told;
}

// A writer that cannot be reached: nothing saved, and the reason told in
// the one box before the end (the log has it as a warning, not a second
// box).
TEST_F(Undo_Crash, UnreachableWriterIsToldAndNothingSaved) {
  testkit::Capture_Sink sink;
  const std::string nowhere = dir.dir() + "libnowhere.so";
  Undo_Cuda_Crash_Library = nowhere.c_str();
  w.flag = 0x1;
  Undo_Cuda_Crash();
  EXPECT_EQ(g_asked.count, 1);
  EXPECT_TRUE(g_scripts.empty());
  EXPECT_EQ(w.flag, 0x1u);
  EXPECT_NE(g_told.find("Your data could not be saved"), std::string::npos) << g_told;
  EXPECT_NE(g_told.find("libnowhere.so"), std::string::npos) << g_told;
  EXPECT_TRUE(sink.contains(Level_Warning, "libnowhere.so"));
  for (const auto& m : sink.messages()) EXPECT_NE(m.level, Level_Error) << m.text;
}

// The text window goes with the program: whatever went wrong, or went
// elsewhere than the set's own names, is told in a box before the end, and
// is in the error log; a save that went as it should shows none.
TEST_F(Undo_Crash, WhatWentWrongIsToldInABoxBeforeTheEnd) {
  if (!std::filesystem::exists(library)) GTEST_SKIP() << "writer of saved data not built: " << library;
  const std::vector<std::uint8_t> older(12, 9);
  enum Setup { Device, Device_Unreadable, Nothing_Built, Folder_Missing, No_Name };
  const struct {
    const char* why;
    Setup setup;
    bool saved;
    std::vector<const char*> told;  // pieces of the box's text; none: no box
  } rows[] = {
      {"saved from the device", Device, true, {}},
      {"the device unreadable: the labels of the last copy to memory", Device_Unreadable, true,
       {"Your data were saved in", "not all went well", "the labels saved are those of its last copy to memory"}},
      {"no volume on the GPU", Nothing_Built, false,
       {"Your data could not be saved", "the GPU group holds no volume to save"}},
      {"the images' folder is gone: the user folder takes the set", Folder_Missing, true,
       {"could not be saved beside your images", "the state script", "crash_save/"}},
      {"a group without a file to name the save", No_Name, false,
       {"Your data could not be saved", "the GPU group has no file to name the save"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    g_told.clear();
    w.Car_Volume(0, 0, 0, {}, {});
    Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_RES, std::vector<std::uint16_t>{});
    std::free(record->input);
    record->input = row.setup == No_Name ? nullptr : strdup((dir.dir() + "series").c_str());
    if (row.setup == Folder_Missing) {
      std::free(record->input);
      record->input = strdup((dir.dir() + "gone/series").c_str());
    }
    if (row.setup != Nothing_Built) Device_Volume();
    if (row.setup == Device_Unreadable) {
      Host_Copies(older);
      Undo_Cuda_Crash_Device_Wait_Ms = 50;
      Device_Fail_Next(cudaErrorLaunchFailure);
    }
    w.flag = 0x1 | 0x20;
    testkit::Capture_Sink sink;
    Undo_Cuda_Crash();
    EXPECT_EQ(w.flag & 0x1u, row.saved ? 0u : 0x1u);
    if (row.told.empty()) {
      EXPECT_EQ(g_told, "");
      continue;
    }
    for (const char* piece : row.told) EXPECT_NE(g_told.find(piece), std::string::npos) << piece << "\n" << g_told;
    EXPECT_TRUE(sink.contains(Level_Errlog, g_told.substr(0, 20).c_str()));
  }
}

// ---- Once nobody can answer ------------------------------------------------

// A signal comes while the crash question is open: the box closes as if
// closed, which is nobody's answer.
int Closed_By_A_Signal(const char*, const char*, const char*, const char* const*, short, short) {
  Win_End_Unattended(0);
  return -1;
}

// The program told to end (a signal): the window layer of the test's own
// answers nothing from then on.
class Undo_Crash_Unattended : public Undo_Crash {
 protected:
  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    Undo_Crash::SetUp();
  }
  void TearDown() override {
    Undo_Crash::TearDown();
    Win_Shutdown();
  }
  // The user's set on disk: the three files of an earlier save.
  void Users_Set() {
    for (const char* ext : {".scp", ".gli", ".tag"}) dir.write(std::string("series") + ext, std::string("user's ") + ext);
  }
  // The one folder the save made in the user folder.
  std::string User_Save_Folder() {
    std::string found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(user.dir() + "crash_save", error))
      found = entry.path().string() + "/";
    return found;
  }
};

// Replacing the set on disk needs a person's leave: without one the set is
// kept byte for byte and the data go to the user folder, which the box and
// the error log name. A set that is not there yet replaces nothing.
TEST_F(Undo_Crash_Unattended, TheSaveNeverReplacesASetOnDiskWithoutAPersonsLeave) {
  if (!std::filesystem::exists(library)) GTEST_SKIP() << "writer of saved data not built: " << library;
  const struct {
    const char* why;
    bool set_on_disk;
    bool signal_while_asked;  // else before the question
    bool kept_aside;
  } rows[] = {
      {"a set on disk, the signal before the question", true, false, true},
      {"a set on disk, the signal closes the open question", true, true, true},
      {"no set on disk: saved under its own names", false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    std::filesystem::remove_all(user.dir() + "crash_save");
    for (const char* ext : {".scp", ".gli", ".tag"}) std::filesystem::remove(base + ext);
    if (row.set_on_disk) Users_Set();
    g_told.clear();
    g_asked = Asked{};
    if (row.signal_while_asked) {
      Win_Shutdown();
      ASSERT_EQ(Win_Init("headless"), 1);
      Undo_Cuda_Crash_Ask = Closed_By_A_Signal;
    } else {
      Win_End_Unattended(0);
    }
    Device_Volume();
    w.flag = 0x1;
    testkit::Capture_Sink sink;
    Undo_Cuda_Crash();
    Undo_Cuda_Crash_Ask = Fake_Ask;
    EXPECT_EQ(g_asked.count, 0);
    if (!row.kept_aside) {
      EXPECT_EQ(Voxels(base + ".tag"), device_tags);
      EXPECT_EQ(g_told, "");
      EXPECT_FALSE(std::filesystem::exists(user.dir() + "crash_save"));
      continue;
    }
    for (const char* ext : {".scp", ".gli", ".tag"}) EXPECT_EQ(Contents(base + ext), std::string("user's ") + ext) << ext;
    for (const char* ext : {".new.scp", ".new.gli", ".new.tag", ".commit", ".crash.tag"})
      EXPECT_FALSE(std::filesystem::exists(base + ext)) << ext;
    const std::string folder = User_Save_Folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(Voxels(folder + "series.tag"), device_tags);
    EXPECT_EQ(Voxels(folder + "series.gli"), Float_Bytes(device_grey));
    EXPECT_NE(g_told.find(folder + "series"), std::string::npos) << g_told;
    EXPECT_NE(g_told.find("nobody could be asked whether to replace the saved set " + base), std::string::npos)
        << g_told;
    EXPECT_TRUE(sink.contains(Level_Errlog, (folder + "series").c_str()));
  }
}

// The 2D pass holds the region while a GPU frame it draws brings its labels
// from the device under the GPU lock; the save, which takes the GPU lock
// before the region, meets it there. It used to wait for the region with
// the GPU lock held until the region gave up ("Nothing was written").
TEST_F(Undo_Crash_Unattended, ASliceWindowDrawingWhenTheWorkerFailsDoesNotHoldTheSaveOff) {
  if (!std::filesystem::exists(library)) GTEST_SKIP() << "writer of saved data not built: " << library;
  Win_End_Unattended(0);
  Device_Volume();
  w.flag = 0x1 | 0x20;  // the labels changed on the device since the last copy
  std::atomic<bool> in_region{false}, save_done{false};
  std::thread window([&] {
    Access_Guard pass("2D pass");
    in_region = true;
    // The frame's labels are asked for once the save holds the device.
    while (Access_Cuda_Count() == 0 && !save_done) std::this_thread::yield();
    Vector_4 voxel(0.0f, 0.0f, 0.0f, 0.0f);
    (void)Cuda_Volume_TAG_Get(frame, record, &voxel);
  });
  while (!in_region) std::this_thread::yield();
  testkit::Capture_Sink sink;
  Undo_Cuda_Crash();
  save_done = true;
  window.join();
  EXPECT_EQ(Voxels(base + ".tag"), device_tags);
  EXPECT_EQ(g_told, "");
  EXPECT_FALSE(sink.contains(Level_Error, "Critical Region Deadlock"));
  EXPECT_EQ(w.flag & 0x1u, 0u);
}

int Answer_Do_Not_Save(const char*, const char*, const char*, const char* const*, short, short) { return 1; }
// Nobody may be asked once the program was told to end.
int Asked_Though_Nobody_Can_Answer(const char*, const char*, const char*, const char* const*, short, short) {
  std::_Exit(97);
}
int Tell_On_Stderr(const char*, const char*, const char* text, short, short) {
  std::fprintf(stderr, "told: %s\n", text);
  return 0;
}

TEST(Undo_Crash_Death, FatalDeviceErrorRunsTheCrashSaveThenExitsNonZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Gpu_World w;
        w.Use_Group();
        Undo_Cuda_Crash_Ask = Answer_Do_Not_Save;
        Util_Cuda_Crash = Undo_Cuda_Crash;
        w.Car_Volume(8, 8, 8, {}, std::vector<std::uint8_t>(512, 1));
        Device_Fail_Next(cudaErrorLaunchFailure);
        (void)Cuda_Car_2_Loc(0x20);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(Cuda_Fatal_Exit_Code),
      "Sorry, but I can not recover from this:(.|\n)*Cuda_DB(.|\n)*Crashing without saving");
}

// Told to end (a signal), the program has nobody at its screen: the fatal
// path asks nothing, saves, tells the box (which answers at once) and ends.
TEST(Undo_Crash_Death, OnceNobodyCanAnswerTheSaveIsMadeUnasked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Gpu_World w;
        w.Use_Group();  // no frame: nothing names the save, which the box tells
        Undo_Cuda_Crash_Ask = Asked_Though_Nobody_Can_Answer;
        Undo_Cuda_Crash_Tell = Tell_On_Stderr;
        Util_Cuda_Crash = Undo_Cuda_Crash;
        Win_End_Unattended(0);
        w.Car_Volume(8, 8, 8, {}, std::vector<std::uint8_t>(512, 1));
        Device_Fail_Next(cudaErrorLaunchFailure);
        (void)Cuda_Car_2_Loc(0x20);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(Cuda_Fatal_Exit_Code),
      "nobody can answer now(.|\n)*told: Your data could not be saved");
}

}  // namespace
