// Format detection: the ordered content tests and their size gates, the name
// tests, the neighbour probes and real sample files.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/format_detect.h"
#include "imgconv/core/reader_table.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"

using namespace std::literals;
using F = Image_Format_Id;

namespace {

// An offset from the start of the buffer and the bytes to put there. Bytes containing NUL need the
// s suffix on the literal: without it the string ends at the first NUL, and "\x05\0\0\0\xF9" would
// shrink to one byte.
struct Patch {
  int64_t at;
  std::string bytes;
};

// `size` zero bytes with the patches written over them.
std::string Fixture(size_t size, std::vector<Patch> patches) {
  std::string b(size, '\0');
  // Equal lengths are swapped, so the buffer keeps its size as long as a patch ends inside it. One
  // running past the end would lengthen the buffer and upset a test of a size gate. Patches go in
  // list order, so a later one wins where two overlap.
  for (const Patch& p : patches) b.replace(static_cast<size_t>(p.at), p.bytes.size(), p.bytes);
  return b;
}

Image_Format_Id Detect(const std::string& bytes) {
  // A nonzero length makes the last argument a buffer; with zero it is read as a path, as the file
  // tests below use it. An empty string must therefore not be passed here.
  return Kest_Image_Format_Get(nullptr, static_cast<int>(bytes.size()), bytes.data());
}

// The name is printed when a row fails, since the bytes themselves would say little.
struct Case {
  const char* name;
  std::string bytes;
  Image_Format_Id expected;
};

// A little-endian or big-endian 32-bit value as bytes.
std::string Le32(uint32_t v) {
  // Lowest byte first: 348 is 0x15C and becomes 5C 01 00 00. The explicit char conversions are
  // required, because braces reject narrowing.
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
std::string Be32(uint32_t v) {
  // Highest byte first, so 348 becomes 00 00 01 5C. The Analyze rows use both forms to tell the
  // two byte orders apart.
  return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

// Many rows come in pairs on either side of a limit: 79 and 80 bytes, 511 and 512, 513 and 514.
// The shorter one holds a valid mark, or part of one, and must still give Unknown. Keep the sizes
// exact when editing, as a byte more or less moves a row to the other side of its gate.
std::vector<Case> Content_Cases() {
  // Some rows pin down less obvious rules. Text searches end at a NUL, so RAW_DATA after one is
  // missed. NUCM ends the search, so the SOMATOM behind it is not reached. SIENET is found at 200
  // but not at the odd 201. The Medison mark moves by four times the first byte: 'x' is 120, so it
  // sits at 17745 + 480 = 18225, and its 8 bytes end exactly at the buffer's end.
  return {
      {"short_79", Fixture(79, {{0, "RAW_DATA"}}), F::Unknown},
      {"raw_data_text", Fixture(80, {{0, "hdr  RAW_DATA"}}), F::Raw},
      {"raw_data_after_nul", Fixture(80, {{0, "x"}, {10, "RAW_DATA"}}), F::Unknown},
      {"raw_data_no_nul_edge", std::string(72, 'a') + "RAW_DATA", F::Raw},
      {"materialise", Fixture(80, {{0, "abcMATERIALISE_IMAGE_FILE"}}), F::Materialise},
      {"atl", Fixture(80, {{0, "ATLI"}}), F::Atl_I},
      {"png", Fixture(80, {{0, "\x89PNG"}}), F::Png},
      {"bmp", Fixture(80, {{0, "BM"}}), F::Bmp},
      {"gif89", Fixture(80, {{0, "GIF89a"}}), F::Gif},
      {"fonar", Fixture(80, {{2, "!IND"}}), F::Fonar},
      {"interfile_at_1", Fixture(80, {{1, "INTERFILE"}}), F::Interfile_3_3},
      {"ct9800", Fixture(80, {{0, "9800"}}), F::Ge_Ct_9800},
      {"mrh1", Fixture(80, {{0, "MRH1"}}), F::Philips_Mrh1},
      {"igb", Fixture(80, {{0, "x: 2 y: 3 type: char"}}), F::Igb},
      {"igb_missing_type", Fixture(80, {{0, "x: 2 y: 3"}}), F::Unknown},
      {"bruker", Fixture(80, {{0, "##TITLE"}}), F::Bruker},
      {"kretz", Fixture(80, {{0, "KRETZFILE 1.0   "}}), F::Kretz},
      {"lumisys_ee", Fixture(80, {{3, "\xEElumisys"}}), F::Lumisys},
      {"lumisys_63", Fixture(80, {{3, "\x63lumisys"}}), F::Lumisys_Compressed},
      {"lumisys_other", Fixture(80, {{3, "\x01lumisys"}}), F::Unknown},
      {"esteen", Fixture(80, {{0, "ncaarank="}}), F::Elscint_Esteen},
      {"picker_iif", Fixture(80, {{0, "If\0"s}}), F::Picker_Iif},
      {"picker_iif_bad_byte2_goes_on", Fixture(80, {{0, "IfxNUCM"}}), F::Unknown},
      {"camtronics", Fixture(80, {{4, "\x01\x30\x91\x94"}}), F::Camtronics_Xa},
      {"camtronics_size_1050072", Fixture(1050072, {{4, "\x01\x30\x91\x94"}}), F::Not_Image},
      {"lead", Fixture(80, {{0, "TABLE:PATIENT\n"}}), F::Lead_Optical},
      {"optimed_dima", Fixture(80, {{0, "DIMA\x02"}}), F::Optimed_Xa},
      {"gems_pet", Fixture(80, {{0, "GEMS PET"}}), F::Gems_Pet},
      {"avs", Fixture(80, {{0, "# AVS field file"}}), F::Avs_Field},
      {"ecat", Fixture(80, {{0, "MATRIX72"}}), F::Ecat},
      {"spf", Fixture(80, {{0, "3DVolume {"}}), F::Volume_Text},
      {"nucm_stops", Fixture(600, {{0, "NUCM"}, {512, "SOMATOM"}}), F::Unknown},
      {"vf", Fixture(80, {{0, "VF"}}), F::Toshiba_Vf},
      {"analyze_be", Fixture(348, {{0, Be32(348)}, {32, Be32(16384)}, {38, "r"}}), F::Analyze},
      {"analyze_le", Fixture(348, {{0, Le32(348)}, {32, Le32(0)}, {38, "r"}}), F::Analyze_Little},
      {"analyze_extents_out_of_range", Fixture(348, {{0, Le32(348)}, {32, Le32(20000)}, {38, "r"}}),
       F::Unknown},
      {"nifti1_352", Fixture(352, {{0, Le32(348)}, {38, "r"}, {344, "n+1\0"s}}), F::Unknown},
      {"pqct", Fixture(80, {{0, "\x05\0\0\0\xF9\x05\0\0"s}}), F::Pqct},
      {"rda", Fixture(80, {{0, ">>> Begin of header <<<"}}), F::Spectro_Text},
      {"jmorita", Fixture(80, {{0, "\x11\0\0\0JmVolumeVersion"s}}), F::Morita_Cbct},
      {"panorama", Fixture(80, {{0, "\xEF\xBB\xBF<?xml <Panorama"}}), F::Not_Image},
      {"gzip_stream", Fixture(80, {{0, "\x1F\x8B\x08"}}), F::Sirona_Cbct},
      {"lunar", Fixture(80, {{12, "\x05"}, {23, "scan_"}}), F::Lunar_Entries},
      {"lunar_negative_offset", Fixture(80, {{12, "\xF0"}, {2, "scan_"}}), F::Lunar_Entries},
      {"short_511", Fixture(511, {{0, "!STD"}}), F::Unknown},
      {"pace", Fixture(512, {{0, "!STD"}}), F::Ge_Pace},
      {"sytec", Fixture(512, {{7, "Sytec SRi"}}), F::Ge_Sytec},
      {"papyrus", Fixture(512, {{0, "PAPYRUS"}}), F::Papyrus_3_0},
      {"elscint", Fixture(512, {{0, "\xCE\xFA"}}), F::Elscint},
      {"dicom_preamble_128", Fixture(600, {{128, "DICM"}}), F::Dicom_File},
      {"dicom_preamble_256", Fixture(600, {{256, "DICM"}}), F::Dicom_File},
      {"tiff_without_directory", Fixture(512, {{0, "II*\0"s}}), F::Tiff_General},
      {"jpeg", Fixture(512, {{0, "\xFF\xD8\xFF"}}), F::Jpeg},
      {"pegasus", Fixture(512, {{0, "\xFF\x4F\xFF\x51"}, {86, "Pegasus Imaging Corp"}}), F::Pegasus},
      {"jpeg2000_stream", Fixture(512, {{0, "\xFF\x4F\xFF\x51"}}), F::Jpeg_2000_Stream},
      {"jp2", Fixture(512, {{0, "\0\0\0\x0CjP  "s}}), F::Jpeg_2000_File},
      {"signa5", Fixture(512, {{0, "IMGF"}}), F::Ge_Signa_5},
      {"sienet", Fixture(512, {{1, "x"}, {200, "SIENET"}}), F::Sienet},
      {"sienet_odd_offset", Fixture(512, {{1, "x"}, {201, "SIENET"}}), F::Unknown},
      {"isnete", Fixture(512, {{1, "x"}, {254, "ISNETE"}}), F::Sienet_Swapped},
      {"hdl1_a", Fixture(512, {{0, "HDL1"}, {112, "A"}}), F::Hitachi_Mpr},
      {"hdl1_other", Fixture(512, {{0, "HDL1"}, {112, "Z"}}), F::Philips_Hdl1},
      {"picker", Fixture(512, {{0, "dbrec rdb  "}}), F::Picker_Iq_Pq},
      {"vision_ar", Fixture(512, {{0, "x"}, {96, "SIEMENS"}, {280, "xxxxxSOMATOM AR"}}), F::Somatom_Ar},
      {"vision", Fixture(512, {{0, "x"}, {96, "SIEMENS"}}), F::Siemens_Vision},
      {"plus4", Fixture(512, {{0, "SIEMENS DATA SET"}}), F::Somatom_Plus_4},
      {"somatom_sf", Fixture(512, {{0, "xSomatom_SF"}}), F::Unknown},
      {"varian", Fixture(512, {{0, "#!/usr/local/fdf/*storage"}}), F::Varian},
      {"shimadzu_mr",
       Fixture(512, {{0, "x"}, {82, "-"}, {85, "-"}, {90, ":"}, {93, ":"}, {112, "TR="}, {120, "TE="}}),
       F::Shimadzu_Mr},
      {"smis", Fixture(512, {{0, Le32(256)}, {4, Le32(256)}, {8, Le32(1)}, {109, "\x0C"}}), F::Smis},
      {"tar", Fixture(512, {{0, "img"}, {257, "ustar  \0"s}}), F::Tar},
      {"gate_513", Fixture(513, {{0, "x"}, {512, "\x80"}}), F::Unknown},
      {"shimadzu", Fixture(514, {{0, "x"}, {512, "\x80\x80"}}), F::Shimadzu_Sct},
      {"shimadzu_zero_test_fails", Fixture(520, {{0, "x"}, {24, "\x01"}, {512, "\x80\x80"}}), F::Unknown},
      {"somatom_dr_512", Fixture(520, {{0, "x"}, {512, "SOMATOM"}}), F::Somatom_Dr},
      {"toshiba_pd", Fixture(528, {{0, "x"}, {8, "pD\0\0"s}, {516, "-"}, {520, "-"}}), F::Toshiba_Pd},
      {"imatron_ifhlen", Fixture(560, {{0, "x"}, {512, "IFHLEN"}}), F::Imatron},
      {"imatron_records",
       Fixture(560, {{0, "x"},
                     {512, "ABCDEF\0B"s},
                     {524, "QRSTUV\0F"s},
                     {536, "KLMNOP\0I"s},
                     {548, "WXYZAB\0B"s}}),
       F::Imatron},
      {"somatom_plus", Fixture(676, {{0, "x"}, {664, "SOMATOM PLUS"}}), F::Somatom_Plus},
      {"samsung_mvl", Fixture(1044, {{0, "x"}, {1024, "R\0o\0o\0t\0"s}}), F::Mvl_Samsung},
      {"medison", Fixture(1492, {{0, "x"}, {1490, "ZZ"}}), F::Medison},
      {"shimadzu_1536", Fixture(1538, {{0, "x"}, {1536, "\x80\x80"}}), F::Shimadzu_Sct},
      {"somatom_dr_2560", Fixture(2568, {{0, "x"}, {2560, "SOMATOM"}}), F::Somatom_Dr_2560},
      {"signa3", Fixture(3086, {{0, "x"}, {3072, "STUDY HEADER  "}}), F::Ge_Signa_3},
      {"signa5_at_3072", Fixture(3328, {{0, "x"}, {3072 + 251, "IMGF"}}), F::Ge_Signa_5},
      {"medison_mvl", Fixture(17753 + 4 * 'x', {{0, "x"}, {17745 + 4 * 'x', "Medison\0"s}}), F::Mvl_Medison},
      {"medison_mvl_too_short", Fixture(17752 + 4 * 'x', {{0, "x"}}), F::Unknown},
      {"nothing", Fixture(20000, {{0, "x"}}), F::Unknown},
  };
}

// Runs before any other test detects a format that warns: the warning is
// given once per process.
TEST(Format_Detect, DevelopmentWarningOncePerProcess) {
  // googletest runs a suite in order of definition unless told to shuffle, so this test has to
  // stay at the top of the suite.
  testkit::Capture_Sink sink;
  EXPECT_EQ(Detect(Fixture(80, {{0, "adac01"}})), F::Adac);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "ADAC format is still in development."));
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "please contact Kestrovane."));
  // Emptied so that the last check sees just the messages of the two calls that follow. Neither
  // the repeated format nor a different one may bring the warning back.
  sink.clear();
  EXPECT_EQ(Detect(Fixture(80, {{0, "adac01"}})), F::Adac);
  EXPECT_EQ(Detect(Fixture(80, {{0, "JUSTFF"}})), F::Philips_Justff);
  EXPECT_FALSE(sink.contains(Flag_Error_Warning, "still in development"));
}

