// Varian FDF fixtures: the text header of typed statements, the form feed
// and NUL, then big-endian samples; a "procpar" beside them.
#include "fixtures_varian.h"

#include <gtest/gtest.h>

#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using F = Image_Format_Id;

// Builds Varian FDF files as strings, with the parameter text that lies beside them, and lists the
// records or messages they must give. Statements, the bytes after the form feed and the samples
// are passed separately, so a row can spoil one of them and keep the others valid. One procpar
// goes with all the rows, but its values are checked only for the 2D picture read from disk. Pixel
// offsets are counted back from the end of the file, so the header text can change without
// touching them.
std::string Varian_Fdf(const std::string& statements, const std::string& after, const std::string& pixels) {
  std::string header = "#!/usr/local/fdf/startup\n" + statements;
  // Detection wants a file of 512 bytes at least: a comment line fills up.
  if (header.size() < 600) header += "#" + std::string(600 - header.size(), '-') + "\n";
  return header + "\f" + after + pixels;
}

// Lengths are in centimetres here and in millimetres in the record: the span of 2.4 by 1.8 becomes
// a field of view of 24 by 18, and the 0.2 of the roi a thickness of 2. The row's check repeats
// these values.
std::string Varian_2D_Statements() {
  return "float  rank = 2;\n"
         "char  *spatial_rank = \"2dfov\";\n"
         "char  *storage = \"float\";\n"
         "float  bits = 32;\n"
         "float  matrix[] = {4, 3};\n"
         "char  *abscissa[] = {\"cm\", \"cm\"};\n"
         "float  span[] = {2.4, 1.8};\n"
         "float  origin[] = {-1.2,-0.9};\n"
         "char  *nucleus[] = {\"H1\",\"H1\"};   # the observed nucleus\n"
         "float  nucfreq[] = {399.8,399.8};\n"
         "float  location[] = {0.5,-0.25,1.0};\n"
         "float  roi[] = {2.4,1.8,0.2};\n"
         "float  orientation[] = {1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0};\n"
         "char  *sequence = \"sems\";\n"
         "char  *studyid = \"s_20070315_01\";\n"
         "char  *file = \"/export/home/vnmr1/data/anonymous.fid\";\n"
         "int    slice_no = 1;\n"
         "int    slices = 5;\n"
         "int    echoes = 2;\n"
         "int    echo_no = 1;\n"
         "float  TE = 10.5;\n"
         "float  TR = 500.0;\n"
         "float  TI = 0;\n"
         "int    display_order = 2;\n"
         "int    bigendian = 1;\n";
}

// The samples run from -1.0 to 11 / 2 - 1 = 4.5 in halves, which floats hold exactly. They take 48
// bytes, with the last one at byte 44.
std::string Varian_2D_Pixels() {
  testkit::Byte_Writer w(testkit::Order::Big);
  for (int i = 0; i < 12; ++i) w.f32(static_cast<float>(i) / 2.0f - 1.0f);
  return w.str();
}

// Each entry becomes a definition line, its values and an enumeration line. The values may hold
// line feeds of their own, so an entry can be longer than three lines.
std::string Varian_Procpar(const std::vector<Procpar_Entry>& entries) {
  std::string out;
  for (const Procpar_Entry& e : entries) out += e.definition + "\n" + e.values + "\n" + e.enumeration + "\n";
  return out;
}

// The comment entry announces three values and spreads them over two lines, so a reader that takes
// one line per entry would lose its place before scantime.
std::string Varian_Table_Procpar() {
  return Varian_Procpar({
      {"console 2 2 0 0 0 2 1 8 1 64", "1 \"inova\"", "0"},
      {"orient 2 2 0 0 0 2 1 8 1 64", "1 \"trans\"", "0"},
      {"gender 2 2 0 0 0 2 1 8 1 64", "1 \"male\"", "0"},
      {"weight 1 1 1e+09 0 0 2 1 8 1 64", "1 72500", "0"},
      {"position1 2 2 0 0 0 2 1 8 1 64", "1 \"head first\"", "0"},
      {"position2 2 2 0 0 0 2 1 8 1 64", "1 \"supine\"", "0"},
      {"comment 2 2 0 0 0 2 1 8 1 64", "3 \"first comment\" \"second\"\n\"third\"", "0"},
      {"scantime 2 2 0 0 0 2 1 8 1 64", "1 \"2m:30s\"", "0"},
  });
}

