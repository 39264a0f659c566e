#include "fixtures_siemens_raw.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "imgconv/core/image_names.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

namespace {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

// ---------------------------------------------------------------------------
// SOMATOM PLUS 4: 8192 big-endian header bytes, then 4 × 3 pixels.

std::string Plus4_File(const std::string& top, const std::string& left) {
  Byte_Writer w(Order::Big);
  w.text("SIEMENS DATA SET");
  w.at(157).text("General Hospital");
  w.at(238).text("none");
  w.at(292).text("  head study ");
  w.at(333).text("SOMATOM PLUS 4");
  w.at(426).text("19980317").text("142305");
  w.at(1024).text("Doe^Jane");
  w.at(1051).text(" P-77 ");
  w.at(1280).text("spiral");
  w.at(1800).f64(5.0);
  w.at(1864).f64(-12.5);
  w.at(4100).i32(3);
  w.at(4108).i32(17);
  w.at(4112).f64(-125.0).f64(-110.5).f64(42.0);
  w.at(4184).f64(310.0);
  w.at(4992).f64(250.0).f64(240.0);
  w.at(5152).text(top, 4).text(left, 4);
  w.at(5340).i32(4).i32(3);
  w.at(5424).text("CHEST");
  w.at(8192);
  for (int i = 0; i < 12; ++i) w.u16(static_cast<uint16_t>(1000 + i));
  return w.str();
}

void Plus4_Rows(std::vector<Fixture>* t) {
  const Record_Expect image{4, 3, 1, 1, 16, 0, 8192};
  t->push_back({"2004_117-3.ima", "SOMATOM PLUS 4: fields, edge letters A and R, the study id from the file name",
                Plus4_File("A", "R"), {}, F::Somatom_Plus_4, {image}, "", true, [](Kest_Image** l, bool memory) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Text_Of(r->g1.study_ID), memory ? "" : "2004117");
                  EXPECT_EQ(Text_Of(r->g4.manufacturer), "SIEMENS");
                  EXPECT_EQ(Text_Of(r->g4.model), "SOMATOM PLUS 4");
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "General Hospital");
                  EXPECT_EQ(Text_Of(r->g1.study_comment), "head study");
                  EXPECT_EQ(Text_Of(r->g1.series_comment), "spiral");
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "P-77");
                  EXPECT_EQ(Text_Of(r->g3.patient_name.family), "Doe");
                  EXPECT_EQ(Text_Of(r->g4.anatomical_location), "CHEST");
                  EXPECT_EQ(r->g1.image_date.year, 1998);
                  EXPECT_EQ(r->g1.image_date.day, 17);
                  EXPECT_EQ(r->g1.series_num, 3);
                  EXPECT_EQ(r->g1.image_num, 17);
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 5.0f);
                  EXPECT_FLOAT_EQ(r->g4.gantry_tilt, -12.5f);
                  EXPECT_FLOAT_EQ(r->g4.table_pos, 310.0f);
                  EXPECT_FLOAT_EQ(r->g1.fov.x, 250.0f);
                  EXPECT_FLOAT_EQ(r->g1.fov.y, 240.0f);
                  EXPECT_EQ(r->g1.orient_col, 4);
                  EXPECT_EQ(r->g1.orient_row, 2);
                  EXPECT_NE(r->flags & Image_Flag_Edge_Labels, 0u);
                  EXPECT_EQ(r->image_type, Image_Type_Axial);
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("CT"));
                  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -1024.0f);
                  EXPECT_EQ(r->g2.pix_size, 12);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[11], 1011);
                }});
  // The edge letters decide the kind of image: head or feet make it a
  // topogram, sagittal when the other edge is anterior or posterior.
  struct Edges {
    const char *file, *top, *left;
    uint8_t row;
    uint16_t type;
    bool labels;
  };
  for (const Edges& e : {Edges{"topo_cor.ima", "H", "R", 2, Image_Type_Coronal | Image_Type_Scout, true},
                         Edges{"topo_sag.ima", "H", "A", 4, Image_Type_Sagittal | Image_Type_Scout, true},
                         Edges{"no_left.ima", "A", "", 0, Image_Type_Axial, false}})
    t->push_back({e.file, "SOMATOM PLUS 4: the edge letters give the kind of image", Plus4_File(e.top, e.left), {},
                  F::Somatom_Plus_4, {image}, "", true, [e](Kest_Image** l, bool) {
                    EXPECT_EQ(l[0]->g1.orient_row, e.row) << e.file;
                    EXPECT_EQ(l[0]->image_type, e.type) << e.file;
                    EXPECT_EQ((l[0]->flags & Image_Flag_Edge_Labels) != 0, e.labels) << e.file;
                  }});
  t->push_back({"short.ima", "SOMATOM PLUS 4: a file shorter than its header", Plus4_File("A", "R").substr(0, 5000),
                {}, F::Somatom_Plus_4, {}, "End of File while reading: (5000 /vs/ 8192) ({input})"});
}


// ---------------------------------------------------------------------------
// SOMATOM AR and VISION: 6144 big-endian header bytes; the pixels are the
// last bytes of the file, after a gap the header does not describe.

struct Vision {
  std::string model;
  double fov_h, fov_v, spacing;
  char age_unit;
  int pixel_bytes;
};

