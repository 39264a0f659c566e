// Variables: user variables made by assignments, module variables read and
// written through the host's lookup, references with indexes, and the
// evaluator over token lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/model_variables.h"
#include "core/services/script_args.h"
#include "tests/core/services/script_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Base fixture of the file's tests. Evaluate runs the evaluator straight on a token list, and
// Replaced runs the reference replacement straight on one text. Both turn the C arrays they get
// back into vectors of strings and free them, so a test can compare whole results.
class Vars : public script_test::Script_Test {
 protected:
  // The tokens of a list once evaluated.
  Strings Evaluate(std::initializer_list<const char*> tokens) {
    int count = 0;
    // The list starts as null with a count of 0, and the insert must report as many tokens as went
    // in.
    char** list = nullptr;
    std::vector<const char*> in(tokens);
    EXPECT_EQ(Arg_Insert_Copy(&count, &list, 0, static_cast<int>(in.size()), const_cast<char**>(in.data())),
              static_cast<int>(in.size()));
    // The evaluator shortens the list in place, and the range given is the whole list, so its
    // return value must equal the count it leaves behind.
    const int left = Variable_Evaluate(&count, &list, 0, count);
    EXPECT_EQ(left, count);
    Strings out;
    // A null token becomes the text <null>, because building a std::string from a null pointer is
    // undefined.
    for (int i = 0; i < count; ++i) out.emplace_back(list[i] != nullptr ? list[i] : "<null>");
    Arg_Free(&count, &list);
    return out;
  }

  // A refused reference gives an empty vector here, so tests that expect one also look in the sink
  // for the reason.
  Strings Replaced(const char* text) {
    // With -1 as the start, a call that leaves the count alone gives no turn of the loop and so an
    // empty result.
    int count = -1;
    char** values = Variable_Replacement(text, &count);
    Strings out;
    for (int i = 0; i < count; ++i) {
      out.emplace_back(values[i] != nullptr ? values[i] : "<null>");
      std::free(values[i]);
    }
    // The caller owns both the strings and the array that holds them: the strings are freed in the
    // loop, the array last.
    std::free(values);
    return out;
  }
};

TEST_F(Vars, AssignmentsMakeAndChangeUserVariables) {
  EXPECT_EQ(Type({"$A = 3 4 5"}), 1);
  EXPECT_TRUE(sink_.contains(Level_Report, "New variable: \x01$A"));
  EXPECT_EQ(Values("$A"), (Strings{"3", "4", "5"}));
  // Indexes count from 0, so [1] changes the second value and leaves its neighbours.
  EXPECT_EQ(Type({"$A[1] = 9"}), 1);
  EXPECT_EQ(Values("$A"), (Strings{"3", "9", "5"}));
  // $B takes the values $A has now. The last check shows they are its own: $A becomes 6 and $B
  // still reads 3 9 5.
  EXPECT_EQ(Type({"$B = $A"}), 1);
  EXPECT_EQ(Values("$B"), (Strings{"3", "9", "5"}));
  // The right side is evaluated before it is stored: 1 + 2 is 3, times 2 is 6, and the three old
  // values give way to one.
  EXPECT_EQ(Type({"$A = ( 1 + 2 ) * 2"}), 1);
  EXPECT_EQ(Values("$A"), (Strings{"6"}));
  EXPECT_EQ(Values("$B"), (Strings{"3", "9", "5"}));
}

TEST_F(Vars, TheTableStaysSortedAsNamesArrive) {
  EXPECT_EQ(Type({"$M = 1", "$C = 2", "$Z = 3", "$a = 4", "$A = 5"}), 1);
  ASSERT_EQ(Variable_Nb, 5);
  // The order is that of strcmp, where capitals come before small letters: $A, $C, $M, $Z, $a. The
  // strict comparison also rules out a name entered twice.
  for (int i = 1; i < Variable_Nb; ++i) EXPECT_LT(std::strcmp(Variable_Pt[i - 1].name, Variable_Pt[i].name), 0);
  EXPECT_EQ(Values("$a"), (Strings{"4"}));
  EXPECT_EQ(Variable_Pt[Variable_Search("$a", 0, Variable_Nb - 1)].flags, Var_User | Var_Char);
}

