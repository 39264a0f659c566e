/*
 * Builds small files of five kinds whose headers are mostly readable text, RAW, tar, Siemens RDA,
 * Siemens SPF and Philips QLAB, and appends them with their expected results to the caller's
 * table. A row function per kind writes the header as a string, joins binary samples to it, and
 * states the geometry, the message or the record checks that reading must give. Sample values
 * follow from their index, so the checks can name them. Pixel offsets in the RAW and QLAB rows are
 * taken from the finished header's size, so editing a header moves them along; the SPF header is
 * padded to a fixed offset instead.
 */
#include "fixtures_text_headers.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "imgconv/core/image_names.h"
#include "support/dicomlib/values.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

namespace {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

// Consecutive samples from `first`, two bytes each: Shorts(24, -5) gives -5 to 18, enough for a 4
// x 3 x 2 volume.
std::string Shorts(int n, int first) {
  Byte_Writer w(Order::Little);
  for (int i = 0; i < n; ++i) w.i16(static_cast<int16_t>(first + i));
  return w.str();
}

// ---------------------------------------------------------------------------
// Raw images with a text header.

// A header whose last line gives the offset of the pixels right after it
// (four digits, so the header's length does not depend on it).
std::string Raw_Header(const std::string& lines) {
  const std::string head = lines + "file_offset:";
  char offset[8];
  // The 6 is the four digits plus the newline and form feed: a head of 80 characters gets 0086,
  // and 80 + 6 is where the pixels start. The sum holds up to 9999; a fifth digit would shift the
  // pixels by one.
  std::snprintf(offset, sizeof offset, "%04zu", head.size() + 6);
  return head + offset + "\n\f";
}

// Detection reads 80 bytes: short headers open with this comment line.
const std::string Raw_Comment = "# RAW_DATA header of the raw readers' fixture table, long enough to be detected\n";

void Raw_Rows(std::vector<Fixture>* t) {
  // The lines mix blanks, commas, semicolons and both line endings between the keys, and the
  // quotes keep the blank in the hospital name. The unknown key `colour` only brings a message;
  // the image is still read.
  const std::string header = Raw_Header(
      "#  Vorlan raw export  \n"
      "magic:RAW_DATA image_type:mr\r\n"
      "x:4,y:3;z:2 pixel_store:16 pixel_size:12 pixel_sign:1\n"
      "hospital:\"St Elsewhere\" patient_name:\"Doe^John\" patient_sex:Unknown Patient_Age:45Y\n"
      "inc_x:0.5 inc_y:0.5 epais:2 dir_h_x:1 dir_v_y:-1 slice_orientation:Coronal\n"
      "float_scale:2 float_offset:10 pixel_scale:3 pixel_offset:1 ; colour:blue\n");
  const unsigned offset = static_cast<unsigned>(header.size());
  t->push_back({"scan.raw", "raw text header: quoted values, comments, the rescale pair folded, pixels after it",
                header + Shorts(24, -5), {}, F::Raw, {{4, 3, 2, 1, 16, 1, offset}},
                "unknown key word (colour) in RAW header", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "St Elsewhere");
                  // The first # line becomes a comment with the blanks on both sides trimmed, and
                  // no second one may appear.
                  EXPECT_EQ(Text_Of(r->g3.comments[0]), "Vorlan raw export");
                  EXPECT_EQ(r->g3.comments[1], nullptr);
                  // A sex of Unknown is kept as O.
                  EXPECT_EQ(r->g3.patient_sex, 'O');
                  EXPECT_EQ(r->g3.patient_age_years, 45);
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("MR"));
                  EXPECT_EQ(r->g2.pix_size, 12);
                  // The two scalings are folded into one: 3 x (p / 2 + 10) + 1 = 1.5 p + 31.
                  // Swapping their order would give another intercept.
                  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, 31.0f);
                  EXPECT_FLOAT_EQ(r->g2.rescale_slope, 1.5f);
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 2.0f);
                  EXPECT_EQ(r->flags & 0x7u, 0x7u);
                  ASSERT_NE(r->data, nullptr);
                }});

  // The pixels in a file beside the header: a header read from memory
  // cannot name it.
  const std::string named = Raw_Header("# RAW_DATA without its magic key\nx:2 y:2 pixel_size:8 file_name:pixels.dat\n");
  // The offset in the header counts from the start of the pixel file, so that file opens with a
  // copy of the header as filler before its four pixels, 2 x 2 of 8 bits.
  t->push_back({"named.rhd", "raw text header naming its pixel file beside it", named,
                {{"pixels.dat", named + std::string(4, '\x07')}}, F::Raw,
                {{2, 2, 1, 1, 8, 0, static_cast<unsigned>(named.size())}}, "", false,
                [](Kest_Image** l, bool) {
                  const std::string data = Text_Of(l[0]->file_data);
                  // Only the last 11 characters are compared, as the folder in front depends on
                  // where the test writes its files.
                  EXPECT_EQ(data.substr(data.size() - 11), "/pixels.dat");
                }});

  // A parent folder, an absolute path and even a subfolder are refused: the pixel file must lie
  // right beside the header.
  const std::pair<const char*, const char*> escapes[] = {
      {"escape_up.rhd", "../secret.dat"}, {"escape_root.rhd", "/etc/passwd"}, {"escape_sub.rhd", "sub/pixels.dat"}};
  for (const auto& [file, name] : escapes)
    t->push_back({file,
                  "raw text header naming a pixel file elsewhere than beside it is refused",
                  Raw_Header(Raw_Comment + "x:2 y:2 pixel_size:8 file_name:" + std::string(name) + "\n"), {}, F::Raw,
                  {}, std::string("Data file outside the header's folder refused (\x01") + name, false});

  // The quote before St is never closed. Raw_Comment carries the text past the 80 bytes of
  // detection, so that the failure comes from the header reader.
  t->push_back({"quotes.raw", "raw text header with an odd number of quotes",
                Raw_Comment + "magic:RAW_DATA x:2 y:2 pixel_size:8 hospital:\"St Elsewhere\n", {}, F::Raw, {},
                "bad number of quotes (hospital:\"St Elsewhere) in RAW header!"});
  t->push_back({"magic.raw", "raw text header with another magic",
                Raw_Comment + "magic:RAW_TEXT x:2 y:2 pixel_size:8\n\f", {}, F::Raw, {},
                "bad magic (RAW_TEXT) in RAW header"});
  // x and y are given, so the missing pixel size alone causes the message.
  t->push_back({"no_type.raw", "raw text header without a pixel size",
                Raw_Comment + "magic:RAW_DATA x:2 y:2\n\f", {}, F::Raw, {}, "missing X, Y or TYPE in RAW header"});
  // This needs no Raw_Comment, as the long line itself passes 80 bytes.
  t->push_back({"wide.raw", "raw text header with a line over 509 characters",
                "magic:RAW_DATA x:2 y:2 pixel_size:8 " + std::string(600, 'w') + "\n\f", {}, F::Raw, {},
                "line too long in header"});
}

