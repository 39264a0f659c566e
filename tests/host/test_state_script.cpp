// The state script written from fixture modules, byte for byte.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/utilcore/aside_file.h"
#include "tests/host/host_tree.h"

namespace State_Script_host_test {
using namespace host_test;  // the folder's fixture
namespace {

std::string Read_All(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Temporaries of `name` left in `folder`.
int Leftovers(const std::string& folder, const std::string& name) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    n += Aside_Is_Temp_Of(entry.path().filename().string(), name) ? 1 : 0;
  return n;
}

class State_Test : public Host_Test {
 protected:
  void SetUp() override {
    Host_Test::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
    runtime_->Hooks().script.clock = [] { return static_cast<std::time_t>(1700000000); };
    runtime_->Hooks().script.save_current = [](FILE* file) { std::fputs("main: tool \"Grid\"\n", file); };
  }
};

TEST_F(State_Test, MatchesTheGoldenFile) {
  Add(Category_System, "fx_reader");   // writes its line
  Add(Category_System, "fx_stopper");  // writes, then answers 0: warned, kept
  Add(Category_System, "fx_passer");   // probe answers -1: skipped
  Add(Category_Menu, "fx_bare");       // no Script_Save
  Add(Category_Config, "fx_config");   // configuration pages are never written here
  Start();

  // A relative name keeps the temporary folder out of the header line.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(tree_.dir().c_str()), 0);
  const int written = Fct_Script_Dispatch_Save("state.scp");
  const std::string text = Read_All("state.scp");
  ASSERT_EQ(chdir(previous), 0);

  EXPECT_EQ(written, 1);
  EXPECT_EQ(Leftovers(tree_.dir(), "state.scp"), 0);
  EXPECT_EQ(text, Read_All(std::string(HOST_GOLDEN_DIR) + "state_script.scp"));
  const auto warnings = Texts(Level_Warning);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "\xF1\x05WARNING:\x02 Problem saving script for module Stopper!"), 1);
}

TEST_F(State_Test, UnwritableFileIsReportedAndNothingIsLeft) {
  const std::string path = tree_.dir() + "no/such/folder/state.scp";
  EXPECT_EQ(Main_Save_State(path.c_str()), 0);
  EXPECT_EQ(Texts(Level_Warning), (std::vector<std::string>{"\xF1\x04" "ERROR:\x02 Unable to create file !",
                                                             "\xF1\t \x01" + path,
                                                             "\xF1\t No such file or directory"}));
  EXPECT_EQ(Main_Save_State(nullptr), 0);
}

TEST_F(State_Test, AFullDiskKeepsThePreviousFile) {
  // A file size limit of a few bytes fails the writes as a full disk does
  // (with SIGXFSZ ignored a write past it answers EFBIG).
  tree_.write("state.scp", "previous\n");
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 16;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int written = Main_Save_State((tree_.dir() + "state.scp").c_str());
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(Read_All(tree_.dir() + "state.scp"), "previous\n");
  EXPECT_EQ(Leftovers(tree_.dir(), "state.scp"), 0);
}

}  // namespace
}  // namespace State_Script_host_test
