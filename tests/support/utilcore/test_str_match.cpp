/*
 * Checks Str_Match, which compares a whole text with a pattern of stars, question marks and
 * bracketed sets. A table of cases covers the syntax, and two separate tests cover null arguments
 * and patterns with many stars.
 */
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/utilcore/strings.h"

namespace {

struct Match_Case {
  const char* text;
  const char* pattern;
  int expected;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of Match_Case; it makes
// failed cases readable.
void PrintTo(const Match_Case& c, std::ostream* os) {
  *os << '"' << c.text << "\" ~ \"" << c.pattern << '"';
}

class Wildcards : public ::testing::TestWithParam<Match_Case> {};

TEST_P(Wildcards, MatchesAsExpected) {
  const Match_Case& c = GetParam();
  // Both sides are reduced to true or false, so any non-zero result counts as a match.
  EXPECT_EQ(Str_Match(c.text, c.pattern) != 0, c.expected != 0)
      << "text \"" << c.text << "\" pattern \"" << c.pattern << "\"";
}

// A ']' directly after the opening bracket and a '-' just before the closing one stand for
// themselves, as "[]a]" and "[a-]" show.
INSTANTIATE_TEST_SUITE_P(
    Strings, Wildcards,
    ::testing::Values(
        // No wildcard: exactly its own text, case included.
        Match_Case{"ambient", "ambient", 1}, Match_Case{"Ambient", "ambient", 0},
        Match_Case{"ambient", "amb", 0}, Match_Case{"", "", 1}, Match_Case{"a", "", 0},
        // '*' and '?'.
        Match_Case{"", "*", 1}, Match_Case{"anything", "*", 1}, Match_Case{"12", "1*", 1},
        Match_Case{"1", "1*", 1}, Match_Case{"21", "1*", 0}, Match_Case{"abc", "a?c", 1},
        Match_Case{"ac", "a?c", 0}, Match_Case{"abcbc", "*bc", 1}, Match_Case{"abcb", "*bc", 0},
        Match_Case{"mississippi", "m*iss*ppi", 1}, Match_Case{"mississippi", "m*iss*x", 0},
        Match_Case{"a", "**a**", 1},
        // Sets and ranges.
        Match_Case{"3", "[1-4]", 1}, Match_Case{"5", "[1-4]", 0}, Match_Case{"b", "[abc]", 1},
        Match_Case{"d", "[abc]", 0}, Match_Case{"d", "[!abc]", 1}, Match_Case{"a", "[^abc]", 0},
        Match_Case{"]", "[]a]", 1}, Match_Case{"-", "[a-]", 1}, Match_Case{"x2y", "x[0-9]y", 1},
        Match_Case{"light2", "light[2-3]*", 1},
        // An unclosed '[' is an ordinary character.
        Match_Case{"[ab", "[ab", 1}, Match_Case{"a", "[ab", 0}));

TEST(Strings, MatchAcceptsNull) {
  // A null text matches nothing, not even "*", which does match an empty text.
  EXPECT_EQ(Str_Match(nullptr, "*"), 0);
  EXPECT_EQ(Str_Match("a", nullptr), 0);
}

TEST(Strings, ManyStarsDoNotBacktrackExponentially) {
  // With naive backtracking these take longer than the age of the universe;
  // the single-star resume finishes at once.
  std::string text(4000, 'a');
  std::string pattern;
  // Forty stars against 4000 equal letters: with no final b in the text, a naive matcher would try
  // every way of sharing the letters among the stars before giving up.
  for (int i = 0; i < 40; ++i) pattern += "a*";
  EXPECT_EQ(Str_Match(text.c_str(), (pattern + "b").c_str()), 0);
  // The same pattern with the b present, so that a quick but wrong refusal would be noticed too.
  EXPECT_NE(Str_Match((text + "b").c_str(), (pattern + "b").c_str()), 0);
  EXPECT_EQ(Str_Match(text.c_str(), "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"), 0);
}

}  // namespace
