// Format detection: the ordered content tests and their size gates, the name
// tests, the neighbour probes and real sample files.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/format_detect.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"

using namespace std::literals;

namespace {

struct Patch {
  int64_t at;
  std::string bytes;
};

// `size` zero bytes with the patches written over them.
std::string Fixture(size_t size, std::vector<Patch> patches) {
  std::string b(size, '\0');
  for (const Patch& p : patches) b.replace(static_cast<size_t>(p.at), p.bytes.size(), p.bytes);
  return b;
}

int Detect(const std::string& bytes) {
  return Kest_Image_Format_Get(nullptr, static_cast<int>(bytes.size()), bytes.data());
}

struct Case {
  const char* name;
  std::string bytes;
  int expected;
};

// A little-endian or big-endian 32-bit value as bytes.
std::string Le32(uint32_t v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
std::string Be32(uint32_t v) {
  return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

std::vector<Case> Content_Cases() {
  return {
      {"short_79", Fixture(79, {{0, "RAW_DATA"}}), 1},
      {"raw_data_text", Fixture(80, {{0, "hdr  RAW_DATA"}}), 4},
      {"raw_data_after_nul", Fixture(80, {{0, "x"}, {10, "RAW_DATA"}}), 1},
      {"raw_data_no_nul_edge", std::string(72, 'a') + "RAW_DATA", 4},
      {"materialise", Fixture(80, {{0, "abcMATERIALISE_IMAGE_FILE"}}), 106},
      {"atl", Fixture(80, {{0, "ATLI"}}), 7},
      {"png", Fixture(80, {{0, "\x89PNG"}}), 128},
      {"bmp", Fixture(80, {{0, "BM"}}), 126},
      {"gif89", Fixture(80, {{0, "GIF89a"}}), 122},
      {"fonar", Fixture(80, {{2, "!IND"}}), 84},
      {"interfile_at_1", Fixture(80, {{1, "INTERFILE"}}), 91},
      {"ct9800", Fixture(80, {{0, "9800"}}), 16},
      {"mrh1", Fixture(80, {{0, "MRH1"}}), 71},
      {"igb", Fixture(80, {{0, "x: 2 y: 3 type: char"}}), 5},
      {"igb_missing_type", Fixture(80, {{0, "x: 2 y: 3"}}), 1},
      {"bruker", Fixture(80, {{0, "##TITLE"}}), 9},
      {"kretz", Fixture(80, {{0, "KRETZFILE 1.0   "}}), 115},
      {"lumisys_ee", Fixture(80, {{3, "\xEElumisys"}}), 32},
      {"lumisys_63", Fixture(80, {{3, "\x63lumisys"}}), 33},
      {"lumisys_other", Fixture(80, {{3, "\x01lumisys"}}), 1},
      {"esteen", Fixture(80, {{0, "ncaarank="}}), 64},
      {"picker_iif", Fixture(80, {{0, "If\0"s}}), 81},
      {"picker_iif_bad_byte2_goes_on", Fixture(80, {{0, "IfxNUCM"}}), 1},
      {"camtronics", Fixture(80, {{4, "\x01\x30\x91\x94"}}), 118},
      {"camtronics_size_1050072", Fixture(1050072, {{4, "\x01\x30\x91\x94"}}), 2},
      {"lead", Fixture(80, {{0, "TABLE:PATIENT\n"}}), 30},
      {"optimed_dima", Fixture(80, {{0, "DIMA\x02"}}), 119},
      {"gems_pet", Fixture(80, {{0, "GEMS PET"}}), 135},
      {"avs", Fixture(80, {{0, "# AVS field file"}}), 133},
      {"ecat", Fixture(80, {{0, "MATRIX72"}}), 136},
      {"spf", Fixture(80, {{0, "3DVolume {"}}), 132},
      {"nucm_stops", Fixture(600, {{0, "NUCM"}, {512, "SOMATOM"}}), 1},
      {"vf", Fixture(80, {{0, "VF"}}), 67},
      {"analyze_be", Fixture(348, {{0, Be32(348)}, {32, Be32(16384)}, {38, "r"}}), 104},
      {"analyze_le", Fixture(348, {{0, Le32(348)}, {32, Le32(0)}, {38, "r"}}), 105},
      {"analyze_extents_out_of_range", Fixture(348, {{0, Le32(348)}, {32, Le32(20000)}, {38, "r"}}),
       1},
      {"nifti1_352", Fixture(352, {{0, Le32(348)}, {38, "r"}, {344, "n+1\0"s}}), 1},
      {"pqct", Fixture(80, {{0, "\x05\0\0\0\xF9\x05\0\0"s}}), 86},
      {"rda", Fixture(80, {{0, ">>> Begin of header <<<"}}), 260},
      {"jmorita", Fixture(80, {{0, "\x11\0\0\0JmVolumeVersion"s}}), 79},
      {"panorama", Fixture(80, {{0, "\xEF\xBB\xBF<?xml <Panorama"}}), 2},
      {"gzip_stream", Fixture(80, {{0, "\x1F\x8B\x08"}}), 78},
      {"lunar", Fixture(80, {{12, "\x05"}, {23, "scan_"}}), 150},
      {"lunar_negative_offset", Fixture(80, {{12, "\xF0"}, {2, "scan_"}}), 150},
      {"short_511", Fixture(511, {{0, "!STD"}}), 1},
      {"pace", Fixture(512, {{0, "!STD"}}), 14},
      {"sytec", Fixture(512, {{7, "Sytec SRi"}}), 15},
      {"papyrus", Fixture(512, {{0, "PAPYRUS"}}), 101},
      {"elscint", Fixture(512, {{0, "\xCE\xFA"}}), 62},
      {"dicom_preamble_128", Fixture(600, {{128, "DICM"}}), 25},
      {"dicom_preamble_256", Fixture(600, {{256, "DICM"}}), 25},
      {"tiff_without_probe", Fixture(512, {{0, "II*\0"s}}), 1},
      {"jpeg", Fixture(512, {{0, "\xFF\xD8\xFF"}}), 123},
      {"pegasus", Fixture(512, {{0, "\xFF\x4F\xFF\x51"}, {86, "Pegasus Imaging Corp"}}), 95},
      {"jpeg2000_stream", Fixture(512, {{0, "\xFF\x4F\xFF\x51"}}), 125},
      {"jp2", Fixture(512, {{0, "\0\0\0\x0CjP  "s}}), 124},
      {"signa5", Fixture(512, {{0, "IMGF"}}), 12},
      {"sienet", Fixture(512, {{1, "x"}, {200, "SIENET"}}), 45},
      {"sienet_odd_offset", Fixture(512, {{1, "x"}, {201, "SIENET"}}), 1},
      {"isnete", Fixture(512, {{1, "x"}, {254, "ISNETE"}}), 46},
      {"hdl1_a", Fixture(512, {{0, "HDL1"}, {112, "A"}}), 65},
      {"hdl1_other", Fixture(512, {{0, "HDL1"}, {112, "Z"}}), 70},
      {"picker", Fixture(512, {{0, "dbrec rdb  "}}), 80},
      {"vision_ar", Fixture(512, {{0, "x"}, {96, "SIEMENS"}, {280, "xxxxxSOMATOM AR"}}), 54},
      {"vision", Fixture(512, {{0, "x"}, {96, "SIEMENS"}}), 57},
      {"plus4", Fixture(512, {{0, "SIEMENS DATA SET"}}), 53},
      {"somatom_sf", Fixture(512, {{0, "xSomatom_SF"}}), 1},
      {"varian", Fixture(512, {{0, "#!/usr/local/fdf/*storage"}}), 108},
      {"shimadzu_mr",
       Fixture(512, {{0, "x"}, {82, "-"}, {85, "-"}, {90, ":"}, {93, ":"}, {112, "TR="}, {120, "TE="}}),
       77},
      {"smis", Fixture(512, {{0, Le32(256)}, {4, Le32(256)}, {8, Le32(1)}, {109, "\x0C"}}), 82},
      {"tar", Fixture(512, {{0, "img"}, {257, "ustar  \0"s}}), 6},
      {"gate_513", Fixture(513, {{0, "x"}, {512, "\x80"}}), 1},
      {"shimadzu", Fixture(514, {{0, "x"}, {512, "\x80\x80"}}), 75},
      {"shimadzu_zero_test_fails", Fixture(520, {{0, "x"}, {24, "\x01"}, {512, "\x80\x80"}}), 1},
      {"somatom_dr_512", Fixture(520, {{0, "x"}, {512, "SOMATOM"}}), 55},
      {"toshiba_pd", Fixture(528, {{0, "x"}, {8, "pD\0\0"s}, {516, "-"}, {520, "-"}}), 68},
      {"imatron_ifhlen", Fixture(560, {{0, "x"}, {512, "IFHLEN"}}), 85},
      {"imatron_records",
       Fixture(560, {{0, "x"},
                     {512, "ABCDEF\0B"s},
                     {524, "QRSTUV\0F"s},
                     {536, "KLMNOP\0I"s},
                     {548, "WXYZAB\0B"s}}),
       85},
      {"somatom_plus", Fixture(676, {{0, "x"}, {664, "SOMATOM PLUS"}}), 52},
      {"samsung_mvl", Fixture(1044, {{0, "x"}, {1024, "R\0o\0o\0t\0"s}}), 117},
      {"medison", Fixture(1492, {{0, "x"}, {1490, "ZZ"}}), 112},
      {"shimadzu_1536", Fixture(1538, {{0, "x"}, {1536, "\x80\x80"}}), 75},
      {"somatom_dr_2560", Fixture(2568, {{0, "x"}, {2560, "SOMATOM"}}), 56},
      {"signa3", Fixture(3086, {{0, "x"}, {3072, "STUDY HEADER  "}}), 10},
      {"signa5_at_3072", Fixture(3328, {{0, "x"}, {3072 + 251, "IMGF"}}), 12},
      {"medison_mvl", Fixture(17753 + 4 * 'x', {{0, "x"}, {17745 + 4 * 'x', "Medison\0"s}}), 116},
      {"medison_mvl_too_short", Fixture(17752 + 4 * 'x', {{0, "x"}}), 1},
      {"nothing", Fixture(20000, {{0, "x"}}), 1},
  };
}

// Runs before any other test detects a format that warns: the warning is
// given once per process.
TEST(Format_Detect, DevelopmentWarningOncePerProcess) {
  testkit::Capture_Sink sink;
  EXPECT_EQ(Detect(Fixture(80, {{0, "adac01"}})), 137);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "ADAC format is still in development."));
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "please contact Kestrovane."));
  sink.clear();
  EXPECT_EQ(Detect(Fixture(80, {{0, "adac01"}})), 137);
  EXPECT_EQ(Detect(Fixture(80, {{0, "JUSTFF"}})), 72);
  EXPECT_FALSE(sink.contains(Flag_Error_Warning, "still in development"));
}