// ---------------------------------------------------------------------------
// Tar archives: one header block; the members are not read.

std::string Tar_Block(const std::string& name) {
  // The fields follow the tar header in order, their numbers in octal: the member size 10 means 8
  // bytes. The six fields up to the checksum take 100 + 3 x 8 + 2 x 12 = 148 bytes. The checksum
  // is first left as eight blanks, because tar defines the sum with blanks in that place.
  Byte_Writer w(Order::Little);
  w.text(name, 100).text("0000644", 8).text("0001750", 8).text("0001750", 8).text("00000000010", 12);
  w.text("14000000000", 12).text("        ", 8).u8('0').text("", 100).text("ustar  ", 8);
  w.text("vorlan", 32).text("vorlan", 32).at(512);
  std::string block = w.str();
  unsigned sum = 0;
  // The bytes are added as unsigned, so one above 0x7F could not lower the sum. At most 512 x 255
  // = 130560, it fits in six octal digits.
  for (unsigned char c : block) sum += c;
  char field[8];
  std::snprintf(field, sizeof field, "%06o", sum);
  // Writes six digits and the zero byte over the first seven blanks; the eighth blank stays, as
  // tar has it.
  block.replace(148, 7, field, 7);
  return block;
}

void Tar_Rows(std::vector<Fixture>* t) {
  // The 8 member bytes fill one 512-byte record, and two zero blocks end the archive. The literals
  // are split after \x01 because a hex escape takes in the digits behind it: \x010 would be a
  // single character.
  t->push_back({"series.tar", "tar archive: the block is read, the record has no image",
                Tar_Block("scan.dcm") + std::string(512, '\x11') + std::string(1024, '\0'), {}, F::Tar, {},
                "Invalid image resolution (x:\x01" "0\x02,y:\x01" "0\x02,z:\x01" "1\x02,t:\x01" "1\x02)"});
}

// ---------------------------------------------------------------------------
// Siemens RDA spectroscopy: key lines between the markers, complex doubles.

