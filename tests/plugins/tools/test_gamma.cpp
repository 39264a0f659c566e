// The gamma tool: the "Gamma:" command and its saved line, the tables the
// host loads into OpenGL's pixel maps, and the grey of the test band.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/plugins/tools/tool_2d_world.h"

namespace {

// Drives the gamma tool through script lines and reads the outcome back through the variables it
// publishes. SetUp starts the tone plugin on the shared tool world and looks the tool up by name.
// A test then sends a "Gamma:" line or an assignment and checks the current value, the two tables
// of 256 entries or the saved text. Cur, Colour and Alpha look their variable up again at each
// call, so no test keeps a table pointer across a line that changes it.
class Gamma_Tool : public tool_test::Tool_2D_World {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    Start_Tools({"tool_tone2d"});
    gamma_ = Find("2D Gamma");
    ASSERT_NE(gamma_, nullptr);
  }
  float Cur() { return *Var<float>("$GAMMA_CUR"); }
  const float* Colour() { return *Var<float*>("$GAMMA_PT"); }
  const float* Alpha() { return *Var<float*>("$GAMMA_ALPHA"); }
  Module_Functions* gamma_ = nullptr;
};

TEST_F(Gamma_Tool, RegistrationAndVariables) {
  EXPECT_STREQ(gamma_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_STREQ(gamma_->Script_Register(), "Gamma");
  EXPECT_EQ(gamma_->Update_Register(), 0x1000000000000000ull);
  const char* const names[] = {"$GAMMA_CUR", "$GAMMA_PT", "$GAMMA_ALPHA", "$GAMMA_NB"};
  const Var_Type types[] = {0x80, 0x4080, 0x4080, 0x8022};
  const int counts[] = {1, 256, 256, 1};
  for (int i = 0; i < 4; ++i) {
    int count = 0;
    Var_Type type = 0;
    EXPECT_NE(gamma_->Variable_Get(names[i], &count, &type, nullptr), nullptr);
    EXPECT_EQ(type, types[i]) << names[i];
    EXPECT_EQ(count, counts[i]) << names[i];
  }
  EXPECT_EQ(*Var<std::uint16_t>("$GAMMA_NB"), 256);
  EXPECT_FLOAT_EQ(Cur(), 1.0f);
}

TEST_F(Gamma_Tool, SetClampsAndTablesFollow) {
  struct Case {
    const char* line;
    float gamma;
  } cases[] = {{"Gamma: set 2.2", 2.2f}, {"Gamma: set 0.1", 0.3f}, {"Gamma: set 7", 3.0f}, {"Gamma: set 1.5", 1.5f}};
  for (const Case& c : cases) {
    ASSERT_EQ(Line(c.line), 1) << c.line;
    EXPECT_FLOAT_EQ(Cur(), c.gamma) << c.line;
    for (int i : {0, 64, 128, 255}) {
      // The colour entry is the index scaled to 0..1 and raised to 1 / gamma: at 2.2, entry 128 is
      // 0.502 ^ 0.4545 = 0.731. Alpha stays linear at 0.502 whatever the gamma is.
      EXPECT_FLOAT_EQ(Colour()[i], float(std::pow(i / 255.0, 1.0 / c.gamma))) << c.line << " entry " << i;
      EXPECT_FLOAT_EQ(Alpha()[i], i / 255.0f);
    }
  }
}

TEST_F(Gamma_Tool, AssignmentIsClampedThroughTheCallback) {
  // An assignment does not pass through "Gamma: set", yet 5 must still become 3 and the table must
  // be rebuilt from the clamped value.
  ASSERT_EQ(Line("$GAMMA_CUR = 5"), 1);
  EXPECT_FLOAT_EQ(Cur(), 3.0f);
  EXPECT_FLOAT_EQ(Colour()[128], float(std::pow(128 / 255.0, 1.0 / 3.0)));
}

TEST_F(Gamma_Tool, NotANumberIsRefused) {
  ASSERT_EQ(Line("Gamma: set 2"), 1);
  // A word that is no number makes the line fail with 0, while a wrong count still returns 1. Both
  // must leave the 2 in place.
  EXPECT_EQ(Line("Gamma: set bright"), 0);
  EXPECT_FLOAT_EQ(Cur(), 2.0f);
  EXPECT_EQ(Line("Gamma: set 1 2"), 1);  // reported, handled, nothing changed
  EXPECT_FLOAT_EQ(Cur(), 2.0f);
}

TEST_F(Gamma_Tool, SavedLineReadsBack) {
  int result = 0;
  EXPECT_EQ(Saved(gamma_, &result), "");
  EXPECT_EQ(result, -1);
  ASSERT_EQ(Line("Gamma: set 2.2"), 1);
  const std::string text = Saved(gamma_, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(text,
            "; --- Define the Gamma correction ---\n; Gamma: set value (0.0 < value < 10.0, default=1.0)\n"
            "Gamma: set 2.20\n\n");
  ASSERT_EQ(Line("Gamma: set 1"), 1);
  // Back at the default of 1 there is nothing to write, so the answer is -1 even with a null
  // argument.
  EXPECT_EQ(gamma_->Script_Save(nullptr), -1);
  ASSERT_EQ(Line("Gamma: set 2.20"), 1);
  EXPECT_EQ(Saved(gamma_, &result), text);
}

}  // namespace
