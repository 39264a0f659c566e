// Byte order and sign decided from the data, and the vendor corrections, on
// small synthetic records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/pixel_access.h"
#include "imgconv/core/pixel_coherence.h"
#include "tests/imgconv/core/pixel_fixture.h"
#include "tests/testkit/capture_sink.h"

namespace {

using pixel_test::Data_Of;
using pixel_test::Make;
using pixel_test::Set_Data;

// Builds small records with known pixel words, runs the coherence, variation or post-processing
// functions on them in place, and compares the words and g2 fields afterwards. Swapped exchanges
// the two bytes of each word, which turns expected values into the same data as stored in the
// other byte order. Vendor cases get their record from Ct, which presets a signed 16-bit CT record
// with fill 0, so a test that needs another fill sets it after that call. The tests that look for
// decision texts raise the global Flag_Trace and put it back to 0 at their end, as later tests
// share it.
std::vector<uint16_t> Swapped(std::vector<uint16_t> v) {
  for (auto& w : v) w = __builtin_bswap16(w);
  return v;
}

// The four bits above bit 11 tell the order: 0x0123 leaves them empty, but its swapped form 0x2301
// does not. Size and high bit describe the values rather than their storage, so they stay at 12
// and 11 in both passes.
TEST(Pixel_Coherence, Empty_Bits_Keep_Or_Swap_Back_12_Bit_Data) {
  const std::vector<uint16_t> values = {0x0123, 0x0ABC, 0x0001, 0x0F00};
  for (bool stored_swapped : {false, true}) {
    auto r = Make(4, 1, 4, 16);
    r->g2.pix_size = 12;
    r->g2.pix_high_bit = 11;
    Set_Data(r.get(), stored_swapped ? Swapped(values) : values);
    ASSERT_EQ(Image_Image_Coherence(nullptr, r.get()), 1);
    EXPECT_EQ(Data_Of<uint16_t>(r.get(), 4), values);
    EXPECT_EQ(r->g2.pix_swap, stored_swapped ? 1 : 0);
    EXPECT_EQ(r->g2.pix_size, 12);
    EXPECT_EQ(r->g2.pix_high_bit, 11);
  }
}

// Reversed as a whole, 0x00123456 is stored as 0x56341200, which fills the byte above bit 23.
// Swapping the bytes inside each 16-bit half would give 0x34560012, so the full 32-bit reversal is
// needed to get the value back.
TEST(Pixel_Coherence, Thirty_Two_Bit_Data_Are_Reversed_Whole) {
  const std::vector<uint32_t> values = {0x00123456, 0x00000001, 0x00ABCDEF};
  std::vector<uint32_t> stored = values;
  for (auto& w : stored) w = __builtin_bswap32(w);
  auto r = Make(3, 1, 9, 32);
  r->g2.pix_size = 24;
  r->g2.pix_high_bit = 23;
  Set_Data(r.get(), stored);
  ASSERT_EQ(Image_Image_Coherence(nullptr, r.get()), 1);
  EXPECT_EQ(Data_Of<uint32_t>(r.get(), 3), values);
  EXPECT_EQ(r->g2.pix_swap, 1);
}

TEST(Pixel_Coherence, Skipped_Cases) {
  auto trusted = Make(2, 1, 4, 16);
  trusted->flags = Image_Flag_Order_Trusted;
  // Swapped, these words would read 1 and 2, a range of 1 instead of 256. The flag has to win over
  // that smaller range, and the call still answers 1.
  Set_Data(trusted.get(), std::vector<uint16_t>{0x0100, 0x0200});
  EXPECT_EQ(Image_Image_Coherence(nullptr, trusted.get()), 1);
  EXPECT_EQ(Data_Of<uint16_t>(trusted.get(), 2), (std::vector<uint16_t>{0x0100, 0x0200}));

  auto flat = Make(3, 1, 4, 16);  // one value: range 0, left alone
  Set_Data(flat.get(), std::vector<uint16_t>{0x1234, 0x1234, 0x1234});
  EXPECT_EQ(Image_Image_Coherence(nullptr, flat.get()), 1);
  EXPECT_EQ(Data_Of<uint16_t>(flat.get(), 3), (std::vector<uint16_t>{0x1234, 0x1234, 0x1234}));
  EXPECT_EQ(flat->g2.pix_swap, 0);
}

TEST(Pixel_Coherence, Dynamic_Range_Decisions) {
  testkit::Capture_Sink sink;
  // Must be raised before the first call, since the checks below look for level 13 texts. All
  // checks in this test are EXPECTs, so a failing one does not return before the reset at the end.
  Flag_Trace = 20;
  std::vector<uint16_t> ramp(64);
  // Runs from 100 to 100 + 4 * 63 = 352, a range of 252.
  for (int i = 0; i < 64; ++i) ramp[i] = static_cast<uint16_t>(100 + 4 * i);
  {  // within the declared range: kept although it could be swapped
    auto r = Make(8, 8, 4, 16);
    Set_Data(r.get(), ramp);
    EXPECT_EQ(Image_Image_Coherence(nullptr, r.get()), 1);
    EXPECT_EQ(Data_Of<uint16_t>(r.get(), 64), ramp);
    EXPECT_TRUE(sink.contains(13, "--> NO pixel Swap (range 252 < max 60000)"));
  }
  {  // stored in the other order: the swapped reading has the smallest range
    sink.clear();
    auto r = Make(8, 8, 4, 16);
    // As stored, 256 reads as 1 and 252 as 0xFC00 = 64512, a range of 64511 that exceeds the limit
    // of 60000. Swapped back, the range is 252 again.
    Set_Data(r.get(), Swapped(ramp));
    EXPECT_EQ(Image_Image_Coherence(nullptr, r.get()), 1);
    EXPECT_EQ(Data_Of<uint16_t>(r.get(), 64), ramp);
    EXPECT_EQ(r->g2.pix_swap, 1);
    EXPECT_EQ(r->g2.pix_type, 4);
    // Minimum and maximum belong to the corrected words, not to the words as they were stored.
    EXPECT_EQ(r->g2.pix_min, 100);
    EXPECT_EQ(r->g2.pix_max, 352);
    EXPECT_TRUE(sink.contains(13, "--> Swap bytes (range 252 < max 60000)"));
  }
  {  // signed values stored as unsigned: the sign changes
    sink.clear();
    std::vector<uint16_t> centred(64);
    // Repeats -1, 2, -3, 4. Read as unsigned, -1 is 65535 and the smallest value is 2, a range of
    // 65533; read as signed, the range is 7.
    for (int i = 0; i < 64; ++i) centred[i] = static_cast<uint16_t>((i % 2 ? 1 : -1) * (1 + i % 4));
    auto r = Make(8, 8, 4, 16);
    Set_Data(r.get(), centred);
    EXPECT_EQ(Image_Image_Coherence(nullptr, r.get()), 1);
    // A change of sign alters the type and the signed field but no stored bit, so the words stay
    // as they were.
    EXPECT_EQ(Data_Of<uint16_t>(r.get(), 64), centred);
    EXPECT_EQ(r->g2.pix_type, 5);
    EXPECT_EQ(r->g2.pix_signed, 1);
    EXPECT_EQ(r->g2.pix_swap, 0);
    EXPECT_EQ(r->g2.pix_min, -3);
    EXPECT_EQ(r->g2.pix_max, 4);
    EXPECT_TRUE(sink.contains(13, "--> Change pixel sign"));
  }
  {  // both: signed values stored in the other order
    sink.clear();
    std::vector<uint16_t> centred(64);
    for (int i = 0; i < 64; ++i) centred[i] = static_cast<uint16_t>((i % 2 ? 1 : -1) * (1 + i % 4));
    auto r = Make(8, 8, 4, 16);
    // Neither correction is enough alone: the stored words read as signed run from -513 to 1024, a
    // range of 1537, and swapped but unsigned they span 65533. Both together give 7.
    Set_Data(r.get(), Swapped(centred));
    EXPECT_EQ(Image_Image_Coherence(nullptr, r.get()), 1);
    EXPECT_EQ(Data_Of<uint16_t>(r.get(), 64), centred);
    EXPECT_EQ(r->g2.pix_type, 5);
    EXPECT_EQ(r->g2.pix_swap, 1);
    EXPECT_TRUE(sink.contains(13, "--> Swap bytes & sign"));
  }
  Flag_Trace = 0;
}

// The header's rescale slope divides the declared range into the limit of
// the measured one. A tiny or damaged slope gives a quotient beyond 64
// bits: it is held there (not a number gives no declared range, so the
// limit of the stored bits).
TEST(Pixel_Coherence, Range_Limit_Of_A_Damaged_Slope_Is_Held) {
  testkit::Capture_Sink sink;
  Flag_Trace = 20;
  // With a declared range of 0 to 100, slope 0.25 gives 100 / 0.25 = 400. Slope 1e-30 gives about
  // 1e32, held at the largest signed 64-bit value. The negative slope gives a negative quotient,
  // which cannot serve as a limit, so 2^32 for the 32 stored bits is used, as for the value that
  // is not a number.
  struct Case { const char* why; float slope; const char* decision; } cases[] = {
      {"inside", 0.25f, "--> NO pixel Swap (range 252 < max 400)"},
      {"tiny", 1e-30f, "--> NO pixel Swap (range 252 < max 9223372036854775807)"},
      {"tiny, negative", -1e-30f, "--> NO pixel Swap (range 252 < max 4294967296)"},
      {"not a number", std::nanf(""), "--> NO pixel Swap (range 252 < max 4294967296)"},
  };
  std::vector<uint32_t> ramp(64);
  for (int i = 0; i < 64; ++i) ramp[i] = static_cast<uint32_t>(100 + 4 * i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    sink.clear();
    auto r = Make(8, 8, 9, 32);
    r->g2.pix_smallest = 0;
    r->g2.pix_largest = 100;
    r->g2.rescale_slope = c.slope;
    Set_Data(r.get(), ramp);
    EXPECT_EQ(Image_Image_Coherence(nullptr, r.get()), 1);
    EXPECT_TRUE(sink.contains(13, c.decision));
  }
  Flag_Trace = 0;
}

TEST(Pixel_Coherence, Variation_Without_Pairs_Is_Zero) {
  auto narrow = Make(1, 4, 4, 16);  // no horizontal neighbours
  Set_Data(narrow.get(), std::vector<uint16_t>{1, 2, 3, 4});
  // With no pair to count the mean would be 0 / 0; the answer has to be a plain 0.
  EXPECT_EQ(Image_Image_Variation(nullptr, narrow.get()), 0.0f);
  auto filled = Make(3, 1, 5, 16);
  // All three pixels equal the fill value, so both pairs drop out and the count is 0 again.
  filled->g2.pix_fill = 9;
  Set_Data(filled.get(), std::vector<uint16_t>{9, 9, 9});
  EXPECT_EQ(Image_Image_Variation(nullptr, filled.get()), 0.0f);
  auto ramp = Make(3, 1, 4, 16);
  Set_Data(ramp.get(), std::vector<uint16_t>{1, 4, 10});
  // The differences are 3 and 6, and their mean over two pairs is 9 / 2 = 4.5.
  EXPECT_FLOAT_EQ(Image_Image_Variation(nullptr, ramp.get()), 4.5f);
}

// The variation over whole rows agrees with neighbours taken voxel by voxel,
// for every integer type the coherence measures, windows of stored bits, and
// fill values among the pixels.
TEST(Pixel_Coherence, Variation_Agrees_With_The_Voxel_Reader) {
  struct Case {
    const char* why;
    uint8_t type;
    uint16_t store, size, high_bit;
    int32_t fill;
  };
  const Case cases[] = {
      {"16-bit unsigned", 4, 16, 16, 15, -32768},  {"16-bit signed", 5, 16, 16, 15, 77},
      {"12 of 16 bits, shifted", 4, 16, 12, 13, 0}, {"signed 12 bits", 5, 16, 12, 11, -1},
      {"32-bit halved", 8, 32, 32, 31, 5},          {"32-bit", 9, 32, 32, 31, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const uint16_t x = 37, y = 5, z = 3;
    auto r = Make(x, y, c.type, c.store, z);
    r->g2.pix_size = c.size;
    // Size and high bit select a window: 12 bits with high bit 13 are bits 2 to 13. The random
    // words also set bits outside it, so a reading that forgets to mask or shift gives another
    // sum.
    r->g2.pix_high_bit = static_cast<uint8_t>(c.high_bit);
    r->g2.pix_fill = c.fill;
    const std::size_t n = std::size_t{x} * y * z;
    uint32_t seed = 12345;
    // A fixed seed makes the same pixels on each run, so a failure can be repeated.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    if (c.store == 16) {
      std::vector<uint16_t> words(n);
      // About one word in seven becomes the fill value. The others take the upper half of the
      // generator's state, as its low bits repeat after short periods.
      for (auto& w : words) w = next() % 7 == 0 ? static_cast<uint16_t>(c.fill) : static_cast<uint16_t>(next() >> 16);
      Set_Data(r.get(), words);
    } else {
      std::vector<uint32_t> words(n);
      for (auto& w : words) w = next() % 7 == 0 ? static_cast<uint32_t>(c.fill) : next();
      Set_Data(r.get(), words);
    }
    int64_t sum = 0;
    uint64_t pairs = 0;
    for (int16_t k = 0; k < z; ++k)
      for (int16_t j = 0; j < y; ++j)
        for (int16_t i = 0; i + 1 < x; ++i) {
          // Pairs stay inside a row: i stops one short of the width, so the last voxel is never
          // compared with the first of the next row.
          const int32_t a = Kest_Image_Pixel_Get_Int(nullptr, r.get(), i, j, k, 0);
          const int32_t b = Kest_Image_Pixel_Get_Int(nullptr, r.get(), static_cast<int16_t>(i + 1), j, k, 0);
          if (a == c.fill || b == c.fill) continue;
          // Widened before subtracting, because two 32-bit values can lie up to 4294967295 apart,
          // which does not fit in an int32_t.
          sum += std::llabs(static_cast<long long>(b) - a);
          ++pairs;
        }
    // Without this stop, a case made of fill alone would divide by zero below.
    ASSERT_GT(pairs, 0u);
    // Exact equality is possible because both sums are integers; the division in double and the
    // narrowing to float have to happen in the same way on both sides.
    EXPECT_EQ(Image_Image_Variation(nullptr, r.get()),
              static_cast<float>(static_cast<double>(sum) / static_cast<double>(pairs)));
  }
}

pixel_test::Record Ct(const char* maker, std::vector<uint16_t> words, uint16_t x, uint16_t y) {
  auto r = Make(x, y, 5, 16);
  r->modality = Kest_Modality_CT;
  r->g4.manufacturer = strdup(maker);
  r->g2.pix_fill = 0;
  Set_Data(r.get(), words);
  return r;
}

// The first word, read as signed, decides the new fill: 0xF830 is -2000, 0xFC00 is -1024 and
// 0xF800 is -2048. For GE a first word of 0 keeps the fill at 0, while 0x1234 matches no known
// value and gives Kest_No_Fill.
TEST(Pixel_PostProc, Vendor_Fill_Values) {
  struct Case { const char* maker; uint16_t first; int32_t fill_in; int32_t fill_out; };
  const std::vector<Case> cases = {
      {"GE MEDICAL", 0xF830, 0, -2000},
      {"GE MEDICAL", 0xFC00, 0, -1024},
      {"GE MEDICAL", 0x0000, 0, 0},
      {"GE MEDICAL", 0x1234, 0, Kest_No_Fill},
      {"TOSHIBA", 0xFC00, 0, -1024},
      {"TOSHIBA", 0xF800, 0, -2048},
      {"TOSHIBA", 0xFC00, -3000, -3000},  // a negative fill is left alone
  };
  for (const auto& c : cases) {
    auto r = Ct(c.maker, {c.first, 5, 6, 7}, 2, 2);
    r->g2.pix_fill = c.fill_in;
    EXPECT_EQ(Image_Image_PostProc(nullptr, r.get()), 1);
    EXPECT_EQ(r->g2.pix_fill, c.fill_out) << c.maker << " " << c.first;
  }
}

// The ProSpeed words sit on and just outside the ends of a range: -1600 and -1300 become -1500,
// while -1601 and -1299 stay, so both ends are inclusive. For Elscint, negative words become 0 and
// positive ones are kept.
TEST(Pixel_PostProc, Prospeed_And_Elscint_Values) {
  auto p = Ct("YOKOGAWA", {static_cast<uint16_t>(-1600), static_cast<uint16_t>(-1300),
                           static_cast<uint16_t>(-1601), static_cast<uint16_t>(-1299)},
              2, 2);
  p->g4.model = strdup("ProSpeed AI");
  p->g2.pix_fill = Kest_No_Fill;
  EXPECT_EQ(Image_Image_PostProc(nullptr, p.get()), 1);
  auto words = Data_Of<int16_t>(p.get(), 4);
  EXPECT_EQ(words, (std::vector<int16_t>{-1500, -1500, -1601, -1299}));

  auto e = Ct("Elscint", {5, static_cast<uint16_t>(-3), 7, static_cast<uint16_t>(-9)}, 2, 2);
  e->g2.pix_fill = Kest_No_Fill;
  EXPECT_EQ(Image_Image_PostProc(nullptr, e.get()), 1);
  EXPECT_EQ(Data_Of<int16_t>(e.get(), 4), (std::vector<int16_t>{5, 0, 7, 0}));
}

TEST(Pixel_PostProc, Eight_Bit_Records_Are_Not_Read_As_Words) {
  auto r = Make(1, 1, 2, 8);
  r->modality = Kest_Modality_CT;
  r->g4.manufacturer = strdup("GE MEDICAL");
  r->g2.pix_fill = 0;
  r->data = std::malloc(1);  // exactly one byte: a word read would overrun it
  static_cast<uint8_t*>(r->data)[0] = 0x30;
  EXPECT_EQ(Image_Image_PostProc(nullptr, r.get()), 1);
  // A 16-bit GE record with an unlisted first word would get Kest_No_Fill here; the 8-bit record
  // keeps its 0.
  EXPECT_EQ(r->g2.pix_fill, 0);
  EXPECT_EQ(static_cast<uint8_t*>(r->data)[0], 0x30);
}

TEST(Pixel_PostProc, GE_MR_Zero_Is_Not_Fill) {
  auto r = Make(2, 1, 4, 16);
  r->modality = Kest_Modality_MR;
  r->g4.manufacturer = strdup("GE");
  r->g2.pix_fill = 0;
  // In the GE CT case a first word of 0 keeps 0 as the fill. In MR the same word must count as a
  // real value, so the fill is removed.
  Set_Data(r.get(), std::vector<uint16_t>{0, 5});
  EXPECT_EQ(Image_Image_PostProc(nullptr, r.get()), 1);
  EXPECT_EQ(r->g2.pix_fill, Kest_No_Fill);
}

TEST(Pixel_PostProc, Mirror_Then_Rotate) {
  // 3 × 2: row 0 = 1 2 3, row 1 = 4 5 6.
  auto r = Make(3, 2, 2, 8);
  Set_Data(r.get(), std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
  r->flags = Image_Flag_Mirror_X | Image_Flag_Rotate;
  EXPECT_EQ(Image_Image_PostProc(nullptr, r.get()), 1);
  // Mirrored: 3 2 1 / 6 5 4; rotated: new (x, y) = old (y, Y-1-x), width 2, height 3.
  EXPECT_EQ(r->res_x, 2);
  EXPECT_EQ(r->res_y, 3);
  // The order of the two steps shows in the result: rotating first and mirroring afterwards would
  // give 1 4 2 5 3 6.
  EXPECT_EQ(Data_Of<uint8_t>(r.get(), 6), (std::vector<uint8_t>{6, 3, 5, 2, 4, 1}));

  auto y = Make(2, 2, 4, 16, 1, 2);
  Set_Data(y.get(), std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8});
  y->flags = Image_Flag_Mirror_Y;
  EXPECT_EQ(Image_Image_PostProc(nullptr, y.get()), 1);
  // Rows change places inside each 2 × 2 image. Flipping the buffer as one image would give 7 8 5
  // 6 3 4 1 2.
  EXPECT_EQ(Data_Of<uint16_t>(y.get(), 8), (std::vector<uint16_t>{3, 4, 1, 2, 7, 8, 5, 6}));
}

TEST(Pixel_PostProc, Line_Change_Finds_The_Row_Length) {
  // Rows of 4 that repeat: blocks of the true row length never change.
  auto r = Make(4, 6, 4, 16);
  std::vector<uint16_t> v;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) v.push_back(static_cast<uint16_t>(x * 100));
  Set_Data(r.get(), v);
  EXPECT_EQ(Image_Image_Line_Change(nullptr, r.get(), 1.0f), 0.0f);
  // Half the row length gives blocks of two, where 0 100 is followed by 200 300, so neighbouring
  // blocks differ.
  EXPECT_GT(Image_Image_Line_Change(nullptr, r.get(), 0.5f), 0.0f);
  auto thin = Make(1, 3, 4, 16);
  Set_Data(thin.get(), std::vector<uint16_t>{1, 2, 3});
  EXPECT_EQ(Image_Image_Line_Change(nullptr, thin.get(), 0.5f), 0.0f);  // no block at all
}

}  // namespace
