// The label table module: its start tables, the "Tag:" lines that change
// them, the state script that restores them, and its default keys.
#include <filesystem>
#include <fstream>

#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "host/input/input_routing.h"
#include "tests/plugins/system_label/label_world.h"

namespace Label_Table_label_test {
using namespace label_test;  // the folder's fixture
namespace {

// Each test gets a freshly started world, sends "Tag:" lines through Line, or an argument list
// through Parse, and then reads the module's variables by name. The helpers look the variable up
// again on each call, so a check made after a line sees the table as that line left it.
class Label_Table : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    Start_World();
  }
  std::uint16_t U16(const char* name) { return *Var<std::uint16_t>(name); }
  // The pointer is null for a label that has no text, so tests of a missing text compare with
  // nullptr and not with an empty string.
  const char* Name_Of(int tag) { return Array<char*>("$TAG_LABEL")[tag]; }
};

TEST_F(Label_Table, StartTablesFollowTheColourRuleAndMaterialDefaults) {
  EXPECT_STREQ(Module("Tag")->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_STREQ(Module("Tag")->Script_Register(), "Tag");
  // The count the module reports for the per-label colour tables is $TAG_NB, 10 at the start, not
  // their full length. The storage goes up to $TAG_MAX, 256 entries, which is why the checks
  // further down can index label 255.
  const struct {
    const char* name;
    Var_Type type;
    int count;
  } vars[] = {
      {"$TAG_RED", 0xC020, 10},      {"$TAG_ALPHA", 0x4080, 10},   {"$TAG_LABEL", 0x5000, 10},
      {"$TAG_SELECT", 0xC010, 10},   {"$TAG_MAX", 0x8022, 1},      {"$TAG_NB", 0x8020, 1},
      {"$TAG_MIX", 0x0080, 1},       {"$TAG_AUTOSAVE", 0x8020, 1}, {"$TAG_DIFFUSE", 0xC040, 1},
      {"$TAG_SHININESS", 0xC010, 1},
  };
  for (const auto& v : vars) {
    // Both start with values that no row expects, so a lookup that leaves them unset fails the
    // comparison.
    int count = -1;
    Var_Type type = 0;
    ASSERT_NE(Fct_Variable_Get(v.name, &count, &type, nullptr, 1), nullptr) << v.name;
    EXPECT_EQ(type, v.type) << v.name;
    EXPECT_EQ(count, v.count) << v.name;
  }
  EXPECT_EQ(U16("$TAG_MAX"), 256);
  EXPECT_EQ(U16("$TAG_NB"), 10);
  EXPECT_EQ(U16("$TAG_CUR"), 0);
  EXPECT_EQ(*Var<float>("$TAG_MIX"), 0.5f);

  // First matching bit in the order 0x20, 0x08, 0x02, 0x10, 0x04, 0x01, 0x40.
  const struct {
    int tag;
    std::uint16_t r, g, b;
  } colours[] = {
      {0, 0, 0, 0},
      {1, 65535, 0xA0A0, 0x7070},
      {2, 0, 65535, 65535},
      {3, 0, 65535, 65535},
      {5, 0, 65535, 0},
      {8, 65535, 0, 65535},
      {16, 65535, 0, 0},
      {24, 65535, 0, 65535},
      {48, 65535, 65535, 65535},
      {64, 0x7F7F, 0x7F7F, 0x7F7F},
      {128, 0, 0, 0},
      {255, 65535, 65535, 65535},
  };
  // The first bit found decides alone. Label 24 is 0x18 and holds 0x08 and 0x10; 0x08 comes
  // earlier in the order, so 24 has the magenta of 8 and not the red of 16. Label 3 takes cyan
  // from 0x02 before 0x01 is looked at, and 128 holds none of the listed bits and stays black.
  for (const auto& c : colours) {
    EXPECT_EQ(Array<std::uint16_t>("$TAG_RED")[c.tag], c.r) << c.tag;
    EXPECT_EQ(Array<std::uint16_t>("$TAG_GRN")[c.tag], c.g) << c.tag;
    EXPECT_EQ(Array<std::uint16_t>("$TAG_BLU")[c.tag], c.b) << c.tag;
  }
  EXPECT_EQ(Array<float>("$TAG_ALPHA")[0], 1.0f);
  // Start opacity is the $TAG_MIX value, except for label 0, which is opaque.
  EXPECT_EQ(Array<float>("$TAG_ALPHA")[255], 0.5f);
  EXPECT_STREQ(Name_Of(0), "none");
  EXPECT_EQ(Name_Of(1), nullptr);
  EXPECT_EQ(Array<std::uint8_t>("$TAG_ENABLE")[0], 0);
  EXPECT_EQ(Array<std::uint8_t>("$TAG_ENABLE")[255], 1);

  // Material colours are packed with red in the low byte: 0x9EA4FC is red 0xFC, green 0xA4, blue
  // 0x9E.
  EXPECT_EQ(Array<std::uint32_t>("$TAG_AMBIENT")[0], 0x9EA4FCu);
  EXPECT_EQ(Array<std::uint32_t>("$TAG_DIFFUSE")[4], 0x5FA5D4u);
  EXPECT_EQ(Array<std::uint32_t>("$TAG_SPECULAR")[8], 0x505050u);
  EXPECT_EQ(Array<std::uint32_t>("$TAG_SPECULAR")[9], 0u);
  EXPECT_EQ(Array<std::uint8_t>("$TAG_SHININESS")[9], 30);
}

TEST_F(Label_Table, NumberCurrentAndMixAreKeptInRange) {
  const struct {
    const char* line;
    const char* var;
    int value;
  } cases[] = {
      {"tag: number 10", "$TAG_NB", 16}, {"tag: number 30", "$TAG_NB", 28}, {"tag: number 300", "$TAG_NB", 256},
      {"tag: number 16", "$TAG_NB", 16}, {"tag: current 0", "$TAG_CUR", 0}, {"tag: current 40", "$TAG_CUR", 15},
      {"TAG: CURRENT 7", "$TAG_CUR", 7},
  };
  // The rows share one table, so their order counts: "current 40" ends at 15 only because the row
  // "number 16" before it left labels 0 to 15. A count below 16 is raised to 16, one above 256 is
  // cut to 256, and 30 goes down to 28.
  for (const auto& c : cases) {
    EXPECT_EQ(Line(c.line), 1) << c.line;
    EXPECT_EQ(U16(c.var), c.value) << c.line;
  }
  // The reported length of the tables follows the last accepted number.
  EXPECT_EQ(Count("$TAG_RED"), 16);
  EXPECT_EQ(Line("tag: mix 1"), 1);
  EXPECT_FLOAT_EQ(*Var<float>("$TAG_MIX"), 0.9f);
  // A new mix is limited to 0.1 to 0.9 and written to the opacity of the other labels, also those
  // past $TAG_NB such as 255, while label 0 keeps 1.0.
  EXPECT_EQ(Array<float>("$TAG_ALPHA")[0], 1.0f);
  EXPECT_FLOAT_EQ(Array<float>("$TAG_ALPHA")[1], 0.9f);
  EXPECT_FLOAT_EQ(Array<float>("$TAG_ALPHA")[255], 0.9f);
  EXPECT_EQ(Line("tag: mix 0"), 1);
  EXPECT_FLOAT_EQ(Array<float>("$TAG_ALPHA")[17], 0.1f);
}

TEST_F(Label_Table, ColourAndMaterialLines) {
  EXPECT_EQ(Line("tag: 3 color 255 0 0"), 1);
  // Values up to 255 are stretched to 16 bits: 255 * 257 = 65535.
  EXPECT_EQ(Array<std::uint16_t>("$TAG_RED")[3], 65535);
  EXPECT_EQ(Array<std::uint16_t>("$TAG_GRN")[3], 0);
  EXPECT_EQ(Line("tag: 3 color 256 0 0"), 1);
  // A component above 255 makes the line count as 16-bit values, so 256 is stored as it is.
  EXPECT_EQ(Array<std::uint16_t>("$TAG_RED")[3], 256);
  // Material values are taken modulo 256; shininess uses the first value.
  EXPECT_EQ(Line("tag: 2 ambient 300 1 2"), 1);
  // 300 modulo 256 is 44, or 0x2C, in the low byte for red; green 1 and blue 2 follow in the
  // higher bytes.
  EXPECT_EQ(Array<std::uint32_t>("$TAG_AMBIENT")[2], 0x02012Cu);
  EXPECT_EQ(Line("tag: 1 shininess 300 0 0"), 1);
  EXPECT_EQ(Array<std::uint8_t>("$TAG_SHININESS")[1], 44);
  // "cur" names the current label, also where "current" is a word of its own.
  EXPECT_EQ(Line("tag: current 4"), 1);
  EXPECT_EQ(Line("tag: cur diffuse 1 2 3"), 1);
  EXPECT_EQ(Array<std::uint32_t>("$TAG_DIFFUSE")[4], 0x030201u);
  // Every label number has a material, whatever $TAG_NB becomes.
  EXPECT_EQ(Line("tag: number 256"), 1);
  EXPECT_EQ(Line("tag: 255 specular 9 9 9"), 1);
  EXPECT_EQ(Array<std::uint32_t>("$TAG_SPECULAR")[255], 0x090909u);
}

TEST_F(Label_Table, LabelTexts) {
  EXPECT_EQ(Line("tag: all label Liver"), 1);
  // "all" stops at $TAG_NB: labels 0 to 9 get the text and label 10, which has storage but is not
  // in use, stays without one.
  for (int tag = 0; tag < 10; ++tag) EXPECT_STREQ(Name_Of(tag), "Liver") << tag;
  EXPECT_EQ(Name_Of(10), nullptr);
  const std::string sixty(60, 'x');
  EXPECT_EQ(Line("tag: 1 label \"" + sixty + "\""), 1);
  // A text keeps at most 39 characters; the rest is cut without the line failing.
  EXPECT_EQ(std::string(Name_Of(1)), sixty.substr(0, 39));
  EXPECT_EQ(Line("tag: 2 label \"\""), 1);
  // An empty text removes the label's text, which leaves a null pointer and not an empty string.
  EXPECT_EQ(Name_Of(2), nullptr);
  // Templates match label texts too.
  EXPECT_EQ(Line("tag: \"Liv*\" label Bone"), 1);
  // Label 3 still reads "Liver" and matches the template. Label 1 was given another text above, so
  // it must not be touched.
  EXPECT_STREQ(Name_Of(3), "Bone");
  EXPECT_STREQ(Name_Of(1), sixty.substr(0, 39).c_str());
}

TEST_F(Label_Table, HelpAndWrongArgumentCounts) {
  // Parse gives 0 for help and for lines the module does not take as its own, and 1 for a known
  // command, even one with a wrong number of arguments.
  EXPECT_EQ(Parse("Tag", {"help"}), 0);
  EXPECT_TRUE(Said(Level_Thread,
                   "\xF1\x03" "------ Tag -------------"));
  // The literals are split because a \x escape takes in every hex digit that follows it: written
  // in one piece, the "c" of "current" would become part of the escape.
  EXPECT_TRUE(Said(Level_Thread,
                   "\x01" "Tag: " "\x01" "current " "\x02" "value (0<=value<=10)"));
  EXPECT_TRUE(Said(Level_Thread,
                   "\x01" "Tag: " "\x01" "number " "\x02" "value (16<=value<=256)"));
  EXPECT_TRUE(Said(Level_Thread,
                   "\x01" "  or name that you want to affect"));
  EXPECT_EQ(Parse("Tag", {}), 0);
  EXPECT_EQ(Parse("Tag", {"?"}), 0);

  const std::vector<std::vector<std::string>> wrong = {
      {"current"},     {"number", "1", "2"}, {"grab", "now"},        {"3", "color", "1", "2"},
      {"3", "change"}, {"3", "label"},       {"3", "delete", "now"}, {"mix"},
      {"autosave"},
  };
  for (const auto& args : wrong) {
    // Without this, the message from an earlier row would satisfy the check for the present one.
    sink_.clear();
    EXPECT_EQ(Parse("Tag", args), 1) << args[0] << " " << args.size();
    EXPECT_TRUE(Said(Level_Warning, "bad number of arguments") || Said(Level_Thread, "bad number of arguments"))
        << args[0] << " " << args.size();
  }
  // The refused lines must not have changed anything: label 3 keeps its start red of 0 although
  // two of its three colour values were given.
  EXPECT_EQ(Array<std::uint16_t>("$TAG_RED")[3], 0);
  EXPECT_EQ(U16("$TAG_AUTOSAVE"), 0);
  // Lines that are not the module's own.
  EXPECT_EQ(Parse("Tag", {"3", "bogus"}), 0);
  EXPECT_EQ(Parse("Tag", {"3"}), 0);
  EXPECT_EQ(Parse("Tag", {"color", "1", "2", "3"}), 0);
}

TEST_F(Label_Table, FileNamesSharingAndAutosave) {
  EXPECT_EQ(Line("tag: share on"), 1);
  EXPECT_EQ(*Var<std::uint32_t>("$CUDA_FLAG"), 0x8u);
  // The word is compared as a whole. "onward" is not "on", so it switches sharing off and clears
  // the bit again.
  EXPECT_EQ(Line("tag: share onward"), 1);
  EXPECT_EQ(*Var<std::uint32_t>("$CUDA_FLAG"), 0u);
  EXPECT_EQ(Line("tag: suffix \"_lab\""), 1);
  EXPECT_EQ(*Var<std::uint8_t>("$FILE_TAG_SUFFIX_FLAG"), 1);
  EXPECT_STREQ(*Var<char*>("$FILE_TAG_SUFFIX_NAME"), "_lab");
  // Turning the suffix off works in capitals too and clears the flag.
  EXPECT_EQ(Line("tag: suffix OFF"), 1);
  EXPECT_EQ(*Var<std::uint8_t>("$FILE_TAG_SUFFIX_FLAG"), 0);
  EXPECT_EQ(Line("tag: autosave 5"), 1);
  EXPECT_EQ(U16("$TAG_AUTOSAVE"), 5);
}

TEST_F(Label_Table, StateScriptRestoresWhatChanged) {
  std::string text;
  // -1 means that nothing differs from the start tables and there is nothing to write; 1 means
  // that there is something to save.
  EXPECT_EQ(Module("Tag")->Script_Save(nullptr), -1);
  EXPECT_EQ(Saved("Tag", &text), -1);
  EXPECT_EQ(text, "");
  // Settings the configuration pages own are not the state script's.
  EXPECT_EQ(Line("tag: number 20"), 1);
  EXPECT_EQ(Line("tag: mix 0.3"), 1);
  EXPECT_EQ(Line("tag: 5 color 1 2 3"), 1);
  EXPECT_EQ(Module("Tag")->Script_Save(nullptr), -1);

  for (const char* line : {"tag: current 3", "tag: 1 label Liver", "tag: 12 label \"Left lung\"",
                           "tag: 0 ambient 1 2 3", "tag: 9 specular 80 80 80", "tag: 2 shininess 64 0 0"})
    EXPECT_EQ(Line(line), 1) << line;
  EXPECT_EQ(Module("Tag")->Script_Save(nullptr), 1);
  ASSERT_EQ(Saved("Tag", &text), 1);
  // Only changed entries are written, grouped by kind, and a kind without changes has no section
  // at all, as with diffuse here. A text is quoted when it holds a blank, and shininess is written
  // as one value although the line that set it gave three.
  EXPECT_EQ(text,
            "; --- Define the curren tag ---\n" "; tag: current value (0<=value<$TAG_NB) (default=0)\n"
            "tag: current 3\n" "\n" "; --- Define the tag labels ---\n" "; tag: id label string\n"
            "tag: 1 label Liver\n" "tag: 12 label \"Left lung\"\n" "\n" "; --- Define the ambient colors ---\n"
            "; tag: id ambient red grn blu\n" "tag: 0 ambient   1   2   3\n" "\n"
            "; --- Define the specular colors ---\n" "; tag: id specular red grn blu\n"
            "tag: 9 specular  80  80  80\n" "\n" "; --- Define the shininess factor ---\n"
            "; tag: id shininess val (0 to 128)\n" "tag: 2 shininess 64 \n" "\n");

  // A fresh table, then the script: the same state again.
  ASSERT_EQ(Module("Tag")->Exit(), 1);
  ASSERT_EQ(Module("Tag")->Init(), 1);
  // Proves that Exit and Init brought back the start tables, so whatever is found after the replay
  // comes from the script.
  EXPECT_EQ(Module("Tag")->Script_Save(nullptr), -1);
  const std::filesystem::path script = tree_.path() / "state.txt";
  // The count is not part of the saved text, and label 12 lies outside the 10 labels of a fresh
  // table, so the script has to raise it first. The unnamed stream is closed at the end of the
  // statement, before the file is read.
  std::ofstream(script) << "tag: number 20\n" << text;
  EXPECT_EQ(Script_Read_File(script.c_str()), 1);
  std::string again;
  EXPECT_EQ(Saved("Tag", &again), 1);
  EXPECT_EQ(again, text);
  EXPECT_STREQ(Name_Of(12), "Left lung");
}

TEST_F(Label_Table, DigitKeysChooseTheCurrentLabel) {
  const auto* bindings = Array<Main_Key_Binding>("$KEY_CODE");
  const int count = Count("$KEY_CODE");
  ASSERT_NE(bindings, nullptr);
  const auto script_of = [&](const char* key) -> std::string {
    // Fct_Key_From_Name takes a writable char pointer, so the name is copied into a string first.
    std::string name = key;
    const int code = Fct_Key_From_Name(name.data());
    for (int i = 0; i < count; ++i)
      if (bindings[i].code == code) return bindings[i].script;
    // A key without a binding gives an empty text, which matches none of the expected scripts.
    return "";
  };
  EXPECT_EQ(script_of("PAD_PERIOD"), "tag: grab");
  EXPECT_EQ(script_of("PAD_DELETE"), "tag: grab");
  for (int d = 0; d <= 9; ++d) {
    const std::string expected = "tag: current " + std::to_string(d);
    EXPECT_EQ(script_of(std::to_string(d).c_str()), expected);
    EXPECT_EQ(script_of(("PAD_" + std::to_string(d)).c_str()), expected);
  }
  EXPECT_FALSE(Said(Level_Warning, "Remapping"));
  std::string seven = "7";
  // Goes the whole way from key to table: pressing the key runs its script before the call
  // returns.
  EXPECT_EQ(Main_Key_Code(Fct_Key_From_Name(seven.data())), 0);
  EXPECT_EQ(U16("$TAG_CUR"), 7);
}

}  // namespace
}  // namespace Label_Table_label_test