TEST(Format_Detect, ContentTableInOrder) {
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, so one run shows every
  // format that a change to the order has affected.
  for (const Case& c : Content_Cases()) EXPECT_EQ(Detect(c.bytes), c.expected) << c.name;
}

TEST(Format_Detect, Step33ReadsOnlyInsideTheHeader) {
  // Every value of byte 12 (offsets -110 to +145 from the header start),
  // with "scan_" at the two ends of the header and nothing else to find.
  for (int c = 0; c < 256; ++c) {
    // The mark is 5 bytes long, so 75 is the last offset at which it fits into 80 bytes. Byte 12
    // lies outside both marks and can take any value without damaging them.
    std::string b = Fixture(80, {{0, "scan_"}, {75, "scan_"}});
    b[12] = static_cast<char>(c);
    // The cast makes the byte signed whether or not plain char is. Byte 238 is -18 and gives
    // offset 0; byte 57 gives 75. Offsets that are negative or leave no room for the mark must be
    // rejected without a match.
    const int offset = 18 + static_cast<int8_t>(c);
    const F expected = (offset == 0 || offset == 75) ? F::Lunar_Entries : F::Unknown;
    EXPECT_EQ(Detect(b), expected) << "byte 12 = " << c;
  }
}

TEST(Format_Detect, NegativeStreamLengthMatchesNothing) {
  const std::string b = Fixture(600, {{0, "RAW_DATA"}});
  // The buffer does contain a valid mark, so Unknown shows that the sign of the length is
  // respected: it is neither dropped nor taken to mean a path.
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, -600, b.data()), F::Unknown);
}

