// The icon cache: TGA key pixels, IGB transparency, one read per name, one
// report per failing reader, the full cache, drawing and the glyph tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/utilcore/identity.h"
#include "support/utilcore/images.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "tests/widgets/tools_fixture.h"
#include "widgets/boxes.h"
#include "widgets/icons.h"

namespace {

// The icon folder is fixed at the first read, so the whole program shares
// one installation folder.
const testkit::Temp_Dir& Install() {
  static testkit::Temp_Dir dir;
  static const bool made = [] {
    std::filesystem::create_directories(dir.path() / "Icons");
    return Inst_Path_Set(dir.dir().c_str()) == 1;
  }();
  EXPECT_TRUE(made);
  return dir;
}

std::string Icon_Path(const std::string& name) { return Install().dir() + "Icons/" + name; }

// An uncompressed true-colour TGA, bottom row first; `bgr` holds depth/8
// bytes a pixel.
void Write_Tga(const std::string& name, int w, int h, int depth, const std::vector<std::uint8_t>& bgr) {
  testkit::Byte_Writer b;
  b.u8(0).u8(0).u8(2).u16(0).u16(0).u8(0).u16(0).u16(0).u16(w).u16(h).u8(depth).u8(depth == 32 ? 8 : 0);
  for (std::uint8_t v : bgr) b.u8(v);
  std::ofstream out(Icon_Path(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.bytes().data()), static_cast<std::streamsize>(b.size()));
}

// An IGB picture with 4 bytes a pixel, given top row first as B, G, R, A.
void Write_Igb(const std::string& name, int w, int h, std::vector<std::uint8_t> bgra) {
  IGB_data image;
  image.width = w;
  image.height = h;
  image.bytes_per_pixel = 4;
  image.pixels = bgra.data();
  ASSERT_NE(IGB_Write_Image(Icon_Path(name).c_str(), &image), 0);
}

int Count_Containing(const testkit::Capture_Sink& sink, const std::string& fragment) {
  int n = 0;
  for (const auto& m : sink.messages()) n += m.text.find(fragment) != std::string::npos ? 1 : 0;
  return n;
}

class Icons : public ::testing::Test {
 protected:
  void SetUp() override {
    Install();
    Flag_Trace = 1;
  }
  void TearDown() override {
    Icon_Cleanup();
    Flag_Trace = 0;
  }
};

// Kept first: the failure of each reader is reported once per process.
TEST_F(Icons, AMissingFileFailsOnceAndIsReportedOncePerReader) {
  testkit::Capture_Sink sink;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Icon_Read(nullptr, "gone.tga"), nullptr);
    EXPECT_EQ(Icon_Read(nullptr, "gone.rgb"), nullptr);
    EXPECT_EQ(Icon_Read(nullptr, "other.tga"), nullptr);
  }
  EXPECT_EQ(Count_Containing(sink, "Unable to open"), 2);
  EXPECT_TRUE(sink.contains(Level_Trace, "Icon_Read_TGA() File:"));
  EXPECT_TRUE(sink.contains(Level_Trace, "Icon_Read_RGB() File:"));
  EXPECT_EQ(Count_Containing(sink, "Icon_Read_RGB(" + Icon_Path("gone.rgb") + ")"), 1);  // tried once
}

TEST_F(Icons, TgaKeyPixelsBecomeTransparentBlackAndRowsComeTopFirst) {
  // Bottom row: pure blue (key, clear), black (key, opaque); top row: blue 10
  // green 1 (kept, opaque), a half key (blue 100).
  Write_Tga("key.tga", 2, 2, 24, {255, 0, 0, 0, 0, 0, 10, 1, 0, 100, 0, 0});
  const Icon_Entry* e = Icon_Read(nullptr, "key.tga");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->Width, 2);
  ASSERT_EQ(e->Height, 2);
  EXPECT_EQ(e->Pixels[0], 0xFF00010Au);  // top row first
  EXPECT_EQ(e->Pixels[1], 0x9B000000u);  // 255 - 100 = 155
  EXPECT_EQ(e->Pixels[2], 0x00000000u);
  EXPECT_EQ(e->Pixels[3], 0xFF000000u);
  EXPECT_EQ(e->Pixels_RGBA[0], 0xFF0A0100u);
  EXPECT_STREQ(e->File, "key.tga");
}

TEST_F(Icons, ThirtyTwoBitAndShortTgaFilesAreRefused) {
  testkit::Capture_Sink sink;
  Write_Tga("deep.tga", 1, 1, 32, {1, 2, 3, 4});
  EXPECT_EQ(Icon_Read(nullptr, "deep.tga"), nullptr);
  EXPECT_TRUE(sink.contains(Level_Trace, Icon_Path("deep.tga") + " should be RGB"));
  Write_Tga("short.tga", 4, 4, 24, {1, 2, 3});  // promises 48 bytes
  EXPECT_EQ(Icon_Read(nullptr, "short.tga"), nullptr);
}

