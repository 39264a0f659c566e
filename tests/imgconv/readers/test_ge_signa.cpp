// The GE Signa 4, 5 and 5B reader on its worked examples and edges: the
// decoders and the code's length word, the name lists, the storage record's
// copy and release, the layouts' failures, the parsers' stores, and the
// header listings against their golden files and against lines worked out
// from the header tables.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_signa.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/ge_signa.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/vendor_readers.h"
#include "reader_road.h"
#include "support/utilcore/trace_scope.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/source_path.h"
#include "tests/testkit/temp_dir.h"

namespace {

using vendor_fixtures::Signa;
using L = Signa::Layout;
using F = Image_Format_Id;

// Matches the fragment anywhere in a captured message, at whatever level it was traced. A test can
// therefore name just the telling part of a line, but a hit does not prove that the line was a
// warning or an error.
bool Ge_Signa_Said(const testkit::Capture_Sink& sink, const std::string& fragment) {
  for (const testkit::Message& m : sink.messages())
    if (m.text.find(fragment) != std::string::npos) return true;
  return false;
}

// Reads `bytes` as a file the way the program does (`format` forced when
// given); `inspect` sees the records with their pixels.
reader_road::Road_Answer Ge_Signa_Read(const std::string& bytes, const reader_road::Inspect& inspect = {},
                              F format = F::None) {
  // The folder lives in a local object that outlasts the read, so the file is in place while
  // `inspect` runs. Checks on pixels belong inside `inspect`, which is handed the records
  // themselves.
  testkit::Temp_Dir dir;
  const std::string path = dir.write("image.sig", bytes);
  return reader_road::Read(0, path.c_str(), inspect, format);
}

// One byte string walks through the three forms of the code on a 2 x 2 picture without a row
// table. 0xC0 announces a 16-bit absolute value, 0x01 0x00 = 256. 0x05 is a 7-bit difference, 256
// + 5 = 261. 0x7F is the same form with its sign, -1, giving 260. 0x80 0x10 is a 14-bit difference
// of 16, giving 276.
TEST(Ge_Signa, DifferenceCodeWorkedExample) {
  const uint8_t code[] = {0xC0, 0x01, 0x00, 0x05, 0x7F, 0x80, 0x10};
  std::vector<uint16_t> out(4, 0);
  EXPECT_TRUE(Ge_Signa_Decode(code, sizeof code, nullptr, 2, 2, 0, out.data()));
  EXPECT_EQ(out, (std::vector<uint16_t>{256, 261, 260, 276}));
}

// A row of fill only leaves the running value as it was; counts beyond the
// row, negative ones and a table shorter than the rows stay inside the row.
TEST(Ge_Signa, PackedRowsStayInsideTheirRow) {
  // Each row has an entry of two big-endian 16-bit numbers: the pixels to skip on the left, then
  // the pixels stored. Three entries serve four rows here, so the last row has none.
  const uint8_t unpack[] = {0x00, 0x0A, 0x00, 0x00,   // left 10, none stored
                            0x00, 0x01, 0x00, 0x09,   // left 1, 9 stored: held to 3
                            0xFF, 0xFF, 0xFF, 0xFE};  // negative counts: none
  const std::span<const uint8_t> table(unpack);
  // Row 1 takes three of these bytes: 5, then 5 + 1 = 6, then 7. The last two bytes belong to no
  // pixel, and the decoder still reports success, so code left over is not an error.
  const uint8_t code[] = {0x05, 0x01, 0x01, 0x01, 0x01};
  // One element more than the 4 x 4 picture, set to a pattern that is neither fill nor a decoded
  // value, shows a write past the last row.
  std::vector<uint16_t> out(4 * 4 + 1, 0xAAAA);
  EXPECT_TRUE(Ge_Signa_Decode(code, sizeof code, &table, 4, 4, 9, out.data()));
  EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 16),
            (std::vector<uint16_t>{9, 9, 9, 9, 9, 5, 6, 7, 9, 9, 9, 9, 9, 9, 9, 9}))
      << "negative counts and a row without an entry: fill";
  EXPECT_EQ(out[16], 0xAAAA);

  // The same table applied to plain 16-bit values: row 0 is fill, row 1 skips one pixel and takes
  // 1, 2 and 3, high byte first.
  const uint8_t stored[] = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03};
  std::vector<uint16_t> rows(8, 0);
  EXPECT_TRUE(Ge_Signa_Unpack_Rows(stored, sizeof stored, table, 4, 2, 1, 9, rows.data()));
  EXPECT_EQ(rows, (std::vector<uint16_t>{9, 9, 9, 9, 9, 1, 2, 3}));
  // Four bytes hold two values, but row 1 is due three after its count is held to the row, so the
  // call has to report failure.
  EXPECT_FALSE(Ge_Signa_Unpack_Rows(stored, 4, table, 4, 2, 1, 9, rows.data()));
}

TEST(Ge_Signa, CodeThatEndsEarlyKeepsWhatItDecoded) {
  // 5 and 5 + 1 = 6 decode. The marker 0xC0 then needs two more bytes and finds one.
  const uint8_t code[] = {0x05, 0x01, 0xC0, 0x01};  // the absolute value is cut
  std::vector<uint16_t> out(4, 0xAAAA);
  EXPECT_FALSE(Ge_Signa_Decode(code, sizeof code, nullptr, 4, 1, 0, out.data()));
  // The two pixels that were not reached keep the caller's 0xAAAA: after a failure the decoder
  // does not put the fill value (0 here) in their place.
  EXPECT_EQ(out, (std::vector<uint16_t>{5, 6, 0xAAAA, 0xAAAA}));
}

