// The colour map and grey-level modules: the five maps at a few grey levels,
// their variables, and a CT frame's grey levels drawn through the core's
// mapping with the maps and the black and white points of the modules.
#include <gtest/gtest.h>

#include "core/model/grey_mapping.h"
#include "tests/plugins/system_lut/colour_world.h"

namespace {

struct Rgba {
  int r, g, b, a;
};

std::uint32_t Word(Rgba c) {
  return std::uint32_t(c.r) | (std::uint32_t(c.g) << 8) | (std::uint32_t(c.b) << 16) | (std::uint32_t(c.a) << 24);
}

class Colour_Maps : public colour_test::Colour_World {
 protected:
  Rgba Entry(int map, int k) {
    std::uint8_t* const* table = *Var<std::uint8_t* const*>("$COLORMAP_GLI_PT");
    const std::uint8_t* e = table[map] + 4 * k;
    return {e[0], e[1], e[2], e[3]};
  }
};

TEST_F(Colour_Maps, VariablesOfTheColourMapModule) {
  Start_Modules({"system_lut"});
  Module_Functions* m = Module("colormap");
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_EQ(m->Script_Register, nullptr);
  const struct {
    const char* name;
    int type, count;
  } vars[] = {{"$COLORMAP_GLI_NB", 0x8020, 1},   {"$COLORMAP_GLI_CUR", 0x8020, 1},
              {"$COLORMAP_GLI_FILL", 0x0800, 1}, {"$COLORMAP_GLI_INVALID", 0x0800, 1},
              {"$COLORMAP_GLI_SIZE", 0x8020, 1}, {"$COLORMAP_GLI_PT", 0x6000, 5}};
  for (const auto& v : vars) {
    EXPECT_EQ(Type(v.name), v.type) << v.name;
    EXPECT_EQ(Count(v.name), v.count) << v.name;
    EXPECT_EQ(Callback(v.name), nullptr) << v.name;
  }
  EXPECT_EQ(*Var<std::uint16_t>("$COLORMAP_GLI_NB"), 5);
  EXPECT_EQ(*Var<std::uint16_t>("$COLORMAP_GLI_CUR"), 0);
  EXPECT_EQ(*Var<std::uint16_t>("$COLORMAP_GLI_SIZE"), 4096);
  EXPECT_EQ(*Var<std::uint32_t>("$COLORMAP_GLI_FILL"), Word({150, 150, 170, 255}));
  EXPECT_EQ(*Var<std::uint32_t>("$COLORMAP_GLI_INVALID"), Word({128, 64, 64, 255}));
  // Exit frees the maps and says so through the count; Init builds them again.
  ASSERT_EQ(m->Exit(), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$COLORMAP_GLI_NB"), 0);
  EXPECT_EQ(*Var<void*>("$COLORMAP_GLI_PT"), nullptr);
  ASSERT_EQ(m->Init(), 1);
  EXPECT_EQ(Count("$COLORMAP_GLI_PT"), 5);
}

TEST_F(Colour_Maps, EntriesAtAFewGreyLevels) {
  Start_Modules({"system_lut"});
  const struct {
    int map, k;
    Rgba expected;
  } cases[] = {
      {0, 0, {0, 0, 0, 254}},       {0, 2048, {127, 127, 127, 126}}, {0, 4095, {255, 255, 255, 0}},
      {1, 0, {255, 255, 255, 254}}, {1, 2048, {127, 127, 127, 126}}, {1, 4095, {0, 0, 0, 0}},
      {2, 0, {0, 12, 255, 254}},    {2, 2048, {255, 0, 139, 126}},   {2, 4095, {255, 242, 0, 0}},
      {3, 0, {255, 0, 229, 254}},   {3, 4095, {255, 0, 29, 0}},      {4, 4091, {255, 0, 0, 0}},
      {4, 4095, {255, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Rgba e = Entry(c.map, c.k);
    EXPECT_EQ(Word(e), Word(c.expected)) << "map " << c.map << " entry " << c.k << ": " << e.r << "," << e.g << ","
                                         << e.b << "," << e.a;
  }
  // Below its red top map 4 is map 0.
  for (int k : {0, 1000, 4090}) EXPECT_EQ(Word(Entry(4, k)), Word(Entry(0, k))) << k;
}

TEST_F(Colour_Maps, VariablesOfTheGreyLevelModule) {
  Start_Modules({"system_grey"});
  Module_Functions* m = Module("GLI");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Init, nullptr);
  EXPECT_EQ(m->Script_Register, nullptr);
  const struct {
    const char* name;
    int type, start;
    bool callback;
  } vars[] = {{"$GLI_COLOR_COMPONENT", 0x8010, 0, true},
              {"$GLI_COLOR_DISPLAY", 0x8010, 0, true},
              {"$GLI_HISTO_BINS_MAX", 0x8020, 4096, true},
              {"$GLI_HISTO_BINS_NB", 0x8022, 0, false}};
  for (const auto& v : vars) {
    EXPECT_EQ(Type(v.name), v.type) << v.name;
    EXPECT_EQ(Callback(v.name) != nullptr, v.callback) << v.name;
  }
  EXPECT_EQ(*Var<std::uint8_t>("$GLI_COLOR_COMPONENT"), 0);
  EXPECT_EQ(*Var<std::uint16_t>("$GLI_HISTO_BINS_MAX"), 4096);
  const std::int8_t trace = Flag_Trace;
  Flag_Trace = 9;
  EXPECT_EQ(Line("$GLI_COLOR_COMPONENT = 2"), 1);
  Flag_Trace = trace;
  EXPECT_EQ(*Var<std::uint8_t>("$GLI_COLOR_COMPONENT"), 2);
  EXPECT_TRUE(Said(18, "System GLI: Variable_Update_GLI()"));
  EXPECT_TRUE(Said(18, "System GLI: Variable_Get($GLI_COLOR_COMPONENT)"));
}

// A 16-bit CT frame (stored = HU + 1024) under the window -160 .. 240 HU set
// by "Color:" lines: black below, white above, mid grey in the middle.
TEST_F(Colour_Maps, CtWindowThroughTheCoreMapping) {
  Start_Modules({"system_lut", "system_palette", "system_grey"});
  ASSERT_EQ(Line("Color: black -160"), 1);
  ASSERT_EQ(Line("Color: white 240"), 1);
  ASSERT_EQ(*Var<float>("$COLOR_VAL_MIN"), -160.0f);
  Grey_Mapping mapping;
  ASSERT_EQ(mapping.Prepare(4, 1.0f, -1024.0f), 1u);
  const std::uint32_t black = Word({0, 0, 0, 254}), white = Word({255, 255, 255, 0});
  for (int hu : {-1024, -500, -161}) EXPECT_EQ(mapping.Color(hu + 1024), black) << hu;
  for (int hu : {240, 241, 3000}) EXPECT_EQ(mapping.Color(hu + 1024), white) << hu;
  const std::uint32_t mid = mapping.Color(40 + 1024);
  const int r = mid & 0xFF, g = (mid >> 8) & 0xFF, b = (mid >> 16) & 0xFF;
  EXPECT_EQ(r, g);
  EXPECT_EQ(g, b);
  EXPECT_NEAR(r, 127, 1);
  EXPECT_EQ(mapping.Color(GLI_VALUE_INVALID), Word({128, 64, 64, 255}));
  EXPECT_EQ(mapping.Color(GLI_VALUE_FILL), Word({150, 150, 170, 255}));

  // The falling map turns the window round.
  ASSERT_EQ(Line("$COLORMAP_GLI_CUR = 1"), 1);
  ASSERT_EQ(mapping.Prepare(4, 1.0f, -1024.0f), 1u);
  EXPECT_EQ(mapping.Color(0), Word({255, 255, 255, 254}));
  // A map number past the maps is refused (the five-argument form says so);
  // the mapping keeps its map.
  ASSERT_EQ(Line("$COLORMAP_GLI_CUR = 9"), 1);
  EXPECT_EQ(mapping.Prepare(4, 1.0f, -1024.0f, -160.0f, 240.0f), 0u);
  EXPECT_EQ(mapping.Color(0), Word({255, 255, 255, 254}));
  ASSERT_EQ(Line("$COLORMAP_GLI_NB = 300"), 1);
  EXPECT_EQ(mapping.Prepare(4, 1.0f, -1024.0f, -160.0f, 240.0f), 0u);
  // A larger size read later still stays inside the maps.
  ASSERT_EQ(Line("$COLORMAP_GLI_CUR = 0"), 1);
  ASSERT_EQ(Line("$COLORMAP_GLI_SIZE = 65535"), 1);
  ASSERT_EQ(mapping.Prepare(4, 1.0f, -1024.0f), 1u);
  EXPECT_EQ(mapping.Color(3000 + 1024), white);
}

}  // namespace
