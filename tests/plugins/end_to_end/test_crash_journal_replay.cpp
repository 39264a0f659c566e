// The crash journal across an abnormal end: a child process opens two files
// and is killed with SIGKILL; the journal it leaves is offered at the next
// start, and "Yes" reopens both files while "No" deletes it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/model/file_2d.h"
#include "host/startup/shutdown.h"
#include "host/startup/update_passes.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"
#include "read_road.h"
#include "widgets/popup_internal.h"

namespace {

using read_road::Read_Road;

// The pop-up choice the driver presses when the crash question is up, and
// whether it was asked.
int g_choice = -1;
bool g_asked = false;

// Presses `choice` on the crash question; closes any other pop-up.
Win_Result Driver_Proc(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  if (message != WM_TIMER) return Win_Default_Proc(window, message, wparam, lparam);
  popup_internal::Dialog* d = popup_internal::Shown_Dialog();
  if (d == nullptr || d->window == nullptr) return 0;
  if (d->caption != "Abnormal Termination" || g_choice < 0 || g_choice >= static_cast<int>(d->choices.size())) {
    (void)Win_Post_Message(d->window, WM_CLOSE, 0, 0);
    return 0;
  }
  g_asked = true;
  Win_Rect client;
  Win_Get_Client_Rect(d->window, &client);
  const Buttons& b = d->buttons[g_choice];
  const int x = b.X + b.W / 2, y = client.Height() - 1 - (b.Y + b.H / 2);  // widgets count y upwards
  Win_Synth_Mouse_Move(d->window, x, y);
  Win_Synth_Mouse_Button(d->window, Win_Button::Left, true, x, y);
  Win_Synth_Mouse_Button(d->window, Win_Button::Left, false, x, y);
  return 0;
}

class Crash_Journal : public Read_Road {
 protected:
  void SetUp() override {
    Read_Road::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    folder_ = tree_.dir() + "series";
    Write_Phantom(folder_, {16, 16, 2});
    journal_ = tree_.dir() + "vorlan_main_crash.scp";
  }

  std::string Slice(int k) const { return folder_ + "/" + phantom::Slice_Name(k); }

  // The session that ends abnormally: in a child process, the plug-ins
  // start, both slices open and the read module writes the journal in its
  // update pass; then the child waits to be killed.
  void Crashed_Session() {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      Start();
      char** pipe_name = Var<char*>("$DEFAULT_PIPE_NAME");
      bool ok = !HasFatalFailure() && pipe_name != nullptr;
      if (ok) {
        std::free(*pipe_name);
        *pipe_name = strdup(journal_.c_str());
        for (int k = 0; k < 2; ++k) {
          (void)Line("read: image \"" + Slice(k) + "\"");
          Main_Update_A(0x202);
        }
        ok = Files() == 2 && std::filesystem::exists(journal_);
      }
      const char answer = ok ? '1' : '0';
      (void)::write(ready[1], &answer, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char answer = 0;
    const bool told = ::poll(&wait, 1, 120000) == 1 && ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(told) << "the child session did not report";
    ASSERT_EQ(answer, '1') << "the child session did not open both files or write the journal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }

  // The next start: plug-ins, a headless window layer with a driver that
  // answers the crash question with `choice`, then the offer.
  void Restart_And_Offer(int choice) {
    Start();
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "CRASH_DRIVER";
    cls.proc = Driver_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    Win_Handle owner = Win_Create_Window("CRASH_DRIVER", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 50, 500,
                                         400, nullptr, 0, nullptr);
    ASSERT_NE(owner, nullptr);
    Win_Set_Active_Window(owner);
    ASSERT_NE(Win_Set_Timer(owner, 1, 10), 0u);
    g_choice = choice;
    g_asked = false;
    Main_Crash_Journal_Set(journal_.c_str());
    Main_Crash_Journal_Offer();
    Win_Shutdown();
  }

  bool Open(const std::string& path) {
    auto** files = Var<Vorlan_2D_File**>("$DB_2D_FILE_PT");
    for (int i = 0; files && *files && i < Files(); ++i)
      if ((*files)[i] && (*files)[i]->Match(path.c_str()) == 0) return true;
    return false;
  }

  std::string folder_, journal_;
};

TEST_F(Crash_Journal, YesReopensTheFilesOfTheKilledSession) {
  Crashed_Session();
  if (HasFatalFailure()) return;
  Restart_And_Offer(1);
  EXPECT_TRUE(g_asked);
  EXPECT_EQ(Files(), 2);
  EXPECT_TRUE(Open(Slice(0)));
  EXPECT_TRUE(Open(Slice(1)));
  EXPECT_TRUE(std::filesystem::exists(journal_));
}

TEST_F(Crash_Journal, NoDeletesTheJournalAndOpensNothing) {
  Crashed_Session();
  if (HasFatalFailure()) return;
  Restart_And_Offer(0);
  EXPECT_TRUE(g_asked);
  EXPECT_EQ(Files(), 0);
  EXPECT_FALSE(std::filesystem::exists(journal_));
}

}  // namespace
