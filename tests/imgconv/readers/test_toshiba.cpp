// The Toshiba readers beyond the fixture table: NM regions and placeholders
// (read in memory, no scratch files), PD data sets with missing and broken
// parts, VF part files, raw images and the patient database.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_toshiba.h"
#include "reader_road.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/float_encode.h"
#include "tests/testkit/temp_dir.h"

namespace {

using reader_road::Road_Answer;
using vendor_fixtures::Nm_Region;
using vendor_fixtures::Pd_Series;
using vendor_fixtures::Vf_Block;
using vendor_fixtures::Vf_Record;
using vendor_fixtures::Vf_Value;
using F = Image_Format_Id;

// Keeps record order, so comparing the result with a list checks the number of records along with
// their offsets.
std::vector<uint32_t> Offsets(const Road_Answer& a) {
  std::vector<uint32_t> o;
  for (const auto& r : a.records) o.push_back(r.pixel_offset);
  return o;
}

// Subfolders are listed as well as files, so an empty result means nothing at all lies below dir.
// A missing folder also gives an empty list.
std::vector<std::string> Files_In(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(dir)) return names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) names.push_back(e.path().string());
  return names;
}

// ---------------------------------------------------------------------------
// NM

TEST(Toshiba_NM, RegionsInOrderWithTheirOwnPixelsAndNoScratchFiles) {
  testkit::Temp_Dir dir;
  // Held as a string of its own because the next line changes the global, and the end of the test
  // needs the old value.
  const std::string scratch_before = Kest_Scratch_Dir;
  ASSERT_EQ(Kest_Scratch_Dir_Set((dir.dir() + "scratch/").c_str()), 1);
  // The folder has to exist during the reads; otherwise finding nothing in it afterwards would say
  // little.
  std::filesystem::create_directories(dir.dir() + "scratch");
  struct Case {
    const char* why;
    std::vector<Nm_Region> regions;
    // The count written in the file's header, which may be smaller than the list of regions and
    // includes placeholders.
    uint16_t used;
    std::vector<uint32_t> offsets;
    std::vector<int> numbers;
  };
  // The second number of a region is its place in KiB: 3 gives offset 3072, 5 gives 5120. In the
  // placeholder case a count of 3 covers two images and one gap, and the images still carry
  // numbers 1 and 2.
  const Case cases[] = {
      {"one region used of two: only the first is read", {{1, 3, 4, 8, 1}, {1, 4, 4, 8, 2}}, 1, {3072}, {1}},
      {"three regions", {{1, 3, 4, 8, 1}, {1, 4, 4, 8, 2}, {1, 5, 4, 8, 3}}, 3, {3072, 4096, 5120}, {1, 2, 3}},
      {"a placeholder between two regions is passed and counts as one of them",
       {{1, 3, 4, 8, 1}, {0, 0, 0, 0, 0}, {1, 4, 4, 8, 2}}, 3, {3072, 4096}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // 6144 bytes leave 1 KiB for the last region, which starts at 5120. The same name is written
    // anew for each case.
    const std::string path = dir.write("set.nm", vendor_fixtures::Toshiba_Nm_File(c.regions, c.used, 6144));
    std::vector<int> numbers;
    const Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
      for (Kest_Image** p = l; *p != nullptr; ++p) {
        numbers.push_back((*p)->g1.image_num);
        // Both names must be the file that was given, which shows that the pixels are taken from
        // it directly and not from an extracted copy.
        EXPECT_STREQ((*p)->file_data, path.c_str());
        EXPECT_STREQ((*p)->input, path.c_str());
      }
    });
    // No format was passed to the read, so this also checks that the file was recognised.
    EXPECT_EQ(a.format, F::Toshiba_Nema_Nm);
    EXPECT_EQ(Offsets(a), c.offsets);
    EXPECT_EQ(numbers, c.numbers);
    for (const auto& r : a.records) EXPECT_EQ(r.pixels, 1);
  }
  EXPECT_TRUE(Files_In(dir.dir() + "scratch").empty());
  // Puts the global folder back before the temporary one goes out of scope.
  ASSERT_EQ(Kest_Scratch_Dir_Set(scratch_before.c_str()), 1);
}