TEST(Format_Detect, SomatomSfReportsThreeLines) {
  testkit::Capture_Sink sink;
  // The result is the same as for bytes that match nothing, so the report is the only sign that
  // the mark was recognised.
  EXPECT_EQ(Detect(Fixture(512, {{0, "xSomatom_SF"}})), F::Unknown);
  EXPECT_TRUE(sink.contains(Flag_Error_Report, "You have a \"Somatom SF\" image"));
  EXPECT_TRUE(sink.contains(Flag_Error_Report, "information on decoding your image."));
}

// The program's table with a probe on the TIFF row, as a TIFF reader would
// give it; the probe answers `Tiff_Answer`.
Image_Format_Id Tiff_Answer = F::Tiff;
// The answer is read at the time of the call, so a test can change it after the table has been
// built.
Image_Format_Id Fake_Tiff_Probe(Message_Owner, Byte_Source&) { return Tiff_Answer; }

// Works on a copy, which leaves the program's own table untouched for the other tests. Just the
// probe of the TIFF row is replaced; the order of the rows is kept.
std::vector<Kest_Reader_Row> With_Tiff_Probe() {
  std::vector<Kest_Reader_Row> rows(Kest_Reader_Table().begin(), Kest_Reader_Table().end());
  for (Kest_Reader_Row& row : rows)
    if (row.id == F::Tiff) row.probe = &Fake_Tiff_Probe;
  return rows;
}

