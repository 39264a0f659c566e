// The Shimadzu readers' line code and slice table on their worked examples
// and on the edges where a file could make them write outside the image or
// read past their bytes.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_shimadzu.h"
#include "imgconv/readers/packed_codecs.h"
#include "reader_road.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using vendor_fixtures::Sct_File;
constexpr uint16_t E = 0x8080;

struct Line {
  int result, failure, column;
  std::vector<int16_t> row;
};

Line Decode(const std::vector<uint16_t>& words, int width) {
  Line l{0, 0, 0, std::vector<int16_t>(width + 2, -2000)};
  l.result = Sct_Decode_Line(words.data(), words.size(), l.row.data(), width, &l.failure, &l.column);
  l.row.resize(width + 2);
  return l;
}

TEST(Shimadzu_Readers, SctDifferenceWordsAndAbsoluteWords) {
  // 0x0280 adds 2, writes one pixel and makes the next word absolute.
  Line l = Decode({10, 500, 0x0280, 40}, 16);
  EXPECT_EQ(l.result, 1);
  EXPECT_EQ(l.row[9], -2000);  // columns before the start stay at the fill
  EXPECT_EQ(l.row[10], 500);
  EXPECT_EQ(l.row[11], 502);
  EXPECT_EQ(l.row[12], 40);
  EXPECT_EQ(l.row[13], -2000);
  // A high byte of 0x80 writes nothing and makes the next word absolute.
  l = Decode({0, 1, 0x8000, 9}, 4);
  EXPECT_EQ(std::vector<int16_t>(l.row.begin(), l.row.begin() + 3), (std::vector<int16_t>{1, 9, -2000}));
  // Values wrap around 16 bits.
  l = Decode({0, 0x7FFF, 0x0100}, 4);
  EXPECT_EQ(l.row[1], -32768);
}

TEST(Shimadzu_Readers, SctLinesNeverWritePastTheirRow) {
  struct Case {
    std::vector<uint16_t> words;
    int failure;
  };
  for (const Case& c : {Case{{9, 1}, 1}, Case{{4, 1}, 2}, Case{{2, 1, 0x0101, 0x0101}, 4}, Case{{1, 1, 0x0101, 0x0101}, 3}}) {
    SCOPED_TRACE(c.failure);
    const Line l = Decode(c.words, 4);
    EXPECT_EQ(l.result, 0);
    EXPECT_EQ(l.failure, c.failure);
    EXPECT_EQ(l.row[4], -2000);
    EXPECT_EQ(l.row[5], -2000);
  }
}

reader_road::Road_Answer Road(const std::string& bytes) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("image.sct", bytes);
  return reader_road::Read(0, path.c_str());
}

TEST(Shimadzu_Readers, SctHostileLinesFailTheImageRead) {
  testkit::Capture_Sink sink;
  // A start column past the row.
  reader_road::Road_Answer a = Road(Sct_File(4, 0, {E, 700, 1, E, E}));
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 0);
  // Pixel words that end before an end mark.
  a = Road(Sct_File(4, 0, {E, 0, 1, 0x0101}));
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 0);
  bool said = false;
  for (const testkit::Message& m : sink.messages()) said = said || m.text.find("End of File while reading: (0 /vs/ 2)") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST(Shimadzu_Readers, SctMoreLinesThanRowsStopAtTheTopRow) {
  std::vector<uint16_t> words{E};
  for (int line = 0; line < 6; ++line) words.insert(words.end(), {0, static_cast<uint16_t>(line), E});
  testkit::Temp_Dir dir;
  const std::string path = dir.write("tall.sct", Sct_File(4, 0, words));
  std::vector<int16_t> left;
  const reader_road::Road_Answer b = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    const auto* p = static_cast<const int16_t*>(l[0]->data);
    for (int y = 0; y < 4; ++y) left.push_back(p[4 * y]);
  });
  ASSERT_EQ(b.records.size(), 1u);
  EXPECT_EQ(b.records[0].pixels, 1);
  EXPECT_EQ(left, (std::vector<int16_t>{3, 2, 1, 0}));
}

TEST(Shimadzu_Readers, MrFirstPixelOffsetGrowsWithTheSliceTable) {
  struct Case {
    int16_t slices;
    int32_t first;
  };
  for (const Case c : {Case{1, 4096}, Case{8, 4096}, Case{9, 8192}}) {
    SCOPED_TRACE(c.slices);
    testkit::Temp_Dir dir;
    const std::string path =
        dir.write("mr.smr", vendor_fixtures::Shimadzu_Mr_File(c.slices, std::vector<int16_t>(c.slices, 0)));
    int32_t first = 0, second = 0;
    // A single slice keeps its offset as the record's pixel offset.
    (void)reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
      const int32_t* at = l[0]->ima_offset_vect;
      first = at != nullptr ? at[0] : static_cast<int32_t>(l[0]->pixel_offset);
      if (c.slices > 1 && at != nullptr) second = at[1];
    });
    EXPECT_EQ(first, c.first);
    if (c.slices > 1) {
      EXPECT_EQ(second, c.first + 4096);
    }
  }
}

}  // namespace
