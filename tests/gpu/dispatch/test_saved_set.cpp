// A saved data set beside the images: written by the writer of saved data,
// offered by the load stage, read back into the group's host copies and the
// device volume; pairs that do not fit together and short or malformed
// files are refused before anything is read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/saved_set.h"
#include "core/gpu_volume/volume_2d.h"
#include "core/model/flag_words.h"
#include "core/view/vorlan_window.h"
#include "core/services/script_engine.h"
#include "gpu/update_dispatch.h"
#include "gpu/update_load.h"
#include "platform/window/win_platform.h"
#include "support/datawriter/data_writer.h"
#include "tests/gpu/dispatch/pipeline_world.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using gputest::Gpu_World;

int Go_Ahead(const char*, const char*, const char*, const char* const*, short, short) { return 0; }

std::vector<float> Grey(int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(i) - 2.0f;
  return v;
}
std::vector<std::uint8_t> Labels(int n) {
  std::vector<std::uint8_t> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 3 == 0 ? 0x40 : i);
  return v;
}

class Saved_Set : public ::testing::Test, protected pipetest::Pipeline_World {
 public:
  Saved_Set() {
    windows[0] = reinterpret_cast<Vorlan_Window*>(&wrk_min);  // a window list exists
    w.root = root;  // the group lives in the model's tree, as the program's do
    Gpu_Volume_Attach();  // the slice frames the stages make below the root
    base = dir.dir() + "series";
  }
  ~Saved_Set() override {
    w.group = nullptr;  // nothing remembered as loaded (see test_load.cpp)
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_FREE_ALL);
  }

  // Writes `<to>.gli` and/or `<to>.tag` of x × y × z voxels.
  void Save(const std::string& to, int x, int y, int z, bool grey, bool labels) {
    const int n = x * y * z;
    const std::vector<float> g = Grey(n);
    const std::vector<std::uint8_t> t = Labels(n);
    Data_Volume v{{x, y, z, 1}, {1.0f, 2.0f, 3.0f}, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, 1, 0},
                  grey ? g.data() : nullptr, labels ? t.data() : nullptr};
    ASSERT_EQ(Data_Write_Volume(to.c_str(), &v), int(grey) + int(labels));
  }
  // A volume file of a hand-written header, a form feed (unless left out)
  // and `bytes` zero bytes.
  void Hand_Made(const std::string& ext, const std::string& header, std::size_t bytes, bool end = true) {
    dir.write("series" + ext, header + (end ? "\f" : "") + std::string(bytes, '\0'));
  }

  testkit::Temp_Dir dir;
  std::string base;
};

TEST_F(Saved_Set, WrittenSetIsLoadedBackIntoHostCopiesAndDevice) {
  ASSERT_EQ(Win_Init("headless"), 1);
  Cuda_Load_Ask = Go_Ahead;
  Kest_Image* r = Frames(4, 3, 2);
  r->input = strdup(base.c_str());
  Save(base, 3, 2, 2, true, true);
  dir.write("series.scp", "");
  w.group = group;
  testkit::Capture_Sink sink;
  Flag_Trace = 11;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
  Flag_Trace = 0;
  Cuda_Load_Ask = nullptr;
  Win_Shutdown();
  EXPECT_TRUE(sink.contains(11, "Cuda_Update_Load: Loaded from saved files"));

  // Buffer 80: label dimensions, then grey-level dimensions; 81: position
  // and spacing; 82 and 83: the voxels.
  EXPECT_EQ(Gpu_World::Buffer<std::uint16_t>(group, USER_CUDA_CAR_RES, 6),
            (std::vector<std::uint16_t>{3, 2, 2, 3, 2, 2}));
  EXPECT_EQ(Gpu_World::Buffer<float>(group, USER_CUDA_CAR_ORG, 6),
            (std::vector<float>{1.0f, 2.0f, 3.0f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(group, USER_CUDA_CAR_TAG, 12), Labels(12));
  EXPECT_EQ(Gpu_World::Buffer<float>(group, USER_CUDA_CAR_GLI, 12), Grey(12));
  // On to the device, with no original data to reslice.
  EXPECT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{3, 2, 2}));
  EXPECT_EQ(Gpu_World::Device_Read(w.car_gli, 12), Grey(12));
  EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, 12), Labels(12));
  EXPECT_EQ(org_data, nullptr);
}