TEST(Format_Detect, ContentTableInOrder) {
  for (const Case& c : Content_Cases()) EXPECT_EQ(Detect(c.bytes), c.expected) << c.name;
}

TEST(Format_Detect, Step33ReadsOnlyInsideTheHeader) {
  // Every value of byte 12 (offsets -110 to +145 from the header start),
  // with "scan_" at the two ends of the header and nothing else to find.
  for (int c = 0; c < 256; ++c) {
    std::string b = Fixture(80, {{0, "scan_"}, {75, "scan_"}});
    b[12] = static_cast<char>(c);
    const int offset = 18 + static_cast<int8_t>(c);
    const int expected = (offset == 0 || offset == 75) ? 150 : 1;
    EXPECT_EQ(Detect(b), expected) << "byte 12 = " << c;
  }
}

TEST(Format_Detect, NegativeStreamLengthMatchesNothing) {
  const std::string b = Fixture(600, {{0, "RAW_DATA"}});
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, -600, b.data()), 1);
}

TEST(Format_Detect, SomatomSfReportsThreeLines) {
  testkit::Capture_Sink sink;
  EXPECT_EQ(Detect(Fixture(512, {{0, "xSomatom_SF"}})), 1);
  EXPECT_TRUE(sink.contains(Flag_Error_Report, "You have a \"Somatom SF\" image"));
  EXPECT_TRUE(sink.contains(Flag_Error_Report, "information on decoding your image."));
}

