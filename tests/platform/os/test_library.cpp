// Dynamic libraries: a real plug-in built like the program's own, loaded from
// its category folder and bound by name.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/os_library.h"
#include "platform/os/os_thread.h"

namespace {

// Loads a real plug-in from the fixture folder and checks that its entry points can be bound by
// name and called. Names that cannot be found, failed opens and null handles must answer with a
// plain result and leave an error text behind. That text is state kept per thread, so each check
// reads it on the thread whose call failed. Handles and bound pointers are asserted non-null
// first, because later lines call through them.
const std::string fixture = std::string(VORLAN_OS_FIXTURE_DIR) + "Pomu_System/os_fixture_plugin.so";

TEST(Os_Library, BindsExportedEntryPointsOfAPlugin) {
  Os_Library_Ptr lib(Os_Library_Open(fixture.c_str()));
  ASSERT_NE(lib, nullptr) << Os_Library_Error();
  auto reg = Os_Library_Bind<const char* (*)(int)>(lib.get(), "Register");
  ASSERT_NE(reg, nullptr) << Os_Library_Error();
  EXPECT_STREQ(reg(0), "Fixture");
  auto init = Os_Library_Bind<int (*)()>(lib.get(), "Init");
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init(), 1);
}

TEST(Os_Library, NamesOutsideTheEntryPointsStayHidden) {
  Os_Library_Ptr lib(Os_Library_Open(fixture.c_str()));
  ASSERT_NE(lib, nullptr) << Os_Library_Error();
  // Both names must give the same outcome: a null pointer and a text that contains the name asked
  // for.
  for (const char* name : {"Fixture_Helper", "No_Such_Entry"}) {
    EXPECT_EQ(Os_Library_Symbol(lib.get(), name), nullptr) << name;
    const std::string error = Os_Library_Error();
    EXPECT_FALSE(error.empty()) << name;
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
}

TEST(Os_Library, BadOpensFailWithAText) {
  // The folder is the one the fixture loads from, so only the file name can make this open fail.
  const std::string missing = std::string(VORLAN_OS_FIXTURE_DIR) + "Pomu_System/no_such_plugin.so";
  EXPECT_EQ(Os_Library_Open(missing.c_str()), nullptr);
  EXPECT_NE(std::string(Os_Library_Error()).find("no_such_plugin.so"), std::string::npos);
  for (const char* path : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(Os_Library_Open(path), nullptr);
    EXPECT_STRNE(Os_Library_Error(), "");
  }
  EXPECT_EQ(Os_Library_Symbol(nullptr, "Register"), nullptr);
  EXPECT_STRNE(Os_Library_Error(), "");
  EXPECT_EQ(Os_Library_Close(nullptr), 1);
}

TEST(Os_Library, ErrorTextBelongsToTheFailingThread) {
  // This thread fails first and reads its text last, after the other thread's failure. With one
  // shared text, the final check would find second.so instead of first.so.
  ASSERT_EQ(Os_Library_Open("/nonexistent/first.so"), nullptr);
  std::string other;
  Os_Thread thread;
  ASSERT_EQ(thread.Create([&] {
    (void)Os_Library_Open("/nonexistent/second.so");
    other = Os_Library_Error();
  }), 1);
  thread.Release();
  ASSERT_EQ(thread.Join(Os_Infinite), 1);
  EXPECT_NE(other.find("second.so"), std::string::npos);
  EXPECT_NE(std::string(Os_Library_Error()).find("first.so"), std::string::npos);
}

TEST(Os_Library, FolderOfAnAddressIsTheFolderOfItsLibrary) {
  Os_Library_Ptr lib(Os_Library_Open(fixture.c_str()));
  ASSERT_NE(lib, nullptr) << Os_Library_Error();
  void* entry = Os_Library_Symbol(lib.get(), "Register");
  ASSERT_NE(entry, nullptr);
  // The expected folder keeps its closing slash, so a file name can be appended directly.
  EXPECT_EQ(Os_Library_Folder_Of(entry), std::string(VORLAN_OS_FIXTURE_DIR) + "Pomu_System/");
  // The os layer's own code lies in its library beside the program's others.
  const std::string own = Os_Library_Folder_Of(reinterpret_cast<const void*>(&Os_Library_Open));
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.back(), '/');
  EXPECT_EQ(Os_Library_Folder_Of(nullptr), "");
}

}  // namespace
