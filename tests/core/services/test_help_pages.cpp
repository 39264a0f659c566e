#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/services/help_pages.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "typed_vars.h"

namespace {

std::vector<std::string> Help_Pages_Opened;
int Fake_Launch(const char* address) {
  Help_Pages_Opened.emplace_back(address);
  return 1;
}
int Failing_Launch(const char*) { return 0; }

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    Help_Pages_Opened.clear();
    Fct_Help_Launcher_Set(Fake_Launch);
    vars_.Add("$INTERFACE_HELP_INDEX", Var_String, &index_);
    vars_.Add("$INTERFACE_HELP_LOCAL", Var_String, &local_);
  }
  void TearDown() override { Fct_Help_Launcher_Set(nullptr); }
  std::string Open(const char* topic, const char* anchor) {
    Help_Pages_Opened.clear();
    EXPECT_EQ(Fct_Help(topic, anchor), 1);
    return Help_Pages_Opened.size() == 1 ? Help_Pages_Opened[0] : "<not one>";
  }

  c8test::Typed_Vars vars_;
  char site_[64] = "https://help.example.org/";
  char* index_ = site_;
  char* local_ = nullptr;
};

TEST_F(Help, Addresses) {
  EXPECT_EQ(Open("mode_threshold", "threshold"), "https://help.example.org/index.htm?id=mode_threshold#threshold");
  EXPECT_EQ(Open(nullptr, "ignored"), "https://help.example.org/index.htm");
  EXPECT_EQ(Open("page.html", nullptr), "https://help.example.org/topics/page.html");
  char folder[] = "/opt/help/";
  local_ = folder;
  // The local folder takes the site's place; still opened directly.
  EXPECT_EQ(Open("mode_threshold", "threshold"), "/opt/help/index.htm?id=mode_threshold#threshold");
}

TEST_F(Help, LocalPageFoundInTheFolderGetsAFileAddressWithItsAnchor) {
  testkit::Temp_Dir dir;
  const std::string folder = dir.path().string();  // given without a final slash
  std::ofstream(folder + "/intro.htm") << "<html></html>";
  std::string local = folder;
  while (!local.empty() && local.back() == '/') local.pop_back();
  local_ = local.data();
  EXPECT_EQ(Open("intro.htm", "start"), "file://" + local + "/intro.htm#start");
  // A topic that is itself an existing file.
  const std::string full = local + "/intro.htm";
  EXPECT_EQ(Open(full.c_str(), nullptr), "file://" + full);
}

TEST_F(Help, LongPartsAreCutAndAFailedLaunchIsReported) {
  const std::string topic(2000, 'a');
  EXPECT_EQ(Open(topic.c_str(), nullptr).size(), std::size_t(HELP_ADDRESS_MAX));
  Fct_Help_Launcher_Set(Failing_Launch);
  EXPECT_EQ(Fct_Help("x", nullptr), 0);
}

TEST_F(Help, MissingSiteVariableCountsAsEmpty) {
  vars_.Remove("$INTERFACE_HELP_INDEX");
  EXPECT_EQ(Open(nullptr, nullptr), "index.htm");
}

}  // namespace

// The real launcher reaps only the viewers it started: a child process that
// another part of the program waits for keeps its exit status.
TEST_F(Help, ViewerReapingLeavesOtherChildrenAlone) {
  // A viewer that ends at once; a link, so nothing is read after the start.
  testkit::Temp_Dir dir;
  ASSERT_EQ(symlink("/bin/true", (dir.path().string() + "/xdg-open").c_str()), 0);
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  setenv("PATH", (dir.path().string() + ":" + saved).c_str(), 1);
  Fct_Help_Launcher_Set(nullptr);

  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) _exit(7);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, other, &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
  EXPECT_EQ(Fct_Help("intro", nullptr), 1);
  EXPECT_EQ(Fct_Help("intro", nullptr), 1);  // reaps the first viewer if it ended
  setenv("PATH", saved.c_str(), 1);

  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// Without a viewer to start the user is told where the page is, to open it
// by hand.
TEST_F(Help, ViewerThatCannotStartNamesThePage) {
  testkit::Temp_Dir empty;
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  setenv("PATH", empty.path().string().c_str(), 1);
  Fct_Help_Launcher_Set(nullptr);
  testkit::Capture_Sink sink;
  EXPECT_EQ(Fct_Help("overview_screen", "text_feedback"), 0);
  setenv("PATH", saved.c_str(), 1);
  EXPECT_TRUE(sink.contains(Level_Warning, "Unable to start the help viewer"));
  EXPECT_TRUE(sink.contains(Level_Report,
                            "Help page: \x01https://help.example.org/index.htm?id=overview_screen#text_feedback"));
}
