// Texts a caller controls stay inside their buffers: a name longer than the
// formatting buffer is cut, a value format that is not one number
// conversion is replaced, and a strip whose array cannot grow frees its
// items. Built a second time with the widgets under AddressSanitizer
// (vr_test_bounded_asan), which also checks for leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/testkit/capture_sink.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_tools.h"
#include "vr/lib/widgets/vr_valuators.h"

namespace {

TEST(Vr_Bounded, LongNamesAreCutAtTheFormattingBuffer) {
  const std::string long_text(2000, 'n');
  VR_Tools t;
  ASSERT_EQ(t.Set_Name("%s", long_text.c_str()), 1);
  EXPECT_EQ(std::strlen(t.Name), 1023u);
  EXPECT_EQ(std::string(t.Name), long_text.substr(0, 1023));
  // A conversion that prints past the buffer on its own.
  ASSERT_EQ(t.Set_Name("%2000d", 5), 1);
  EXPECT_EQ(std::strlen(t.Name), 1023u);
  EXPECT_EQ(t.Name[1022], ' ');
}

TEST(Vr_Bounded, ValueFormatsAreUsedOnlyWhenTheyHoldOneNumber) {
  const struct {
    const char* format;
    float value;
    const char* text;
    const char* why;
  } cases[] = {
      {"%.1f", 2.25f, "2.2", "one floating conversion"},
      {"r = %5.2f mm", 1.5f, "r =  1.50 mm", "text around it"},
      {"%g%%", 50.0f, "50%", "a percent sign"},
      {"", 3.0f, "", "no conversion at all"},
      {"%s", 1.5f, "1.5", "a text conversion would read the number as an address"},
      {"%n", 1.5f, "1.5", "a count conversion would write through it"},
      {"%f %f", 1.5f, "1.5", "a second conversion would read past the arguments"},
      {"%d", 7.0f, "7", "an integer conversion of a double"},
      {"%*f", 2.0f, "2", "a width taken from the arguments"},
      {"%Lf", 2.0f, "2", "a long double"},
      {"%.500f", 1.0f, "1.0000000000000000000000000000000000000", "cut to 39 characters"},
      {"%1000f", 1.0f, "                                       ", "a wide field, cut"},
  };
  for (const auto& c : cases) {
    char out[40];
    std::memset(out, 'x', sizeof out);
    Vr_Value_Text(out, c.format, c.value);
    EXPECT_STREQ(out, c.text) << c.why;
  }
  char out[40];
  Vr_Value_Text(out, nullptr, 0.25f);
  EXPECT_STREQ(out, "0.25") << "no format: the plain number";
}

TEST(Vr_Bounded, AStripWhoseArrayCannotGrowLetsGoOfItsItems) {
  // Only where the allocator is told to refuse large blocks (the sanitizer
  // build of this program): elsewhere the request would be granted and
  // make millions of items.
  const char* options = std::getenv("ASAN_OPTIONS");
  if (options == nullptr || std::strstr(options, "max_allocation_size_mb") == nullptr)
    GTEST_SKIP() << "the allocator here grants large blocks";
  testkit::Capture_Sink sink;
  VR_Tabs strip;
  ASSERT_EQ(strip.Grow(3, 0), 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(strip.Items[i]->Set_Name("tab %d", i), 1);
  EXPECT_EQ(strip.Grow(4000000, 0), 0);
  EXPECT_EQ(strip.Items, nullptr) << "the strip has no items";
  EXPECT_TRUE(sink.contains(1, "memory error in realloc (var=this->Item, dim=4000001x8)"));
  // Growing again starts afresh.
  EXPECT_EQ(strip.Grow(2, 0), 1);
  EXPECT_NE(strip.Items[1], nullptr);
  // The three named items are not reachable any more: the leak check at
  // the end of the program finds them if they were not freed.
}

}  // namespace
