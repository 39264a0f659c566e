// A saved data set beside the images: written by the writer of saved data,
// offered by the load stage, read back into the group's host copies and the
// device volume; pairs that do not fit together and short or malformed
// files are refused before anything is read.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <thread>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/saved_set.h"
#include "core/gpu_volume/undo_crash.h"
#include "core/gpu_volume/volume_2d.h"
#include "core/model/flag_words.h"
#include "core/view/vorlan_window.h"
#include "core/services/script_engine.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_load.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_record.h"
#include "platform/os/os_places.h"
#include "platform/window/win_platform.h"
#include "support/datawriter/data_writer.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/crc32.h"
#include "support/utilcore/identity.h"
#include "tests/gpu/dispatch/pipeline_world.h"
#include "tests/testkit/answering_ui.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/leftovers.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/unwritable_folder.h"
#include "widgets/popup.h"

namespace {

using gputest::Gpu_World;

int Go_Ahead(const char*, const char*, const char*, const char* const*, short, short) { return 0; }

std::string File_Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<float> Grey(int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(i) - 2.0f;
  return v;
}
std::vector<std::uint8_t> Saved_Set_Labels(int n) {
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

  // Writes `<to>.gli` and/or `<to>.tag` of x × y × z voxels at `org`
  // spaced by `inc`.
  void Save(const std::string& to, int x, int y, int z, bool grey, bool labels) {
    const int n = x * y * z;
    const std::vector<float> g = Grey(n);
    const std::vector<std::uint8_t> t = Saved_Set_Labels(n);
    Data_Volume v{{x, y, z, 1}, {org[0], org[1], org[2]}, {inc[0], inc[1], inc[2]}, {1, 0, 0}, {0, 1, 0},
                  grey ? g.data() : nullptr, labels ? t.data() : nullptr};
    ASSERT_EQ(Data_Write_Volume(to.c_str(), &v), int(grey) + int(labels));
  }
  // One bit of voxel byte `at` of `<base><ext>` flipped.
  void Flip(const char* ext, std::size_t at) {
    std::fstream f(base + ext, std::ios::binary | std::ios::in | std::ios::out);
    f.seekg(static_cast<std::streamoff>(1024 + at));
    const char c = static_cast<char>(f.get() ^ 0x04);
    f.seekp(static_cast<std::streamoff>(1024 + at));
    f.put(c);
  }
  // `from` replaced by `to` in the header of `<base><ext>`.
  void Edit(const char* ext, const std::string& from, const std::string& to) {
    std::string bytes = File_Text(base + ext);
    const std::size_t at = bytes.find(from);
    ASSERT_LT(at, 1024u) << from;
    bytes.replace(at, from.size(), to);
    std::ofstream(base + ext, std::ios::binary) << bytes;
  }
  // Header words changed in both volumes and the headers sealed again, as a
  // writer that did not hold the place to the load's rule would have left
  // them: the padding before the form feed gives or takes what the words
  // change, so the voxels stay where they were.
  void Sealed(std::initializer_list<std::pair<std::string, std::string>> words) {
    for (const char* ext : {".tag", ".gli"}) {
      std::string bytes = File_Text(base + ext);
      std::string header = bytes.substr(0, 1023);
      for (const auto& [from, to] : words) {
        const std::size_t at = header.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        header.replace(at, from.size(), to);
      }
      header.resize(header.find_last_not_of('\n') + 1);
      header.resize(1023, '\n');
      constexpr char Key[] = "crc32_header:";
      const std::size_t at = header.find(Key);
      ASSERT_NE(at, std::string::npos);
      const std::string sealed = header + '\f';
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08x",
                    Crc32_Around(reinterpret_cast<const std::uint8_t*>(sealed.data()), sealed.size(), at,
                                 sizeof Key - 1 + 8));
      bytes.replace(0, 1024, sealed);
      bytes.replace(at + sizeof Key - 1, 8, hex);
      std::ofstream(base + ext, std::ios::binary) << bytes;
    }
  }
  // The line of `key` left out of both volumes' headers (blanks in its
  // place), as a set written before the writer put it there.
  void Without(const std::string& key) {
    for (const char* ext : {".tag", ".gli"}) {
      const std::string bytes = File_Text(base + ext);
      const std::size_t at = bytes.find("\n" + key + ":");
      ASSERT_LT(at, 1024u) << ext << " " << key;
      Edit(ext, bytes.substr(at + 1, key.size() + 9), std::string(key.size() + 9, '\n'));
    }
  }
  // A volume file of a hand-written header, a form feed (unless left out)
  // and `bytes` zero bytes.
  void Hand_Made(const std::string& ext, const std::string& header, std::size_t bytes, bool end = true) {
    dir.write("series" + ext, header + (end ? "\f" : "") + std::string(bytes, '\0'));
  }

  testkit::Temp_Dir dir;
  std::string base;
  float org[3] = {1.0f, 2.0f, 3.0f}, inc[3] = {0.5f, 0.5f, 0.5f};  // of the sets Save writes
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
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(group, USER_CUDA_CAR_TAG, 12), Saved_Set_Labels(12));
  EXPECT_EQ(Gpu_World::Buffer<float>(group, USER_CUDA_CAR_GLI, 12), Grey(12));
  // On to the device, with no original data to reslice.
  EXPECT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{3, 2, 2}));
  EXPECT_EQ(Gpu_World::Device_Read(w.car_gli, 12), Grey(12));
  EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, 12), Saved_Set_Labels(12));
  EXPECT_EQ(org_data, nullptr);
}

