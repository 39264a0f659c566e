// Voxel access: decoding of every stored type, bounds, labels and the value
// conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/pixel_access.h"
#include "imgconv/core/pixel_word_lanes.h"
#include "tests/imgconv/core/pixel_fixture.h"

namespace {

using pixel_test::Make;

struct Get_Case {
  const char* what;
  uint8_t type;
  uint16_t store;
  uint16_t size;
  uint8_t high_bit;
  std::vector<uint8_t> bytes;  // one voxel, native order
  int32_t expected;
};

std::vector<uint8_t> Word(uint16_t w) {
  std::vector<uint8_t> b(2);
  std::memcpy(b.data(), &w, 2);
  return b;
}
std::vector<uint8_t> Long(uint32_t w) {
  std::vector<uint8_t> b(4);
  std::memcpy(b.data(), &w, 4);
  return b;
}

TEST(Pixel_Access, Get_Int_Decodes_Every_Type) {
  const std::vector<Get_Case> cases = {
      {"uchar", 2, 8, 8, 7, {0xF0}, 0xF0},
      {"uchar 178", 178, 8, 8, 7, {0x81}, 0x81},
      {"char", 3, 8, 8, 7, {0xF0}, -16},
      {"ushort 12 bits", 4, 16, 12, 11, Word(0xF923), 0x923},
      {"short 12 bits", 5, 16, 12, 11, Word(0xF923), 0x923 - 0x1000},
      {"ushort top bits", 4, 16, 12, 15, Word(0x9230), 0x923},
      {"ushort 16 bits", 4, 16, 16, 15, Word(0xFFFE), 0xFFFE},
      {"short 16 bits", 5, 16, 16, 15, Word(0xFFFE), -2},
      {"uint halved", 8, 32, 32, 31, Long(4294967294u), 2147483647},
      {"int", 9, 32, 32, 31, Long(0xFFFFFFF0u), -16},
      {"ushort 180", 180, 16, 16, 15, Word(0xABCD), 0xABCD},
      {"rgb8", 130, 8, 8, 7, {1, 2, 3}, static_cast<int32_t>(0xFF030201u)},
      {"rgb16", 132, 16, 16, 15, {0, 1, 0, 2, 0, 3}, static_cast<int32_t>(0xFF030201u)},
      {"rgb32", 136, 32, 32, 31, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3},
       static_cast<int32_t>(0xFF030201u)},
      {"rgba8", 194, 8, 8, 7, {1, 2, 3, 4}, 0x04030201},
      {"rgba16", 196, 16, 16, 15, {0, 1, 0, 2, 0, 3, 0, 4}, 0x04030201},
      {"rgba32", 200, 32, 32, 31, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}, 0x04030201},
      {"unknown type", 77, 8, 8, 7, {5}, Kest_No_Fill},
  };
  for (const auto& c : cases) {
    auto r = Make(1, 1, c.type, c.store);
    r->g2.pix_size = c.size;
    r->g2.pix_high_bit = c.high_bit;
    pixel_test::Set_Data(r.get(), c.bytes);
    EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), 0, 0, 0, 0), c.expected) << c.what;
  }
}

TEST(Pixel_Access, Fill_Word_Reads_As_Fill) {
  auto r = Make(1, 1, 5, 16);
  r->g2.pix_size = 12;
  r->g2.pix_high_bit = 11;
  r->g2.pix_fill = 0x7000;
  pixel_test::Set_Data(r.get(), Word(0x7000));
  EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), 0, 0, 0, 0), 0x7000);
}

TEST(Pixel_Access, Float_Kinds_Map_Through_Offset_And_Scale) {
  auto r = Make(1, 1, 25, 32);
  r->g2.float_offset = 100.0f;
  r->g2.float_scale = 2.0f;
  float v = 110.5f;
  pixel_test::Set_Data(r.get(), std::vector<float>{v});
  EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), 0, 0, 0, 0), 21);

  auto d = Make(1, 1, 32, 64);
  d->g2.float_offset = 100.0f;
  d->g2.float_scale = 2.0f;
  pixel_test::Set_Data(d.get(), std::vector<double>{110.5});
  EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, d.get(), 0, 0, 0, 0), 21);

  // A value no integer can hold stops at the bound instead of being undefined.
  r->g2.float_scale = 1e30f;
  EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), 0, 0, 0, 0), INT32_MAX);
}

