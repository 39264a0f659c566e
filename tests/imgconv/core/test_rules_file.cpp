// The rules file: lines, tokens, the rule tree, the version and the listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imgconv/core/rules.h"
#include "imgconv/core/rules_tokens.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

// A message without its colour and font bytes.
std::string Rules_File_Plain(const std::string& text) {
  std::string out;
  // The unsigned type matters: with a signed char, bytes from 0x80 to 0xEF would be negative and
  // get dropped too. Tabs (9) pass the filter, which the listing tests need to check the
  // indentation.
  for (unsigned char c : text)
    if (c > 6 && c < 0xF0) out += static_cast<char>(c);
  return out;
}

// The level must match exactly, while the text may be any part of the message once its styling
// bytes are gone.
bool Rules_File_Has(const testkit::Capture_Sink& sink, int level, const std::string& fragment) {
  for (const testkit::Message& m : sink.messages())
    if (m.level == level && Rules_File_Plain(m.text).find(fragment) != std::string::npos) return true;
  return false;
}

// Counts messages, not occurrences: a message that holds the fragment twice adds 1.
int Rules_File_Count(const testkit::Capture_Sink& sink, int level, const std::string& fragment) {
  int n = 0;
  for (const testkit::Message& m : sink.messages())
    if (m.level == level && Rules_File_Plain(m.text).find(fragment) != std::string::npos) ++n;
  return n;
}

// Gives each test its own temporary folder and a way to parse a text as a rules file. The rule set
// is global, so it is cleaned up after each test.
class Rules_File : public ::testing::Test {
 protected:
  void TearDown() override { Kest_Rules_Cleanup(nullptr, 0); }

  // Writes the text under one fixed name, makes that file the current rules file and returns the
  // version that Kest_Rules_Read answers. A second call in the same test overwrites the first
  // file. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  float Read(const std::string& content) {
    const std::string path = dir_.write("Conversion_rules.txt", content);
    EXPECT_NE(Kest_Rules_Setup(nullptr, path.c_str()), nullptr);
    return Kest_Rules_Read(nullptr);
  }

  testkit::Temp_Dir dir_;
};

// Renders a condition tree as text, with square brackets around each nested condition, so that
// grouping can be compared as a string. Each side is either a text or a nested condition, and a
// null op marks a single operand. For "A == 1 && B == 2" the result is "A == [1 && [B == 2]]".
std::string Cond_Str(const Rule_Cond* c) {
  if (c == nullptr) return "?";
  std::string a = c->a_text ? c->a_text : "[" + Cond_Str(c->a) + "]";
  if (c->op == nullptr) return a;
  std::string b = c->b_text ? c->b_text : "[" + Cond_Str(c->b) + "]";
  return a + " " + c->op + " " + b;
}

// Copies the arguments so that a whole list can be compared at once, including its length.
std::vector<std::string> Args(const Rule_Action* a) {
  std::vector<std::string> out;
  for (int i = 0; i < a->nb_arg; ++i) out.push_back(a->arg[i]);
  return out;
}

