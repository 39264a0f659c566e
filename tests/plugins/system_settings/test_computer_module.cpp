// The computer module: the machine's name, the worker-thread count and its
// rule, the lock time-out base, and the facts written to the trace.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdint>
#include <string>

#include "core/model/dispatcher.h"
#include "platform/os/os_system.h"
#include "tests/plugins/system_settings/settings_fixture.h"

namespace {

class Computer_Module : public settings_test::Settings_Test {
 protected:
  void Start_Computer() { Start_Modules({"system_host"}, "Computer"); }
  std::uint16_t Thread_Nb() { return *Var<std::uint16_t>("$COMPUTER_THREAD_NB"); }
  // What the machine allows: one processor kept spare, never fewer than one.
  static int Expected_Max() {
    const int n = Os_Processor_Count();
    return n > 1 ? n - 1 : 1;
  }
};

TEST_F(Computer_Module, StartValuesAsTheCoreReadsThem) {
  Start_Computer();
  const int max = Expected_Max();
  EXPECT_EQ(*Var<std::uint16_t>("$COMPUTER_THREAD_MAX"), max);
  EXPECT_EQ(Thread_Nb(), max);
  EXPECT_EQ(*Var<std::uint32_t>("$COMPUTER_TIMEOUT"), 30u);
  EXPECT_EQ(Describe("$COMPUTER_THREAD_MAX").type & 0x0002, 0x0002);
  // No job runs: the id table is absent, its length follows the count.
  const Described ids = Describe("$COMPUTER_THREAD_ID");
  EXPECT_EQ(ids.type, 0xC040);
  EXPECT_EQ(ids.count, max);
  EXPECT_EQ(*static_cast<std::uint32_t**>(ids.storage), nullptr);
  EXPECT_EQ(Dispatch_Thread_Table_Size(), 0);
  const std::string host = Os_Host_Name();
  const char* name = static_cast<const char*>(Fct_Variable_Value("$COMPUTER_NAME", nullptr, nullptr, nullptr));
  if (host.empty()) {
    EXPECT_EQ(name, nullptr);
  } else {
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(host, name);
  }
  EXPECT_EQ(module_->Script_Register, nullptr);
  EXPECT_EQ(Describe("$COMPUTER_OTHER").storage, nullptr);
}

TEST_F(Computer_Module, ThreadCountKeepsOneSpare) {
  Start_Computer();
  const int max = Expected_Max();
  const int below_max = max - 1 > 0 ? max - 1 : 1;
  const struct {
    int written;
    int kept;
  } cases[] = {
      {max, below_max},
      {max + 5, below_max},
      {0, 1},
      {1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(Line("$COMPUTER_THREAD_NB = " + std::to_string(c.written)), 1);
    EXPECT_EQ(Thread_Nb(), c.kept);
  }
  // Raised again after the lowering, within the rule.
  if (max > 2) {
    EXPECT_EQ(Line("$COMPUTER_THREAD_NB = 2"), 1);
    EXPECT_EQ(Thread_Nb(), 2);
  }
}

TEST_F(Computer_Module, InitTracesTheMachine) {
  Flag_Trace = 1;
  Start_Computer();
  Flag_Trace = 0;
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_TRUE(Said(Level_Trace, "---- Computer Info: ----"));
  EXPECT_TRUE(Said(Level_Trace, std::string("System:         ") + u.sysname));
  EXPECT_TRUE(Said(Level_Trace, std::string("                version ") + u.release));
  EXPECT_TRUE(Said(Level_Trace, "Processor:      " + std::to_string(Os_Processor_Count()) + " x "));
  const std::string host = Os_Host_Name();
  if (!host.empty()) {
    EXPECT_TRUE(Said(Level_Trace, "Computer Name:  " + host));
  }
}

}  // namespace