TEST(Format_Detect, TiffCompanionRuleOnlyForFilesAndOnlyPlainTiff) {
  const std::vector<Kest_Reader_Row> table = With_Tiff_Probe();
  // Length zero selects detection by path, with the altered table in place of the built-in one.
  auto detect = [&](const std::string& path) {
    return Kest_Image_Format_Get(table, nullptr, 0, path.c_str());
  };
  const std::string tiff = Fixture(600, {{0, "II*\0"s}});
  Tiff_Answer = F::Tiff;
  // A stream is never tested by name.
  EXPECT_EQ(Kest_Image_Format_Get(table, nullptr, static_cast<int>(tiff.size()), tiff.data()),
            F::Tiff);
  EXPECT_EQ(Detect(tiff), F::Tiff_General);  // the program's probe: a mark without a directory
  testkit::Temp_Dir dir;
  // This file lies one folder above the images. By itself it does not change the result, as the
  // first check on a.tif shows.
  dir.write("study.dat", "s");
  const std::string by_ext = dir.write("scan/a.tif", tiff);
  // The extension says nothing about TIFF here, so this file shows that the companion rule also
  // applies when the format was found by content.
  const std::string by_content = dir.write("scan/b.raw", tiff);
  EXPECT_EQ(detect(by_ext), F::Tiff);
  // With a .cal file of the same stem beside each image, the same bytes that gave plain TIFF
  // before are now taken for the ultrasound format.
  dir.write("scan/a.cal", "c");
  dir.write("scan/b.cal", "c");
  EXPECT_EQ(detect(by_ext), F::Siemens_Us);
  EXPECT_EQ(detect(by_content), F::Siemens_Us);
  // The companions are still in place, but the probe now reports the general kind, and the rule
  // must leave that answer alone.
  Tiff_Answer = F::Tiff_General;
  EXPECT_EQ(detect(by_ext), F::Tiff_General);
}

