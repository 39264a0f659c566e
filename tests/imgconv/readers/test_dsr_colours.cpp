// The DSR colour maps, the composition of a decoded DSR frame and the
// palettes of DSR clips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "imgconv/core/convert_config.h"
#include "imgconv/readers/dsr_colormaps.h"
#include "imgconv/readers/dsr_colortables.h"
#include "imgconv/readers/dsr_frame.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"

namespace {

struct Row {
  int entry;
  uint8_t r, g, b, control;
};

std::string Show(uint32_t w) {
  char text[32];
  std::snprintf(text, sizeof text, "(%02X,%02X,%02X,%d)", DSR_Red(w), DSR_Green(w), DSR_Blue(w), DSR_Control(w));
  return text;
}

void Expect_Row(const DSR_Map& m, const Row& row, const std::string& where) {
  EXPECT_EQ(Show(m[row.entry]), Show(DSR_Word(row.r, row.g, row.b, row.control))) << where << " entry " << row.entry;
}

DSR_Map Map(int code) { return DSR_Colormap_Build(nullptr, static_cast<uint8_t>(code)); }

uint32_t Colour_Of(uint32_t w) { return w & 0x00FFFFFFu; }

// The rows of the system map that the reader's output depends on.
TEST(Dsr_System_Map, Given_Rows) {
  const Row rows[] = {
      {0, 0, 0, 0, 0xFF},          {1, 1, 1, 1, 0xFF},          {100, 128, 128, 128, 0xFF},
      {199, 254, 254, 254, 0xFF},  {200, 0x22, 0x22, 0x22, 0xFF}, {201, 0x22, 0x22, 0x22, 0xFF},
      {202, 0xFF, 0x64, 0x41, 0xFF}, {203, 0xFF, 0x64, 0x41, 0xFF}, {204, 0xFF, 0x7C, 0x41, 0xFF},
      {205, 0xFF, 0x64, 0x41, 0xFF}, {206, 0x20, 0x50, 0x35, 0xFF}, {211, 0x1D, 0x75, 0x39, 0xFF},
      {217, 0x19, 0xA1, 0x3D, 0xFF}, {218, 0x20, 0x50, 0x35, 0xFF}, {229, 0x19, 0xA1, 0x3D, 0xFF},
      {230, 0x3F, 0x3F, 0x3F, 0xFF}, {231, 0x3F, 0x3F, 0x3F, 0xFF}, {232, 0xB4, 0xB4, 0xB4, 0xFF},
      {234, 0x2D, 0x3C, 0x56, 0xFF}, {235, 0x2D, 0x3C, 0x56, 0xFF}, {236, 0xFF, 0xFF, 0xFF, 0xFF},
      {238, 0x8C, 0x8C, 0x8C, 0xFF}, {240, 0x12, 0x12, 0x12, 0xFF}, {242, 0x5A, 0xFF, 0xFF, 0xFF},
      {243, 0x5A, 0xFF, 0xFF, 0xFF}, {244, 0xFF, 0xFF, 0xFF, 0xFF}, {247, 0x8C, 0x8C, 0x8C, 0xFF},
      {248, 0x3F, 0x3F, 0x3F, 0xFF}, {253, 0x3F, 0x3F, 0x3F, 0xFF},
  };
  const DSR_Map& m = DSR_Colormap_Init();
  for (const Row& row : rows) Expect_Row(m, row, "system");
  for (int i = 0; i < 200; ++i) EXPECT_EQ(DSR_Red(m[i]), i * 256 / 200) << i;
  for (int k = 0; k < 12; ++k) EXPECT_EQ(m[206 + k], m[218 + k]) << k;
  EXPECT_EQ(&DSR_Colormap_Init(), &m);
}

// Run in a fresh process: sets a background, builds the map, changes the
// background and asks again.
void Background_Kept_Child() {
  Background_R = 1, Background_G = 2, Background_B = 3;
  const uint32_t first = DSR_Colormap_Init()[254];
  Background_R = 9, Background_G = 9, Background_B = 9;
  const DSR_Map& later = DSR_Colormap_Init();
  const bool kept = first == DSR_Word(1, 2, 3, 0) && later[254] == first && later[255] == first;
  std::exit(kept ? 0 : 1);
}

// The background entries take the colour of the first call and keep it. A
// fresh process is needed: the map of this one may be built already.
TEST(Dsr_System_Map, Background_Of_The_First_Call_Kept) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Background_Kept_Child(), testing::ExitedWithCode(0), "");
}

