// The reslice and load modules: settings the pipeline reads, their lines,
// what they save, and the load of a new group while no mode is current.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/model/database.h"
#include "core/model/module_tables.h"
#include "core/services/script_engine.h"
#include "tests/plugins/modes/mode_world.h"

namespace {

class Settings_Modes : public modetest::Mode_World {
 protected:
  void SetUp() override {
    Mode_World::SetUp();
    Start_Modes({"mode_oblique", "mode_loader"});
    reslice_ = Mode("Reslice");
    load_ = Mode("Load");
    ASSERT_NE(reslice_, nullptr);
    ASSERT_NE(load_, nullptr);
    budget_ = Var<std::uint32_t>("$RESLICE_VOXEL_CUDA");
    ASSERT_NE(budget_, nullptr);
  }
  Module_Functions* reslice_ = nullptr;
  Module_Functions* load_ = nullptr;
  std::uint32_t* budget_ = nullptr;
};

TEST_F(Settings_Modes, NoPanelsAndTheirVariables) {
  for (Module_Functions* m : {reslice_, load_}) {
    EXPECT_EQ(m->Ctrl_Register, nullptr);  // never listed in the Modes menu
    EXPECT_STREQ(m->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  }
  EXPECT_STREQ(reslice_->Sort(), "Mode Geom, 030");
  EXPECT_STREQ(load_->Sort(), "Mode Geom, 020");
  EXPECT_EQ(load_->Script_Save, nullptr);
  EXPECT_EQ(load_->Update_Register(), 0x500u);
  int count = 0;
  Var_Type type = 0;
  EXPECT_NE(reslice_->Variable_Get("$RESLICE_CLIP", &count, &type, nullptr), nullptr);
  EXPECT_EQ(type, 0x4040);
  EXPECT_EQ(count, 6);
  EXPECT_NE(reslice_->Variable_Get("$RESLICE_VOXEL_CUDA", &count, &type, nullptr), nullptr);
  EXPECT_EQ(type, 0x8040);
  EXPECT_NE(load_->Variable_Get("$LOAD_FLAG_THICKNESS", &count, &type, nullptr), nullptr);
  EXPECT_EQ(type, 0x8010);
  EXPECT_EQ(load_->Variable_Get("$LOAD_FLAG_THICKNESX", &count, &type, nullptr), nullptr);
  EXPECT_EQ(*budget_, 10000000u);
  EXPECT_EQ(reslice_->Script_Save(nullptr), -1);
}

TEST_F(Settings_Modes, VoxelLineSetsTheBudgetAndSaves) {
  EXPECT_EQ(Line("Reslice: voxel 5"), 1);
  EXPECT_EQ(*budget_, 5u);
  const std::vector<std::uint64_t> updates = Updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0], 0x200u);
  EXPECT_TRUE(Codes().empty());
  int result = 0;
  EXPECT_EQ(Saved_Text(reslice_, &result),
            "; --- Nb of Voxels per Gb of CUDA RAM ---\n; Reslice: voxel val \nReslice: voxel 5\n\n");
  EXPECT_EQ(result, 1);
}

// A budget of 0, or one that is no number, would leave the reslice stage
// nothing to make: the line is refused and the budget kept.
TEST_F(Settings_Modes, BadBudgetsAreRefused) {
  for (const char* value : {"0", "abc", "-5", "12x", "99999999999"}) {
    char* args[] = {const_cast<char*>("voxel"), const_cast<char*>(value)};
    EXPECT_EQ(reslice_->Script_Parse(2, args), -1) << value;
    EXPECT_EQ(*budget_, 10000000u) << value;
  }
  EXPECT_TRUE(Said(2, "Invalid Reslice voxel value (0)"));
  char* short_line[] = {const_cast<char*>("vox")};
  EXPECT_EQ(reslice_->Script_Parse(1, short_line), 0);
  EXPECT_TRUE(Said(2, "wrong number of arguments"));
}

TEST_F(Settings_Modes, SingleBoundsShareTheClipArray) {
  EXPECT_EQ(Line("$RESLICE_CLIP_Y_MAX = 7"), 1);
  const std::int32_t* clip = *Var<std::int32_t*>("$RESLICE_CLIP");
  EXPECT_EQ(clip[3], 7);
  EXPECT_EQ(*Var<std::int32_t>("$RESLICE_CLIP_Y_MAX"), 7);
  EXPECT_EQ(clip[2], 0);
}

TEST_F(Settings_Modes, ThicknessLineAndNewData) {
  std::uint8_t* thickness = Var<std::uint8_t>("$LOAD_FLAG_THICKNESS");
  ASSERT_NE(thickness, nullptr);
  EXPECT_EQ(Line("Load: thickness 1"), 1);
  EXPECT_EQ(*thickness, 1);
  // A missing value is flagged and the line still counts as handled.
  char* missing[] = {const_cast<char*>("thickness")};
  EXPECT_EQ(load_->Script_Parse(1, missing), 1);
  EXPECT_TRUE(Said(2, "wrong number of arguments"));
  EXPECT_EQ(*thickness, 1);
  char* help[] = {const_cast<char*>("?")};
  const std::size_t before = sink_.messages().size();
  EXPECT_EQ(load_->Script_Parse(1, help), 0);
  const auto all = sink_.messages();
  ASSERT_EQ(all.size(), before + 1);
  EXPECT_EQ(all[before].text, "\xF1\x03------ Load -------------");
  // No window table: nothing is loaded.
  Clear();
  EXPECT_EQ(load_->Update_A(0x102), 0);
  EXPECT_TRUE(Codes().empty());
}

