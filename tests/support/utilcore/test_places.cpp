/*
 * Checks how the program's names and folders are set and how folders left unset get their
 * defaults. Fixed buffers cut a text that is too long, while the owned folder pointers refuse it
 * and keep their old value. Defaults are read from environment variables, which Env_Set points
 * into a temporary folder and puts back afterwards. The folders are globals, so the tests clear
 * them before and after use.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/utilcore/identity.h"
#include "support/utilcore/places.h"
#include "tests/testkit/temp_dir.h"

namespace {

// Sets an environment variable for the test's duration.
class Env_Set {
 public:
  Env_Set(const char* name, const std::string& value) : name_(name) {
    // The old value is copied into a string before setenv runs, as the pointer from getenv may not
    // survive that call.
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~Env_Set() {
    // A variable that was absent is removed again; setting it to an empty text would not be the
    // same state.
    if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const char* name_;
  bool had_;
  std::string old_;
};

}  // namespace

TEST(Identity, SettersCopyBoundedTexts) {
  std::string huge(500, 'p');
  EXPECT_EQ(Prog_Name_Set(huge.c_str()), 0) << "cut to fit";
  EXPECT_EQ(std::string(Prog_Name), huge.substr(0, sizeof Prog_Name - 1));
  EXPECT_EQ(Prog_Name_Set("vorlan"), 1);
  EXPECT_STREQ(Prog_Name, "vorlan");
  // Null is accepted and stored as an empty text.
  EXPECT_EQ(Prog_Version_Set(nullptr), 1);
  EXPECT_STREQ(Prog_Version, "");
  std::string path(Util_Path_Max + 10, 'd');
  EXPECT_EQ(Kest_Scratch_Dir_Set(path.c_str()), 0);
  EXPECT_EQ(std::string(Kest_Scratch_Dir).size(), Util_Path_Max - 1);
  // The source starts one character into the target, so the result is one shorter: Util_Path_Max -
  // 1 becomes Util_Path_Max - 2.
  EXPECT_EQ(Kest_Scratch_Dir_Set(Kest_Scratch_Dir + 1), 1) << "a text overlapping the target is copied whole";
  EXPECT_EQ(std::string(Kest_Scratch_Dir).size(), Util_Path_Max - 2);
  EXPECT_EQ(Kest_Scratch_Dir_Set(""), 1);
}

TEST(Identity, OwnedFoldersAreCopiesAndMayBeSetFromThemselves) {
  char text[] = "/opt/vorlan/";
  ASSERT_EQ(Inst_Path_Set(text), 1);
  // Changing the caller's array must not show in Inst_Path, which proves that the setter made a
  // copy.
  text[1] = 'X';
  EXPECT_STREQ(Inst_Path, "/opt/vorlan/");
  // The argument is the text about to be replaced, so it has to be copied before the old one is
  // released.
  EXPECT_EQ(Inst_Path_Set(Inst_Path), 1);
  EXPECT_STREQ(Inst_Path, "/opt/vorlan/");
  // Util_Path_Max characters leave no room for a terminator, so this is the shortest text that is
  // refused.
  std::string too_long(Util_Path_Max, 'x');
  EXPECT_EQ(Inst_Path_Set(too_long.c_str()), 0);
  EXPECT_STREQ(Inst_Path, "/opt/vorlan/") << "a refused text changes nothing";
  EXPECT_EQ(Inst_Path_Set(nullptr), 1);
  EXPECT_EQ(Inst_Path, nullptr);
}

TEST(Places, InstallFolderComesFromTheOsLayer) {
  testkit::Temp_Dir tmp;
  Env_Set home("VORLAN_HOME", tmp.path().string());
  char buffer[Util_Path_Max];
  EXPECT_NE(Registry_Get_Path("vorlanworks", buffer), 0);
  EXPECT_EQ(std::string(buffer), tmp.dir());
  // Starts out filled, so that the check for an empty text proves the failed call cleared it.
  char small[4] = "abc";
  EXPECT_EQ(Registry_Get_Path("vorlanworks", small, sizeof small), 0);
  EXPECT_STREQ(small, "");
}

TEST(Places, DefaultsFillOnlyWhatIsUnset) {
  testkit::Temp_Dir tmp;
  // Given without a closing slash; the expected "install/" below shows that one is added.
  Env_Set home("VORLAN_HOME", tmp.dir() + "install");
  Env_Set config("XDG_CONFIG_HOME", tmp.dir() + "config");
  Env_Set cache("XDG_CACHE_HOME", tmp.dir() + "cache");
  ASSERT_EQ(Inst_Path_Set(nullptr), 1);
  ASSERT_EQ(Application_Path_Set(nullptr), 1);
  ASSERT_EQ(Kest_Scratch_Dir_Set("/var/tmp/mine/"), 1);
  EXPECT_EQ(Util_Places_Default(), 1);
  ASSERT_NE(Inst_Path, nullptr);
  ASSERT_NE(Application_Path, nullptr);
  EXPECT_EQ(std::string(Inst_Path), tmp.dir() + "install/");
  EXPECT_EQ(std::string(Application_Path), tmp.dir() + "config/Kestrovane/");
  EXPECT_STREQ(Kest_Scratch_Dir, "/var/tmp/mine/") << "a configured scratch folder is kept";
  // An empty scratch folder counts as unset, so the second call fills it from the cache variable.
  ASSERT_EQ(Kest_Scratch_Dir_Set(""), 1);
  EXPECT_EQ(Util_Places_Default(), 1);
  EXPECT_EQ(std::string(Kest_Scratch_Dir), tmp.dir() + "cache/vorlan/");
  ASSERT_EQ(Inst_Path_Set(nullptr), 1);
  ASSERT_EQ(Application_Path_Set(nullptr), 1);
}
