// Places: the XDG folders, the installation folder and the private user folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/os_places.h"
#include "platform/os/os_system.h"
#include "tests/testkit/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Sets (or removes, with NULL) an environment variable for a scope.
class Env_Override {
 public:
  // Saves the old value before setting the new one. A variable that was not set leaves `old_`
  // empty, and the destructor then removes it again instead of setting it to an empty text.
  Env_Override(const char* name, const char* value) : name_(name) {
    // Copied into a string, because the pointer from getenv may no longer be valid once the
    // variable is changed.
    if (const char* old = std::getenv(name)) old_ = old;
    EXPECT_EQ(Os_Env_Set(name, value), 1);
  }
  ~Env_Override() { (void)Os_Env_Set(name_.c_str(), old_ ? old_->c_str() : nullptr); }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

TEST(Os_Places, XdgFoldersFollowTheirVariables) {
  testkit::Temp_Dir tmp;
  const std::string base = tmp.path().string();
  struct Case {
    const char* variable;
    std::string (*fn)();
    const char* leaf;
  };
  for (Case c : {Case{"XDG_CONFIG_HOME", Os_User_Dir, "Kestrovane/"},
                 Case{"XDG_CACHE_HOME", Os_Scratch_Dir_Default, "vorlan/"}}) {
    // The base is tried with and without a closing slash; both must give the same folder, with
    // exactly one slash before the leaf.
    for (const std::string& value : {base, base + "/"}) {
      Env_Override env(c.variable, value.c_str());
      EXPECT_EQ(c.fn(), base + "/" + c.leaf) << c.variable << "=" << value;
    }
  }
}

TEST(Os_Places, UnsetOrRelativeXdgVariablesFallBackToHome) {
  testkit::Temp_Dir tmp;
  const std::string home = tmp.path().string();
  // HOME points into the temporary folder, so the fallback paths are known whatever account runs
  // the test.
  Env_Override env_home("HOME", home.c_str());
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/config", "./x"}) {
    // Both overrides end with each pass, so every value starts from the surrounding environment.
    Env_Override config("XDG_CONFIG_HOME", value);
    Env_Override cache("XDG_CACHE_HOME", value);
    // Streaming a null char pointer is not allowed, so the unset case gets a text of its own.
    const std::string shown = value ? value : "(unset)";
    EXPECT_EQ(Os_User_Dir(), home + "/.config/Kestrovane/") << shown;
    EXPECT_EQ(Os_Scratch_Dir_Default(), home + "/.cache/vorlan/") << shown;
  }
}

TEST(Os_Places, WithoutHomeTheUserDatabaseGivesTheHome) {
  Env_Override home("HOME", nullptr);
  Env_Override config("XDG_CONFIG_HOME", nullptr);
  const std::string dir = Os_User_Dir();
  // Without HOME the answer depends on the machine's user database; an account with no home there
  // has nothing to check.
  if (dir.empty()) GTEST_SKIP() << "no home folder in the user database";
  EXPECT_EQ(dir.front(), '/');
  EXPECT_TRUE(dir.ends_with("/.config/Kestrovane/")) << dir;
}

TEST(Os_Places, InstallFolderIsVorlanHomeElseTheExecutablesFolder) {
  testkit::Temp_Dir tmp;
  {
    Env_Override env("VORLAN_HOME", tmp.path().string().c_str());
    EXPECT_EQ(Os_Install_Dir(), tmp.dir());
  }
  {
    Env_Override env("VORLAN_HOME", tmp.dir().c_str());
    EXPECT_EQ(Os_Install_Dir(), tmp.dir());
  }
  // parent_path drops the closing slash, so it is added back to match the form Os_Install_Dir
  // answers.
  const std::string exe_dir = fs::path(Os_Executable_Path()).parent_path().string() + "/";
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    Env_Override env("VORLAN_HOME", value);
    EXPECT_EQ(Os_Install_Dir(), exe_dir);
  }
}

TEST(Os_Places, UserFolderIsCreatedPrivateWithItsParents) {
  testkit::Temp_Dir tmp;
  const std::string base = tmp.path().string() + "/deep/config";
  Env_Override env("XDG_CONFIG_HOME", base.c_str());
  ASSERT_EQ(Os_User_Dir_Create(), 1);
  const fs::path made = base + "/Kestrovane";
  ASSERT_TRUE(fs::is_directory(made));
  for (const fs::path& p : {made, fs::path(base), fs::path(tmp.path() / "deep")}) {
    // The mask keeps the nine rwx bits and leaves out set-id and sticky bits. A folder with mode
    // 02700 still passes as 0700, while 0755 fails.
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all) << p;
  }
  EXPECT_EQ(Os_User_Dir_Create(), 1);  // already there
}

TEST(Os_Places, UserFolderCreationFailsWhenAFileIsInTheWay) {
  testkit::Temp_Dir tmp;
  // A plain file takes the folder's name, so creation cannot succeed and must not be mistaken for
  // the "already there" case.
  tmp.write("config/Kestrovane", "not a folder");
  const std::string base = tmp.path().string() + "/config";
  Env_Override env("XDG_CONFIG_HOME", base.c_str());
  EXPECT_EQ(Os_User_Dir_Create(), 0);
}

}  // namespace