// Unlike Case, the first field matters to the detector: it becomes the name of the file on disk.
struct Name_Case {
  const char* file;
  std::string bytes;
  Image_Format_Id expected;
};

// Most of the image files are shorter than the 80 bytes that the content tests need, so their
// names have to lead to the right check. The extension may be in capitals, and for .jpg the
// leading bytes still choose between JPEG and the two JPEG 2000 kinds.
TEST(Format_Detect, NameTests) {
  testkit::Temp_Dir dir;
  // Some rows share their bytes and differ by name alone. The Camtronics mark gives Not_Image in
  // files called header, in either case, and gzip data needs a name like a_vol_1 to be accepted,
  // although a nameless stream with these bytes is. An empty file is Unknown and not a failure.
  const std::vector<Name_Case> cases = {
      {"a.JPG", Fixture(10, {{0, "\xFF\xD8\xFF"}}), F::Jpeg},
      {"b.jpg", Fixture(10, {{0, "\xFF\x4F\xFF\x51"}}), F::Jpeg_2000_Stream},
      {"c.jpg", Fixture(10, {{0, "\0\0\0\x0CjP  "s}}), F::Jpeg_2000_File},
      {"d.jpg", Fixture(100, {{0, "\x89PNG"}}), F::Png},  // caught by content, not by name
      {"e.bmp", Fixture(8, {{0, "BM"}}), F::Bmp},
      {"f.gif", Fixture(8, {{0, "GIF87a"}}), F::Gif},
      {"g.png", Fixture(8, {{0, "\x89PNG"}}), F::Png},
      {"h.mvl", Fixture(1045, {{1024, "R\0o\0o\0t\0"s}}), F::Mvl_Samsung},
      {"i.mvl", Fixture(17954, {{17745, "Medison\0"s}}), F::Mvl_Medison},
      {"header", Fixture(80, {{4, "\x01\x30\x91\x94"}}), F::Not_Image},
      {"HEADER.x", Fixture(80, {{4, "\x01\x30\x91\x94"}}), F::Not_Image},
      {"other", Fixture(80, {{4, "\x01\x30\x91\x94"}}), F::Camtronics_Xa},
      {"a_vol_1.gz", Fixture(80, {{0, "\x1F\x8B\x08"}}), F::Sirona_Cbct},
      {"plain.gz", Fixture(80, {{0, "\x1F\x8B\x08"}}), F::Unknown},
      {"k.dcm", Fixture(600, {{128, "DICM"}}), F::Dicom_File},
      {"empty", "", F::Unknown},
  };
  for (const Name_Case& c : cases) {
    const std::string path = dir.write(c.file, c.bytes);
    EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, path.c_str()), c.expected) << c.file;
  }
}

