// The Siemens private creators: the binary parameter header (fields, damaged
// headers, the diagnostic listing), spectroscopy samples, NM frames stored
// one per element, image labels and the SIENET marks; and real headers of
// Debian's nibabel and pydicom sample files.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/dicom/nema_csa.h"
#include "imgconv/dicom/nema_private_siemens.h"
#include "support/utilcore/identity.h"
#include "tests/imgconv/dicom/private_nodes.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"

namespace {

using private_nodes::Csa_Header;
using private_nodes::Csa_Tag_Text;

// Feeds hand-built DICOM elements to the Siemens private parsers and checks the image record they
// fill. The fixture supplies the record list list_, its first record through R(), and sink_, which
// gathers the messages. Csa_Header builds the bytes of a parameter header; tests send them through
// Private_Parse_SIEMENS_CSA_HEADER to check record fields, or straight to Csa_Header_Walk to check
// bounds and damage. Elements reach one record in turn and their effects add up, so loops over
// cases reset or replace the record first. The last two tests look for headers inside installed
// sample files.
class Siemens : public Private_Node_Test {};

// Everything the walk hands out, for the table of damaged headers.
struct Private_Siemens_Walked {
  Csa_Walk_Result result;
  // Meaningful when result is Csa_Damaged; Walk zeroes it first, so a complete walk does not leave
  // random values here.
  Csa_Damage damage;
  std::vector<Csa_Tag> tags;
};
// Runs the walk over the bytes with their exact size, so a header cut short in a test really ends
// there. The callback appends a copy of each tag, which keeps the tags in header order and
// available after the walk has returned.
Private_Siemens_Walked Walk(const std::string& bytes) {
  Private_Siemens_Walked w{};
  w.result = Csa_Header_Walk(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             [&w](const Csa_Tag& t) { w.tags.push_back(t); }, &w.damage);
  return w;
}

// One header with the tags of a single-voxel measurement goes through the parser, and the values
// come out converted from text. Tag order is part of the test: where two tags write the same
// field, the one further down the header wins.
TEST_F(Siemens, ParameterHeaderFillsTheSpectroscopyFields) {
  const std::string header = Csa_Header({
      {"ReferencedImageSequence", {"1.2.840.10008.5.1.4.1.1.4", "1.2.3.4", "1.2.840.10008.5.1.4.1.1.4", "1.2.3.5"}},
      {"ResonantNucleus", {"1H"}},
      {"MagneticFieldStrength", {"2.89362"}},
      {"ImagingFrequency", {"123.2"}},
      {"RealDwellTime", {"250000"}},
      {"VoiPosition", {"1.5", "-2", "30"}, "FD", 3},
      {"VoiThickness", {"20"}},
      {"VoiReadoutFoV", {"80"}},
      {"Rows", {"1"}, "IS"},
      {"Columns", {"1"}, "IS"},
      {"DataPointRows", {"1"}, "IS"},
      {"ReadoutOS", {"2.0"}},
      {"DataPointColumns", {"2048"}, "IS"},
      {"DataRepresentation", {"COMPLEX"}, "CS"},
      {"SignalDomainColumns", {"TIME"}, "CS"},
      {"RepetitionTime", {"2000"}},
      {"EchoTime", {"30"}},
      {"InversionTime", {"0"}},
      {"NumberOfAverages", {"96"}},
      {"SequenceName", {"  svs_se  "}},
      {"ImaAbsTablePosition", {"0", "0", "-1200"}, "SL", 3},
  });
  DICOM_List* e = Raw(0x0029, 0x1010, DICOM_VR_OB, header);
  ASSERT_EQ(Run(Private_Parse_SIEMENS_CSA_HEADER, e), list_);
  const auto& s = R()->g4.spectro;
  ASSERT_EQ(s.nb_associated_UID, 2);
  EXPECT_STREQ(s.associated_UID[0], "1.2.3.4");
  EXPECT_STREQ(s.associated_UID[1], "1.2.3.5");
  EXPECT_STREQ(s.nucleus, "1H");
  EXPECT_FLOAT_EQ(s.field_strength, 2.89362f);
  EXPECT_FLOAT_EQ(s.frequency, 123.2f);
  // The header text 250000 is scaled by one millionth, giving 0.25; the other numbers checked here
  // keep their scale.
  EXPECT_FLOAT_EQ(s.dwell_time, 0.25f);
  EXPECT_FLOAT_EQ(s.voi_pos[0], 1.5f);
  EXPECT_FLOAT_EQ(s.voi_pos[1], -2.0f);
  EXPECT_FLOAT_EQ(s.voi_pos[2], 30.0f);
  EXPECT_FLOAT_EQ(s.thickness, 20.0f);
  // A single readout field of view of 80 fills both in-plane spacings, as this header names no
  // other in-plane extent.
  EXPECT_FLOAT_EQ(s.spacing[0], 80.0f);
  EXPECT_FLOAT_EQ(s.spacing[1], 80.0f);
  EXPECT_EQ(s.matrix[2], 1);
  EXPECT_EQ(s.matrix[3], 1);
  EXPECT_EQ(s.matrix[4], 1);
  EXPECT_EQ(s.matrix[5], 2048);
  EXPECT_EQ(s.values[0], 2) << "readout OS from the data point columns";
  EXPECT_EQ(s.matrix[6], 16) << "COMPLEX, then TIME: the later tag decides";
  EXPECT_FLOAT_EQ(s.TR, 2000.0f);
  EXPECT_FLOAT_EQ(s.TE, 30.0f);
  EXPECT_FLOAT_EQ(s.averages, 96.0f);
  // The blanks around the name in the header are stripped at both ends.
  EXPECT_STREQ(s.pulse_seq, "svs_se");
  EXPECT_EQ(e->flag & DICOM_Flag_Taken, 0) << "parameter headers are never marked";
}

// Damaged or shortened headers, with the result and the number of tags the walk must report.
// Running into the end of the bytes still counts as Csa_Complete; Csa_Damaged is kept for an item
// length that makes no sense.
TEST_F(Siemens, ParameterHeaderWalkStaysInsideItsValue) {
  struct Case {
    const char* why;
    std::string bytes;
    Csa_Walk_Result result;
    std::size_t tags;
  };
  const std::string two = Csa_Header({{"A", {"1"}}, {"B", {"2"}}});
  std::string no_magic = two;
  // Changes the last character of the leading SV10, which is enough for the bytes to be refused as
  // a header.
  no_magic[3] = '9';
  // 80 characters against 79 mark the limit of a kept text: 79 fit, while 80 leave the text empty
  // instead of cutting it.
  const std::string long_text(80, 'x');
  const std::string ok_text(79, 'y');
  // The last item states 40 bytes where 8 remain.
  std::string cut = Csa_Header({{"Cut", {"12345678"}}});
  // The value ends with a 16-byte item head and 8 bytes of text, so stepping back 8 + 16 bytes
  // lands on the low byte of the item's little-endian length. It then claims 40 bytes.
  cut[cut.size() - 8 - 16] = 40;
  // The checks after the loop pick cases[5] and cases[6] by position, so a new case belongs at the
  // end, or those indexes must move with it. An item text "#-5" makes the builder state the length
  // -5. Tag B, which holds that item, is still handed out, hence two tags, while C after it is not
  // reached.
  const Case cases[] = {
      {"a value without the magic is not a header", no_magic, Csa_Not_Header, 0},
      {"shorter than the fixed head", two.substr(0, 15), Csa_Not_Header, 0},
      {"a huge tag count ends with the value", Csa_Header({{"A", {"1"}}, {"B", {"2"}}}, 1000000), Csa_Complete, 2},
      {"a tag head cut by the end is not read", two.substr(0, two.size() - 30), Csa_Complete, 1},
      {"an item past the end is cut to what remains", cut, Csa_Complete, 1},
      {"a negative item length stops the walk", Csa_Header({{"A", {"1"}}, {"B", {"#-5", "2"}}, {"C", {"3"}}}),
       Csa_Damaged, 2},
      {"texts of 80 characters are left empty", Csa_Header({{"Long", {long_text, ok_text}}}), Csa_Complete, 1},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since the checks below share their lines between the
    // cases.
    SCOPED_TRACE(c.why);
    const Private_Siemens_Walked w = Walk(c.bytes);
    EXPECT_EQ(w.result, c.result);
    EXPECT_EQ(w.tags.size(), c.tags);
  }
  const Private_Siemens_Walked cut_walk = Walk(cut);
  // The length of 40 was cut to the 8 bytes left, so the whole text survives and nothing is read
  // after it.
  EXPECT_STREQ(cut_walk.tags[0].value[0], "12345678");
  const Private_Siemens_Walked damaged = Walk(cases[5].bytes);
  // The damage record carries the bad length as stated, with its sign, which the parser's warning
  // relies on.
  EXPECT_EQ(damaged.damage.length, -5);
  EXPECT_STREQ(damaged.tags[0].value[0], "1");
  const Private_Siemens_Walked long_walk = Walk(cases[6].bytes);
  EXPECT_STREQ(long_walk.tags[0].value[0], "");
  // The item after the overlong one is read in full, so the walk skips an overlong text by its
  // real length and stays in step.
  EXPECT_EQ(std::string(long_walk.tags[0].value[1]), ok_text);
}

// The item count stated in a header must not decide how much is read or allocated; the bytes
// present do. The parser has to pair up more items than a tag keeps as texts and still stop at the
// end of the value.
TEST_F(Siemens, ItemCountsBeyondTheValueNeitherAllocateNorRead) {
  // 33 items: the 33rd is beyond the kept texts; the stated count is huge.
  std::vector<std::string> items;
  for (int i = 0; i < 33; ++i) items.push_back(std::to_string(i));
  std::string bytes = Csa_Header({{"ReferencedImageSequence", items}});
  // The header starts with a 16-byte head, and the item count lies 76 bytes into the first tag's
  // head.
  const std::size_t count_at = 16 + 76;
  // The count is little-endian, so offset 3 is its highest byte. The low byte stays 33 (0x21), and
  // the sum is over two thousand million items.
  bytes[count_at + 3] = 0x7F;  // item count 0x7F000021
  DICOM_List* e = Raw(0x0029, 0x1020, DICOM_VR_OB, bytes);
  ASSERT_EQ(Run(Private_Parse_SIEMENS_CSA_HEADER, e), list_);
  const auto& s = R()->g4.spectro;
  // Items 0 to 31 form 16 pairs and item 32 has no partner, so it is dropped.
  ASSERT_EQ(s.nb_associated_UID, 16) << "the 33 items that lie in the value make 16 pairs";
  EXPECT_STREQ(s.associated_UID[0], "1");
  // Pair 15 is made of items 30 and 31, and its second half is kept.
  EXPECT_STREQ(s.associated_UID[15], "31");
}

// The walk reads EchoTime, then meets the length -1 in RepetitionTime and stops. The parser still
// returns the list, so damage here costs the remaining tags but not the image.
TEST_F(Siemens, DamagedHeaderWarnsAndKeepsWhatCameBefore) {
  DICOM_List* e = Raw(0x0029, 0x1010, DICOM_VR_OB,
                      Csa_Header({{"EchoTime", {"30"}}, {"RepetitionTime", {"#-1"}}, {"InversionTime", {"5"}}}));
  ASSERT_EQ(Run(Private_Parse_SIEMENS_CSA_HEADER, e), list_);
  EXPECT_FLOAT_EQ(R()->g4.spectro.TE, 30.0f);
  // InversionTime 5 stands after the damage, so it is not reached and TI keeps its initial zero.
  EXPECT_FLOAT_EQ(R()->g4.spectro.TI, 0.0f);
  EXPECT_TRUE(sink_.contains(Level_Warning, "parameter header: item length -1 at byte"));
}

// The listing holds patient-derived texts: only with the trace on, only in
// the scratch folder, only as a new file of the user alone.
TEST_F(Siemens, ListingIsWrittenOnlyWhileTracingIntoTheScratchFolder) {
  testkit::Temp_Dir scratch;
  // The scratch folder is a global character array, so sizeof gives its full size and the whole
  // content can be saved and put back.
  char saved[sizeof Kest_Scratch_Dir];
  std::memcpy(saved, Kest_Scratch_Dir, sizeof saved);
  std::snprintf(Kest_Scratch_Dir, sizeof Kest_Scratch_Dir, "%s", scratch.dir().c_str());
  // Flag_Trace is global as well. Between changing these two and restoring them the test uses
  // EXPECT checks: a failing ASSERT would return at once and leave later tests with a changed
  // folder and trace flag.
  const int8_t trace = Flag_Trace;
  const std::string header = Csa_Header({{"EchoTime", {"30", "31"}, "DS", 2}});
  // Lists the folder afresh at each call, so the same lambda serves before and after the traced
  // reads. The order of the entries is unspecified, and the checks below do not depend on it.
  auto files = [&scratch] {
    std::vector<std::filesystem::path> found;
    for (const auto& f : std::filesystem::directory_iterator(scratch.path())) found.push_back(f.path());
    return found;
  };
  Flag_Trace = 0;
  // Without the trace the header is still read with success, shown by the return value 1, but no
  // file may appear.
  EXPECT_EQ(Read_CSA_Header(nullptr, R(), Raw(0x0029, 0x1010, DICOM_VR_OB, header),
                            static_cast<uint32_t>(header.size()), reinterpret_cast<const uint8_t*>(header.data())),
            1);
  EXPECT_TRUE(files().empty());
  Flag_Trace = 1;
  // The same element is read twice to show that the second listing neither overwrites nor extends
  // the first.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(Read_CSA_Header(nullptr, R(), Raw(0x0029, 0x1020, DICOM_VR_OB, header),
                              static_cast<uint32_t>(header.size()), reinterpret_cast<const uint8_t*>(header.data())),
              1);
  }
  // Both globals are restored before the ASSERT checks that follow, so a failure there cannot
  // affect other tests.
  Flag_Trace = trace;
  std::memcpy(Kest_Scratch_Dir, saved, sizeof saved);
  const auto written = files();
  ASSERT_EQ(written.size(), 2u) << "a second read gets a file of its own";
  for (const auto& path : written) {
    // A result of 0 from rfind with start 0 means the name begins with this text. Element 0x1020
    // is named by 0020, without the block number 0x10; what follows the prefix may differ between
    // the files.
    EXPECT_EQ(path.filename().string().rfind("CSA_0020", 0), 0u) << path;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits, leaving read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char line[128];
    // Builds the expected line: the name right-aligned in 64 columns, two characters of the value
    // representation, the multiplicity, then the items joined by commas. Comparing the whole text
    // also proves that a file holds one listing.
    std::snprintf(line, sizeof line, "%64.64s %2.2s (%d) 30, 31\n", "EchoTime", "DS", 2);
    EXPECT_EQ(text, line);
  }
}