// The browser reads a saved set's volumes with the conversion core's header
// reader: the writer's checks are words it knows.
TEST_F(Saved_Set, TheConversionCoreReadsTheSavedVolumesWithoutAWarning) {
  Save(base, 3, 2, 2, true, true);
  for (const char* ext : {".tag", ".gli"}) {
    testkit::Capture_Sink sink;
    Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, (base + ext).c_str(), Image_Format_Id::None);
    ASSERT_NE(list, nullptr) << ext;
    ASSERT_NE(list[0], nullptr) << ext;
    EXPECT_EQ(list[0]->res_x, 3) << ext;
    EXPECT_FALSE(sink.contains(Flag_Error_Warning, "unknown key word")) << ext;
    Kest_Image_Header_Free_List(nullptr, list);
  }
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
      {"no frame",
       [](Saved_Set* t) {
         t->Hand_Made(".tag", "x:3 y:2 z:2 t:0 type:byte\n", 12);
         t->Save(t->base, 3, 2, 2, true, false);
       },
       Level_Warning, "a frame count below one"},
      {"more voxels than a host copy holds",
       [](Saved_Set* t) {
         t->Hand_Made(".tag", "x:65535 y:65535 z:2 type:byte\n", 0);
         t->Hand_Made(".gli", "x:65535 y:65535 z:2 type:float\n", 0);
       },
       Level_Error, "The saved files hold more voxels (65535x65535x2) than the program keeps of a volume"},
      {"a size given twice",
       [](Saved_Set* t) {
         t->Hand_Made(".tag", "x:3 y:2 z:2 type:byte x:4\n", 12);
         t->Save(t->base, 3, 2, 2, true, false);
       },
       Level_Warning, "a header word given twice"},
      {"a crc32 that is not eight hexadecimal digits",
       [](Saved_Set* t) {
         t->Save(t->base, 3, 2, 2, true, true);
         t->Without("crc32_header");
         const std::string bytes = File_Text(t->base + ".tag");
         t->Edit(".tag", bytes.substr(bytes.find("crc32:"), 14), "crc32:-1");
       },
       Level_Warning, "a crc32 that is not eight hexadecimal digits"},
      {"label and grey-level volumes at different places",
       [](Saved_Set* t) {
         t->Save(t->base, 3, 2, 2, true, false);
         t->org[2] = 4.0f;
         t->Save(t->base, 3, 2, 2, false, true);
       },
       Level_Error, "The saved files do not match:"},
      {"label and grey-level volumes of different spacings",
       [](Saved_Set* t) {
         t->Save(t->base, 3, 2, 2, true, false);
         t->inc[0] = 0.75f;
         t->Save(t->base, 3, 2, 2, false, true);
       },
       Level_Error, "The saved files do not match:"},
      {"one label changed after the save (the voxels are read, then refused)",
       [](Saved_Set* t) {
         t->Save(t->base, 3, 2, 2, true, true);
         t->Flip(".tag", 5);
       },
       Level_Error, "does not hold the voxels it was saved with"},
      {"one grey level changed after the save (the voxels are read, then refused)",
       [](Saved_Set* t) {
         t->Save(t->base, 3, 2, 2, true, true);
         t->Flip(".gli", 9);
       },
       Level_Error, "does not hold the voxels it was saved with"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (const char* ext : {".gli", ".tag"}) std::filesystem::remove(base + ext);
    for (const std::uint32_t copy : {USER_CUDA_CAR_RES, USER_CUDA_CAR_ORG, USER_CUDA_CAR_TAG, USER_CUDA_CAR_GLI})
      (void)group->User_Delete(copy);
    org[0] = 1.0f, org[1] = 2.0f, org[2] = 3.0f;
    inc[0] = inc[1] = inc[2] = 0.5f;
    c.make(this);
    testkit::Capture_Sink sink;
    EXPECT_EQ(Saved_Set_Read(group, base.c_str()), 0);
    EXPECT_TRUE(sink.contains(c.level, c.message));
    // Nothing of the refused set stays: no host copy, no size, origin or
    // spacing to describe the volume the frames give instead.
    for (const std::uint32_t copy : {USER_CUDA_CAR_RES, USER_CUDA_CAR_ORG, USER_CUDA_CAR_TAG, USER_CUDA_CAR_GLI})
      EXPECT_EQ(group->User_Get(copy), nullptr) << copy;
  }
}

// A refused set leaves the buffers the group held before as they were, but
// for the voxels read into them: the size, origin and spacing of the
// refused set are never written.
TEST_F(Saved_Set, ARefusedSetLeavesTheSizeOriginAndSpacingTheGroupHeld) {
  const std::vector<std::uint16_t> res = {5, 4, 3, 5, 4, 3};
  const std::vector<float> place = {7.0f, 8.0f, 9.0f, 0.25f, 0.25f, 1.0f};
  Gpu_World::Set_Buffer(group, USER_CUDA_CAR_RES, res);
  Gpu_World::Set_Buffer(group, USER_CUDA_CAR_ORG, place);
  Save(base, 3, 2, 2, true, true);
  Flip(".gli", 9);
  testkit::Capture_Sink sink;
  EXPECT_EQ(Saved_Set_Read(group, base.c_str()), 0);
  EXPECT_TRUE(sink.contains(Level_Error, "does not hold the voxels it was saved with"));
  EXPECT_EQ(Gpu_World::Buffer<std::uint16_t>(group, USER_CUDA_CAR_RES, 6), res);
  EXPECT_EQ(Gpu_World::Buffer<float>(group, USER_CUDA_CAR_ORG, 6), place);
  for (const std::uint32_t copy : {USER_CUDA_CAR_TAG, USER_CUDA_CAR_GLI})
    EXPECT_TRUE(group->User_Get(copy) == nullptr || group->User_Get(copy)->Data_Get() == nullptr) << copy;
}