TEST(Pixel_Access, Out_Of_Range_And_Missing) {
  auto r = Make(3, 2, 4, 16, 2, 2);
  r->g2.pix_fill = -77;
  pixel_test::Set_Data(r.get(), std::vector<uint16_t>(24, 5));
  r->data_TAG = static_cast<uint8_t*>(std::calloc(24, 1));
  struct Coord { int16_t x, y, z, t; };
  for (Coord c : {Coord{-1, 0, 0, 0}, Coord{3, 0, 0, 0}, Coord{0, 2, 0, 0}, Coord{0, 0, 2, 0},
                  Coord{0, 0, 0, 2}, Coord{0, -1, 0, 0}}) {
    EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), c.x, c.y, c.z, c.t), -77);
    EXPECT_EQ(Kest_Image_Pixel_Get_Tag(nullptr, r.get(), c.x, c.y, c.z, c.t), 0);
    EXPECT_EQ(Kest_Image_Pixel_Get(nullptr, r.get(), r->data, 2, c.x, c.y, c.z, c.t), nullptr);
    EXPECT_EQ(Kest_Image_Pixel_Set_Int(nullptr, r.get(), c.x, c.y, c.z, c.t, 1), 0);
    EXPECT_EQ(Kest_Image_Pixel_Set_Tag(nullptr, r.get(), c.x, c.y, c.z, c.t, 1), 0);
  }
  // The last voxel is at index x + X(y + Y(z + Z t)) = 23.
  EXPECT_EQ(Kest_Image_Pixel_Get(nullptr, r.get(), r->data, 2, 2, 1, 1, 1),
            static_cast<uint8_t*>(r->data) + 46);
  std::free(r->data);
  r->data = nullptr;
  EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), 0, 0, 0, 0), 0);
  EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, nullptr, 0, 0, 0, 0), 0);
}

// Each setter marks what it changed, so a changed frame can be told from
// its source image; labels and grey levels keep separate marks.
TEST(Pixel_Access, Setters_Store_And_Mark_What_They_Changed) {
  struct Set_Case { uint8_t type; uint16_t store; int32_t value; int32_t read_back; };
  for (const Set_Case& c : {Set_Case{2, 8, 0x1FF, 0xFF}, Set_Case{3, 8, -5, -5},
                            Set_Case{4, 16, 0x12345, 0x2345}, Set_Case{5, 16, -300, -300},
                            Set_Case{8, 32, 1000, 500}, Set_Case{9, 32, -70000, -70000},
                            Set_Case{130, 8, 0x00030201, static_cast<int32_t>(0xFF030201u)},
                            Set_Case{194, 8, 0x04030201, 0x04030201}}) {
    auto r = Make(2, 1, c.type, c.store);
    r->data = std::calloc(2, 8);
    EXPECT_EQ(Kest_Image_Pixel_Set_Int(nullptr, r.get(), 1, 0, 0, 0, c.value), 1);
    EXPECT_EQ(Kest_Image_Pixel_Get_Int(nullptr, r.get(), 1, 0, 0, 0), c.read_back) << int(c.type);
    EXPECT_EQ(r->flags, 0x5000000u) << int(c.type);
  }
  auto none = Make(2, 1, 0, 8);  // a type that stores nothing changes nothing
  none->data = std::calloc(2, 8);
  EXPECT_EQ(Kest_Image_Pixel_Set_Int(nullptr, none.get(), 1, 0, 0, 0, 1), 1);
  EXPECT_EQ(none->flags, 0u);
  auto r = Make(2, 1, 2, 8);
  r->data_TAG = static_cast<uint8_t*>(std::calloc(2, 1));
  EXPECT_EQ(Kest_Image_Pixel_Set_Tag(nullptr, r.get(), 1, 0, 0, 0, 9), 1);
  EXPECT_EQ(Kest_Image_Pixel_Get_Tag(nullptr, r.get(), 1, 0, 0, 0), 9);
  EXPECT_EQ(r->flags, 0x6000000u);
}

TEST(Pixel_Access, Int_2_Float_Keeps_The_Small_Offset) {
  EXPECT_FLOAT_EQ(Kest_Image_Int_2_Float(0, 4, 0.0f, 1.0f), 0.000001f);
  EXPECT_NE(Kest_Image_Int_2_Float(0, 4, 0.0f, 1.0f), 0.0f);
  EXPECT_NEAR(Kest_Image_Int_2_Float(100, 5, -1024.0f, 2.0f), -824.0f, 1e-3);
  // Colour values go through their luminance first: white is 255.
  EXPECT_NEAR(Kest_Image_Int_2_Float(0x00FFFFFF, 130, 0.0f, 1.0f), 255.0f, 1e-3);
}

