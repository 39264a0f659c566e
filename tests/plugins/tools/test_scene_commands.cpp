// The 3D scene's light and background tools through their command words and
// the state script: what Script_Save writes reads back as the same scene
// (the ambient light 0 included), a light count beyond the arrays is held
// to them, and the background's corners follow "Background:" lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "tests/plugins/tools/tool_world.h"

namespace {

class Scene_Commands : public tool_test::Tool_World {
 protected:
  void SetUp() override {
    Add(Category_Tool, "tool_lighting");
    Add(Category_Tool, "tool_backdrop");
    Add(Category_Tool, "tool_annot2d");
    Add(Category_Tool, "tool_annot3d");
    Add(Category_Tool, "tool_gpu_track");
    Tool_World::SetUp();
    if (HasFatalFailure()) return;
    lights_ = Find(Category_Tool, "3D Light");
    background_ = Find(Category_Tool, "3D Background");
    ASSERT_NE(lights_, nullptr);
    ASSERT_NE(background_, nullptr);
  }
  // Runs every command line of a saved text (comments and blank lines skipped).
  void Replay(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty() && line[0] != ';') {
        EXPECT_EQ(Line(line), 1) << line;
      }
  }
  std::uint8_t State(int i) { return (*Var<std::uint8_t*>("$LIGHT_STATE"))[i]; }
  std::uint32_t Corner(int i) { return (*Var<std::uint32_t*>("$BACKGROUND_CORNER"))[i]; }

  Module_Functions* lights_ = nullptr;
  Module_Functions* background_ = nullptr;
};

TEST_F(Scene_Commands, LightsSaveAndReloadAsThemselves) {
  ASSERT_EQ(State(0), 3);
  EXPECT_EQ(Line("Light: 1 off"), 1);
  EXPECT_EQ(Line("Light: 3 on"), 1);
  EXPECT_EQ(Line("Light: \"[34]\" color 10 20 30"), 1);
  EXPECT_EQ(Line("Light: 2 dir 0.5 -0.25 1"), 1);
  int result = 0;
  const std::string saved = Saved_Text(lights_, &result);
  EXPECT_EQ(result, 1);
  EXPECT_NE(saved.find("light: 0 on\n"), std::string::npos);  // the ambient light, as scripts always had it
  // Another scene, then the saved one read back.
  EXPECT_EQ(Line("Light: all on"), 1);
  EXPECT_EQ(Line("Light: all color 1 1 1"), 1);
  EXPECT_EQ(Line("Light: all dir 0 0 0"), 1);
  Replay(saved);
  EXPECT_EQ(Saved_Text(lights_, &result), saved);
  // Light 0 is the ambient light again, not a directional light with no
  // direction, which would drop the ambient term of the shading.
  EXPECT_EQ(State(0), 3);
  EXPECT_EQ(State(1), 0);
  EXPECT_EQ(State(3), 1);
}