std::string Rda(const std::string& lines, int points) {
  // A point is a real and an imaginary double, 16 bytes in all. `points` need not agree with the
  // VectorSize in `lines`: huge.rda has 2 points, 32 bytes, against 1000000 x 16 claimed.
  Byte_Writer w(Order::Little);
  for (int k = 0; k < points; ++k) w.f64(1.5 * k).f64(-0.25 * k);
  return ">>> Begin of header <<<\r\n" + lines + ">>> End of header <<<\r\n" + w.str();
}

void Rda_Rows(std::vector<Fixture>* t) {
  const std::string lines =
      "PatientName: Doe^Jane\r\n"
      "PatientID: RDA-7\r\n"
      "PatientSex: F\r\n"
      "PatientAge: 035Y\r\n"
      "PatientPosition: FFP\r\n"
      "StudyDate: 20201231\r\n"
      "SeriesDescription: svs_se_30\r\n"
      "TR: 2000\r\n"
      "DwellTime: 833\r\n"
      "MRFrequency: 123.25\r\n"
      "Nucleus: 1H\r\n"
      "VectorSize: 4\r\n"
      "CSIMatrixSize[0]: 1\r\n"
      "CSIMatrixSize[1]: 2\r\n"
      "SliceThickness: 20\r\n"
      "PixelSpacing3D: 15\r\n"
      "HammingFilter: Off\r\n";
  // VectorSize 4 matches the four points written. The zero width, height and bits stand for a
  // record that holds a spectrum only.
  t->push_back({"svs.rda", "Siemens RDA: one spectrum, a record without an image", Rda(lines, 4), {},
                F::Spectro_Text, {{0, 0, 1, 1, 0, 0, 0}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Image_Format_Number(r->format), 0x1000 | Image_Format_Number(F::Spectro_Text));
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "RDA-7");
                  EXPECT_EQ(r->g3.patient_sex, 'F');
                  EXPECT_EQ(r->g3.patient_age_years, 35);
                  EXPECT_EQ(r->g3.patient_entry, 32);
                  EXPECT_EQ(r->g3.patient_posture, 2);
                  EXPECT_EQ(Get_Kest_Date(&r->g1.study_date), 20201231);
                  EXPECT_EQ(Text_Of(r->g4.spectro.name), "svs_se_30");
                  // No header line names the maker; the reader supplies it.
                  EXPECT_EQ(Text_Of(r->g4.manufacturer), "SIEMENS");
                  EXPECT_FLOAT_EQ(r->g4.mr.TR, 2000.0f);
                  // DwellTime 833 is divided by 1000.
                  EXPECT_FLOAT_EQ(r->g4.spectro.dwell_time, 0.833f);
                  EXPECT_FLOAT_EQ(r->g4.spectro.frequency, 123.25f);
                  // The sizes are stored from the far end: CSIMatrixSize[0] in matrix[3], [1] in
                  // matrix[2].
                  EXPECT_EQ(r->g4.spectro.matrix[3], 1);
                  EXPECT_EQ(r->g4.spectro.matrix[2], 2);
                  // PixelSpacing3D 15 wins over SliceThickness 20.
                  EXPECT_FLOAT_EQ(r->g4.spectro.thickness, 15.0f);
                  // This assertion and the one on nb_points leave the check early, before data[0]
                  // or its arrays are indexed.
                  ASSERT_EQ(r->g4.spectro.nb_data, 1);
                  const Spectro_Data& d = r->g4.spectro.data[0];
                  EXPECT_EQ(d.kind, 256);
                  ASSERT_EQ(d.nb_points, 4u);
                  // x is the point's index, y the real part 1.5 x 3, and i the imaginary part
                  // -0.25 x 2.
                  EXPECT_FLOAT_EQ(d.x[3], 3.0f);
                  EXPECT_FLOAT_EQ(d.y[3], 4.5f);
                  EXPECT_FLOAT_EQ(d.i[2], -0.5f);
                  EXPECT_EQ(Text_Of(d.title_y), "Amplitude");
                }});
  // A count of points far beyond the file is refused before anything is
  // allocated for it.
  t->push_back({"huge.rda", "Siemens RDA whose VectorSize passes the end of the file",
                Rda("VectorSize: 1000000\r\n", 2), {}, F::Spectro_Text, {},
                "End of File while reading: (32 /vs/ 16000000) ({input})"});
  // The key with its blank takes 11 characters, and 249 more make the 260.
  t->push_back({"wide.rda", "Siemens RDA with a header line of 260 characters",
                Rda("PatientID: " + std::string(249, 'x') + "\r\n", 1), {}, F::Spectro_Text, {},
                "line too long in header"});
}

