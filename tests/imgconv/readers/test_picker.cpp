// The Picker IQ/PQ word code beyond the fixture table: each word kind on its
// own, and coded blocks whose damage makes the image read fail.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_picker.h"
#include "imgconv/readers/legacy_codecs.h"
#include "reader_road.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/fenced_bytes.h"

namespace {

using vendor_fixtures::Iq_Bytes;
using vendor_fixtures::Iq_Code;
using vendor_fixtures::Iq_File;

// Checks the Picker IQ word decoder directly on small word lists, then the whole reader on damaged
// blocks. Words are written here as 16-bit numbers and turned into bytes, high byte first, before
// decoding. The decoder returns how many pixels it wrote and reports invalid words and overruns
// through a notes struct, and the tests compare all three. The reader cases run from memory and
// expect a sound header followed by a failed image read.
std::vector<uint8_t> Big_Endian(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> b;
  for (uint16_t w : words) {
    b.push_back(static_cast<uint8_t>(w >> 8));
    b.push_back(static_cast<uint8_t>(w));
  }
  return b;
}

struct Decode_Case {
  const char* why;
  std::vector<uint16_t> words;
  // Pixels the output can take; fewer than the words would give tests the cut at the image's end.
  std::size_t room;
  std::vector<int16_t> pixels;  // what is written
  int invalid;
  bool overrun;
};

TEST(Picker_IQ_Decode, EachWordKind) {
  // Differences add to a running value that starts at 0. In the case of two then three, 0x2017
  // adds 1 and 7, giving 1 and 8; 0x3F77 then adds -1, 7 and 7, giving 7, 14 and 21.
  const Decode_Case cases[] = {
      {"a run writes -1000 and leaves the running value", {0x8005, 0xC002, 0x1001}, 8, {5, -1000, -1000, 6}, 0, false},
      {"an empty run writes nothing", {0xC000, 0x1001}, 8, {1}, 0, false},
      {"a run is cut at the image's end", {0xC005}, 3, {-1000, -1000, -1000}, 0, false},
      {"a literal is a signed 14-bit number", {0xBFFF, 0xA000, 0x9FFF}, 8, {-1, -8192, 8191}, 0, false},
      {"a literal resets the running value for the next difference", {0x8010, 0x8100, 0x1001}, 8, {16, 256, 257}, 0,
       false},
      {"10-bit differences reach -512 and +511", {0x5200, 0x51FF}, 8, {-512, -1}, 0, false},
      {"two 6-bit differences, high then low", {0x6800, 0x601F}, 8, {-32, -32, -32, -1}, 0, false},
      {"one 4-bit difference ignores bits 11-4", {0x1FF8}, 8, {-8}, 0, false},
      {"two then three 4-bit differences", {0x2017, 0x3F77}, 8, {1, 8, 7, 14, 21}, 0, false},
      {"a word's differences stop at the image's end", {0x9FFF, 0x3777, 0x3777}, 2, {8191, 8198}, 0, true},
      {"invalid words are skipped and counted", {0x4000, 0x7123, 0x0FFF, 0x1001}, 8, {1}, 3, false},
      {"a word after a full image is an overrun", {0x8001, 0x8002, 0x8003}, 2, {1, 2}, 0, true},
      {"an odd last byte is no word", {0x8007}, 8, {7}, 0, false},
  };
  for (const Decode_Case& c : cases) {
    std::vector<uint8_t> code = Big_Endian(c.words);
    // The case is picked by the word "odd" in its description, so rewording that text would drop
    // the extra byte.
    if (std::string(c.why).find("odd") != std::string::npos) code.push_back(0xC0);
    // The fill is a value no case expects, which lets the loop below notice a write past the
    // returned count.
    std::vector<int16_t> out(c.room, 0x5555);
    Picker_IQ_Decode_Notes notes;
    const std::size_t n = Picker_IQ_Decode(code.data(), code.size(), out.data(), out.size(), &notes);
    // Has to stop here on a wrong count, since n then bounds the range copied from the output.
    ASSERT_EQ(n, c.pixels.size()) << c.why;
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + static_cast<long>(n)), c.pixels) << c.why;
    for (std::size_t i = n; i < out.size(); ++i) EXPECT_EQ(out[i], 0x5555) << c.why << ": written past " << n;
    EXPECT_EQ(notes.invalid, c.invalid) << c.why;
    EXPECT_EQ(notes.overrun, c.overrun) << c.why;
  }
}

TEST(Picker_IQ_Decode, DifferencesAddInSixteenBits) {
  // 8191 plus 8191 times +7 (three per word) passes 32767 and wraps.
  std::vector<uint16_t> words = {0x9FFF};
  // One literal and 2000 * 3 differences fill the 6001 places exactly.
  for (int i = 0; i < 2000; ++i) words.push_back(0x3777);
  const std::vector<uint8_t> code = Big_Endian(words);
  std::vector<int16_t> out(6001);
  Picker_IQ_Decode_Notes notes;
  ASSERT_EQ(Picker_IQ_Decode(code.data(), code.size(), out.data(), out.size(), &notes), 6001u);
  // 8191 + 42000 = 50191, which wraps to -15345.
  EXPECT_EQ(out[6000], static_cast<int16_t>(8191 + 7 * 6000 - 65536));
}

// Damaged coded blocks: the header reads, the image read reports the damage
// and fails, alike from a file and from memory.
struct Damage_Case {
  const char* file;
  std::string code;
  const char* says;
  // Text for RCNMTRX; one value gives both sides, as the 65535 x 65535 message shows.
  const char* matrix = "4";
};

TEST(Picker_IQ_Reader, DamagedCodeFailsTheImageRead) {
  const Damage_Case cases[] = {
      {"short.pq", Iq_Code({0x8001, 0x8002}, 1000), "Data stream is truncated!"},
      {"invalid.pq", Iq_Code({0x8001, 0x4000, 0x0000, 0x8002}), "in data stream!"},
      // Runs would fill 8 GiB of a damaged matrix: refused before allocating.
      {"matrix.pq", Iq_Code({0xFFFF, 0xFFFF}), "Picker IQ image too large (65535 x 65535)", "65535"},
  };
  for (const Damage_Case& c : cases) {
    // The 1024 in IMFIOFS and the fixture's last value belong together; change both or neither.
    Iq_File f{{{"MODAL", "CT"}, {"RCNMTRX", c.matrix}, {"F_CMPRS", "1"}, {"IMFIOFS", "1024"}}, c.code, 1024};
    const std::string bytes = Iq_Bytes(f);
    testkit::Fenced_Bytes fenced(bytes);
    testkit::Capture_Sink sink;
    // Reads from memory by byte count; the case's file name only labels failures.
    const reader_road::Road_Answer a = reader_road::Read(static_cast<int>(bytes.size()), fenced.data());
    // The record must be there, because the damage may show only when the image is read.
    ASSERT_EQ(a.records.size(), 1u) << c.file;
    EXPECT_EQ(a.records[0].pixels, 0) << c.file;
    EXPECT_TRUE(sink.contains(Flag_Error_Error, c.says)) << c.file;
  }
}

}  // namespace
