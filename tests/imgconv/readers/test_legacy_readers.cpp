// The pixel codes and header rules of the older CT, MR and PET readers, on
// the worked examples of their formats and on the edges where a file could
// make them write outside a line or read past their bytes.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/readers/legacy_codecs.h"
#include "imgconv/readers/reader_dates.h"
#include "reader_road.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "vendor_fixtures.h"

namespace {

TEST(Legacy_Readers, Ct9800CodesCarryTheValueAcrossLines) {
  const uint8_t code[] = {0x05, 0xDC, 0x81, 0xFF, 0x00, 0x07};
  std::vector<uint16_t> out(4, 9);
  EXPECT_EQ(Ge_CT9800_Decode(code, sizeof code, 2, 2, nullptr, 0, 0, out.data()), 4u);
  EXPECT_EQ(out, (std::vector<uint16_t>{1500, 1501, 1500, 7}));
}

TEST(Legacy_Readers, Ct9800LineMapKeepsTheCentredRun) {
  const int width = 512;
  std::vector<uint8_t> code{0x00, 0x10};
  code.insert(code.end(), 199, 0x81);  // 16, 17, ... 215
  const int16_t sizes[] = {100};
  std::vector<uint16_t> out(width, 7);
  EXPECT_EQ(Ge_CT9800_Decode(code.data(), code.size(), width, 1, sizes, 1, 0, out.data()), 200u);
  for (int i = 0; i < width; ++i) {
    SCOPED_TRACE(i);
    if (i < 156 || i > 355)
      EXPECT_EQ(out[i], 0);
    else
      EXPECT_EQ(out[i], 16 + (i - 156));
  }
}

// Entries beyond half the line, negative ones and a code that ends early
// never move the decoder outside its line or its bytes.
TEST(Legacy_Readers, Ct9800OddLineSizesStayInsideTheLine) {
  const uint8_t code[] = {0x00, 0x01, 0x81, 0x81, 0x81, 0x81, 0x00};  // the last code is cut
  const int16_t sizes[] = {30, -4, 1};
  std::vector<uint16_t> out(4 * 3 + 2, 0xAAAA);
  const std::size_t n = Ge_CT9800_Decode(code, sizeof code, 4, 3, sizes, 3, 5, out.data());
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 12),
            (std::vector<uint16_t>{1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 0xAAAA, 5}));
  EXPECT_EQ(out[12], 0xAAAA);
  EXPECT_EQ(out[13], 0xAAAA);
}

// Pictures the code does not bound (fill outside the line map, runs) are
// held to a matrix far above the scanners': 32767 a side is 2 GiB of pixels
// from a file of a few kilobytes, and fails before any is allocated.
TEST(Legacy_Readers, DamagedMatrixFailsTheImageRead) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"matrix.9800", vendor_fixtures::Ct9800_File({1, 32767, 0, 0, 0, false, {}, {0x00, 0x01}}),
       "CT9800 image too large (32767 x 32767)"},
      {"matrix.pace", vendor_fixtures::Pace_File({1, 32767, 32767, false, {0x00, 0x07, 0x81, 0xFF}}),
       "PACE image too large (32767 x 32767)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testkit::Temp_Dir dir;
    const std::string path = dir.write(c.file, c.bytes);
    testkit::Capture_Sink sink;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].res_x, 32767);
    EXPECT_EQ(a.records[0].pixels, 0);
    EXPECT_TRUE(sink.contains(Flag_Error_Error, c.says));
  }
}

// A file forced to the format without its key word is refused, not read.
TEST(Legacy_Readers, Ct9800ForcedOnAnotherFileSaysSo) {
  std::string bytes = vendor_fixtures::Ct9800_File({1, 4, 0, 0, 0, false, {}, {0x00, 0x01}});
  bytes[0] = '8';
  testkit::Temp_Dir dir;
  const std::string path = dir.write("other.bin", bytes);
  testkit::Capture_Sink sink;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), {}, Image_Format_Id::Ge_Ct_9800);
  EXPECT_FALSE(a.header);
  bool said = false;
  for (const testkit::Message& m : sink.messages())
    said = said || m.text.find("Invalid Image: Misplaced key work \"9800\"") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST(Legacy_Readers, PaceNumbersAndScanTimes) {
  EXPECT_EQ(Ge_Pace_Letter_Number("B7"), 117);
  EXPECT_EQ(Ge_Pace_Letter_Number("07"), 7);
  EXPECT_EQ(Ge_Pace_Letter_Number("A3"), 103);
  EXPECT_DOUBLE_EQ(Ge_Pace_Scan_Seconds("02:30"), 150.0);
  EXPECT_DOUBLE_EQ(Ge_Pace_Scan_Seconds("45.5 "), 45.5);
}

TEST(Legacy_Readers, PaceDeltaToggleAndRuns) {
  // Two markers in a row leave the difference mode as it was.
  const uint8_t code[] = {0x01, 0x00, 0x80, 0x80, 0x80, 0x02, 0xFE, 0x81, 0x05};
  std::vector<int16_t> out(5, 0);
  EXPECT_EQ(Ge_Pace_Decode(code, sizeof code, out.data(), out.size()), 5u);
  EXPECT_EQ(out, (std::vector<int16_t>{256, 258, 256, 256, 256}));
  // A run never writes past the last pixel; bytes that end early produce
  // fewer pixels.
  const uint8_t cut[] = {0x00, 0x05, 0x00};
  EXPECT_EQ(Ge_Pace_Decode(cut, sizeof cut, out.data(), out.size()), 1u);
}