void Varian_Rows(std::vector<Fixture>* t) {
  const std::string procpar = Varian_Table_Procpar();
  // Line feeds and blanks between the form feed and the NUL belong to the
  // header: the pixels start right after the NUL.
  const std::string image = Varian_Fdf(Varian_2D_Statements(), "\n \n", std::string(1, '\0') + Varian_2D_Pixels());
  // The twelve 4-byte samples end the file, so they start 48 bytes before its end.
  const unsigned image_at = static_cast<unsigned>(image.size() - 48);
  t->push_back({"image0001.fdf", "Varian 2D floats, big-endian, with its procpar",
                image, {{"procpar", procpar}}, F::Varian, {{4, 3, 1, 1, 32, 1, image_at}}, "", true,
                [](Kest_Image** l, bool from_memory) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.compression, 0);
                  EXPECT_EQ(r->g2.pix_config, 1);
                  ASSERT_NE(r->data, nullptr);
                  // Floats keep the file's byte order; the record's flag decodes them.
                  const auto* px = static_cast<const uint8_t*>(r->data);
                  EXPECT_EQ(r->g2.pix_swap, 1);
                  EXPECT_FLOAT_EQ(Get_Float(r->g2.pix_swap, px), -1.0f);
                  // Byte 44 is the twelfth and last float.
                  EXPECT_FLOAT_EQ(Get_Float(r->g2.pix_swap, px + 44), 4.5f);
                  EXPECT_FLOAT_EQ(r->g1.fov.x, 24.0f);
                  EXPECT_FLOAT_EQ(r->g1.fov.y, 18.0f);
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 2.0f);
                  EXPECT_FLOAT_EQ(r->g4.mr.TE, 10.5f);
                  EXPECT_FLOAT_EQ(r->g4.mr.TR, 500.0f);
                  EXPECT_NEAR(r->g4.mr.frequency, 399.8f, 1e-3);
                  EXPECT_STREQ(r->g4.mr.imaging_nucleus, "H1");
                  EXPECT_STREQ(r->g4.mr.pulse_seq, "sems");
                  EXPECT_STREQ(r->g1.study_ID, "s_20070315_01");
                  EXPECT_STREQ(r->g4.manufacturer, "Varian");
                  EXPECT_EQ(r->g1.image_num, 3);
                  EXPECT_EQ(r->g1.nb_image_acquisition, 5);
                  EXPECT_EQ(r->g4.mr.echo_train, 2);
                  // The first pixel: the location (the slice centre, in cm)
                  // less half the plane along the rows and the columns.
                  EXPECT_FLOAT_EQ(r->g1.orient_h.x, 1.0f);
                  EXPECT_FLOAT_EQ(r->g1.orient_v.y, -1.0f);
                  // The location of 0.5, -0.25, 1.0 cm is 5, -2.5, 10 mm, and becomes 5, 2.5, -10
                  // as y and z change sign. Going back half of 24 along the rows gives x = 5 - 12
                  // = -7; going back half of 18 along a column direction of -1 gives y = 2.5 + 9 =
                  // 11.5.
                  EXPECT_FLOAT_EQ(r->g1.org.x, -7.0f);
                  EXPECT_FLOAT_EQ(r->g1.org.y, 11.5f);
                  EXPECT_FLOAT_EQ(r->g1.org.z, -10.0f);
                  // The name comes from the "file" statement: the last part of its path, without
                  // ".fid".
                  EXPECT_EQ(Text_Of(Name_2_Str(&r->g3.patient_name)), "anonymous");
                  if (from_memory) {
                    EXPECT_EQ(r->g4.model, nullptr);  // a stream has no parameter files
                    return;
                  }
                  EXPECT_STREQ(r->g4.model, "inova");
                  EXPECT_EQ(r->image_type, 1);
                  EXPECT_EQ(r->g3.patient_sex, 'M');
                  // The procpar holds 72500, a thousand times the weight in the record.
                  EXPECT_FLOAT_EQ(r->g3.patient_weight, 72.5f);
                  EXPECT_EQ(r->g3.patient_entry, 16);
                  EXPECT_EQ(r->g3.patient_posture, 1);
                  EXPECT_STREQ(r->g3.comments[0], "first comment");
                  // "2m:30s" is 2 * 60 + 30 = 150 seconds.
                  EXPECT_FLOAT_EQ(r->g4.scan_time, 150.0f);
                }});

  // A volume: 2 planes, each stored as 2 runs of 3 samples, both reversed.
  testkit::Byte_Writer volume(testkit::Order::Big);
  // Each sample is its own index, so the expected list below shows directly where every stored
  // sample ends up.
  for (int i = 0; i < 12; ++i) volume.i32(i);
  const std::string cube = Varian_Fdf(
      "float  rank = 3;\nchar  *storage = \"integer\";\nfloat  bits = 32;\nfloat  matrix[] = {3, 2, 2};\n"
      "char  *abscissa[] = {\"cm\", \"cm\", \"cm\"};\nfloat  span[] = {3.0, 2.0, 1.0};\n",
      std::string(1, '\0'), volume.str());
  t->push_back({"volume.fdf", "Varian 3D 32-bit integers: rows and columns exchanged, each plane turned", cube,
                {{"procpar", procpar}}, F::Varian,
                {{2, 3, 2, 1, 32, 1, static_cast<unsigned>(cube.size() - 48)}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.compression, 1);
                  // The first two spans, 3.0 and 2.0 cm, change places along with the rows and
                  // columns.
                  EXPECT_FLOAT_EQ(r->g1.fov.x, 20.0f);
                  EXPECT_FLOAT_EQ(r->g1.fov.y, 30.0f);
                  EXPECT_FLOAT_EQ(r->g1.fov.z, 10.0f);
                  ASSERT_NE(r->data, nullptr);
                  const auto* px = static_cast<const int32_t*>(r->data);
                  const std::vector<int32_t> got(px, px + 12);
                  // The first plane is stored as 0 1 2 and 3 4 5. The pixel at column x and row y
                  // is stored sample (1 - x) * 3 + (2 - y), so the top left is 5 and the one
                  // beside it 2. The second plane is the same plus 6. The values are compared as
                  // native integers, so they must already be in the machine's byte order, unlike
                  // the floats above.
                  EXPECT_EQ(got, (std::vector<int32_t>{5, 2, 4, 1, 3, 0, 11, 8, 10, 7, 9, 6}));
                }});

  // The cut at 560 falls inside the filling comment line, before the form feed at byte 602, yet
  // leaves the file above the 512 bytes detection wants. The reader asks for one more byte and
  // finds none.
  t->push_back({"cutfdf.fdf", "Varian header that ends before its form feed",
                Varian_Fdf("char  *storage = \"float\";\nfloat  matrix[] = {4, 3};\n", "", "").substr(0, 560),
                {{"procpar", procpar}}, F::Varian, {}, "End of File while reading: (0 /vs/ 1) ({input})"});
  // The line feed after the form feed is passed over as in the 2D picture, so the X is the byte
  // found where the NUL should be; the 58 in the message is its code in hexadecimal.
  const std::string no_nul = Varian_Fdf("char  *storage = \"char\";\nfloat  bits = 8;\nfloat  matrix[] = {2, 2};\n",
                                        "\nX", "abcd");
  // The message does not cost the picture: a record is still expected, with its pixels right
  // behind the X.
  t->push_back({"nonul.fdf", "Varian header whose form feed is followed by another byte than NUL", no_nul,
                {{"procpar", procpar}}, F::Varian,
                {{2, 2, 1, 1, 8, 1, static_cast<unsigned>(no_nul.size() - 4)}}, "last header char is not NULL (58)"});
  // The 2100 letters make one statement longer than the limit of 2,048, and no record may come
  // out. The header is past 600 bytes already, so no filling line is added.
  t->push_back({"longline.fdf", "Varian header line of 2,048 characters",
                Varian_Fdf("char  *storage = \"" + std::string(2100, 'f') + "\";\n", std::string(1, '\0'), ""),
                {{"procpar", procpar}}, F::Varian, {}, "line too long in header"});
}

}  // namespace vendor_fixtures