// Rows given for each family of tables: (code, entry) -> red, green, blue,
// threshold.
TEST(Dsr_Colour_Maps, Given_Rows) {
  struct Case {
    int code;
    Row row;
  };
  const Case cases[] = {
      // Colour flow A: black middle, blue side below, red-yellow side above.
      {0, {0, 0, 0, 0, 0}},
      {0, {1, 0x00, 0xF0, 0xFB, 199}},
      {0, {127, 0x00, 0x03, 0x33, 15}},
      {0, {128, 0, 0, 0, 0}},
      {0, {129, 0x09, 0x03, 0x00, 15}},
      {0, {255, 0xFB, 0xF0, 0x00, 191}},
      // Colour flow N: the colours of A with red and blue exchanged, never over tissue.
      {13, {1, 0xFB, 0xF0, 0x00, 0}},
      {13, {255, 0x00, 0xF0, 0xFB, 0}},
      // Colour flow S: a grey ramp.
      {18, {128, 0x7E, 0x7E, 0x7E, 111}},
      {18, {255, 0xFD, 0xFD, 0xFD, 191}},
      // AQ blood and border.
      {84, {2, 0x00, 0x00, 0xFF, 200}},
      {84, {3, 0x00, 0x00, 0xFF, 200}},
      {85, {2, 0, 0, 0, 0}},
      {85, {4, 0x30, 0x4B, 0x96, 200}},
      {84, {21, 0x30, 0x4B, 0x96, 200}},
      {84, {178, 0, 0, 0, 0}},
      {85, {255, 0, 0, 0, 0}},
      // Colour kinesis: the 19-colour sequence, forward (88, 89) or reversed (90, 91).
      {88, {26, 0xEE, 0x58, 0x00, 200}},
      {88, {63, 0x00, 0x6D, 0xEE, 200}},
      {88, {64, 0xEE, 0x58, 0x00, 200}},
      {88, {101, 0x00, 0x6D, 0xEE, 200}},
      {88, {120, 0x00, 0x00, 0xEE, 200}},
      {88, {175, 0x00, 0x00, 0xEE, 200}},
      {89, {138, 0xEE, 0x58, 0x00, 200}},
      {89, {175, 0x00, 0x6D, 0xEE, 200}},
      {90, {26, 0x00, 0x6D, 0xEE, 200}},
      {90, {63, 0xEE, 0x58, 0x00, 200}},
      {90, {138, 0x00, 0x6D, 0xEE, 200}},
      {91, {64, 0x00, 0x6D, 0xEE, 200}},
      {91, {120, 0x00, 0x00, 0xEE, 200}},
      {91, {176, 0, 0, 0, 0}},
      // Angio contrast: dark blue (Y) and dark red (Z) from entry 4 on.
      {95, {3, 0, 0, 0, 0}},
      {95, {4, 0x02, 0x02, 0x1C, 20}},
      {95, {255, DSR_Blue(Map(24)[255]), DSR_Green(Map(24)[255]), DSR_Red(Map(24)[255]), 200}},
      {96, {4, 0x24, 0x09, 0x05, 20}},
      // The fallback table, through an unknown code.
      {29, {0, 0, 0, 0, 0}},
      {29, {7, 0, 0, 0, 0}},
      {29, {8, 0xF9, 0xE8, 0x00, 200}},
      {29, {127, 0x3C, 0x03, 0x00, 20}},
      {29, {128, 0, 0, 0, 0}},
      {29, {135, 0, 0, 0, 0}},
      {29, {136, 0x00, 0x03, 0x16, 20}},
      {29, {255, 0x00, 0xFA, 0xFF, 200}},
  };
  testkit::Capture_Sink quiet;  // the fallback rows warn
  for (const Case& c : cases) Expect_Row(Map(c.code), c.row, "code " + std::to_string(c.code));
}

// The inverted colour-flow codes give the tables of the plain ones.
TEST(Dsr_Colour_Maps, Inverted_Codes_Are_The_Plain_Tables) {
  for (int code = 0; code <= 25; ++code) EXPECT_EQ(Map(code + 100), Map(code)) << code;
  EXPECT_NE(Map(0), Map(25));
}

