// The "VR:" command: each sub-command's words, the anaglyph's three toggles,
// the editing level, key bindings and what Script_Save writes of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/plugins/vr_sculpt/vr_world.h"

namespace {

class Vr_Commands : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    Start_Vr();
  }
  // The line "VR: <words>" as the engine hands it over.
  int Parse(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    return vr_->Script_Parse(int(argv.size()), argv.data());
  }
  std::uint8_t* Hand(const char* name) { return *Var<std::uint8_t*>(name); }
};

TEST_F(Vr_Commands, ValueWords) {
  const struct {
    const char* variable;
    int start;
    std::vector<std::string> line;
    int result;
    int value;
  } cases[] = {
      {"$VR_TEST", 0, {"test", "on"}, 1, 1},
      {"$VR_TEST", 1, {"test", "toggle"}, 1, 0},
      {"$VR_TEST", 5, {"test", "toggle"}, 1, 1},
      {"$VR_TEST", 1, {"test", "inc"}, 1, 0},
      {"$VR_TEST", 0, {"test", "dec"}, 1, 1},
      {"$VR_TEST", 0, {"test", "200"}, 1, 200},
      {"$VR_BACKFACE", 1, {"backface", "off"}, 1, 0},
      {"$VR_BACKFACE", 0, {"backface", "7"}, 1, 1},
      {"$VR_BOX", 5, {"box", "toggle"}, 1, 0},
      {"$VR_BOX", 0, {"box", "Toggle"}, 1, 1},
      {"$VR_FRAME", 1, {"frame", "inc"}, 1, 0},
      // "on" shows the picture again (the right eye), as the start value.
      {"$VR_MIRROR", 0, {"mirror", "on"}, 1, 1},
      {"$VR_MIRROR", 1, {"mirror", "off"}, 1, 0},
      {"$VR_MIRROR", 3, {"mirror", "inc"}, 1, 0},
      {"$VR_MIRROR", 0, {"mirror", "dec"}, 1, 3},
      {"$VR_MIRROR", 1, {"mirror", "left"}, 1, 2},
      {"$VR_MIRROR", 1, {"mirror", "Anaglyph"}, 1, 3},
      {"$VR_MIRROR", 1, {"mirror", "9"}, 1, 3},
      {"$VR_MIRROR", 1, {"mirror", "toggle"}, 1, 0},
      {"$VR_HAND_MODEL", 2, {"model", "cube"}, 1, 1},
      {"$VR_HAND_MODEL", 2, {"model", "inc"}, 1, 0},
      {"$VR_HAND_MODEL", 0, {"model", "touch"}, 1, 2},
      {"$VR_HAPTIC", 10, {"haptic", "inc"}, 1, 0},
      {"$VR_HAPTIC", 5, {"haptic", "20"}, 1, 10},
      {"$VR_HAPTIC", 5, {"haptic", "on"}, 1, 0},
      {"$VR_HUD", 0, {"hud", "dec"}, 1, 5},
      {"$VR_HANDEDNESS", 0, {"handedness", "left"}, 1, 1},
      {"$VR_HANDEDNESS", 1, {"handedness", "toggle"}, 1, 0},
      {"$VR_HANDEDNESS", 0, {"handedness", "3"}, 1, 1},
      // Not handled: no such sub-command, a wrong count.
      {"$VR_TEST", 4, {"granularity", "12"}, 0, 4},
      {"$VR_TEST", 4, {"test"}, 0, 4},
      {"$VR_TEST", 4, {"test", "on", "off"}, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line[0] + " " + (c.line.size() > 1 ? c.line[1] : ""));
    std::uint8_t* v = Var<std::uint8_t>(c.variable);
    *v = std::uint8_t(c.start);
    EXPECT_EQ(Parse(c.line), c.result);
    EXPECT_EQ(int(*v), c.value);
  }
}

TEST_F(Vr_Commands, AnaglyphTogglesRightEyeOffsetLeftEye) {
  std::uint16_t* a = Var<std::uint16_t>("$VR_ANAGLYPH");
  ASSERT_EQ(*a, 0);
  const struct {
    int value;
    const char* line;
  } steps[] = {{1, "Anaglyph OFF (right eye)"}, {250, "Anaglyph DIP = 250 pixels"}, {0, "Anaglyph OFF (left eye)"}};
  for (const auto& s : steps) {
    sink_.clear();
    EXPECT_EQ(Parse({"anaglyph", "toggle"}), 1);
    EXPECT_EQ(*a, s.value);
    EXPECT_TRUE(Said(Level_Trace, s.line)) << s.line;
  }
  EXPECT_EQ(Parse({"anaglyph", "inc"}), 1);
  EXPECT_EQ(*a, 5);
  EXPECT_EQ(Parse({"anaglyph", "dec"}), 1);
  EXPECT_EQ(*a, 5) << "not below 5";
  EXPECT_EQ(Parse({"anaglyph", "on"}), 1);
  EXPECT_EQ(*a, 5) << "the offset follows inc and dec";
}