// The saved script may delete the current group (reading its images again
// does). Its commands here: "drop:" deletes the group and leaves
// $CUDA_GROUP as it was; "reopen:" also makes a new group of the record,
// shown in window 0.
class Saved_Script;
Saved_Script* script_world = nullptr;
int Script_Command(char* key, int* argc, char*** argv);

class Saved_Script : public Saved_Set {
 public:
  Saved_Script() {
    Open_Window_0();
    EXPECT_EQ(Win_Init("headless"), 1);
    Cuda_Load_Ask = Go_Ahead;
    script_world = this;
    Fct_Script_Dispatch = Script_Command;
    // The test's own commands stand for the state words.
    Saved_Set_Script_Words = Test_Words;
  }
  ~Saved_Script() override {
    Saved_Set_Script_Words = kept_words;
    Fct_Script_Dispatch = nullptr;
    script_world = nullptr;
    Cuda_Load_Ask = nullptr;
    Win_Shutdown();
  }

  void Drop_Group() {
    (void)root->Child_Delete(group);
    group = nullptr;
  }
  void Reopen_Group() {
    Drop_Group();
    group = new Vorlan_2D();
    ASSERT_EQ(root->Child_Add(group), 1);
    for (int k = 0; k < 2; ++k) ASSERT_EQ(Class_Frame_Insert(group, file, 0, 0, k), 1);
    Show_Frames();
  }
  void Show_Frames() {
    for (int k = 0; k < group->Child_Get_Nb(); ++k)
      group->Child_At(k)->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, &window_0, FLAG_SELECTED);
  }
  // Loads the current group, answering "Go ahead" to a saved set of
  // 3 x 2 x 2 voxels whose script is `script`.
  void Load_With_Script(const std::string& script) {
    Kest_Image* r = Frames(4, 3, 2);
    r->input = strdup(base.c_str());
    Show_Frames();
    Save(base, 3, 2, 2, true, true);
    dir.write("series.scp", script + "\n");
    w.group = group;
    Flag_Trace = 11;
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
    Flag_Trace = 0;
    EXPECT_TRUE(sink.contains(11, "Cuda_Update_Load: Loaded from saved files"));
  }

  testkit::Capture_Sink sink;
  bool document_ran = false;
  static constexpr const char* Test_Words[] = {"read", "drop", "reopen", nullptr};
  const char* const* kept_words = Saved_Set_Script_Words;
};

int Script_Command(char* key, int* argc, char*** argv) {
  const std::string word = key != nullptr ? key : "";
  if (word == "read:" && *argc == 2 && std::strcmp((*argv)[0], "script") == 0) return Script_Read_File((*argv)[1]);
  if (word == "drop:") script_world->Drop_Group();
  if (word == "document:") script_world->document_ran = true;
  if (word == "reopen:") script_world->Reopen_Group();
  return word == "drop:" || word == "reopen:" || word == "document:" ? 1 : 0;
}

TEST_F(Saved_Script, GroupDeletedByTheScriptGivesWayToTheGroupShownNow) {
  Load_With_Script("reopen: images");
  // The set went to the new group, which became current and loaded.
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(w.group, group);
  EXPECT_EQ(Gpu_World::Buffer<std::uint16_t>(group, USER_CUDA_CAR_RES, 6),
            (std::vector<std::uint16_t>{3, 2, 2, 3, 2, 2}));
  EXPECT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{3, 2, 2}));
  sink.clear();
  Flag_Trace = 11;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
  Flag_Trace = 0;
  EXPECT_FALSE(sink.contains(11, "New group!"));
}