TEST_F(Siemens, SpectroscopySamplesBecomeOneCurve) {
  std::string samples;
  testkit::Byte_Writer w;
  // Each sample is a pair of floats, real part first. Sample k holds k * 0.5 and -k, so a swapped
  // or shifted pair shows up in the values checked below.
  for (int k = 0; k < 1024; ++k) w.f32(static_cast<float>(k) * 0.5f).f32(-static_cast<float>(k));
  // The name and the samples come in separate elements and must meet in the same spectroscopy
  // block of the record.
  ASSERT_EQ(Run(Private_Parse_SIEMENS_CSA_N_IMA, Text(0x0029, 0x1009, DICOM_VR_LO, "spectro 1")), list_);
  ASSERT_EQ(Run(Private_Parse_SIEMENS_CSA_N_IMA, Raw(0x7FE1, 0x1010, DICOM_VR_OB, w.str())), list_);
  const auto& s = R()->g4.spectro;
  EXPECT_STREQ(s.name, "spectro 1");
  EXPECT_EQ(Image_Format_Number(R()->format), 0x1103);
  ASSERT_EQ(s.nb_data, 1);
  const Spectro_Data& d = s.data[0];
  EXPECT_EQ(d.kind, 256);
  ASSERT_EQ(d.nb_points, 1024u);
  // The x axis is the plain sample index, from 0 to 1023, and not a time in milliseconds.
  EXPECT_FLOAT_EQ(d.x[0], 0.0f);
  EXPECT_FLOAT_EQ(d.x[1023], 1023.0f);
  // Sample 10 has the real part 10 * 0.5 = 5 in y and the imaginary part -10 in i.
  EXPECT_FLOAT_EQ(d.y[10], 5.0f);
  EXPECT_FLOAT_EQ(d.i[10], -10.0f);
  EXPECT_STREQ(d.title_x, "Time");
  EXPECT_STREQ(d.title_y, "Amplitude");
  EXPECT_STREQ(d.title_i, "Phase");
  auto copy = Copy_First();
  ASSERT_NE(copy, nullptr);
  // The copied record must bring its curve along up to the last sample: 1023 * 0.5 = 511.5.
  EXPECT_FLOAT_EQ(copy->g4.spectro.data[0].y[1023], 511.5f);
}

