#include "fixtures_pictures.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/image_names.h"
#include "tests/testkit/picture_writer.h"

namespace vendor_fixtures {

namespace {

using F = Image_Format_Id;

// Every picture is a secondary capture of four 8-bit samples, its origin at
// the bottom, its pixels red, green, blue, alpha from the top row down.
auto Expect_Rgba(std::vector<uint8_t> rgba) {
  return [rgba](Kest_Image** l, bool) {
    const Kest_Image* r = l[0];
    EXPECT_EQ(r->g2.pix_samples, 4);
    EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("SC"));
    EXPECT_TRUE(r->flags & SLICE_ORG_BOT);
    ASSERT_NE(r->data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(r->data),
                                   static_cast<const uint8_t*>(r->data) + rgba.size()),
              rgba);
  };
}

constexpr char Long_Enough[] = "written for the reader fixtures of Vorlan";

}  // namespace

std::string Two_Pixel_Png() {
  return testkit::Png_Bytes({2, 1, 6, 8, {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0x80}, {}, {}, false, Long_Enough});
}

void Picture_Rows(std::vector<Fixture>* t) {
  const std::string png = Two_Pixel_Png();
  t->push_back({"two.png", "PNG: red, then blue at half opacity", png, {}, F::Png, {{2, 1, 1, 1, 8, 0, 0}}, {},
                true, Expect_Rgba({0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0x80})});
  const std::vector<uint8_t> colours = {0xFF, 0, 0, 0, 0, 0xFF};
  t->push_back({"two.gif", "GIF: a red and a transparent blue pixel",
                testkit::Gif_Bytes({2, 1, colours, 0, 0, 2, 1, {0, 1}, 1, false, Long_Enough}), {}, F::Gif,
                {{2, 1, 1, 1, 8, 0, 0}}, {}, true, Expect_Rgba({0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0})});
  std::vector<uint8_t> table(4 * 256, 0);
  table[4 + 2] = 0xFF;  // entry 1 red (blue, green, red, 0)
  table[8 + 1] = 0xFF;  // entry 2 green
  t->push_back({"two.bmp", "BMP: 8 bits a pixel through its colour table, bottom row first",
                testkit::Bmp_Bytes({2, 2, 8, 0, table, {}, {2, 2, 0, 0, 1, 0, 0, 0}}), {}, F::Bmp,
                {{2, 2, 1, 1, 8, 0, 0}}, {}, true,
                Expect_Rgba({0xFF, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF})});
  // The header reader decodes the picture's header: a damaged one fails
  // there with the warning, not later as a picture of no size.
  std::string damaged = png;
  damaged[29] ^= 1;  // the checksum of the size chunk
  t->push_back({"damaged.png", "PNG whose size chunk fails its checksum", damaged, {}, F::Png, {},
                "Unable to read image with GDI+"});
}

}  // namespace vendor_fixtures