// ---- A set changed after its save ----------------------------------------

// The saved set (3 columns) and the frames in memory (4 columns) tell apart
// what the load read.
struct Changed_Case {
  const char* why;
  void (*change)(class Changed_Set* t);
  const char* message;  // said at `level`; NULL: nothing to say
  int columns_loaded;   // 3 the saved set, 4 the frames from memory
  int level = Level_Error;
};

void PrintTo(const Changed_Case& c, std::ostream* os) { *os << c.why; }

class Changed_Set : public Saved_Set, public ::testing::WithParamInterface<Changed_Case> {
 public:
  Changed_Set() {
    EXPECT_EQ(Win_Init("headless"), 1);
    Cuda_Load_Ask = Go_Ahead;
  }
  ~Changed_Set() override {
    Cuda_Load_Ask = nullptr;
    Win_Shutdown();
  }

  // `length` bytes of the voxels of `<base><ext>` from `at` written again
  // right after themselves.
  void Repeat(const char* ext, std::size_t at, std::size_t length) {
    std::string bytes = File_Text(base + ext);
    bytes.insert(1024 + at + length, bytes, 1024 + at, length);
    std::ofstream(base + ext, std::ios::binary) << bytes;
  }

  std::vector<testkit::Leftovers> planted;
};

TEST_P(Changed_Set, IsRefusedWithAReasonAndTheFramesAreLoadedInstead) {
  const Changed_Case& c = GetParam();
  Kest_Image* r = Frames(4, 3, 2);
  r->input = strdup(base.c_str());
  Save(base, 3, 2, 2, true, true);
  dir.write("series.scp", "");
  c.change(this);
  w.group = group;
  testkit::Capture_Sink sink;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);

  if (c.message != nullptr) {
    EXPECT_TRUE(sink.contains(c.level, c.message));
    // Nothing of the refused set stays for the next load to restore, nor
    // describes the volume the frames gave: a size, origin or spacing kept
    // is the frames' volume's.
    for (const std::uint32_t copy : {USER_CUDA_CAR_TAG, USER_CUDA_CAR_GLI})
      EXPECT_TRUE(group->User_Get(copy) == nullptr || group->User_Get(copy)->Data_Get() == nullptr) << copy;
    if (group->User_Get(USER_CUDA_CAR_RES) != nullptr) {
      EXPECT_EQ(Gpu_World::Buffer<std::uint16_t>(group, USER_CUDA_CAR_RES, 3),
                std::vector<std::uint16_t>(w.car_res, w.car_res + 3));
    }
    if (group->User_Get(USER_CUDA_CAR_ORG) != nullptr) {
      EXPECT_EQ(Gpu_World::Buffer<float>(group, USER_CUDA_CAR_ORG, 6),
                (std::vector<float>{w.car_org[0], w.car_org[1], w.car_org[2], w.car_inc[0], w.car_inc[1], w.car_inc[2]}));
    }
  } else {
    EXPECT_FALSE(sink.contains(Level_Error, ""));
  }
  EXPECT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{c.columns_loaded, c.columns_loaded == 3 ? 2 : 3, 2}));
  for (const testkit::Leftovers& l : planted) l.Expect_Only_Foreign_Left();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Changed_Set,
    ::testing::Values(
        Changed_Case{"a run of labels written twice inside the .tag",
                     [](Changed_Set* t) { t->Repeat(".tag", 2, 4); }, "The saved files are longer than their headers say",
                     4},
        Changed_Case{"a run of grey levels written twice inside the .gli",
                     [](Changed_Set* t) { t->Repeat(".gli", 8, 16); }, "The saved files are longer than their headers say",
                     4},
        Changed_Case{"one label overwritten", [](Changed_Set* t) { t->Flip(".tag", 5); },
                     "does not hold the voxels it was saved with", 4},
        Changed_Case{"one grey level overwritten", [](Changed_Set* t) { t->Flip(".gli", 4 * 7 + 2); },
                     "does not hold the voxels it was saved with", 4},
        Changed_Case{"the spacing changed", [](Changed_Set* t) { t->Edit(".tag", "inc_x:0.5", "inc_x:0.7"); },
                     "header does not hold the values it was saved with", 4},
        Changed_Case{"the origin changed", [](Changed_Set* t) { t->Edit(".gli", "org_y:2", "org_y:5"); },
                     "header does not hold the values it was saved with", 4},
        Changed_Case{"a spacing of nan",
                     [](Changed_Set* t) {
                       t->Sealed({{"inc_y:0.5", "inc_y:nan"}});
                     },
                     "a spacing that is not a finite positive number", 4, Level_Warning},
        Changed_Case{"a spacing of 0",
                     [](Changed_Set* t) {
                       t->Sealed({{"inc_z:0.5", "inc_z:0"}});
                     },
                     "a spacing that is not a finite positive number", 4, Level_Warning},
        Changed_Case{"a spacing of -0.5",
                     [](Changed_Set* t) {
                       t->Sealed({{"inc_x:0.5", "inc_x:-0.5"}});
                     },
                     "a spacing that is not a finite positive number", 4, Level_Warning},
        Changed_Case{"a spacing of 1e39 in a set written before the header's check",
                     [](Changed_Set* t) {
                       t->Without("crc32_header");
                       t->Edit(".tag", "inc_z:0.5", "inc_z:1e39");
                     },
                     "a spacing that is not a finite positive number", 4, Level_Warning},
        Changed_Case{"an origin of inf",
                     [](Changed_Set* t) {
                       t->Sealed({{"org_x:1", "org_x:inf"}});
                     },
                     "an origin that is not a finite number", 4, Level_Warning},
        Changed_Case{"a spacing that puts the last voxel past a float's range",
                     [](Changed_Set* t) {
                       t->Sealed({{"org_y:2", "org_y:3e+38"}, {"inc_y:0.5", "inc_y:1e+38"}});
                     },
                     "an origin and spacing that put voxels beyond a float's range", 4, Level_Warning},
        Changed_Case{"a set written before the header's check, with the voxels' check, loads",
                     [](Changed_Set* t) { t->Without("crc32_header"); }, nullptr, 3},
        Changed_Case{"what saves killed before this start left beside the set goes at its load",
                     [](Changed_Set* t) {
                       const Saved_Set_Names staged = Saved_Set_Names_With({t->base, t->base + ".scp", t->base + ".gli",
                                                                            t->base + ".tag"},
                                                                           "new");
                       for (const std::string& name : {t->base + ".gli", t->base + ".tag", staged.tag, t->base + ".commit"})
                         t->planted.emplace_back(name);
                       // A staged volume whose marker never came.
                       t->dir.write("series.new.gli", "staged by a killed save");
                     },
                     nullptr, 3}),
    [](const ::testing::TestParamInfo<Changed_Case>& info) { return "Case" + std::to_string(info.index); });

