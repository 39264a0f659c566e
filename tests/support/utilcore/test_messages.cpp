/*
 * Follows a message from Error_Fct to whoever receives it: an installed sink, the built-in console
 * writer, or a capture on the sending thread. On the way it may be dropped by the trace, audit and
 * disable switches or by a quiet scope, while queries still get an answer. The switches and error
 * counts are global to the tests, so they are restored or compared as differences. Most cases
 * install a Capture_Sink first and then look at what reached it.
 */
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/utilcore/error_count.h"
#include "support/utilcore/message_capture.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/messages_off.h"
#include "support/utilcore/plain_text.h"
#include "tests/testkit/capture_sink.h"

TEST(Messages, StyledTextReachesSinkAndPlainCopyDropsStyling) {
  testkit::Capture_Sink sink;
  // The literals are split because a hex escape takes in every hex digit that follows: "\x04ERROR"
  // would read the E as part of the number.
  Error_Fct(nullptr, Level_Error, "\xF1\x04" "ERROR:" "\x02" " %s", "disk full");
  auto m = sink.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].level, Level_Error);
  EXPECT_EQ(m[0].text, "\xF1\x04" "ERROR:" "\x02" " disk full");
  char plain[64];
  // The sink gets the styling bytes untouched; dropping them is left to the plain copy.
  EXPECT_STREQ(Plain_Text_Copy(plain, sizeof plain, m[0].text.c_str()), "ERROR: disk full");
}

TEST(Messages, LongArgumentIsCutNotOverflowed) {
  testkit::Capture_Sink sink;
  std::string huge(2000, 'x');
  // 6000 characters, more than a message holds, so the result is cut to Error_Text_Max - 1 and the
  // closing bracket is lost.
  std::string twice = huge + huge + huge;
  Error_Fct(nullptr, Level_Warning, "[%s]", twice.c_str());
  auto m = sink.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text.size(), Error_Text_Max - 1);
  EXPECT_EQ(m[0].text[0], '[');
}

TEST(Messages, QueryAnswerComesFromSink) {
  // The constructor argument is the answer this sink gives to a query, and Error_Fct hands it back
  // to the caller.
  testkit::Capture_Sink yes(1);
  EXPECT_EQ(Error_Fct(nullptr, Level_Query, "Overwrite %s?", "a.scp"), 1);
}

TEST(Messages, TracesAreFilteredWhenTraceLevelIsZero) {
  testkit::Capture_Sink sink;
  Flag_Trace = 0;
  Error_Fct(nullptr, Level_Trace_1, "in Some_Function");
  EXPECT_TRUE(sink.messages().empty());
  Flag_Trace = 1;
  Error_Fct(nullptr, Level_Trace_1, "in Some_Function");
  Flag_Trace = 0;
  // Looked up by number, which also pins Level_Trace_1 to 12. Only the second call can have put it
  // there, as the sink was empty after the first.
  EXPECT_TRUE(sink.contains(12, "in Some_Function"));
}

namespace {

// Restores the message switches a test changes.
struct Flags_Restore {
  // These initialisers read the switches at construction, so the object must be created before a
  // test changes them.
  int8_t trace = Flag_Trace;
  uint8_t audit = Flag_Audit;
  uint8_t disable = Error_Fct_Disable;
  ~Flags_Restore() {
    Flag_Trace = trace;
    Flag_Audit = audit;
    Error_Fct_Disable = disable;
  }
};

}  // namespace

// Each row sets the three switches, sends one message and says whether it should arrive. For
// example, audit 0 lets an audit message through with trace 1 but not with trace -1.
TEST(Messages, FilteringBeforeTheSink) {
  struct Case {
    int8_t trace;
    uint8_t audit;
    uint8_t disable;
    int level;
    bool reaches;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, 0, Level_Audit, false, "audit off and not tracing: nobody writes it"},
      {0, 1, 0, Level_Audit, true, "audit file on"},
      {0, 2, 0, Level_Audit, true, "bare audit file on"},
      {1, 0, 0, Level_Audit, true, "console copy while tracing"},
      {-1, 0, 0, Level_Audit, false, "file-only tracing has no audit copy"},
      {-1, 0, 0, Level_Trace_Max, true, "negative trace levels still write the trace file"},
      {0, 0, 0, Level_Trace_Max, false, "trace off"},
      {0, 0, 0, Level_Errlog, true, "other levels always reach the sink"},
      {0, 0, 1, Level_Warning, false, "reporting switched off"},
      {0, 0, 1, Level_Query, true, "a query still needs its answer"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that every row starts from the original switches, even after a
    // failed expectation.
    Flags_Restore restore;
    Flag_Trace = c.trace;
    Flag_Audit = c.audit;
    Error_Fct_Disable = c.disable;
    testkit::Capture_Sink sink;
    // The prediction is checked beside the real send below, so that the two cannot drift apart.
    EXPECT_EQ(Error_Fct_Drops(c.level), !c.reaches) << c.why;
    Error_Fct(nullptr, c.level, "line %d", 1);
    EXPECT_EQ(sink.messages().size(), c.reaches ? 1u : 0u) << c.why;
  }
}