// The script lies beside the images: words outside the state words and
// macro definitions are refused, the rest of the script still runs.
TEST_F(Saved_Script, OnlyStateWordsRun) {
  Load_With_Script("document: open /tmp/x.txt\n@m = document: write hello\nreopen: images");
  EXPECT_FALSE(document_ran);
  EXPECT_TRUE(sink.contains(Level_Warning, "This script may only set the program's state: \x01" "document:"));
  EXPECT_TRUE(sink.contains(Level_Warning, "This script may only set the program's state: \x01@m"));
  EXPECT_EQ(w.group, group);  // "reopen" ran
  // Outside a saved set's script the same line runs.
  EXPECT_EQ(Script_Read_Line("document: open /tmp/x.txt"), 1);
  EXPECT_TRUE(document_ran);
}

TEST_F(Saved_Script, GroupDeletedByTheScriptWithNoneShownLeavesNoGroup) {
  Load_With_Script("drop: images");
  EXPECT_TRUE(sink.contains(11, "Cuda_Update_Load: the group went with the saved script, nothing is read"));
  EXPECT_EQ(w.group, nullptr);
  EXPECT_EQ(w.car_res[0], 0);
}

TEST_F(Saved_Set, SetsThatCannotBeReadSafelyAreRefused) {
  struct Case {
    const char* why;
    void (*make)(Saved_Set* t);
    int level;
    const char* message;
  };
  const Case cases[] = {
      {"label and grey-level volumes of different sizes",
       [](Saved_Set* t) {
         t->Save(t->base, 3, 2, 2, true, false);
         t->Save(t->base, 3, 2, 3, false, true);
       },
       Level_Error, "The saved files do not match:"},
      {"a label file cut short",
       [](Saved_Set* t) {
         t->Save(t->base, 3, 2, 2, true, true);
         std::filesystem::resize_file(t->base + ".tag", std::filesystem::file_size(t->base + ".tag") - 1);
       },
       Level_Error, "The saved files are shorter than their headers say"},
      {"a grey-level file cut short",
       [](Saved_Set* t) {
         t->Save(t->base, 3, 2, 2, true, true);
         std::filesystem::resize_file(t->base + ".gli", 1024 + 4 * 12 - 3);
       },
       Level_Error, "The saved files are shorter than their headers say"},
      {"a header with no end",
       [](Saved_Set* t) {
         t->Hand_Made(".tag", "x:3 y:2 z:2 type:byte\n", 12, false);
         t->Save(t->base, 3, 2, 2, true, false);
       },
       Level_Warning, "no end of header (form feed) in its first 4096 bytes"},
      {"grey levels stored as bytes",
       [](Saved_Set* t) {
         t->Save(t->base, 3, 2, 2, false, true);
         t->Hand_Made(".gli", "x:3 y:2 z:2 type:byte\n", 12);
       },
       Level_Warning, "not a volume of floats"},
      {"a size of zero",
       [](Saved_Set* t) {
         t->Hand_Made(".tag", "x:0 y:2 z:2 type:byte\n", 0);
         t->Save(t->base, 3, 2, 2, true, false);
       },
       Level_Warning, "a size outside 1 to 65535"},
      {"a size too large for the host copies",
       [](Saved_Set* t) {
         t->Hand_Made(".tag", "x:70000 y:1 z:1 type:byte\n", 0);
         t->Save(t->base, 3, 2, 2, true, false);
       },
       Level_Warning, "a size outside 1 to 65535"},
      {"several frames",
       [](Saved_Set* t) {
         t->Hand_Made(".tag", "x:3 y:2 z:2 t:2 type:byte\n", 24);
         t->Save(t->base, 3, 2, 2, true, false);
       },
       Level_Warning, "more than one frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (const char* ext : {".gli", ".tag"}) std::filesystem::remove(base + ext);
    c.make(this);
    testkit::Capture_Sink sink;
    EXPECT_EQ(Saved_Set_Read(group, base.c_str()), 0);
    EXPECT_TRUE(sink.contains(c.level, c.message));
    // Refused before any host copy was made or filled.
    EXPECT_EQ(group->User_Get(USER_CUDA_CAR_TAG), nullptr);
    EXPECT_EQ(group->User_Get(USER_CUDA_CAR_GLI), nullptr);
  }
}

}  // namespace