TEST_F(Vr_Commands, EditLevelDropsActionsFromBothHands) {
  *Var<std::uint16_t>("$CUDA_EDIT_MODE") = 8;
  *Var<std::uint8_t>("$CUDA_EDIT_SHAPE") = 3;
  EXPECT_EQ(Parse({"edit", "1"}), 1);
  EXPECT_EQ(*Var<std::uint8_t>("$VR_EDIT"), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$CUDA_EDIT_MODE"), 1);
  EXPECT_EQ(*Var<std::uint8_t>("$CUDA_EDIT_SHAPE"), 1);
  // Right-handed: the right hand is the dominant one. Smart (hand trigger)
  // and Brush Mode (B) go; Erase, Paint and Brush Size stay.
  const std::uint8_t right_1[8] = {3, 0, 14, 0, 4, 0, 1, 0};
  EXPECT_EQ(std::memcmp(Hand("$VR_HAND_RIGHT"), right_1, 8), 0);
  EXPECT_EQ(Parse({"edit", "0"}), 1);
  const std::uint8_t right_0[8] = {0, 0, 14, 0, 0, 0, 1, 0};
  const std::uint8_t left_0[8] = {0, 0, 13, 0, 0, 0, 2, 0};
  EXPECT_EQ(std::memcmp(Hand("$VR_HAND_RIGHT"), right_0, 8), 0);
  EXPECT_EQ(std::memcmp(Hand("$VR_HAND_LEFT"), left_0, 8), 0);
  EXPECT_EQ(Parse({"edit", "7"}), 1);
  EXPECT_EQ(*Var<std::uint8_t>("$VR_EDIT"), 2);
  // A left-handed user's second hand is the right controller, with Grab
  // (action 2) on its index trigger.
  EXPECT_EQ(Parse({"handedness", "left"}), 1);
  EXPECT_EQ(Hand("$VR_HAND_RIGHT")[6], 2);
  EXPECT_EQ(Hand("$VR_HAND_LEFT")[6], 1);
  // Without an argument the bindings are derived again and the line counts
  // as done (the session's opening runs it).
  Hand("$VR_HAND_LEFT")[6] = 9;
  EXPECT_EQ(Parse({"handedness"}), 1);
  EXPECT_EQ(Hand("$VR_HAND_LEFT")[6], 1);
}

TEST_F(Vr_Commands, KeyBindingsAndTheStateScript) {
  int result = 0;
  EXPECT_EQ(Saved_Text(vr_, &result), "");
  EXPECT_EQ(result, -1) << "the defaults: nothing to save";
  const struct {
    std::vector<std::string> line;
    int result;
    int dominant_index;  // the dominant hand's index trigger after it
  } cases[] = {
      {{"key", "1", "\"Index Trigger\"", "\"Grab\""}, 1, 2},
      {{"key", "1", "index trigger", "17"}, 1, 17},
      {{"key", "1", "Index Trigger", ""}, 1, 0},
      {{"key", "1", "Index Trigger", "Fly"}, 0, 0},
      {{"key", "1", "Little Finger", "Paint"}, 0, 0},
      {{"key", "1", "Index Trigger"}, 0, 0},
      {{"key", "1", "Index Trigger", "Paint"}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.back());
    EXPECT_EQ(Parse(c.line), c.result);
    EXPECT_EQ(Hand("$VR_HAND_DOMINANT")[6], c.dominant_index);
  }
  EXPECT_EQ(Saved_Text(vr_, &result), "");
  EXPECT_EQ(result, -1) << "changed and changed back";
  // A binding of the right-hand grab is written so that it reads back as
  // itself, not as the left-hand grab of the same name.
  ASSERT_EQ(Parse({"key", "0", "A/X", "17"}), 1);
  ASSERT_EQ(Parse({"key", "1", "B/Y", "Redo"}), 1);
  const std::string saved = Saved_Text(vr_, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(saved,
            "; --- Oculus Key Binding ---\n"
            "; VR: key dh key action (dh=1 for dominant hand, 0 for other)\n"
            "VR: key 0 \"A/X\" \"17\"\n"
            "VR: key 1 \"B/Y\" \"Redo\"\n"
            "\n");
  Hand("$VR_HAND_SECOND")[0] = 7;
  (void)Line("VR: key 0 \"A/X\" \"17\"");
  EXPECT_EQ(Hand("$VR_HAND_SECOND")[0], 17);
}

TEST_F(Vr_Commands, HelpIsNotHandled) {
  EXPECT_EQ(Parse({}), 0);
  EXPECT_EQ(Parse({"help"}), 0);
  EXPECT_TRUE(Said(6, "------ VR -------------"));
  EXPECT_TRUE(Said(6, "(dh=1 for dominant hand)"));
}

}  // namespace