// The 4 bytes at the pixel offset are a length word when they give the rest
// within one byte; a word one byte too long is held to what is there.
TEST(Ge_Signa, LengthWordOfTheCode) {
  struct Case {
    uint32_t word;
    std::size_t start, length;
  };
  // With 20 bytes in all, 16 follow the word. So 15, 16 and 17 count as lengths, 17 being cut to
  // 16 and 15 kept as it is. 14 is two off, so the word is taken as code and the span covers all
  // 20 bytes from offset 0.
  const std::size_t n = 20;
  for (const Case& c : {Case{16, 4, 16}, Case{17, 4, 16}, Case{15, 4, 15}, Case{14, 0, 20}, Case{0x7F000000, 0, 20}}) {
    SCOPED_TRACE(c.word);
    std::vector<uint8_t> bytes(n, 0);
    bytes[0] = static_cast<uint8_t>(c.word >> 24);
    bytes[1] = static_cast<uint8_t>(c.word >> 16);
    bytes[2] = static_cast<uint8_t>(c.word >> 8);
    bytes[3] = static_cast<uint8_t>(c.word);
    // Both start from 9, a value no case expects, so a result that the function failed to write
    // shows up.
    std::size_t start = 9, length = 9;
    Ge_Signa_Code_Span(bytes.data(), n, &start, &length);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(length, c.length);
  }
}

// The numbers are codes looked up one by one, not sets of flags spelled out: plane 18 has a name
// of its own, while 3 has none. The rest probe the ends of the lists, such as algorithm 128
// against 256, and a -1 that arrives as the largest unsigned number.
TEST(Ge_Signa, NameLists) {
  EXPECT_STREQ(GE_SIGNA_Get_Str_Plane(3), "Unknow");
  EXPECT_STREQ(GE_SIGNA_Get_Str_Plane(18), "Oblique Axial");
  EXPECT_STREQ(GE_SIGNA_Get_Str_Plane(256), "Mixed");
  EXPECT_STREQ(GE_SIGNA_Get_Str_Scan_Mode(0), "Unknow");
  EXPECT_STREQ(GE_SIGNA_Get_Str_Scan_Mode(16384), "Unknow");
  EXPECT_STREQ(GE_SIGNA_Get_Str_Scan_Mode(4096), "Helical mode");
  EXPECT_STREQ(GE_SIGNA_Get_Str_Sfov(static_cast<uint32_t>(-1)), "Unknow");
  EXPECT_STREQ(GE_SIGNA_Get_Str_Sfov(32), "No SfovType");
  EXPECT_STREQ(GE_SIGNA_Get_Str_Algo(128), "Experimental");
  EXPECT_STREQ(GE_SIGNA_Get_Str_Algo(256), "Unknow");
}