TEST(Pixel_Access, Int_2_Short_Table) {
  struct Case { int32_t value; uint8_t type; int32_t max, min; uint16_t expected; };
  const std::vector<Case> cases = {
      {0x1F0, 2, 0, 0, 0xF0},
      {-128, 3, 0, 0, 0},
      {127, 3, 0, 0, 255},
      {0x12345, 4, 0, 0, 0x2345},
      {-32768, 5, 0, 0, 0},
      {32767, 5, 0, 0, 65535},
      {0x7FFF0000, 9, 0, 0, 0x7FFF},
      {0, 8, 0, 0, 32768},
      {128000 + 100, 9, 128100, 100, 64000},   // scaled: divisor 2
      {64100, 8, 128100, 100, 32000},
      // A series range below 64000 used to divide by zero: it is stretched.
      {600, 9, 1100, 100, 32000},
      {1100, 8, 1100, 100, 64000},
      {7, 9, 5, 5, 0},                          // a flat series
      {0x00FFFFFF, 130, 0, 0, 255},
      {0x000000FF, 194, 0, 0, 76},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Kest_Image_Int_2_Short(c.value, c.type, c.max, c.min), c.expected)
        << c.value << " type " << int(c.type);
}

TEST(Pixel_Access, Element_Sizes) {
  struct Case { uint8_t type; int size; };
  for (const Case& c : {Case{2, 1}, Case{178, 1}, Case{5, 2}, Case{180, 2}, Case{9, 4},
                        Case{28, 4}, Case{194, 4}, Case{32, 8}, Case{196, 8}, Case{130, 3},
                        Case{132, 6}, Case{136, 12}, Case{200, 16}, Case{0, 0}})
    EXPECT_EQ(Kest_Image_Element_Size(c.type), c.size) << int(c.type);
}

}  // namespace