// Codes without a table of their own give the fallback table and one warning;
// the others none.
TEST(Dsr_Colour_Maps, Unknown_Codes_Warn_And_Fall_Back) {
  const DSR_Map fallback = dsr_tables::Fallback_Table();
  for (int code : {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 83, 92, 93, 94, 97, 99, 126, 255}) {
    testkit::Capture_Sink sink;
    EXPECT_EQ(Map(code), fallback) << code;
    const auto messages = sink.messages();
    ASSERT_EQ(messages.size(), 1u) << code;
    EXPECT_EQ(messages[0].level, Flag_Error_Warning);
    EXPECT_EQ(messages[0].text, "    \xF1\x05Warning:\x02 Unknow color map (#" + std::to_string(code) + ")");
  }
  std::vector<int> own;
  for (int code = 0; code <= 25; ++code) own.insert(own.end(), {code, code + 100});
  own.insert(own.end(), {84, 85, 86, 87, 88, 89, 90, 91, 95, 96});
  for (int code : own) {
    testkit::Capture_Sink sink;
    EXPECT_NE(Map(code), fallback) << code;
    EXPECT_TRUE(sink.messages().empty()) << code;
  }
}

// The shapes the tables share within each family.
TEST(Dsr_Colour_Maps, Flow_Table_Shapes) {
  const std::set<int> split = {0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22, 23};
  const std::set<int> never_over_tissue = {13, 14, 15, 20, 21, 22};
  const std::set<int> allowed = {0, 15, 31, 47, 63, 79, 95, 111, 127, 143, 159, 175, 191, 199};
  for (int code = 0; code <= 25; ++code) {
    const DSR_Map m = Map(code);
    EXPECT_EQ(m[0], 0u) << code;
    if (split.count(code) != 0)
      EXPECT_EQ(m[128], 0u) << code;
    else
      EXPECT_NE(Colour_Of(m[128]), 0u) << code << ": one ramp through 128";
    int lowest_above = 0, lowest_below = 0;  // thresholds rise away from 128 on each side
    for (int i = 1; i < 256; ++i) {
      const int t = DSR_Control(m[i]);
      if (never_over_tissue.count(code) != 0) {
        EXPECT_EQ(t, 0) << code << " entry " << i;
      }
      const bool grey_steps = code == 18 && (t == 176 || t == 192);
      EXPECT_TRUE(allowed.count(t) != 0 || grey_steps) << code << " entry " << i << " threshold " << t;
      if (i > 128 && t != 0) {
        EXPECT_GE(t, lowest_above) << code << " entry " << i;
        lowest_above = t;
      }
    }
    for (int i = 127; i >= 1; --i) {
      const int t = DSR_Control(m[i]);
      if (t == 0) continue;
      EXPECT_GE(t, lowest_below) << code << " entry " << i;
      lowest_below = t;
    }
  }
  const DSR_Map code_0 = Map(0), code_13 = Map(13);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(Colour_Of(code_13[i]), DSR_Word(DSR_Blue(code_0[i]), DSR_Green(code_0[i]), DSR_Red(code_0[i]), 0)) << i;
  for (int code : {20, 21, 22}) {
    const DSR_Map m = Map(code), same = Map(code - 13);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(Colour_Of(m[i]), Colour_Of(same[i])) << code << " entry " << i;
  }
  const DSR_Map grey = Map(18);
  for (int i = 2; i < 256; ++i) EXPECT_EQ(Colour_Of(grey[i]), DSR_Word(i - 2, i - 2, i - 2, 0)) << i;
}