class Load_With_Windows : public modetest::Mode_World {
 protected:
  void SetUp() override {
    Mode_World::SetUp();
    Add(Category_System, "system_viewport");
    Start_Modes({"mode_loader"});
    load_ = Mode("Load");
    ASSERT_NE(load_, nullptr);
  }
  void TearDown() override {
    Vorlan_Module_Cur = 0xFFFFFFFFu;
    Mode_World::TearDown();
  }
  Module_Functions* load_ = nullptr;
};

TEST_F(Load_With_Windows, LoadsOnlyWhileNoModeIsCurrent) {
  Vorlan_Module_Cur = 0xFFFFFFFFu;
  EXPECT_EQ(load_->Update_A(0x402), 1);
  Script_Wait();  // the build runs on the module's worker
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{0x40010101});
  Clear();
  EXPECT_EQ(load_->Update_A(0x400), 1);  // no new data
  Vorlan_Module_Cur = 0x00080003u;       // a mode is current: it rebuilds for itself
  EXPECT_EQ(load_->Update_A(0x102), 1);
  EXPECT_TRUE(Codes().empty());
}

// The build of a new group, held in the pipeline until a line starts: it
// runs on another thread than the update's, the update returns while it
// runs, and the line waits for it to end before its command runs.
struct Held_Build {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false, released = false, done = false;
  std::thread::id thread;
  Script_Wait_Fct module_wait = nullptr;
};
Held_Build& Held() {
  static Held_Build h;
  return h;
}

int Held_Dispatch(Dispatch_Word) {
  Held_Build& h = Held();
  std::unique_lock<std::mutex> lock(h.mutex);
  h.entered = true;
  h.thread = std::this_thread::get_id();
  h.changed.notify_all();
  // Bounded, so that a build on the caller's thread fails the test instead
  // of hanging it.
  (void)h.changed.wait_for(lock, std::chrono::seconds(20), [&] { return h.released; });
  h.done = true;
  return 1;
}

// Lets the build go when the line reaches the wait, then waits as the
// module does.
void Release_Then_Wait() {
  Held_Build& h = Held();
  {
    const std::lock_guard<std::mutex> lock(h.mutex);
    h.released = true;
  }
  h.changed.notify_all();
  if (h.module_wait != nullptr) h.module_wait();
}

TEST_F(Load_With_Windows, BuildsOffTheCallingThreadAndTheNextLineWaitsForIt) {
  Vorlan_Module_Cur = 0xFFFFFFFFu;
  Held_Build& h = Held();
  const Cuda_Dispatch_Fct recorder = Cuda_Dispatch_Stand_In(&Held_Dispatch);
  EXPECT_EQ(load_->Update_A(0x402), 1);
  {
    std::unique_lock<std::mutex> lock(h.mutex);
    ASSERT_TRUE(h.changed.wait_for(lock, std::chrono::seconds(20), [&] { return h.entered; }));
    EXPECT_NE(h.thread, std::this_thread::get_id());
    EXPECT_FALSE(h.done);
  }
  h.module_wait = Script_Wait_Install(&Release_Then_Wait);
  ASSERT_NE(h.module_wait, nullptr);
  EXPECT_EQ(Line("Load: thickness 0"), 1);
  {
    const std::lock_guard<std::mutex> lock(h.mutex);
    EXPECT_TRUE(h.done) << "the line ran before the build ended";
  }
  (void)Script_Wait_Install(h.module_wait);
  (void)Cuda_Dispatch_Stand_In(recorder);
}

// A wipe or a rebuild of the 2D tree that no line asks for (a panel's click,
// a setting's callback) frees every frame the build reads: each waits for
// the build, held mid-way, to end before it frees anything.
TEST_F(Load_With_Windows, TheTreeIsWipedOrRebuiltOnlyOnceTheBuildEnded) {
  Vorlan_Module_Cur = 0xFFFFFFFFu;
  const struct {
    const char* name;
    int (*free)();
  } cases[] = {{"rebuild", &Database_2D_Tree_Generate}, {"wipe", &Database_2D_Cleanup}};
  Held_Build& h = Held();
  const Cuda_Dispatch_Fct recorder = Cuda_Dispatch_Stand_In(&Held_Dispatch);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      const std::lock_guard<std::mutex> lock(h.mutex);
      h.entered = h.released = h.done = false;
    }
    EXPECT_EQ(load_->Update_A(0x402), 1);
    {
      std::unique_lock<std::mutex> lock(h.mutex);
      ASSERT_TRUE(h.changed.wait_for(lock, std::chrono::seconds(20), [&] { return h.entered; }));
    }
    h.module_wait = Database_2D_Wait_Install(&Release_Then_Wait);
    ASSERT_NE(h.module_wait, nullptr);
    EXPECT_EQ(c.free(), 1);
    {
      const std::lock_guard<std::mutex> lock(h.mutex);
      EXPECT_TRUE(h.released) << "nothing waited before the tree went";
      EXPECT_TRUE(h.done) << "the tree went while the build ran";
    }
    (void)Database_2D_Wait_Install(h.module_wait);
  }
  Database_2D_Free();
  (void)Cuda_Dispatch_Stand_In(recorder);
}

}  // namespace
