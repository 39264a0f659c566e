// A device failure on a worker, at every stage that can meet one, while the
// GUI thread draws: it takes the GPU lock for every picture (as the 3D
// window's volume box does) and runs what other threads carry to it. The
// fatal message and the crash question reach it, are answered (OK, "Do not
// save"), and the process ends with the fatal exit code; a failing thread
// that kept its locks left the GUI thread waiting for them, and the
// program hung. Each case runs in a child process of its own, whose
// watchdog ends it when it hangs (testkit/fatal_child.h), so a hang fails
// its case, not the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/undo_crash.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/gpu_volume/volume_2d.h"
#include "core/model/undo_ring.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/edit_brush.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_load.h"
#include "platform/device/device_config.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "support/datawriter/data_writer.h"
#include "support/utilcore/util_hooks.h"
#include "tests/gpu/dispatch/surface_vars.h"
#include "tests/gpu/dispatch/work_world.h"
#include "tests/modes/surface_world.h"
#include "tests/testkit/fatal_child.h"
#include "tests/testkit/temp_dir.h"
#include "widgets/popup.h"

namespace fatal_draw {

// The GUI thread also runs a line that dispatches at every pass (a typed
// threshold does); it says so while it waits for that dispatch.
std::atomic<bool> gui_dispatches{false};
std::atomic<bool> gui_in_dispatch{false};
// A second worker fails while the first one asks its crash question.
std::function<void()> second_failure;
std::atomic<bool> second_waits{false};

// The fatal message as the host shows it (the toolkit's pop-up, carried to
// the GUI thread), asked once the GUI thread's next picture has begun: a
// failing thread that still holds the GPU lock then has the GUI thread
// waiting for it, as the 3D window's next picture would.
int Message_When_Drawn(const char* title, const char* caption, const char* text, short width, short height) {
  if (Access_Cuda_Owned() == 1)
    while (Access_Cuda_Waiting() == 0) std::this_thread::yield();
  return PopUp_Message(title, caption, text, width, height);
}

// The crash question as the program asks it (the pop-up on the GUI thread).
// In the case of a second failing worker it is asked once that worker has
// failed, and, when a lock is still held then, once the GUI thread's next
// picture waits for it.
int Question_After_Second(const char* title, const char* caption, const char* text, const char* const* choices,
                          short width, short height) {
  if (second_failure) {
    std::thread(second_failure).detach();
    while (!second_waits.load()) std::this_thread::yield();
    while (Access_Cuda_Count() != 0 && Access_Cuda_Waiting() == 0) std::this_thread::yield();
  }
  return PopUp_Querry(title, caption, text, choices, width, height);
}

// The second failing thread, once it has left its locks: it sleeps.
int Second_Waits() {
  second_waits = true;
  return 0;
}

// The GUI thread from here on: a picture (the GPU lock taken and left), the
// line that dispatches when the case has one, the calls other threads
// carried and the messages, again and again until the process ends.
[[noreturn]] void Draw_And_Serve() {
  Win_Msg msg;
  for (;;) {
    if (gui_dispatches.load()) {
      gui_in_dispatch = true;
      (void)Fct_Cuda_Dispatch(Dispatch_Word());
      gui_in_dispatch = false;
    }
    { const Access_Cuda_Hold picture("Fatal_Draw_Picture"); }
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE) == 1) (void)Win_Dispatch_Message(&msg);
    (void)Win_Wait_Message(5);
  }
}

// No more device memory from now on: the next allocation fails. (A total
// of 0 would restore the default one.)
void Memory_Runs_Out() {
  std::size_t free_bytes = 0, total = 0;
  if (cudaMemGetInfo(&free_bytes, &total) != cudaSuccess) std::_Exit(98);
  Device_Memory_Total_Set(std::max<std::size_t>(total - free_bytes, 1));
}

// How a stage meets its failure: its allocations fail, its first device
// call (a launch) does, or its first one after the question whether to
// load the saved set.
enum class Fault { Memory, Launch, After_Question };

// The load question as the program asks it (the pop-up on the GUI thread),
// with the device failing from the answer on.
int Ask_Then_Fail(const char* title, const char* caption, const char* text, const char* const* choices, short width,
                  short height) {
  const int answer = PopUp_Querry(title, caption, text, choices, width, height);
  Device_Fail_Next(cudaErrorLaunchFailure);
  return answer;
}