TEST(Legacy_Readers, PaceHeadFirstSupineTurnsOnlyY) {
  const Matrix_4x4 r = Ge_Pace_Rotation(16, 1);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(r[i][j], i == j ? (i == 1 ? -1.0f : 1.0f) : 0.0f) << i << j;
  const Matrix_4x4 feet = Ge_Pace_Rotation(32, 3);
  EXPECT_FLOAT_EQ(feet[2][2], -1.0f);
  EXPECT_FLOAT_EQ(feet[0][1], 1.0f);
  EXPECT_FLOAT_EQ(feet[1][0], -1.0f);
}

std::vector<uint8_t> Elscint_Line(uint16_t start, uint16_t first, uint16_t count, std::vector<uint8_t> code,
                                  uint16_t last) {
  std::vector<uint8_t> b{static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(first),
                         static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(count),
                         static_cast<uint8_t>(count >> 8)};
  for (std::size_t i = 0; i + 1 < code.size(); i += 2) std::swap(code[i], code[i + 1]);
  b.insert(b.end(), code.begin(), code.end());
  b.push_back(static_cast<uint8_t>(last));
  b.push_back(static_cast<uint8_t>(last >> 8));
  return b;
}

TEST(Legacy_Readers, ElscintSumsOutsideTwelveBitsRepeatThePreviousPixel) {
  // 4090, +10 (over 4096), -64 then below zero: -0x4000.
  std::vector<uint8_t> line = Elscint_Line(0, 4090, 4, {0x0A, 0x40, 0xC0, 0x00}, 11);
  std::vector<uint16_t> out(5, 0);
  ASSERT_TRUE(Elscint_Decode_Line(line.data(), line.size(), out.data(), 5));
  EXPECT_EQ(out, (std::vector<uint16_t>{4090, 4090, 4026, 4026, 11}));
}

TEST(Legacy_Readers, ElscintLinesStayInsideTheirRowAndBytes) {
  // A start near the end of the row: columns past it are skipped.
  std::vector<uint8_t> line = Elscint_Line(3, 1, 3, {0x01, 0x01}, 2);
  std::vector<uint16_t> out(6, 0);
  ASSERT_TRUE(Elscint_Decode_Line(line.data(), line.size(), out.data(), 4));
  EXPECT_EQ(out, (std::vector<uint16_t>{0, 0, 0, 1, 0, 0}));
  // A count whose differences run past the line is refused.
  std::vector<uint8_t> long_count = Elscint_Line(0, 1, 40, {0x01, 0x01}, 2);
  EXPECT_FALSE(Elscint_Decode_Line(long_count.data(), long_count.size(), out.data(), 4));
  // Shorter than its fixed fields.
  uint8_t tiny[4] = {0, 0, 1, 0};
  EXPECT_FALSE(Elscint_Decode_Line(tiny, sizeof tiny, out.data(), 4));
}

TEST(Legacy_Readers, ImatronSliceZ) {
  EXPECT_FLOAT_EQ(Imatron_Slice_Z(2, 1, 15.0f), 1323.0f);
  EXPECT_FLOAT_EQ(Imatron_Slice_Z(2, -1, 0.0f), 1292.0f);
  EXPECT_FLOAT_EQ(Imatron_Slice_Z(68, 0, 0.0f), -20.0f);
}

TEST(Legacy_Readers, ImatronDatesByTheirShape) {
  struct Case {
    const char* text;
    int year, month, day;
  };
  for (const Case c : {Case{"12JAN1995", 1995, 1, 12}, Case{"12-JAN-95", 1995, 1, 12}, Case{"JAN-12-95", 1995, 1, 12},
                       Case{"01-12-95", 1995, 1, 12}}) {
    SCOPED_TRACE(c.text);
    Kestrovane_Date d{};
    Imatron_Make_Date(&d, c.text);
    (void)Kest_Date_Postproc(&d, 0);
    EXPECT_EQ(d.year, c.year);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day);
  }
}

TEST(Legacy_Readers, GemsPetTokens) {
  EXPECT_EQ(Ge_GEMS_PET_Tokens("a|b||c|"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(Ge_GEMS_PET_Tokens("binary"), (std::vector<std::string>{"binary"}));
  EXPECT_TRUE(Ge_GEMS_PET_Tokens("").empty());
}

TEST(Legacy_Readers, ClockTextsOfTheListings) {
  EXPECT_EQ(Reader_Clock_Text(int64_t{0}), "");
  EXPECT_EQ(Reader_Clock_Text(0, 0, 0, 10, 0, 0), "");
  EXPECT_NE(Reader_Clock_Text(1999, 5, 6, 7, 8, 9).find("1999"), std::string::npos);
  EXPECT_NE(Reader_Clock_Text(99, 5, 6, 7, 8, 9).find("1999"), std::string::npos);
}

}  // namespace