TEST(Toshiba_NM, ARegionWithoutHeaderBytesOrLongerThanTheFileIsRefused) {
  struct Case {
    const char* name;
    uint16_t kib;  // the first block's region length
    int level;
    // Where a digit follows \x01 the literal is split in two, because a hex escape takes in every
    // hex digit after it.
    const char* says;
  } cases[] = {
      {"0 KiB long", 0, Flag_Error_Error, "holds no header (length \x01" "0"},
      {"64 MiB long in a file of 4 KiB", 0xFFFF, Level_Warning, "End of File while reading: (4032 /vs/ 67107776)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::Capture_Sink sink;
    testkit::Temp_Dir dir;
    std::string file = vendor_fixtures::Toshiba_Nm_File({{1, 2, 4, 8, 1}}, 1, 4096);
    // The length is stored high byte first. For 0xFFFF it is 65535 * 1024 = 67107840 bytes; the
    // message gives 64 less, 67107776, and likewise 4096 - 64 = 4032 for what the file has.
    file[4] = static_cast<char>(c.kib >> 8);
    file[5] = static_cast<char>(c.kib & 0xFF);
    const std::string path = dir.write("region.nm", file);
    // The format is named outright, so the refusal does not hang on whether the damaged file is
    // recognised.
    const Road_Answer a = reader_road::Read(0, path.c_str(), {}, F::Toshiba_Nema_Nm);
    EXPECT_FALSE(a.header);
    EXPECT_TRUE(sink.contains(c.level, c.says));
  }
}

// ---------------------------------------------------------------------------
// PD

struct Pd_Set {
  // Shared by the data set and its companion files, which are found by standing beside exam.PD
  // under the same stem.
  testkit::Temp_Dir dir;
  // Takes one number per series, in list order, and returns the path of the file written.
  std::string write(const std::vector<Pd_Series>& series, const std::vector<uint8_t>& numbers) {
    return dir.write("exam.PD", vendor_fixtures::Toshiba_Pd_File(series, numbers));
  }
};

// Gives n 16-bit words counting up from 0, the pixel data for n samples: four for a 2 x 2 image.
std::string Words(int n) {
  testkit::Byte_Writer w;
  for (int i = 0; i < n; ++i) w.u16(static_cast<uint16_t>(i));
  return w.str();
}

TEST(Toshiba_PD, MissingPixelFilesAndAbsentSeriesAreLeftOutAndPilotsFollow) {
  testkit::Capture_Sink sink;
  Pd_Set set;
  // A series gives the 512-byte block of its header, its matrix, its orientation and the blocks of
  // its image headers; block 0 marks an absent series. The absent one keeps its place, so the
  // fourth entry's pixels are in P04, not P03.
  const std::string path = set.write({{1, 2, 2, "XYZ", {4}}, {0, 0, 0, "", {}}, {2, 2, 2, "ABC", {5}}, {3, 2, 2, "XYZ", {6}}},
                                     {1, 2, 3, 4});
  set.dir.write("exam.P01", Words(4));
  set.dir.write("exam.P04", Words(4));  // P03 is missing
  set.dir.write("exam.G03;3", vendor_fixtures::Toshiba_Pd_Pilot("01:02:03", "01-Jan-26"));
  // The second word of the first line becomes the model, Feet First the entry value 32 and Prone
  // the posture value 2. The name ends in ;3, and the file must be found all the same.
  set.dir.write("exam.S00;3", "TOSHIBA ACCESS\nFeet First\nProne\n");
  std::vector<int> series;
  std::string model;
  const Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    for (Kest_Image** p = l; *p != nullptr; ++p) series.push_back((*p)->g1.series_num);
    // A string must not be built from a null pointer, so a missing model turns into an empty text
    // that fails the comparison.
    model = l[0]->g4.model != nullptr ? l[0]->g4.model : "";
    EXPECT_EQ(l[0]->g3.patient_entry, 32);
    EXPECT_EQ(l[0]->g3.patient_posture, 2);
  });
  // Two series with pixel files and one pilot; the pilot comes last and is the record 512 wide.
  ASSERT_EQ(a.records.size(), 3u);
  EXPECT_EQ(series, (std::vector<int>{1, 4, 3}));  // the pilot's number is its place in the list
  EXPECT_EQ(model, "ACCESS");
  EXPECT_EQ(a.records[2].res_x, 512);
  EXPECT_TRUE(sink.contains(Level_Warning, "Unable to locate pixel file \x01" + set.dir.dir() + "exam.P03"));
  EXPECT_TRUE(sink.contains(Level_Warning, "Undefine patinet orientation in \x01" + set.dir.dir() + "exam.S00;3"));
}

