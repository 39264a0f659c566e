// What the measuring tools keep within bounds and release: a tool never
// named and without a title, names longer than their buffer, copies that
// outlive their source. Also built with the library's own sources under
// AddressSanitizer (vr_measure_test_bounded_asan), which turns a read of
// the missing title, a write past a buffer or a leak into a failure. (The
// graduation past its number textures is drawn in the render tests: Mesa's
// fixed-function text state leaves two blocks behind in the driver, which
// the leak check then blames on whatever library sits at their addresses.)
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/vr/measure/measure_fixture.h"
#include "vr/lib/measure/vr_measures.h"

namespace {

// One panel for the whole suite, as the program has one display. (The GL
// driver a display loads stays loaded to the end, so the blocks it keeps
// for itself are no leak of ours; a test that leaks a tool still fails.)
class MeasureBounded : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared = new vrtest::Gl_Panel(420, 320); }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(panel.ok()) << "no headless GL context"; }
  static inline vrtest::Gl_Panel* shared = nullptr;
  vrtest::Gl_Panel& panel = *shared;
  Thread_Trace_Levels traces{14, 0};
  testkit::Capture_Sink sink;
};

TEST_F(MeasureBounded, UnnamedToolAndNullTitleAreSafe) {
  auto* tool = new VR_Rulers(panel.window(), Matrix_4x4());
  EXPECT_EQ(tool->Name_Set(nullptr), 0);
  EXPECT_EQ(tool->Title_Set(nullptr), 0);
  EXPECT_STREQ(tool->Name_Get(), "no name");
  EXPECT_STREQ(tool->Title_Get(), "no title");
  sink.clear();
  // Deleted through the base, as the mode's lists hold them.
  VR_Measures* base = tool;
  delete base;
  EXPECT_TRUE(sink.contains(14, "in VR_Measures::~VR_Measures((null))"));
}

TEST_F(MeasureBounded, LongNamesAreCut) {
  VR_Rulers tool(panel.window(), Matrix_4x4());
  const std::string long_name(3000, 'x');
  EXPECT_EQ(tool.Name_Set("%s", long_name.c_str()), 1);
  EXPECT_EQ(std::strlen(tool.Name_Get()), 1023u);
}

TEST_F(MeasureBounded, CopiesOwnTheirTexts) {
  auto original = std::make_unique<VR_Distances>(panel.window(), measuretest::Moved(0.1f, 0, 0));
  VR_Distances copy(*original);
  EXPECT_STREQ(copy.Name_Get(), original->Name_Get());
  EXPECT_NE(copy.Name, original->Name);
  EXPECT_EQ(copy.Text_Texture, 0u);
  original.reset();
  EXPECT_STREQ(copy.Title_Get(), "Distance");
}

}  // namespace