TEST(Dsr_Colour_Maps, Kinesis_Quantification_Angio_And_Fallback_Shapes) {
  auto differing = [](const DSR_Map& a, const DSR_Map& b) {
    std::vector<int> at;
    for (int i = 0; i < 256; ++i)
      if (a[i] != b[i]) at.push_back(i);
    return at;
  };
  EXPECT_EQ(differing(Map(86), Map(87)).size(), 34u);
  EXPECT_EQ(differing(Map(84), Map(85)), (std::vector<int>{2, 3}));
  // Blocks of two equal entries; coloured entries show over all but the
  // brightest tissue, the others are black and never shown.
  for (int code = 84; code <= 91; ++code) {
    const DSR_Map m = Map(code);
    for (int i = 0; i < 256; i += 2) EXPECT_EQ(m[i], m[i + 1]) << code << " entry " << i;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(DSR_Control(m[i]), Colour_Of(m[i]) != 0 ? 200 : 0) << code << " " << i;
  }
  for (const auto& [angio, power] : {std::pair{95, 24}, std::pair{96, 25}}) {
    const DSR_Map m = Map(angio), p = Map(power);
    for (int i = 4; i < 256; ++i) {
      EXPECT_EQ(Colour_Of(m[i]), DSR_Word(DSR_Blue(p[i]), DSR_Green(p[i]), DSR_Red(p[i]), 0)) << angio << " " << i;
      EXPECT_EQ(DSR_Control(m[i]) % 20, 0) << angio << " " << i;
      EXPECT_GE(DSR_Control(m[i]), DSR_Control(m[i - 1])) << angio << " " << i;
    }
  }
  const DSR_Map fallback = dsr_tables::Fallback_Table();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(fallback[i], fallback[i & ~7]) << i;
}

TEST(Dsr_Colour_Maps, Names) {
  const std::pair<int, const char*> names[] = {
      {0, "Color Flow A"},          {25, "Color Flow Z"},
      {100, "Inverted Clor Flow A"}, {125, "Inverted Clor Flow Z"},
      {84, "AQ Blood"},             {26, "AQ Blood"},
      {85, "AQ Border"},            {27, "AQ Border"},
      {86, "CK Systole Dyskinesis"}, {28, "CK Systole Dyskinesis"},
      {87, "CK Systole"},           {29, "CK Systole Map"},
      {88, "CK Expand Dyskinesis"}, {30, "CK Expand Dyskinesis"},
      {89, "CK Expand"},            {33, "CK Expand"},
      {90, "CK Contract"},          {34, "CK Contract"},
      {91, "CK Contract Dyskinesis"}, {35, "CK Contract Dyskinesis"},
      {31, "Cineloop Color VCR"},   {32, "NULL System Color"},
      {36, "Color Flow Q-map"},     {37, "NULL B&W"},
      {92, "AQ/CK Graphics without border"},
      {95, "Angio Contrast Y-map"}, {96, "Angio Contrast Z-map"},
      {38, "Invalid"},              {93, "Invalid"},
      {126, "Invalid"},             {255, "Invalid"},
      {-1, "Invalid"},
  };
  for (const auto& [code, name] : names) EXPECT_EQ(DSR_Colormap_Name(code), name) << code;
}

// ---- Composition of a frame ----

struct Flag_Colormap_Set {
  explicit Flag_Colormap_Set(uint8_t v) : saved(Flag_Colormap) { Flag_Colormap = v; }
  ~Flag_Colormap_Set() { Flag_Colormap = saved; }
  uint8_t saved;
};

Kest_Image Frame_Record(uint16_t width, uint16_t height) {
  Kest_Image r{};
  r.res_x = width;
  r.res_y = height;
  r.g2.pix_samples = 1;
  return r;
}

DSR_Record Dsr(int map_type, uint8_t map_code = 0, uint32_t baseline = 16, uint8_t angio_background = 0xFF,
               uint8_t angio_threshold = 0xFF) {
  DSR_Record dsr;
  dsr.image_map_type = static_cast<uint16_t>(map_type);
  dsr.color_map.fill(0xFF);
  dsr.color_map[DSR_Map_Code] = map_code;
  dsr.color_map[DSR_Angio_Background] = angio_background;
  dsr.color_map[DSR_Angio_Threshold] = angio_threshold;
  dsr.color_baseline = baseline;
  return dsr;
}

// What a composed pixel shows: its grey, the colour of an index, or nothing.
enum class Shows : uint8_t { Grey, Colour, Cleared };
struct Pixel {
  uint8_t grey;
  uint8_t second;  // the colour index as stored
  Shows shows;
  int index = -1;  // the colour index after the baseline shift
};

