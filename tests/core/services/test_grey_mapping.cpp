// Grey levels to colours: the worked cases of the mapping, per-caller
// mappings and the real value of a stored level.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "../model/fake_variables.h"
#include "core/model/grey_mapping.h"

namespace {

std::uint32_t Rgba(int r, int g, int b, int a) {
  return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16) | (std::uint32_t(a) << 24);
}

// A colour-map module of one 4096-entry map whose entry i is the value i.
struct Map_World {
  Map_World() {
    for (std::uint32_t i = 0; i < map.size(); ++i) map[i] = i;
    vars.Add("$COLORMAP_GLI_SIZE", &size);
    vars.Add("$COLORMAP_GLI_CUR", &cur);
    vars.Add("$COLORMAP_GLI_PT", &maps_pt);
    vars.Add("$COLORMAP_GLI_FILL", &fill);
    vars.Add("$COLORMAP_GLI_INVALID", &invalid);
    vars.Add("$GLI_COLOR_COMPONENT", &component);
    vars.Add("$GLI_COLOR_DISPLAY", &display);
    vars.Add("$COLOR_VAL_MIN", &low);
    vars.Add("$COLOR_VAL_MAX", &high);
  }
  coretest::Fake_Variables vars;
  std::vector<std::uint32_t> map = std::vector<std::uint32_t>(4096);
  std::uint32_t* maps[1] = {map.data()};
  std::uint32_t** maps_pt = maps;  // the variable holds the array pointer
  std::uint16_t size = 4096, cur = 0;
  std::uint32_t fill = 0xFF00FF00u, invalid = 0xFF0000FFu;
  std::uint8_t component = 0, display = 0;
  float low = -1024.0f, high = 4096.0f;
};

TEST(GreyMapping, CtWindowMapsOntoTheWholeMap) {
  Map_World w;
  Grey_Mapping m;
  ASSERT_EQ(m.Prepare(4, 1.0f, -1024.0f, -1024.0f, 3072.0f), 1u);
  const struct {
    int value;
    std::uint32_t entry;
  } cases[] = {{0, 0}, {2048, 2048}, {4095, 4095}, {4096, 4095}, {100000, 4095}, {-1, 0}, {-5000, 0}};
  for (const auto& c : cases) EXPECT_EQ(m.Color(c.value), c.entry) << c.value;
}

TEST(GreyMapping, EqualWindowBoundsGiveTheIdentity) {
  Map_World w;
  Grey_Mapping m;
  ASSERT_EQ(m.Prepare(4, 2.0f, 7.0f, 500.0f, 500.0f), 1u);
  EXPECT_EQ(m.Offset(), 0.0f);
  EXPECT_EQ(m.Scale(), 1.0f);
  EXPECT_EQ(m.Color(17), 17u);
  EXPECT_EQ(m.Color(5000), 4095u);
  EXPECT_EQ(m.Color(-3), 0u);
}

TEST(GreyMapping, EightBitSignedWindowIsClampedFirst) {
  Map_World w;
  Grey_Mapping m;
  ASSERT_EQ(m.Prepare(3, 1.0f, 0.0f, -1000.0f, 1000.0f), 1u);
  // Window −128 .. 127: offset 128, scale 4096 / 255.
  EXPECT_FLOAT_EQ(m.Offset(), 128.0f);
  EXPECT_FLOAT_EQ(m.Scale(), 4096.0f / 255.0f);
  EXPECT_EQ(m.Color(-128), 0u);
  EXPECT_EQ(m.Color(127), 4095u);
}

TEST(GreyMapping, ColourPixelByComponent) {
  Map_World w;
  Grey_Mapping m;
  const int pixel = 64 | (128 << 8) | (255 << 16);
  const struct {
    std::uint8_t component, display;
    std::uint32_t expected;
  } cases[] = {
      {0, 0, Rgba(64, 128, 255, 0)},      // whole colour, alpha 255 − brightest
      {4, 0, Rgba(123, 123, 123, 132)},   // luminance
      {2, 1, Rgba(0, 128, 0, 127)},       // green in its own colour
      {2, 0, Rgba(128, 128, 128, 127)},   // green as grey
      {9, 0, std::uint32_t(pixel)},       // undefined component: the value itself
  };
  for (const auto& c : cases) {
    w.component = c.component;
    w.display = c.display;
    ASSERT_EQ(m.Prepare(130, 1.0f, 0.0f, 0.0f, 255.0f), 1u);
    EXPECT_EQ(m.Color(pixel), c.expected) << int(c.component) << "/" << int(c.display);
  }
}

