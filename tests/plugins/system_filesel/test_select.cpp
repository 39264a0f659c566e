// The selection module: frames selected by name in the current window, and
// the grey-level range of the selected frames its update hands out.
#include "core/model/flag_words.h"
#include "tests/plugins/system_filesel/filesel_world.h"

namespace Select_filesel_test {
using namespace filesel_test;  // the folder's fixture
namespace {

// Fixture for the selection tests. Start_World is left to each test, because some need the current
// window and others need to run without it.
class Select_Module : public World {
 protected:
  // Asks for the bit of the node itself as window_ sees it, so a selected child or parent does not
  // count.
  bool Selected(Vorlan_2D* node) { return node->Flag_Get_Bit(FLAG_MODE_SELF, &window_, FLAG_SELECTED) != 0; }
  int Update(std::uint64_t word) { return Module("select")->Update_A(word); }
  // Inside this class the name hides the variable type constant Var_Float.
  float Var_Float(const char* name) { return *Var<float>(name); }
};

TEST_F(Select_Module, SetOnOffAndToggleInTheCurrentWindow) {
  Start_World(true);
  Open("/data/a.dcm", {Record(0, 100, 0, 0, 3)});
  ASSERT_EQ(Database_2D_Tree_Generate(), 1);
  const std::vector<Vorlan_2D_Frame*> frames = Frames();
  ASSERT_EQ(frames.size(), 3u);
  // Clears the bit over the whole tree first, so that the frame switched on next is the only
  // selected one when toggle runs.
  Root()->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, nullptr, FLAG_SELECTED);

  frames[0]->Flag_Set_On(FLAG_MODE_SELF, &window_, FLAG_SELECTED);
  // Toggle works frame by frame: the first goes from on to off, the other two from off to on.
  EXPECT_EQ(Line("Select: * set toggle"), 1);
  EXPECT_FALSE(Selected(frames[0]));
  EXPECT_TRUE(Selected(frames[1]));
  EXPECT_TRUE(Selected(frames[2]));
  EXPECT_TRUE(Selected(Root()));  // selecting marks the parents

  EXPECT_EQ(Line("Select: * SET Off"), 1);
  for (Vorlan_2D_Frame* frame : frames) EXPECT_FALSE(Selected(frame));
  EXPECT_TRUE(Selected(Root()));  // deselecting touches the frame alone