TEST_F(Vars, IndexesOutsideTheValuesAreRefused) {
  // The minus signs are separate tokens here. The evaluator joins each to its number, so $N holds
  // -3 and $M holds -1 as single values.
  EXPECT_EQ(Type({"$A = 3 4 5", "$N = - 3", "$M = - 1"}), 1);
  EXPECT_EQ(Values("$N"), (Strings{"-3"}));
  // Valid indexes for three values are 0 to 2. A variable that does not exist yet is treated as
  // having one value, so $NEW[1] is refused against the range 0 to 0.
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"$A[3] = 1", "Index out of range (3 /vs/ 0 to 2)"},
      {"$A[$N] = 1", "Index out of range (-3 /vs/ 0 to 2)"},
      {"$NEW[1] = 7", "Index out of range (1 /vs/ 0 to 0)"},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so a message left by the case before cannot satisfy the check.
    sink_.clear();
    (void)Script_Read_Input(c.line);  // a refused assignment does not fail its line
    EXPECT_TRUE(sink_.contains(Level_Thread, c.message)) << c.line;
  }
  EXPECT_EQ(Values("$A"), (Strings{"3", "4", "5"}));
  EXPECT_EQ(Variable_Search("$NEW", 0, Variable_Nb - 1), -1);  // no half-made entry
  // Reading: -1 is the whole variable, any other negative index is refused.
  EXPECT_EQ(Replaced("$A[$M]"), (Strings{"3", "4", "5"}));
  sink_.clear();
  EXPECT_TRUE(Replaced("$A[$N]").empty());
  EXPECT_TRUE(sink_.contains(Level_Thread, "Index out of range for $A (-3 /vs/ 0 to 2)"));
  // Index 3 is one past the last value, and reading there is refused just as writing was.
  EXPECT_TRUE(Replaced("$A[3]").empty());
  EXPECT_EQ(Replaced("$A[2]"), (Strings{"5"}));
}

TEST_F(Vars, ReferencesWithTextBeforeThemTakeOneValue) {
  EXPECT_EQ(Type({"$ONE = 7", "$A = 3 4 5"}), 1);
  EXPECT_EQ(Replaced("x$ONE"), (Strings{"x7"}));
  // Text in front can be joined to one value: the index picks 4 and gives x4. Without an index $A
  // offers three values, and the next line expects a refusal.
  EXPECT_EQ(Replaced("x$A[1]"), (Strings{"x4"}));
  EXPECT_TRUE(Replaced("x$A").empty());
  EXPECT_TRUE(sink_.contains(Level_Thread, "arguments mismatch between variables"));
  EXPECT_EQ(Replaced("plain"), (Strings{"plain"}));
  sink_.clear();
  // An unknown name is reported but does not empty the result: the dollar sign goes and the rest
  // stays as text.
  EXPECT_EQ(Replaced("a$NOPE"), (Strings{"aNOPE"}));
  EXPECT_TRUE(sink_.contains(Level_Thread, "no variable found for (\x01$NOPE"));
}

