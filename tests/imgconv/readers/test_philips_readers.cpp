// The Philips and Hitachi readers' codes and header rules on their worked
// examples and on the edges where a file could make them write outside the
// image or read past their bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_philips.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/packed_codecs.h"
#include "imgconv/readers/vendor_readers.h"
#include "reader_road.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

// The header reader alone on `bytes` in memory, the record as the
// dispatcher prepares it.
struct Header_Only {
  Kest_Image* r = nullptr;
  int result = 0;
  Header_Only(const std::string& bytes, int (*reader)(Message_Owner, Kest_Image*)) : held(bytes) {
    r = Kest_Image_Header_New(nullptr);
    r->source = Image_Source_Stream;
    r->input = const_cast<char*>(held.data());
    r->file_size = static_cast<uint32_t>(held.size());
    result = reader(nullptr, r);
  }
  ~Header_Only() {
    r->input = nullptr;
    Kest_Image_Header_Free(nullptr, r);
  }
  Header_Only(const Header_Only&) = delete;
  Header_Only& operator=(const Header_Only&) = delete;

 private:
  std::string held;
};

std::vector<int16_t> Mrh1(const std::vector<uint8_t>& deltas, std::size_t count) {
  // Made whole in one go: g++ 12 takes an insert at the end of a full
  // vector for a copy past it (-Warray-bounds).
  std::vector<uint8_t> block(2048 + deltas.size(), 0x55);
  std::copy(deltas.begin(), deltas.end(), block.begin() + 2048);
  std::vector<int16_t> out(count, 7);
  out.resize(Mrh1_Decode(block.data(), block.size(), out.data(), count));
  return out;
}

TEST(Philips_Readers, Mrh1DeltasStoredHeldButRunningFree) {
  // 80 x 63 = 5040 is stored as 4096; the next delta of -1 gives 5039,
  // stored as 4096 again; the running value is never held.
  std::vector<uint8_t> deltas(80, 0x3F);
  deltas.push_back(0x7F);
  const std::vector<int16_t> out = Mrh1(deltas, 256);
  ASSERT_EQ(out.size(), 81u);
  EXPECT_EQ(out[79], 4096);
  EXPECT_EQ(out[80], 4096);
  // Below -1024 the stored value is -1024.
  EXPECT_EQ(Mrh1(std::vector<uint8_t>(9, 0x80), 256).back(), -1024);
  // A new row starts again from 0.
  std::vector<uint8_t> rows(257, 0x01);
  EXPECT_EQ(Mrh1(rows, 300)[256], 1);
  // A block of 2,048 bytes or less decodes nothing; the count bounds the output.
  EXPECT_TRUE(Mrh1({}, 10).empty());
  EXPECT_EQ(Mrh1(std::vector<uint8_t>(20, 1), 10).size(), 10u);
}

// A float as JUSTFF stores it: IEEE bytes, most significant first.
std::string Float_Big_Endian(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return std::string{static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                     static_cast<char>(u)};
}

TEST(Philips_Readers, JustffPilotAngleTurnsTheScoutPosition) {
  using vendor_fixtures::Justff_Item;
  const auto f = Float_Big_Endian;
  const std::string file = std::string("JUSTFF\0\0\x01", 9) + Justff_Item(104, 1, std::string(1, '\0')) + Justff_Item(207, 4, f(10.0f)) + Justff_Item(208, 4, f(-20.0f)) +
                           Justff_Item(404, 4, f(30.0f)) + Justff_Item(302, 4, f(90.0f)) + Justff_Item(601, 6, "");
  Header_Only h(file, &Philips_JUSTFF_Read_Header);
  ASSERT_EQ(h.result, 1);
  EXPECT_FLOAT_EQ(h.r->g1.org.x, 0.0f);
  EXPECT_FLOAT_EQ(h.r->g1.org.y, 10.0f);
  EXPECT_FLOAT_EQ(h.r->g1.org.z, 10.0f);
  EXPECT_EQ(h.r->image_type, 16 | 2);
  EXPECT_EQ(h.r->g1.orient_row, 4);
}

// Window values are floats in the file: one beyond 32 bits, infinite or not
// a number is held to the record's integers, not converted out of range.
TEST(Philips_Readers, JustffWindowBeyondTheIntegersIsHeld) {
  using vendor_fixtures::Justff_Item;
  const auto f = Float_Big_Endian;
  struct Window_Case {
    const char* why;
    float centre, width;
    int32_t held_centre, held_width;
  };
  const Window_Case cases[] = {
      {"plain", -40.9f, 400.5f, -40, 400},
      {"beyond both ends", -3e9f, 1e30f, INT32_MIN, INT32_MAX},
      {"infinite", std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), INT32_MAX,
       INT32_MIN},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 0, 0},
  };
  for (const Window_Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string file = std::string("JUSTFF\0\0\x01", 9) + Justff_Item(110, 4, f(c.centre)) +
                             Justff_Item(117, 4, f(c.width)) + Justff_Item(601, 6, "");
    Header_Only h(file, &Philips_JUSTFF_Read_Header);
    ASSERT_EQ(h.result, 1);
    EXPECT_EQ(h.r->g2.window_center, c.held_centre);
    EXPECT_EQ(h.r->g2.window_width, c.held_width);
  }
}