class Fake_Tiff : public ::testing::Test {
 protected:
  static int Probe(Win_Handle, Byte_Source&, int) { return answer; }
  void SetUp() override { Kest_Format_Set_Probe_TIFF(&Probe); }
  void TearDown() override { Kest_Format_Set_Probe_TIFF(nullptr); }
  static inline int answer = 120;
};

TEST_F(Fake_Tiff, CompanionRuleOnlyForFilesAndOnly120) {
  const std::string tiff = Fixture(600, {{0, "II*\0"s}});
  answer = 120;
  EXPECT_EQ(Detect(tiff), 120);  // a stream is never tested by name
  testkit::Temp_Dir dir;
  dir.write("study.dat", "s");
  const std::string by_ext = dir.write("scan/a.tif", tiff);
  const std::string by_content = dir.write("scan/b.raw", tiff);
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, by_ext.c_str()), 120);
  dir.write("scan/a.cal", "c");
  dir.write("scan/b.cal", "c");
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, by_ext.c_str()), 113);
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, by_content.c_str()), 113);
  answer = 129;
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, by_ext.c_str()), 129);
}

struct Name_Case {
  const char* file;
  std::string bytes;
  int expected;
};

TEST(Format_Detect, NameTests) {
  testkit::Temp_Dir dir;
  const std::vector<Name_Case> cases = {
      {"a.JPG", Fixture(10, {{0, "\xFF\xD8\xFF"}}), 123},
      {"b.jpg", Fixture(10, {{0, "\xFF\x4F\xFF\x51"}}), 125},
      {"c.jpg", Fixture(10, {{0, "\0\0\0\x0CjP  "s}}), 124},
      {"d.jpg", Fixture(100, {{0, "\x89PNG"}}), 128},  // caught by content, not by name
      {"e.bmp", Fixture(8, {{0, "BM"}}), 126},
      {"f.gif", Fixture(8, {{0, "GIF87a"}}), 122},
      {"g.png", Fixture(8, {{0, "\x89PNG"}}), 128},
      {"h.mvl", Fixture(1045, {{1024, "R\0o\0o\0t\0"s}}), 117},
      {"i.mvl", Fixture(17954, {{17745, "Medison\0"s}}), 116},
      {"header", Fixture(80, {{4, "\x01\x30\x91\x94"}}), 2},
      {"HEADER.x", Fixture(80, {{4, "\x01\x30\x91\x94"}}), 2},
      {"other", Fixture(80, {{4, "\x01\x30\x91\x94"}}), 118},
      {"a_vol_1.gz", Fixture(80, {{0, "\x1F\x8B\x08"}}), 78},
      {"plain.gz", Fixture(80, {{0, "\x1F\x8B\x08"}}), 1},
      {"k.dcm", Fixture(600, {{128, "DICM"}}), 25},
      {"empty", "", 1},
  };
  for (const Name_Case& c : cases) {
    const std::string path = dir.write(c.file, c.bytes);
    EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, path.c_str()), c.expected) << c.file;
  }
}

