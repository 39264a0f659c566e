/*
 * Exercises the in-place string edits, the file-name cleaner, the quote-aware tokenizer and the
 * number formatters. The edits share one table-driven test that runs each on a writable buffer
 * with guard bytes behind the terminator. The tokenizer is compared with a slow reference that
 * walks the text character by character, and its saved position is checked from a second thread.
 */
#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/utilcore/strings.h"

namespace {

struct Edit_Case {
  char* (*edit)(char*);
  const char* input;
  const char* expected;
};

// Shown in test names and failures.
void PrintTo(const Edit_Case& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class In_Place_Edit : public ::testing::TestWithParam<Edit_Case> {};

TEST_P(In_Place_Edit, GivesExpectedTextAndReturnsItsArgument) {
  const Edit_Case& c = GetParam();
  // The edits write into their argument, so the literal is copied to a writable buffer first.
  std::string buffer(c.input);
  // This terminator is where the edit sees the text end. For "a b" the buffer holds a, space, b,
  // NUL, then GUARD from offset 4.
  buffer.push_back('\0');
  buffer.append("GUARD");  // anything written past the terminator would show here
  char* text = buffer.data();
  EXPECT_EQ(c.edit(text), text);
  EXPECT_STREQ(text, c.expected);
  // The offset comes from the input's length, not from the edited text, which may have become
  // shorter.
  EXPECT_STREQ(text + std::strlen(c.input) + 1, "GUARD");
}

// A lone opening quote is removed, but a lone closing one stays. Brackets go only as a matching
// pair and only one layer deep, so "((x))" becomes "(x)" and "(abc]" is left as it is. Case
// changes touch ASCII letters only: the two UTF-8 bytes of the accented capital come through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Strings, In_Place_Edit,
    ::testing::Values(
        Edit_Case{Str_Strip_Spaces, "  \t name \r\n", "name"},
        Edit_Case{Str_Strip_Spaces, "a b", "a b"},
        Edit_Case{Str_Strip_Spaces, " \t ", ""},
        Edit_Case{Str_Strip_Spaces, "", ""},
        Edit_Case{Str_Strip_Quotes, "\"John Doe\"", "John Doe"},
        Edit_Case{Str_Strip_Quotes, "\"open only", "open only"},
        Edit_Case{Str_Strip_Quotes, "\"", ""},
        Edit_Case{Str_Strip_Quotes, "\"\"", ""},
        Edit_Case{Str_Strip_Quotes, "plain\"", "plain\""},
        Edit_Case{Str_Strip_Quotes, "\"a\" and \"b\"", "a\" and \"b"},
        Edit_Case{Str_Strip_Parenthesis, "(abc)", "abc"},
        Edit_Case{Str_Strip_Parenthesis, "<John Doe>", "John Doe"},
        Edit_Case{Str_Strip_Parenthesis, "((x))", "(x)"},
        Edit_Case{Str_Strip_Parenthesis, "(abc]", "(abc]"},
        Edit_Case{Str_Strip_Parenthesis, "(", "("},
        Edit_Case{Str_Strip_Parenthesis, "()", ""},
        Edit_Case{Str_To_Lower, "MiXeD 12 \xC3\x89", "mixed 12 \xC3\x89"},
        Edit_Case{Str_To_Upper, "MiXeD 12 z", "MIXED 12 Z"}));

TEST(Strings, EditsAcceptNull) {
  EXPECT_EQ(Str_Strip_Spaces(nullptr), nullptr);
  EXPECT_EQ(Str_Strip_Quotes(nullptr), nullptr);
  EXPECT_EQ(Str_Strip_Parenthesis(nullptr), nullptr);
  EXPECT_EQ(Str_To_Lower(nullptr), nullptr);
  EXPECT_EQ(Str_To_Upper(nullptr), nullptr);
  EXPECT_EQ(Str_2_Windows(nullptr), nullptr);
  EXPECT_EQ(Str_Strtok(nullptr, " "), nullptr);
}

TEST(Strings, FileNameLosesEverySeparatorAndControlCharacter) {
  // A hex escape takes in every hex digit that follows it; k and l are not hex digits, so \x01 and
  // \x7F end where they should.
  char name[] = "a/b\\c:d*e?f\"g<h>i|j\x01k\x7Fl";
  EXPECT_STREQ(Str_2_Windows(name), "a_b_c_d_e_f_g_h_i_j_k_l");
  char utf8[] = "T\xC3\xAAte 1.dcm";  // non-ASCII letters are kept
  EXPECT_STREQ(Str_2_Windows(utf8), "T\xC3\xAAte 1.dcm");
}

TEST(Strings, FileNameIsNeverDotOrDotDotOrEmpty) {
  char dot[] = ".";
  char dotdot[] = "..";
  char hidden[] = ".name";
  EXPECT_STREQ(Str_2_Windows(dot), "_");
  EXPECT_STREQ(Str_2_Windows(dotdot), "__");
  EXPECT_STREQ(Str_2_Windows(hidden), ".name");
  // An empty name has to grow to "_", which takes two bytes with its terminator: four bytes of
  // room are enough, one is not.
  char room[4] = "";
  EXPECT_STREQ(Str_2_Windows(room, sizeof room), "_");
  char tight[1] = "";
  EXPECT_EQ(Str_2_Windows(tight, sizeof tight), nullptr);
  // Without a size, an empty name gives null.
  EXPECT_EQ(Str_2_Windows(tight), nullptr);
}

TEST(Strings, StrtokKeepsQuotedRunsWhole) {
  char line[] = "  open \"My Study 1\" ,, x\"y z\"w  \"unclosed run";
  std::vector<std::string> tokens;
  // The first call passes the text, later ones pass null to go on from the saved position.
  // Neighbouring delimiters such as " ,, " count as one gap and give no empty tokens.
  for (char* t = Str_Strtok(line, " ,"); t; t = Str_Strtok(nullptr, " ,")) tokens.push_back(t);
  EXPECT_EQ(tokens, (std::vector<std::string>{"open", "\"My Study 1\"", "x\"y z\"w",
                                              "\"unclosed run"}));
  EXPECT_EQ(Str_Strtok(nullptr, " ,"), nullptr);  // stays finished
}

// The tokens of the plain rule, one character a turn: a quote toggles, a
// delimiter outside quotes ends a token, and a quote is never a delimiter.
std::vector<std::string> Plain_Tokens(std::string text, const std::string& delimiters) {
  auto is_delimiter = [&](char c) { return c != '\0' && delimiters.find(c) != std::string::npos; };
  std::vector<std::string> tokens;
  std::size_t p = 0;
  for (;;) {
    while (p < text.size() && is_delimiter(text[p])) ++p;
    // Checked after the skip, so delimiters at the end of the text give no empty last token.
    if (p >= text.size()) return tokens;
    const std::size_t start = p;
    bool quoted = false;
    for (; p < text.size(); ++p) {
      // The quote test comes first, so inside a token a quote toggles even when the delimiters
      // contain one. An unclosed quote lets the token run to the end of the text.
      if (text[p] == '"') {
        quoted = !quoted;
      } else if (!quoted && is_delimiter(text[p])) {
        break;
      }
    }
    tokens.push_back(text.substr(start, p - start));
    // Steps over the delimiter that ended the token. After a token that reached the end, p is size
    // + 1, which is why the checks above compare with < and >=.
    ++p;
  }
}

TEST(Strings, StrtokGivesThePlainRulesTokensForAnyDelimiters) {
  const std::string lines[] = {"read: image \"/a b/c.dcm\" t = 1", "a\"b\"c \"\" ,x,, \"open to, the end",
                               "\"q\"\"r\" s", ""};
  const std::string sets[] = {" ", " \t", " ,", "\" ", ",;:!?-+=*/()[]{}<> ", ""};
  for (const std::string& line : lines)
    for (const std::string& set : sets) {
      // Each of the 24 pairs gets its own writable copy, so no run sees what an earlier one did to
      // the text.
      std::vector<char> text(line.begin(), line.end());
      text.push_back('\0');
      std::vector<std::string> tokens;
      for (char* t = Str_Strtok(text.data(), set.c_str()); t; t = Str_Strtok(nullptr, set.c_str()))
        tokens.push_back(t);
      EXPECT_EQ(tokens, Plain_Tokens(line, set)) << line << " / " << set;
    }
}

TEST(Strings, StrtokWithoutDelimitersGivesTheRest) {
  char line[] = "a b";
  EXPECT_STREQ(Str_Strtok(line, nullptr), "a b");
  EXPECT_EQ(Str_Strtok(nullptr, nullptr), nullptr);
  char blanks[] = "   ";
  EXPECT_EQ(Str_Strtok(blanks, " "), nullptr);
}

TEST(Strings, StrtokStateBelongsToEachThread) {
  char mine[] = "a b c";
  // The main thread stops after "a" while the worker runs a whole sequence of its own; a position
  // shared by both would make the next call here miss "b".
  EXPECT_STREQ(Str_Strtok(mine, " "), "a");
  std::string other_first, other_second;
  std::thread worker([&] {
    char theirs[] = "x y";
    other_first = Str_Strtok(theirs, " ");
    const char* t = Str_Strtok(nullptr, " ");
    // Building a std::string from null is undefined, so a missing token becomes an empty string
    // and fails the comparison instead.
    other_second = t ? t : "";
  });
  worker.join();
  EXPECT_EQ(other_first, "x");
  EXPECT_EQ(other_second, "y");
  EXPECT_STREQ(Str_Strtok(nullptr, " "), "b");  // untouched by the worker
  EXPECT_STREQ(Str_Strtok(nullptr, " "), "c");
}

TEST(Strings, IntegersGetGroupSeparators) {
  const struct {
    long long value;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {-1234567, "-1,234,567"},
               {20000000, "20,000,000"},
               {LLONG_MAX, "9,223,372,036,854,775,807"},
               {LLONG_MIN, "-9,223,372,036,854,775,808"}};
  for (const auto& c : cases) {
    // The longest text is that of LLONG_MIN: 19 digits, 6 commas and a sign, 27 bytes with the
    // terminator.
    char buffer[Int_Text_Size];
    EXPECT_STREQ(Int_2_Str(c.value, buffer), c.text) << c.value;
  }
}

TEST(Strings, ByteCountsUseBinaryUnits) {
  // 1,048,575 bytes are 1023.999 KB, which one decimal would show as 1024.0 KB, hence 1.0 MB.
  // LLONG_MIN has no positive counterpart in long long, so a plain negation would overflow.
  const struct {
    long long count;
    const char* text;
  } cases[] = {{0, "0 B"},
               {1023, "1023 B"},
               {1024, "1.0 KB"},
               {1536, "1.5 KB"},
               {1024LL * 1024 - 1, "1.0 MB"},  // rounds up into the next unit
               {12LL * 1024 * 1024, "12.0 MB"},
               {3435973837LL, "3.2 GB"},
               {-2048, "-2.0 KB"},
               {LLONG_MAX, "8.0 EB"},
               {LLONG_MIN, "-8.0 EB"}};
  for (const auto& c : cases) {
    char buffer[Int_Text_Size];
    EXPECT_STREQ(Int_2_Byte(c.count, buffer), c.text) << c.count;
  }
}

TEST(Strings, UnbufferedResultsCanShareOneMessage) {
  const char* a = Int_2_Str(1000);
  const char* b = Int_2_Str(2000);
  const char* c = Int_2_Byte(2048);
  // Compared only after all three calls, so results sharing one buffer would show up here.
  EXPECT_STREQ(a, "1,000");
  EXPECT_STREQ(b, "2,000");
  EXPECT_STREQ(c, "2.0 KB");
}

}  // namespace