TEST(GreyMapping, SentinelsTakeTheirColoursWhateverTheMapping) {
  Map_World w;
  Grey_Mapping grey, colour;
  ASSERT_EQ(grey.Prepare(4, 1.0f, 0.0f, 0.0f, 100.0f), 1u);
  ASSERT_EQ(colour.Prepare(130, 1.0f, 0.0f, 0.0f, 255.0f), 1u);
  for (const Grey_Mapping* m : {&grey, &colour}) {
    EXPECT_EQ(m->Color(GLI_VALUE_FILL), w.fill);
    EXPECT_EQ(m->Color(GLI_VALUE_INVALID), w.invalid);
  }
  // The missing grey marker reaches the mapping as the invalid value.
  EXPECT_EQ(GLI_To_Int(2147483648.0f), GLI_VALUE_INVALID);
  EXPECT_EQ(GLI_To_Int(-7.9f), -7);
}

TEST(GreyMapping, WithoutMapsGreyPreparationFailsAndKeepsTheOldMap) {
  Map_World w;
  Grey_Mapping m;
  ASSERT_EQ(m.Prepare(4, 1.0f, 0.0f, 0.0f, 4096.0f), 1u);
  w.vars.Remove("$COLORMAP_GLI_PT");
  EXPECT_EQ(m.Prepare(4, 1.0f, 0.0f, 0.0f, 4096.0f), 0u);
  EXPECT_EQ(m.Color(10), 10u);  // the previous map still answers
  // The three-argument form answers 1 all the same.
  EXPECT_EQ(Fct_GLI_2_Color(4, 1.0f, 0.0f), 1u);
  EXPECT_EQ(Fct_GLI_2_Color(std::uint8_t(4), 1.0f, 0.0f, 0.0f, 1.0f), 0u);
}

// A current index the script set past the number of maps reads no map.
TEST(GreyMapping, CurrentMapPastTheCountIsRefused) {
  Map_World w;
  std::uint16_t nb = 1;
  w.vars.Add("$COLORMAP_GLI_NB", &nb);
  Grey_Mapping m;
  ASSERT_EQ(m.Prepare(4, 1.0f, 0.0f, 0.0f, 4096.0f), 1u);
  w.cur = 1;
  EXPECT_EQ(m.Prepare(4, 1.0f, 0.0f, 0.0f, 4096.0f), 0u);
  EXPECT_EQ(m.Color(10), 10u);
}

TEST(GreyMapping, ThreeArgumentFormUsesTheDefaultWindow) {
  Map_World w;
  w.low = 0.0f;
  w.high = 1024.0f;
  ASSERT_EQ(Fct_GLI_2_Color(4, 1.0f, 0.0f), 1u);
  EXPECT_EQ(Fct_GLI_2_Color(512), 2048u);
}

// Each thread prepares its own mapping: two threads with different windows
// never see each other's settings.
TEST(GreyMapping, ThreadsKeepTheirOwnPreparedMapping) {
  Map_World w;
  std::uint32_t seen[2] = {};
  auto job = [&](int k, float high) {
    (void)Fct_GLI_2_Color(std::uint8_t(4), 1.0f, 0.0f, 0.0f, high);
    std::uint32_t last = 0;
    for (int i = 0; i < 20000; ++i) last = Fct_GLI_2_Color(100);
    seen[k] = last;
  };
  std::thread a(job, 0, 4096.0f), b(job, 1, 1024.0f);
  a.join();
  b.join();
  EXPECT_EQ(seen[0], 100u);
  EXPECT_EQ(seen[1], 400u);
}

}  // namespace
