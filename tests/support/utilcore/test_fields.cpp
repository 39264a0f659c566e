#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/utilcore/fields.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/float_encode.h"

namespace {

using testkit::Byte_Writer;
using testkit::Order;

// The bytes placed at `offset` of a larger buffer, so the readers meet an
// address that is not aligned for the value.
std::vector<uint8_t> At_Offset(const std::vector<uint8_t>& bytes, std::size_t offset) {
  std::vector<uint8_t> buffer(offset + bytes.size() + 8, 0xEE);
  std::memcpy(buffer.data() + offset, bytes.data(), bytes.size());
  return buffer;
}

class Unaligned : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Unaligned, IntegerReadersInBothOrders) {
  std::size_t off = GetParam();
  for (int order : {0, 1}) {
    Order o = order ? Order::Big : Order::Little;
    auto b = At_Offset(Byte_Writer(o).i16(-12345).u16(0xFEDC).i32(-123456789).u32(0xFEDCBA98).bytes(), off);
    const uint8_t* p = b.data() + off;
    EXPECT_EQ(Get_Short(order, p), -12345) << order;
    EXPECT_EQ(Get_UShort(order, p + 2), 0xFEDC) << order;
    EXPECT_EQ(Get_Int(order, p + 4), -123456789) << order;
    EXPECT_EQ(Get_UInt(order, p + 8), 0xFEDCBA98u) << order;
  }
}

TEST_P(Unaligned, IeeeReadersInBothOrders) {
  std::size_t off = GetParam();
  for (int order : {0, 1}) {
    Order o = order ? Order::Big : Order::Little;
    auto b = At_Offset(Byte_Writer(o).f32(-3.25f).f64(1.0 / 3.0).bytes(), off);
    EXPECT_EQ(Get_Float(order, b.data() + off), -3.25f) << order;
    EXPECT_EQ(Get_Double(order, b.data() + off + 4), 1.0 / 3.0) << order;
  }
}

