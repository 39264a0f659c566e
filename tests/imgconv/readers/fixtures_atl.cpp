// ATL ultrasound rows of the fixture table: a 512-byte header, then JPEG
// streams one after the other.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_jpeg.h"
#include "imgconv/dicom/codecs.h"
#include "tests/imgconv/dicom/ljpeg_encoder.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

namespace {

using F = Image_Format_Id;

// Builds ATL files from a padded header and generated JPEG streams, and adds their rows to the
// fixture table. The streams are joined with no length or separator between them, so the expected
// offsets are summed from the stream sizes. Three rows check the records and pixels that come out;
// the last two expect a message and no record.
std::string Atl(const std::vector<std::string>& streams) {
  std::string file = testkit::Byte_Writer().text("ATLI").at(512).str();
  for (const std::string& s : streams) file += s;
  return file;
}

std::string Lossless_16(int width, int height) {
  std::vector<uint16_t> v(std::size_t(width) * height);
  // Neighbours differ by 7, so a misplaced pixel shows. The values fit 16 bits up to index 9,219;
  // a larger image would wrap.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint16_t>(1000 + 7 * i);
  const std::vector<uint8_t> bytes = testkit::Ljpeg_Encode(v, width, height, testkit::Ljpeg_Params{});
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void Atl_Rows(std::vector<Fixture>* t) {
  const std::string a = Dc_Jpeg(0xC0, 8, 16, 8, 1, {false, true}), b = Dc_Jpeg(0xC0, 8, 8, 8, 1, {true});
  // `second` is both the end of the first stream and the start of the next. The lambda below
  // captures these by value because it stays in the table after this function returns.
  const unsigned second = 512 + unsigned(a.size()), end = second + unsigned(b.size());
  t->push_back({"two.atl", "ATL with two grey 8-bit streams: two records, each stream ends where the next begins",
                Atl({a, b}), {}, F::Atl_I, {{16, 8, 1, 1, 8, 0, 512}, {8, 8, 1, 1, 8, 0, second}}, "", true,
                [second, end](Kest_Image** l, bool) {
                  for (int k = 0; k < 2; ++k) {
                    const Kest_Image* r = l[k];
                    EXPECT_EQ(r->g2.compression, JPEG_Kind_DCT_Grey);
                    EXPECT_EQ(r->g2.pix_swap, 0);
                    EXPECT_EQ(r->g4.lossy, 1);
                    EXPECT_EQ(r->file_size, k == 0 ? second : end);
                    ASSERT_NE(r->data, nullptr);
                  }
                  // Of the two 8 x 8 blocks in the 16-pixel-wide image only the second is flagged,
                  // so column 8 of the first row is its first pixel.
                  EXPECT_EQ(static_cast<const uint8_t*>(l[0]->data)[8], 192);
                  EXPECT_EQ(static_cast<const uint8_t*>(l[1]->data)[0], 192);
                }});
  t->push_back({"lossless.atl", "ATL with a 16-bit lossless stream: kind 0x81, byte order 0", Atl({Lossless_16(6, 4)}),
                {}, F::Atl_I, {{6, 4, 1, 1, 16, 0, 512}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.compression, JPEG_Kind_Lossless);
                  EXPECT_EQ(r->g2.pix_swap, 0);
                  ASSERT_NE(r->data, nullptr);
                  // The last of the 6 x 4 pixels, 1161, compared exactly because the coding is
                  // lossless.
                  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[23], 1000 + 7 * 23);
                }});
  t->push_back({"grey12.atl", "ATL with a 12-bit grey DCT stream: kind 0x82, byte order 1",
                Atl({Dc_Jpeg(0xC1, 12, 8, 8, 1, {true})}), {}, F::Atl_I, {{8, 8, 1, 1, 16, 0, 512}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.compression, JPEG_Kind_DCT_Grey);
                  EXPECT_EQ(r->g2.pix_swap, 1);
                  ASSERT_NE(r->data, nullptr);
                }});
  // The good grey stream comes first, so the empty record list shows that it is dropped too.
  t->push_back({"colour.atl", "ATL with a colour stream is refused whole", Atl({a, Dc_Jpeg(0xC0, 8, 8, 8, 3, {})}),
                {}, F::Atl_I, {}, "unrecognized JPEG image"});
  // An end-of-image marker stands at 512 where FF D8 is due; the good stream two bytes further on
  // must not be picked up.
  t->push_back({"nosoi.atl", "ATL whose JPEG region does not start a stream", Atl({"\xFF\xD9" + a}), {}, F::Atl_I, {},
                "invalid JPEG stream!"});
}

}  // namespace vendor_fixtures