// The stage's own main function, with the failure coming at its start.
Cuda_Stage_Entry stage_real;
Fault stage_fault = Fault::Memory;

float Failing_Stage(Dispatch_Word* word) {
  // A case whose GUI thread runs a line fails once that line waits for
  // this run.
  while (gui_dispatches.load() && !gui_in_dispatch.load()) std::this_thread::yield();
  if (stage_fault == Fault::Memory) {
    Memory_Runs_Out();
  } else if (stage_fault == Fault::Launch) {
    Device_Fail_Next(cudaErrorLaunchFailure);
  }
  return stage_real.main(word);
}

// The pipeline's world with a group of 8 x 8 x 8 voxels read from memory,
// its surface lists, and a set saved beside its images.
struct Series_World : pipetest::Work_World, pipetest::Surface_Vars {
  Series_World() {
    Add_Surface_Vars(w.vars);
    windows[0] = reinterpret_cast<Vorlan_Window*>(&wrk_min);  // a window list exists
    w.root = root;
    Gpu_Volume_Attach();
    Kest_Image* r = Frames(8, 8, 8);
    std::free(r->input);
    r->input = strdup(base.c_str());
    w.group = group;
  }
  void Save_Set() {
    std::vector<float> grey(512, 100.0f);
    std::vector<std::uint8_t> tags(512, 0x01);
    const Data_Volume v{{8, 8, 8, 1}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, grey.data(), tags.data()};
    if (Data_Write_Volume(base.c_str(), &v) != 2) std::_Exit(98);
    dir.write("series.scp", "");
  }
  testkit::Temp_Dir dir;
  std::string base = dir.dir() + "series";
};

// Everything a run of the series makes: volumes, work volume and surface.
constexpr Dispatch_Word Whole_Run = CUDA_UPDATE_LOAD | CUDA_UPDATE_SHELL;

// A run of `word` on the worker that meets its failure in `stage`; the
// volumes are made first when `built`, the set beside the images is saved
// when `saved_set` (the run then asks whether to load it, on the GUI
// thread, as the load module's worker does).
std::function<void()> Stage_Failure(Cuda_Stage stage, Fault fault, Dispatch_Word word, bool built = false,
                                    bool saved_set = false) {
  auto* world = new Series_World();  // lives until the process ends
  if (saved_set) world->Save_Set();
  if (built) (void)Fct_Cuda_Dispatch(Whole_Run);
  stage_real = Cuda_Stage_Get(stage);
  (void)Cuda_Stage_Set(stage, Cuda_Stage_Entry{stage_real.name, Failing_Stage, stage_real.mask, stage_real.free});
  stage_fault = fault;
  return [word, saved_set] {
    if (saved_set) {
      Cuda_Load_Ask = Ask_Then_Fail;
      Cuda_Load_Carrier_Set([](const std::function<int()>& call, int* result) {
        return Win_Call_On_Gui([&] { *result = call(); }) != 0;
      });
    }
    (void)Fct_Cuda_Dispatch(word);
  };
}

// An undo (or a redo) of a label edit whose device work fails.
std::function<void()> Undo_Failure(bool redo) {
  auto* world = new Series_World();
  (void)Fct_Cuda_Dispatch(Whole_Run);
  const std::vector<std::uint8_t> tags(512, 0x04);
  if (Undo_Voxel_Start_TAG() != 1 ||
      cudaMemcpy(world->w.car_tag, tags.data(), tags.size(), cudaMemcpyHostToDevice) != cudaSuccess)
    std::_Exit(98);
  Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG();
  if (record == nullptr || Undo_Save_Command(UNDO_KIND_CUDA_TAG, record, "labels") != 1) std::_Exit(98);
  if (redo && Undo_Undo_Command() != 1) std::_Exit(98);
  return [redo] {
    Device_Fail_Next(cudaErrorLaunchFailure);
    (void)(redo ? Undo_Redo_Command() : Undo_Undo_Command());
  };
}

