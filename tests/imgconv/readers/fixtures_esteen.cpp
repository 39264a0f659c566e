// Elscint Esteen MR fixtures: "key = values" text headers, the image file's
// pixels after a form feed and a blank.
#include "fixtures_esteen.h"

#include <gtest/gtest.h>

#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using F = Image_Format_Id;

std::string Esteen_Image(const std::string& header, int pixels) {
  testkit::Byte_Writer w(testkit::Order::Big);
  w.text(header).u8(0x0C).u8(0x20);
  for (int i = 0; i < pixels; ++i) w.u16(static_cast<uint16_t>(i));
  return w.str();
}

void Esteen_Rows(std::vector<Fixture>* t) {
  const std::string multi_part = "Multi-part file format!";
  const std::string header =
      "ncaarank = 2;\ntype = raster;\nsize = 4 3;\nbits = 16;\nscale_factor = 0;\n"
      "slice_thickness (mm) = 5 (thick);\ndef_window = 400;\ndef_level = 40;\ncoil_name = head\n";
  t->push_back({"img_sl12_ec3.vff", "Esteen image file alone: numbers from its name, pixels after the form feed",
                Esteen_Image(header, 12), {}, F::Elscint_Esteen, {{4, 3, 1, 1, 16, 0, 0}}, "", false,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g1.image_num, 12);
                  EXPECT_EQ(r->g1.series_num, 3);
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 5.0f);
                  EXPECT_FLOAT_EQ(r->g2.rescale_slope, 1.0f);  // a zero factor is refused
                  EXPECT_EQ(r->g2.window_width, 400);
                  EXPECT_EQ(r->g2.window_center, 40);
                  EXPECT_STREQ(r->g4.mr.receiving_coil, "head");
                  EXPECT_STREQ(r->g4.model, "Esteen");
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[7], 7);
                },
                multi_part});
  // Pixel offset: the header's size plus the form feed and the blank.
  t->back().records[0].pixel_offset = static_cast<unsigned>(header.size() + 2);
  // Detection looks at the first 80 bytes: the texts are longer.
  const std::string quiet = "dl2 = 4;\nmin_data = 0;\nmax_data = 4095;\nswap = 0;\ninvert = 0;\nwindow = 400;\n";
  t->push_back({"lonely.txt", "Esteen text whose data set is not beside it", "dl1 = 3;\n" + quiet, {},
                F::Elscint_Esteen, {}, "missing files \".rot\", \".vff\", or \"_disp\"", false, {}, multi_part});
  t->push_back({"noblank.vff", "Esteen image file whose form feed is not followed by a blank",
                "ncaarank = 2;\nsize = 1 1;\n" + quiet + "\x0C\x01\x02\x03", {}, F::Elscint_Esteen, {},
                "Expecting 0x20 but got", false, {}, multi_part});
}

}  // namespace vendor_fixtures