// Each frame is composed both as palette indices and as colours. Map code 0
// wherever colour shows: its thresholds at 1, 127, 129 and 255 are 199, 15, 15 and 191,
// at 0 and 128 zero.
TEST(Dsr_Frame, Overlay_Thresholds_Baselines_And_Angio) {
  struct Case {
    const char* why;
    DSR_Record dsr;
    std::vector<Pixel> pixels;
  };
  const Case cases[] = {
      {"tissue darker than the threshold lets colour show",
       Dsr(1),
       {{10, 129, Shows::Colour, 129}, {14, 127, Shows::Colour, 127}, {15, 127, Shows::Grey},
        {198, 1, Shows::Colour, 1}, {199, 1, Shows::Grey}, {10, 0, Shows::Grey}, {10, 128, Shows::Grey}}},
      {"a map of zero thresholds (code 13) shows no colour, not even over black tissue",
       Dsr(1, 13),
       {{0, 1, Shows::Grey}, {0, 129, Shows::Grey}, {0, 255, Shows::Grey}}},
      {"5-bit velocity: baseline 17 moves the velocity up one step, wrapping at 32",
       Dsr(1, 0, 17),
       {{10, 129, Shows::Colour, 137}, {10, 255, Shows::Colour, 7}, {10, 1, Shows::Colour, 1}}},
      {"5-bit velocity: baseline 15 moves it down",
       Dsr(1, 0, 15),
       {{10, 127, Shows::Colour, 119}, {10, 129, Shows::Colour, 121}, {10, 1, Shows::Colour, 1}}},
      {"the threshold is the one of the index as stored",
       Dsr(1, 0, 15),
       {{100, 255, Shows::Colour, 247}, {200, 255, Shows::Grey}}},
      {"6-bit velocity: two steps per baseline unit, wrapping at 64",
       Dsr(2, 0, 17),
       {{10, 255, Shows::Colour, 7}, {10, 129, Shows::Colour, 137}}},
      {"96-level velocity: baseline 16 leaves every index as it is",
       Dsr(8, 0, 16),
       {{10, 1, Shows::Colour, 1}, {10, 127, Shows::Colour, 127}, {10, 129, Shows::Colour, 129},
        {10, 255, Shows::Colour, 255}}},
      {"96-level velocity: three steps per baseline unit, wrapping at 96",
       Dsr(8, 0, 17),
       {{10, 129, Shows::Colour, 135}, {10, 255, Shows::Colour, 69}}},
      {"8-bit velocity: eight per baseline unit, wrapping at 256",
       Dsr(10, 0, 17),
       {{10, 255, Shows::Colour, 7}, {10, 129, Shows::Colour, 137}}},
      {"8-bit velocity: baseline 0", Dsr(10, 0, 0), {{10, 1, Shows::Colour, 129}, {10, 0, Shows::Grey}}},
      {"a baseline far out of range still lands inside the map",
       Dsr(1, 0, 0xFFFFFFFFu),
       {{10, 129, Shows::Colour, 249}}},
      {"AQ, kinesis and angio maps are not shifted",
       Dsr(5, 0, 30),
       {{10, 129, Shows::Colour, 129}}},
      {"kinesis not shifted", Dsr(7, 0, 30), {{10, 129, Shows::Colour, 129}}},
      {"angio not shifted", Dsr(9, 0, 30), {{10, 129, Shows::Colour, 129}}},
      {"map types without overlay keep the grey", Dsr(0), {{10, 129, Shows::Grey}}},
      {"map type 6 keeps the grey", Dsr(6), {{10, 129, Shows::Grey}}},
      {"angio write priority: the index decides, not the tissue",
       Dsr(9, 0, 16, 2, 10),
       {{250, 23, Shows::Colour, 23}, {10, 22, Shows::Grey}, {10, 0, Shows::Grey}}},
      {"angio black background: a weak index hides the tissue",
       Dsr(9, 0, 16, 3, 10),
       {{250, 23, Shows::Colour, 23}, {100, 22, Shows::Cleared}, {100, 0, Shows::Grey}}},
      {"black background without angio threshold: the tissue rule, misses cleared",
       Dsr(9, 0, 16, 3, 255),
       {{10, 129, Shows::Colour, 129}, {250, 129, Shows::Cleared}}},
  };
  const DSR_Map& system = DSR_Colormap_Init();
  const DSR_Map map = Map(0);
  for (const Case& c : cases) {
    const auto n = static_cast<uint16_t>(c.pixels.size());
    std::vector<uint8_t> frame(2 * n);
    bool any_colour = false;
    for (std::size_t i = 0; i < n; ++i) {
      frame[i] = c.pixels[i].grey;
      frame[n + i] = c.pixels[i].second;
      any_colour |= c.pixels[i].shows != Shows::Grey;
    }
    const Kest_Image r = Frame_Record(n, 1);
    for (uint8_t indices : {1, 0}) {
      Flag_Colormap_Set flag(indices);
      std::vector<uint32_t> out;
      int code = 0;
      ASSERT_EQ(TIFF_Read_Image_DSR(nullptr, frame, r, c.dsr, out, code), DSR_Compose::Composed) << c.why;
      EXPECT_EQ(code, indices ? (any_colour ? 180 : 178) : 194) << c.why;
      ASSERT_EQ(out.size(), n);
      for (std::size_t i = 0; i < n; ++i) {
        const Pixel& p = c.pixels[i];
        uint32_t want = 0;
        switch (p.shows) {
          case Shows::Grey: want = indices ? p.grey : system[p.grey]; break;
          case Shows::Colour:
            want = indices ? p.grey | static_cast<uint32_t>(p.index) << 8 : Colour_Of(map[p.index]) | 0xFF000000u;
            break;
          case Shows::Cleared: want = indices ? 0 : Colour_Of(system[0]) | 0xFF000000u; break;
        }
        EXPECT_EQ(out[i], want) << c.why << " pixel " << i << (indices ? " (indices)" : " (colours)");
      }
    }
  }
}

