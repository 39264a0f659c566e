// JPEG fixtures: DCT streams written marker by marker, and lossless streams
// from the test encoder.
#include "fixtures_jpeg.h"

#include <gtest/gtest.h>

#include "imgconv/dicom/codecs.h"
#include "tests/imgconv/dicom/ljpeg_encoder.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using F = Image_Format_Id;
using testkit::Byte_Writer;

namespace {

// Bits of the entropy-coded data, packed most significant first, padded
// with ones, 0xFF bytes followed by a stuffed 0.
class Bits {
 public:
  // Takes a string of '0' and '1' characters; bits left over from one call are joined by those of
  // the next.
  void Put(const char* bits) {
    for (const char* b = bits; *b != '\0'; ++b) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | (*b == '1'));
      if (++n_ == 8) Emit();
    }
  }
  // Call it last: it fills the open byte with ones, and adds nothing when the bits already end on
  // a byte boundary.
  std::string Done() {
    while (n_ != 0) Put("1");
    return out_;
  }

 private:
  void Emit() {
    out_ += static_cast<char>(acc_);
    if (acc_ == 0xFF) out_ += '\0';
    acc_ = 0, n_ = 0;
  }
  std::string out_;
  uint8_t acc_ = 0;
  int n_ = 0;
};

// The length field counts itself but not the marker, so a body of 3 bytes is announced as 5.
std::string Segment(uint8_t marker, const std::string& body) {
  return Byte_Writer(testkit::Order::Big).u8(0xFF).u8(marker).u16(static_cast<uint16_t>(body.size() + 2)).str() +
         body;
}

// Content detection looks at 512 bytes and more: a comment segment after the
// start of image brings a stream there.
std::string Padded(const std::string& stream) {
  // The comment goes right after the two bytes of the start marker, so the stream must begin with
  // it. A stream of 200 bytes gets 400 dots and grows to 604 with the segment's own 4 bytes; one
  // of 600 or more gets an empty comment.
  const std::size_t pad = stream.size() >= 600 ? 0 : 600 - stream.size();
  return stream.substr(0, 2) + Segment(0xFE, std::string(pad, '.')) + stream.substr(2);
}

}  // namespace

// Writes a DCT JPEG whose blocks are flat: only the DC value is coded, and an end of block follows
// it at once. DC values are coded as differences from the block before, so `raised` marks where
// the first component steps up by 64, not which blocks are bright: {false, true} gives 128 then
// 192, and a third block left false would stay at 192.
std::string Dc_Jpeg(uint8_t sof, int precision, int width, int height, int components,
                    const std::vector<bool>& raised) {
  Byte_Writer q(testkit::Order::Big);
  // Table 0 with 8-bit entries: 64 for the DC value, 1 for the other 63.
  q.u8(0).u8(64).fill(63, 1);
  Byte_Writer frame(testkit::Order::Big);
  frame.u8(static_cast<uint8_t>(precision)).u16(static_cast<uint16_t>(height)).u16(static_cast<uint16_t>(width));
  frame.u8(static_cast<uint8_t>(components));
  for (int c = 0; c < components; ++c) frame.u8(static_cast<uint8_t>(c + 1)).u8(0x11).u8(0);
  Byte_Writer dc(testkit::Order::Big);
  // The 16 counts give the number of codes of each length, here two of length 2, so 00 means
  // category 0 and 01 category 4.
  dc.u8(0x00).u8(0).u8(2).fill(14, 0).u8(0).u8(4);  // two codes of 2 bits: categories 0 and 4
  Byte_Writer ac(testkit::Order::Big);
  ac.u8(0x10).u8(1).fill(15, 0).u8(0x00);  // one code of 1 bit: end of block
  Byte_Writer scan(testkit::Order::Big);
  scan.u8(static_cast<uint8_t>(components));
  for (int c = 0; c < components; ++c) scan.u8(static_cast<uint8_t>(c + 1)).u8(0x00);
  scan.u8(0).u8(63).u8(0);

  Bits bits;
  // Sizes are rounded up to whole 8 x 8 blocks: 16 x 8 makes 2, and 17 x 8 would make 3.
  const int blocks = ((width + 7) / 8) * ((height + 7) / 8);
  for (int b = 0; b < blocks; ++b)
    for (int c = 0; c < components; ++c) {
      // A list shorter than the number of blocks is allowed; the blocks beyond it do not step.
      const bool up = c == 0 && b < static_cast<int>(raised.size()) && raised[b];
      // 01 selects category 4 and 1000 is the value 8 in its four bits; 8 x 64 / 8 raises a sample
      // by 64. With {false, true} and one component the bits are 000 0110000, which ones pad to
      // 0x0C 0x3F.
      bits.Put(up ? "01" "1000" : "00");  // a difference of 8 (times 64 / 8 per sample)
      bits.Put("0");
    }
  // The tables and the frame come before the scan, because decoding the scan depends on them.
  return Padded("\xFF\xD8" + Segment(0xDB, q.str()) + Segment(sof, frame.str()) + Segment(0xC4, dc.str()) +
         Segment(0xC4, ac.str()) + Segment(0xDA, scan.str()) + bits.Done() +
                "\xFF\xD9");
}