// A copied record owns its own tables; freeing both leaks nothing (the
// sanitizer build checks), and a record without tables copies to none.
TEST(Ge_Signa, StorageCopyAndFree) {
  Kest_Image* record = Kest_Image_Header_New(nullptr);
  ASSERT_NE(record, nullptr);
  record->format = F::Ge_Signa_5;
  // A record whose storage was not set has nothing to copy or release. Both calls must cope with
  // that, since uncompressed pictures carry no storage.
  EXPECT_EQ(GE_SIGNA_5_Copy_Compression(nullptr, record), nullptr);
  GE_SIGNA_5_Free(nullptr, record);

  // calloc leaves the code pointer and its size at zero, so this storage has a row table but no
  // code. The copy below must keep that difference.
  auto* s = static_cast<Ge_Signa_Storage*>(std::calloc(1, sizeof(Ge_Signa_Storage)));
  // 0x18000 needs 17 bits, so a copy that passed the fill through a 16-bit pixel type would lose
  // its top bit and fail the check.
  s->fill = 0x18000;
  s->unpack_size = 4;
  s->unpack = static_cast<uint8_t*>(std::malloc(4));
  std::memcpy(s->unpack, "\x00\x01\x00\x02", 4);
  s->compress_size = 0;
  // The record owns the storage and its table from here on. The test does not free them itself;
  // the header release at the end does.
  record->g2.storage = s;
  Kest_Image* copy = Kest_Image_Header_New(nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(Kest_Image_Header_Copy(nullptr, copy, record), 1);
  const auto* c = static_cast<const Ge_Signa_Storage*>(copy->g2.storage);
  ASSERT_NE(c, nullptr);
  // The pointers must differ while the bytes agree. Were the storage or its table shared, the two
  // releases at the end would free the same block twice.
  EXPECT_NE(c, s);
  EXPECT_NE(c->unpack, s->unpack);
  EXPECT_EQ(std::memcmp(c->unpack, s->unpack, 4), 0);
  EXPECT_EQ(c->fill, 0x18000);
  EXPECT_EQ(c->compress, nullptr);
  Kest_Image_Header_Free(nullptr, copy);
  Kest_Image_Header_Free(nullptr, record);
}

// The contents errors of the layouts, each with its own line.
TEST(Ge_Signa, LayoutFailures) {
  // One valid Signa 5 file is the base; most cases change a single field in a copy of it, so the
  // message found can be put down to that field.
  Signa plain;
  plain.pixels = vendor_fixtures::Signa_Pixels(12);
  const std::string good = vendor_fixtures::Signa_File(plain);
  struct Case {
    const char* why;
    std::string bytes;
    std::string says;
  };
  std::vector<Case> cases;
  // The two files without a magic number differ in length only. At 3200 bytes the search gets 128
  // of the 256 bytes it asks for and reports the end of the file; at 4000 the block is complete
  // and the magic number is what fails.
  cases.push_back({"no IMGF and shorter than the search block", std::string(3200, 'x'),
                   "End of File while reading: (128 /vs/ 256)"});
  cases.push_back({"no IMGF anywhere", std::string(4000, 'x'), "Bad Magic Number in GE SIGNA_5 header's"});
  std::string uid = good;
  // 95 is the first length over the limit.
  uid[63] = 95;  // the unique identifier's length
  cases.push_back({"identifier longer than 94 bytes", uid, "Bad control block in GE SIGNA_5 header's"});
  std::string suite = good;
  suite[156] = 'a';
  cases.push_back({"lower-case suite identifier", suite, "Bad suite ID in GE SIGNA_5 header's"});
  std::string exam = good;
  // The exam block begins at 270 with the suite identifier, which is how the reader knows that it
  // has found it.
  exam.replace(270, 4, "XXXX");
  cases.push_back({"exam without the suite identifier", exam, "Bad header block in GE SIGNA_5 header's"});
  std::string image_size = good;
  // The count of 4 is needed because the text holds zero bytes; without it the string would end
  // after 0x7F. Read high byte first, the length becomes 0x7F000000, far more than the file has.
  image_size.replace(152, 4, std::string("\x7F\x00\x00\x00", 4));
  cases.push_back({"image header longer than the file", image_size, "End of File while reading"});
  Signa four = plain;
  four.layout = L::Database_4;
  std::string lost = vendor_fixtures::Signa_File(four);
  lost.replace(349, 4, "XXXX");  // the exam's identifier
  cases.push_back({"Signa 4 exam not found", lost, "Unable to locate Exam header"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Capture_Sink sink;
    // The format is forced because files of nothing but x give no sign of their kind. The Signa 4
    // file goes through the same id, as one reader handles these layouts.
    const reader_road::Road_Answer a = Ge_Signa_Read(c.bytes, {}, F::Ge_Signa_5);
    EXPECT_FALSE(a.header);
    EXPECT_TRUE(Ge_Signa_Said(sink, c.says)) << c.says;
  }
}

// An identifier found only in the series moves series and image but keeps
// the file Signa 5 (its plane bits add to the series' bits).
TEST(Ge_Signa, SeriesMovedStaysSigna5) {
  // The exam stays at 270 and is 1024 bytes long, so the series belongs at 1294. The shift makes
  // the reader look for it two bytes further on while the exam is still where Signa 5 has it.
  Signa s;
  s.ct = true;
  s.pixels = vendor_fixtures::Signa_Pixels(12);
  std::string bytes = vendor_fixtures::Signa_File(s);
  // Series and image two bytes further, the pixels where they were.
  const std::string moved = bytes.substr(1294, 2048);
  // The old bytes had to be saved first, since the two ranges overlap. Both replacements keep the
  // length, so the file does not grow and the pixel offset in its header still holds.
  bytes.replace(1294, 2, std::string(2, '\0'));
  bytes.replace(1296, 2048, moved);
  bool seen = false;
  const reader_road::Road_Answer a = Ge_Signa_Read(bytes, [&](Kest_Image** l) {
    seen = true;
    EXPECT_EQ(l[0]->image_type, 16 | 1);  // the series' scout, the image's axial plane
  });
  EXPECT_TRUE(a.header);
  EXPECT_TRUE(seen);
}

// Plain rectangular pixels need neither a row table nor code, so the reader must leave the storage
// pointer null. The four pixels step by 10 in the fixture and must come back in this machine's
// byte order.
TEST(Ge_Signa, RectangularPixelsAndNoStorage) {
  Signa s;
  s.compression = 1;
  s.width = 2;
  s.height = 2;
  s.pixels = vendor_fixtures::Signa_Pixels(4);
  // The checks in the callback run only if a record reaches it. This flag, tested after the read,
  // keeps a read without records from passing unnoticed. An ASSERT inside the callback leaves just
  // the callback, not the test.
  bool seen = false;
  const reader_road::Road_Answer a = Ge_Signa_Read(vendor_fixtures::Signa_File(s), [&](Kest_Image** l) {
    seen = true;
    EXPECT_EQ(l[0]->g2.storage, nullptr);
    const auto* p = static_cast<const uint16_t*>(l[0]->data);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(p, p + 4), (std::vector<uint16_t>{0, 10, 20, 30}));
  });
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 1);
  EXPECT_TRUE(seen);
}

// The decoder keeps what it decoded (above), but the program's read does
// not pass pixels off as whole after an error line: the read fails.
TEST(Ge_Signa, CodeThatRunsOutSaysSo) {
  Signa s;
  s.compression = 3;
  s.width = s.height = 2;
  // Three bytes decode to 5, 6 and 7, one short of the four pixels of a 2 x 2 picture.
  s.pixels = std::string("\x05\x01\x01", 3);
  testkit::Capture_Sink sink;
  const reader_road::Road_Answer a = Ge_Signa_Read(vendor_fixtures::Signa_File(s));
  // The header was good, so the record is still reported; it is the pixel result that says the
  // read failed.
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 0);
  // The literal is split after \x04 because a hex escape takes in all hex digits that follow, and
  // the E of ERROR is one.
  EXPECT_TRUE(Ge_Signa_Said(sink, "    \xF1\x04" "ERROR:\x02 Decoding \"Compress\" pixel data!"));
}

// The coded layouts fill what their tables and code leave out: a matrix
// of 65535 a side (8 GiB of fill) fails before any pixel is allocated.
TEST(Ge_Signa, CodedPicturesOfADamagedMatrixFail) {
  for (const int code : {2, 3, 4}) {
    SCOPED_TRACE(code);
    Signa s;
    s.compression = code;
    // 65535 x 65535 pixels of two bytes are about 8.6 thousand million bytes. A short table or
    // short code cannot stop this by itself, as rows without an entry are legal and become fill,
    // so the matrix size needs a check of its own.
    s.width = s.height = 65535;
    s.unpack = std::string("\0\0\0\x01", 4);
    s.pixels = std::string("\x05\x01\x01", 3);
    testkit::Capture_Sink sink;
    const reader_road::Road_Answer a = Ge_Signa_Read(vendor_fixtures::Signa_File(s));
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].res_x, 65535);
    EXPECT_EQ(a.records[0].pixels, 0);
    EXPECT_TRUE(Ge_Signa_Said(sink, "    \xF1\x04" "ERROR:\x02 GE Signa image too large (65535 x 65535)"));
  }
}