// Whatever the baseline, a shifted index stays a byte: as palette indices
// every pixel is below 65536, so no colour past entry 255 is ever looked up.
// With an odd pixel count the pairs start at an even byte of the frame, so
// the last pair still lies inside it.
TEST(Dsr_Frame, Every_Baseline_Keeps_Indices_In_The_Map) {
  const Kest_Image r = Frame_Record(256, 1);
  std::vector<uint8_t> frame(2 * 256);
  for (int i = 0; i < 256; ++i) frame[256 + i] = static_cast<uint8_t>(i);  // every index over black tissue
  Flag_Colormap_Set flag(1);
  for (uint32_t baseline : {0u, 1u, 15u, 16u, 17u, 47u, 0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu})
    for (int type : {1, 2, 8, 10}) {
      std::vector<uint32_t> out;
      int code = 0;
      ASSERT_EQ(TIFF_Read_Image_DSR(nullptr, frame, r, Dsr(type, 0, baseline), out, code), DSR_Compose::Composed);
      for (int i = 0; i < 256; ++i) EXPECT_LT(out[i], 0x10000u) << "type " << type << " baseline " << baseline;
    }
  const Kest_Image odd = Frame_Record(3, 1);
  const std::vector<uint8_t> ybr = {100, 100, 100, 64, 64, 64};
  std::vector<uint32_t> out;
  int code = 0;
  ASSERT_EQ(TIFF_Read_Image_DSR(nullptr, ybr, odd, Dsr(4), out, code), DSR_Compose::Composed);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1], DSR_Word(160, 160, 160, 255));
  EXPECT_EQ(out[2], out[1]);
}

// Video recorded in YBR: luminance from the grey plane, one chroma pair for
// every two pixels; the same words whatever Flag_Colormap says.
TEST(Dsr_Frame, Ybr_Video) {
  struct Case {
    uint8_t y, u, v;
    uint8_t r, g, b;
  };
  const Case cases[] = {
      {100, 64, 64, 160, 160, 160},  // neutral chroma: grey
      {10, 64, 64, 0, 0, 0},         // below black
      {200, 64, 64, 255, 255, 255},  // above white
      {100, 80, 40, 224, 146, 64},
      {70, 60, 100, 24, 20, 184},
      {128, 127, 0, 255, 255, 16},
  };
  const Kest_Image r = Frame_Record(2, 1);
  for (const Case& c : cases)
    for (uint8_t indices : {1, 0}) {
      Flag_Colormap_Set flag(indices);
      // Both pixels of the pair share the chroma.
      const std::vector<uint8_t> frame = {c.y, c.y, c.u, c.v};
      std::vector<uint32_t> out;
      int code = 0;
      ASSERT_EQ(TIFF_Read_Image_DSR(nullptr, frame, r, Dsr(4), out, code), DSR_Compose::Composed);
      EXPECT_EQ(code, 194);
      ASSERT_EQ(out.size(), 2u);
      EXPECT_EQ(Show(out[0]), Show(DSR_Word(c.r, c.g, c.b, 255))) << int(c.y) << "," << int(c.u) << "," << int(c.v);
      EXPECT_EQ(out[1], out[0]);
    }
}