TEST(Format_Detect, ArchivePatDecidesForXaNames) {
  testkit::Temp_Dir dir;
  const std::string xa = dir.write("XA0001", Fixture(600, {{0, "NUCM"}}));
  const std::string other = dir.write("xa0002", Fixture(600, {{0, "NUCM"}}));
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, xa.c_str()), 1);
  dir.write("ARCHIVE.PAT", "1.0\0rest"s);
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, xa.c_str()), 119);
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, other.c_str()), 1);  // case-sensitive prefix
  dir.write("ARCHIVE.PAT", "3.0\0rest"s);
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, xa.c_str()), 1);
}

TEST(Format_Detect, FileFailuresGiveZeroWithMessages) {
  testkit::Temp_Dir dir;
  testkit::Capture_Sink sink;
  const std::string missing = dir.dir() + "nothing.img";
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, missing.c_str()), 0);
  EXPECT_TRUE(sink.contains(2, "Unable to open file"));
  EXPECT_TRUE(sink.contains(2, "file: (" + missing + ")"));
  sink.clear();
  const std::string short_jpg = dir.write("s.jpg", "\xFF\xD8");
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, short_jpg.c_str()), 0);
  EXPECT_TRUE(sink.contains(2, "End of File while reading: (2 /vs/ 10)"));
  sink.clear();
  // An .mvl whose Medison signature would lie past its end.
  const std::string mvl = dir.write("m.mvl", Fixture(17954, {{0, "\xFF"}}));
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, mvl.c_str()), 0);
  EXPECT_TRUE(sink.contains(2, "End of File while reading"));
}

TEST(Format_Detect, InstalledNemaProbeReplacesThePreambleTest) {
  const std::string acr = Fixture(600, {{0, "\x08\0"s}});
  EXPECT_EQ(Detect(acr), 1);
  Kest_Format_Set_Probe_NEMA(
      [](Win_Handle, Byte_Source& bytes, int slot) -> int {
        return bytes.kind() == Byte_Source::Kind::Memory && slot >= 0 && bytes.size() == 600 ? 22
                                                                                              : 0;
      });
  EXPECT_EQ(Detect(acr), 22);
  Kest_Format_Set_Probe_NEMA(nullptr);
  EXPECT_EQ(Detect(acr), 1);
}

TEST(Format_Detect, PydicomCtIsDicomFile) {
  VORLAN_SAMPLE(path, "python3-pydicom", "CT_small.dcm");
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, path.c_str()), 25);
}

TEST(Format_Detect, NibabelEcatAndAnalyze) {
  VORLAN_SAMPLE(pet, "python3-nibabel", "tests/data/tinypet.v");
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, pet.c_str()), 136);
  VORLAN_SAMPLE(hdr, "python3-nibabel", "tests/data/analyze.hdr");
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, hdr.c_str()), 104);
}

}  // namespace

namespace {

// A NIfTI-1 single file carries the Analyze-like header but is larger than
// its header size, so it is not taken for an Analyze header.
TEST(Format_Detect, NibabelNiftiIsNotAnalyze) {
  VORLAN_SAMPLE(nii, "python3-nibabel", "tests/data/anatomical.nii");
  const int id = Kest_Image_Format_Get(nullptr, 0, nii.c_str());
  EXPECT_NE(id, 104);
  EXPECT_NE(id, 105);
}

}  // namespace
