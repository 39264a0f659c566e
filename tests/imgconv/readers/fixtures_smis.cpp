// SMIS MR fixtures: the image header, comment, pixels and the parameter
// lines behind them, written byte by byte.
#include "fixtures_smis.h"

#include <gtest/gtest.h>

#include "imgconv/core/image_names.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

// Places the fields at fixed offsets, with the pixels at 512 whatever the comment's length. The
// sample name fills 120 bytes, so the parameter text starts at 512 + pixel_bytes + 120.
std::string Smis_Bytes(const Smis_File& f) {
  Byte_Writer w(Order::Little);
  w.i32(f.x).i32(f.y).i32(f.z).at(18).i16(f.code).at(48).f32(f.slope).f32(f.intercept);
  w.at(109).u8(static_cast<uint8_t>(f.bits)).at(256).text(f.comment).at(512);
  // Even bytes carry the count and odd ones 0, which makes little-endian 16-bit pixels 0, 1, 2 and
  // so on. The count wraps after 255, so pixel 256 is 0 again.
  for (std::size_t i = 0; i < f.pixel_bytes; ++i) w.u8(static_cast<uint8_t>(i % 2 == 0 ? i / 2 : 0));
  w.text(f.sample, 120).text(f.parameters);
  return w.str();
}

void Smis_Rows(std::vector<Fixture>* t) {
  Smis_File head;
  head.comment = "T1 axial";
  head.slope = 2.5f;
  head.intercept = -10.0f;
  head.parameters =
      ":PPL c:\\seq\\se_2d.ppl\r\n"
      ":NO_SAMPLES 256\r\n:SAMPLE_PERIOD sp, 20\r\n:NO_VIEWS 192\r\n:NO_VIEWS_2 1\r\n"
      ":VAR TE, 30\r\n:VAR tr, 500\r\n:OBSERVE_FREQUENCY \"1H 63.86\", 638600000\r\n"
      ":IM_FOV 240, 200, 5\r\n:IM_ORIENTATION 0, 0, 0\r\n:END\r\n"
      ":PA_NAME \"SMITH, ANNA\"\r\n:PA_ID \"MR-5\"\r\n:EX_DATE \"12/31/99\"\r\n"
      ":EX_POSN \"Ft/Prn\"\r\n:EX_COIL \"Hd\"\r\n:SC_DURN \"0:02:30.5\"\r\n";
  t->push_back({"head_t1.smis", "SMIS 12-bit image with its parameter lines and clinical extension",
                Smis_Bytes(head), {}, F::Smis, {{20, 18, 1, 1, 16, 0, 512}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("MR"));
                  EXPECT_EQ(r->g2.pix_size, 12);
                  EXPECT_EQ(r->g2.pix_high_bit, 11);
                  EXPECT_FLOAT_EQ(r->g2.rescale_slope, 2.5f);
                  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -10.0f);
                  EXPECT_STREQ(r->g1.image_comment, "T1 axial");
                  // The folder and the .ppl ending of the :PPL path are dropped.
                  EXPECT_STREQ(r->g4.mr.pulse_seq, "se_2d");
                  // 100000000 / (20 x 256) = 19531.25, from the sample period and the number of
                  // samples.
                  EXPECT_FLOAT_EQ(r->g4.mr.pixel_bandwidth, 19531.25f);
                  EXPECT_EQ(r->g4.mr.matrix[0], 256u);
                  EXPECT_EQ(r->g4.mr.matrix[3], 192u);
                  // NO_VIEWS_2 decides this: 1 here gives 2D, 64 in the next row gives 3D.
                  EXPECT_STREQ(r->g4.mr.acquisition_type, "2D");
                  EXPECT_STREQ(r->g4.mr.imaging_nucleus, "1H");
                  EXPECT_FLOAT_EQ(r->g4.mr.frequency, 63.86f);
                  EXPECT_FLOAT_EQ(r->g4.mr.TE, 30.0f);
                  EXPECT_FLOAT_EQ(r->g4.mr.TR, 500.0f);
                  // The third number of IM_FOV is the slice thickness, not a field of view.
                  EXPECT_FLOAT_EQ(r->g1.fov.x, 240.0f);
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 5.0f);
                  EXPECT_STREQ(r->g3.patient_ID, "MR-5");
                  EXPECT_STREQ(r->g3.patient_name.family, "SMITH");
                  // Ft/Prn, feet first and prone, gives the same pair of codes as FFP in the RDA
                  // fixture.
                  EXPECT_EQ(r->g3.patient_entry, 32);
                  EXPECT_EQ(r->g3.patient_posture, 2);
                  EXPECT_STREQ(r->g4.mr.receiving_coil, "Head");
                  // 0:02:30.5 is 2 x 60 + 30.5 seconds.
                  EXPECT_FLOAT_EQ(r->g4.scan_time, 150.5f);
                  ASSERT_NE(r->data, nullptr);
                }});

  Smis_File mip;
  mip.code = 3;
  // These lines end in a bare carriage return, where the first row has CR LF; the 3D check below
  // depends on their being split.
  mip.parameters = ":NO_VIEWS_2 64\r:IM_PPROC \"MIP\"\r";
  t->push_back({"mip.smis", "SMIS projection of 12-bit data: derived, 16 bits stored, 3D", Smis_Bytes(mip), {},
                F::Smis, {{20, 18, 1, 1, 16, 0, 512}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->image_type, Image_Type_Derived);
                  // The header still says 12 bits; image code 3 must override it, which moves the
                  // high bit to 15 as well.
                  EXPECT_EQ(r->g2.pix_size, 16);
                  EXPECT_EQ(r->g2.pix_high_bit, 15);
                  EXPECT_EQ(r->g4.mr.image_kind, 3);
                  EXPECT_STREQ(r->g4.mr.acquisition_type, "3D");
                }});

  // The matrix asks for more pixels than the file holds: no parameter block
  // can follow them.
  Smis_File big;
  // 300 x 300 x 2 = 180000 bytes are asked for, while only 720 pixel bytes and the 120 of the
  // sample name follow the header: 840.
  big.x = big.y = 300;
  t->push_back({"big_matrix.smis", "SMIS matrix larger than the file", Smis_Bytes(big), {}, F::Smis, {},
                "End of File while reading: (840 /vs/ 180000)"});

  Smis_File bare;
  bare.sample.clear();
  std::string bytes = Smis_Bytes(bare);
  // Cuts the file from 1352 to 1292 bytes, in the middle of the 120-byte sample name. The pixels
  // stay whole, so the image is still read and only the 60 bytes left over are reported.
  bytes.resize(512 + 720 + 60);
  t->push_back({"bare.smis", "SMIS pixels without the parameter block after them", bytes, {}, F::Smis,
                {{20, 18, 1, 1, 16, 0, 512}}, "No parameter block after the pixels (60 bytes left)", true,
                [](Kest_Image** l, bool) { EXPECT_EQ(l[0]->g4.mr.acquisition_type, nullptr); }});
}

}  // namespace vendor_fixtures