// The Signa 4 series warns about a position or entry it does not know.
TEST(Ge_Signa, Signa4BadPositionWarns) {
  Signa s;
  s.layout = L::Database_4;
  s.pixels = vendor_fixtures::Signa_Pixels(12);
  std::string bytes = vendor_fixtures::Signa_File(s);
  // 1393 is where this layout's series block starts. One byte is changed for each field, and the
  // messages show them as 16 and 0.
  bytes[1393 + 75] = 16;  // the position
  bytes[1393 + 79] = 0;   // the entry
  testkit::Capture_Sink sink;
  bool seen = false;
  Ge_Signa_Read(bytes, [&](Kest_Image** l) {
    seen = true;
    EXPECT_EQ(l[0]->g3.patient_posture, 0);
    EXPECT_EQ(l[0]->g3.patient_entry, 0);
  });
  EXPECT_TRUE(seen);
  // Position and entry are reported with the same words, so the number in brackets is what tells
  // the two warnings apart.
  EXPECT_TRUE(Ge_Signa_Said(sink, "Bad patient position (16)"));
  EXPECT_TRUE(Ge_Signa_Said(sink, "Bad patient position (0)"));
}

// The header listings of one file of each generation, against the golden
// files beside this test (VORLAN_WRITE_GOLDEN=1 writes them anew).
TEST(Ge_Signa, ListingsMatchTheirGoldenFiles) {
  // The listings print times of day, so the zone is fixed before any file is read; tzset makes the
  // C library take up the new value.
  setenv("TZ", "UTC", 1);
  tzset();
  Signa mr;
  // The variants are built by copying, so the order counts: `four_ct` gets its layout from `four`,
  // and `ct_5b` and `ct` start from the plain MR file.
  mr.pixels = vendor_fixtures::Signa_Pixels(12);
  Signa ct_5b = mr;
  ct_5b.ct = true;
  ct_5b.exam_shift = 2;
  Signa four = mr;
  four.layout = L::Database_4;
  Signa four_ct = four;
  four_ct.ct = true;
  Signa ct = mr;
  ct.ct = true;
  ct.compression = 1;
  const std::pair<const char*, Signa> files[] = {
      {"signa5_mr.txt", mr}, {"signa5_ct.txt", ct}, {"signa5b_ct.txt", ct_5b}, {"signa4_mr.txt", four},
      {"signa4_ct.txt", four_ct}};
  const char* write = std::getenv("VORLAN_WRITE_GOLDEN");
  const std::filesystem::path golden = testkit::Source_Sibling(__FILE__, "golden");
  constexpr int Level = 7;
  for (const auto& [name, s] : files) {
    SCOPED_TRACE(name);
    testkit::Capture_Sink sink;
    {
      // The dump level is raised for the read alone and drops back when the block ends. The sink
      // also holds messages of other levels, which the filter below leaves out of the listing.
      Thread_Trace_Levels levels(0, Level);
      Ge_Signa_Read(vendor_fixtures::Signa_File(s));
    }
    std::string listing;
    for (const testkit::Message& m : sink.messages())
      if (m.level == Level) listing += m.text + "\n";
    const std::filesystem::path file = golden / name;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the file is opened for reading. In a writing run the comparison therefore meets what was
    // just written; look at the difference in the golden files before keeping them.
    if (write != nullptr && write[0] == '1') std::ofstream(file, std::ios::binary) << listing;
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file << " is missing: run with VORLAN_WRITE_GOLDEN=1";
    // The extra brackets round the first iterator keep this from being parsed as the declaration
    // of a function.
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(listing, expected);
  }
}

// Listing lines worked out by hand from the header tables and the values
// the fixture writes: the byte 0x02, the label filled out to its column,
// 0x01 and the value text. Lead rows are filled so that the label and the
// `lead` blanks that begin the value's format take 31 characters together.
std::string Signa_Row(int column, std::string label, const std::string& value) {
  // Labels are filled but not cut. "Advantage Version (cre):" has exactly 24 characters, so in
  // column 24 its value follows without a blank between them.
  if (static_cast<int>(label.size()) < column) label.resize(static_cast<std::size_t>(column), ' ');
  return "\x02" + label + "\x01" + value;
}
std::string Lead_Row(const std::string& label, int lead, const std::string& value) {
  // With a lead of 2 the label gets 29 columns, with a lead of 1 it gets 30. The lead blanks
  // themselves are not added here: the caller writes them at the start of `value`.
  return Signa_Row(31 - lead, label, value);
}
std::string Blanks(std::size_t n) { return std::string(n, ' '); }
std::string Signa_Padded(std::string s, std::size_t n) {
  // Unlike the label filling above, this also cuts a text that is too long, like a field of fixed
  // width. "SIGNA" in 13 gives eight blanks at the end.
  s.resize(n, ' ');
  return s;
}

