// The SMIS reader's steps beyond the fixture table: the words of a line,
// the image codes of the header and the parameter keys, each on a fresh
// record.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Drives the SMIS steps one at a time, without a file: the word splitter, then the binary header
// decoder (2a) and the text parameter decoder (2b). Both decoders fill a Kest_Image passed to
// them, and the tests look at its fields afterwards. Each decoder case gets its own record from
// this struct, so a value left by one case can't satisfy the next.
struct Smis_Record {
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  // The struct owns its record and frees it at the end of the scope. Pass it by reference: a copy
  // would hold the same pointer and free it a second time.
  ~Smis_Record() { Kest_Image_Header_Free(nullptr, r); }
};

// Blanks and commas both separate words, and a run of them makes no empty word. Quotes shield the
// separators inside them and stay in the word. At most ten words come back, so 10 and 11 are
// dropped after ":K", and a word is cut to 49 characters.
TEST(Smis_Reader, LinesSplitIntoWords) {
  const struct {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {":VAR TE, 30", {":VAR", "TE", "30"}},
      {"  :A ,, b  ", {":A", "b"}},
      {":PA_NAME \"SMITH, ANNA\" x", {":PA_NAME", "\"SMITH, ANNA\"", "x"}},
      {"", {}},
      {":K 1 2 3 4 5 6 7 8 9 10 11", {":K", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {":K " + std::string(60, 'w'), {":K", std::string(49, 'w')}},
  };
  for (const auto& c : cases) EXPECT_EQ(SMIS_Split_Words(c.line), c.words) << c.line;
}

TEST(Smis_Reader, ImageCodesGiveThePixelKind) {
  const struct {
    int16_t code;
    int8_t bits;
    int store, size, sign, high, type, config;
  } cases[] = {
      {0, 12, 8, 8, 0, 7, 0, 0},      {1, 12, 8, 8, 1, 7, 0, 0},
      {2, 12, 16, 12, 0, 11, 0, 0},   {3, 10, 16, 10, 0, 9, 0, 0},
      {3, 40, 16, 16, 0, 15, 0, 0},   // more bits than allocated: the whole word
      {4, 12, 32, 32, 1, 31, 0, 0},   {5, 12, 32, 32, 0, 0, Image_Data_Float, 1},
      {6, 12, 64, 64, 0, 0, Image_Data_Double, 1},
      {9, 12, 0, 0, 0, 0, 0, 0},      // unknown: left as it was
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    testkit::Byte_Writer w(testkit::Order::Little);
    // Little-endian layout: the sizes are 32-bit from byte 0, the image code is 16-bit at byte 18
    // and the bit count is one byte at 109.
    w.i32(64).i32(32).i32(3).at(18).i16(c.code).at(109).u8(static_cast<uint8_t>(c.bits)).at(256);
    Smis_Record rec;
    Kest_Image* r = rec.r;
    // Cleared so that the unknown code 9, which sets none of these, can be checked against 0.
    r->g2.pix_store = r->g2.pix_size = r->g2.pix_high_bit = 0;
    EXPECT_EQ(SMIS_Read_Header_2a(nullptr, reinterpret_cast<const uint8_t*>(w.str().data()), r), 1);
    EXPECT_EQ(r->res_x, 64);
    EXPECT_EQ(r->res_z, 3);
    EXPECT_EQ(r->g2.pix_store, c.store);
    // The stated bit count narrows the 16-bit codes: 10 bits give size 10 and high bit 9, while 40
    // falls back to 16 and 15. Code 4 keeps its 32 bits although the header says 12.
    EXPECT_EQ(r->g2.pix_size, c.size);
    EXPECT_EQ(r->g2.pix_signed, c.sign);
    EXPECT_EQ(r->g2.pix_high_bit, c.high);
    EXPECT_EQ(r->g2.pix_type, c.type);
    EXPECT_EQ(r->g2.pix_config, c.config);
    // Expected for the unknown code as well.
    EXPECT_TRUE(r->flags & Image_Flag_Order_Trusted);
  }
}

// Lines end in CR, with or without LF. A text that doesn't start with a colon yields nothing, even
// from a valid key on its second line. SC_TECH wins over PPL in either order.
TEST(Smis_Reader, ParameterKeys) {
  const struct {
    const char* text;
    std::function<void(const Kest_Image*)> check;
  } cases[] = {
      {"no colon first\r:NO_VIEWS_2 64\r",
       [](const Kest_Image* r) { EXPECT_EQ(r->g4.mr.acquisition_type, nullptr); }},
      {":NO_VIEWS_2 1\r", [](const Kest_Image* r) { EXPECT_STREQ(r->g4.mr.acquisition_type, "2D"); }},
      {":NO_VIEWS_2 64\r", [](const Kest_Image* r) { EXPECT_STREQ(r->g4.mr.acquisition_type, "3D"); }},
      {":NO_SAMPLES 256\r\n:SAMPLE_PERIOD 20\r\n:NO_VIEWS 192\r",
       [](const Kest_Image* r) {
         // 10^8 / (20 × 256) = 19531.25, from the sample period and the number of samples.
         EXPECT_FLOAT_EQ(r->g4.mr.pixel_bandwidth, 19531.25f);
         EXPECT_EQ(r->g4.mr.matrix[1], 256u);
         EXPECT_EQ(r->g4.mr.matrix[2], 192u);
       }},
      {":NO_SAMPLES 256\r:SAMPLE_PERIOD 0\r",  // no period: no bandwidth, no phase steps: no matrix
       [](const Kest_Image* r) {
         EXPECT_FLOAT_EQ(r->g4.mr.pixel_bandwidth, 0.0f);
         EXPECT_EQ(r->g4.mr.matrix[0], 0u);
       }},
      {":NO_AVERAGES 1 4\r:IM_TOTAL_SLICES 12\r:EXPERIMENT_ARRAY 3\r:IM_SLICE 7\r:IM_EXPERIMENT \"2\"\r",
       [](const Kest_Image* r) {
         // The second number of the line is taken, not the first.
         EXPECT_FLOAT_EQ(r->g4.mr.nex, 4.0f);
         EXPECT_EQ(r->g1.nb_image_acquisition, 12);
         EXPECT_EQ(r->g1.nb_temporal_pos, 3);
         EXPECT_EQ(r->g1.image_num, 7);
         // The value is quoted in the text, so the quotes must go before it is converted.
         EXPECT_EQ(r->g1.temporal_pos, 2);
       }},
      {":PHASE_ORIENTATION 1\r:PHASE_ORIENTATION 0\r",  // the first one stays
       [](const Kest_Image* r) { EXPECT_STREQ(r->g4.mr.phase_encoding_dir, "ROW"); }},
      {":PPL /seq/fl3d.ppl\r:SC_TECH \"FLASH\"\r",
       [](const Kest_Image* r) { EXPECT_STREQ(r->g4.mr.pulse_seq, "FLASH"); }},
      {":SC_TECH \"FLASH\"\r:PPL /seq/fl3d.ppl\r",
       [](const Kest_Image* r) { EXPECT_STREQ(r->g4.mr.pulse_seq, "FLASH"); }},
      {":SLICE_THICKNESS mm, 3.5\r:IM_OFFSETS 1.5, -2, 30\r:VAR ALPHA, 15\r",
       [](const Kest_Image* r) {
         // The number is the third word here, after the unit, as it is for VAR after the
         // variable's name.
         EXPECT_FLOAT_EQ(r->g1.thick.z, 3.5f);
         EXPECT_FLOAT_EQ(r->g1.org.x, 1.5f);
         EXPECT_FLOAT_EQ(r->g1.org.z, 30.0f);
         EXPECT_FLOAT_EQ(r->g4.mr.flip_angle, 15.0f);
       }},
      {":IM_ORIENTATION 0, 0, 0\r",
       [](const Kest_Image* r) {
         // At zero angles the vertical axis is -y. Horizontal × vertical is then -z, yet the
         // normal is expected as +z, so it can't be checked as their plain cross product.
         EXPECT_EQ(r->g1.orient_h, Vector_4(1.0f, 0.0f, 0.0f, 0.0f));
         EXPECT_EQ(r->g1.orient_v, Vector_4(0.0f, -1.0f, 0.0f, 0.0f));
         EXPECT_EQ(r->g1.normal, Vector_4(0.0f, 0.0f, 1.0f, 0.0f));
         EXPECT_EQ(r->g1.flip, 2);
       }},
      {":IM_ORIENTATION 900, 0, 0\r",  // 90 degrees about x
       [](const Kest_Image* r) {
         EXPECT_NEAR(r->g1.orient_h.x, 1.0f, 1e-6);
         // Angles are in tenths of a degree, so 900 turns the vertical axis from y onto z. Only
         // its size is checked, not its direction, and with a tolerance because the cosine of 90
         // degrees doesn't come out as an exact zero.
         EXPECT_NEAR(std::abs(r->g1.orient_v.z), 1.0f, 1e-6);
         EXPECT_NEAR(r->g1.orient_v.y, 0.0f, 1e-6);
         EXPECT_EQ(r->flags & 3u, 3u);
       }},
      {":SY_NAME \"City Hospital\"\r:SY_ID \"MR1\"\r:EX_BODY \"knee\"\r:EX_NUM \"42\"\r:SC_NUM \"5\"\r"
       ":PA_WEIGHT \"71.5\"\r:IM_ECHO \"2\"\r:CA \"Contrast\"\r",
       [](const Kest_Image* r) {
         EXPECT_STREQ(r->g3.hospital_name, "City Hospital");
         EXPECT_STREQ(r->g4.station, "MR1");
         EXPECT_STREQ(r->g1.study_comment, "knee");
         EXPECT_EQ(r->g1.study_num, 42);
         EXPECT_EQ(r->g1.series_num, 5);
         EXPECT_FLOAT_EQ(r->g3.patient_weight, 71.5f);
         EXPECT_EQ(r->g4.mr.echo_num, 2);
         EXPECT_EQ(r->g4.contrast_kind, 1);
       }},
      {":EX_POSN \"Hd/RDc\"\r:EX_COIL \"Knee8\"\r",
       [](const Kest_Image* r) {
         // The value is split at the slash: "Hd" sets the entry and "RDc" the posture.
         EXPECT_EQ(r->g3.patient_entry, 16);
         EXPECT_EQ(r->g3.patient_posture, 4);
         EXPECT_STREQ(r->g4.mr.receiving_coil, "Knee8");
       }},
      {":EX_COIL \"\"\r:EX_POSN \"HeadFirstLongName/Supine\"\r",  // parts of 10 or more are cut to 9
       [](const Kest_Image* r) {
         // An empty quoted value leaves the pointer null instead of storing an empty string.
         EXPECT_EQ(r->g4.mr.receiving_coil, nullptr);
         // "HeadFirstLongName" is cut to "HeadFirst", which matches no known entry, so the field
         // stays 0.
         EXPECT_EQ(r->g3.patient_entry, 0);
         EXPECT_EQ(r->g3.patient_posture, 0);
       }},
      {":IM_PPROC \"Reg\"\r:SC_DURN \"1/30\"\r",
       [](const Kest_Image* r) {
         EXPECT_EQ(r->g4.mr.image_kind, 10);
         // Hours and minutes around the slash become seconds: 1 × 3600 + 30 × 60 = 5400.
         EXPECT_FLOAT_EQ(r->g4.scan_time, 5400.0f);
       }},
      {":IM_SLICE 3\r\n\r\n\r \r:IM_ECHO 2\r",  // blank lines change nothing
       [](const Kest_Image* r) {
         EXPECT_EQ(r->g1.image_num, 3);
         EXPECT_EQ(r->g4.mr.echo_num, 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Smis_Record rec;
    testkit::Capture_Sink sink;
    // The result is 1 even for the text that yields nothing, so only the check below tells whether
    // a key was read.
    EXPECT_EQ(SMIS_Read_Header_2b(nullptr, c.text, rec.r), 1);
    c.check(rec.r);
  }
}

// The age value is reported as it stands in the text, quotes included, and the header still
// succeeds.
TEST(Smis_Reader, AgeLineIsReported) {
  Smis_Record rec;
  testkit::Capture_Sink sink;
  EXPECT_EQ(SMIS_Read_Header_2b(nullptr, ":PA_AGE \"06/15/61\"\r", rec.r), 1);
  EXPECT_TRUE(sink.contains(Flag_Error_Report, "PA_AGE -> (\"06/15/61\")"));
}

}  // namespace