// ---------------------------------------------------------------------------
// Siemens SPF volumes: "key value" lines up to an empty line.

void Spf_Rows(std::vector<Fixture>* t) {
  // The empty line ends the header, so the volumeWidth 9 behind it must not replace the 4.
  std::string header =
      "3DVolume {\n"
      "  lastName \"Doe\"\n"
      "  firstName \"Jane\"\n"
      "  middleName \"Q\"\n"
      "  ID \"SPF-3\"\n"
      "  birthMonth 7\n"
      "  birthDay 4\n"
      "  birthYear 1950\n"
      "  admittingDiagnosis \"\"\n"
      "  volumeWidth      4\n"
      "  volumeHeight 3\n"
      "  volumeDepth 2\n"
      "  voxelWidth 0.25\n"
      "  data 200\n"
      "\n"
      "  volumeWidth 9\n"
      "}\n";
  // The header says `data 200`, read as hexadecimal: 0x200 = 512. Blanks fill the gap up to there.
  // resize would also cut a longer header, so the text must stay under 512 characters.
  header.resize(0x200, ' ');
  // No key gives the voxel size: 24 bytes for 4 x 3 x 2 = 24 voxels make 8 bits each.
  t->push_back({"volume.spf", "Siemens SPF volume: voxels at the hexadecimal offset, bytes from the file's size",
                header + std::string(24, '\x21'), {}, F::Volume_Text, {{4, 3, 2, 1, 8, 0, 0x200}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "SPF-3");
                  // An empty quoted value leaves the field null instead of an empty string.
                  EXPECT_EQ(r->g3.diagnostic, nullptr);
                  EXPECT_EQ(Get_Kest_Date(&r->g3.patient_birth_date), 19500704);
                  EXPECT_STREQ(Name_2_Str_Old(&r->g3.patient_name), "Doe^Jane^Q");
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.25f);
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("US"));
                  EXPECT_EQ(Text_Of(r->g4.manufacturer), "SIEMENS");
                }});
  t->push_back({"wide.spf", "Siemens SPF with a line of 1024 characters",
                "3DVolume {\n  ID " + std::string(1021, 'x') + "\n\n", {}, F::Volume_Text, {},
                "line too long in header"});
}

// ---------------------------------------------------------------------------
// Philips QLAB volumes: key=value words up to a form feed.

void Qlab_Rows(std::vector<Fixture>* t) {
  // Keys are matched in any case, and SHORTS means signed 16-bit samples. `dim4 = 5`, with blanks
  // around the sign, leaves the fourth size at 1. The form feed is the last header byte, so
  // header.size() is the offset of the samples.
  const std::string header =
      "# AVS field file\n"
      "DIM1=4 dim2=3,dim3=2;data=SHORTS scale1=0.5 # x\n"
      "scale3=2 veclen=1\n"
      "dim4 = 5\n"
      "\f";
  // veclen is reported as unknown, yet the volume is still read.
  t->push_back({"volume.fld", "Philips QLAB volume: any case, comments, samples after the form feed",
                header + Shorts(24, 100), {}, F::Avs_Field,
                {{4, 3, 2, 1, 16, 1, static_cast<unsigned>(header.size())}},
                "unknown key word (\x01veclen\x02) in  QLAB header", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.5f);
                  EXPECT_FLOAT_EQ(r->g1.dim.z, 2.0f);
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("US"));
                  ASSERT_NE(r->data, nullptr);
                }});
  // Both sizes are present, so the missing data key is what fails.
  t->push_back({"untyped.fld", "Philips QLAB volume without a data key", "# AVS field file of the QLAB fixtures, long enough to be detected\ndim1=4 dim2=4\n\f",
                {}, F::Avs_Field, {}, "missing X, Y or TYPE in QLAB header"});
  t->push_back({"wide.fld", "Philips QLAB header of 300 characters on one line",
                "# AVS field file\ndim1=4 " + std::string(300, 'q') + "\n\f", {}, F::Avs_Field, {},
                "line too long in header"});
}

}  // namespace

// Rows are added behind those already in the table, which must not be null.
void Text_Header_Rows(std::vector<Fixture>* t) {
  Raw_Rows(t);
  Tar_Rows(t);
  Rda_Rows(t);
  Spf_Rows(t);
  Qlab_Rows(t);
}

}  // namespace vendor_fixtures
