// The 2D text overlay's "Overlay:" command, its variable and its saved line.
#include <gtest/gtest.h>

#include "tests/plugins/tools/tool_2d_world.h"

namespace {

// Tests the 2D overlay tool's bit field, which script lines set as a whole in hexadecimal or one
// named bit at a time. SetUp starts the annotation plugin and finds the tool; Bits reads the field
// back after each line. The save test checks that a nonzero field is written as a line the parser
// accepts again.
class Overlay_Command : public tool_test::Tool_2D_World {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    Start_Tools({"tool_annot2d"});
    overlay_ = Find("2D Overlay");
    ASSERT_NE(overlay_, nullptr);
  }
  std::uint32_t Bits() { return *Var<std::uint32_t>("$OVERLAY_2D"); }
  Module_Functions* overlay_ = nullptr;
};

TEST_F(Overlay_Command, Registration) {
  EXPECT_STREQ(overlay_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_STREQ(overlay_->Script_Register(), "Overlay");
  EXPECT_EQ(overlay_->Update_Register(), 0x1000000000000D00ull);
  std::uint16_t counters[8] = {0, 0, 0, 2, 0, 0, 0, 0};
  EXPECT_EQ(overlay_->Callback_Get_ID(counters), 8);
  int count = 0;
  Var_Type type = 0;
  Var_Callback callback = nullptr;
  EXPECT_NE(overlay_->Variable_Get("$OVERLAY_2D", &count, &type, &callback), nullptr);
  EXPECT_EQ(type, 0x8040);
  EXPECT_EQ(count, 1);
  EXPECT_NE(callback, nullptr);
  EXPECT_EQ(overlay_->Variable_Get("$OVERLAY_3D", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(Bits(), 0u);
}

TEST_F(Overlay_Command, LinesSetTheBits) {
  // Each row starts from the bits the previous one left, so the order matters. From 0xF, the name
  // bit (2) goes and returns, technical clears 8, file clears 1 and patient clears 4, which leaves
  // 2. The last two rows must keep that 2, one refused with 0 and the other handled with 1.
  const struct {
    const char* line;
    int result;
    std::uint32_t bits;
    const char* why;
  } cases[] = {
      {"Overlay: 2D 0F", 1, 0xF, "the bit field in hexadecimal"},
      {"Overlay: name off", 1, 0xD, "only the name bit goes"},
      {"Overlay: name on", 1, 0xF, "and comes back"},
      {"Overlay: technical toggle", 1, 0x7, "toggle"},
      {"Overlay: file of", 1, 0x6, "two letters of off"},
      {"Overlay: patient toggle", 1, 0x2, "toggle"},
      {"Overlay: 2D zz", 0, 0x2, "no hexadecimal number: refused, nothing changed"},
      {"Overlay: name on off", 1, 0x2, "wrong count: handled, nothing changed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Line(c.line), c.result) << c.why;
    EXPECT_EQ(Bits(), c.bits) << c.why;
  }
}

TEST_F(Overlay_Command, ThreeDimensionalItemsAreLeftToOthers) {
  char box[] = "box", d3[] = "3D", on[] = "on", help[] = "help";
  for (char* word : {box, d3, help}) {
    // These words must answer 0 even though a second argument, "on", is present.
    char* args[] = {word, on};
    EXPECT_EQ(overlay_->Script_Parse(2, args), 0) << word;
  }
  EXPECT_TRUE(Said(6, "------ Overlay 2D -------------"));
}

TEST_F(Overlay_Command, SavedLineReadsBack) {
  int result = 0;
  // A field of 0 is not saved: the text is empty and the result is -1.
  EXPECT_EQ(Saved(overlay_, &result), "");
  EXPECT_EQ(result, -1);
  ASSERT_EQ(Line("Overlay: 2D 0A"), 1);
  const std::string text = Saved(overlay_, &result);
  EXPECT_EQ(result, 1);
  // The field is written as two hexadecimal digits, so 0xA becomes "0A".
  EXPECT_EQ(text, "; --- Define the default 2D overlays ---\n; overlay: 2D bit_field (default=0x02)\noverlay: 2D 0A\n\n");
  ASSERT_EQ(Line("Overlay: 2D 0"), 1);
  EXPECT_EQ(overlay_->Script_Save(nullptr), -1);
  // The saved line begins with a small "o", so the command word must be accepted in that case as
  // well as with a capital.
  ASSERT_EQ(Line("overlay: 2D 0A"), 1);
  EXPECT_EQ(Bits(), 0xAu);
}

}  // namespace