TEST(Dsr_Frame, Black_And_White_Short_And_Missing_Frames) {
  const Kest_Image r = Frame_Record(2, 2);
  const std::vector<uint8_t> grey_only = {1, 2, 3, 4};
  std::vector<uint32_t> out = {7};
  int code = 5;
  // Black and white: the frame stays as decoded.
  EXPECT_EQ(TIFF_Read_Image_DSR(nullptr, grey_only, r, Dsr(3), out, code), DSR_Compose::Unchanged);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(out, std::vector<uint32_t>{7});
  // A map without overlay needs the grey plane only.
  {
    Flag_Colormap_Set flag(1);
    EXPECT_EQ(TIFF_Read_Image_DSR(nullptr, grey_only, r, Dsr(0), out, code), DSR_Compose::Composed);
    EXPECT_EQ(code, 178);
    EXPECT_EQ(out, (std::vector<uint32_t>{1, 2, 3, 4}));
  }
  // Colour and YBR frames without their second plane are refused, not read past.
  for (int type : {1, 2, 4, 5, 7, 8, 9, 10}) {
    testkit::Capture_Sink sink;
    EXPECT_EQ(TIFF_Read_Image_DSR(nullptr, grey_only, r, Dsr(type), out, code), DSR_Compose::Failed) << type;
    EXPECT_TRUE(sink.contains(Flag_Error_Error, "DSR frame of \x01" "4\x02 bytes, its planes need \x01" "8")) << type;
  }
  // A frame whose read failed (and said so) gives nothing more.
  testkit::Capture_Sink sink;
  EXPECT_EQ(TIFF_Read_Image_DSR(nullptr, {}, r, Dsr(1), out, code), DSR_Compose::Failed);
  for (const auto& m : sink.messages()) EXPECT_GE(m.level, 11) << m.text;
}

// ---- Palettes ----

TEST(Dsr_Palette, Eight_And_Sixteen_Bit_Forms) {
  const DSR_Map& system = DSR_Colormap_Init();
  {
    std::vector<uint16_t> red(256), grn(256), blu(256);
    ASSERT_TRUE(DSR_Palette_Fill(nullptr, 178, 0, red, grn, blu));
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(red[i], DSR_Red(system[i]) * 257) << i;
      EXPECT_EQ(grn[i], DSR_Green(system[i]) * 257) << i;
      EXPECT_EQ(blu[i], DSR_Blue(system[i]) * 257) << i;
    }
    EXPECT_EQ(red[199], 0xFEFE);
    EXPECT_EQ(grn[200], 0x2222);
  }
  std::vector<uint16_t> red(65536), grn(65536), blu(65536);
  ASSERT_TRUE(DSR_Palette_Fill(nullptr, 180, 100, red, grn, blu));
  struct Entry {
    int at;
    uint16_t r, g, b;
  };
  const Entry entries[] = {
      {199, 0xFEFE, 0xFEFE, 0xFEFE},     // grey levels from the system map
      {204, 0xFFFF, 0x7C7C, 0x4141},
      {0x8100, 0x0909, 0x0303, 0x0000},  // colour index 129 of map code 100 (= 0)
      {0x81FF, 0x0909, 0x0303, 0x0000},  // whatever the grey under it
      {0x0100, 0x0000, 0xF0F0, 0xFBFB},  // colour index 1
      {0xFF37, 0xFBFB, 0xF0F0, 0x0000},  // colour index 255
      {0x8000, 0, 0, 0},                 // colour index 128: black
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(red[e.at], e.r) << e.at;
    EXPECT_EQ(grn[e.at], e.g) << e.at;
    EXPECT_EQ(blu[e.at], e.b) << e.at;
  }
  // Only the palette forms, each at its own size.
  std::vector<uint16_t> small(256, 7);
  EXPECT_FALSE(DSR_Palette_Fill(nullptr, 180, 0, small, small, small));
  EXPECT_FALSE(DSR_Palette_Fill(nullptr, 194, 0, small, small, small));
  EXPECT_FALSE(DSR_Palette_Fill(nullptr, 178, 0, red, grn, blu));
  EXPECT_EQ(small, std::vector<uint16_t>(256, 7));
}

}  // namespace