// A series header that cannot be read ends the series pass; the records
// filled before it stay and the pilots come after them.
TEST(Toshiba_PD, ASeriesHeaderPastTheEndKeepsTheSeriesReadAndPilotsFollowThem) {
  testkit::Capture_Sink sink;
  Pd_Set set;
  // The second header is placed at block 40, byte 20480, far beyond the file. The series numbers 7
  // and 8 differ from the list positions, which shows that pixel files go by position: series 7 is
  // in P01.
  const std::string pd = vendor_fixtures::Toshiba_Pd_File({{1, 2, 2, "XYZ", {3}}, {40, 2, 2, "XYZ", {3}}}, {7, 8});
  // Four blocks keep the PD header, the series header at block 1 and the image header at block 3.
  const std::string path = set.dir.write("exam.PD", pd.substr(0, 4 * 512));
  set.dir.write("exam.P01", Words(4));
  // Present so that the second series cannot be dropped for want of pixels; its header is the
  // reason left.
  set.dir.write("exam.P02", Words(4));
  set.dir.write("exam.G00", vendor_fixtures::Toshiba_Pd_Pilot("01:02:03", "01-Jan-26"));
  std::vector<int> series;
  std::vector<std::string> files;
  const Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    for (Kest_Image** p = l; *p != nullptr; ++p) {
      series.push_back((*p)->g1.series_num);
      files.push_back(std::filesystem::path((*p)->file_data).filename().string());
    }
  });
  ASSERT_EQ(a.records.size(), 2u);
  // 7 comes from the PD header's number list, and the pilot has 2 as the second record.
  EXPECT_EQ(series, (std::vector<int>{7, 2}));
  EXPECT_EQ(files, (std::vector<std::string>{"exam.P01", "exam.G00"}));
  EXPECT_TRUE(sink.contains(Level_Warning, "while seeking pos"));
}

TEST(Toshiba_PD, CountsBeyondTheHeadersRoomAreCut) {
  testkit::Capture_Sink sink;
  Pd_Set set;
  std::string pd = vendor_fixtures::Toshiba_Pd_File({{1, 2, 2, "XYZ", {2}}}, {1});
  // Exactly three blocks: the PD header, the series header at byte 512 and the image header at
  // byte 1024.
  pd.resize(1536, '\0');
  pd[512 + 314] = 120;  // image count past the 98 entries a header holds
  pd[206] = static_cast<char>(200);  // series count past the 102 entries
  const std::string path = set.dir.write("exam.PD", pd);
  // Pixels for 98 images of 2 x 2, as many as remain after the cut from 120.
  set.dir.write("exam.P01", Words(4 * 98));
  const Road_Answer a = reader_road::Read(0, path.c_str());
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].res_z, 98);
  EXPECT_TRUE(sink.contains(Level_Warning, "announces \x01" "120\x02 images; it has room for \x01" "98"));
  EXPECT_TRUE(sink.contains(Level_Warning, "announces \x01" "200\x02 series; it has room for \x01" "102"));
}