TEST_F(Icons, IgbFourthByteCountsTransparencyAndOtherDepthsAreRefused) {
  Write_Igb("pic.rgb", 2, 1, {1, 2, 3, 0, 4, 5, 6, 255});
  const Icon_Entry* e = Icon_Read(nullptr, "pic.rgb");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Pixels[0], 0xFF030201u);
  EXPECT_EQ(e->Pixels[1], 0x00060504u);
  EXPECT_EQ(e->Pixels_RGBA[0], 0xFF010203u);

  testkit::Capture_Sink sink;
  IGB_data grey;
  std::uint8_t px[1] = {7};
  grey.width = grey.height = grey.bytes_per_pixel = 1;
  grey.pixels = px;
  ASSERT_NE(IGB_Write_Image(Icon_Path("grey.rgb").c_str(), &grey), 0);
  EXPECT_EQ(Icon_Read(nullptr, "grey.rgb"), nullptr);
  EXPECT_TRUE(sink.contains(Level_Trace, "should be RGBA"));
}

TEST_F(Icons, EachNameIsReadOnceFromAnyThread) {
  Write_Tga("once.tga", 1, 1, 24, {9, 9, 9});
  std::vector<const Icon_Entry*> seen(8, nullptr);
  {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = Icon_Read(nullptr, "once.tga"); });
    for (auto& t : threads) t.join();
  }
  for (const Icon_Entry* e : seen) EXPECT_EQ(e, seen[0]);
  ASSERT_NE(seen[0], nullptr);
  std::filesystem::remove(Icon_Path("once.tga"));
  EXPECT_EQ(Icon_Read(nullptr, "once.tga"), seen[0]);  // not read again
}

TEST_F(Icons, TheCacheHolds255NamesAndRefusesTheNext) {
  testkit::Capture_Sink quiet;
  Write_Tga("last.tga", 1, 1, 24, {9, 9, 9});
  for (int i = 0; i < Icon_Cache_Size - 1; ++i) Icon_Read(nullptr, ("missing_" + std::to_string(i) + ".rgb").c_str());
  EXPECT_NE(Icon_Read(nullptr, "last.tga"), nullptr);  // the 255th entry
  Write_Tga("late.tga", 1, 1, 24, {9, 9, 9});
  EXPECT_EQ(Icon_Read(nullptr, "late.tga"), nullptr);  // the 256th name
  EXPECT_NE(Icon_Read(nullptr, "last.tga"), nullptr);  // cached names still answer
  Icon_Cleanup();
  EXPECT_NE(Icon_Read(nullptr, "late.tga"), nullptr);
}

// ---------------------------------------------------------------------------
// Drawing, on a headless window.

class Icon_Draw : public wtest::Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    Install();
    box.Window = win;
    box.X = 50;
    box.Y = 50;
    box.W = 40;
    box.H = 30;
    // 2 x 2: top row red, half-clear green; bottom row clear blue, black.
    Write_Tga("draw.tga", 2, 2, 24, {255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0});
  }
  void TearDown() override {
    Icon_Cleanup();
    Widget_Test::TearDown();
  }
  void Draw_At(short x, short y) {
    Z_Bracket bracket(win);
    ASSERT_TRUE(bracket.ok());
    Icon_Draw_Image(&box, x, y, "test", "draw.tga");
  }
  Boxs box;
};

TEST_F(Icon_Draw, BlackBoxDrawsThePixelsAsTheyAreLowerLeftAtThePoint) {
  box.Set_Color(0, 0, 0);
  Draw_At(60, 60);
  EXPECT_EQ(Pixel(60, 61), Tools_Rgb(255, 0, 0));
  EXPECT_EQ(Pixel(61, 61), Tools_Rgb(0, 255, 0));
  EXPECT_EQ(Pixel(60, 60), 0u);  // the key pixel copied as black, not blended
  EXPECT_EQ(Pixel(61, 60), 0u);
  EXPECT_EQ(Pixel(62, 60), 0x00FF00FFu);
  EXPECT_EQ(Pixel(60, 62), 0x00FF00FFu);
}

TEST_F(Icon_Draw, AColouredBoxBlendsThroughTheKeyPixels) {
  box.Set_Color(100, 150, 200);
  Draw_At(60, 60);
  EXPECT_EQ(Pixel(60, 60), Tools_Rgb(100 * 255 >> 8, 150 * 255 >> 8, 200 * 255 >> 8));  // alpha 0
  EXPECT_EQ(Pixel(61, 60), 0u);                                                            // opaque black
  EXPECT_EQ(Pixel(60, 61), Tools_Rgb((255 * 255) >> 8, 0, 0));
}

