// Debian's hello_xr, an OpenXR client written by others, runs its frames
// against the simulated OpenXR runtime under the core validation layer and
// ends cleanly when the runtime asks it to: the runtime is checked from the
// outside, not only by the headset layer it was written for.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/platform/headset/xrsim/xrsim_harness.h"
#include "tests/testkit/patience.h"
#include "tests/testkit/xvfb.h"

extern char** environ;

namespace {

constexpr char Hello_Xr[] = "/usr/bin/hello_xr";

TEST(OpenXrClient, HelloXrRunsItsFramesAndExitsWhenAsked) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The runtime and the shim are built with the sanitizer, hello_xr is not:
  // they cannot be loaded into it.
  GTEST_SKIP() << "hello_xr runs only against an ordinary build of the simulated runtime";
#endif
  if (access(Hello_Xr, X_OK) != 0) GTEST_SKIP() << Hello_Xr << " is missing (Debian package libopenxr-utils)";
  testkit::Xvfb_Server xvfb("1280x1024x24");
  if (xvfb.display().empty()) GTEST_SKIP() << "no X server: " << xvfb.why();
  testkit::Temp_Dir dir;
  xrsim_test::Harness harness;
  harness.Environment(dir);
  constexpr int Frames = 120;
  harness.Script("exit_after " + std::to_string(Frames) + "\n");
  unsetenv("VORLAN_XRSIM_CAPTURE");  // frames as a headset shows them, none written out
  // Its window code asks the X server for video modes, which Xvfb lacks.
  setenv("LD_PRELOAD", (std::string(VORLAN_XRSIM_DIR) + "/libvorlan_vidmode_shim.so").c_str(), 1);

  // hello_xr ends when its standard input ends: keep it open until it exits.
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, in[0], 0);
  posix_spawn_file_actions_addclose(&files, in[1]);
  const std::string out = (dir.path() / "hello_xr.txt").string();
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  char* argv[] = {const_cast<char*>("hello_xr"), const_cast<char*>("-g"), const_cast<char*>("OpenGL"), nullptr};
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, Hello_Xr, &files, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  unsetenv("LD_PRELOAD");
  close(in[0]);
  ASSERT_EQ(spawned, 0);

  int status = 0;
  const auto deadline = start + std::chrono::duration<double>(60.0 * testkit::Patience());
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(in[1]);
      FAIL() << "hello_xr did not end; its output:\n" << xrsim_test::Read_All(out);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(in[1]);
  ASSERT_TRUE(WIFEXITED(status)) << xrsim_test::Read_All(out);
  EXPECT_EQ(WEXITSTATUS(status), 0) << xrsim_test::Read_All(out);
  const std::string log = harness.Log();
  EXPECT_NE(log.find("frame " + std::to_string(Frames - 1) + " layers 1"), std::string::npos) << log;
  EXPECT_NE(log.find("XR_SESSION_STATE_EXITING"), std::string::npos);
  EXPECT_NE(log.find("instance destroyed"), std::string::npos);
  EXPECT_EQ(harness.Refusals(), "");
  EXPECT_EQ(harness.Validation_Findings(), "");
  RecordProperty("hello_xr_seconds", std::to_string(seconds));
  std::printf("hello_xr: %d frames of two 1344 x 1600 views in %.2f s (start to exit)\n", Frames, seconds);
}

}  // namespace
