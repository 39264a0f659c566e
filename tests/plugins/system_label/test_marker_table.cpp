// The marker table module: start colours spread over the hues, the
// "Marker:" lines and the state script.
#include <filesystem>
#include <fstream>

#include "core/services/script_engine.h"
#include "tests/plugins/system_label/label_world.h"

namespace Marker_Table_label_test {
using namespace label_test;  // the folder's fixture
namespace {

// Same pattern as for the label table: a new world for each test, lines in through Line or Parse,
// results read back by variable name. Colours are single 32-bit words with red in the low byte.
class Marker_Table : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    Start_World();
  }
  std::uint16_t U16(const char* name) { return *Var<std::uint16_t>(name); }
  std::uint32_t Colour(int i) { return Array<std::uint32_t>("$MARKER_COLOR")[i]; }
  // Null when the marker has no text, which is not the state at the start: there each marker has a
  // "Ref-" text.
  const char* Name_Of(int i) { return Array<char*>("$MARKER_LABEL")[i]; }
};

TEST_F(Marker_Table, StartTables) {
  EXPECT_STREQ(Module("Marker")->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  const struct {
    const char* name;
    Var_Type type;
    int count;
  } vars[] = {
      {"$MARKER_COLOR", 0xC040, 32}, {"$MARKER_SIZE", 0x0080, 1},    {"$MARKER_LIST", 0xC022, 32},
      {"$MARKER_LABEL", 0x5000, 32}, {"$MARKER_ENABLE", 0xC010, 32}, {"$MARKER_MAX", 0x8022, 1},
      {"$MARKER_NB", 0x8020, 1},     {"$MARKER_CUR", 0x8020, 1},
  };
  // The tables report the 32 markers in use, while their storage holds $MARKER_MAX, 64, so index
  // 63 can be read below.
  for (const auto& v : vars) {
    int count = -1;
    Var_Type type = 0;
    ASSERT_NE(Fct_Variable_Get(v.name, &count, &type, nullptr, 1), nullptr) << v.name;
    EXPECT_EQ(type, v.type) << v.name;
    EXPECT_EQ(count, v.count) << v.name;
  }
  EXPECT_EQ(U16("$MARKER_MAX"), 64);
  EXPECT_EQ(*Var<float>("$MARKER_SIZE"), 10.0f);
  // Hue index ((i / 8) + i * 8) mod 64: marker 0 red, 1 hue 8/64, 2 hue
  // 16/64, 8 hue 1/64; full saturation, lightness 0.5, red in the low byte.
  EXPECT_EQ(Colour(0), 0x0000FFu);
  // Hue 8/64 is 45 degrees: red is full and green is 0.75 * 255 = 191, or 0xBF. Marker 8 has index
  // (1 + 64) mod 64 = 1, so green is 6/64 * 255 = 23.9, cut to 0x17.
  EXPECT_EQ(Colour(1), 0x00BFFFu);
  EXPECT_EQ(Colour(2), 0x00FF7Fu);
  EXPECT_EQ(Colour(8), 0x0017FFu);
  // The number is padded on the right to two places, so one-digit markers end in a blank.
  EXPECT_STREQ(Name_Of(0), "Ref-0 ");
  EXPECT_STREQ(Name_Of(63), "Ref-63");
  // List entries count from 1: entry i holds i + 1.
  EXPECT_EQ(Array<std::uint16_t>("$MARKER_LIST")[0], 1);
  EXPECT_EQ(Array<std::uint16_t>("$MARKER_LIST")[63], 64);
}

TEST_F(Marker_Table, NumberAndCurrentAreKeptInRange) {
  const struct {
    const char* line;
    const char* var;
    int value;
  } cases[] = {
      {"Marker: number 33", "$MARKER_NB", 32},   {"Marker: number 100", "$MARKER_NB", 64},
      {"Marker: number 4", "$MARKER_NB", 16},    {"Marker: number 32", "$MARKER_NB", 32},
      {"Marker: current 50", "$MARKER_CUR", 31}, {"Marker: current 0", "$MARKER_CUR", 0},
  };
  // Rows build on each other: "current 50" becomes 31 because the row before it set 32 markers.
  // Counts are held between 16 and 64.
  for (const auto& c : cases) {
    EXPECT_EQ(Line(c.line), 1) << c.line;
    EXPECT_EQ(U16(c.var), c.value) << c.line;
  }
  EXPECT_EQ(Line("Marker: size 2.5"), 1);
  EXPECT_EQ(*Var<float>("$MARKER_SIZE"), 2.5f);
}

TEST_F(Marker_Table, HelpWrongCountsAndDelete) {
  EXPECT_EQ(Parse("Marker", {"help"}), 0);
  EXPECT_TRUE(Said(Level_Thread,
                   "\xF1\x03" "------ Marker -------------"));
  EXPECT_TRUE(Said(Level_Thread,
                   "\x01" "Marker: " "\x01" "current " "\x02" "value (0<=value<=32)"));
  // The list is a temporary, but the range-for keeps it alive until the loop ends.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"size"}, {"3", "color", "1"}, {"3", "label"}, {"number", "1", "2"}}) {
    sink_.clear();
    EXPECT_EQ(Parse("Marker", args), 1) << args[0];
    EXPECT_TRUE(Said(Level_Warning, "bad number of arguments") || Said(Level_Thread, "bad number of arguments"));
  }
  EXPECT_EQ(Parse("Marker", {"3", "bogus"}), 0);
  EXPECT_EQ(Parse("Marker", {"3"}), 0);
  EXPECT_EQ(Line("Marker: 3 delete"), 1);
  EXPECT_STREQ(Name_Of(3), "Ref-3 ");
  // Deleting a marker that still has its start values leaves its start text in place and gives the
  // state script nothing to save.
  EXPECT_EQ(Module("Marker")->Script_Save(nullptr), -1);
}