// Three frames of each acquisition kind: every frame keeps its own offset
// (a kind other than static or dynamic used to overwrite the last one).
TEST_F(Siemens, EveryNMFrameKeepsItsOffset) {
  struct Case {
    const char* type;
    int slices, frames;
  };
  // DYNAMIC counts its three frames as times; the other kinds, and a record without a kind, count
  // them as slices.
  const Case cases[] = {{"DYNAMIC", 1, 3}, {"STATIC", 3, 1}, {"GATED", 3, 1}, {nullptr, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type != nullptr ? c.type : "no type");
    Kest_Image_Header_Free(nullptr, list_[0]);
    // A fresh record for each case: the frame count and the offsets grow with each element, so
    // leftovers would be added to the next case.
    list_[0] = Kest_Image_Header_New(nullptr);
    if (c.type != nullptr) R()->g4.nm.image_type_3 = strdup(c.type);
    for (uint32_t k = 0; k < 3; ++k) {
      // The last argument is the position of the element in the file: 1000, 1100 and 1200. Each
      // element adds one frame, and its position becomes that frame's offset.
      ASSERT_EQ(Run(Private_Parse_SIEMENS_MED, Raw(0x7FE3, 0x103F, DICOM_VR_OW, "abcd", 1000 + 100 * k)), list_);
    }
    EXPECT_EQ(R()->res_z, c.slices);
    EXPECT_EQ(R()->res_t, c.frames);
    ASSERT_NE(R()->ima_offset_vect, nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(R()->ima_offset_vect[k], 1000 + 100 * k);
    const auto& nm = R()->g4.nm;
    if (c.type != nullptr && std::strcmp(c.type, "DYNAMIC") == 0) {
      ASSERT_NE(nm.time_slice_vector, nullptr);
      // The vector entries count from 1, as the NM frame vectors of DICOM do, so the third frame
      // holds 3.
      EXPECT_EQ(nm.time_slice_vector[0], 1);
      EXPECT_EQ(nm.time_slice_vector[2], 3);
      EXPECT_EQ(nm.nb_time_slices, 3);
      EXPECT_EQ(nm.nb_phases, 1);
    }
    if (c.type != nullptr && std::strcmp(c.type, "STATIC") == 0) {
      ASSERT_NE(nm.detector_vector, nullptr);
      // Static frames are numbered through the detector vector, so three frames give three
      // detectors.
      EXPECT_EQ(nm.detector_vector[2], 3);
      EXPECT_EQ(nm.nb_detectors, 3);
    }
    // Copying the record exercises the vectors that grew frame by frame, for each kind of
    // acquisition.
    EXPECT_NE(Copy_First(), nullptr);
  }
}

// Repeated elements add up instead of replacing each other: the two values of 250 sum to 500,
// while (7FE3,101E) appends one frame time per element.
TEST_F(Siemens, NMFrameTimesAndKind) {
  ASSERT_EQ(Run(Private_Parse_SIEMENS_MED, Ints(0x7FE3, 0x1017, DICOM_VR_SL, {250})), list_);
  ASSERT_EQ(Run(Private_Parse_SIEMENS_MED, Ints(0x7FE3, 0x1017, DICOM_VR_SL, {250})), list_);
  ASSERT_EQ(Run(Private_Parse_SIEMENS_MED, Ints(0x7FE3, 0x101E, DICOM_VR_SL, {100})), list_);
  ASSERT_EQ(Run(Private_Parse_SIEMENS_MED, Ints(0x7FE3, 0x101E, DICOM_VR_SL, {300})), list_);
  ASSERT_EQ(Run(Private_Parse_SIEMENS_MED, Text(0x0031, 0x1020, DICOM_VR_LO, "Transmission")), list_);
  EXPECT_FLOAT_EQ(R()->g1.temporal_resolution, 500.0f);
  ASSERT_EQ(R()->g1.nb_temporal_pos, 2);
  EXPECT_FLOAT_EQ(R()->g1.frame_time_vector[1], 300.0f);
  // The text is stored in capitals, whatever its spelling in the element.
  EXPECT_STREQ(R()->g4.nm.image_type_4, "TRANSMISSION");
}

// One label text can fill the study, series, acquisition or image number, chosen by its leading
// word.
TEST_F(Siemens, ImageLabelsFillMissingNumbers) {
  struct Case {
    const char* labels;
    int32_t image_before;
    int32_t study, series, acquisition, image;
  };
  // "SER 12-3" gives study 12 and series 3, while "SCAN 5" gives study 5. In "STU/IMA 4/17" the
  // number after the slash becomes the image number, and the 4 reaches none of the four numbers.
  // Labels without digits leave zeros.
  const Case cases[] = {
      {"IMAGE 7", 9, 0, 0, 0, 9},      // a lower label keeps the image number
      {"IMAGE 12", 9, 0, 0, 9, 12},    // a higher one moves the old to the acquisition
      {"IMAGE", 9, 0, 0, 0, 9},        // too short to hold a number
      {"SCAN 5", 0, 5, 0, 0, 0},
      {"SER 12-3", 0, 12, 3, 0, 0},
      {"SER", 0, 0, 0, 0, 0},
      {"STU/IMA", 0, 0, 0, 0, 0},
      {"STU/IMA 4/17", 0, 0, 0, 0, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels);
    // Clears what the previous label stored, then sets the starting image number; the other way
    // round the reset would wipe it.
    R()->g1 = {};
    R()->g1.image_num = c.image_before;
    ASSERT_EQ(Run(Private_Parse_SIEMENS_CM_VA0, Text(0x0051, 0x1010, DICOM_VR_LO, c.labels)), list_);
    EXPECT_EQ(R()->g1.study_num, c.study);
    EXPECT_EQ(R()->g1.series_num, c.series);
    EXPECT_EQ(R()->g1.acquisition_num, c.acquisition);
    EXPECT_EQ(R()->g1.image_num, c.image);
  }
}

// The SIENET element alone sets format, compression and pixel size. The ISI creator adds the
// warning that such images cannot be read and marks its element as taken.
TEST_F(Siemens, SienetMarksTheFormatAndWarns) {
  ASSERT_EQ(Run(Private_Parse_SIENET, Text(0x0099, 0x1001, DICOM_VR_LO, "SIENET")), list_);
  EXPECT_EQ(R()->format, Image_Format_Id::Sienet);
  EXPECT_EQ(R()->g2.compression, 1);
  EXPECT_EQ(R()->g2.pix_size, 16);
  EXPECT_TRUE(sink_.contains(Level_Report, "(0099,1001): SIENET "));
  DICOM_List* isi = Text(0x0009, 0x1001, DICOM_VR_LO, "x");
  ASSERT_EQ(Run(Private_Parse_ISI, isi), list_);
  EXPECT_TRUE(sink_.contains(Level_Warning, "At this time, the SIENET images can not be read!"));
  EXPECT_NE(isi->flag & DICOM_Flag_Taken, 0);
}

// The old SOMATOM PLUS header kept in (7003,1010): decoded for a SOMATOM
// PLUS model or a SOMATOM HIQ station, and only when the value holds the
// whole 4096-byte block (a shorter value is not read past its end).
TEST_F(Siemens, SomatomPlusHeaderInItsPrivateValue) {
  std::string block(4096, '\0');
  // The series number 9 as a little-endian 32-bit value. The length 4 is passed because the text
  // contains zero bytes, at which a plain literal would end.
  block.replace(0x618, 4, std::string("\x09\0\0\0", 4));
  block.replace(0xC00, 14, "SOMATOM PLUS S");
  struct Case {
    const char *model, *station;
    std::size_t bytes;
    bool decoded;
  };
  // Either the model or the station is enough for decoding. The third case is one byte short, the
  // fourth has the full size but neither name fits.
  const Case cases[] = {{"SOMATOM PLUS", nullptr, 4096, true},
                        {nullptr, "SOMATOM HIQ", 4096, true},
                        {"SOMATOM PLUS", nullptr, 4095, false},
                        {"SOMATOM AR", "SOMATOM", 4096, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + (c.model != nullptr ? c.model : "") + (c.station ? c.station : ""));
    Kest_Image_Header_Free(nullptr, list_[0]);
    list_[0] = Kest_Image_Header_New(nullptr);
    if (c.model != nullptr) R()->g4.model = strdup(c.model);
    if (c.station != nullptr) R()->g4.station = strdup(c.station);
    // Without this the warning of the 4095-byte case would still be found in the case after it.
    sink_.clear();
    ASSERT_EQ(Run(Private_Parse_SIEMENS_MED, Raw(0x7003, 0x1010, DICOM_VR_OB, block.substr(0, c.bytes))), list_);
    EXPECT_EQ(R()->g1.series_num, c.decoded ? 9 : 0);
    EXPECT_EQ(R()->g2.pix_size, c.decoded ? 12 : 0);
    // The literals are split after \x01 because a hex escape takes in all hex digits that follow,
    // here those of the number. The warning must appear for the short value and be absent
    // otherwise, including for the scanner that does not match.
    EXPECT_EQ(sink_.contains(Level_Warning, "SOMATOM PLUS header of \x01" "4095\x02 bytes (\x01" "4096"),
              c.bytes < 4096);
  }
}

// --- real headers ------------------------------------------------------------

std::string Private_Siemens_Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The files of a folder that contain `marker`.
std::vector<std::string> Files_With(const std::string& folder, const std::string& marker) {
  std::vector<std::string> found;
  std::error_code ec;
  // With ec a folder that cannot be opened yields an empty result instead of an exception. The
  // order of the files is unspecified.
  for (const auto& f : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (!f.is_regular_file()) continue;
    if (Private_Siemens_Slurp(f.path().string()).find(marker) != std::string::npos) found.push_back(f.path().string());
  }
  return found;
}

// nibabel's parameter headers (bare, and inside its Siemens DICOM files):
// every header with the magic walks to its end; "SV10" followed by other
// bytes (a converter's variant) is not taken for one.
TEST_F(Siemens, NibabelParameterHeadersWalkCompletely) {
  VORLAN_SAMPLE(sample, "python3-nibabel", "nicom/tests/data/csa2_b0.bin");
  const std::string folder = std::filesystem::path(sample).parent_path().string();
  const std::string magic("SV10\x04\x03\x02\x01", 8);
  int headers = 0;
  for (const std::string& path : Files_With(folder, "SV10")) {
    SCOPED_TRACE(path);
    const std::string bytes = Private_Siemens_Slurp(path);
    // Each "SV10" in the file starts a header that runs at most to the end.
    for (std::size_t at = bytes.find("SV10"); at != std::string::npos; at = bytes.find("SV10", at + 4)) {
      // The value runs on to the end of the file, so the walk must stop by the header's own tag
      // count and not be misled by what follows.
      const std::string value = bytes.substr(at);
      int tags = 0;
      const Csa_Walk_Result r = Csa_Header_Walk(reinterpret_cast<const uint8_t*>(value.data()), value.size(),
                                                [&tags](const Csa_Tag&) { ++tags; });
      // The four letters alone may also turn up in other data; all eight bytes are needed before a
      // complete walk is expected.
      if (value.compare(0, 8, magic) != 0) {
        EXPECT_EQ(r, Csa_Not_Header);
        continue;
      }
      EXPECT_EQ(r, Csa_Complete);
      EXPECT_GE(tags, 1);
      ++headers;
    }
  }
  // Guards against a test that passes because the search found nothing to walk.
  EXPECT_GE(headers, 5);
  const std::string b1000 = Private_Siemens_Slurp(folder + "/csa2_b1000.bin");
  // This start value tells a missing tag apart from one with an empty value.
  std::string b_value = "(none)";
  (void)Csa_Header_Walk(reinterpret_cast<const uint8_t*>(b1000.data()), b1000.size(), [&](const Csa_Tag& t) {
    if (std::strcmp(t.name, "B_value") == 0) b_value = t.value[0];
  });
  EXPECT_EQ(b_value, "1000") << "the diffusion weighting, its padding stripped";
}

// pydicom's test files that carry the creator (none in some versions):
// decoded through the parser without an error.
TEST_F(Siemens, PydicomParameterHeadersDecodeWithoutError) {
  VORLAN_SAMPLE(sample, "python3-pydicom", "test_files/CT_small.dcm");
  // Two levels up from the sample, so the search also covers the folders beside test_files.
  const std::string folder = std::filesystem::path(sample).parent_path().parent_path().string();
  const std::vector<std::string> files = Files_With(folder, "SIEMENS CSA HEADER");
  if (files.empty()) GTEST_SKIP() << "no pydicom sample file carries the creator";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string bytes = Private_Siemens_Slurp(path);
    for (std::size_t at = bytes.find("SV10"); at != std::string::npos; at = bytes.find("SV10", at + 4)) {
      // Cleared before each header, so an error is reported for the header that caused it.
      sink_.clear();
      const std::string value = bytes.substr(at);
      DICOM_List* e = Raw(0x0029, 0x1010, DICOM_VR_OB, value);
      ASSERT_EQ(Run(Private_Parse_SIEMENS_CSA_HEADER, e), list_);
      EXPECT_FALSE(sink_.contains(Level_Error, ""));
    }
  }
}

}  // namespace