TEST_P(Unaligned, OldFloatFormatsInBothOrders) {
  std::size_t off = GetParam();
  // 1.0 as VAX F: 1.0 = 0.1b × 2^1, exponent 1 + 128 = 0x81, fraction 0.
  // First word = sign 0 | 0x81 << 7 = 0x4080, stored low byte first: 80 40,
  // then the second (low fraction) word 00 00.
  const std::vector<uint8_t> vax_one = {0x80, 0x40, 0x00, 0x00};
  // 1.0 as Data General: 1.0 = 0x0.1 × 16^1, exponent 1 + 64 = 0x41,
  // fraction 0x100000: 41 10 00 00 most significant first.
  const std::vector<uint8_t> dg_one = {0x41, 0x10, 0x00, 0x00};
  auto v = At_Offset(vax_one, off);
  auto d = At_Offset(dg_one, off);
  EXPECT_EQ(Get_FloatVAX(0, v.data() + off), 1.0f);
  EXPECT_EQ(Get_Float2(1, d.data() + off), 1.0f);
  // The other order reads the four bytes reversed.
  auto v_rev = At_Offset({0x00, 0x00, 0x40, 0x80}, off);
  auto d_rev = At_Offset({0x00, 0x00, 0x10, 0x41}, off);
  EXPECT_EQ(Get_FloatVAX(1, v_rev.data() + off), 1.0f);
  EXPECT_EQ(Get_Float2(0, d_rev.data() + off), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Fields, Unaligned, ::testing::Values(std::size_t{1}, std::size_t{3}));

TEST(Fields, OnlyBitZeroOfTheOrderCounts) {
  // A transfer-syntax byte with explicit VR (0x08) and big endian (0x01).
  const uint8_t b[] = {0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(Get_Int(0x09, b), 0x01020304);
  EXPECT_EQ(Get_Int(0x08, b), 0x04030201);
}

TEST(Fields, VaxHandComputedValues) {
  const struct {
    std::array<uint8_t, 4> bytes;
    float value;
  } cases[] = {
      // -2.5 = -0.101b × 2^2: exponent 130 = 0x82, fraction after the hidden
      // bit 01000… = 0x200000; word 1 = 0x8000 | 0x82 << 7 | 0x20 = 0xC120.
      {{0x20, 0xC1, 0x00, 0x00}, -2.5f},
      // The lowest fraction bit sits in the second word: 1 + 2^-23.
      {{0x80, 0x40, 0x01, 0x00}, 1.0f + std::ldexp(1.0f, -23)},
      // 100 = 0.1100100b × 2^7: exponent 135 = 0x87, fraction 0x480000;
      // word 1 = 0x87 << 7 | 0x48 = 0x43C8.
      {{0xC8, 0x43, 0x00, 0x00}, 100.0f},
      // Exponent 0 is zero, fraction bits notwithstanding.
      {{0x00, 0x00, 0x34, 0x12}, 0.0f},
      // Sign set with exponent 0 is the reserved operand: read as 0, not NaN.
      {{0x00, 0x80, 0x00, 0x00}, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Get_FloatVAX(0, c.bytes.data()), c.value) << c.value;
  }
}

TEST(Fields, DataGeneralHandComputedValues) {
  const struct {
    std::array<uint8_t, 4> bytes;
    float value;
  } cases[] = {
      {{0xC1, 0x10, 0x00, 0x00}, -1.0f},     // sign bit on 1.0
      {{0x42, 0x64, 0x00, 0x00}, 100.0f},    // 100 = 0x0.64 × 16^2
      {{0xC0, 0x28, 0x00, 0x00}, -0.15625f}, // 0.15625 = 0x0.28 × 16^0
      {{0x00, 0x00, 0x00, 0x00}, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Get_Float2(1, c.bytes.data()), c.value) << c.value;
  }
}

TEST(Fields, DecodedValuesBeyondFloatRangeSaturate) {
  // 0x0.FFFFFF × 16^63 is about 7e75: far beyond a float.
  const uint8_t dg_huge[] = {0x7F, 0xFF, 0xFF, 0xFF};
  const uint8_t dg_huge_neg[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Get_Float2(1, dg_huge), FLT_MAX);
  EXPECT_EQ(Get_Float2(1, dg_huge_neg), -FLT_MAX);
  // The largest VAX number (exponent 255) still fits a float.
  auto vax_max = testkit::Encode_VAX_F(1.7e38f);
  EXPECT_TRUE(std::isfinite(Get_FloatVAX(0, vax_max.data())));
}

TEST(Fields, EncodersMatchHandComputedBytes) {
  EXPECT_EQ(testkit::Encode_VAX_F(1.0f), (std::array<uint8_t, 4>{0x80, 0x40, 0x00, 0x00}));
  EXPECT_EQ(testkit::Encode_VAX_F(-2.5f), (std::array<uint8_t, 4>{0x20, 0xC1, 0x00, 0x00}));
  EXPECT_EQ(testkit::Encode_Float2(1.0f), (std::array<uint8_t, 4>{0x41, 0x10, 0x00, 0x00}));
  EXPECT_EQ(testkit::Encode_Float2(-0.15625f), (std::array<uint8_t, 4>{0xC0, 0x28, 0x00, 0x00}));
}

TEST(Fields, EncoderDecoderRoundTrips) {
  const float values[] = {1.0f, -1.0f, 0.5f, 3.14159265f, -123456.789f, 1e-30f, 1e30f,
                          6.5e-38f, 1.6e38f, 0.1f, -7.0f};
  for (float v : values) {
    auto vax = testkit::Encode_VAX_F(v);
    EXPECT_EQ(Get_FloatVAX(0, vax.data()), v) << v;  // same 24-bit precision: exact
    auto dg = testkit::Encode_Float2(v);
    // Base 16 keeps 21 to 24 significant bits.
    EXPECT_NEAR(Get_Float2(1, dg.data()), v, std::fabs(v) * std::ldexp(1.0, -20)) << v;
  }
  EXPECT_EQ(testkit::Encode_VAX_F(0.0f), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST(Fields, PutGivesTheBytesInTheOrderAsked) {
  int32_t little = Put_Int(0, 0x01020304);
  int32_t big = Put_Int(1, 0x01020304);
  int16_t little_s = Put_Short(0, 0x0102);
  int16_t big_s = Put_Short(1, 0x0102);
  uint8_t b[4];
  std::memcpy(b, &little, 4);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
  std::memcpy(b, &big, 4);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  std::memcpy(b, &little_s, 2);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 2), (std::vector<uint8_t>{2, 1}));
  std::memcpy(b, &big_s, 2);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 2), (std::vector<uint8_t>{1, 2}));
  for (int order : {0, 1}) {
    int32_t put = Put_Int(order, -2);
    int16_t put_s = Put_Short(order, -300);
    EXPECT_EQ(Get_Int(order, &put), -2);
    EXPECT_EQ(Get_Short(order, &put_s), -300);
  }
}

TEST(Fields, NullAddressWarnsAndGivesZero) {
  testkit::Capture_Sink sink;
  EXPECT_EQ(Get_Int(0, nullptr), 0);
  EXPECT_EQ(Get_FloatVAX(1, nullptr), 0.0f);
  EXPECT_TRUE(sink.contains(2, "Get_Int"));
  EXPECT_TRUE(sink.contains(2, "Get_FloatVAX"));
}

}  // namespace