TEST_F(Vars, TheEvaluatorGroupsFromTheRight) {
  // Operators have no precedence: 2 * 3 + 4 is worked out as 2 * (3 + 4), which is 14, and
  // brackets are needed to get 10. Numbers compare by value, so 10 > 9 holds although "10" sorts
  // before "9" as text, while b and abc compare as text. A remainder that cannot be taken leaves
  // its tokens as they were, an unmatched bracket stays in the list, and an empty pair vanishes.
  const struct {
    std::initializer_list<const char*> in;
    Strings out;
  } cases[] = {
      {{"2", "*", "3", "+", "4"}, {"14"}},
      {{"(", "2", "*", "3", ")", "+", "4"}, {"10"}},
      {{"7", "/", "2"}, {"3.500000"}},
      {{"7", "%", "2"}, {"1"}},
      {{"7", "%", "0"}, {"7", "%", "0"}},
      {{"0.5", "%", "0.9"}, {"0.5", "%", "0.9"}},
      {{"-", "2"}, {"-2"}},
      {{"3", "*", "-", "2"}, {"3", "*", "-2"}},
      {{"b", ">", "abc"}, {"1"}},
      {{"10", ">", "9"}, {"1"}},
      {{"10", "<", "9"}, {"0"}},
      {{"x", "==", "x"}, {"1"}},
      {{"1", "/", "0"}, {"inf"}},
      {{"(", "(", "1", "+", "1", ")"}, {"(", "2"}},
      {{"(", ")"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Evaluate(c.in), c.out) << *c.in.begin();
  EXPECT_TRUE(sink_.contains(Level_Thread, "remainder by zero"));
}

// Storage of the module variables of the tests.
struct Storage {
  int32_t level = 5;
  int32_t frozen = 0;  // read-only, and 0: a value like any other
  int32_t six[6] = {1, 2, 3, 4, 5, 6};
  // Points at items once SetUp has run. $LIST is registered with the address of this pointer, not
  // of the numbers, which is what sets it apart from $SIX.
  int32_t* list = nullptr;
  float scale = 1.5f;
  double fine = 0.125;
  float axis[3] = {1, 2, 3};
  uint32_t colour = 0xFF00FF00u;
  char* title = nullptr;
  int32_t secret = 9;
  int32_t items[4] = {10, 20, 30, 40};
};

// Adds ten module variables over Storage, whose initial values are the ones the read tests expect
// as text.
class Module_Vars : public Vars {
 protected:
  void SetUp() override {
    Vars::SetUp();
    s_.list = s_.items;
    // The string must come from the heap, since TearDown gives whatever title points at to free.
    s_.title = strdup("first");
    Register("$LEVEL", Var_Int, 1, &s_.level);
    Register("$FROZEN", Var_Int | Var_Read_Only, 1, &s_.frozen);
    Register("$SIX", Var_Int, 6, s_.six);
    Register("$LIST", Var_Int | Var_Array, 4, &s_.list);
    Register("$SCALE", Var_Float, 1, &s_.scale);
    Register("$FINE", Var_Double, 1, &s_.fine);
    Register("$AXIS", Var_Vector, 3, s_.axis);
    Register("$COLOUR", Var_Colour, 1, &s_.colour);
    Register("$TITLE", Var_String, 1, &s_.title);
    Register("$SECRET", Var_Int | Var_Hidden, 1, &s_.secret);
  }
  void TearDown() override {
    // The base is taken down before the string is freed, so title is still valid while that runs.
    Vars::TearDown();
    std::free(s_.title);
  }
  Storage s_;
};

TEST_F(Module_Vars, AreReadAsTextInTheirFormats) {
  // The type decides the text: a float or vector part has four decimals, a double gives 0.125
  // without padding, and a colour is eight hex digits with no prefix.
  const struct {
    const char* ref;
    Strings values;
  } cases[] = {
      {"$LEVEL", {"5"}},
      {"$FROZEN", {"0"}},
      {"$SIX", {"1", "2", "3", "4", "5", "6"}},
      {"$LIST[2]", {"30"}},
      {"$SCALE", {"1.5000"}},
      {"$FINE", {"0.125"}},
      {"$AXIS[1]", {"2.0000"}},
      {"$COLOUR", {"FF00FF00"}},
      {"$TITLE", {"first"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Replaced(c.ref), c.values) << c.ref;
  EXPECT_EQ(Type({"echo: $LEVEL x$FROZEN"}), 1);
  EXPECT_EQ(Args(0), (Strings{"5", "x0"}));
}

TEST_F(Module_Vars, AreWrittenThroughTheirStorageAndTheOwnerIsTold) {
  EXPECT_EQ(Type({"$LEVEL = 42", "$SCALE = 2.25", "$TITLE = second", "$LIST[1] = 7", "$AXIS[2] = 9.5",
                  "$SIX = 6 5 4 3 2 1"}),
            1);
  EXPECT_EQ(s_.level, 42);
  EXPECT_FLOAT_EQ(s_.scale, 2.25f);
  EXPECT_STREQ(s_.title, "second");
  EXPECT_EQ(s_.items[1], 7);
  EXPECT_FLOAT_EQ(s_.axis[2], 9.5f);
  EXPECT_EQ(s_.six[0], 6);
  EXPECT_EQ(s_.six[5], 1);
  // One call for each assignment, not for each value: $SIX writes six numbers and counts once.
  EXPECT_EQ(host_.callbacks, 6);
  EXPECT_EQ(Variable_Search("$LEVEL", 0, Variable_Nb - 1) >= 0, true);
  // The ten are the variables registered in SetUp, which sit in the same table as user variables.
  EXPECT_EQ(Variable_Nb, 10);  // no user variable was made
}

TEST_F(Module_Vars, RefusedWritesLeaveTheStorageAlone) {
  // The message literals are split after \x01 because a hex escape takes in any hex digits that
  // follow: "\x016" would be read as one escape, not as \x01 and the digit 6.
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"$FROZEN = 5", "is read only!"},
      {"$SIX = 1 2 3 4 5", "(expect:\x01" "6\x02, got:\x01" "5\x02)"},
      {"$LIST[4] = 1", "argument out of range for variable \x01$LIST\x02 (max:\x01" "4\x02, got:\x01" "4\x02)"},
      {"$SECRET = 1", "Unlisted variable!"},
  };
  for (const auto& c : cases) {
    sink_.clear();
    (void)Script_Read_Input(c.line);
    EXPECT_TRUE(sink_.contains(Level_Thread, c.message)) << c.line;
  }
  EXPECT_EQ(s_.frozen, 0);
  EXPECT_EQ(s_.six[0], 1);
  EXPECT_EQ(s_.items[3], 40);
  EXPECT_EQ(s_.secret, 9);
  // The owner hears nothing of a write that was refused.
  EXPECT_EQ(host_.callbacks, 0);
  sink_.clear();
  EXPECT_TRUE(Replaced("$LIST[4]").empty());
  EXPECT_TRUE(sink_.contains(Level_Thread, "Index out of range for variable $LIST (4 /vs/ 0 to 3)"));
}

TEST_F(Module_Vars, DirectReadsGiveValuesAndAddresses) {
  int count = 0;
  Var_Type flags = 0;
  // The last argument says whether a read-only variable is acceptable: with 0 $FROZEN gives null
  // and a message, with 1 it gives its address. The output pointers may be null.
  EXPECT_EQ(Fct_Variable_Get("$LEVEL", &count, &flags, nullptr, 0), &s_.level);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(flags, Var_Int);
  EXPECT_EQ(Fct_Variable_Get("$FROZEN", nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_TRUE(sink_.contains(Level_Thread, "is read only!"));
  EXPECT_EQ(Fct_Variable_Get("$FROZEN", nullptr, nullptr, nullptr, 1), &s_.frozen);
  s_.frozen = -4;
  // For a plain integer the value itself travels in the returned pointer, so -4 comes back with
  // its sign. An array variable gives the pointer it stores, and a float is refused.
  EXPECT_EQ(reinterpret_cast<intptr_t>(Fct_Variable_Value("$FROZEN", nullptr, nullptr, nullptr)), -4);
  EXPECT_EQ(Fct_Variable_Value("$LIST", nullptr, nullptr, nullptr), s_.items);
  EXPECT_EQ(Fct_Variable_Value("$SCALE", nullptr, nullptr, nullptr), nullptr);
  EXPECT_TRUE(sink_.contains(Level_Thread, "You can not get a direct value for \x01$SCALE"));
  EXPECT_EQ(Fct_Variable_Get("$NONE", nullptr, nullptr, nullptr, 1), nullptr);
  // Without the host's lookup even a registered name gives null.
  Fct_Main_Var_Get = nullptr;
  EXPECT_EQ(Fct_Variable_Get("$LEVEL", nullptr, nullptr, nullptr, 1), nullptr);
}

// The model reads variables such as $WINDOW_MAX that their owner marks
// read-only: only a lookup that says it reads them may have their address.
TEST_F(Module_Vars, TheModelReachesReadOnlyVariablesOnlyWhenItSaysSo) {
  Model_Variables_Forget();
  Model_Variable writer("$FROZEN");
  Model_Variable reader("$FROZEN", Model_Variable::Read_Only{});
  EXPECT_EQ(writer.Get(), nullptr);
  EXPECT_TRUE(sink_.contains(Level_Thread, "is read only!"));
  // The writer's refusal has to be cleared, or the check that the reader caused none would find
  // it.
  sink_.clear();
  EXPECT_EQ(reader.Get(), &s_.frozen);
  EXPECT_FALSE(sink_.contains(Level_Thread, "is read only!"));
  Model_Variables_Forget();
}

TEST_F(Module_Vars, AForLoopWritesAModuleVariable) {
  EXPECT_EQ(Type({"for $LEVEL in ( 7 8 )", "echo: $LEVEL"}), 1);
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_EQ(Args(1), (Strings{"8"}));
  // The body ran with 7 and then 8, and the storage keeps the last value after the loop.
  EXPECT_EQ(s_.level, 8);
}

}  // namespace

// The first value of a replacement stands as it is; the later ones are
// scanned again. A value that names its own variable grows the line until
// it is refused, without copying the whole line at every step.
TEST_F(Vars, LaterValuesAreScannedAgainAndASelfNamingValueIsRefused) {
  // $F and $C are assigned after the variables that mention them, so the z in the command can come
  // only from scanning $A's second value when the command runs.
  EXPECT_EQ(Type({"$E = $F", "$F = q", "$A = x $C", "$C = z", "cmd: $E $A"}), 1);
  const Strings args = Args(0);
  ASSERT_EQ(args.size(), 3u);
  EXPECT_NE(args[0], "q");  // the first value is not scanned again
  EXPECT_EQ(args[1], "x");
  EXPECT_EQ(args[2], "z");
  // The second value of $L is $L again, so each scan adds one more a: 1 a $L 3, then 1 a a $L 3,
  // until the argument limit fails the line. The call count below stays at 1, so this command
  // never reached the host.
  EXPECT_EQ(Type({"$L = a $L", "cmd: 1 $L 3"}), 0);
  EXPECT_TRUE(sink_.contains(Level_Thread, "too many arguments"));
  EXPECT_EQ(host_.calls.size(), 1u);
}