TEST_F(Marker_Table, StateScriptRestoresWhatChanged) {
  std::string text;
  EXPECT_EQ(Saved("Marker", &text), -1);
  EXPECT_EQ(text, "");
  // No line sets the current marker, so "cur" is marker 0. "Ref-6*" would also fit markers 60 to
  // 63, but only 32 are in use, so marker 6 alone changes.
  for (const char* line : {"Marker: 3 label Apex", "Marker: 4 label \"\"", "Marker: cur color 1 2 3",
                           "Marker: size 12.5", "Marker: \"Ref-6*\" label \"Left atrium\""})
    EXPECT_EQ(Line(line), 1) << line;
  EXPECT_EQ(Name_Of(4), nullptr);
  ASSERT_EQ(Saved("Marker", &text), 1);
  // Marker 4 lost its start text, which is a change too, so it is saved as an empty label. Unlike
  // the label table, texts are quoted here even without a blank, and the size has two decimals.
  EXPECT_EQ(text,
            "Marker: size 12.50\n" "Marker: 3 label \"Apex\"\n" "Marker: 4 label \"\"\n"
            "Marker: 6 label \"Left atrium\"\n" "Marker: 0 color 1 2 3\n");

  ASSERT_EQ(Module("Marker")->Exit(), 1);
  ASSERT_EQ(Module("Marker")->Init(), 1);
  // The start state has to be back before the replay, or the comparison at the end would prove
  // nothing.
  EXPECT_EQ(Module("Marker")->Script_Save(nullptr), -1);
  const std::filesystem::path script = tree_.path() / "state.txt";
  std::ofstream(script) << text;
  EXPECT_EQ(Script_Read_File(script.c_str()), 1);
  std::string again;
  EXPECT_EQ(Saved("Marker", &again), 1);
  EXPECT_EQ(again, text);
}

}  // namespace
}  // namespace Marker_Table_label_test