// A set written before its volumes carried a CRC-32 is read as it was.
TEST_F(Saved_Set, ASetWrittenBeforeTheVoxelCheckStillLoads) {
  Save(base, 3, 2, 2, true, true);
  Without("crc32_header");
  Without("crc32");
  ASSERT_EQ(Saved_Set_Read(group, base.c_str()), 1);
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(group, USER_CUDA_CAR_TAG, 12), Saved_Set_Labels(12));
  EXPECT_EQ(Gpu_World::Buffer<float>(group, USER_CUDA_CAR_GLI, 12), Grey(12));
}

// ---- The autosave's recovery copy -------------------------------------------

// The saved set (3 columns), the recovery copy beside it (<base>.autosave.*,
// 2 columns) and the frames in memory (4 columns) tell apart which one the
// load stage read.
struct Recovery_Case {
  const char* why;
  bool saved;          // a saved set beside the images
  int recovery_age;    // seconds the recovery copy is younger than the saved set
  int answer;          // to the recovery question: 0 load it, 1 keep
  bool offered;        // whether the recovery question is asked
  int columns_loaded;  // 2 recovery copy, 3 saved set, 4 memory
};

void PrintTo(const Recovery_Case& c, std::ostream* os) { *os << c.why; }

class Recovery : public Saved_Set, public ::testing::WithParamInterface<Recovery_Case> {
 protected:
  Recovery() {
    EXPECT_EQ(Win_Init("headless"), 1);
    Cuda_Load_Ask = Go_Ahead;
    Model_Ui_Install(&ui);
  }
  ~Recovery() override {
    Model_Ui_Install(nullptr);
    Cuda_Load_Ask = nullptr;
    Win_Shutdown();
  }
  testkit::Answering_Ui ui;
};

TEST_P(Recovery, ANewerRecoveryCopyIsOfferedAndNeverDeleted) {
  const Recovery_Case& c = GetParam();
  Kest_Image* r = Frames(4, 3, 2);
  r->input = strdup(base.c_str());
  const std::string copy = base + ".autosave";
  Save(copy, 2, 3, 2, true, true);
  dir.write("series.autosave.scp", "");
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const char* ext : {".scp", ".gli", ".tag"})
    std::filesystem::last_write_time(copy + ext, now + std::chrono::seconds(c.recovery_age));
  if (c.saved) {
    Save(base, 3, 2, 2, true, true);
    dir.write("series.scp", "");
    for (const char* ext : {".scp", ".gli", ".tag"}) std::filesystem::last_write_time(base + ext, now);
  }
  ui.answers = {c.answer};
  w.group = group;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);

  ASSERT_EQ(ui.asked.size(), c.offered ? 1u : 0u);
  if (c.offered) {
    const auto& q = ui.asked[0];
    EXPECT_EQ(q.title, "Recovery copy");
    EXPECT_NE(q.text.find(copy + ".scp"), std::string::npos) << q.text;  // names the copy
    EXPECT_EQ(q.choices, (std::vector<std::string>{"Load the recovery copy",
                                                   c.saved ? "Keep the saved files" : "Start fresh"}));
  }
  EXPECT_EQ(w.car_res[0], c.columns_loaded);
  for (const char* ext : {".scp", ".gli", ".tag"}) EXPECT_TRUE(std::filesystem::exists(copy + ext)) << ext;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Recovery,
    ::testing::Values(
        Recovery_Case{"newer copy, loaded", true, 60, 0, true, 2},
        Recovery_Case{"newer copy, kept aside: the saved set is offered next", true, 60, 1, true, 3},
        Recovery_Case{"question closed: nothing chosen, the saved set is offered next", true, 60, -1, true, 3},
        Recovery_Case{"older copy: not offered", true, -60, 0, false, 3},
        Recovery_Case{"copy of a dataset never saved, loaded", false, 0, 0, true, 2},
        Recovery_Case{"copy of a dataset never saved, declined: read from memory", false, 0, 1, true, 4}),
    [](const ::testing::TestParamInfo<Recovery_Case>& info) { return "Case" + std::to_string(info.index); });

