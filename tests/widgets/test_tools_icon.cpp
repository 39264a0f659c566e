// Icon bitmaps: a picture file laid over the widget's background, scaled
// down by averaging, placed, keyed and blended. Also the bitmap helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/utilcore/images.h"
#include "tests/testkit/temp_dir.h"
#include "widgets/tools.h"

namespace {

// Bitmap word (bytes B, G, R, A) of r, g, b, a.
std::uint32_t Px(unsigned r, unsigned g, unsigned b, unsigned a) { return b | (g << 8) | (r << 16) | (a << 24); }

std::string Write(const testkit::Temp_Dir& dir, const char* name, int w, int h, int bpp,
                  const std::vector<std::uint8_t>& bytes) {
  IGB_data image;
  image.width = w;
  image.height = h;
  image.bytes_per_pixel = bpp;
  std::vector<std::uint8_t> copy = bytes;
  image.pixels = copy.data();
  const std::string path = dir.dir() + name;
  EXPECT_EQ(IGB_Write_Image(path.c_str(), &image) != 0, true);
  return path;
}

class Icon_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    tool.W = 10;
    tool.H = 10;
    tool.Flags = Tools_Flat;
  }
  std::uint32_t At(const std::uint32_t* bits, int row, int col) const { return bits[row * tool.W + col]; }
  testkit::Temp_Dir dir;
  Tools tool;
};

TEST_F(Icon_Test, FourBytePicturesAreCopiedBlendedOrSkippedByAlpha) {
  // 2 x 2, bytes B, G, R, A: opaque red, half-transparent blue, clear, opaque white.
  Write(dir, "a.igb", 2, 2, 4, {0, 0, 255, 255, 255, 0, 0, 128, 9, 9, 9, 0, 255, 255, 255, 255});
  std::uint32_t* bits = tool.Icon(dir.dir().c_str(), "a.igb", Colors(100, 50, 0), 0);
  ASSERT_NE(bits, nullptr);
  // Centred: rows and columns 4 and 5. The flat background inside the ring.
  EXPECT_EQ(At(bits, 4, 4), Px(255, 0, 0, 255));
  EXPECT_EQ(At(bits, 4, 5), Px((0 * 128 + 100 * 127) >> 8, (0 * 128 + 50 * 127) >> 8, (255 * 128 + 0) >> 8, 255));
  EXPECT_EQ(At(bits, 5, 4), Px(100, 50, 0, 0));
  EXPECT_EQ(At(bits, 5, 5), Px(255, 255, 255, 255));
  EXPECT_EQ(At(bits, 3, 3), Px(100, 50, 0, 0));
  EXPECT_EQ(At(bits, 0, 0), 0u);  // the frame ring is left empty
  std::free(bits);
}

TEST_F(Icon_Test, GreyPicturesSkipTheirKeyAndLargeOnesAreAveragedDown) {
  // 40 x 20 grey, first pixel 250 (the key), the rest 64: k = 4, 10 x 5.
  std::vector<std::uint8_t> grey(40 * 20, 64);
  grey[0] = 250;
  Write(dir, "g.igb", 40, 20, 1, grey);
  std::uint32_t* bits = tool.Icon(dir.dir().c_str(), "g.igb", Colors(10, 20, 30), Tools_Icon_Bottom);
  ASSERT_NE(bits, nullptr);
  // Placed at the bottom: rows 3..7 (10 - 5 - 2 = 3 from the top).
  EXPECT_EQ(At(bits, 4, 5), Px(64, 64, 64, 0));
  EXPECT_EQ(At(bits, 7, 9), Px(64, 64, 64, 0));
  EXPECT_EQ(At(bits, 6, 5), Px(64, 64, 64, 0));
  EXPECT_EQ(At(bits, 8, 5), 0u);  // the frame ring below the picture
  // The first scaled pixel averages 15 × 64 + 250 = 1210 >> 4 = 75: not the
  // key, so it is drawn.
  EXPECT_EQ(At(bits, 3, 0), Px(75, 75, 75, 0));
  std::free(bits);
  // A missing file gives NULL.
  EXPECT_EQ(tool.Icon(dir.dir().c_str(), "none.igb", Colors(1, 2, 3), 0), nullptr);
}

TEST(Graph_Alloc, ReplacesTheBitmapAndTheArrayInUseFollows) {
  Tools tool;
  tool.W = 4;
  tool.H = 3;
  ASSERT_EQ(tool.Alloc_Graph_Normal(7u), 1);
  tool.Graph_Normal_Use = tool.Graph_Normal;
  ASSERT_EQ(tool.Alloc_Graph_Normal(9u), 1);
  EXPECT_EQ(tool.Graph_Normal_Use, tool.Graph_Normal);
  EXPECT_EQ(tool.Graph_Normal[11], 9u);
  ASSERT_EQ(tool.Alloc_Graph_Select(5u), 1);
  EXPECT_EQ(tool.Graph_Select[0], 5u);
  EXPECT_EQ(tool.Free(nullptr), nullptr);
  // An empty widget gets no bitmap.
  Tools empty;
  EXPECT_EQ(empty.Alloc_Graph_Normal(1u), 0);
  EXPECT_EQ(empty.Graph_Normal, nullptr);
}

}  // namespace