// Spacing puts blanks around a whole run of operator characters, not around each one, so "x=-5"
// becomes "x =- 5" with "=-" as one token. Blanks already there are kept, and quoted text is left
// alone.
TEST(Rules_Tokens, Spacing_Sets_Operator_Runs_Apart_Outside_Quotes) {
  struct Case {
    const char* line;
    const char* spaced;
  } cases[] = {
      {"A==B", "A == B"},
      {"A  ==  B", "A   ==   B"},  // the same tokens as "A == B"
      {"x=-5", "x =- 5"},
      {"REPORT \"a==b\" X", "REPORT \"a==b\" X"},
      {"if (A==B) {", "if (A == B) {"},
      {"-x", " - x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rules_Space_Line(c.line), c.spaced) << c.line;
}

// Blanks and tabs separate tokens except inside quotes and parentheses. Quotes stay part of the
// token, and nested parentheses are matched, so "(B == (C + 1))" is one token.
TEST(Rules_Tokens, Split_Keeps_Quotes_And_Groups_Whole) {
  char** argv = nullptr;
  const int argc = Rules_Split_Args("  A\t== \"x  y\" (B == (C + 1))  (0010,0010) ", &argv);
  ASSERT_EQ(argc, 5);
  EXPECT_STREQ(argv[0], "A");
  EXPECT_STREQ(argv[1], "==");
  EXPECT_STREQ(argv[2], "\"x  y\"");
  EXPECT_STREQ(argv[3], "(B == (C + 1))");
  EXPECT_STREQ(argv[4], "(0010,0010)");
  // A tag and a group both start with a parenthesis; these checks pin down that a tag is
  // recognised by its full form.
  EXPECT_TRUE(Rules_Is_Tag(argv[4]));
  EXPECT_FALSE(Rules_Is_Tag(argv[3]));
  EXPECT_TRUE(Rules_Is_Group(argv[3]));
  EXPECT_FALSE(Rules_Is_Tag("(0010,"));  // short: never read past its end
  // The argument array belongs to the caller, who gives it back together with its count.
  Rules_Free_Args(argc, argv);
  EXPECT_EQ(Rules_Split_Args("   ", &argv), 0);
  // A blank line yields no array at all, so there is nothing to free.
  EXPECT_EQ(argv, nullptr);
}

// Follows one file from text to tree: trace messages show the stored lines, then the conditions,
// entries and arguments are checked node by node.
TEST_F(Rules_File, Fixture_Parses_To_Its_Tree_And_Version) {
  testkit::Capture_Sink sink;
  // At trace level 12 the reader logs each stored line. The old level is put back right after
  // reading, before an ASSERT can leave the test.
  const int8_t trace = Flag_Trace;
  Flag_Trace = 12;
  const float version = Read(
      "# Site rules\n"
      "version = 2.5\n"
      "\n"
      "if (MODALITY==\"CT\") {      ; CT fixes\n"
      "  SERIES_DESCRIPTION = SERIES_DESCRIPTION \" CT\"\n"
      "  if (IMAGE_NUM > 5)\n"
      "    REPORT \"big \" IMAGE_NUM\n"
      "  DELAY = 3\n"
      "}\n"
      "if A == 1 && B == 2\n"
      "  x=-5\n");
  Flag_Trace = trace;
  EXPECT_FLOAT_EQ(version, 2.5f);
  EXPECT_EQ(Rule_Error_Line, Rule_Error_None);
  // Must stop the test on failure, because both rules are dereferenced below.
  ASSERT_EQ(Nb_Rules, 2);

  // "if (A==B) {" is stored as the rule line and a "{" line of the same number.
  EXPECT_TRUE(Rules_File_Has(sink, 12, "[4] if (MODALITY == \"CT\")"));
  EXPECT_TRUE(Rules_File_Has(sink, 12, "[4] {"));

  const Rule* r0 = Rules[0];
  // The brackets show that the parentheses in the file became a nested condition under a node with
  // no operator of its own.
  EXPECT_EQ(Cond_Str(r0->cond), "[MODALITY == \"CT\"]");
  EXPECT_EQ(r0->cond->line, 4);
  // Entries are actions and nested rules together: 2 + 1. Each stores its place among them in
  // "order" (0, 1 and 2 here), which is how two separate arrays keep the sequence of the file.
  ASSERT_EQ(r0->nb_entries, 3);
  ASSERT_EQ(r0->nb_actions, 2);
  ASSERT_EQ(r0->nb_rules, 1);
  EXPECT_EQ(r0->actions[0]->kind, Rule_Action_Assign);
  EXPECT_EQ(r0->actions[0]->order, 0);
  EXPECT_EQ(r0->actions[0]->line, 5);
  // The first argument of an assignment is its target. The "=" is not stored, and the rest is the
  // expression.
  EXPECT_EQ(Args(r0->actions[0]),
            (std::vector<std::string>{"SERIES_DESCRIPTION", "SERIES_DESCRIPTION", "\" CT\""}));
  EXPECT_EQ(r0->rules[0]->order, 1);
  EXPECT_EQ(Cond_Str(r0->rules[0]->cond), "[IMAGE_NUM > 5]");
  ASSERT_EQ(r0->rules[0]->nb_actions, 1);
  EXPECT_EQ(r0->rules[0]->actions[0]->kind, Rule_Action_Report);
  // For a keyword action the keyword itself is left out, as the kind already tells it.
  EXPECT_EQ(Args(r0->rules[0]->actions[0]), (std::vector<std::string>{"\"big \"", "IMAGE_NUM"}));
  // Only the first three letters are compared: DELAY is a DELETE of "=".
  EXPECT_EQ(r0->actions[1]->kind, Rule_Action_Delete);
  EXPECT_EQ(r0->actions[1]->order, 2);
  EXPECT_EQ(Args(r0->actions[1]), (std::vector<std::string>{"="}));

  // A chain groups to the right without precedence.
  const Rule* r1 = Rules[1];
  EXPECT_EQ(Cond_Str(r1->cond), "A == [1 && [B == 2]]");
  ASSERT_EQ(r1->nb_actions, 1);
  // "x=-5" spaces to "x =- 5"; the minus stays with the expression.
  EXPECT_EQ(r1->actions[0]->kind, Rule_Action_Assign);
  EXPECT_EQ(Args(r1->actions[0]), (std::vector<std::string>{"x", "-", "5"}));
}

// Faults in a condition, a missing body and an unclosed block are reported at the line of the
// "if", a bad action at its own line, and a stray line after a finished rule at that stray line.
// Top-level rules completed before the fault are kept.
TEST_F(Rules_File, Malformed_Files_Stop_With_A_Warning_At_Their_Line) {
  struct Case {
    const char* text;
    // Rules still in force after the stop. Rows expecting 0 come after a row that left 1, so they
    // also show that reading a file drops the previous rules.
    int nb_rules;
    int error_line;
    const char* warning;
  } cases[] = {
      // A negative literal has four tokens: A, >, -, 5.
      {"if A > -5\n  REPORT x\n", 0, 1, "Rules file line 1: Parsing error"},
      {"if A == 1\n  REPORT a\n  REPORT b\n", 1, 3, "Rules file line 3: Expecting \"if\" line but got REPORT b"},
      {"REPORT a\n", 0, 1, "Expecting \"if\" line but got REPORT a"},
      {"if A\n{\n  REPORT a\n", 0, 1, "Rules file line 1: Parsing error"},  // file ends in the block
      {"if A\n", 0, 1, "Rules file line 1: Parsing error"},                 // rule without entry
      {"if\n  REPORT a\n", 0, 1, "Rules file line 1: Parsing error"},       // "if" alone
      {"if A\n  DELETE\n", 0, 2, "Rules file line 2: Parsing error"},
      {"if A\n  SWAP B\n", 0, 2, "Rules file line 2: Parsing error"},
      {"if A\n  B\n", 0, 2, "Rules file line 2: Parsing error"},
      {"if (A == B\n  REPORT a\n", 0, 1, "Rules file line 1: Parsing error"},  // unclosed group
      {"if A B\n  REPORT a\n", 0, 1, "Rules file line 1: Parsing error"},
      {"if A === B\n  REPORT a\n", 0, 1, "Rules file line 1: Parsing error"},
      {"if A\n  REPORT a\nif ()\n  REPORT b\n", 1, 3, "Rules file line 3: Parsing error"},
  };
  for (const Case& c : cases) {
    testkit::Capture_Sink sink;
    Read(c.text);
    EXPECT_EQ(Nb_Rules, c.nb_rules) << c.text;
    EXPECT_EQ(Rule_Error_Line, c.error_line) << c.text;
    EXPECT_TRUE(Rules_File_Has(sink, Flag_Error_Warning, c.warning)) << c.text;
  }
}

TEST_F(Rules_File, Long_Lines_Continue_As_Numbered_Lines) {
  testkit::Capture_Sink sink;
  // 300 characters: the first 255 are line 2, the rest is line 3.
  const std::string report = "REPORT \"" + std::string(292, 'x');
  ASSERT_EQ(report.size(), 300u);
  Read("if A\n" + report + "\n");
  ASSERT_EQ(Nb_Rules, 1);
  ASSERT_EQ(Rules[0]->nb_actions, 1);
  EXPECT_EQ(Rules[0]->actions[0]->line, 2);
  EXPECT_EQ(std::string(Rules[0]->actions[0]->arg[0]).size(), 255u - 7u);
  EXPECT_EQ(Rule_Error_Line, 3);
  // The remaining 300 - 255 = 45 characters form a line of their own, which is neither a rule nor
  // part of one.
  EXPECT_TRUE(Rules_File_Has(sink, Flag_Error_Warning, "Rules file line 3: Expecting \"if\" line but got " + std::string(45, 'x')));
}

TEST_F(Rules_File, Blocks_Braces_And_Comments) {
  testkit::Capture_Sink sink;
  Read("if A {\n"
       "  {\n"                     // a second "{" is ignored
       "  if B\n"
       "  }\n"                     // ends rule B with no entry; A's block stays open
       "  REPORT \"a;b\" X\n"      // the ';' cuts the line inside the quotes
       "}\n");
  EXPECT_EQ(Rule_Error_Line, Rule_Error_None);
  ASSERT_EQ(Nb_Rules, 1);
  const Rule* a = Rules[0];
  ASSERT_EQ(a->nb_rules, 1);
  // A "}" may end a rule that has no entries, whereas the end of the file in the same place is a
  // parsing error.
  EXPECT_EQ(a->rules[0]->nb_entries, 0);
  ASSERT_EQ(a->nb_actions, 1);
  // The cut at the ';' removes the closing quote and X, leaving one argument with an open quote.
  EXPECT_EQ(Args(a->actions[0]), (std::vector<std::string>{"\"a"}));
}

// The keyword is read in either case and needs its "=": without it the version is 0. When several
// lines give a version, the last one wins.
TEST_F(Rules_File, Version_Line_Forms) {
  EXPECT_FLOAT_EQ(Read("; only comments\n\nVERSION = 3\n# end\n"), 3.0f);
  EXPECT_EQ(Nb_Rules, 0);
  EXPECT_FLOAT_EQ(Read("version 2.1\n"), 0.0f);
  EXPECT_FLOAT_EQ(Read("version = 1.5\nversion = 4\n"), 4.0f);
}

TEST_F(Rules_File, Listing_Prints_Comments_Rules_And_The_Error_Banner) {
  {
    testkit::Capture_Sink sink;
    Read("; only comments\n\nVERSION = 3\n# end\n");
    // Drops whatever reading has logged, so that only the listing is compared.
    sink.clear();
    Kest_Rules_Stool(nullptr, Level_Report);
    const auto msgs = sink.messages();
    // Stops here on a wrong count, since the four messages are then read by index.
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(Rules_File_Plain(msgs[0].text), "1  \t; only comments");
    EXPECT_EQ(Rules_File_Plain(msgs[1].text), "2  \t ");
    EXPECT_EQ(Rules_File_Plain(msgs[2].text), "3  \tVERSION = 3");
    EXPECT_EQ(Rules_File_Plain(msgs[3].text), "4  \t# end");
  }
  testkit::Capture_Sink sink;
  // The last line is a fault on purpose: the listing has to show the rules read before it and then
  // the banner.
  Read("# lead\nif (A==1) {\n  B = 2\n  ERROR \"no\"\n}\nREPORT x\n");
  sink.clear();
  Kest_Rules_Stool(nullptr, Level_Report);
  std::vector<std::string> lines;
  for (const auto& m : sink.messages()) lines.push_back(Rules_File_Plain(m.text));
  // Source lines carry their number and appear in their spaced form. Braces have blanks in place
  // of a number, and each block level adds a tab. Comparing whole vectors also checks the order
  // and that nothing extra is printed.
  const std::vector<std::string> expected = {
      "1  \t# lead",
      "2  \tif (A == 1)",
      "   \t{",
      "3  \t\tB = 2",
      "4  \t\tERROR \"no\"",
      "   \t}",
      "\t\t*****************************************",
      "\t\tERROR: Parsing rule file at line 6",
      "\t\t*****************************************",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(Rules_File, Listing_Walks_Large_Blocks_And_Deep_Nesting_Whole) {
  // More than 127 actions in one block, and nesting deeper than 71 levels.
  std::string text = "if A {\n";
  for (int i = 0; i < 200; ++i) text += "  REPORT " + std::to_string(i) + "\n";
  text += "}\n";
  // Without braces each "if" takes the next line as its only entry, so these 80 lines and the
  // REPORT after them form one top-level rule.
  for (int i = 0; i < 80; ++i) text += "if B\n";
  text += "  REPORT deep\n";
  testkit::Capture_Sink sink;
  Read(text);
  ASSERT_EQ(Nb_Rules, 2);
  EXPECT_EQ(Rules[0]->nb_actions, 200);
  sink.clear();
  Kest_Rules_Stool(nullptr, Level_Report);
  // The 200 of the block and the deep one.
  EXPECT_EQ(Rules_File_Count(sink, Level_Report, "REPORT "), 201);
  EXPECT_TRUE(Rules_File_Has(sink, Level_Report, "\tREPORT 199"));
  // Line number, tab, at most 71 tabs of indent, tab.
  EXPECT_TRUE(Rules_File_Has(sink, Level_Report, std::string(73, '\t') + "REPORT deep"));
  EXPECT_FALSE(Rules_File_Has(sink, Level_Report, std::string(74, '\t')));
}

// The whole chain is a single top-level rule, so when its nesting is refused no rule is left. The
// line is not pinned down, only that an error was recorded. The listing test shows that 80 levels
// are still accepted.
TEST_F(Rules_File, Nesting_Beyond_The_Limit_Is_A_Parsing_Error) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "if B\n";
  text += "  REPORT deep\n";
  testkit::Capture_Sink sink;
  Read(text);
  EXPECT_EQ(Nb_Rules, 0);
  EXPECT_NE(Rule_Error_Line, Rule_Error_None);
  EXPECT_TRUE(Rules_File_Has(sink, Flag_Error_Warning, "Parsing error"));
}

TEST_F(Rules_File, A_File_That_Does_Not_Open_Keeps_The_Rules_In_Force) {
  testkit::Capture_Sink sink;
  EXPECT_FLOAT_EQ(Read("version = 2\nif A\n  REPORT a\n"), 2.0f);
  ASSERT_EQ(Nb_Rules, 1);
  // Setup accepts the path of a file that does not exist; the failure only shows when it is read.
  ASSERT_NE(Kest_Rules_Setup(nullptr, (dir_.dir() + "missing.txt").c_str()), nullptr);
  // 0 is also the answer for a file without a version, so the count of rules and the report are
  // checked as well.
  EXPECT_FLOAT_EQ(Kest_Rules_Read(nullptr), 0.0f);
  EXPECT_EQ(Nb_Rules, 1);
  EXPECT_TRUE(Rules_File_Has(sink, Level_Report, "Unable to open rules file: " + dir_.dir() + "missing.txt"));
  // Setup: NULL answers the path, "" clears it.
  EXPECT_STREQ(Kest_Rules_Setup(nullptr, nullptr), (dir_.dir() + "missing.txt").c_str());
  EXPECT_EQ(Kest_Rules_Setup(nullptr, ""), nullptr);
  EXPECT_EQ(Kest_Rules_Setup(nullptr, nullptr), nullptr);
  // With no path set, reading does nothing to the rules in force.
  EXPECT_FLOAT_EQ(Kest_Rules_Read(nullptr), 0.0f);
  EXPECT_EQ(Nb_Rules, 1);
}

TEST_F(Rules_File, Shipped_File_Parses_And_The_User_Copy_Is_Read_After_It) {
  testkit::Capture_Sink sink;
  ASSERT_NE(Kest_Rules_Setup(nullptr, IMGCONV_RULES_BUILD_FILE), nullptr);
  // The shipped file has a version but no rules, so an installation changes nothing until rules
  // are added.
  EXPECT_FLOAT_EQ(Kest_Rules_Read(nullptr), 1.0f);
  EXPECT_EQ(Rule_Error_Line, Rule_Error_None);
  EXPECT_EQ(Nb_Rules, 0);

  // Installation folder with a rule, user folder with a newer rule set.
  testkit::Temp_Dir inst;
  testkit::Temp_Dir user;
  inst.write(Kest_Rules_File_Name, "version = 2\nif A\n  REPORT inst\n");
  user.write(Kest_Rules_File_Name, "version = 3\nif B\n  REPORT user\nif C\n  REPORT c\n");
  // Both paths are global. They are copied here, with an empty text standing for null, so that
  // they can be put back at the end.
  const std::string saved_inst = Inst_Path ? Inst_Path : "";
  const std::string saved_user = Application_Path ? Application_Path : "";
  ASSERT_EQ(Inst_Path_Set(inst.dir().c_str()), 1);
  ASSERT_EQ(Application_Path_Set(user.dir().c_str()), 1);
  float v_inst = 0, v_user = 0;
  // Both files are read and each version is returned on its own, but the rules of the user copy
  // replace those of the installation: 2 rules remain, not 3.
  Kest_Rules_Load_Default(nullptr, &v_inst, &v_user);
  EXPECT_FLOAT_EQ(v_inst, 2.0f);
  EXPECT_FLOAT_EQ(v_user, 3.0f);
  EXPECT_EQ(Nb_Rules, 2);
  // The current path is the file read last.
  EXPECT_STREQ(Kest_Rules_Setup(nullptr, nullptr), (user.dir() + Kest_Rules_File_Name).c_str());
  // Without a user copy the installation's rules stay in force.
  ASSERT_EQ(Application_Path_Set((user.dir() + "none/").c_str()), 1);
  Kest_Rules_Load_Default(nullptr, &v_inst, &v_user);
  EXPECT_FLOAT_EQ(v_user, 0.0f);
  EXPECT_EQ(Nb_Rules, 1);
  (void)Inst_Path_Set(saved_inst.empty() ? nullptr : saved_inst.c_str());
  (void)Application_Path_Set(saved_user.empty() ? nullptr : saved_user.c_str());
}

}  // namespace