TEST_F(Scene_Commands, LightCountIsHeldToTheArrays) {
  const std::size_t from = sink_.messages().size();
  ASSERT_EQ(Line("$LIGHT_NB = 12"), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$LIGHT_NB"), 8);
  EXPECT_EQ(Texts(Level_Warning, from).size(), 1u);
  int count = 0;
  (void)Fct_Variable_Get("$LIGHT_STATE", &count, nullptr, nullptr, 1);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(Line("Light: 7 on"), 1);  // the last light there is room for
  int result = 0;
  EXPECT_NE(Saved_Text(lights_, &result).find("light: 7 on\n"), std::string::npos);
  ASSERT_EQ(Line("$LIGHT_NB = 5"), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$LIGHT_NB"), 5);
}

TEST_F(Scene_Commands, BackgroundCornersFollowTheLinesAndReload) {
  EXPECT_EQ(background_->Script_Save(nullptr), -1);
  EXPECT_EQ(Corner(0), 0xA00000u);
  EXPECT_EQ(Corner(3), 0x200000u);
  struct Case {
    const char* line;
    int result;
    int corner;
    std::uint32_t colour;
  } cases[] = {
      {"Background: left top 255 0 0", 1, 0, 0x0000FF},          // either order
      {"Background: TOP rigth 1 2 3", 1, 1, 0x030201},           // three letters, any case
      {"Background: bottom left -5 300 128", 1, 2, 0x80FF00},    // clamped to 0..255
      {"Background: bot right 9 8 7", 1, 3, 0x070809},
      {"Background: top top 1 2 3", 0, -1, 0},                   // no corner: a syntax error
      {"Background: top left 1 2", 0, -1, 0},                    // wrong count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::uint32_t before[4] = {Corner(0), Corner(1), Corner(2), Corner(3)};
    EXPECT_EQ(Line(c.line), c.result);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Corner(i), i == c.corner ? c.colour : before[i]) << i;
  }
  int result = 0;
  const std::string saved = Saved_Text(background_, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(saved,
            "; --- 3D background colors ---\n; Background: (top|bottom) (left|right) R G B\n"
            "background: top left 255 0 0 \nbackground: top rigth 1 2 3 \n"
            "background: bottom left 0 255 128 \nbackground: bottom right 9 8 7 \n\n");
  EXPECT_EQ(Line("Background: top left 0 0 160"), 1);
  Replay(saved);
  EXPECT_EQ(Saved_Text(background_, &result), saved);
  EXPECT_EQ(Line("Background: help"), 0);
}

// "Overlay:" lines about 3D items reach the 3D overlay past the 2D one; the
// state script keeps a changed bit field and reads back.
TEST_F(Scene_Commands, OverlayLinesSwitchTheThreeDItems) {
  Module_Functions* overlay = Find(Category_Tool, "3D Overlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->Draw_Register(), 1ull << 57);
  auto bits = [&] { return *Var<std::uint32_t>("$OVERLAY_3D"); };
  EXPECT_EQ(bits(), 7u);
  EXPECT_EQ(overlay->Script_Save(nullptr), -1);
  struct Case {
    const char* line;
    std::uint32_t after;
  } cases[] = {
      {"Overlay: global off", 6},   {"Overlay: slice toggle", 14},  // "slice" is "slices" on three letters
      {"Overlay: local toggle", 12}, {"Overlay: box on", 12},
      {"Overlay: 3D 0B", 11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Line(c.line), 1) << c.line;
    EXPECT_EQ(bits(), c.after) << c.line;
  }
  int result = 0;
  const std::string saved = Saved_Text(overlay, &result);
  EXPECT_EQ(saved, "; --- Define the default 3D overlays ---\n; overlay: 3D bit_field (default=0x05)\noverlay: 3D 0B\n\n");
  EXPECT_EQ(Line("Overlay: 3D 7"), 1);
  Replay(saved);
  EXPECT_EQ(bits(), 11u);
  // A 2D item stays with the 2D overlay.
  EXPECT_EQ(Line("Overlay: name on"), 1);
  EXPECT_EQ(bits(), 11u);
}

// "Scout: select" with nothing under the mouse changes nothing and is
// handled; a wrong argument count stays handled, as scripts expect, but is
// flagged instead of passing silently; other words are not the tool's.
TEST_F(Scene_Commands, ScoutLinesAreHandledAndWrongCountsFlagged) {
  *Var<Vorlan_Window*>("$WINDOW_OVR") = nullptr;
  EXPECT_EQ(Line("Scout: select"), 1);
  const std::size_t from = sink_.messages().size();
  EXPECT_EQ(Line("Scout: select now"), 1);
  bool flagged = false;
  for (const std::string& t : Texts(Level_Warning, from)) flagged = flagged || t.find("wrong number of arguments") != std::string::npos;
  EXPECT_TRUE(flagged);
  EXPECT_EQ(Line("Scout: Mode 8"), 0);
}

}  // namespace