// The listing of a PD data set: the PD header's fields, and every field of
// the series and image headers, the ones the record does not take too,
// with the values written at their offsets.
TEST(Toshiba_PD, HeadersAreListedWhole) {
  Pd_Set set;
  std::string pd = vendor_fixtures::Toshiba_Pd_File({{1, 4, 3, "YXZ", {2}}}, {6});
  pd.resize(3 * 512, '\0');
  // Writes a word low byte first, the order in which the listing must read it back.
  const auto u16 = [&](std::size_t at, uint16_t v) {
    pd[at] = static_cast<char>(v & 0xFF);
    pd[at + 1] = static_cast<char>(v >> 8);
  };
  // Floats in these headers are in the VAX F layout, so an ordinary float copied in would be
  // listed as another number.
  const auto vax = [&](std::size_t at, float v) {
    const auto b = testkit::Encode_VAX_F(v);
    std::memcpy(&pd[at], b.data(), 4);
  };
  // Series header at block 1.
  u16(512 + 208, 11), u16(512 + 210, 12), std::memcpy(&pd[512 + 212], "PROTO", 5);
  u16(512 + 254, 13);
  // Fills words 278, 280, 282 and 284 with 21 to 24.
  for (int k = 0; k < 4; ++k) u16(512 + 278 + 2 * k, static_cast<uint16_t>(21 + k));
  u16(512 + 310, 31), u16(512 + 312, 32);
  // Marks both ends of the stretch listed as bytes: 466 opens its first row, and 511, the block's
  // last byte, closes the row that starts at 498 (498 + 13).
  pd[512 + 466] = 0x41, pd[512 + 511] = 0x7F;
  // Image header at block 2.
  vax(1024 + 130, 2.5f);
  for (int k = 0; k < 5; ++k) u16(1024 + 138 + 2 * k, static_cast<uint16_t>(1 + k));
  vax(1024 + 160, 1.25f), vax(1024 + 164, 1.5f), vax(1024 + 168, 6.0f);
  vax(1024 + 188, -3.5f), vax(1024 + 194, 4.75f);
  // Again the two ends of a byte stretch. Rows of 16 from 198 reach 342 after nine steps, and that
  // row stops after two bytes because the value at 344 follows.
  pd[1024 + 198] = 0x10, pd[1024 + 343] = 0x20;
  vax(1024 + 344, 7.25f);
  // The last byte of the row that starts at 348, after the four bytes of the value at 344.
  pd[1024 + 351] = 0x33;
  const std::string path = set.dir.write("exam.PD", pd);
  set.dir.write("exam.P01", Words(12));
  testkit::Capture_Sink sink;
  // Used twice: as the level set for the read and as the filter that keeps listing messages apart
  // from others.
  constexpr int Dump = 7;
  const int saved = Flag_Stool;
  Flag_Stool = Dump;
  const Road_Answer a = reader_road::Read(0, path.c_str());
  Flag_Stool = saved;
  ASSERT_EQ(a.records.size(), 1u);
  std::string listing;
  // Joined into one text with a newline after each message, so an expected line ending in a
  // newline also proves that nothing follows on it.
  for (const testkit::Message& m : sink.messages())
    if (m.level == Dump) listing += m.text + "\n";
  const std::string B = STYLE_BLUE, K = STYLE_BLACK;
  const std::string pad = std::string(20, ' ');
  // Pads the label to 20 characters, the column width of the listing; a longer label would be cut.
  const auto field = [&](std::string label, const std::string& value) {
    label.resize(20, ' ');
    return K + label + K + "  " + B + value + "\n";
  };
  // Blanks after a value count. The names and the description are listed at their full width of
  // 36, for example 8 characters of DOE^JANE and 28 blanks.
  const std::vector<std::string> lines = {
      field("Study ID:", "STUDY001PD"),
      field("Patient Name:", "DOE^JANE" + std::string(28, ' ')),
      field("Study Desc.:", "  KNEE STUDY " + std::string(23, ' ')),
      field("Hospital:", "CITY HOSPITAL"),
      field("Patient Sex:", "F"),
      K + "-   Header word: " + B + "1\n",
      K + "-   Date: " + B + "14-Dec-26\n",
      K + "-   Physician: " + B + "WHO^DOCTOR" + std::string(26, ' ') + "\n",
      K + "-   Operator: " + B + "OPERA^TOR" + std::string(27, ' ') + "\n",
      K + "-   Words 208, 210: " + B + "11 12\n",
      K + "-   Text 212: " + B + "PROTO\n",
      K + "-   Matrix: " + B + "4 x 3" + K + ", word 254: " + B + "13\n",
      K + "-   Orientation: " + B + "YXZ\n",
      K + "-   Words 278-284: " + B + "21 22 23 24\n",
      K + "-   Words 310, 312: " + B + "31 32\n",
      K + "-   Image[0] block: " + B + "2\n",
      K + "-   [466]" + B + " 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n",
      K + "-   [498]" + B + " 00 00 00 00 00 00 00 00 00 00 00 00 00 7f\n",
      K + "-   Time: " + B + "10:11:13\n",
      K + "-   Value 130: " + B + "  2.5000\n",
      K + "-   Steps (encoding, phase, frequency) 138-146: " + B + "1 2 3 4 5\n",
      K + "-   Pixel size:   0.5000 (X)   0.7500 (Y)   5.0000 (Z)\n",
      K + "-   Voxel size:   1.2500 (RO)   1.5000 (PE)   6.0000 (SS)\n",
      K + "-   Slice pos:  12.5000\n",
      K + "-   Pos:  -3.5000 (X)    4.7500 (Y)\n",
      K + "-   [198]" + B + " 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n",
      K + "-   [342]" + B + " 00 20\n",
      K + "-   Value 344: " + B + "  7.2500\n",
      K + "-   [348]" + B + " 00 00 00 33\n",
  };
  // Looks for each line by itself; order and additional lines do not matter.
  for (const std::string& line : lines) EXPECT_NE(listing.find(line), std::string::npos) << line;
}

