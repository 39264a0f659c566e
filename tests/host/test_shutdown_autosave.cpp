// The autosave thread with an injected clock: when it writes the state
// script, that the work runs on the GUI thread inside "Critical_Region", the
// label save, the join at stop, a process ending without a stop, and what a
// killed autosave left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/services/script_engine.h"
#include "host/startup/autosave.h"
#include "host/startup/log_sink.h"
#include "support/utilcore/messages.h"
#include "host_test_support.h"
#include "platform/os/os_thread.h"
#include "support/utilcore/log_ring.h"
#include "tests/testkit/temp_dir.h"

namespace {

std::atomic<int> Minutes_Allowed{0};
std::atomic<int> Waits{0};
std::atomic<bool> Parked{false};

// Minutes pass at once until the allowance is used; then the clock stands
// still until the thread is asked to stop.
bool Test_Wait(unsigned ms, const std::atomic<bool>& stop) {
  EXPECT_EQ(ms, 60000u);
  if (Waits < Minutes_Allowed) {
    ++Waits;
    return !stop;
  }
  Parked = true;
  while (!stop) Os_Sleep(1);
  return false;
}

struct Saves {
  int count = 0;
  bool on_gui = true;
  bool in_region = true;
  std::string path;
  std::vector<std::string> lines;
} saves;

int Fake_Save(const char* path) {
  ++saves.count;
  saves.path = path;
  saves.on_gui = saves.on_gui && Win_Is_Gui_Thread();
  saves.in_region = saves.in_region && Access_Depth() > 0;
  return 1;
}

int Fake_Dispatch(char* key, int* argc, char*** argv) {
  std::string line = key;
  for (int i = 0; i < *argc; ++i) line += std::string(" ") + (*argv)[i];
  saves.lines.push_back(line);
  EXPECT_TRUE(Win_Is_Gui_Thread());
  return 1;
}

class Autosave_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(main_.ok());
    saves = Saves();
    Waits = 0;
    Parked = false;
    vars_.Add("$TAG_AUTOSAVE", &period_);
    Kest_Scratch_Dir_Set(dir_.dir().c_str());
    Fct_Script_Dispatch_Save = Fake_Save;
    Fct_Script_Dispatch = Fake_Dispatch;
    Main_Autosave_Wait_Set(Test_Wait);
  }
  void TearDown() override {
    Main_Autosave_Stop();
    Main_Autosave_Wait_Set(nullptr);
    Main_Autosave_Labels_Changed = Main_Autosave_Unsaved_Volume;
    Fct_Script_Dispatch_Save = nullptr;
    Fct_Script_Dispatch = nullptr;
    Kest_Scratch_Dir_Set("");
  }
  // Runs the GUI side until the clock has used its minutes.
  void Run_Minutes(int minutes) {
    Minutes_Allowed = minutes;
    ASSERT_EQ(Main_Autosave_Start(), 1);
    // Bounded by time, not by turns: a wait may come back at once, and a
    // loaded machine may leave the thread unscheduled for longer than many
    // turns take.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Parked && std::chrono::steady_clock::now() < deadline) (void)Win_Wait_Message(1);
    ASSERT_TRUE(Parked);
    Main_Autosave_Stop();  // joins
  }

  hosttest::Headless_Main main_;
  hosttest::Fake_Vars vars_;
  testkit::Temp_Dir dir_;
  std::uint16_t period_ = 5;
};

TEST_F(Autosave_Test, FirstAfterThePeriodThenEveryMinuteUntilLabelsChange) {
  Run_Minutes(7);
  EXPECT_EQ(saves.count, 3);  // minutes 5, 6 and 7
  EXPECT_EQ(saves.path, dir_.dir() + "autosave.scp");
  EXPECT_TRUE(saves.on_gui);
  EXPECT_TRUE(saves.in_region);
  EXPECT_TRUE(saves.lines.empty());
}

TEST_F(Autosave_Test, ZeroPeriodWritesNothing) {
  period_ = 0;
  Run_Minutes(30);
  EXPECT_EQ(saves.count, 0);
}

TEST_F(Autosave_Test, ChangedLabelsAreSavedAndTheCountStartsAgain) {
  Main_Autosave_Labels_Changed = [] { return 1; };
  while (T_Buf_Get_Line(nullptr, 0)) {
  }
  User_Error_Fct = Main_Log_Sink;
  Run_Minutes(10);
  User_Error_Fct = nullptr;
  EXPECT_EQ(saves.count, 2);  // minutes 5 and 10
  EXPECT_EQ(saves.lines, (std::vector<std::string>{"write: tag 3", "write: tag 3"}));
  char line[T_Buf_Line_Size];
  ASSERT_EQ(T_Buf_Get_Line(line, sizeof line), 1);
  EXPECT_STREQ(line, "\xF1\x02" "Auto Save TAG files: (\x01" "5\x02 min.)");
}

TEST_F(Autosave_Test, StopJoinsAThreadThatIsWaitingForTheGuiThread) {
  Minutes_Allowed = 5;
  ASSERT_EQ(Main_Autosave_Start(), 1);
  // The GUI thread takes no message, so the thread blocks in its carried
  // call; stopping must still run that call and join.
  while (Waits < 5) Os_Sleep(1);
  Main_Autosave_Stop();
  EXPECT_EQ(saves.count, 1);
  EXPECT_EQ(Main_Autosave_Start(), 1);  // can start again after a stop
}

// A process that ends without Main_Autosave_Stop (exit() called from
// anywhere) ends at once: the thread, sleeping out its minute on the real
// clock, is told to stop before it is joined.
TEST_F(Autosave_Test, AProcessEndingWithoutAStopEndsAtOnce) {
  Main_Autosave_Wait_Set(nullptr);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (Main_Autosave_Start() != 1) _exit(3);
    std::exit(0);
  }
  int status = 0;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    Os_Sleep(20);
  if (ended == 0) {
    kill(child, SIGKILL);
    (void)waitpid(child, &status, 0);
  }
  ASSERT_EQ(ended, child) << "the process was still joining its autosave thread after 20 s";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// An autosave killed while it wrote left its temporary in the scratch
// folder: the next start removes it, and nothing else.
TEST_F(Autosave_Test, StartRemovesTheTemporaryOfAKilledAutosave) {
  const std::string left = dir_.write("autosave.scp.tmpAb3xY9", "; half a scri");
  const std::vector<std::string> kept = {dir_.write("autosave.scp", "; the last one\n"),
                                         dir_.write("autosave.scp.tmpAb3xY", "a user's"),
                                         dir_.write("other.scp.tmpAb3xY9", "another file's")};
  Minutes_Allowed = 0;
  ASSERT_EQ(Main_Autosave_Start(), 1);
  EXPECT_FALSE(std::filesystem::exists(left));
  for (const std::string& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

}  // namespace
