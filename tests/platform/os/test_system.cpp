// System information and the environment.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/os/os_places.h"
#include "platform/os/os_system.h"

namespace {

// Reads facts about the machine and the process, and sets, reads and removes environment
// variables. Where the answer depends on the machine, only its form is checked. Tests that change
// a variable put it back or remove it, because the environment is shared by the whole process.
TEST(Os_System, HostProcessorsAndVersionAreKnown) {
  EXPECT_FALSE(Os_Host_Name().empty());
  EXPECT_GE(Os_Processor_Count(), 1);
  const std::string version = Os_Version_Text();
  EXPECT_EQ(version.rfind("Linux ", 0), 0u) << version;
}

TEST(Os_System, ExecutablePathNamesThisProgram) {
  const std::string path = Os_Executable_Path();
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(path.ends_with(std::string("/") + VORLAN_TEST_PROGRAM)) << path;
}

TEST(Os_System, UserNameFallsBackToTheEnvironment) {
  // Unset and empty both read as "", so an empty old value is restored by removing the variable.
  const std::string old = Os_Env_Get("USER");
  ASSERT_EQ(Os_Env_Set("USER", "fixture_user"), 1);
  EXPECT_FALSE(Os_User_Name().empty());
  (void)Os_Env_Set("USER", old.empty() ? nullptr : old.c_str());
}

TEST(Os_System, EnvironmentSetGetAndRemove) {
  ASSERT_EQ(Os_Env_Set("VORLAN_OS_TEST_VAR", "a=b c"), 1);
  EXPECT_EQ(Os_Env_Get("VORLAN_OS_TEST_VAR"), "a=b c");
  ASSERT_EQ(Os_Env_Set("VORLAN_OS_TEST_VAR", nullptr), 1);
  EXPECT_EQ(Os_Env_Get("VORLAN_OS_TEST_VAR"), "");
  // A name holding '=' could not be told from its value, so it is refused like a null or empty
  // one.
  for (const char* bad : {static_cast<const char*>(nullptr), "", "A=B"}) {
    EXPECT_EQ(Os_Env_Set(bad, "x"), 0);
  }
  EXPECT_EQ(Os_Env_Get(nullptr), "");
}

TEST(Os_System, ErrorTextsComeFromTheSystem) {
  EXPECT_FALSE(Os_Error_Text(ENOENT).empty());
  EXPECT_NE(Os_Error_Text(ENOENT), Os_Error_Text(EACCES));
}

}  // namespace