// Sample i is first + i, wrapped at 256: from 250 the values run 250 to 255 and then 0. The stream
// is returned without the padding the rows here add.
std::string Lossless_Grey_8(int width, int height, int first) {
  std::vector<uint16_t> v(std::size_t(width) * height);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint16_t>((first + i) & 0xFF);
  testkit::Ljpeg_Params p;
  p.precision = 8;
  const std::vector<uint8_t> bytes = testkit::Ljpeg_Encode(v, width, height, p);
  return std::string(bytes.begin(), bytes.end());
}

namespace {

// T must match the record's sample size, and i counts samples, not pixels.
template <typename T>
T Pixel(const Kest_Image* r, int i) {
  return static_cast<const T*>(r->data)[i];
}

std::string Bytes(const std::vector<uint8_t>& v) { return Padded(std::string(v.begin(), v.end())); }

}  // namespace

void Jpeg_Rows(std::vector<Fixture>* t) {
  t->push_back({"ct_0003_0127.jpg", "grey 8-bit baseline JPEG: kind 0x82, numbers from the file's name",
                Dc_Jpeg(0xC0, 8, 16, 8, 1, {false, true}), {}, F::Jpeg, {{16, 8, 1, 1, 8, 0, 0}}, "", true,
                [](Kest_Image** l, bool from_memory) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.compression, JPEG_Kind_DCT_Grey);
                  EXPECT_EQ(r->g2.pix_swap, 0);
                  // The last number in the name is the image and the one before it the series; a
                  // read from memory has no name, so both stay 0.
                  EXPECT_EQ(r->g1.image_num, from_memory ? 0 : 127);
                  EXPECT_EQ(r->g1.series_num, from_memory ? 0 : 3);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(Pixel<uint8_t>(r, 0), 128);
                  EXPECT_EQ(Pixel<uint8_t>(r, 8), 192);
                }});
  t->push_back({"img12.jpg", "grey 12-bit extended JPEG: kind 0x82, samples most significant byte first",
                Dc_Jpeg(0xC1, 12, 16, 8, 1, {false, true}), {}, F::Jpeg, {{16, 8, 1, 1, 16, 0, 0}}, "", true,
                [](Kest_Image** l, bool from_memory) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.compression, JPEG_Kind_DCT_Grey);
                  EXPECT_EQ(r->g2.pix_swap, 1);
                  EXPECT_EQ(r->g2.pix_size, 12);
                  EXPECT_EQ(r->g1.image_num, from_memory ? 0 : 12);  // one run of digits: no series
                  EXPECT_EQ(r->g1.series_num, 0);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(Pixel<uint16_t>(r, 0), 2048);
                  // The step is 64 at this precision too, on a middle level of 2048 instead of
                  // 128.
                  EXPECT_EQ(Pixel<uint16_t>(r, 8), 2112);
                }});
  t->push_back({"colour.jpg", "colour baseline JPEG: kind 0x86, three bytes a pixel",
                Dc_Jpeg(0xC0, 8, 16, 8, 3, {false, true}), {}, F::Jpeg, {{16, 8, 1, 1, 8, 0, 0}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.compression, JPEG_Kind_Multi);
                  EXPECT_EQ(r->g2.pix_samples, 3);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(Pixel<uint8_t>(r, 0), 128);
                  // The second byte of pixel 8. Only the first component was raised; as luminance
                  // with neutral chroma it lifts red, green and blue alike, so green is 192 too.
                  EXPECT_EQ(Pixel<uint8_t>(r, 3 * 8 + 1), 192);
                }});

  std::vector<uint16_t> ramp(12 * 5);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint16_t>(100 * i);
  testkit::Ljpeg_Params lossless;
  lossless.precision = 16;
  t->push_back({"ramp.jpg", "16-bit lossless JPEG: kind 0x81, host order",
                Bytes(testkit::Ljpeg_Encode(ramp, 12, 5, lossless)), {}, F::Jpeg, {{12, 5, 1, 1, 16, 0, 0}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.compression, JPEG_Kind_Lossless);
                  EXPECT_EQ(r->g2.pix_swap, 0);
                  EXPECT_EQ(r->g2.pix_signed, 0);  // 0 to 5,900 stays unsigned
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(Pixel<uint16_t>(r, 59), 5900);
                }});
  // A lossless JPEG sample is an unsigned integer of the frame's precision:
  // values written as two's complement are read as the stream states them.
  std::vector<uint16_t> around_0(8 * 4);
  for (std::size_t i = 0; i < around_0.size(); ++i) around_0[i] = static_cast<uint16_t>(int(i) * 10 - 150);
  t->push_back({"signed.jpg", "16-bit lossless JPEG of two's complement values around 0 reads them unsigned",
                Bytes(testkit::Ljpeg_Encode(around_0, 8, 4, lossless)), {}, F::Jpeg, {{8, 4, 1, 1, 16, 0, 0}}, "",
                true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.pix_signed, 0);
                  ASSERT_NE(r->data, nullptr);
                  // The first value is -150, stored as 65536 - 150 = 65386; the last is 31 x 10 -
                  // 150 = 160.
                  EXPECT_EQ(Pixel<uint16_t>(r, 0), 65386);
                  EXPECT_EQ(Pixel<uint16_t>(r, 31), 160);
                }});

  // 4 × 4 samples of 12 bits, (i × 97) mod 4096, JPEG-LS lossless: made once
  // by CharLS.
  static constexpr char Jpeg_Ls[] = "\xFF\xD8\xFF\xF7\x00\x0B\x0C\x00\x04\x00\x04\x01\x01\x11\x00\xFF"
                               "\xDA\x00\x08\x01\x01\x00\x00\x00\x00\x84\x11\x05\x7E\x00\x12\x04"
                               "\x26\x00\x84\x00\x12\x17\xCB\xC6\x00\x83\x2E\x97\x0B\xE0\xFF\xD9";
  // The stream contains zero bytes, so its length comes from sizeof, less the literal's closing
  // zero, rather than from a search for the end.
  t->push_back({"grey12.jls", "12-bit grey JPEG-LS: read by the colour decoder as 16-bit grey, host order",
                Padded(std::string(Jpeg_Ls, sizeof Jpeg_Ls - 1)), {}, F::Jpeg, {{4, 4, 1, 1, 16, 0, 0}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.compression, JPEG_Kind_Multi);
                  EXPECT_EQ(r->g2.pix_size, 12);
                  EXPECT_EQ(r->g2.pix_swap, 0);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(Pixel<uint16_t>(r, 1), 97);
                  EXPECT_EQ(Pixel<uint16_t>(r, 15), 1455);
                }});
  // The filler after the end marker makes the file long enough for content detection, so the
  // refusal comes from the missing frame.
  t->push_back({"broken.jpg", "a JPEG start without any frame",
                std::string("\xFF\xD8\xFF\xD9", 4) + std::string(600, 'g'), {},
                F::Jpeg, {}, "unrecognized JPEG image"});
  Byte_Writer jp2(testkit::Order::Big);
  // A JP2 signature ends in 0x0A, here changed to 0x0B. The box's length and type are intact, so
  // the file is still expected to be recognized as JP2 and then refused. The 600 bytes at the end
  // bring it to the size detection looks at.
  jp2.u32(12).text("jP  ").u32(0x0D0A870B).u32(8).text("jp2c").fill(600);
  t->push_back({"badsig.jp2", "a JP2 file whose signature box is damaged", jp2.str(), {}, F::Jpeg_2000_File, {},
                "JPEG2000 image is corrupted!"});
}

}  // namespace vendor_fixtures