// ---- Replacing a set ------------------------------------------------------

// The state script the replacement tests write: "generation N".
int Script_Generation = 0;
bool Script_Fails = false;
int Generation_Script(const char* path) {
  if (Script_Fails) return 0;
  Aside_File f;
  if (!f.Open(path, false)) return 0;
  std::fprintf(f.Stream(), "generation %d\n", Script_Generation);
  return f.Commit() ? 1 : 0;
}

class Saved_Set_Replace : public Saved_Set {
 public:
  static constexpr int X = 40, Y = 30, Z = 12, N = X * Y * Z;

  Saved_Set_Replace() {
    names.base = base;
    names.script = base + ".scp";
    names.gli = base + ".gli";
    names.tag = base + ".tag";
  }
  ~Saved_Set_Replace() override { Script_Fails = false; }

  // Every voxel of generation g holds g.
  int Write(int g, int x = X) {
    Script_Generation = g;
    const std::vector<float> grey(N, float(g));
    const std::vector<std::uint8_t> tag(N, std::uint8_t(g));
    const Data_Volume v{{x, Y, Z, 1}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, grey.data(), tag.data()};
    return Saved_Set_Write(names, v, Data_Write_Volume, Generation_Script);
  }

  // The generation the whole set holds, read back the way the load stage
  // reads it; -1 when the set cannot be read or its files disagree.
  int Read() {
    if (Saved_Set_Settle(names) != 1) return -1;
    std::ifstream in(names.script);
    int g = -1;
    std::string word;
    if (!(in >> word >> g) || word != "generation") return -1;
    if (Saved_Set_Read(group, base.c_str()) != 1) return -1;
    const auto tag = Gpu_World::Buffer<std::uint8_t>(group, USER_CUDA_CAR_TAG, N);
    const auto grey = Gpu_World::Buffer<float>(group, USER_CUDA_CAR_GLI, N);
    for (int i = 0; i < N; ++i)
      if (tag[i] != std::uint8_t(g) || grey[i] != float(g)) return -1;
    return g;
  }

  Saved_Set_Names names;
};

TEST_F(Saved_Set_Replace, ASaveReplacesTheWholeSetAndLeavesNoStagingBehind) {
  ASSERT_EQ(Write(1), 1);
  EXPECT_EQ(Read(), 1);
  ASSERT_EQ(Write(2), 1);
  EXPECT_EQ(Read(), 2);
  const Saved_Set_Names staged = Saved_Set_Names_With(names, "new");
  for (const std::string& gone : {staged.script, staged.gli, staged.tag, Saved_Set_Marker(names)})
    EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
}

TEST_F(Saved_Set_Replace, AFailedSaveLeavesThePreviousSet) {
  ASSERT_EQ(Write(1), 1);
  testkit::Capture_Sink sink;
  Script_Fails = true;
  EXPECT_EQ(Write(2), 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "the state script"));
  Script_Fails = false;
  EXPECT_EQ(Write(3, 0), 0);  // the writer refuses a volume of no voxels
  EXPECT_EQ(Read(), 1);
}

// A save that fails before its marker leaves the set as it was and none of
// its own staged files: a full disk that took the script but not the
// volumes used to leave the staged script beside the set.
TEST_F(Saved_Set_Replace, AFailedSaveLeavesNoStagedFileBehind) {
  ASSERT_EQ(Write(1), 1);
  const Saved_Set_Names staged = Saved_Set_Names_With(names, "new");
  const struct {
    const char* why;
    bool script_fails;
    int volumes;  // staged volumes written before the writer gave up
  } rows[] = {
      {"the disk filled before the volumes", false, 0},
      {"the disk filled after the grey levels", false, 1},
      {"the script could not be written", true, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    testkit::Capture_Sink sink;
    Script_Generation = 2;
    Script_Fails = row.script_fails;
    EXPECT_EQ(Saved_Set_Write_Volumes(names, Generation_Script,
                                      [&](const char* to) {
                                        if (row.volumes > 0) std::ofstream(std::string(to) + ".gli") << "grey";
                                        return row.volumes;
                                      }),
              0);
    Script_Fails = false;
    for (const std::string& gone : {staged.script, staged.gli, staged.tag, Saved_Set_Marker(names)})
      EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
    EXPECT_EQ(Read(), 1);
  }
}

// A place the load refuses is not saved: the set on disk stays, and the
// user hears why while the labels are still in memory.
TEST_F(Saved_Set_Replace, APlaceTheLoadRefusesIsNotSavedOverTheSet) {
  ASSERT_EQ(Write(1), 1);
  const float nan = std::nanf(""), inf = INFINITY;
  const struct {
    const char* why;
    float org[3], inc[3];
    const char* said;
    int frames = 1;
  } cases[] = {
      {"a spacing that is not a number", {0, 0, 0}, {1, nan, 1}, "a spacing that is not a finite positive number"},
      {"a spacing of 0", {0, 0, 0}, {1, 1, 0}, "a spacing that is not a finite positive number"},
      {"a negative spacing", {0, 0, 0}, {-0.5f, 1, 1}, "a spacing that is not a finite positive number"},
      {"a spacing below a float's normal range", {0, 0, 0}, {1e-40f, 1, 1}, "a spacing that is not"},
      {"an infinite origin", {-inf, 0, 0}, {1, 1, 1}, "an origin that is not a finite number"},
      {"a last voxel beyond a float", {0, 3e38f, 0}, {1, 1e37f, 1}, "beyond a float's range"},
      {"two frames", {0, 0, 0}, {1, 1, 1}, "more than one frame", 2},
  };
  Script_Generation = 2;
  // Room for every frame a row states: a writer that wrote the row would
  // read them all.
  const std::vector<float> grey(2 * N, 2.0f);
  const std::vector<std::uint8_t> tag(2 * N, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Capture_Sink sink;
    const Data_Volume v{{X, Y, Z, c.frames}, {c.org[0], c.org[1], c.org[2]}, {c.inc[0], c.inc[1], c.inc[2]},
                        {1, 0, 0}, {0, 1, 0}, grey.data(), tag.data()};
    EXPECT_EQ(Saved_Set_Write(names, v, Data_Write_Volume, Generation_Script), 0);
    EXPECT_TRUE(sink.contains(Level_Warning, c.said));
    EXPECT_EQ(Read(), 1);
  }
}

// The crash save holds to the same rule: a GPU volume the load would refuse
// goes beside the set under names of its own, the set on disk stays
// loadable, and the user is told where. The first record's frame count
// does not decide what is saved: the GPU volume is. A folder of the images
// that takes no file (a read-only share) sends the data to the user folder,
// and the user is told why and where: the program ends next, and the text
// window with it.
std::string g_told;
int Told(const char*, const char*, const char* text, short, short) {
  g_told = text;
  return 0;
}
int Try_To_Save(const char*, const char*, const char*, const char* const*, short, short) { return 0; }

// The base of the one set saved under `folder` (at any depth) whose script
// ends in `tail`; "" when there is none.
std::string Saved_Under(const std::string& folder, const std::string& tail) {
  std::error_code error;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, error)) {
    const std::string path = e.path().string();
    if (path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
      return path.substr(0, path.size() - 4);
  }
  return {};
}

