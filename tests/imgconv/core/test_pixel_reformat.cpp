// Reformat of raw buffers: frame gaps, packed widths (the four 12-bit
// layouts), byte order and colour layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/core/pixel_reformat.h"
#include "tests/imgconv/core/pixel_fixture.h"
#include "tests/testkit/capture_sink.h"

namespace {

using pixel_test::Make;

// Feeds raw byte buffers to the reformat function and checks the unpacked, reordered pixels it
// answers. Copy makes a malloc'd buffer, with a spare byte so that the request is never zero, and
// Pack_12 produces packed 12-bit input. The record's layout fields (swap, samples, plane
// configuration, frame offset) must be set before the call, since they steer it. The answer is
// then stored in the record's data, where Data_Of reads it; a null answer means the buffer was
// refused.
void* Copy(const std::vector<uint8_t>& bytes) {
  void* b = std::malloc(bytes.size() + 1);
  std::memcpy(b, bytes.data(), bytes.size());
  return b;
}

// Packs two 12-bit values in one of the layouts A (0) to D (3).
void Pack_12(int layout, int f, int s, std::vector<uint8_t>* out) {
  // Both values must lie in 0 to 4095, as higher bits would spill into the other value's nibble in
  // some layouts. For f = 0xABC and s = 0xDEF the bytes are CB AF ED, BC FA DE, AB CD EF and BA DC
  // FE for layouts 0 to 3. Layout 0 is layout 1 with the nibbles of each byte exchanged, and
  // layout 3 is layout 2 treated the same way.
  uint8_t b0, b1, b2;
  switch (layout) {
    case 0:
      b0 = static_cast<uint8_t>(((f & 15) << 4) | ((f >> 4) & 15));
      b1 = static_cast<uint8_t>(((f >> 8) << 4) | (s & 15));
      b2 = static_cast<uint8_t>((((s >> 4) & 15) << 4) | (s >> 8));
      break;
    case 1:
      b0 = static_cast<uint8_t>(f & 255);
      b1 = static_cast<uint8_t>(((s & 15) << 4) | (f >> 8));
      b2 = static_cast<uint8_t>(s >> 4);
      break;
    case 2:
      b0 = static_cast<uint8_t>(f >> 4);
      b1 = static_cast<uint8_t>(((f & 15) << 4) | (s >> 8));
      b2 = static_cast<uint8_t>(s & 255);
      break;
    default:
      b0 = static_cast<uint8_t>((((f >> 4) & 15) << 4) | (f >> 8));
      b1 = static_cast<uint8_t>(((s >> 8) << 4) | (f & 15));
      b2 = static_cast<uint8_t>(((s & 15) << 4) | ((s >> 4) & 15));
      break;
  }
  out->insert(out->end(), {b0, b1, b2});
}

TEST(Pixel_Reformat, Twelve_Bit_Layouts_Are_Recognised) {
  for (int layout = 0; layout < 4; ++layout) {
    auto r = Make(8, 8, 4, 12);
    std::vector<int> values(64);
    // Neighbours differ by 5 or 8, so the right layout gives a smooth ramp. A wrong one breaks it:
    // 1500 and 1508 packed in layout 2 are 5D C5 E4, which layout 1 would read as 1373 and 3660.
    // The record holds no hint of the layout, so the bytes alone must tell.
    for (int i = 0; i < 64; ++i) values[i] = 1500 + 7 * i + (i % 3);
    std::vector<uint8_t> packed;
    for (int g = 0; g < 32; ++g) Pack_12(layout, values[2 * g], values[2 * g + 1], &packed);
    // 64 values of 12 bits are 96 bytes, or 32 groups of three.
    ASSERT_EQ(Kest_Image_Raw_Size(r.get()), packed.size());
    void* out = Kest_Image_Image_Reformat(nullptr, r.get(), Copy(packed));
    ASSERT_NE(out, nullptr);
    r->data = out;
    EXPECT_EQ(r->g2.pix_store, 16);
    auto words = pixel_test::Data_Of<uint16_t>(r.get(), 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(words[i], values[i]) << "layout " << layout << " i " << i;
  }
}

TEST(Pixel_Reformat, Signed_Twelve_Bits_Extend_Bit_11) {
  auto r = Make(2, 1, 5, 12);
  std::vector<uint8_t> packed;
  // Packs to 00 18 80. Of the four layouts, only this one reads bit 11 as set in both values,
  // which then extend to 0xF800 and 0xF801.
  Pack_12(1, 0x800, 0x801, &packed);
  r->data = Kest_Image_Image_Reformat(nullptr, r.get(), Copy(packed));
  ASSERT_NE(r->data, nullptr);
  auto words = pixel_test::Data_Of<uint16_t>(r.get(), 2);
  EXPECT_EQ(words[0] & 0xF000, 0xF000);
  EXPECT_EQ(words[1] & 0xF000, 0xF000);
}

TEST(Pixel_Reformat, Small_Packed_Widths) {
  // Samples come from the high bits of each byte first: 0x1B is 00 01 10 11, giving 0 1 2 3. The
  // size is rounded up to whole bytes, so ten 1-bit samples take two bytes and the last six bits
  // are padding that must not appear in the output.
  struct Case { uint16_t store; uint16_t x; std::vector<uint8_t> in; std::vector<uint8_t> out; };
  const std::vector<Case> cases = {
      {1, 10, {0xA5, 0xC0}, {1, 0, 1, 0, 0, 1, 0, 1, 1, 1}},
      {2, 5, {0x1B, 0x80}, {0, 1, 2, 3, 2}},
      {4, 3, {0x12, 0xF0}, {1, 2, 15}},
  };
  for (const auto& c : cases) {
    auto r = Make(c.x, 1, 2, c.store);
    ASSERT_EQ(Kest_Image_Raw_Size(r.get()), c.in.size());
    r->data = Kest_Image_Image_Reformat(nullptr, r.get(), Copy(c.in));
    ASSERT_NE(r->data, nullptr);
    EXPECT_EQ(r->g2.pix_store, 8);
    EXPECT_EQ(pixel_test::Data_Of<uint8_t>(r.get(), c.out.size()), c.out) << c.store;
  }
}

TEST(Pixel_Reformat, Unsupported_Width_Is_Refused) {
  testkit::Capture_Sink sink;
  auto r = Make(4, 1, 4, 10);
  r->name = strdup("odd.raw");
  // Four samples of 10 bits fill exactly these five bytes, so the refusal comes from the width and
  // not from a short buffer.
  EXPECT_EQ(Kest_Image_Image_Reformat(nullptr, r.get(), Copy({1, 2, 3, 4, 5})), nullptr);
  // The literal is split after \x01 because a hex escape takes in all hex digits that follow, and
  // would swallow the 10.
  EXPECT_TRUE(sink.contains(1, "unsupported \"pixel store\" value (=\x01" "10\x02) !"));
  EXPECT_TRUE(sink.contains(1, "odd.raw"));
}

TEST(Pixel_Reformat, Short_Buffer_Is_Refused) {
  testkit::Capture_Sink sink;
  auto r = Make(4, 4, 4, 16);
  // The record needs 4 * 4 * 2 = 32 bytes; the stated length of 3 has to stop the call before it
  // reads further.
  EXPECT_EQ(Kest_Image_Image_Reformat_Sized(nullptr, r.get(), Copy({1, 2, 3}), 3), nullptr);
}

TEST(Pixel_Reformat, Frame_Gaps_Are_Dropped) {
  auto r = Make(2, 1, 2, 8, 1, 3);
  // Two bytes are skipped before each of the three frames, the first included; the 9s mark them.
  r->ima_offset = 2;
  void* out = Kest_Image_Image_Reformat(
      nullptr, r.get(), Copy({9, 9, 1, 2, 9, 9, 3, 4, 9, 9, 5, 6}));
  ASSERT_NE(out, nullptr);
  r->data = out;
  EXPECT_EQ(pixel_test::Data_Of<uint8_t>(r.get(), 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(Pixel_Reformat, Byte_Order) {
  {  // 8-bit single-sample data swap in pairs
    auto r = Make(4, 1, 2, 8);
    r->g2.pix_swap = 1;
    r->data = Kest_Image_Image_Reformat(nullptr, r.get(), Copy({1, 2, 3, 4}));
    EXPECT_EQ(pixel_test::Data_Of<uint8_t>(r.get(), 4), (std::vector<uint8_t>{2, 1, 4, 3}));
  }
  {  // 16 bits
    auto r = Make(2, 1, 4, 16);
    r->g2.pix_swap = 1;
    // On a little-endian host the bytes 12 34 read as 0x3412 until they are swapped.
    r->data = Kest_Image_Image_Reformat(nullptr, r.get(), Copy({0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(pixel_test::Data_Of<uint16_t>(r.get(), 2), (std::vector<uint16_t>{0x1234, 0x5678}));
  }
  {  // 32 bits are reversed whole
    auto r = Make(1, 1, 9, 32);
    r->g2.pix_swap = 1;
    // Swapping inside each 16-bit half would give 0x56781234 on a little-endian host, not the
    // expected value.
    r->data = Kest_Image_Image_Reformat(nullptr, r.get(), Copy({0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(pixel_test::Data_Of<uint32_t>(r.get(), 1), (std::vector<uint32_t>{0x12345678u}));
  }
  {  // 12 bits: unpacked first, then every word swapped
    auto r = Make(8, 1, 4, 12);
    r->g2.pix_swap = 1;
    std::vector<uint8_t> packed;
    for (int g = 0; g < 4; ++g) Pack_12(1, 0x120 + 2 * g, 0x121 + 2 * g, &packed);
    r->data = Kest_Image_Image_Reformat(nullptr, r.get(), Copy(packed));
    ASSERT_NE(r->data, nullptr);
    auto words = pixel_test::Data_Of<uint16_t>(r.get(), 8);
    // The value 0x120 ends up as 0x2001. Swapping the packed bytes instead would mix nibbles of
    // neighbouring samples.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], __builtin_bswap16(static_cast<uint16_t>(0x120 + i)));
  }
}

TEST(Pixel_Reformat, Colour_Planes_And_Order) {
  {  // planar RGB 8
    auto r = Make(2, 1, 130, 8);
    r->g2.pix_samples = 3;
    r->g2.pix_config = 1;
    r->data = Kest_Image_Image_Reformat(nullptr, r.get(), Copy({1, 2, 10, 20, 100, 200}));
    // The samples are now interleaved, so the configuration must say so; left at 1, later code
    // would take them for planes.
    EXPECT_EQ(r->g2.pix_config, 0);
    EXPECT_EQ(pixel_test::Data_Of<uint8_t>(r.get(), 6),
              (std::vector<uint8_t>{1, 10, 100, 2, 20, 200}));
  }
  {  // planar RGB 16, word by word
    auto r = Make(2, 1, 132, 16);
    r->g2.pix_samples = 3;
    r->g2.pix_config = 1;
    std::vector<uint16_t> planes = {1, 2, 10, 20, 100, 200};
    std::vector<uint8_t> bytes(12);
    std::memcpy(bytes.data(), planes.data(), 12);
    r->data = Kest_Image_Image_Reformat(nullptr, r.get(), Copy(bytes));
    EXPECT_EQ(pixel_test::Data_Of<uint16_t>(r.get(), 6),
              (std::vector<uint16_t>{1, 10, 100, 2, 20, 200}));
  }
  {  // BGR to RGB
    auto r = Make(1, 1, 130, 8);
    r->g2.pix_samples = 3;
    // With three samples, swap 1 reverses the samples of a pixel instead of exchanging bytes in
    // pairs as for single-sample data.
    r->g2.pix_swap = 1;
    r->data = Kest_Image_Image_Reformat(nullptr, r.get(), Copy({3, 2, 1}));
    EXPECT_EQ(pixel_test::Data_Of<uint8_t>(r.get(), 3), (std::vector<uint8_t>{1, 2, 3}));
  }
  {  // ABGR reversed; alpha left at 0 becomes opaque
    auto r = Make(1, 1, 194, 8);
    r->g2.pix_samples = 4;
    r->g2.pix_swap = 1;
    r->data = Kest_Image_Image_Reformat(nullptr, r.get(), Copy({0, 3, 2, 1}));
    EXPECT_EQ(pixel_test::Data_Of<uint8_t>(r.get(), 4), (std::vector<uint8_t>{1, 2, 3, 255}));
  }
  {  // swap 3: first and third exchanged; one non-zero alpha keeps them all
    auto r = Make(2, 1, 194, 8);
    r->g2.pix_samples = 4;
    r->g2.pix_swap = 3;
    // Alpha stays in fourth place. The 7 in the second pixel shows that alpha is in use, so the 0
    // in the first is kept and not made opaque.
    r->data = Kest_Image_Image_Reformat(nullptr, r.get(), Copy({3, 2, 1, 0, 6, 5, 4, 7}));
    EXPECT_EQ(pixel_test::Data_Of<uint8_t>(r.get(), 8),
              (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 7}));
  }
}

TEST(Pixel_Reformat, Floats_Pass_Unchanged_And_Sizes_Overflow_To_Zero) {
  auto r = Make(1, 1, 25, 32);
  void* in = Copy({1, 2, 3, 4});
  // The answer is the input pointer itself. It is never stored in the record, so the test frees
  // it.
  EXPECT_EQ(Kest_Image_Image_Reformat(nullptr, r.get(), in), in);
  std::free(in);
  // The four dimensions alone give just under 2^64 voxels, and 255 samples of 8 bytes pass that
  // limit. The size must then be 0, not a wrapped number that looks usable.
  auto big = Make(65535, 65535, 2, 64, 65535, 65535);
  big->g2.pix_samples = 255;
  EXPECT_EQ(Kest_Image_Raw_Size(big.get()), 0u);
}

}  // namespace