TEST(Philips_Readers, JustffTimeWithoutItsFirstDigitsSetsNothing) {
  using vendor_fixtures::Justff_Item;
  const std::string file = std::string("JUSTFF\0\0\x01", 9) + Justff_Item(113, 8, std::string("10\0" "530.50", 9)) +
                           Justff_Item(112, 7, "2024011") + Justff_Item(601, 6, "");
  testkit::Capture_Sink sink;
  Header_Only h(file, &Philips_JUSTFF_Read_Header);
  ASSERT_EQ(h.result, 1);
  EXPECT_EQ(h.r->g1.image_time.set, 0);
  EXPECT_EQ(h.r->g1.image_date.year, 0);
  bool said = false;
  for (const testkit::Message& m : sink.messages())
    said = said || m.text.find("expecting date value but got 7 bytes") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST(Philips_Readers, Hdl1CompackLinesStayInsideTheirRow) {
  using vendor_fixtures::Be16_Values;
  // A line that starts near the row's end and counts far past it; a count
  // of 1 stores nothing; a negative first column skips the columns before 0.
  const std::string code = Be16_Values({0, 3, 10, 100}) + std::string(9, '\x01') + Be16_Values({1, 0, 1, 7}) +
                           Be16_Values({2, -2, 4, 50}) + std::string("\xFF\xFF\xFF", 3);
  std::vector<int16_t> out(4 * 3 + 4, -2048);
  int bad = -1;
  EXPECT_TRUE(Hdl1_Decode_Compack(reinterpret_cast<const uint8_t*>(code.data()), code.size(), 4, 3, out.data(), &bad));
  EXPECT_EQ(out, (std::vector<int16_t>{-2048, -2048, -2048, 99, -2048, -2048, -2048, -2048, 53, -2048, -2048,
                                       -2048, -2048, -2048, -2048, -2048}));
  // 15001 is stored as 15000, and the next delta starts from there.
  const std::string high = Be16_Values({0, 0, 3, 14999}) + std::string("\xFE\x01", 2);
  EXPECT_TRUE(Hdl1_Decode_Compack(reinterpret_cast<const uint8_t*>(high.data()), high.size(), 4, 1, out.data(), &bad));
  EXPECT_EQ(out[0], 15000);
  EXPECT_EQ(out[1], 14999);
  // A line out of its place stops the decoding and names the line expected.
  const std::string skip = Be16_Values({0, 0, 1, 0, 2, 0, 1, 0});
  EXPECT_FALSE(Hdl1_Decode_Compack(reinterpret_cast<const uint8_t*>(skip.data()), skip.size(), 4, 3, out.data(), &bad));
  EXPECT_EQ(bad, 1);
}

TEST(Philips_Readers, Hdl1PackFillsTheCircleOnly) {
  // Row 131 of 320 rows would hold 158 on each side; it holds one less, as
  // row 188 does. Other heights keep the circle's own width.
  EXPECT_EQ(Hdl1_Pack_Half_Width(320, 321, 131), 158);
  EXPECT_EQ(Hdl1_Pack_Half_Width(320, 320, 131), 157);
  EXPECT_EQ(Hdl1_Pack_Half_Width(320, 320, 188), 157);
  // Rows taller than the circle's width hold nothing, never a negative run.
  EXPECT_EQ(Hdl1_Pack_Half_Width(4, 40, 19), 0);
  // A 4 x 4 image: rows 0 to 2 hold four values each, held to -5000..15000
  // (20001 is stored as 15000); the last row none.
  std::vector<uint8_t> code;
  for (int i = 1; i <= 13; ++i) code.insert(code.end(), {0, static_cast<uint8_t>(i)});
  code[8] = 0x4E;
  code[9] = 0x21;
  std::vector<int16_t> out(16, -2048);
  EXPECT_EQ(Hdl1_Decode_Pack(code.data(), code.size(), 4, 4, out.data()), 12u);
  EXPECT_EQ(out, (std::vector<int16_t>{1, 2, 3, 4, 15000, 6, 7, 8, 9, 10, 11, 12, -2048, -2048, -2048, -2048}));
  // Bytes that end early leave the rest as it was.
  EXPECT_EQ(Hdl1_Decode_Pack(code.data(), 5, 4, 4, out.data()), 2u);
}

// The lateral pilot is always 432 x 477, whatever the header's matrix; a
// block shorter than that leaves the rest at the fill.
TEST(Philips_Readers, Hdl1PilotHasItsFixedSize) {
  const std::string file = vendor_fixtures::Hdl1_File(false, '6', vendor_fixtures::Be16_Values({7, 8, 9}));
  testkit::Temp_Dir dir;
  const std::string path = dir.write("pilot.hdl1", file);
  std::vector<int16_t> first;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    const auto* p = static_cast<const int16_t*>(l[0]->data);
    first.assign(p, p + 4);
  });
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 1);
  EXPECT_EQ(first, (std::vector<int16_t>{7, 8, 9, -2048}));
  std::vector<int> sizes;
  (void)reader_road::Read(0, path.c_str(), [&](Kest_Image** l) { sizes = {l[0]->res_x, l[0]->res_y}; });
  EXPECT_EQ(sizes, (std::vector<int>{432, 477}));
}

}  // namespace