TEST_F(Saved_Set_Replace, TheCrashSaveNeverReplacesTheSetWithOneItsLoadRefuses) {
  const std::string writer =
      (std::filesystem::path(Os_Executable_Path()).parent_path().parent_path() / "bin" / "libdatawriter.so").string();
  if (!std::filesystem::exists(writer)) GTEST_SKIP() << "writer of saved data not built: " << writer;
  ASSERT_EQ(Write(1), 1);
  Kest_Image* first = Frames(X, Y, Z);
  first->input = strdup(base.c_str());
  w.group = group;
  Cuda_Host_Owner_Set(group);
  Undo_Cuda_Crash_Library = writer.c_str();
  Undo_Cuda_Crash_Ask = Try_To_Save;
  Undo_Cuda_Crash_Tell = Told;
  Fct_Script_Dispatch_Save = Generation_Script;
  testkit::Temp_Dir user;
  ASSERT_EQ(Application_Path_Set(user.dir().c_str()), 1);
  const float nan = std::nanf("");
  enum Where { Set, Beside, User_Folder };
  const struct {
    const char* why;
    float inc[3];
    int frames;
    bool unwritable;    // the images' folder takes no file
    int set_after;      // the generation the set holds after the crash save
    Where where;        // where the crash save's data went
    const char* said;   // why they went there (none: they replaced the set, unsaid)
  } rows[] = {
      {"a slice spacing of 0", {1, 1, 0}, 1, false, 1, Beside, "a spacing that is not a finite positive number"},
      {"a slice spacing that is not a number", {1, 1, nan}, 1, false, 1, Beside,
       "a spacing that is not a finite positive number"},
      {"a first record of two frames", {1, 1, 1}, 2, false, 2, Set, nullptr},
      {"the set's folder not writable", {1, 1, 1}, 1, true, 2, User_Folder, "was not written"},
      {"a slice spacing of 0 and the set's folder not writable", {1, 1, 0}, 1, true, 2, User_Folder,
       "a spacing that is not a finite positive number"},
  };
  const Saved_Set_Names aside = Saved_Set_Names_With(names, "crash");
  // Whether a folder can be made read-only here at all (as root only where
  // the file system takes the immutable flag).
  testkit::Temp_Dir probe;
  const testkit::Unwritable_Folder can(probe.path().string());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    if (row.unwritable && !can.ok()) {
      std::printf("row left out: %s\n", can.why().c_str());
      continue;
    }
    Script_Generation = 2;
    w.Car_Volume(X, Y, Z, std::vector<float>(N, 2.0f), std::vector<std::uint8_t>(N, 2));
    std::copy(row.inc, row.inc + 3, w.car_inc);
    first->res_t = static_cast<std::uint16_t>(row.frames);
    w.flag = 0x1;
    g_told.clear();
    {
      std::unique_ptr<testkit::Unwritable_Folder> read_only;
      if (row.unwritable) read_only = std::make_unique<testkit::Unwritable_Folder>(dir.path().string());
      ASSERT_TRUE(read_only == nullptr || read_only->ok()) << read_only->why();
      Undo_Cuda_Crash();
    }
    EXPECT_EQ(Read(), row.set_after);
    EXPECT_EQ(w.flag, 0x0u) << "saved: the change bits go";
    if (row.where == Set) {
      EXPECT_EQ(g_told, "");
      EXPECT_FALSE(std::filesystem::exists(aside.tag));
      continue;
    }
    EXPECT_NE(g_told.find(row.said), std::string::npos) << g_told;
    const std::string tail = row.where == Beside ? ".crash.scp" : ".scp";
    const std::string saved = Saved_Under(row.where == Beside ? dir.dir() : user.dir(), tail);
    ASSERT_FALSE(saved.empty()) << "nothing saved";
    EXPECT_EQ(saved, row.where == Beside ? aside.base : saved);
    if (row.where == User_Folder) {
      EXPECT_EQ(saved.rfind(user.dir() + "crash_save/", 0), 0u) << saved;
      EXPECT_EQ(std::filesystem::path(saved).filename(), std::filesystem::path(base).filename().string() +
                                                             (row.inc[2] == 0 ? ".crash" : ""));
      EXPECT_NE(g_told.find("could not be saved beside your images"), std::string::npos) << g_told;
      EXPECT_FALSE(std::filesystem::exists(aside.tag)) << "nothing lands beside the set";
    }
    EXPECT_NE(g_told.find(saved), std::string::npos) << g_told;
    for (const char* ext : {".scp", ".gli", ".tag"}) EXPECT_TRUE(std::filesystem::exists(saved + ext)) << ext;
    EXPECT_EQ(File_Text(saved + ".scp"), "generation 2\n");
    for (const char* ext : {".scp", ".gli", ".tag"}) std::filesystem::remove(saved + ext);
  }
  (void)Application_Path_Set(nullptr);
  std::free(first->input);
  first->input = nullptr;
  Cuda_Host_Owner_Set(nullptr);
  Undo_Cuda_Crash_Library = "libdatawriter.so";
  Undo_Cuda_Crash_Ask = PopUp_Querry;
  Undo_Cuda_Crash_Tell = PopUp_Message;
  Fct_Script_Dispatch_Save = nullptr;
}

