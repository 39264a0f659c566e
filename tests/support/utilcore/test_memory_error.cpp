/*
 * Checks the texts that the memory error macros, and the function Error_Memory called directly,
 * send to the message sink. Each message carries a line number and file, then the failed call with
 * its variable and dimensions where it has them.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"

TEST(Memory_Error, EachCallHasItsSharedFormat) {
  testkit::Capture_Sink sink;
  // Has to stay directly above the malloc macro, whose own line number is expected in the first
  // message.
  int line = __LINE__ + 1;
  MEMORY_ERROR_MALLOC("ima_out", 512, 2);
  MEMORY_ERROR_CALLOC("list", 3, 48);
  MEMORY_ERROR_REALLOC("input_file", 7, 8);
  MEMORY_ERROR_STRDUP("Inst_Path");
  MEMORY_ERROR_NEW();
  auto m = sink.messages();
  ASSERT_EQ(m.size(), 5u);
  for (const auto& message : m) EXPECT_EQ(message.level, Level_Error);
  char head[512];
  std::snprintf(head, sizeof head, "line %-4d of %s \n", line, __FILE__);
  EXPECT_EQ(m[0].text, std::string(head) + "memory error in malloc (var=ima_out, dim=512x2)");
  EXPECT_NE(m[1].text.find("memory error in calloc (var=list, dim=3x48)"), std::string::npos);
  EXPECT_NE(m[2].text.find("memory error in realloc (var=input_file, dim=7x8)"), std::string::npos);
  EXPECT_NE(m[3].text.find("\nmemory error in strdup (var=Inst_Path)"), std::string::npos);
  EXPECT_NE(m[4].text.find("\nmemory error in new"), std::string::npos);
}

// A request beyond what an int holds is shown as asked for.
TEST(Memory_Error, HugeDimensionsAndNullTextsAreShownSafely) {
  testkit::Capture_Sink sink;
  // 1LL << 40 is 1099511627776, which a 32-bit int would cut, and -5 must keep its sign. Null
  // texts appear as "(null)", and 12 is padded to four places, hence the three spaces before "of".
  Error_Memory(Memory_Call::Malloc, 12, nullptr, nullptr, 1LL << 40, -5);
  ASSERT_EQ(sink.messages().size(), 1u);
  EXPECT_EQ(sink.messages()[0].text, "line 12   of (null) \nmemory error in malloc (var=(null), dim=1099511627776x-5)");
}
