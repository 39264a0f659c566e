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

}  // namespace

void Siemens_Raw_Rows(std::vector<Fixture>* t) { Plus4_Rows(t); }

}  // namespace vendor_fixtures