TEST_F(Saved_Set_Replace, AReplacementCutShortAfterItsMarkerIsFinishedByTheNextReader) {
  ASSERT_EQ(Write(1), 1);
  // Generation 2 staged complete and marked, the script already renamed.
  const Saved_Set_Names staged = Saved_Set_Names_With(names, "new");
  Script_Generation = 2;
  ASSERT_EQ(Generation_Script(names.script.c_str()), 1);
  const std::vector<float> grey(N, 2.0f);
  const std::vector<std::uint8_t> tag(N, 2);
  const Data_Volume v{{X, Y, Z, 1}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, grey.data(), tag.data()};
  ASSERT_EQ(Data_Write_Volume(staged.base.c_str(), &v), 2);
  dir.write("series.commit", "");
  EXPECT_EQ(Read(), 2);
  EXPECT_FALSE(std::filesystem::exists(Saved_Set_Marker(names)));
}

// What the program's state writer may put into a saved set's script: the
// view and the modes, a threshold, a variable, and lines its load would
// refuse (a command that writes a file, a macro definition).
int Mixed_State_Script(const char* path) {
  Aside_File f;
  if (!f.Open(path, false)) return 0;
  std::fputs(
      "; --- a header ---\n\n"
      "Transform: 1 matrix 1 0 0 0  0 -1 0 0  0 0 -1 0  0 0 0 1\n"
      "main: 1 module \"Threshold\"\n"
      "  Histogram: Write \"/tmp/histogram.txt\"\n"
      "@m = echo: hello\n"
      "$X = 2\n"
      "reslice: voxel 1000\n"
      "Threshold: value 1424\n",
      f.Stream());
  return f.Commit() ? 1 : 0;
}

// A saved set holds only lines its load runs: the view transform and the
// modes are restored, and what would be refused is not written, so a reload
// warns of nothing it wrote itself.
TEST_F(Saved_Set_Replace, TheScriptHoldsOnlyTheLinesItsLoadRuns) {
  const std::vector<float> grey(N, 1.0f);
  const std::vector<std::uint8_t> tag(N, 1);
  const Data_Volume v{{X, Y, Z, 1}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, grey.data(), tag.data()};
  ASSERT_EQ(Saved_Set_Write(names, v, Data_Write_Volume, Mixed_State_Script), 1);
  EXPECT_EQ(File_Text(names.script),
            "; --- a header ---\n\n"
            "Transform: 1 matrix 1 0 0 0  0 -1 0 0  0 0 -1 0  0 0 0 1\n"
            "main: 1 module \"Threshold\"\n"
            "$X = 2\n"
            "Threshold: value 1424\n");
  for (const char* line : {"transform: 1 rot 0 30 0", "MAIN: tool \"3D Transform\"", "; comment", "", "$A = 1",
                           "Threshold: value 3", "filter: value 0"})
    EXPECT_TRUE(Saved_Set_Line_Runs(line)) << line;
  for (const char* line : {"write: gli \"/tmp/x\"", "histogram: write \"/tmp/x\"", "document: open x", "key: F1 map x",
                           "@m = echo: x", "reslice: voxel 5"})
    EXPECT_FALSE(Saved_Set_Line_Runs(line)) << line;
}