TEST(Messages, BuiltInSinkWritesPlainCopyWithPrefixAndAnswersNoToQueries) {
  char line[128];
  // The console line is the level's prefix, the text without styling bytes and a newline. The
  // second "ERROR:" belongs to the message itself.
  EXPECT_STREQ(Error_Console_Line(line, sizeof line, Level_Error, "\xF1\x04" "ERROR:" "\x02" " disk full"),
               "ERROR:   ERROR: disk full\n");
  EXPECT_STREQ(Error_Console_Line(line, sizeof line, 13, "in Frame"), "TRACE:           in Frame\n");
  EXPECT_STREQ(Error_Console_Line(line, sizeof line, Level_Errlog, "x"), "ERRLOG: x\n");

  std::string huge(3000, 'y');
  char small[64];
  Error_Console_Line(small, sizeof small, Level_Report, huge.c_str());
  // 63 characters fit beside the terminator, and the last of them is still the newline, so a cut
  // line does not run into the next one.
  EXPECT_EQ(std::string(small).size(), sizeof small - 1);
  EXPECT_EQ(small[sizeof small - 2], '\n');

  // The built-in sink answers only when no other is installed; a sink left behind by another test
  // would make the next check meaningless.
  ASSERT_EQ(User_Error_Fct, nullptr);
  EXPECT_EQ(Error_Fct(nullptr, Level_Query, "Overwrite %s?", "a.scp"), 0);
}

TEST(Messages, AThreadsOwnQuietScopeLeavesOtherThreadsHeard) {
  testkit::Capture_Sink sink(1);
  {
    Thread_Messages_Off quiet;
    // Scopes may nest on one thread; after both have ended, "heard again" has to get through.
    Thread_Messages_Off nested;
    Error_Fct(nullptr, Level_Error, "unheard");
    EXPECT_EQ(Error_Fct(nullptr, Level_Query, "asked?"), 1);  // a query still needs its answer
    std::thread other([] { Error_Fct(nullptr, Level_Warning, "from another thread"); });
    // Joined inside the block, so the other thread sends while this one is still quiet.
    other.join();
  }
  Error_Fct(nullptr, Level_Warning, "heard again");
  EXPECT_FALSE(sink.contains(Level_Error, "unheard"));
  EXPECT_TRUE(sink.contains(Level_Warning, "from another thread"));
  EXPECT_TRUE(sink.contains(Level_Warning, "heard again"));
}

// A worker's messages are kept in order (filtered as on that thread, a
// question answered No and noted) and reach the sink only when replayed,
// errors counted on the replaying thread.
TEST(Messages, CaptureKeepsAThreadsMessagesForReplay) {
  testkit::Capture_Sink sink;
  Flag_Trace = 0;
  std::vector<Message_Capture::Message> kept;
  bool asked = false;
  std::thread worker([&] {
    Message_Capture capture;
    Error_Fct(nullptr, Level_Warning, "first %d", 1);
    Error_Fct(nullptr, Level_Trace, "filtered");
    {
      // The inner capture takes over while it lives and keeps its message to itself: "inner" is
      // not among the three messages the outer one holds.
      Message_Capture inner;
      Error_Fct(nullptr, Level_Report, "inner");
      EXPECT_EQ(inner.Messages().size(), 1u);
    }
    // The capture answers 0 by itself, without asking the sink, and keeps the question as a
    // message.
    EXPECT_EQ(Error_Fct(nullptr, Level_Query, "Go on?"), 0);
    Error_Fct(nullptr, Level_Error, "last");
    asked = capture.Asked();
    // Taken before the lambda ends, because the capture is local to the worker while the messages
    // are replayed after the join.
    kept = capture.Take();
  });
  worker.join();
  Error_Fct(nullptr, Level_Report, "meanwhile");
  ASSERT_EQ(sink.messages().size(), 1u) << "nothing of the worker reached the sink";
  EXPECT_TRUE(asked);
  ASSERT_EQ(kept.size(), 3u);
  // Removes "meanwhile", so that the indexes below count replayed messages only.
  sink.clear();
  // Read after the worker has finished and before the replay, so the increase of one can only come
  // from replaying "last".
  const std::uint32_t errors = Error_Fct_Errors();
  Message_Capture::Replay(kept);
  const auto m = sink.messages();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].level, Level_Warning);
  EXPECT_EQ(m[0].text, "first 1");
  EXPECT_EQ(m[1].level, Level_Query);
  EXPECT_EQ(m[2].text, "last");
  EXPECT_EQ(Error_Fct_Errors(), errors + 1);
}

// An error marked as standing is counted among the errors but not among
// those that fail a read; a mark with no unmarked error left changes
// nothing.
TEST(Messages, ErrorsMarkedAsStandingDoNotFail) {
  testkit::Capture_Sink sink;
  // Both counts run on from earlier tests, so everything below is measured against these starting
  // values.
  const std::uint32_t all = Error_Fct_Errors(), failing = Error_Fct_Failing_Errors();
  Error_Fct(nullptr, Level_Error, "a frame left out");
  Error_Fct_Error_Stands();
  EXPECT_EQ(Error_Fct_Errors(), all + 1);
  EXPECT_EQ(Error_Fct_Failing_Errors(), failing);
  // The only new error is already marked, so this call must not lower the failing count a second
  // time.
  Error_Fct_Error_Stands();
  EXPECT_EQ(Error_Fct_Failing_Errors(), failing);
  Error_Fct(nullptr, Level_Error, "damaged");
  // A surplus mark is not saved up for later: the next error counts as failing again.
  EXPECT_EQ(Error_Fct_Failing_Errors(), failing + 1);
}
