// The grammar of a line: normalising, comments and splitting into a command
// word and arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/services/script_args.h"
#include "core/services/script_line.h"
#include "tests/testkit/capture_sink.h"

namespace {

std::string Normalised(const std::string& text) {
  char buffer[2048];
  snprintf(buffer, sizeof buffer, "%s", text.c_str());
  if (Str_Strip_Special(buffer, sizeof buffer) == 0) return "<too long>";
  return buffer;
}

struct Split {
  std::string key;
  std::vector<std::string> args;
};

Split Split_Piece(const std::string& piece) {
  std::vector<char> text(piece.begin(), piece.end());
  text.push_back('\0');
  char* key = nullptr;
  int argc = 0;
  char** argv = nullptr;
  Split out;
  if (Script_Split_Line(text.data(), &key, &argc, &argv) == 0) return {"<failed>", {}};
  out.key = key != nullptr ? key : "<none>";
  for (int i = 0; i < argc; ++i) out.args.emplace_back(argv[i] != nullptr ? argv[i] : "<null>");
  std::free(key);
  Arg_Free(&argc, &argv);
  return out;
}

struct Normalise_Case {
  const char* in;
  const char* out;
};

class Normalise : public ::testing::TestWithParam<Normalise_Case> {};

TEST_P(Normalise, GivesTheTokensOfTheLanguage) { EXPECT_EQ(Normalised(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Table, Normalise,
    ::testing::Values(
        Normalise_Case{"$A=(3+4)*2", "$A = ( 3 + 4 ) * 2"},
        Normalise_Case{"read:file.dcm", "read: file.dcm"},
        // A colon with no letter or digit two places before it stays in its word.
        Normalise_Case{"x D:\\a.scp", "x D:\\a.scp"}, Normalise_Case{"a:", "a:"},
        Normalise_Case{"  a \t\t b!  c ", "a b c "},
        // Comparisons stay whole, so a test compares instead of assigning.
        Normalise_Case{"if ($A==3)", "if ( $A == 3 ) "}, Normalise_Case{"a!=b", "a != b"},
        Normalise_Case{"a<=b", "a <= b"}, Normalise_Case{"x>=1", "x >= 1"},
        // "<" and ">" next to a word stay in it; alone they are tokens.
        Normalise_Case{"a<b $S > abc", "a<b $S > abc"},
        // A comparison ends the word before it.
        Normalise_Case{"ab==cd", "ab == cd"}, Normalise_Case{"a<b<=c", "a<b <= c"},
        Normalise_Case{"{cmd: x}", "\n{\ncmd: x\n}\n"}, Normalise_Case{"a;b", "a\nb"},
        Normalise_Case{"7 % 2", "7 % 2"},
        // Quoted text is copied as it stands: a Linux path is one word.
        Normalise_Case{"read: \"/home/user/my-data/a b.dcm\"", "read: \"/home/user/my-data/a b.dcm\""},
        Normalise_Case{"echo: \"%s%n\" %s", "echo: \"%s%n\" % s"},
        // A quoted run is copied whole up to its closing quote, or to the end.
        Normalise_Case{"say: \"a{b}c==d\" {", "say: \"a{b}c==d\" \n{\n"},
        Normalise_Case{"x \"a;b (c", "x \"a;b (c"}, Normalise_Case{"\"\"+\"\"", "\"\" + \"\""},
        Normalise_Case{"a\"b c\"d e", "a\"b c\"d e"}));

TEST(Normalise, RefusesAResultLongerThanItsBufferAndKeepsTheText) {
  std::string line = "cmd: ";
  for (int i = 0; i < 500; ++i) line += "1+";  // 1,005 characters, 2,005 once normalised
  char buffer[4096];
  snprintf(buffer, sizeof buffer, "%s", line.c_str());
  EXPECT_EQ(Str_Strip_Special(buffer, 2005), 0);  // no room for the terminator
  EXPECT_EQ(std::string(buffer), line);
  EXPECT_EQ(Str_Strip_Special(buffer, 2006), 1);
  EXPECT_EQ(std::string(buffer).size(), 2005u);
}

// Into another buffer: the same result and the same refusal at the same
// size, quoted runs included, and the text as it was.
TEST(Normalise, IntoAnotherBufferAsInPlace) {
  const std::string quoted = "cmd: \"" + std::string(1990, 'q') + "\"";  // 1,997 characters either way
  const std::string operators = "cmd: " + std::string(100, '+');        // 205 once normalised
  for (const std::string& line : {quoted, operators}) {
    const std::size_t length = Normalised(line).size();
    for (const std::size_t size : {length, length + 1, length + 2}) {
      std::vector<char> in_place(line.begin(), line.end());
      in_place.resize(std::max(size, line.size() + 1), '\0');
      std::vector<char> out(size, 'x');
      const int fit = Str_Strip_Special(in_place.data(), size);
      EXPECT_EQ(Str_Strip_Special_To(line.c_str(), out.data(), size), fit) << size;
      EXPECT_EQ(fit, size > length ? 1 : 0) << size;
      if (fit == 1) {
        EXPECT_STREQ(out.data(), in_place.data());
      }
    }
  }
}

TEST(CutComment, CutsAtTheFirstHashOrSemicolonOutsideQuotes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"cmd: a # note", "cmd: a "},
      {"cmd: a ; note", "cmd: a "},
      {"cmd: \"a;b#c\" d; e", "cmd: \"a;b#c\" d"},
      {"; --- header", ""},
      {"cmd: \"a\" \"#\" b # c \"d\"", "cmd: \"a\" \"#\" b "},
      {"cmd: \"open # to the end", "cmd: \"open # to the end"},
      {"no comment", "no comment"},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    Script_Cut_Comment(text.data());
    EXPECT_STREQ(text.c_str(), c.out) << c.in;
  }
}

TEST(SplitLine, TakesTheFirstWordEndingWithAColonAsTheCommand) {
  Split s = Split_Piece("a b key: c other:");
  EXPECT_EQ(s.key, "key:");
  EXPECT_EQ(s.args, (std::vector<std::string>{"a", "b", "c", "other:"}));
  s = Split_Piece("x y");
  EXPECT_EQ(s.key, "<none>");
  EXPECT_EQ(s.args, (std::vector<std::string>{"x", "y"}));
}

// Many arguments keep their order and none is lost, whatever the batches.
TEST(SplitLine, ManyArgumentsKeepTheirOrder) {
  std::string line = "cmd:";
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    expected.push_back(std::to_string(i));
    line += " " + expected.back();
  }
  const Split s = Split_Piece(line);
  EXPECT_EQ(s.key, "cmd:");
  EXPECT_EQ(s.args, expected);
}

