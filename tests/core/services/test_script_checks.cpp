/*
 * Tests for the argument checks of script commands, the clean-up of text used in names, and the
 * lookup of a key code by its name. The checks report through messages, which a capture sink
 * collects and Level6 reduces to the texts to compare. Script_Line and Script_Name are globals
 * that decide how an error reads, so the fixture saves both before a test and restores them after
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "tests/testkit/capture_sink.h"
#include "typed_vars.h"

namespace {

std::vector<std::string> Level6(const testkit::Capture_Sink& sink) {
  std::vector<std::string> out;
  for (const auto& m : sink.messages())
    if (m.level == 6) out.push_back(m.text);
  return out;
}

class ScriptChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_line_ = Script_Line;
    std::snprintf(saved_name_, sizeof saved_name_, "%s", Script_Name);
  }
  void TearDown() override {
    Script_Line = saved_line_;
    std::snprintf(Script_Name, sizeof Script_Name, "%s", saved_name_);
  }
  std::int16_t saved_line_ = 0;
  char saved_name_[2048] = "";
  testkit::Capture_Sink sink_;
};

TEST_F(ScriptChecks, WrongCountTypedShowsTheErrorAndTheUsage) {
  Script_Line = -2;
  // The matching count comes first, so the sink can be seen empty before the failing call fills
  // it.
  EXPECT_EQ(Script_Arg_Check("\x01Macro: list", 1, 1), 1);
  EXPECT_TRUE(sink_.messages().empty());
  EXPECT_EQ(Script_Arg_Check("\x01Macro: list", 0, 1), 0);
  // The literals are split because a hex escape takes all the hex digits after it: "\x04" joined
  // to "ERROR:" would swallow the E.
  EXPECT_EQ(Level6(sink_), (std::vector<std::string>{"\xF1\x04" "ERROR:" "\x02" " bad number of arguments",
                                                     "\x01" "-> \x01Macro: list"}));
}

TEST_F(ScriptChecks, WrongCountInAScriptNamesFileAndLine) {
  // A positive line number selects the long form, with file and line; -2 above and 0 below give
  // the short one.
  Script_Line = 12;
  std::snprintf(Script_Name, sizeof Script_Name, "%s", "setup.scp");
  EXPECT_EQ(Script_Arg_Check("Cmd: a b", 1, 2), 0);
  EXPECT_EQ(Level6(sink_), (std::vector<std::string>{
                               "\xF1\x04" "ERROR:" "\x02" " reading script !",
                               "\xF1\x09" " file:" "\x01" "setup.scp",
                               "\xF1\x09" " line:" "\x01" "12",
                               "\xF1\x09" " bad number of arguments",
                               "\x01" "-> Cmd: a b",
                           }));
}

TEST_F(ScriptChecks, RangeAcceptsItsBoundsOnly) {
  Script_Line = 0;
  for (int argc : {1, 2, 3}) EXPECT_EQ(Script_Arg_Check_Range("w", argc, 1, 3), 1);
  for (int argc : {0, 4}) EXPECT_EQ(Script_Arg_Check_Range("w", argc, 1, 3), 0);
}

TEST_F(ScriptChecks, OutOfRangeTextIsCutTo59Characters) {
  Script_Line = 0;
  const std::string long_text(80, 'x');
  Script_Arg_Error(3, "%s", long_text.c_str());
  const auto lines = Level6(sink_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "\xF1\x04" "ERROR:" "\x02" " argument " "\x01" "3" "\x02" " is out of range");
  EXPECT_EQ(lines[1], "\x01" "-> (" + std::string(59, 'x') + ")");
}

TEST(StrCleanup, KeepsStylingAndPrintablesButTheEightForbidden) {
  char text[] = "a<b>:c?.txt";
  EXPECT_STREQ(Fct_Str_Cleanup(text), "a_b_:c_.txt");
  char mixed[] = "\x01" "ok\x05" "\xF1" "\"*/\\|\t\x80" "e";
  // The control codes \x01 and \xF1 stay, while \x05, the tab, \x80 and the punctuation each
  // become one underscore.
  EXPECT_STREQ(Fct_Str_Cleanup(mixed), "\x01" "ok_" "\xF1" "_______e");
}

TEST(KeyNames, ByExactNameWithQuotesRemoved) {
  struct Key {
    std::int32_t code;
    const char* name;
  } keys[] = {{0x70, "F1"}, {0x1B, "Escape"}, {0x20, "Space"}};
  Key* elements = keys;
  c8test::Typed_Vars vars;
  // The names are writable arrays because the lookup strips quotes in place, as the check on
  // quoted shows.
  char none[] = "F1";
  EXPECT_EQ(Fct_Key_From_Name(none), 0);  // no table
  vars.Add("$KEY_NAME", Var_Array | Var_Pointer, &elements, 3);
  char quoted[] = "\"Escape\"";
  EXPECT_EQ(Fct_Key_From_Name(quoted), 0x1B);
  EXPECT_STREQ(quoted, "Escape");
  char lower[] = "space";
  EXPECT_EQ(Fct_Key_From_Name(lower), 0);  // case counts
  char f1[] = "F1";
  EXPECT_EQ(Fct_Key_From_Name(f1), 0x70);
}

}  // namespace
