// Macros: definitions, calls, the 80 slots, listing and printing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/core/services/script_fixture.h"

namespace {

using script_test::Call;
using Strings = std::vector<std::string>;

class Macros : public script_test::Script_Test {
 protected:
  // Prints a macro to a temporary file and reads the text back. The rewind is needed between
  // writing and reading the same stream, and c is an int so that EOF stays distinct from every
  // character.
  std::string Printed(const char* name) {
    std::FILE* file = std::tmpfile();
    Script_Macro_Print(file, Script_Macro_Replacement(name), 0);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
    std::fclose(file);
    return text;
  }
};

TEST_F(Macros, ADefinitionIsStoredAndRunByItsName) {
  EXPECT_EQ(Type({"@go = echo: hello"}), 1);
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(Type({"@go", "@go"}), 1);
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_EQ(host_.calls[0].key, "echo:");
  EXPECT_EQ(Args(1), (Strings{"hello"}));
  EXPECT_EQ(Type({"@other = cmd: x", "@go = echo: again", "@go"}), 1);
  EXPECT_EQ(Args(2), (Strings{"again"}));
  sink_.clear();
  Script_Macro_List();
  // @go was defined again after @other yet is still listed first: a new definition replaces the
  // old one in its slot and does not move to the end.
  EXPECT_TRUE(sink_.contains(Level_Thread, "[1]\x01 @go"));  // redefined in its own slot
  EXPECT_TRUE(sink_.contains(Level_Thread, "[2]\x01 @other"));
}

TEST_F(Macros, VariablesAreReplacedWhenTheMacroRuns) {
  // The definition stores "$Y" as written, so the value at the time of the call counts: 2, not the
  // 1 it had when @set was defined.
  EXPECT_EQ(Type({"$Y = 1", "@set = $X = $Y", "$Y = 2", "@set"}), 1);
  EXPECT_EQ(Values("$X"), (Strings{"2"}));
}

TEST_F(Macros, AnUndefinedNameIsReported) {
  EXPECT_EQ(Script_Read_Input("@nope"), 1);
  EXPECT_TRUE(sink_.contains(Level_Thread, "unable to locate macro"));
  EXPECT_TRUE(sink_.contains(Level_Thread, "@nope"));
}

TEST_F(Macros, EightySlotsAndNoMore) {
  for (int i = 0; i < Macro_Max; ++i)
    EXPECT_EQ(Script_Read_Line("@m%d = echo: %d", i, i), 1);
  // The names @m0 to @m79 fill the 80 slots, so this is the 81st macro. It fails without harming
  // the others, which all run below.
  EXPECT_EQ(Script_Read_Input("@m80 = echo: 80"), 0);
  EXPECT_TRUE(sink_.contains(Level_Thread, "to many user macros (max=\x02" "80)"));
  EXPECT_EQ(Script_Macro_Replacement("@m80"), nullptr);
  for (int i = 0; i < Macro_Max; ++i) EXPECT_EQ(Script_Read_Line("@m%d", i), 1);
  ASSERT_EQ(host_.calls.size(), static_cast<std::size_t>(Macro_Max));
  EXPECT_EQ(Args(79), (Strings{"79"}));
  EXPECT_EQ(Script_Read_Input("@m3 = echo: redefined"), 1);  // a defined name still takes its slot
}

TEST_F(Macros, BadNamesAreRefused) {
  EXPECT_EQ(Script_Macro_Define("go"), nullptr);
  EXPECT_TRUE(sink_.contains(Level_Thread, "variable name must start with \"@\""));
  // With its "@" this name has Macro_Name_Size - 1 characters, which leaves one place for the
  // terminator; one more "n" is refused.
  const std::string longest = "@" + std::string(Macro_Name_Size - 2, 'n');
  EXPECT_NE(Script_Macro_Define(longest.c_str()), nullptr);
  EXPECT_EQ(Script_Macro_Define((longest + "n").c_str()), nullptr);
  EXPECT_TRUE(sink_.contains(Level_Thread, "macro name longer than 79 characters"));
}

TEST_F(Macros, ALoopDefinitionTakesTheNextStatementAsItsBody) {
  // The "for" is incomplete at the end of its line, so the next line goes into the definition
  // instead of running. The body keeps "$i" unreplaced, as the printed text shows.
  EXPECT_EQ(Type({"@loop = for $i in ( 1 2 )", "echo: $i"}), 1);
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(Script_Read_Input("@loop"), 1);
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_EQ(Args(1), (Strings{"2"}));
  EXPECT_EQ(Printed("@loop"), "for $i in  1 2\n    echo: $i \n");
}

TEST_F(Macros, ABlockDefinitionPrintsWithItsBraces) {
  // The first "}" closes only the "else" block; the definition ends with the second. $V has no
  // value yet, which does not matter because the test is evaluated at each call: 0 then gives "b:"
  // and 1 gives "a:".
  EXPECT_EQ(Type({"@blk = {", "if ( $V )", "a: 1", "else", "{", "b: 2", "}", "}"}), 1);
  EXPECT_EQ(Printed("@blk"),
            "{\n"
            "    if (  $V )\n"
            "        a: 1 \n"
            "    else    {\n"
            "        b: 2 \n"
            "    }\n"
            "}\n");
  EXPECT_EQ(Type({"$V = 0", "@blk", "$V = 1", "@blk"}), 1);
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_EQ(host_.calls[0].key, "b:");
  EXPECT_EQ(host_.calls[1].key, "a:");
}

TEST_F(Macros, AMacroMayRedefineItselfWhileItRuns) {
  // The redefinition comes before "echo: old" on purpose: the running body must survive its own
  // replacement and finish. The first call therefore prints old and only the second uses the new
  // body.
  EXPECT_EQ(Type({"@m = {", "@m = echo: new", "echo: old", "}"}), 1);
  EXPECT_EQ(Script_Read_Input("@m"), 1);
  EXPECT_EQ(Script_Read_Input("@m"), 1);
  Strings seen;
  for (const Call& c : host_.calls) seen.push_back(c.args.at(0));
  EXPECT_EQ(seen, (Strings{"old", "new"}));
}

TEST_F(Macros, PrintingAndTheMacroCommand) {
  EXPECT_EQ(Type({"@go = echo: hello"}), 1);
  sink_.clear();
  EXPECT_EQ(Script_Macro_Print2("@go"), 1);
  EXPECT_TRUE(sink_.contains(Level_Thread, "echo:\x05 \x01hello"));
  sink_.clear();
  EXPECT_EQ(Script_Macro_Print2("@none"), 1);
  EXPECT_TRUE(sink_.contains(Level_Thread, "macro \x02@none\x01 is undefined"));
  EXPECT_TRUE(sink_.contains(Level_Thread, "Unknown macro"));

  // Sub-commands are matched without regard to case, hence "LIST" in capitals.
  char list[] = "LIST";
  char print[] = "print";
  char name[] = "@go";
  char help[] = "help";
  char* one[] = {list};
  char* two[] = {print, name};
  char* asked[] = {help};
  sink_.clear();
  EXPECT_EQ(Script_Macro_Script_Read(1, one), 1);
  EXPECT_TRUE(sink_.contains(Level_Thread, "[1]\x01 @go"));
  EXPECT_EQ(Script_Macro_Script_Read(2, two), 1);
  // The same array with a count of 1 leaves the name out. The error is reported, but the result is
  // still 1, because the sub-command was recognised; 0 comes back for "help" and for an unknown
  // word.
  EXPECT_EQ(Script_Macro_Script_Read(1, two), 1);
  EXPECT_TRUE(sink_.contains(Level_Thread, "bad number of arguments"));
  EXPECT_EQ(Script_Macro_Script_Read(1, asked), 0);
  EXPECT_TRUE(sink_.contains(Level_Thread, "Macro commands"));
  EXPECT_EQ(Script_Macro_Script_Read(1, two + 1), 0);  // not a sub-command
}

}  // namespace