TEST_F(Icon_Draw, IconsWhollyOutsideTheBoxAreSkippedAndEdgeTouchersDrawn) {
  box.Set_Color(0, 0, 0);
  Draw_At(47, 60);  // right edge at 49: left of the box
  EXPECT_EQ(Count(Tools_Rgb(255, 0, 0), 40, 55, 55, 65), 0);
  Draw_At(48, 60);  // right edge at 50: touches
  EXPECT_EQ(Pixel(48, 61), Tools_Rgb(255, 0, 0));
  Draw_At(91, 60);  // left edge beyond the right edge 90
  EXPECT_EQ(Pixel(91, 61), 0x00FF00FFu);
  Draw_At(90, 80);  // corner touching the top-right corner
  EXPECT_EQ(Pixel(90, 81), Tools_Rgb(255, 0, 0));
}

TEST_F(Icon_Draw, BorderFramesThePlaceBlackBelowAndRightWhiteAboveAndLeft) {
  {
    Z_Bracket bracket(win);
    Icon_Draw_Border(&box, 60, 60, "", "draw.tga");
  }
  EXPECT_EQ(Pixel(60, 59), 0u);
  EXPECT_EQ(Pixel(62, 59), 0u);
  EXPECT_EQ(Pixel(62, 61), 0u);
  EXPECT_EQ(Pixel(59, 62), Tools_Color_White);
  EXPECT_EQ(Pixel(59, 60), Tools_Color_White);
  EXPECT_EQ(Pixel(60, 60), 0x00FF00FFu);  // the place itself is untouched
}

TEST_F(Icon_Draw, FolderGlyphsFollowTheirSegmentTables) {
  const std::uint32_t bg = 0x00FF00FFu;
  const std::uint32_t fill = Tools_Rgb(142, 142, 56);
  const std::uint32_t grey = Tools_Rgb(80, 80, 80);
  {
    Z_Bracket bracket(win);
    Icon_Dir_Close(&box, 20, 20, 0);
    Icon_Dir_Open(&box, 60, 20, 1);
  }
  struct Case {
    int x, y;
    std::uint32_t color;
  };
  const Case closed[] = {{5, 5, fill}, {1, 0, 0},   {14, 0, 0},  {15, 0, bg},  {14, 10, bg}, {13, 10, grey}, {0, 5, grey},
                         {1, 5, Tools_Color_White}, {6, 9, Tools_Color_White}, {2, 12, grey}, {7, 12, bg},
                         {13, 5, grey}, {3, 10, fill}, {4, 11, fill}, {8, 11, bg}};
  for (const Case& c : closed) EXPECT_EQ(Pixel(20 + c.x, 20 + c.y), c.color) << c.x << "," << c.y;
  const std::uint32_t red = Tools_Rgb(255, 64, 64);
  const Case open[] = {{5, 3, red},  {0, 5, red}, {0, 4, Tools_Color_White}, {-2, 6, grey}, {-1, 6, Tools_Color_White},
                       {5, 6, Tools_Color_White}, {5, 7, grey}, {11, 6, 0},    {13, 2, 0},
                       {-3, 6, bg},  {12, 4, 0},  {10, 9, Tools_Color_White}};
  for (const Case& c : open) EXPECT_EQ(Pixel(60 + c.x, 20 + c.y), c.color) << c.x << "," << c.y;
}

TEST_F(Icon_Draw, LeadsExpandersAndTheNoEntrySign) {
  const std::uint32_t blue = Tools_Rgb(0, 0, 255);
  const std::uint32_t red = Tools_Rgb(255, 0, 0);
  const std::uint32_t bg = 0x00FF00FFu;
  {
    Z_Bracket bracket(win);
    Icon_Lead_Collapse(&box, 0, 10, 40, 100, 130);
    Icon_Lead_Expand(&box, 0, 60, 90, 100, 130);
    Icon_Lead_Leaf(&box, 1, 110, 140, 100, 130);
    Icon_Lead_No_Access(&box, 0, 160, 190, 100, 130);
  }
  EXPECT_EQ(Pixel(13, 100), 0u);      // expander box
  EXPECT_EQ(Pixel(17, 106), 0u);      // plus bar
  EXPECT_EQ(Pixel(67, 106), bg);      // no bar in the minus
  EXPECT_EQ(Pixel(65, 104), 0u);
  EXPECT_EQ(Pixel(17, 115), blue);    // vertical lead
  EXPECT_EQ(Pixel(30, 104), blue);    // horizontal lead to x1 + 1
  EXPECT_EQ(Pixel(40, 104), blue);
  EXPECT_EQ(Pixel(117, 100), blue);   // leaf with more below
  EXPECT_EQ(Pixel(130, 104), blue);
  struct Case {
    int x, y;
    std::uint32_t color;
  };
  const Case sign[] = {{5, 0, red}, {10, 0, bg}, {3, 4, red}, {7, 5, red}, {5, 5, bg}, {11, 5, red}, {6, 8, red},
                       {7, 12, blue}, {12, 4, blue}, {29, 4, blue}, {30, 4, bg}};
  for (const Case& c : sign) EXPECT_EQ(Pixel(160 + c.x, 100 + c.y), c.color) << c.x << "," << c.y;
}

}  // namespace
