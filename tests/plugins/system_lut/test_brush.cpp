// The brush module: the size table and masks it starts with, "Brush:" lines,
// the brush callback's limits, its saved line and its default keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/services/script_engine.h"
#include "host/input/input_routing.h"
#include "tests/plugins/system_lut/colour_world.h"

namespace {

// Fixture for the brush module: a test calls Start_Brush first, drives the module by script lines
// or by direct Parse calls, and then reads the effect back from the module's variables.
class Brush : public colour_test::Colour_World {
 protected:
  // Has to return void, because ASSERT_NE leaves a function by a plain return. module_ stays null
  // until this has run.
  void Start_Brush(bool with_keys = false) {
    if (with_keys)
      Start_Modules({"system_paintbrush", "system_hotkeys"});
    else
      Start_Modules({"system_paintbrush"});
    module_ = Module("brush");
    ASSERT_NE(module_, nullptr);
  }
  // Zero-based, while script lines count from one: "current 4" reads back here as 3.
  std::uint16_t Cur() { return *Var<std::uint16_t>("$BRUSH_CUR"); }
  std::uint16_t Nb() { return *Var<std::uint16_t>("$BRUSH_NB"); }
  // Closes the file before reading it, so that buffered output has reached it. brush.scp stays in
  // the test tree, where the read-back test loads it again. Call it only with a moved brush, as it
  // expects Script_Save to return 1.
  std::string Saved() {
    const std::string path = (tree_.path() / "brush.scp").string();
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(module_->Script_Save(f), 1);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  Module_Functions* module_ = nullptr;
};

TEST_F(Brush, StartsWithItsTablesAndMasks) {
  Start_Brush();
  EXPECT_STREQ(module_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_EQ(module_->Sort, nullptr);
  EXPECT_STREQ(module_->Script_Register(), "Brush");
  const struct {
    const char* name;
    int type, count;
  } vars[] = {
      {"$BRUSH_CUR", 0x8020, 1},    {"$BRUSH_SIZE", 0xC020, 6}, {"$BRUSH_BIG", 0x8020, 1}, {"$BRUSH_MAX", 0x8022, 1},
      {"$BRUSH_RADIUS", 0x8022, 1}, {"$BRUSH_LIST", 0xC022, 6}, {"$BRUSH_NB", 0x8020, 1},  {"$BRUSH_PT", 0x6001, 6},
  };
  // Type leaves out the system bit 0x0008, so the table lists the types without it.
  for (const auto& v : vars) {
    EXPECT_EQ(Type(v.name), v.type) << v.name;
    EXPECT_EQ(Count(v.name), v.count) << v.name;
  }
  EXPECT_NE(Callback("$BRUSH_CUR"), nullptr);
  EXPECT_EQ(Callback("$BRUSH_BIG"), nullptr);
  EXPECT_EQ(*Var<std::uint16_t>("$BRUSH_BIG"), 15);
  EXPECT_EQ(*Var<std::uint16_t>("$BRUSH_RADIUS"), 50);
  // Sizes i * 9 / 5 + 1 for the six brushes, i * 29 / 7 + 1 for the spares.
  const std::uint16_t sizes[8] = {1, 2, 4, 6, 8, 10, 25, 30};
  // The variable holds a pointer to the table, not the table itself, hence the extra dereference
  // here and for the list and the masks.
  const std::uint16_t* size = *Var<std::uint16_t*>("$BRUSH_SIZE");
  const std::uint16_t* list = *Var<std::uint16_t*>("$BRUSH_LIST");
  std::uint8_t** const* masks = *Var<std::uint8_t** const*>("$BRUSH_PT");
  // Runs to 8, past the reported count of 6, because the two spare brushes must be ready when
  // $BRUSH_NB is raised.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(size[i], sizes[i]) << i;
    EXPECT_EQ(list[i], i + 1) << i;
    ASSERT_NE(masks[i], nullptr) << i;
    // The bytes are unsigned, so their sum is 0 only if both the left and the right edge of the
    // row are clear.
    for (int row : {0, 50, 100}) EXPECT_EQ(masks[i][row][0] + masks[i][row][100], 0) << i << " " << row;
  }
}

TEST_F(Brush, CurrentLinesPickOneBasedBrushesWithinTheCount) {
  Start_Brush();
  const struct {
    const char* line;
    int cur;
  } cases[] = {{"Brush: current 4", 3}, {"brush: CUR 2", 1}, {"Brush: current 9", 5}, {"Brush: current 1", 0}};
  // Each expected index differs from the one before it, so a line without effect fails. The 9 is
  // limited to the sixth brush, index 5.
  for (const auto& c : cases) {
    EXPECT_EQ(Line(c.line), 1) << c.line;
    EXPECT_EQ(Cur(), c.cur) << c.line;
  }
  // A wrong count shows the usage, counts as handled and changes nothing.
  ASSERT_EQ(Line("Brush: current 3"), 1);
  for (const std::vector<const char*>& words : {std::vector<const char*>{"current"}, {"current", "2", "5"}}) {
    sink_.clear();
    EXPECT_EQ(Parse(module_, words), 1);
    EXPECT_TRUE(Said(Level_Thread, "bad number of arguments"));
    // The literals are split because a hex escape takes in every hex digit after it: the B of
    // "Brush" would become part of \x01.
    EXPECT_TRUE(Said(Level_Thread, "\x01" "Brush: " "\x01" "current " "\x02" "value"));
    EXPECT_EQ(Cur(), 2);
  }
  // An unknown word gives 0, unlike a known word with a wrong count.
  EXPECT_EQ(Parse(module_, {"size", "2"}), 0);
}

TEST_F(Brush, CallbackKeepsCountAndCurrentInRange) {
  Start_Brush();
  // Starts on the last brush: raising the count leaves index 5 alone, while lowering it to 3 must
  // pull the index down to 2.
  ASSERT_EQ(Line("Brush: current 6"), 1);
  EXPECT_EQ(Line("$BRUSH_NB = 12"), 1);
  EXPECT_EQ(Nb(), 8);
  EXPECT_EQ(Cur(), 5);
  EXPECT_EQ(Line("$BRUSH_NB = 3"), 1);
  EXPECT_EQ(Cur(), 2);
  // No brushes at all would leave no valid current brush.
  EXPECT_EQ(Line("$BRUSH_NB = 0"), 1);
  EXPECT_EQ(Nb(), 1);
  EXPECT_EQ(Cur(), 0);
}

TEST_F(Brush, HelpOnlyForTheWholeWord) {
  Start_Brush();
  for (const std::vector<const char*>& words : {std::vector<const char*>{}, {"help"}, {"?"}}) {
    sink_.clear();
    EXPECT_EQ(Parse(module_, words), 0);
    EXPECT_TRUE(Said(Level_Thread, "\xF1\x03" "------ Brush commands -------------"));
    EXPECT_TRUE(Said(Level_Thread, "\x01" "Brush: " "\x01" "current " "\x02" "value (1<=value<=6)"));
  }
  sink_.clear();
  EXPECT_EQ(Parse(module_, {"hel"}), 0);
  EXPECT_FALSE(Said(Level_Thread, "Brush commands"));
}

TEST_F(Brush, SavesTheCurrentBrushOnlyWhenMovedAndReadsItBack) {
  Start_Brush();
  // -1 means there is nothing to save. With a null file the call only answers whether there is, so
  // it returns 1 once the brush has moved.
  EXPECT_EQ(module_->Script_Save(nullptr), -1);
  ASSERT_EQ(Line("Brush: current 4"), 1);
  EXPECT_EQ(module_->Script_Save(nullptr), 1);
  EXPECT_EQ(Saved(),
            "; --- Define the curren brush ---\n"
            "; brush: current value (0<=value<$BRUSH_NB) (default=0)\n"
            "brush: current 4\n"
            "\n");
  const std::string path = (tree_.path() / "brush.scp").string();
  // Back to the first brush, so that the 3 expected at the end can come only from the file.
  ASSERT_EQ(Line("Brush: current 1"), 1);
  EXPECT_EQ(module_->Script_Save(nullptr), -1);
  (void)Script_Read_File(path.c_str());
  EXPECT_EQ(Cur(), 3);
}

TEST_F(Brush, FunctionKeysPickTheFirstSixBrushes) {
  Start_Brush(true);
  // Key codes rise by one per function key, so the loop covers F5 to F10 (0x879).
  const int F5 = 0x874;
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Main_Key_Code(F5 + i), 0) << i;
    EXPECT_EQ(Cur(), i) << i;
  }
}

}  // namespace