// The typed whole-volume pass gives what a walk over the rows gives, for
// every grey type it covers, with bit windows, fill values and values that
// wrap the sum; other types are left to the row walk.
TEST(Pixel_Access, Totals_Match_The_Row_Walk) {
  struct Case {
    const char* what;
    uint8_t type;
    uint16_t store, size;
    uint8_t high_bit;
    int32_t fill;
  };
  const Case cases[] = {
      {"uchar", 2, 8, 8, 7, Kest_No_Fill},      {"uchar 178 fill 7", 178, 8, 8, 7, 7},
      {"char", 3, 8, 8, 7, -3},                 {"ushort 12 bits", 4, 16, 12, 11, Kest_No_Fill},
      {"ushort top bits", 4, 16, 12, 15, 0x923}, {"ushort fill word", 4, 16, 16, 15, 0xFFFF},
      {"short 12 bits", 5, 16, 12, 11, -1},     {"short 16 bits", 5, 16, 16, 15, -2000},
      {"short no size", 5, 16, 0, 0, Kest_No_Fill},
      // Without a fill value the values are measured in lanes of their own width.
      {"char no fill", 3, 8, 8, 7, Kest_No_Fill},          {"uchar 178 no fill", 178, 8, 8, 7, Kest_No_Fill},
      {"ushort 16 bits no fill", 4, 16, 16, 15, Kest_No_Fill}, {"ushort shifted no fill", 4, 16, 10, 13, Kest_No_Fill},
      {"short 12 bits no fill", 5, 16, 12, 11, Kest_No_Fill},  {"short shifted no fill", 5, 16, 9, 13, Kest_No_Fill},
      {"short 16 bits no fill", 5, 16, 16, 15, Kest_No_Fill},
      // The fill word is compared as stored, before the window.
      {"ushort 12 bits fill word", 4, 16, 12, 11, 0xFFFF}, {"ushort fill below zero", 4, 16, 16, 15, -2000},
      {"short fill above its range", 5, 16, 16, 15, 0xFFFF},
  };
  // Sizes below one vector step, with a tail after whole steps, and one
  // whose sum wraps; every vector width this processor has, and none.
  struct Shape {
    uint16_t x, y, z, t;
  };
  const Shape shapes[] = {{7, 5, 3, 2}, {1, 1, 1, 1}, {31, 1, 1, 1}, {33, 1, 1, 1}, {301, 300, 1, 2}};
  // Bytes: random; every third one 0xFF (16-bit words 0xFFFF, the fill
  // word of several cases, between the others); all 0xFF.
  for (const int pattern : {0, 1, 2})
  for (const int width : {64, 32, 0})
  for (const Shape& shape : shapes)
  for (const Case& c : cases) {
    Word_Lanes_Limit(width);
    const std::string what = std::string(c.what) + " " + std::to_string(shape.x) + "x" +
                             std::to_string(shape.y) + " width " + std::to_string(width) + " pattern " +
                             std::to_string(pattern);
    auto r = Make(shape.x, shape.y, c.type, c.store, shape.z, shape.t);
    r->g2.pix_size = c.size;
    r->g2.pix_high_bit = c.high_bit;
    r->g2.pix_fill = c.fill;
    const std::size_t n = std::size_t{shape.x} * shape.y * shape.z * shape.t, bytes = n * (c.store / 8);
    std::vector<uint8_t> data(bytes);
    uint32_t seed = 12345;
    for (auto& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    for (std::size_t i = 0; pattern > 0 && i < n; ++i)
      if (pattern == 2 || i % 3 == 0) std::memset(data.data() + i * (c.store / 8), 0xFF, c.store / 8);
    if (c.store == 16 && n > 5) std::memcpy(data.data() + 2 * 5, "\xFF\xFF", 2);  // a fill word where it is 0xFFFF
    pixel_test::Set_Data(r.get(), data);
    int32_t lo = 0, hi = 0;
    uint64_t valid = 0;
    uint32_t sum = 0;
    std::vector<int32_t> row(shape.x);
    for (int16_t t = 0; t < shape.t; ++t)
      for (int16_t z = 0; z < shape.z; ++z)
        for (int16_t y = 0; y < shape.y; ++y) {
          ASSERT_EQ(Kest_Image_Pixel_Get_Row_Int(r.get(), y, z, t, row.data()), 1);
          for (int32_t v : row) {
            sum += static_cast<uint32_t>(v);
            if (v == c.fill) continue;
            lo = valid == 0 || v < lo ? v : lo;
            hi = valid == 0 || v > hi ? v : hi;
            ++valid;
          }
        }
    Kest_Pixel_Totals totals;
    ASSERT_TRUE(Kest_Image_Pixel_Totals(r.get(), &totals)) << what;
    EXPECT_EQ(totals.sum, sum) << what;
    EXPECT_EQ(totals.valid, valid) << what;
    if (valid > 0) {
      EXPECT_EQ(totals.min, lo) << what;
      EXPECT_EQ(totals.max, hi) << what;
    }
    // Measured in parts as a reader lands them (one empty, one odd-sized,
    // merged out of order), the totals are the same.
    const std::size_t cuts[] = {0, n / 3, n / 3, n - n / 4, n};
    const std::size_t order[] = {2, 0, 3, 1};
    const std::size_t value = c.store / 8;
    Kest_Pixel_Totals merged;
    for (const std::size_t k : order) {
      Kest_Pixel_Totals part;
      ASSERT_TRUE(Kest_Image_Pixel_Totals_Part(r.get(), data.data() + cuts[k] * value, cuts[k + 1] - cuts[k], &part))
          << what;
      Kest_Pixel_Totals_Merge(&merged, part);
    }
    EXPECT_EQ(merged.sum, totals.sum) << what;
    EXPECT_EQ(merged.valid, totals.valid) << what;
    if (valid > 0) {
      EXPECT_EQ(merged.min, totals.min) << what;
      EXPECT_EQ(merged.max, totals.max) << what;
    }
  }
  Word_Lanes_Limit(64);
  for (uint8_t other : {uint8_t{8}, uint8_t{25}, uint8_t{130}, uint8_t{180}}) {
    auto r = Make(2, 2, other, 32);
    pixel_test::Set_Data(r.get(), std::vector<uint8_t>(64));
    Kest_Pixel_Totals totals;
    EXPECT_FALSE(Kest_Image_Pixel_Totals(r.get(), &totals)) << int(other);
  }
  auto empty = Make(2, 2, 4, 16);
  Kest_Pixel_Totals totals;
  EXPECT_FALSE(Kest_Image_Pixel_Totals(empty.get(), &totals));
}