std::string Vision_File(const Vision& v) {
  Byte_Writer w(Order::Big);
  for (int i : {1997, 5, 6, 1997, 5, 6, 1997, 5, 7, 9, 30, 0}) w.i32(i);
  w.at(52);
  for (int i : {9, 31, 5, 0, 9, 32, 15}) w.i32(i);
  w.at(96).text("SIEMENS");
  w.at(105).text("City Clinic", 25, ' ');
  w.at(280).text(" ").text(v.model, 18, ' ');
  w.at(768).text("Roe^Richard", 25, ' ');
  w.at(795).text("  ID-42", 12, ' ');
  w.at(808).i32(1950).i32(2).i32(28);
  w.at(851).text("045").u8(static_cast<uint8_t>(v.age_unit));
  w.at(1544).f64(8.0);
  w.at(1560).f64(500.0).f64(15.0);
  w.at(1592).f64(63.6);
  w.at(1767).text("Head", 16, ' ');
  w.at(1828).text("1H");
  w.at(2560).f64(1.5);
  w.at(3744).f64(v.fov_h).f64(v.fov_v);
  w.at(3768).f64(-2.0).f64(-1.5).f64(30.0).f64(0).f64(0).f64(1);
  w.at(3832).f64(1).f64(0).f64(0).f64(0).f64(1).f64(0);
  w.at(3904).text("fl2d1");
  w.at(5000).f64(v.spacing).f64(v.spacing);
  w.at(5517).text("F");
  w.at(5546).text("    12");
  w.at(5632).text("mA 150").u8(0).text("kV 130").u8(0).u8(0).text("GT 12.5").u8(0);
  w.at(5752).text("2");
  w.at(5944).text("4");
  w.at(6142).text("mA 999");  // runs past the text area: not a value
  w.fill(10, 0xEE);
  for (int i = 0; i < v.pixel_bytes / 2; ++i) w.u16(static_cast<uint16_t>(500 + i));
  return w.str();
}

void Vision_Rows(std::vector<Fixture>* t) {
  const std::string ct = Vision_File({"SOMATOM AR.T", 4, 3, 1, 'Y', 24});
  const unsigned ct_at = static_cast<unsigned>(ct.size() - 24);
  t->push_back({"12345-7.ima", "SOMATOM AR: CT by its model, the text area's values, pixels at the end of the file", ct,
                {}, F::Somatom_Ar, {{4, 3, 1, 1, 16, 0, ct_at}}, "", true, [](Kest_Image** l, bool memory) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Text_Of(r->g1.study_ID), memory ? "" : "12345");
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("CT"));
                  EXPECT_EQ(Text_Of(r->g4.model), "SOMATOM AR.T");
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "City Clinic");
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "ID-42");
                  EXPECT_EQ(Text_Of(r->g3.patient_name.family), "Roe");
                  EXPECT_EQ(Text_Of(r->g3.comments[0]), "fl2d1");
                  EXPECT_FLOAT_EQ(r->g4.tube_current, 150.0f);
                  EXPECT_FLOAT_EQ(r->g4.kvp, 130.0f);
                  EXPECT_FLOAT_EQ(r->g4.gantry_tilt, 12.5f);
                  EXPECT_EQ(r->g3.patient_age_years, 45);
                  EXPECT_EQ(r->g3.patient_sex, 'F');
                  EXPECT_EQ(r->g3.patient_birth_date.year, 1950);
                  EXPECT_EQ(r->g1.image_date.day, 7);
                  EXPECT_EQ(r->g1.image_num, 12);
                  EXPECT_EQ(r->g1.series_num, 4);
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 8.0f);
                  EXPECT_EQ(r->g4.mr.receiving_coil, nullptr);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[0], 500);
                  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[11], 511);
                }});
  const std::string mr = Vision_File({"MAGNETOM VISION", 4, 3, 1, 'W', 24});
  t->push_back({"A123.ima", "VISION: MR by its model, the MR values; no study id from a name with letters", mr, {},
                F::Siemens_Vision, {{4, 3, 1, 1, 16, 0, static_cast<unsigned>(mr.size() - 24)}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g1.study_ID, nullptr);
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("MR"));
                  EXPECT_FLOAT_EQ(r->g4.mr.TR, 500.0f);
                  EXPECT_FLOAT_EQ(r->g4.mr.TE, 15.0f);
                  EXPECT_EQ(r->g4.mr.echo_num, 2);
                  EXPECT_FLOAT_EQ(r->g4.mr.field_strength, 1.5f);
                  EXPECT_EQ(Text_Of(r->g4.mr.receiving_coil), "Head");
                  EXPECT_EQ(Text_Of(r->g4.mr.imaging_nucleus), "1H");
                  EXPECT_EQ(r->g3.patient_age_years, 0);
                  EXPECT_NE(r->g4.tube_current, 150.0f);
                }});
  // A pixel spacing of 0 gives no matrix (the field of view over it is no
  // number of pixels), and a matrix larger than the file's pixels is refused
  // instead of read from before the file's start.
  t->push_back({"no_spacing.ima", "VISION: a pixel spacing of 0", Vision_File({"MAGNETOM", 250, 250, 0, 'Y', 24}), {},
                F::Siemens_Vision, {}, "Invalid image resolution (x:\x01" "0\x02"});
  t->push_back({"short_pixels.ima", "VISION: 512 x 512 pixels in a file that holds 24 bytes after its header",
                Vision_File({"MAGNETOM", 250, 250, 0.48828125, 'Y', 14}), {}, F::Siemens_Vision, {},
                "/vs/ 524288) ({input})"});
}

}  // namespace

void Siemens_Raw_Rows(std::vector<Fixture>* t) {
  Plus4_Rows(t);
  Vision_Rows(t);
}

}  // namespace vendor_fixtures