// A brush step of the sculpting workers whose launch fails.
void Brush_Step_Fails() {
  Device_Fail_Next(cudaErrorLaunchFailure);
  (void)Cuda_Edit_Sculpt(Edit_Hit{2, 4.0f, 4.0f, 4.0f}, EDIT_MODE_REMOVE | EDIT_MODE_LEFT);
}

std::function<void()> Brush_Failure() {
  (void)new modetest::Surface_World(8);  // lives until the process ends
  return Brush_Step_Fails;
}

struct Case {
  const char* name;
  std::function<std::function<void()>()> prepare;  // the world; answers the worker's work
  bool gui_dispatches;
  const char* label;  // what the fatal message names (a pattern): the failing call, its module
};

// The child: the headless window layer, the hooks as the program sets them
// (the fatal message through the pop-up, the crash hook), the world, then
// the worker and the GUI thread's loop.
[[noreturn]] void Run_Child(const Case& c) {
  testkit::Hang_Watchdog();
  if (Win_Init("headless") != 1 || testkit::Popup_Player("Do not save") == nullptr) std::_Exit(98);
  Undo_Create();
  Cuda_Dispatch_Attach();
  Cuda_Fatal_Message = Message_When_Drawn;
  Cuda_Fatal_Wait = Second_Waits;
  Util_Cuda_Crash = Undo_Cuda_Crash;
  Undo_Cuda_Crash_Ask = Question_After_Second;
  const std::function<void()> work = c.prepare();
  gui_dispatches = c.gui_dispatches;
  std::thread(work).detach();
  Draw_And_Serve();
}

TEST(Fatal_Draw_Death, NoStageFailureLeavesTheDrawingGuiThreadWaiting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Case cases[] = {
      {"volume build", [] { return Stage_Failure(Cuda_Stage::Load, Fault::Memory, Whole_Run); }, false,
       "cudaMalloc\\[Cuda_Org_Data\\]\nfile:  update_load"},
      {"reslice", [] { return Stage_Failure(Cuda_Stage::Reslice, Fault::Memory, Whole_Run); }, false,
       "cudaMalloc\\[Cuda_Car_TAG\\]\nfile:  update_reslice"},
      {"filter", [] { return Stage_Failure(Cuda_Stage::Filter, Fault::Memory, Whole_Run); }, false,
       "cudaMalloc\\[Cuda_Flt_GLI\\]\nfile:  update_filter"},
      {"threshold", [] { return Stage_Failure(Cuda_Stage::Threshold, Fault::Launch, Whole_Run); }, false,
       "cudaEventCreate\\[chunk\\]\nfile:  chunked_launch"},
      {"threshold while the GUI thread runs a line that dispatches",
       [] { return Stage_Failure(Cuda_Stage::Threshold, Fault::Launch, CUDA_UPDATE_THRESHOLD, true); }, true,
       "cudaEventCreate\\[chunk\\]\nfile:  chunked_launch"},
      {"surface build", [] { return Stage_Failure(Cuda_Stage::Shell, Fault::Memory, Whole_Run); }, false,
       "cudaMalloc\\[Cuda_Shell_Vox\\]\nfile:  update_shell"},
      {"saved-set load",
       [] { return Stage_Failure(Cuda_Stage::Load, Fault::After_Question, Whole_Run, false, true); }, false,
       "cudaMemGetInfo\nfile:  Cuda_DB"},
      {"undo", [] { return Undo_Failure(false); }, false, "cudaMemGetInfo\nfile:  fct_undo_tag"},
      {"redo", [] { return Undo_Failure(true); }, false, "cudaMemGetInfo\nfile:  fct_undo_tag"},
      {"brush step of the sculpting workers", Brush_Failure, false,
       "cudaEventCreate\\[chunk\\]\nfile:  chunked_launch"},
      {"a second worker failing while the first ends the program",
       [] {
         second_failure = Brush_Step_Fails;
         return Brush_Failure();
       },
       false, "cudaEventCreate\\[chunk\\]\nfile:  chunked_launch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(Run_Child(c), ::testing::ExitedWithCode(Cuda_Fatal_Exit_Code),
                std::string("shown: CUDA Error\nSorry, but I can not recover from this:(.|\n)*") + c.label +
                    "(.|\n)*shown: Saving before crash.(.|\n)*Crashing without saving");
  }
}

}  // namespace fatal_draw