// ---------------------------------------------------------------------------
// VF

TEST(Toshiba_VF, PartFilesAreRefusedAndHighPartNumbersOffsetTheSeries) {
  testkit::Temp_Dir dir;
  const std::string study = vendor_fixtures::Toshiba_Vf_Study(true);
  {
    testkit::Capture_Sink sink;
    // No R0001 stands beside this part, so there is no main file to point to and the refusal comes
    // without the warning.
    const std::string part = dir.write("alone/R0001.5", study);
    EXPECT_FALSE(reader_road::Read(0, part.c_str()).header);
    EXPECT_FALSE(sink.contains(Level_Warning, "Multi-part file format!"));
  }
  {
    testkit::Capture_Sink sink;
    // The main file has to be written before the part is read, because its presence is what brings
    // the warning. The sink is new in this scope, so earlier messages cannot satisfy the check.
    dir.write("set/R0001", study);
    const std::string part = dir.write("set/R0001.5", study);
    EXPECT_FALSE(reader_road::Read(0, part.c_str()).header);
    EXPECT_TRUE(sink.contains(Level_Warning, "Multi-part file format!"));
    EXPECT_TRUE(sink.contains(Level_Warning, "be included in file: \x01R0001"));
    // The main file itself, without a part number, is read.
    EXPECT_EQ(reader_road::Read(0, (dir.dir() + "set/R0001").c_str()).records.size(), 2u);
  }
  std::vector<int> series;
  // The same study under the suffix .123 is read, where .5 was refused, and the number goes into
  // the series number of both records.
  const std::string offset = dir.write("R0001.123", study);
  const Road_Answer a = reader_road::Read(0, offset.c_str(), [&](Kest_Image** l) {
    for (Kest_Image** p = l; *p != nullptr; ++p) series.push_back((*p)->g1.series_num);
  });
  EXPECT_EQ(series, (std::vector<int>{224, 224}));
}

// A raw block of 131,072 bytes whose rows repeat every 256 samples: one
// image 256 wide. The raw-image switch belongs to the file: a file whose
// first block clears it, read before, changes nothing.
TEST(Toshiba_VF, RawStretchesGiveImagesWhateverWasReadBefore) {
  testkit::Temp_Dir dir;
  // The argument becomes the value of attribute 5: 1 clears the raw-image switch, 0 leaves images
  // to be found. The rest of the file is the same for both.
  auto raw_file = [](uint32_t code_5_value) {
    const std::vector<Vf_Block> blocks = {{0, 1, {{5, 0xFFFF, 4, code_5_value}}, {}}};
    // The tables end at byte 48 and the raw block is appended there, hence the pixel offset of 48
    // expected below.
    std::string f = vendor_fixtures::Toshiba_Vf_File(true, blocks, {}, 48);
    testkit::Byte_Writer w(testkit::Order::Big);
    // 256 rows of 256 two-byte samples make 131,072 bytes. The largest sample, 255 * 40 = 10200,
    // fits a signed 16-bit value.
    for (int r = 0; r < 256; ++r)
      for (int x = 0; x < 256; ++x) w.i16(static_cast<int16_t>(x * 40));
    return f + w.str();
  };
  const std::string cleared = dir.write("cleared.vf", raw_file(1));
  const std::string plain = dir.write("plain.vf", raw_file(0));
  const Road_Answer off = reader_road::Read(0, cleared.c_str());
  EXPECT_FALSE(off.header);  // no image: the switch is clear
  // The two files are read in turn, so each is read right after the other and a switch carried
  // over in either direction would show.
  for (int twice = 0; twice < 2; ++twice) {
    const Road_Answer a = reader_road::Read(0, plain.c_str());
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].res_x, 256);
    EXPECT_EQ(a.records[0].res_y, 256);
    EXPECT_EQ(a.records[0].pixel_offset, 48u);
    EXPECT_FALSE(reader_road::Read(0, cleared.c_str()).header);
  }
}

