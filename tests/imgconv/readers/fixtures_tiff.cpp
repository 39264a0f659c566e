// TIFF fixtures read through libtiff: grey samples that must come out as
// stored (16 bits in both byte orders, PackBits), a palette picture, and a
// directory chain that loops.
#include "fixtures_tiff.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/testkit/byte_writer.h"
#include "tiff_clips.h"

namespace vendor_fixtures {

using F = Image_Format_Id;
using testkit::Order;

std::string Tiff_One(Order order, std::vector<Tiff_Field> fields, const std::string& pixels, int strips,
                     std::size_t pad, bool loop) {
  if (!pixels.empty()) {
    const uint32_t n = strips > 0 ? static_cast<uint32_t>(strips) : 1;
    const uint32_t each = static_cast<uint32_t>(pixels.size()) / n;
    Tiff_Field offsets{273, Tiff_Long, {}}, counts{279, Tiff_Long, {}};
    for (uint32_t i = 0; i < n; ++i) {
      offsets.values.push_back(tiff_writer::Pixels_At + i * each);
      counts.values.push_back(each);
    }
    fields.push_back(offsets);
    fields.push_back(counts);
  }
  std::stable_sort(fields.begin(), fields.end(), [](const Tiff_Field& a, const Tiff_Field& b) { return a.tag < b.tag; });
  std::string file = tiff_writer::File(order, pixels, {fields}, loop);
  if (file.size() < pad) file.resize(pad, '\0');
  return file;
}

std::vector<Tiff_Field> Tiff_Grey_Fields(uint32_t width, uint32_t height, uint32_t bits, uint32_t compression,
                                         uint32_t samples) {
  std::vector<Tiff_Field> f = {{256, Tiff_Short, {width}},
                               {257, Tiff_Short, {height}},
                               {258, Tiff_Short, std::vector<uint32_t>(samples, bits)}};
  if (compression != 0) f.push_back({259, Tiff_Short, {compression}});
  f.push_back({262, Tiff_Short, {1}});
  f.push_back({277, Tiff_Short, {samples}});
  f.push_back({278, Tiff_Short, {height}});
  return f;
}

std::string Tiff_Words(Order order, int n, uint16_t first) {
  testkit::Byte_Writer w(order);
  for (int i = 0; i < n; ++i) w.u16(static_cast<uint16_t>(first + i));
  return w.str();
}

namespace {

// Files under 512 bytes are told apart by their name only; the table reads
// the same bytes from memory too, so every file is padded past that.
constexpr std::size_t Pad = 600;

void Expect_Words(Kest_Image** l, uint16_t first) {
  const Kest_Image* r = l[0];
  ASSERT_NE(r->data, nullptr);
  const auto* v = static_cast<const uint16_t*>(r->data);
  for (int i = 0; i < r->res_x * r->res_y; ++i) EXPECT_EQ(v[i], first + i) << "pixel " << i;
}

// Frames of two 4 x 2 fields each, interleaved: line 2k of a frame is row
// k of its even field, line 2k + 1 row k of its odd field.
void Expect_Fields(const Kest_Image* r, int frames) {
  ASSERT_NE(r->data, nullptr);
  const auto* v = static_cast<const uint8_t*>(r->data);
  for (int f = 0; f < frames; ++f)
    for (uint32_t line = 0; line < 4; ++line)
      for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(v[(f * 4 + line) * 4 + x], tiff_clips::Clip_Byte(f, static_cast<int>(line % 2), 0, line / 2 * 4 + x))
            << "frame " << f << " line " << line << " x " << x;
}

}  // namespace

void Tiff_Rows(std::vector<Fixture>* t) {
  for (Order order : {Order::Little, Order::Big}) {
    const bool big = order == Order::Big;
    t->push_back({big ? "grey16mm.tif" : "grey16ii.tif",
                  big ? "big-endian 16-bit grey TIFF: 0x1234 comes out as 0x1234"
                      : "little-endian 16-bit grey TIFF: 0x1234 comes out as 0x1234",
                  Tiff_One(order, Tiff_Grey_Fields(4, 3, 16), Tiff_Words(order, 12, 0x1234), 1, Pad),
                  {}, F::Tiff, {{4, 3, 1, 1, 16, 0, 0}}, "", true,
                  [](Kest_Image** l, bool) { Expect_Words(l, 0x1234); }});
  }
  // Rows of 4 bytes: a literal run, then a repeated byte, then a literal.
  const std::string packed = std::string("\x03\x01\x02\x03\x04", 5) + std::string("\xFD\x7F", 2) +
                             std::string("\x03\xFF\x00\x10\x20", 5);
  t->push_back({"packbits.tif", "PackBits 8-bit grey TIFF",
                Tiff_One(Order::Little, Tiff_Grey_Fields(4, 3, 8, 32773), packed, 1, Pad),
                {}, F::Tiff, {{4, 3, 1, 1, 8, 0, 0}}, "", true, [](Kest_Image** l, bool) {
                  const uint8_t want[12] = {1, 2, 3, 4, 0x7F, 0x7F, 0x7F, 0x7F, 0xFF, 0, 0x10, 0x20};
                  const auto* v = static_cast<const uint8_t*>(l[0]->data);
                  ASSERT_NE(v, nullptr);
                  for (int i = 0; i < 12; ++i) EXPECT_EQ(v[i], want[i]) << "pixel " << i;
                }});
  // A 4-bit palette picture: indices 1 and 2 on the first row, 0 and 15 on
  // the second; it reads as 8-bit RGB.
  std::vector<uint32_t> map(48, 0);
  map[1] = 0xFFFF;             // red of 1
  map[16 + 2] = 0x8080;        // green of 2
  map[32 + 15] = 0x4040;       // blue of 15
  std::vector<Tiff_Field> fields = Tiff_Grey_Fields(2, 2, 4);
  fields[3] = {262, Tiff_Short, {3}};
  fields.push_back({320, Tiff_Short, map});
  t->push_back({"palette4.tif", "4-bit palette TIFF, read as RGB",
                Tiff_One(Order::Little, fields, std::string("\x12\x0F", 2), 1, Pad), {},
                F::Tiff, {{2, 2, 1, 1, 8, 0, 0}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.pix_samples, 3);
                  EXPECT_STREQ(r->g2.pix_photometric, "RGB");
                  const uint8_t want[12] = {0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0x40};
                  const auto* v = static_cast<const uint8_t*>(r->data);
                  ASSERT_NE(v, nullptr);
                  for (int i = 0; i < 12; ++i) EXPECT_EQ(v[i], want[i]) << "byte " << i;
                }});
  // Two RGB pixels, PackBits: a picture for the picture decoders, its
  // texts from our own walk of the directory.
  std::vector<Tiff_Field> rgb = Tiff_Grey_Fields(2, 1, 8, 32773, 3);
  rgb[4] = {262, Tiff_Short, {2}};
  rgb.push_back({271, Tiff_Ascii, {}, "Maker"});
  rgb.push_back({282, Tiff_Rational, {72, 1}});
  t->push_back({"rgbpack.tif", "PackBits RGB TIFF, decoded as a picture",
                Tiff_One(Order::Little, rgb, std::string("\x05\xFF\x00\x00\x00\x80\x40", 7), 1, Pad), {},
                F::Tiff_General, {{2, 1, 1, 1, 8, 0, 0}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_STREQ(r->g4.manufacturer, "Maker");
                  EXPECT_NEAR(r->g1.dim.x, 25.3998 / 72, 1e-5);
                  EXPECT_EQ(r->g2.pix_samples, 4);
                  const uint8_t want[8] = {0xFF, 0, 0, 0xFF, 0, 0x80, 0x40, 0xFF};
                  const auto* v = static_cast<const uint8_t*>(r->data);
                  ASSERT_NE(v, nullptr);
                  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], want[i]) << "byte " << i;
                }});
  // Ultrasound clips with the private tags: a DSR clip of two interlaced
  // frames with patient lines, a colour map and a calibration block, and an
  // interlaced DEFF clip of three frames with its examination texts and a
  // region. Each frame's two fields come out interleaved, the even field
  // on the even lines.
  tiff_clips::Dsr_Clip dsr;
  dsr.frames = {{40, 0, true, true}, {40, 40, true, true}};
  dsr.color_map = {0x21, 0, 0xFF, 10};
  dsr.sub = {tiff_writer::Ascii(256, "ID7\nDOE\nJOHN"), tiff_writer::Short(257, {30, 1, 170, 2, 65, 3, 72, 1}),
             tiff_writer::Long(258, {1}), tiff_writer::Ascii(259, "T1"), tiff_writer::Ascii(260, "Echo\nRest\nApical"),
             tiff_writer::Byte_Text(266, std::string("\x01\x00\x02\x00\x10\x00", 6))};
  t->push_back({"dsr_clip.tif", "DSR clip: two interlaced frames, sub-directory, calibration block",
                tiff_clips::Dsr_File(dsr), {}, F::Dsr, {{4, 4, 1, 2, 8, 0, 0}}, "", true,
                [](Kest_Image** l, bool) { Expect_Fields(l[0], 2); }});
  tiff_clips::Deff_Clip deff;
  deff.frames = 3;
  deff.interlaced = true;
  std::vector<uint32_t> region(31, 0);
  region[15] = 3, region[16] = 2, region[27] = 3500000;
  deff.sub_extra = {tiff_clips::Deff_Exam_Info({"P01", "DOE", "JOHN"}), tiff_writer::Long(0x9002, region)};
  t->push_back({"deff_clip.tif", "DEFF clip: three interlaced frames, examination texts, one region",
                tiff_clips::Deff_File(deff), {}, F::Deff, {{4, 4, 1, 3, 8, 0, 0}}, "", true,
                [](Kest_Image** l, bool) { Expect_Fields(l[0], 3); }});
  // Its only directory names itself as the next one.
  t->push_back({"looping.tif", "TIFF whose directory chain comes back to its first directory",
                Tiff_One(Order::Little, Tiff_Grey_Fields(2, 2, 8), std::string("\x01\x02\x03\x04", 4), 1, Pad, true),
                {}, F::Tiff, {{2, 2, 1, 1, 8, 0, 0}}});
}

}  // namespace vendor_fixtures