TEST(Format_Detect, ArchivePatDecidesForXaNames) {
  testkit::Temp_Dir dir;
  // NUCM makes the content tests stop with Unknown, so a different answer for this file can come
  // just from its name and its neighbour.
  const std::string xa = dir.write("XA0001", Fixture(600, {{0, "NUCM"}}));
  const std::string other = dir.write("xa0002", Fixture(600, {{0, "NUCM"}}));
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, xa.c_str()), F::Unknown);
  // The version text ends at a NUL and more bytes follow. Version 1.0 turns the answer to Optimed.
  dir.write("ARCHIVE.PAT", "1.0\0rest"s);
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, xa.c_str()), F::Optimed_Xa);
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, other.c_str()), F::Unknown);  // case-sensitive prefix
  // The same path is asked again after the neighbour is rewritten, so its content has to be read
  // anew for each call. Version 3.0 does not qualify, and the answer falls back to Unknown.
  dir.write("ARCHIVE.PAT", "3.0\0rest"s);
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, xa.c_str()), F::Unknown);
}

// None stands for a file that could not be read and comes with messages, whereas Unknown means
// that the file was read and nothing matched. Callers can tell the two apart by the result.
TEST(Format_Detect, FileFailuresGiveZeroWithMessages) {
  testkit::Temp_Dir dir;
  testkit::Capture_Sink sink;
  const std::string missing = dir.dir() + "nothing.img";
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, missing.c_str()), F::None);
  EXPECT_TRUE(sink.contains(2, "Unable to open file"));
  EXPECT_TRUE(sink.contains(2, "file: (" + missing + ")"));
  // Cleared before each new file, so that a message left by the previous failure cannot satisfy
  // the next check.
  sink.clear();
  // The .jpg check wants 10 bytes and the file has 2, which are the two numbers in the message.
  const std::string short_jpg = dir.write("s.jpg", "\xFF\xD8");
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, short_jpg.c_str()), F::None);
  EXPECT_TRUE(sink.contains(2, "End of File while reading: (2 /vs/ 10)"));
  sink.clear();
  // An .mvl whose Medison signature would lie past its end.
  const std::string mvl = dir.write("m.mvl", Fixture(17954, {{0, "\xFF"}}));
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, mvl.c_str()), F::None);
  EXPECT_TRUE(sink.contains(2, "End of File while reading"));
}

TEST(Format_Detect, TheDicomRowsProbeDecides) {
  // The probe of the DICOM FILE row reads the stream through its source; a
  // table whose row has none finds nothing there.
  const std::string acr = Fixture(600, {{0, "\x08\0"s}});
  // A private copy of the table, changed twice below: first without the probe, then with a
  // substitute.
  std::vector<Kest_Reader_Row> rows(Kest_Reader_Table().begin(), Kest_Reader_Table().end());
  const int size = static_cast<int>(acr.size());
  for (Kest_Reader_Row& row : rows)
    if (row.id == F::Dicom_File) row.probe = nullptr;
  EXPECT_EQ(Kest_Image_Format_Get(rows, nullptr, size, acr.data()), F::Unknown);
  for (Kest_Reader_Row& row : rows)
    if (row.id == F::Dicom_File)
      row.probe = [](Message_Owner, Byte_Source& bytes) {
        return bytes.kind() == Byte_Source::Kind::Memory && bytes.size() == 600
                   ? F::Nema_2
                   : F::None;
      };
  EXPECT_EQ(Kest_Image_Format_Get(rows, nullptr, size, acr.data()), F::Nema_2);
}

TEST(Format_Detect, PydicomCtIsDicomFile) {
  // The macro declares the variable named by its first argument, which then holds the path of the
  // sample.
  VORLAN_SAMPLE(path, "python3-pydicom", "CT_small.dcm");
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, path.c_str()), F::Dicom_File);
}

TEST(Format_Detect, NibabelEcatAndAnalyze) {
  VORLAN_SAMPLE(pet, "python3-nibabel", "tests/data/tinypet.v");
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, pet.c_str()), F::Ecat);
  // The sample has its header in big-endian order, hence Analyze and not Analyze_Little.
  VORLAN_SAMPLE(hdr, "python3-nibabel", "tests/data/analyze.hdr");
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, hdr.c_str()), F::Analyze);
}

}  // namespace

namespace {

// A NIfTI-1 single file carries the Analyze-like header but is larger than
// its header size, so it is not taken for an Analyze header.
TEST(Format_Detect, NibabelNiftiIsNotAnalyze) {
  VORLAN_SAMPLE(nii, "python3-nibabel", "tests/data/anatomical.nii");
  // Both byte orders are excluded, while the exact id is left open, so the test stays valid if the
  // format gains a reader of its own.
  const F id = Kest_Image_Format_Get(nullptr, 0, nii.c_str());
  EXPECT_NE(id, F::Analyze);
  EXPECT_NE(id, F::Analyze_Little);
}

}  // namespace