// With the raw-image switch clear, images linked at 0xC000 are in the data
// file named by attribute 110; without that file they are left out.
TEST(Toshiba_VF, ImagesAt0xC000AreInTheNumberedDataFile) {
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  // Attribute 103 leads to the size 3 x 4, which at two bytes a sample is the 24 bytes each image
  // claims. The second image therefore starts at 0xC000 + 24 = 0xC018.
  const std::vector<Vf_Block> blocks = {
      {0x000, 1,
       {{5, 0xFFFF, 4, 1}, {110, 1, 8, 0x100}, {103, 1, 8, 0x108}, {43201, 44, 3, 0, "LOC"}},
       {{100, 34, 24, 0xC000}, {100, 34, 24, 0xC018}}},
  };
  // The values at 0x100 end in 7, and that is the suffix of the data file, scout.vf.7.
  const std::vector<Vf_Value> values = {{0x100, {}, {0, 7}}, {0x108, {}, {3, 4}}};
  const std::string file = vendor_fixtures::Toshiba_Vf_File(true, blocks, values, 0x200);
  const std::string path = dir.write("scout.vf", file);
  // Long enough for both images and no longer: 0xC000 bytes before them and 2 * 24 after.
  dir.write("scout.vf.7", std::string(0xC000 + 48, '\x01'));
  std::vector<std::string> data;
  const Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    for (Kest_Image** p = l; *p != nullptr; ++p) {
      data.push_back((*p)->file_data);
      EXPECT_EQ((*p)->image_type, 16);  // "LOC": a scout
    }
  });
  EXPECT_EQ(Offsets(a), (std::vector<uint32_t>{0xC000, 0xC018}));
  EXPECT_EQ(data, (std::vector<std::string>{path + ".7", path + ".7"}));
  for (const auto& r : a.records) EXPECT_EQ(r.pixels, 1);

  // The same bytes under another name. The data file's name is built from the main file's, so
  // alone.vf.7 is sought and scout.vf.7 does not serve.
  const std::string alone = dir.write("alone.vf", file);
  // With both images left out no record remains, and the header read fails.
  EXPECT_FALSE(reader_road::Read(0, alone.c_str()).header);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "Unable to open: \x01" + alone + ".7"));
}

// A child table that claims more entries than the file holds is read up to
// the file's end; empty and 0xDF texts leave fields unset; a value past the
// end ends its root with a warning.
TEST(Toshiba_VF, DamagedTablesAndValuesStayInsideTheFile) {
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  // The first root's child table claims 0x7FFFFFF0 bytes at 0x3F8, eight bytes before the end at
  // 0x400. Its first entry leads to the block at 0x100, whose image lies at 0x380. The root at
  // 0x200 has a value at 0x7FFF0000, far outside, and must not cost the image already found.
  const std::vector<Vf_Block> blocks = {
      {0x000, 1,
       {{22001, 3, 4, 0, "\xDF" "AB"}, {22027, 44, 0, 0, "P1"}, {103, 1, 8, 0x300}},
       {{1, 0xF002, 0x7FFFFFF0, 0x3F8}}},
      {0x100, 3, {}, {{100, 34, 8, 0x380}}},
      {0x200, 1, {{22032, 44, 40, 0x7FFF0000}}, {}},
  };
  const std::vector<Vf_Value> values = {{0x300, {}, {2, 2}}, {0x3F8, {}, {0x100}}};
  const std::string path = dir.write("damaged.vf", vendor_fixtures::Toshiba_Vf_File(true, blocks, values, 0x400));
  // Without this flag the checks in the callback could be skipped unnoticed if no record came.
  bool seen = false;
  const Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    seen = true;
    // Text that is empty or starts with 0xDF must leave the pointer null, not pointing to an empty
    // string.
    EXPECT_EQ(l[0]->g1.study_ID, nullptr);
    EXPECT_EQ(l[0]->g3.patient_ID, nullptr);
    EXPECT_EQ(l[0]->g1.study_comment, nullptr);
  });
  EXPECT_TRUE(seen);
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixel_offset, 0x380u);
  EXPECT_TRUE(sink.contains(Level_Warning, "Problems with this file!"));
}