TEST(SplitLine, KeepsAQuotedLinuxPathWhole) {
  const std::string line = Normalised("read: \"/home/user/my-data/scan 01.dcm\" -x");
  Split s = Split_Piece(line);
  EXPECT_EQ(s.key, "read:");
  EXPECT_EQ(s.args, (std::vector<std::string>{"\"/home/user/my-data/scan 01.dcm\"", "-", "x"}));
}

TEST(JoinSigns, JoinsALoneSignWithAFollowingNumber) {
  const struct {
    std::vector<const char*> in;
    std::vector<std::string> out;
  } cases[] = {
      {{"x", "-", "5"}, {"x", "-5"}},
      {{"+", "2", "y"}, {"+2", "y"}},
      {{"x", "-", "y"}, {"x", "-", "y"}},
      {{"-"}, {"-"}},
  };
  for (const auto& c : cases) {
    int argc = 0;
    char** argv = nullptr;
    ASSERT_EQ(Arg_Insert_Copy(&argc, &argv, 0, static_cast<int>(c.in.size()), const_cast<char**>(c.in.data())),
              static_cast<int>(c.in.size()));
    ASSERT_EQ(Script_Join_Signs(&argc, &argv), 1);
    std::vector<std::string> got(argv, argv + argc);
    EXPECT_EQ(got, c.out);
    Arg_Free(&argc, &argv);
  }
}

TEST(ArgumentLists, InsertAndRemoveKeepTheOrderAndStoreEmptyTokensAsNull) {
  int argc = 0;
  char** argv = nullptr;
  const char* first[] = {"a", "", "d"};
  ASSERT_EQ(Arg_Insert_Copy(&argc, &argv, 0, 3, const_cast<char**>(first)), 3);
  EXPECT_EQ(argv[1], nullptr);
  const char* middle[] = {"b", "c"};
  ASSERT_EQ(Arg_Insert_Copy(&argc, &argv, 1, 2, const_cast<char**>(middle)), 5);
  EXPECT_STREQ(argv[2], "c");
  EXPECT_EQ(Arg_Remove(&argc, &argv, 3, 10), 3);  // cut to the list
  EXPECT_STREQ(argv[0], "a");
  EXPECT_STREQ(argv[1], "b");
  EXPECT_STREQ(argv[2], "c");
  EXPECT_EQ(Arg_Remove(&argc, &argv, 0, 3), 0);
  EXPECT_EQ(argv, nullptr);
}

TEST(ArgumentLists, RefuseToGrowPastTheLimit) {
  testkit::Capture_Sink sink;
  int argc = 0;
  char** argv = nullptr;
  std::vector<char*> many(Script_Arg_Max, const_cast<char*>("x"));
  ASSERT_EQ(Arg_Insert_Copy(&argc, &argv, 0, Script_Arg_Max, many.data()), Script_Arg_Max);
  const char* one[] = {"y"};
  EXPECT_EQ(Arg_Insert_Copy(&argc, &argv, 0, 1, const_cast<char**>(one)), 0);
  EXPECT_EQ(argc, Script_Arg_Max);
  EXPECT_TRUE(sink.contains(Level_Thread, "too many arguments"));
  Arg_Free(&argc, &argv);
}

}  // namespace
