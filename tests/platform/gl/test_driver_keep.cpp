// The GL driver a display loads stays loaded after the display ends: its
// one-time blocks must stay reachable (a leak check counts them otherwise),
// and a later display must not load and set it up again. Each test runs in
// a process of its own, so the display's first calls load the driver here.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gl_fixture.h"

namespace {

using gltest::Loaded;

TEST(GlDriverKeep, TheOffScreenDriverOutlivesItsDisplay) {
  const std::set<std::string> before = Loaded();
  const Gl_Target t = gltest::Off_Screen(16, 16);
  const int number = Gl_Format_Choose(t, gltest::Program_Request());
  ASSERT_NE(number, 0) << Gl_Error_Text();
  Gl_Context* context = Gl_Context_Create(t, number);
  ASSERT_NE(context, nullptr) << Gl_Error_Text();
  ASSERT_EQ(Gl_Context_Make_Current(context), 1) << Gl_Error_Text();
  std::set<std::string> brought;
  for (const std::string& name : Loaded())
    if (before.count(name) == 0) brought.insert(name);
  // A driver linked in at start (none of Mesa's) leaves nothing to check.
  if (brought.empty()) GTEST_SKIP() << "the display loaded no driver of its own in this process";
  ASSERT_EQ(Gl_Context_Destroy(context), 1);
  Gl_Shutdown();
  const std::set<std::string> after = Loaded();
  for (const std::string& name : brought) EXPECT_EQ(after.count(name), 1u) << name << " was unloaded";
}

}  // namespace