// The listings of a Signa 5 MR file and of a Signa 4 CT file hold the lines
// the header tables give for the fixture's values, in that order.
TEST(Ge_Signa, ListingsHoldTheLinesOfTheirTables) {
  // Set again here because a test may be run without the one above it.
  setenv("TZ", "UTC", 1);
  tzset();
  const std::string five_date = " 01-JAN-2000 12:00:00";  // the library's date text
  const std::string four_date = " 01 Jan 2000  12:00:00";
  Signa five;
  five.pixels = vendor_fixtures::Signa_Pixels(12);
  Signa four = five;
  four.layout = L::Database_4;
  four.ct = true;
  // The list need not be complete: lines of the listing that are missing here are passed over.
  // Labels such as "Suite ID:" and "Disk ID:" come up in more than one block, so their place in
  // the list decides which block is meant. A row of blanks stands for a text field that is empty
  // but printed at its full width.
  const std::vector<std::string> five_lines = {
      // Suite.
      Signa_Row(24, "Suite ID:", " SU01"), Signa_Row(24, "Disk ID:", " 1"), Signa_Row(24, "Product ID:", " " + Signa_Padded("SIGNA", 13)),
      Signa_Row(24, "Advantage Version (cre):", " 05"), Signa_Row(24, "Advantage Version (cur):", "   "),
      // Exam, MR.
      Signa_Row(24, "Suite ID:", " SU01"), Signa_Row(24, "Disk ID:", " 0"), Signa_Row(24, "Exam number:", " 1234"),
      Signa_Row(24, "Hospital:", " " + Signa_Padded("VORLAN HOSPITAL", 33)), Signa_Row(24, "Magnet Strength:", " 1.50 Tesla"),
      Signa_Row(24, "Tube Type:", " MX100"), Signa_Row(24, "DAS Type:", " ?"), Signa_Row(24, "Patient ID:", " " + Signa_Padded("PID42", 13)),
      Signa_Row(24, "Patient Name:", " " + Signa_Padded("DOE^JANE", 25)), Signa_Row(24, "Patient age:", " 3 Weeks"),
      Signa_Row(24, "Patient sex:", " ?"), Signa_Row(24, "Patient weight:", " 60.50"), Signa_Row(24, "Trauma Flag:", " Off"),
      Signa_Row(24, "Patient History:", " "), Signa_Row(24, "Requisition Number:", " " + Blanks(13)),
      Signa_Row(24, "Exam date:", five_date), Signa_Row(24, "Referring Physician:", " " + Signa_Padded("SMITH^JOHN", 33)),
      Signa_Row(24, "Diagnostic/Radiologist:", " " + Blanks(33)), Signa_Row(24, "Operator:", " " + Blanks(4)),
      Signa_Row(24, "Exam Description:", " " + Signa_Padded("BRAIN", 23)), Signa_Row(24, "Exam Type:", " MR "),
      Signa_Row(24, "Exam Format:", " Foreign"), Signa_Row(24, "Creator Suite and Host:", " " + Blanks(9)),
      Signa_Row(24, "Last Change:", " "), Signa_Row(24, "Advantage Version (cre):", "   "),
      Signa_Row(24, "Advantage Version (cur):", "   "), Signa_Row(24, "Patient Status:", " In Patient"),
      // Series.
      Signa_Row(23, "Serie ID:", " SU01"), Signa_Row(23, "Serie number:", " 7"),
      Signa_Row(23, "Serie descript:", " " + Signa_Padded("AXIAL T1", 30)), Signa_Row(23, "Serie Type:", " Prospective"),
      Signa_Row(23, "Primary Receiver Suite:", " " + Blanks(9)), Signa_Row(23, "Archive Suite:", " " + Blanks(9)),
      Signa_Row(23, "Scan Type:", " Axial"), Signa_Row(23, "Patient Position:", " Supine"),
      Signa_Row(23, "Patient Entry:", " Head First"), Signa_Row(23, "Anatomical ref:", " HEA"),
      Signa_Row(23, "Scan protocol:", " " + Signa_Padded("ROUTINE", 25)),
      // Image, common part.
      Signa_Row(23, "Image ID:", " SU01"), Signa_Row(23, "Image number:", " 5  "), Signa_Row(28, "Image date:", five_date),
      Lead_Row("Duration of scan:", 2, "  2500000.00 (sec)"), Lead_Row("Image thickness:", 2, "  5.00 (mm)"),
      Lead_Row("Image mat size x:", 2, "  4   "), Lead_Row("Image mat size y:", 2, "  3   "),
      Lead_Row("Display FOV X:", 2, "  0.00       (mm)"), Lead_Row("Display FOV Y (if different):", 2, "  0.00       (mm)"),
      Lead_Row("Image dim x:", 2, "  0.00       (mm)"), Lead_Row("Image dim y:", 2, "  0.00       (mm)"),
      Lead_Row("Pixel size x:", 2, "  0.50000    (mm)"), Lead_Row("Pixel size y:", 2, "  0.50000    (mm)"),
      Lead_Row("Pixel Data ID:", 2, "  " + Blanks(14)), Lead_Row("IV Contrast Agent:", 2, "  " + Signa_Padded("IOPAMIDOL", 17)),
      Lead_Row("Oral Contrast Agent:", 2, "  " + Signa_Padded("BARIUM", 17)),
      Lead_Row("Image Contrast Mode:", 1, " oral and intravenous"), Lead_Row("Series from wich prescribed:", 2, "  0"),
      Lead_Row("Image from which prescribed:", 2, "  0"), Lead_Row("Screen Format (8/16 bit):", 2, "  0 (bits)"),
      Lead_Row("Plane Type:", 2, "  Axial"), Lead_Row("Spacing between scans:", 2, "  1.00 (mm?)"),
      Lead_Row("Scout Type (AP/Lateral):", 2, "  Not a Scout"), Lead_Row("Image location:", 2, "  12.50"),
      Lead_Row("Center R coord of plane image:", 1, "     0.00"), Lead_Row("Normal S coord:", 2, "  0.00"),
      Lead_Row("R Coord of Top LH Corner:", 2, "      0.00"), Lead_Row("S Coord of Top LH Corner:", 2, "     10.00"),
      Lead_Row("R Coord of Top RH Corner:", 2, "      2.00"), Lead_Row("A Coord of Bottom RH Corner:", 2, "     -1.50"),
      Lead_Row("S Foreign Image Revision:", 2, "  " + Blanks(4)),
  };
  // Several text fields are one character narrower than in Signa 5, such as 12 against 13 for the
  // patient ID. Some rows add the raw float bits: 0x3f000000 is 0.5, 0x40000000 is 2.0 and
  // 0xbfc00000 is -1.5. "Generator setting:" occurs twice, so only order and value separate the
  // kilovolts from the current.
  const std::vector<std::string> four_lines = {
      // Suite: the versions are two bytes earlier than in Signa 5.
      Signa_Row(24, "Advantage Version (cre):", "   "), Signa_Row(24, "Advantage Version (cur):", " 5 "),
      // Exam, CT: the detector rows close it.
      Signa_Row(24, "Exam number:", " 1234"), Signa_Row(24, "Hospital:", " " + Signa_Padded("VORLAN HOSPITAL", 32)),
      Signa_Row(24, "Patient ID:", " " + Signa_Padded("PID42", 12)), Signa_Row(24, "Patient Name:", " " + Signa_Padded("DOE^JANE", 25)),
      Signa_Row(24, "Patient age:", " 3 Weeks"), Signa_Row(24, "Patient sex:", " ?"), Signa_Row(24, "Patient weight:", " 60"),
      Signa_Row(24, "Trauma Flag:", " Off"), Signa_Row(24, "Patient History:", " "), Signa_Row(24, "Exam date:", four_date),
      Signa_Row(24, "Referring Physician:", " " + Signa_Padded("SMITH^JOHN", 32)),
      Signa_Row(24, "Diagnostic/Radiologist:", " " + Blanks(32)), Signa_Row(24, "Operator:", " " + Blanks(3)),
      Signa_Row(24, "Exam Description:", " " + Signa_Padded("BRAIN", 22)), Signa_Row(24, "Exam Type:", " CT"),
      Signa_Row(24, "Exam Format:", " Foreign"), Signa_Row(24, "Creator Suite and Host:", " " + Blanks(7)),
      Signa_Row(24, "Last Change:", " "), Signa_Row(24, "Memory allocated by:", " " + Blanks(13)),
      Signa_Row(24, "Detector Type:", " ?"), Signa_Row(24, "Number of cells in det:", " 0"),
      Signa_Row(24, "Cell number at Theta:", " 0.00"), Signa_Row(24, "Cell spacing:", " 0.00"),
      Signa_Row(24, "Distance source-detect.:", " 0.00"), Signa_Row(24, "Distance source-iso:", " 0.00"),
      // Series.
      Signa_Row(23, "Serie ID:", " SU01"), Signa_Row(23, "Serie number:", " 7"), Signa_Row(23, "Serie date:", four_date),
      Signa_Row(23, "Serie descript:", " " + Signa_Padded("AXIAL T1", 29)), Signa_Row(23, "Primary receiver host:", " " + Blanks(8)),
      Signa_Row(23, "Archive host:", " " + Blanks(8)), Signa_Row(23, "Serie Type:", " "), Signa_Row(23, "Scan Type:", " Scout"),
      Signa_Row(23, "Patient Position:", " Supine"), Signa_Row(23, "Patient Entry:", " Head First"),
      Signa_Row(23, "Anatomical ref:", " HEA"), Signa_Row(23, "Scan protocol:", " " + Signa_Padded("ROUTINE", 25)),
      // Image, CT.
      Signa_Row(21, "Image ID:", " SU01"), Signa_Row(21, "Image number:", " 5  "), Signa_Row(21, "Image date:", four_date),
      Lead_Row("Duration of scan:", 2, "  2.50 (sec)"), Signa_Row(21, "Image thickness:", " 5.00      "),
      Signa_Row(21, "Image mat size x:", " 4   "), Signa_Row(21, "Image mat size y:", " 3   "),
      Signa_Row(21, "FOV x (mm):", " 0.00      "), Signa_Row(21, "FOV y (if different):", " 0.00      "),
      Signa_Row(21, "Image dim x:", " 0.00      "), Signa_Row(21, "Pixel size x:", " 0.50000    (0x3f000000)"),
      Signa_Row(21, "Pixel size y:", " 0.50000    (0x3f000000)"),
      Lead_Row("IV Contrast Agent:", 2, "  " + Signa_Padded("IOPAMIDOL", 17)),
      Lead_Row("Oral Contrast Agent:", 2, "  " + Signa_Padded("BARIUM", 17)),
      Lead_Row("Image Contrast Mode:", 1, " oral and intravenous"), Signa_Row(21, "Plane Type:", " Axial"),
      Signa_Row(21, "Scan spacing (mm):", " 1.00      "), Signa_Row(21, "Image compression:", " 0   "),
      Signa_Row(21, "Image location:", " 12.50     "), Lead_Row("Center R coord of plane image:", 1, "     0.00"),
      Lead_Row("Normal R coord:", 2, "  0.00"), Lead_Row("S Coord of Top LH Corner:", 2, "     10.00"),
      Lead_Row("R Coord of Top RH Corner:", 2, "      2.00"),
      Lead_Row("R Coord of Bottom RH Corner:", 2, "      2.00, 0x40000000"),
      Lead_Row("A Coord of Bottom RH Corner:", 2, "     -1.50, 0xbfc00000"),
      Lead_Row("Foreign image revision:", 2, "  " + Blanks(3)), Lead_Row("Scout start location:", 2, "      0.00"),
      Lead_Row("Table Height:", 2, "    120.00"), Lead_Row("Generator setting:", 2, "  140 (KVolt)"),
      Lead_Row("Generator setting:", 2, "  200 (MAmp"), Lead_Row("Gantry Tilt:", 2, "  15.00 (deg)"),
      Lead_Row("Azimuth:", 2, "  0 (deg)"),
  };
  constexpr int Level = 7;
  const std::pair<const Signa*, const std::vector<std::string>*> files[] = {{&five, &five_lines}, {&four, &four_lines}};
  for (const auto& [signa, lines] : files) {
    SCOPED_TRACE(signa == &five ? "Signa 5 MR" : "Signa 4 CT");
    testkit::Capture_Sink sink;
    {
      Thread_Trace_Levels levels(0, Level);
      Ge_Signa_Read(vendor_fixtures::Signa_File(*signa));
    }
    std::vector<std::string> listing;
    for (const testkit::Message& m : sink.messages())
      if (m.level == Level) listing.push_back(m.text);
    // Each search starts after the previous hit, which is what makes the order count and lets a
    // repeated line match twice.
    auto from = listing.begin();
    for (const std::string& line : *lines) {
      const auto at = std::find(from, listing.end(), line);
      EXPECT_NE(at, listing.end()) << "missing or out of order: " << line;
      // After a miss the starting point stays where it was, so one lost line gives one failure and
      // the lines after it are still checked.
      if (at != listing.end()) from = at + 1;
    }
  }
}