  EXPECT_EQ(Line("Select: 2 set on"), 1);
  EXPECT_TRUE(Selected(frames[1]));
  EXPECT_FALSE(Selected(frames[0]));
  // Frame 1 is on and frame 2 is off at this point. An unknown word taken as on, off or toggle
  // would change at least one of them.
  EXPECT_EQ(Line("Select: * set maybe"), 1);  // matched, changed nothing
  EXPECT_TRUE(Selected(frames[1]));
  EXPECT_FALSE(Selected(frames[2]));
}

// No file is opened here, so even the well-formed "* set on" matches no frame and answers 0. The
// complaint about the number of arguments appears only once the second word is "set"; other words
// are passed over without an error.
TEST_F(Select_Module, LinesThatAreNotItsOwnAnswerZero) {
  Start_World(true);
  struct Case {
    std::vector<std::string> args;
    const char* said;  // at level 6, or NULL for nothing
  };
  const Case cases[] = {
      {{}, "------ Selection commands -------------"},
      {{"help"}, "\x01- \x02\"t_frame\"\x01 is a template for the frame names"},
      {{"?"}, "Set (on|off|toggle)"},
      {{"*"}, nullptr},
      {{"tree", "Study"}, nullptr},  // a "Selector:" line goes on
      {{"*", "set"}, "bad number of arguments"},
      {{"*", "set", "on", "now"}, "bad number of arguments"},
      {{"*", "set", "on"}, nullptr},  // no frame at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    sink_.clear();
    EXPECT_EQ(Parse("select", c.args), 0);
    if (c.said != nullptr) {
      EXPECT_TRUE(Said(Level_Thread, c.said));
    } else {
      EXPECT_FALSE(Said(Level_Thread, "ERROR"));
    }
  }
}

TEST_F(Select_Module, VariablesAreToldApartByOneLetter) {
  Start_World(false);
  Module_Functions* m = Module("select");
  struct Case {
    const char* name;
    Var_Type type;  // 0: not ours
  };
  // The refused names are shortened or misspelt forms of the real ones, so a lookup that compares
  // only a part of the name would fail here.
  const Case cases[] = {
      {"$SELECT_FRM_NB", 0x8022}, {"$SELECT_GLI_MIN", 0x0080}, {"$SELECT_GLI_MAX", 0x0080},
      {"$SELECT_GLI_MX", 0},      {"$SELECT_FRM", 0},          {"$SELECT", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Var_Type type = 0;
    int count = 0;
    void* storage = m->Variable_Get(c.name, &count, &type, nullptr);
    EXPECT_EQ(storage != nullptr, c.type != 0);
    if (storage != nullptr) {
      EXPECT_EQ(type, c.type);
    }
  }
  // The mask joins 0x1000000 and 0x100, the bits that the Update tests below send.
  EXPECT_EQ(m->Update_Register(), 0x1000100u);
}

struct Range_Case {
  const char* why;
  float lo[2], hi[2];  // grey range of two frames
  int centre, width;   // their display window (0: the grey range)
  float min, max;      // $SELECT_GLI_MIN / _MAX
  float black, white;  // the colour scheme afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Range_Case. Without it a failing case would be printed as raw bytes.
void PrintTo(const Range_Case& c, std::ostream* os) { *os << c.why; }

class Grey_Range : public Select_Module, public ::testing::WithParamInterface<Range_Case> {};

// The third file spans -30000 to 30000 and stays unselected. If it were counted, both limits would
// be far off in each row.
TEST_P(Grey_Range, OfTheSelectedFramesOfTheCurrentWindow) {
  const Range_Case& c = GetParam();
  Start_World(true);
  Open("/data/a.dcm", {Record(c.lo[0], c.hi[0], c.centre, c.width)});
  Open("/data/b.dcm", {Record(c.lo[1], c.hi[1], c.centre, c.width)});
  Open("/data/c.dcm", {Record(-30000, 30000)});  // shown, but not selected
  ASSERT_EQ(Database_2D_Tree_Generate(), 1);
  ASSERT_EQ(Line("Select: * set off"), 1);
  ASSERT_EQ(Line("Select: \"a*\" set on"), 1);  // unquoted, a* would be two words
  ASSERT_EQ(Line("Select: \"b*\" set on"), 1);

  EXPECT_EQ(Update(0x1000000), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$SELECT_FRM_NB"), 2);
  EXPECT_FLOAT_EQ(Var_Float("$SELECT_GLI_MIN"), c.min);
  EXPECT_FLOAT_EQ(Var_Float("$SELECT_GLI_MAX"), c.max);
  EXPECT_FLOAT_EQ(Var_Float("$COLOR_VAL_MIN"), c.black);
  EXPECT_FLOAT_EQ(Var_Float("$COLOR_VAL_MAX"), c.white);
}

// Row by row: 0 to 200 fits in 0 to 255 and becomes that. -50 to 100 is 150 wide, so 75 is added
// on both sides, giving -125 to 175. -1024 to 3071 is kept, and the scheme goes to 40 - 400 = -360
// and 40 + 400 = 440. A width of -10 is no usable window, so the scheme stays. Test names are
// built from the index because GoogleTest allows no spaces in them.
INSTANTIATE_TEST_SUITE_P(
    Cases, Grey_Range,
    ::testing::Values(
        Range_Case{"8-bit frames show as 0 .. 255", {0, 20}, {120, 200}, 0, 0, 0, 255, -1024, 4096},
        Range_Case{"narrow signed range widened by half its width", {-50, 0}, {40, 100}, 0, 0, -125, 175, -1024,
                   4096},
        Range_Case{"CT range kept, scheme to the display window", {-1024, -1000}, {3071, 2000}, 40, 400, -1024,
                   3071, -360, 440},
        Range_Case{"wide range with an empty display range leaves the scheme", {0, 0}, {1000, 1000}, 5, -10, 0,
                   1000, -1024, 4096}),
    [](const ::testing::TestParamInfo<Range_Case>& info) { return "case" + std::to_string(info.index); });

TEST_F(Select_Module, NoFrameGivesZeroTo256) {
  Start_World(true);
  *Var<float>("$SELECT_GLI_MIN") = 7;
  // The minimum was set to 7 beforehand, so reading 0 below proves that the update wrote it.
  EXPECT_EQ(Update(0x102), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$SELECT_FRM_NB"), 0);
  EXPECT_FLOAT_EQ(Var_Float("$SELECT_GLI_MIN"), 0);
  EXPECT_FLOAT_EQ(Var_Float("$SELECT_GLI_MAX"), 256);
}

TEST_F(Select_Module, UpdateComputesOnlyForItsBits) {
  Start_World(true);
  // 0x100 and 0x2 do nothing alone, while 0x102 in the test above computes, so the two are needed
  // together. The 7 is put back before each word, and the answer is 1 even when nothing is
  // computed.
  for (std::uint64_t word : {0x0ull, 0x100ull, 0x2ull, 0x2000000ull}) {
    *Var<float>("$SELECT_GLI_MAX") = 7;
    EXPECT_EQ(Update(word), 1);
    EXPECT_FLOAT_EQ(Var_Float("$SELECT_GLI_MAX"), 7) << std::hex << word;
  }
}

TEST_F(Select_Module, UpdateWithoutAWindowVariableAnswersZero) {
  Start_World(false);
  EXPECT_EQ(Update(0x1000000), 0);
  // The lack of a window matters only when the range has to be computed; a word that asks for no
  // computing still answers 1.
  EXPECT_EQ(Update(0x100), 1);
}

}  // namespace
}  // namespace Select_filesel_test