// A save writes labels only: the brush's sphere and the previews mark the
// live volume (0x80) while the pointer is over it, and neither the saved
// file nor a set read back holds them. The live volume keeps its marks.
TEST_F(Saved_Set_Replace, ASavedSetHoldsTheLabelsWithoutTheMarksOfTheMoment) {
  std::vector<std::uint8_t> live(N);
  for (int i = 0; i < N; ++i)
    live[i] = std::uint8_t((i % 5 == 0 ? 0x80 : 0) | (i % 7 == 0 ? 0x01 : 0) | (i % 11 == 0 ? 0x40 : 0));
  const std::vector<std::uint8_t> kept = live;
  const std::vector<float> grey(N, 1.0f);
  Script_Generation = 1;
  const Data_Volume v{{X, Y, Z, 1}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, grey.data(), live.data()};
  ASSERT_EQ(Saved_Set_Write(names, v, Data_Write_Volume, Generation_Script), 1);
  EXPECT_EQ(live, kept);

  std::vector<std::uint8_t> labels(N);
  for (int i = 0; i < N; ++i) labels[i] = std::uint8_t(live[i] & 0x7F);
  const std::string bytes = File_Text(names.tag);
  ASSERT_GT(bytes.size(), std::size_t(N));
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - N, bytes.end()), labels);

  // A set written with the marks (by an earlier build) loses them when read.
  ASSERT_EQ(Data_Write_Volume(base.c_str(), &v), 2);
  ASSERT_EQ(Saved_Set_Read(group, base.c_str()), 1);
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(group, USER_CUDA_CAR_TAG, N), labels);
}

// The save copies the labels only when a mark is there: the scan finds a
// single one wherever it lies, in its blocks or at their edges.
TEST(Saved_Set_Marks, ASingleMarkIsFoundAnywhere) {
  std::vector<std::uint8_t> labels(200001, 0x41);
  EXPECT_FALSE(Saved_Set_Has_Transient_Marks(labels.data(), labels.size()));
  EXPECT_FALSE(Saved_Set_Has_Transient_Marks(labels.data(), 0));
  for (const std::size_t at : {std::size_t(0), std::size_t(65535), std::size_t(65536), labels.size() - 1}) {
    labels[at] |= Saved_Set_Transient_Marks;
    EXPECT_TRUE(Saved_Set_Has_Transient_Marks(labels.data(), labels.size())) << at;
    EXPECT_FALSE(Saved_Set_Has_Transient_Marks(labels.data(), at)) << at;
    labels[at] = 0x41;
  }
}

// A save killed (SIGKILL) at random points, 100 times: every time the set
// read back afterwards is one whole save, the one before or the new one,
// never a mix and never a broken file.
TEST_F(Saved_Set_Replace, KilledAtRandomPointsAlwaysLeavesOneWholeReadableSet) {
  ASSERT_EQ(Write(1), 1);
  // How long one save takes here, so the kills fall across all of it.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(Write(2), 1);
  const long span_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count() + 1;
  int current = Read();
  ASSERT_EQ(current, 2);
  std::mt19937 rng(44);
  int kept = 0, replaced = 0;
  for (int round = 0; round < 100; ++round) {
    const int next = current + 1;
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(Write(next) == 1 ? 0 : 1);
    // Child start-up included: up to one and a half save times.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % (span_us * 3 / 2 + 1)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const int now = Read();
    ASSERT_TRUE(now == current || now == next) << "round " << round << ": read " << now;
    (now == current ? kept : replaced) += 1;
    current = now;
  }
  std::printf("one save: %ld us; kept the previous set %d times, found the new one %d times\n", span_us, kept,
              replaced);

  // What the killed saves left goes with the next whole save: afterwards
  // the folder holds the set and the files that are not the program's.
  const std::string user_file = dir.write("series.gli.tmp", "a user's file");
  const std::string other_set = dir.write("other.gli.tmpAb3xY9", "another set's");
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left += entry.is_regular_file() ? 1 : 0;
  std::printf("files in the folder after the kills: %zu (the set: 3, the test's: 2)\n", left);
  ASSERT_EQ(Write(current + 1), 1);
  EXPECT_EQ(Read(), current + 1);
  std::vector<std::string> now;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) now.push_back(entry.path().string());
  std::sort(now.begin(), now.end());
  std::vector<std::string> expected = {names.gli, names.script, names.tag, user_file, other_set};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(now, expected);
}

// A save finds what earlier killed saves of its set left: temporaries of
// each of its files, of the staged ones and of the marker, and staged files
// whose marker never came. Everything else stays, however alike its name.
TEST_F(Saved_Set_Replace, ASaveRemovesWhatKilledSavesOfItsSetLeftAndNothingElse) {
  ASSERT_EQ(Write(1), 1);
  const Saved_Set_Names staged = Saved_Set_Names_With(names, "new");
  const std::vector<std::string> left = {
      staged.gli + ".tmp0aZ9kQ", staged.tag + ".tmpXXXXXX", staged.script + ".tmpabcdef", staged.gli, staged.tag,
      staged.script,             names.gli + ".tmp123456", Saved_Set_Marker(names) + ".tmpQwErTy"};
  const std::vector<std::string> kept = {
      names.gli + ".tmp12345",       // five characters: not a temporary of ours
      names.gli + ".tmp1234567",     // seven
      names.gli + ".tmp12345_",      // not a letter or digit
      names.gli + ".backup",         // a user's copy
      names.base + ".autosave.gli",  // the recovery copy is another set
      dir.dir() + "other.gli.tmpAb3xY9",
  };
  for (const std::string& path : left) dir.write(path.substr(dir.dir().size()), "left by a killed save");
  for (const std::string& path : kept) dir.write(path.substr(dir.dir().size()), "not the save's");
  // A folder and a link named like temporaries are not files a save wrote.
  const std::string folder = names.tag + ".tmpF0ld3r";
  std::filesystem::create_directory(folder);
  const std::string link = names.tag + ".tmpL1nk00";
  std::filesystem::create_symlink(kept.front(), link);

  ASSERT_EQ(Write(2), 1);
  EXPECT_EQ(Read(), 2);
  for (const std::string& path : left) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