// The patient database in the parent folder: the block whose identifier
// begins the file's key fills the first record; a name without "un" reads
// nothing; a key not there is said.
TEST(Toshiba_VF, PatientDatabaseFillsTheStudyAndPatient) {
  testkit::Temp_Dir dir;
  for (bool big : {true, false}) {
    SCOPED_TRACE(big ? "VF" : "FV");
    testkit::Byte_Writer w(big ? testkit::Order::Big : testkit::Order::Little);
    // A record is a code, a length and the text, both numbers in the file's byte order.
    auto rec = [&](uint16_t code, const std::string& value) {
      w.u16(code).u16(static_cast<uint16_t>(value.size())).text(value);
    };
    w.at(1536).text("RELEASE_NUM_REC1.00").u8(0);
    w.text("11.11");
    // The length is given so that the closing null stays in the text; without it the string would
    // stop before the null. This block belongs to another patient and stands first, so taking the
    // first block found would fail the test.
    rec(1, std::string("OTHER\0", 6));
    rec(23, std::string(4, '\0'));
    // The key of the wanted block: what follows "un" in the file name Fun12.34.
    w.text("12.34");
    rec(1, std::string("PID-9\0", 6));
    rec(2, "SMITH");
    rec(3, "ANNA");
    // Month first: 02/03/1960 is expected back as 19600203.
    rec(4, "02/03/1960");
    rec(12, "11/12/2025");
    rec(13, "10:20:30");
    rec(7, "series note");
    rec(23, std::string(4, '\0'));
    w.at(2048 + 100);
    // Each byte order has its own folder, so the database found one level above the images is the
    // one written in the same round.
    const std::string folder = big ? "be/" : "le/";
    dir.write(folder + "patient_database", w.str());
    const std::string path = dir.write(folder + "images/Fun12.34", vendor_fixtures::Toshiba_Vf_Study(big));
    testkit::Capture_Sink sink;
    bool seen = false;
    reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
      seen = true;
      const Kest_Image* r = l[0];
      EXPECT_STREQ(r->g3.patient_ID, "PID-9");     // the database comes first
      EXPECT_STREQ(r->g1.study_ID, "12.34");
      EXPECT_EQ(Get_Kest_Date(&r->g3.patient_birth_date), 19600203);
      // The file's own name and study date replace the database's.
      EXPECT_STREQ(r->g3.patient_name.family, "DOE");
      EXPECT_EQ(Get_Kest_Date(&r->g1.study_date), 20010909);
      EXPECT_STREQ(r->g1.series_comment, "SAG T1");  // the image's own description replaces it
      // The database's patient ID reaches the second record too.
      EXPECT_STREQ(l[1]->g3.patient_ID, "PID-9");
    });
    EXPECT_TRUE(seen);
    // The name has "un" in it, but no block has the key 99, so the search is made and its failure
    // reported.
    const std::string unknown = dir.write(folder + "images/Fun99", vendor_fixtures::Toshiba_Vf_Study(big));
    reader_road::Read(0, unknown.c_str());
    EXPECT_TRUE(sink.contains(Level_Warning, "We where unable to find \"Fun99\" in the database"));
    // The warning about Fun99 has to go first, or the check that no such warning came would find
    // it.
    sink.clear();
    const std::string no_key = dir.write(folder + "images/plain.vf", vendor_fixtures::Toshiba_Vf_Study(big));
    // Without a key the file's own patient ID stays, the one that PID-9 replaced above.
    reader_road::Read(0, no_key.c_str(), [&](Kest_Image** l) { EXPECT_STREQ(l[0]->g3.patient_ID, "P123"); });
    EXPECT_FALSE(sink.contains(Level_Warning, "unable to find"));
  }
}

}  // namespace
