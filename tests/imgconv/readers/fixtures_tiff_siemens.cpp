// A Siemens ultrasound TIFF in its exam's folder tree: a plain grey TIFF,
// its ".cal" companion with the exam and two regions, and "study.dat" one
// folder up with the patient. From memory the companions cannot be found:
// the same bytes are a plain TIFF.
#include <gtest/gtest.h>

#include "fixtures_tiff.h"
#include "imgconv/core/image_names.h"

namespace vendor_fixtures {

void Tiff_Siemens_Rows(std::vector<Fixture>* t) {
  const std::string cal =
      "EX_EXAM=E1234\r\nex_probe=C5-2\nsecondary_capture=0\n[B=0]\nic_xs_location=10\nic_ys_location=20\n"
      "ic_xe_location=310\nic_ye_location=220\n[B=1]\nic_xs_location=320\n\npa_name=Doe\npa_first_name=Jane\n";
  const std::string study = "ex_exam=S99\npa_id=P42\nex_date=20240131\n\fpa_hospital=never read\n";
  Fixture f{"siemens_us/exam/US0001.tif", "Siemens ultrasound TIFF with its .cal and study.dat",
            Tiff_One(testkit::Order::Little, Tiff_Grey_Fields(4, 2, 8), "\x10\x20\x30\x40\x50\x60\x70\x80", 1, 600),
            {{"siemens_us/exam/US0001.cal", cal}, {"siemens_us/study.dat", study}},
            Image_Format_Id::Siemens_Us, {{4, 2, 1, 1, 8, 0, 0}}};
  f.check = [](Kest_Image** l, bool from_memory) {
    const Kest_Image* r = l[0];
    if (from_memory) {
      EXPECT_EQ(r->g1.study_ID, nullptr);
      EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("SC"));
      return;
    }
    EXPECT_STREQ(r->g1.study_ID, "E1234");
    EXPECT_STREQ(r->g1.series_comment, "probe: C5-2");
    EXPECT_STREQ(r->g3.patient_ID, "P42");
    EXPECT_EQ(r->g3.hospital_name, nullptr);
    EXPECT_STREQ(r->g3.patient_name.family, "Doe");
    EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("US"));
    ASSERT_EQ(r->g4.us.nb_region, 2);
    EXPECT_EQ(r->g4.us.region[0].region_max_x, 310);
    EXPECT_EQ(r->g4.us.region[0].region_max_y, 220);
    EXPECT_EQ(r->g4.us.region[1].region_min_x, 320);
    const auto* v = static_cast<const uint8_t*>(r->data);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0], 0x10);
    EXPECT_EQ(v[7], 0x80);
  };
  f.memory_format = Image_Format_Id::Tiff;
  t->push_back(std::move(f));
}

}  // namespace vendor_fixtures