// Parser rules on single blocks: what each generation stores, replaces or
// only lists.
class Ge_Signa_Parsers : public ::testing::Test {
 protected:
  // Each test gets a fresh record. The parsers add to or keep what is already stored, so a shared
  // one would carry values from test to test.
  void SetUp() override {
    r_ = Kest_Image_Header_New(nullptr);
    ASSERT_NE(r_, nullptr);
  }
  void TearDown() override { Kest_Image_Header_Free(nullptr, r_); }
  // A zeroed big-endian block with fields set at their offsets.
  struct Block {
    explicit Block(std::size_t n) : bytes(n, 0) {}
    // Writes the high byte first and byte by byte, so odd offsets work, as the Signa 4 blocks
    // need. There is no bounds check: `at + 1` must lie inside the block. Returning the block
    // allows calls to be chained.
    Block& i16(std::size_t at, int v) {
      bytes[at] = static_cast<uint8_t>(v >> 8);
      bytes[at + 1] = static_cast<uint8_t>(v);
      return *this;
    }
    // Two 16-bit halves, upper one first: 15000 is 0x3A98 and becomes 00 00 3A 98.
    Block& i32(std::size_t at, int32_t v) { return i16(at, v >> 16).i16(at + 2, v & 0xFFFF); }
    Block& f32(std::size_t at, float v) {
      uint32_t u;
      // The float's bit pattern is copied, not its value converted, so the parser sees the four
      // bytes of an IEEE number.
      std::memcpy(&u, &v, 4);
      return i32(at, static_cast<int32_t>(u));
    }
    // No terminator is written; the zeros already in the block end the text. The caller must leave
    // room for the whole text.
    Block& text(std::size_t at, const std::string& s) {
      std::copy(s.begin(), s.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
      return *this;
    }
    Header_Block header() const { return Header_Block(bytes, 1); }
    std::vector<uint8_t> bytes;
  };
  // The exam parser sets the modality, and the series and image parsers go by it. Tests that run
  // those on a single block have to set it first.
  void Modality(const char* m) { r_->modality = Kest_Image_From_Modality_Str(m); }
  // The listing of the parser's run, at a dump level of its own.
  template <typename Run>
  std::string Listed(Run run) {
    // The run does its full work on the record as well, so a parser called here has stored its
    // values by the time the text is returned. Messages of all captured levels are joined,
    // warnings included.
    testkit::Capture_Sink sink;
    {
      Thread_Trace_Levels levels(0, 7);
      run();
    }
    std::string text;
    for (const testkit::Message& m : sink.messages()) text += m.text + "\n";
    return text;
  }
  Kest_Image* r_ = nullptr;
};

TEST_F(Ge_Signa_Parsers, Signa5ExamTypesAgesAndKeptTexts) {
  // Set before the parser runs, to show that a text already in the record wins: "OTHER" from the
  // block appears in the listing but is not stored.
  ASSERT_EQ(Reader_Fill_Text(&r_->g3.hospital_name, "KEPT", "test"), true);
  Block exam(1024);
  // "CTX" must count as CT by its first two letters. An age of 5 with the unknown unit 9 is listed
  // as invalid and stored in none of the three age fields. Sex code 0 becomes 'F'.
  exam.text(10, "OTHER").text(305, "CTX").i16(122, 5).i16(124, 9).i16(126, 0);
  const std::string listing = Listed([&] { EXPECT_EQ(GE_SIGNA_5_Header_Exam(nullptr, exam.header(), r_), 1); });
  EXPECT_EQ(r_->modality, Kest_Image_From_Modality_Str("CT"));
  // The modality found in this very block chooses which closing rows are listed: detector rows for
  // CT, magnet rows for MR.
  EXPECT_NE(listing.find("Detector Type:"), std::string::npos);
  EXPECT_EQ(listing.find("Magnet Strength:"), std::string::npos);
  EXPECT_NE(listing.find("\x01 5 (invalid!) 9"), std::string::npos);
  EXPECT_NE(listing.find("\x01 OTHER"), std::string::npos);
  EXPECT_STREQ(r_->g3.hospital_name, "KEPT");
  EXPECT_EQ(r_->g3.patient_age_years + r_->g3.patient_age_months + r_->g3.patient_age_days, 0);
  EXPECT_EQ(r_->g3.patient_sex, 'F');
}

TEST_F(Ge_Signa_Parsers, Signa5SeriesAddsTypeBitsAndPositions) {
  Block serie(1020);
  // The same two type fields give 17 (16 + 1) for CT and 16 for MR, so the axial bit here depends
  // on the modality.
  serie.i16(68, 3).i16(74, 2).i32(76, 3).i32(80, 0);
  Modality("CT");
  r_->g3.patient_posture = 2;
  ASSERT_EQ(GE_SIGNA_5_Header_Serie(nullptr, serie.header(), r_), 1);
  EXPECT_EQ(r_->image_type, 17);
  EXPECT_EQ(r_->g3.patient_posture, 2);  // position 3 has an empty name: kept
  // Cleared because this parser adds bits: the 1 left from the CT run would otherwise turn the
  // expected 16 into 17.
  r_->image_type = 0;
  Modality("MR");
  serie.i32(76, 9);
  const std::string listing = Listed([&] { ASSERT_EQ(GE_SIGNA_5_Header_Serie(nullptr, serie.header(), r_), 1); });
  EXPECT_EQ(r_->image_type, 16);
  // Position 9 is not in the list at all, and then the stored 2 is reset to 0. This differs from
  // position 3, which is known but nameless and leaves the value alone.
  EXPECT_EQ(r_->g3.patient_posture, 0);
  EXPECT_NE(listing.find("Patient Position: (invalid!)\x01 9"), std::string::npos);
}

TEST_F(Ge_Signa_Parsers, Signa5ImageScoutCountsAndAgents) {
  Block image(1024);
  // Contrast mode 3 means both agents, but only the oral text is filled in. The missing
  // intravenous text must leave a null pointer, not an empty string.
  image.i16(30, 512).i16(32, 512).i16(114, 1).i16(122, 1).i16(106, 3).text(87, "BARIUM").i16(298, 8);
  Modality("MR");
  // A width already in the record outranks the block's 512, while the height, not set before, is
  // taken from the block.
  r_->res_x = 256;
  const std::string listing = Listed([&] { ASSERT_EQ(GE_SIGNA_5_Header_Image(nullptr, image.header(), r_), 1); });
  EXPECT_EQ(r_->image_type, 18);
  EXPECT_EQ(r_->res_x, 256);
  EXPECT_EQ(r_->res_y, 512);
  EXPECT_EQ(r_->g4.contrast_IV, nullptr);
  EXPECT_STREQ(r_->g4.contrast_oral, "BARIUM");
  EXPECT_NE(listing.find("Imaging Mode:       (invalid!)\x01 8"), std::string::npos);
}

TEST_F(Ge_Signa_Parsers, Signa5BSeriesReplacesTheImageType) {
  Block serie(1020);
  serie.i16(74, 1);
  Modality("MR");
  // 20 is there to be lost: where the Signa 5 series adds its bits, this one overwrites the type,
  // and 0 remains.
  r_->image_type = 20;
  ASSERT_EQ(GE_SIGNA_5B_Header_Serie(nullptr, serie.header(), r_), 1);
  EXPECT_EQ(r_->image_type, 0);
  Block image(1024);
  // The same two values as in the Signa 5 image test, each two bytes further on (116 for 114, 124
  // for 122), and they give the same type, 18.
  image.i16(116, 1).i16(124, 1);
  Modality("CT");
  ASSERT_EQ(GE_SIGNA_5B_Header_Image(nullptr, image.header(), r_), 1);
  EXPECT_EQ(r_->image_type, 18);
}

TEST_F(Ge_Signa_Parsers, Signa4ExamSexAndAges) {
  struct Case {
    int sex, age, unit;
    char stored_sex;
    int days, years;
  };
  // Unit 3 is weeks, so an age of 2 is stored as 14 days. Unit 7 is unknown and stores no age.
  // Unit 0 is years. Sex codes 0 and 2 both give 'F'; only 1 gives 'M'.
  for (const Case& c : {Case{0, 2, 3, 'F', 14, 0}, Case{2, 40, 7, 'F', 0, 0}, Case{1, 40, 0, 'M', 0, 40}}) {
    SCOPED_TRACE(c.sex);
    // A record for each case, so that the age of one cannot show up in the next.
    Kest_Image* r = Kest_Image_Header_New(nullptr);
    Block exam(1024);
    exam.i16(121, c.sex).i16(117, c.age).i16(119, c.unit).text(294, "MR").i32(77, 15000);
    ASSERT_EQ(GE_SIGNA_4_Header_Exam(nullptr, exam.header(), r), 1);
    EXPECT_EQ(r->g3.patient_sex, c.stored_sex);
    EXPECT_EQ(r->g3.patient_age_days, c.days);
    EXPECT_EQ(r->g3.patient_age_years, c.years);
    // The block holds the field strength in units of 1/10000 tesla: 15000 gives 1.5.
    EXPECT_FLOAT_EQ(r->g4.mr.field_strength, 1.5f);
    Kest_Image_Header_Free(nullptr, r);
  }
}

TEST_F(Ge_Signa_Parsers, Signa4ImagePlanesAndAgents) {
  Block image(1024);
  // Both agents and a table height of 99 are in the block, so the MR checks below show that they
  // are passed over, not that they were absent.
  image.i16(111, 1).i16(119, 2).i16(103, 3).text(69, "NEW IV").text(84, "BARIUM").f32(201, 99.0f);
  Modality("MR");
  ASSERT_EQ(GE_SIGNA_4_Header_Image(nullptr, image.header(), r_), 1);
  EXPECT_EQ(r_->image_type, 20);
  EXPECT_EQ(r_->g4.contrast_oral, nullptr);  // MR: no agents
  EXPECT_EQ(r_->g4.table_height, Kest_Unset);

  Modality("CT");
  ASSERT_EQ(Reader_Fill_Text(&r_->g4.contrast_IV, "OLD IV", "test"), true);
  image.i16(111, 2);
  ASSERT_EQ(GE_SIGNA_4_Header_Image(nullptr, image.header(), r_), 1);
  // The type was 20 from the MR run and is now 1, not 21: the Signa 4 image parser replaces the
  // bits.
  EXPECT_EQ(r_->image_type, 1);
  // The rule of the exam texts holds here too: the stored "OLD IV" stays in spite of "NEW IV" in
  // the block, while the empty oral field is filled.
  EXPECT_STREQ(r_->g4.contrast_IV, "OLD IV");
  EXPECT_STREQ(r_->g4.contrast_oral, "BARIUM");

  image.i16(103, 5);
  const std::string listing = Listed([&] { ASSERT_EQ(GE_SIGNA_4_Header_Image(nullptr, image.header(), r_), 1); });
  EXPECT_NE(listing.find("Image Contrast Mode: (invalid!)\x01 5"), std::string::npos);
}

}  // namespace
