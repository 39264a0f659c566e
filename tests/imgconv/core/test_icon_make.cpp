// Thumbnails: centring of a wide image, grey scale of a ramp, flat images.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imgconv/core/icon_make.h"
#include "tests/imgconv/core/pixel_fixture.h"

namespace {

using pixel_test::Make;
using pixel_test::Set_Data;

// Members follow the byte order in which an icon pixel lies in memory, blue first, so At can fill
// the struct straight from four consecutive bytes.
struct Bgra { uint8_t b, g, r, a; };

// Each frame takes 64 × 64 = 4096 pixels of four bytes, so frame 1, row 32, column 32 starts at
// byte 4 × (4096 + 2048 + 32) = 24704. Nothing is bounds-checked, and the icon must exist already.
Bgra At(const Kest_Image* r, int frame, int row, int col) {
  const auto* p = reinterpret_cast<const uint8_t*>(r->icon) + 4 * (frame * 4096 + row * 64 + col);
  return {p[0], p[1], p[2], p[3]};
}

// Alpha 0 is what sets the margin apart from image pixels, which are expected at 255.
bool Is_Fill(Bgra p) { return p.b == 0x96 && p.g == 0x96 && p.r == 0xAA && p.a == 0; }

TEST(Icon, Wide_Ramp_Is_Centred_Vertically) {
  auto r = Make(128, 64, 4, 16);
  r->g2.pix_fill = Kest_No_Fill;
  std::vector<uint16_t> ramp(128 * 64);
  // Values run from 0 to 254 along each row, matching the pix_min and pix_max set below, so the
  // ramp spans the whole grey range.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) ramp[y * 128 + x] = static_cast<uint16_t>(x * 2);
  Set_Data(r.get(), ramp);
  r->g2.pix_min = 0;
  r->g2.pix_max = 254;
  ASSERT_EQ(Kest_Image_Icon_Generate(nullptr, r.get()), 1);
  // Rows above and below the image and the right margin show the fill colour.
  EXPECT_TRUE(Is_Fill(At(r.get(), 0, 0, 32)));
  EXPECT_TRUE(Is_Fill(At(r.get(), 0, 63, 32)));
  EXPECT_TRUE(Is_Fill(At(r.get(), 0, 32, 63)));
  for (int col : {0, 1, 2}) EXPECT_TRUE(Is_Fill(At(r.get(), 0, 32, col)));
  // The image sits in the middle rows, grey rising from left to right.
  Bgra left = At(r.get(), 0, 32, 4), right = At(r.get(), 0, 32, 60);
  EXPECT_EQ(left.a, 255);
  EXPECT_EQ(left.b, left.r);
  EXPECT_LT(left.g, right.g);
  int image_rows = 0;
  // The margins checked above leave at most 60 columns, and a 2:1 image 60 wide is 30 rows high,
  // hence 29 to 31.
  for (int row = 0; row < 64; ++row) image_rows += !Is_Fill(At(r.get(), 0, row, 32));
  EXPECT_GE(image_rows, 29);
  EXPECT_LE(image_rows, 31);
  int first = 0;
  while (Is_Fill(At(r.get(), 0, first, 32))) ++first;
  EXPECT_NEAR(first + image_rows / 2.0, 32.0, 2.0);
}

TEST(Icon, Flat_Image_Is_Black_And_Second_Call_Keeps_Icons) {
  for (uint8_t type : {4, 5, 9}) {
    auto r = Make(8, 8, type, type == 9 ? 32 : 16, 1, 2);
    r->g2.pix_fill = Kest_No_Fill;
    if (type == 9)
      Set_Data(r.get(), std::vector<int32_t>(128, 77));
    else
      Set_Data(r.get(), std::vector<uint16_t>(128, 77));
    // Equal ends give a grey range of zero width, and the expected result is black with full
    // alpha.
    r->g2.pix_min = r->g2.pix_max = 77;
    ASSERT_EQ(Kest_Image_Icon_Generate(nullptr, r.get()), 1);
    const Bgra p = At(r.get(), 1, 32, 32);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.a, 255);
    uint32_t* before = r->icon;
    EXPECT_EQ(Kest_Image_Icon_Generate(nullptr, r.get()), 1);
    EXPECT_EQ(r->icon, before);
  }
}

TEST(Icon, Byte_And_Colour_Kinds) {
  auto u = Make(4, 4, 3, 8);
  u->g2.pix_fill = Kest_No_Fill;
  // The signed byte -28 is expected as grey 100, which is -28 + 128.
  Set_Data(u.get(), std::vector<int8_t>(16, -28));
  ASSERT_EQ(Kest_Image_Icon_Generate(nullptr, u.get()), 1);
  EXPECT_EQ(At(u.get(), 0, 32, 32).g, 100);

  auto c = Make(4, 4, 130, 8);
  c->g2.pix_samples = 3;
  c->g2.pix_fill = Kest_No_Fill;
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), {10, 20, 30});
  Set_Data(c.get(), rgb);
  ASSERT_EQ(Kest_Image_Icon_Generate(nullptr, c.get()), 1);
  const Bgra p = At(c.get(), 0, 32, 32);
  EXPECT_EQ(p.r, 10);
  EXPECT_EQ(p.g, 20);
  EXPECT_EQ(p.b, 30);
  EXPECT_EQ(p.a, 255);
}

}  // namespace
