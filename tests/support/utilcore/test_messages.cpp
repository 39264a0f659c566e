#include <string>

#include <gtest/gtest.h>

#include "support/utilcore/messages.h"
#include "support/utilcore/plain_text.h"
#include "tests/testkit/capture_sink.h"

TEST(Messages, StyledTextReachesSinkAndPlainCopyDropsStyling) {
  testkit::Capture_Sink sink;
  Error_Fct(nullptr, Level_Error, "\xF1\x04" "ERROR:" "\x02" " %s", "disk full");
  auto m = sink.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].level, Level_Error);
  EXPECT_EQ(m[0].text, "\xF1\x04" "ERROR:" "\x02" " disk full");
  char plain[64];
  EXPECT_STREQ(Plain_Text_Copy(plain, sizeof plain, m[0].text.c_str()), "ERROR: disk full");
}

TEST(Messages, LongArgumentIsCutNotOverflowed) {
  testkit::Capture_Sink sink;
  std::string huge(2000, 'x');
  std::string twice = huge + huge + huge;
  Error_Fct(nullptr, Level_Warning, "[%s]", twice.c_str());
  auto m = sink.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text.size(), Error_Text_Max - 1);
  EXPECT_EQ(m[0].text[0], '[');
}

TEST(Messages, QueryAnswerComesFromSink) {
  testkit::Capture_Sink yes(1);
  EXPECT_EQ(Error_Fct(nullptr, Level_Query, "Overwrite %s?", "a.scp"), 1);
}

TEST(Messages, TracesAreFilteredWhenTraceLevelIsZero) {
  testkit::Capture_Sink sink;
  Flag_Trace = 0;
  Error_Fct(nullptr, 12, "in Some_Function");
  EXPECT_TRUE(sink.messages().empty());
  Flag_Trace = 1;
  Error_Fct(nullptr, 12, "in Some_Function");
  Flag_Trace = 0;
  EXPECT_TRUE(sink.contains(12, "in Some_Function"));
}
