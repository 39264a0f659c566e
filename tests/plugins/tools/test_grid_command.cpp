// The pixel grid tool's "Grid:" command, its variables and the lines it
// saves, read back through the script engine.
#include <gtest/gtest.h>

#include "tests/plugins/tools/tool_2d_world.h"

namespace {

// Exercises the pixel grid tool both through whole script lines and by direct calls on its
// function table. The three accessors read the published variables, which carry the effect of one
// line into the next within a test. The saving test closes the loop: it stores changed settings as
// text, goes back to the defaults and replays that text through the script engine.
class Grid_Command : public tool_test::Tool_2D_World {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    Start_Tools({"tool_raster2d"});
    grid_ = Find("2D Pixel Grid");
    ASSERT_NE(grid_, nullptr);
  }
  std::uint8_t On() { return *Var<std::uint8_t>("$GRID_ON"); }
  std::uint8_t Min() { return *Var<std::uint8_t>("$GRID_MIN"); }
  std::uint32_t Color() { return *Var<std::uint32_t>("$GRID_COLOR"); }
  Module_Functions* grid_ = nullptr;
};

TEST_F(Grid_Command, RegistrationAndVariables) {
  EXPECT_STREQ(grid_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_STREQ(grid_->Script_Register(), "Grid");
  EXPECT_EQ(grid_->Update_Register(), 0x1000000000000400ull);
  std::uint16_t counters[8] = {0, 0, 0, 5, 0, 0, 0, 0};
  EXPECT_EQ(grid_->Callback_Get_ID(counters), 8);
  char** names = nullptr;
  ASSERT_EQ(grid_->Variable_Register(&names), 3);
  const char* const expected[] = {"$GRID_ON", "$GRID_MIN", "$GRID_COLOR"};
  const Var_Type types[] = {0x8010, 0x8010, 0x800};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(names[i], expected[i]);
    Var_Type type = 0;
    Var_Callback callback = nullptr;
    EXPECT_NE(grid_->Variable_Get(expected[i], nullptr, &type, &callback), nullptr);
    EXPECT_EQ(type, types[i]);
    // Only the first variable, $GRID_ON, has a callback; the other two can be assigned without one
    // being run.
    EXPECT_EQ(callback != nullptr, i == 0) << expected[i];
  }
  // This name differs from $GRID_ON in its last letter only, so a lookup that compared just a
  // prefix would wrongly answer it.
  EXPECT_EQ(grid_->Variable_Get("$GRID_OX", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(On(), 0);
  EXPECT_EQ(Min(), 5);
  // Red is the low byte and blue the high one, so 0xFF0000 is pure blue, the same colour as "Grid:
  // color 0 0 255".
  EXPECT_EQ(Color(), 0xFF0000u);
}

// A script line, its expected result and the state of all three variables after it, so a line that
// disturbs a variable it should not touch is caught too.
struct Grid_Case {
  const char* line;
  int result;
  std::uint8_t on, min;
  std::uint32_t color;
  const char* why;
};

TEST_F(Grid_Command, LinesSetTheVariables) {
  // The rows share one tool and run in order, so each expects what the earlier ones left; moving a
  // row changes the values after it. The colour 300 -5 12 becomes 255, 0, 12, stored as 0x0C00FF.
  // The minimum 261 is 256 + 5, so 5 remains.
  const Grid_Case cases[] = {
      {"Grid: color 300 -5 12", 1, 0, 5, 0x0C00FFu, "each component clamped to 0..255"},
      {"Grid: min 261", 1, 0, 5, 0x0C00FFu, "only the low 8 bits stay"},
      {"Grid: min 9", 1, 0, 9, 0x0C00FFu, "a plain minimum"},
      {"Grid: on toggle", 1, 1, 9, 0x0C00FFu, "toggle from off"},
      {"Grid: on toggle", 1, 0, 9, 0x0C00FFu, "toggle again restores"},
      {"Grid: On on", 1, 1, 9, 0x0C00FFu, "on, any case of the word"},
      {"Grid: on off", 1, 0, 9, 0x0C00FFu, "off"},
      {"Grid: min 3 4", 1, 0, 9, 0x0C00FFu, "a wrong count is handled but changes nothing"},
  };
  for (const Grid_Case& c : cases) {
    EXPECT_EQ(Line(c.line), c.result) << c.why;
    EXPECT_EQ(On(), c.on) << c.why;
    EXPECT_EQ(Min(), c.min) << c.why;
    EXPECT_EQ(Color(), c.color) << c.why;
  }
  // The last row returned 1 although it changed nothing; this warning is how the wrong count
  // shows.
  EXPECT_TRUE(Said(Level_Warning, "line not run (wrong number of arguments)"));
}

TEST_F(Grid_Command, ToggleOfAnAssignedTwoSwitchesOff) {
  // Any nonzero value counts as on, so toggling 2 must give 0. Flipping only the lowest bit would
  // give 3.
  ASSERT_EQ(Line("$GRID_ON = 2"), 1);
  EXPECT_EQ(Line("Grid: on toggle"), 1);
  EXPECT_EQ(On(), 0);
}

TEST_F(Grid_Command, HelpAndUnknownWordsAreNotHandled) {
  char help[] = "help", hel[] = "hel", q[] = "?", Help[] = "Help", other[] = "width";
  for (char* word : {help, hel, q, Help, other}) {
    // The parser is called directly with writable words, and 0 is expected for the help words and
    // the unknown word alike.
    char* args[] = {word};
    EXPECT_EQ(grid_->Script_Parse(1, args), 0) << word;
  }
  // With a count of 0 the argument array may be null.
  EXPECT_EQ(grid_->Script_Parse(0, nullptr), 0);
  EXPECT_TRUE(Said(6, "------ Grid -------------"));
}

TEST_F(Grid_Command, SavedLinesReadBack) {
  int result = 0;
  EXPECT_EQ(Saved(grid_, &result), "");
  EXPECT_EQ(result, -1);
  EXPECT_EQ(grid_->Script_Save(nullptr), -1);
  ASSERT_EQ(Line("Grid: on on"), 1);
  ASSERT_EQ(Line("Grid: min 7"), 1);
  ASSERT_EQ(Line("Grid: color 10 20 30"), 1);
  const std::string text = Saved(grid_, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(text,
            "; --- Define the Pixel Grid Overlay ---\n; Grid: On (on|off), default=off)\nGrid: On on\n\n"
            "; --- Define the Pixel Grid minimum scale ---\n; Grid: Min value, (default=5)\nGrid: min 7\n\n"
            "; --- Define the Pixel Grid color ---\n; Grid: Color r g b\nGrid: color 10 20 30\n\n");
  // Putting all three settings back to their defaults leaves nothing to save, which also makes the
  // replay below start from a clean state.
  ASSERT_EQ(Line("Grid: on off"), 1);
  ASSERT_EQ(Line("Grid: min 5"), 1);
  ASSERT_EQ(Line("Grid: color 0 0 255"), 1);
  EXPECT_EQ(grid_->Script_Save(nullptr), -1);
  // Only the command lines of the saved text are run; blank lines and ";" comments are skipped.
  // Saving again must then give the same text, character for character.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != ';') {
      ASSERT_EQ(Line(line), 1) << line;
    }
  EXPECT_EQ(Saved(grid_, &result), text);
}

}  // namespace
