// The script engine: dispatch of typed and read lines, blocks, for, if/else,
// and the bounds of a line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/critical_region.h"
#include "core/services/read_run.h"
#include "core/services/script_args.h"
#include "core/services/script_engine.h"
#include "tests/core/services/script_fixture.h"
#include "platform/window/win_input.h"
#include "platform/window/win_platform.h"
#include "tests/testkit/temp_dir.h"
#include "widgets/cursors.h"

namespace {

using script_test::Call;
using Strings = std::vector<std::string>;

class Engine : public script_test::Script_Test {};

// One typed line, with the command word and the arguments that must reach the host once the line
// is evaluated.
struct Dispatch_Case {
  const char* line;
  const char* key;
  Strings args;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test beside the one of Script_Test.
class Dispatched : public script_test::Script_Test, public ::testing::WithParamInterface<Dispatch_Case> {};

TEST_P(Dispatched, AsTheCommandWordAndEvaluatedArguments) {
  const Dispatch_Case& c = GetParam();
  EXPECT_EQ(Script_Read_Input(c.line), 1);
  ASSERT_EQ(host_.calls.size(), 1u) << c.line;
  EXPECT_EQ(host_.calls[0].key, c.key);
  EXPECT_EQ(host_.calls[0].args, c.args) << c.line;
}

// The command word arrives in lower case. Operators have no precedence: 2 * 3 + 4 takes the
// right-hand sum first, 2 * (3 + 4) = 14. A doubled "%" becomes a single one, also inside quotes,
// so "%%%d%" turns into "%%d%": the first pair shrinks and the rest stays.
INSTANTIATE_TEST_SUITE_P(
    Table, Dispatched,
    ::testing::Values(
        Dispatch_Case{"read:file.dcm", "read:", {"file.dcm"}},
        Dispatch_Case{"READ: a", "read:", {"a"}},
        Dispatch_Case{"x D:\\a.scp key:", "key:", {"x", "D:\\a.scp"}},
        Dispatch_Case{"cmd: 3 + 4", "cmd:", {"7"}},
        // The evaluator keeps the four tokens; the sign then joins its number.
        Dispatch_Case{"cmd: x 3 + 4", "cmd:", {"x", "3", "+4"}},
        Dispatch_Case{"cmd: x ( 3 + 4 )", "cmd:", {"x", "7"}},
        Dispatch_Case{"cmd: 2 * 3 + 4", "cmd:", {"14"}},
        Dispatch_Case{"cmd: 7 / 2", "cmd:", {"3.500000"}},
        Dispatch_Case{"cmd: 7 %% 2", "cmd:", {"1"}},
        Dispatch_Case{"cmd: 3 * - 2", "cmd:", {"3", "*", "-2"}},
        Dispatch_Case{"cmd: 10 -5", "cmd:", {"5"}},
        Dispatch_Case{"cmd: x -5", "cmd:", {"x", "-5"}},
        Dispatch_Case{"cmd: x - y", "cmd:", {"x", "-", "y"}},
        Dispatch_Case{"cmd: 10 > 9", "cmd:", {"1"}},
        Dispatch_Case{"cmd: 3 == 3", "cmd:", {"1"}},
        Dispatch_Case{"cmd: 3 != 3", "cmd:", {"0"}},
        Dispatch_Case{"cmd: 2 <= 3", "cmd:", {"1"}},
        Dispatch_Case{"cmd: 2 >= 3", "cmd:", {"0"}},
        Dispatch_Case{"cmd: abc < abd", "cmd:", {"1"}},
        // Script text is never a format: conversions stay as they are written.
        Dispatch_Case{"echo: \"%s%n%d\"", "echo:", {"\"%s%n%d\""}},
        Dispatch_Case{"echo: \"50%%\"", "echo:", {"\"50%\""}},
        Dispatch_Case{"echo: \"%%%d%\"", "echo:", {"\"%%d%\""}},
        Dispatch_Case{"read: \"/home/user/my-data/scan-01.dcm\"", "read:", {"\"/home/user/my-data/scan-01.dcm\""}},
        Dispatch_Case{"cmd: a # comment", "cmd:", {"a"}}));

// The refusal does not stop the command: the line returns 1 and the host gets the three tokens
// unevaluated, with "%%" already reduced to "%".
TEST_F(Engine, RemainderByZeroIsRefusedAndTheTokensStay) {
  EXPECT_EQ(Script_Read_Input("cmd: 7 %% 0"), 1);
  EXPECT_EQ(Args(0), (Strings{"7", "%", "0"}));
  EXPECT_TRUE(sink_.contains(Level_Thread, "remainder by zero"));
}

// A plain statement keeps the word and list handed to it; a line it does not
// store as they are (here an "else" without an if) leaves them to the caller.
TEST_F(Engine, AStatementKeepsTheWordAndListHandedToIt) {
  // The word must be on the heap, as the statement takes it over. The call gets the addresses of
  // key, argc and argv so that it can clear them, which leaves the caller nothing to free.
  char* key = strdup("cmd:");
  int argc = 0;
  char** argv = nullptr;
  char* tokens[] = {const_cast<char*>("a"), const_cast<char*>("b c")};
  ASSERT_EQ(Arg_Insert_Copy(&argc, &argv, 0, 2, tokens), 2);
  Script_Statements* node = Script_Read_Line_Given(nullptr, &key, &argc, &argv);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(argv, nullptr);
  EXPECT_EQ(argc, 0);
  EXPECT_EQ(Script_Macro_Execute(node), 1);
  ASSERT_EQ(host_.calls.size(), 1u);
  EXPECT_EQ(host_.calls[0].key, "cmd:");
  EXPECT_EQ(Args(0), (Strings{"a", "b c"}));
  // Run a last time, the statement hands its own word and list over.
  EXPECT_EQ(Script_Macro_Execute_Once(node), 1);
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_EQ(host_.calls[1].key, "cmd:");
  EXPECT_EQ(Args(1), (Strings{"a", "b c"}));
  // The line count stays 1 after the last run, but its word and list are gone, so a node run this
  // way has nothing left to dispatch.
  ASSERT_EQ(node->nb_lines, 1);
  EXPECT_EQ(node->key[0], nullptr);
  EXPECT_EQ(node->pt_arg[0], nullptr);
  EXPECT_EQ(node->nb_arg[0], 0);

  char* other_key = nullptr;
  char* words[] = {const_cast<char*>("else"), const_cast<char*>("x")};
  ASSERT_EQ(Arg_Insert_Copy(&argc, &argv, 0, 2, words), 2);
  // The address is kept to prove that the refused call returns the very same list, not a copy; it
  // still belongs to the caller, who frees it below.
  char** list = argv;
  EXPECT_EQ(Script_Read_Line_Given(nullptr, &other_key, &argc, &argv), nullptr);
  EXPECT_TRUE(sink_.contains(Level_Thread, "else"));
  EXPECT_EQ(argv, list);
  EXPECT_EQ(argc, 2);
  Arg_Free(&argc, &argv);
}

TEST_F(Engine, ALineWithoutCommandWordRepeatsTheLastCommand) {
  EXPECT_EQ(Type({"cmd: a b", "c d"}), 1);
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_EQ(host_.calls[1].key, "cmd:");
  EXPECT_EQ(Args(1), (Strings{"c", "d"}));
}

TEST_F(Engine, FormattedLinesTakeTheirArgumentsAsText) {
  // The "%s" inside the name must come through untouched: the name is an argument of the format
  // and is not itself read as one.
  const char* name = "\"/tmp/a%s-b/c.dcm\"";
  EXPECT_EQ(Script_Read_Line("read: %s", name), 1);
  EXPECT_EQ(Args(0), (Strings{name}));
  // The flag is sampled by the host during the call, and must be clear again once the line is
  // done.
  EXPECT_TRUE((host_.calls[0].flags & Script_Flag_Running) != 0);
  EXPECT_EQ(Script_Flag_Get() & Script_Flag_Running, 0);
}

TEST_F(Engine, ABlockRunsWhenItCloses) {
  EXPECT_EQ(Type({"{", "cmd: 1", "cmd: 2"}), 1);
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(Script_Read_Input("}"), 1);
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_EQ(Args(1), (Strings{"2"}));
}

TEST_F(Engine, IfElseInsideABlockRunsOneBranch) {
  // The whole sequence sits in a block because a typed "if" runs as soon as its statement is
  // complete, before an "else" on a later line could join it. The first test is 0 and gives b; the
  // second is 1 and gives c, with d skipped.
  EXPECT_EQ(Type({"{", "if ( 0 )", "cmd: a", "else", "cmd: b", "if ( 1 ) ", "{", "cmd: c", "}", "else", "cmd: d", "}"}),
            1);
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_EQ(Args(0), (Strings{"b"}));
  EXPECT_EQ(Args(1), (Strings{"c"}));
}

TEST_F(Engine, AComparisonInATestComparesAndDoesNotAssign) {
  // With $A at 4, "== 3" must fail and "!= 3" must hold. Had the test assigned, $A would no longer
  // read 4 afterwards.
  EXPECT_EQ(Type({"$A = 4", "if ( $A == 3 )", "cmd: three", "if ( $A != 3 )", "cmd: other"}), 1);
  ASSERT_EQ(host_.calls.size(), 1u);
  EXPECT_EQ(host_.calls[0].key, "cmd:");
  EXPECT_EQ(Args(0), (Strings{"other"}));
  EXPECT_EQ(Values("$A"), (Strings{"4"}));
  EXPECT_EQ(Type({"$A = 3", "if ( $A==3 )", "cmd: three"}), 1);
  EXPECT_EQ(Args(1), (Strings{"three"}));
}

TEST_F(Engine, ElseAfterACompleteStatementIsMismatched) {
  EXPECT_EQ(Type({"if ( 0 )", "cmd: a"}), 1);
  // The "if" ended with its one command, so this "else" has nothing to attach to. The mismatch
  // shows up as a message only; the line still returns 1.
  EXPECT_EQ(Script_Read_Input("else"), 1);
  EXPECT_TRUE(sink_.contains(Level_Thread, "mismatched if/else"));
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(Engine, ACloseBraceWithNothingOpenIsReported) {
  EXPECT_EQ(Script_Read_Input("}"), 1);
  EXPECT_TRUE(sink_.contains(Level_Thread, "mismatched brackets"));
  EXPECT_EQ(Script_Read_Input("cmd: x"), 1);
  EXPECT_EQ(host_.calls.size(), 1u);  // nothing was left open
}

TEST_F(Engine, HelpDropsAnOpenBlock) {
  // Help is acted on at once instead of being stored in the block, and it discards what was open.
  // The "}" that follows is therefore a stray one, and the stored "cmd: 1" is never run.
  EXPECT_EQ(Type({"{", "cmd: 1", "help me"}), 1);
  EXPECT_EQ(host_.help_calls, 1);
  EXPECT_EQ(Script_Read_Input("}"), 1);
  EXPECT_TRUE(sink_.contains(Level_Thread, "mismatched brackets"));
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(Script_Read_Input("? x"), 1);
  EXPECT_EQ(host_.help_calls, 2);
}

TEST_F(Engine, ForRunsItsBodyForEachValueOfItsList) {
  // $L is expanded into its two values within the list, so the loop sees 1, a, b, 3 and runs four
  // times.
  EXPECT_EQ(Type({"$L = a b", "for $i in ( 1 $L 3 )", "echo: $i"}), 1);
  ASSERT_EQ(host_.calls.size(), 4u);
  Strings seen;
  for (const Call& c : host_.calls) seen.push_back(c.args.at(0));
  EXPECT_EQ(seen, (Strings{"1", "a", "b", "3"}));
}

TEST_F(Engine, ForWithoutParenthesesIsASyntaxError) {
  EXPECT_EQ(Script_Read_Input("for $i in 1 2 3"), 1);
  EXPECT_TRUE(sink_.contains(Level_Thread, "Syntax error"));
  EXPECT_FALSE(sink_.contains(Level_Thread, "file:"));  // a typed line has no file
  // The rejected "for" must not stay open, or this line would be stored as its body instead of
  // running at once.
  EXPECT_EQ(Script_Read_Input("echo: x"), 1);
  EXPECT_EQ(host_.calls.size(), 1u);
}

TEST_F(Engine, AFailingCommandEndsItsBlockAndItsLoop) {
  EXPECT_EQ(Type({"{", "cmd: 1", "bad: 2", "cmd: 3"}), 1);
  // Storing the lines succeeds; the failure appears on the line that closes the block, because
  // that is when it runs. The host has seen "cmd: 1" and "bad: 2", and "cmd: 3" is skipped.
  EXPECT_EQ(Script_Read_Input("}"), 0);
  ASSERT_EQ(host_.calls.size(), 2u);
  host_.calls.clear();
  EXPECT_EQ(Type({"for $i in ( 1 2 3 )"}), 1);
  // The body completes the loop and starts it. The failure at the first value ends it, so one call
  // is made instead of three.
  EXPECT_EQ(Script_Read_Input("bad: $i"), 0);
  EXPECT_EQ(host_.calls.size(), 1u);
}

TEST_F(Engine, OtherPiecesOfALineStillRunAfterAFailure) {
  // The two blocks are separate statements of one line: a failure ends its own block, not the
  // line, yet the line as a whole returns 0.
  EXPECT_EQ(Script_Read_Input("{bad: 1}{cmd: 2}"), 0);
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_EQ(host_.calls[1].key, "cmd:");
}

TEST_F(Engine, ALineRunFromInsideACommandLeavesTheRunningStatementAlone) {
  // The handler enters the engine again while the outer block is still running. The inner line
  // must run at once, between the two outer commands, and must not disturb the place from which
  // the block goes on.
  host_.on_call = [](const Call& call) {
    if (call.key == "nest:") (void)Script_Read_Text("echo: inner");
  };
  EXPECT_EQ(Script_Read_Input("{"), 1);
  EXPECT_EQ(Script_Read_Input("nest: x"), 1);
  EXPECT_EQ(Script_Read_Input("echo: after"), 1);
  EXPECT_EQ(Script_Read_Input("}"), 1);
  Strings keys;
  for (const Call& c : host_.calls) keys.push_back(c.key + (c.args.empty() ? "" : " " + c.args[0]));
  EXPECT_EQ(keys, (Strings{"nest: x", "echo: inner", "echo: after"}));
  EXPECT_EQ(Script_Flag_Get() & Script_Flag_Running, 0);
}

TEST_F(Engine, LinesLongerThanTheLimitAreReportedAndNotRun) {
  // "cmd: " takes 5 characters, so this line has exactly Script_Line_Max of them; one more "a" is
  // too many.
  const std::string longest = "cmd: " + std::string(Script_Line_Max - 5, 'a');
  EXPECT_EQ(Script_Read_Input(longest.c_str()), 1);
  EXPECT_EQ(Script_Read_Input((longest + "a").c_str()), 0);
  EXPECT_TRUE(sink_.contains(Level_Thread, "script line too long"));
  std::string grows = "cmd: ";
  // Each "1+" grows from two characters to four with its spaces, so 1,205 characters become 2,405.
  // The limit thus applies to the normalised text as well as to the typed one.
  for (int i = 0; i < 600; ++i) grows += "1+";  // fits, but not once normalised
  EXPECT_EQ(Script_Read_Input(grows.c_str()), 0);
  EXPECT_TRUE(sink_.contains(Level_Thread, "once normalised"));
  EXPECT_EQ(Script_Read_Line("cmd: %s", (longest + "a").c_str()), 0);
  EXPECT_EQ(host_.calls.size(), 1u);
}

TEST_F(Engine, LinesOfMoreThan63StatementsAreReportedAndNotRun) {
  std::string fits;
  // Each "{}" counts as two pieces: 31 pairs and the command make 63, and 32 pairs make 64.
  for (int i = 0; i < 31; ++i) fits += "{}";
  EXPECT_EQ(Script_Read_Input((fits + "cmd: x").c_str()), 1);  // 63 pieces
  EXPECT_EQ(host_.calls.size(), 1u);
  EXPECT_EQ(Script_Read_Input((fits + "{}").c_str()), 0);  // 64
  EXPECT_TRUE(sink_.contains(Level_Thread, "too many statements on one script line"));
  EXPECT_EQ(Script_Read_Input("cmd: y"), 1);
  EXPECT_EQ(host_.calls.size(), 2u);
}

TEST_F(Engine, NestingDeeperThanTheLimitIsRefused) {
  // The results are ignored because the last braces go past the limit and are refused; the message
  // is what counts.
  for (int i = 0; i < Script_Depth_Max + 5; ++i) (void)Script_Read_Input("{");
  EXPECT_TRUE(sink_.contains(Level_Thread, "nested too deeply"));
  EXPECT_EQ(Script_Read_Input("help"), 1);  // drops what is open
  EXPECT_EQ(Script_Read_Input("cmd: x"), 1);
  EXPECT_EQ(host_.calls.size(), 1u);
}

TEST_F(Engine, AScriptFileShowsTheWaitCursorWhileItRuns) {
  // The headless platform keeps a cursor without a display. Any wait count left over is then
  // cleared and a known cursor set, so that its return after the run can be checked.
  ASSERT_EQ(Win_Init("headless"), 1);
  while (Curs_Wait_Count() > 0) Reset_Curs_Wait(nullptr);
  (void)Win_Set_Cursor(Win_Cursor::Cross);
  std::vector<Win_Cursor> shown;
  std::vector<int> waits;
  // The cursor and the count are read inside the command, the one moment at which the script file
  // is known to be running.
  host_.on_call = [&](const Call&) {
    shown.push_back(Win_Get_Cursor());
    waits.push_back(Curs_Wait_Count());
  };
  testkit::Temp_Dir dir;
  EXPECT_EQ(Script_Read_File(dir.write("busy.scp", "cmd: 1\ncmd: 2\n").c_str()), 1);
  EXPECT_EQ(shown, (std::vector<Win_Cursor>{Win_Cursor::Wait, Win_Cursor::Wait}));
  EXPECT_EQ(waits, (std::vector<int>{1, 1}));
  EXPECT_EQ(Win_Get_Cursor(), Win_Cursor::Cross);
  EXPECT_EQ(Curs_Wait_Count(), 0);
  Win_Shutdown();
}

TEST_F(Engine, AScriptFileRunsLineByLineWithFileAndLineInMessages) {
  Access_Create();
  std::vector<int> holds;
  // Each command adds two values, the update hold and the redraw hold, so the three commands that
  // run give six ones.
  host_.on_call = [&holds](const Call&) {
    holds.push_back(Broadcast_State_Get().update_hold);
    holds.push_back(Broadcast_State_Get().redraw_hold);
  };
  testkit::Temp_Dir dir;
  const std::string path = dir.write("state.scp",
                                     "; ---------------------------------------------------------------------\n"
                                     "; --- script file x \n"
                                     "\n"
                                     "cmd: 1\n"
                                     "{\r\n"
                                     "cmd: 2\n"
                                     "}\n"
                                     "cmd: " + std::string(3000, 'z') + "\n"
                                     "}\n"
                                     "cmd: 3");
  // Blanks and quotes around the path are stripped. The file returns 0 because of its bad line,
  // but the lines after that one still run.
  EXPECT_EQ(Script_Read_File(("  \"" + path + "\" ").c_str()), 0);
  Strings seen;
  for (const Call& c : host_.calls) {
    seen.push_back(c.args.at(0));
    EXPECT_TRUE((c.flags & Script_Flag_File) != 0);
  }
  EXPECT_EQ(seen, (Strings{"1", "2", "3"}));
  EXPECT_TRUE(sink_.contains(Level_Thread, "script line too long"));
  EXPECT_TRUE(sink_.contains(Level_Thread, "line:\x01" "8"));
  EXPECT_TRUE(sink_.contains(Level_Thread, "line:\x01" "9"));  // the stray "}"
  EXPECT_TRUE(sink_.contains(Level_Thread, path));
  EXPECT_EQ(Script_Flag_Get() & Script_Flag_File, 0);
  // Updates and redraws were held while the file ran, and released after.
  EXPECT_EQ(holds, (std::vector<int>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Broadcast_State_Get().update_hold, 0);
  EXPECT_EQ(Broadcast_State_Get().redraw_hold, 0);
  Access_Cleanup();
  Broadcast_Reset();
}

// Consecutive "read: image" lines of a script file are one read run: the
// window is served after each of them but the last, and only by the
// outermost run (File Open's, when its lines reach the engine).
std::vector<std::string> Served;
// Notes the count it is given and the file name, which is the second argument of the last command
// the host received. The hook is a plain function and cannot capture locals, so its record lives
// at namespace scope.
void Record_Serve(int done) { Served.push_back(std::to_string(done) + "/" + script_test::The_Host->calls.back().args.at(1)); }

TEST_F(Engine, ConsecutiveReadLinesOfAFileAreOneRunServedBetweenItsFiles) {
  Served.clear();
  Read_Run_Install(&Record_Serve);
  std::vector<bool> active;
  host_.on_call = [&active](const Call&) { active.push_back(Read_Run_Active()); };
  testkit::Temp_Dir dir;
  // The runs are a-b, then c alone, then e-f-g: the echo and the "imaged" line, whose word is not
  // "image", break them. Case, leading blanks, a tab and a trailing comment do not. Nothing is
  // served after b, c or g, since each is the last of its run.
  const std::string path = dir.write("series.scp",
                                     "read: image a\n"
                                     "  READ:\timage b ; the second\n"
                                     "echo: between\n"
                                     "read: image c\n"
                                     "read: imaged d\n"
                                     "read: image e\n"
                                     "read: image f\n"
                                     "read: image g");
  EXPECT_EQ(Script_Read_File(path.c_str()), 1);
  EXPECT_EQ(Served, (Strings{"1/a", "1/e", "2/f"}));
  EXPECT_EQ(active, (std::vector<bool>{true, true, false, true, false, true, true, true}));
  EXPECT_FALSE(Read_Run_Active());

  // Inside an outer run the file's lines serve nothing of their own.
  Served.clear();
  {
    // While this scope is open, the runs in the file are inner ones and leave the serving to it.
    // The first File_Done says that more follows and serves once, with g as the last command; the
    // second says that nothing follows and serves nothing.
    Read_Run_Scope outer;
    EXPECT_EQ(Script_Read_File(path.c_str()), 1);
    EXPECT_TRUE(Served.empty());
    outer.File_Done(true);
    outer.File_Done(false);
  }
  EXPECT_EQ(Served, (Strings{"1/g"}));
  // The hook is global, so it is removed before other tests read files.
  Read_Run_Install(nullptr);
}

TEST_F(Engine, AMissingFileIsReported) {
  EXPECT_EQ(Script_Read_File("/nonexistent/dir/startup.scp"), 0);
  EXPECT_TRUE(sink_.contains(Level_Thread, "Unable to open file !"));
  EXPECT_TRUE(sink_.contains(Level_Thread, "No such file"));
}

TEST_F(Engine, SavingGoesThroughTheHostWriter) {
  // Before a writer is set, saving fails; after that, the writer's own result is returned.
  EXPECT_EQ(Script_Save_File("/tmp/x.scp"), 0);
  Fct_Script_Dispatch_Save = [](const char* path) { return std::string(path) == "/tmp/x.scp" ? 1 : 0; };
  EXPECT_EQ(Script_Save_File("/tmp/x.scp"), 1);
}

TEST_F(Engine, WithoutADispatcherCommandsSucceedQuietly) {
  Fct_Script_Dispatch = nullptr;
  EXPECT_EQ(Script_Read_Input("cmd: x"), 1);
}

}  // namespace
