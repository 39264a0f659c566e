// The program's own JPEG decoder on lossless streams (every predictor,
// precision and point transform, restarts, colour, category 16 with and
// without the extra bits, the GE table fault, refused selection values) and
// on frames whose height comes from a DNL segment.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/dicom/jpeg_decoder.h"
#include "tests/imgconv/dicom/jpeg_messages.h"
#include "tests/imgconv/dicom/jpeg_encoder.h"
#include "tests/imgconv/dicom/ljpeg_encoder.h"

namespace {

using Jpeg_Decoder_Lossless_Bytes = std::vector<uint8_t>;

struct Jpeg_Decoder_Lossless_Decoded {
  bool ok = false;
  int w = 0, h = 0, comps = 0, bytes = 0;
  std::vector<uint16_t> samples;  // from the most-significant-first output
  std::vector<std::string> messages;
  bool said(const std::string& fragment) const { return testkit::Said(messages, fragment); }
};

Jpeg_Decoder_Lossless_Decoded Jpeg_Decoder_Lossless_Decode(const Jpeg_Decoder_Lossless_Bytes& stream) {
  Jpeg_Decoder_Lossless_Decoded d;
  uint8_t* out = nullptr;
  {
    testkit::Jpeg_Messages capture;
    out = Jpeg_Decode_Memory(stream.data(), static_cast<int>(stream.size()), &d.w, &d.h, &d.comps, &d.bytes, 0);
    d.messages = capture.lines();
  }
  if (out == nullptr) return d;
  d.ok = true;
  const std::size_t n = std::size_t(d.w) * d.h * d.comps;
  for (std::size_t i = 0; i < n; ++i)
    d.samples.push_back(d.bytes == 2 ? static_cast<uint16_t>(out[2 * i] << 8 | out[2 * i + 1]) : out[i]);
  std::free(out);
  return d;
}

// A picture with smooth runs, edges and the extremes of `precision`.
std::vector<uint16_t> Picture(int w, int h, int components, int precision) {
  const uint32_t top = (1u << precision) - 1;
  std::vector<uint16_t> p(std::size_t(w) * h * components);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c) {
        uint32_t v = (x * 37 + y * 91 + c * 13) * (top / 255 + 1);
        if ((x + y) % 7 == 0) v = top;
        if ((x * y) % 11 == 3) v = 0;
        p[(std::size_t(y) * w + x) * components + c] = static_cast<uint16_t>(v & top);
      }
  return p;
}

// What the decoder answers for `samples` coded with point transform `pt`.
std::vector<uint16_t> Jpeg_Decoder_Lossless_Expected(std::vector<uint16_t> samples, int pt) {
  for (uint16_t& v : samples) v = static_cast<uint16_t>((v >> pt) << pt);
  return samples;
}

TEST(Jpeg_Lossless, Every_Predictor_Precision_And_Point_Transform) {
  const int w = 13, h = 9;
  for (int precision : {8, 12, 16})
    for (int predictor = 1; predictor <= 7; ++predictor)
      for (int pt : {0, 2})
        for (int restart : {0, w}) {
          SCOPED_TRACE(testing::Message() << "P=" << precision << " Ss=" << predictor << " Pt=" << pt
                                          << " restart=" << restart);
          testkit::Ljpeg_Params p;
          p.precision = precision, p.predictor = predictor, p.point_transform = pt, p.restart = restart;
          const std::vector<uint16_t> img = Picture(w, h, 1, precision);
          const Jpeg_Decoder_Lossless_Decoded d = Jpeg_Decoder_Lossless_Decode(testkit::Ljpeg_Encode(img, w, h, p));
          ASSERT_TRUE(d.ok);
          EXPECT_EQ(d.w, w);
          EXPECT_EQ(d.h, h);
          EXPECT_EQ(d.comps, 1);
          EXPECT_EQ(d.bytes, precision > 8 ? 2 : 1);
          EXPECT_TRUE(d.samples == Jpeg_Decoder_Lossless_Expected(img, pt));
        }
}

TEST(Jpeg_Lossless, Colour_Keeps_Its_Components) {
  const int w = 10, h = 7;
  testkit::Ljpeg_Params p;
  p.precision = 8, p.predictor = 4, p.components = 3;
  const std::vector<uint16_t> img = Picture(w, h, 3, 8);
  const Jpeg_Decoder_Lossless_Decoded d = Jpeg_Decoder_Lossless_Decode(testkit::Ljpeg_Encode(img, w, h, p));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.comps, 3);
  EXPECT_TRUE(d.samples == img);  // no colour-space conversion
}

TEST(Jpeg_Lossless, Category_Sixteen_With_And_Without_Extra_Bits) {
  // Alternating 0 and 32768 on 16 bits: every difference is of category 16.
  const int w = 8, h = 4;
  std::vector<uint16_t> img(w * h);
  for (int i = 0; i < w * h; ++i) img[i] = (i % 2) ? 32768 : 0;
  for (bool faulty : {false, true}) {
    SCOPED_TRACE(faulty ? "16 extra bits" : "standard");
    testkit::Ljpeg_Params p;
    p.pvrg_cat16 = faulty;
    const Jpeg_Decoder_Lossless_Decoded d = Jpeg_Decoder_Lossless_Decode(testkit::Ljpeg_Encode(img, w, h, p));
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.samples == img);
    EXPECT_EQ(d.said("16 extra bits"), faulty);
  }
}

// A restart interval whose data ends early: the samples it no longer holds
// read as 0, never as values made up from bits that are not there; the
// next interval starts at its marker and decodes whole. A lost restart
// marker makes the interval behind it lost (0) until the next marker.
TEST(Jpeg_Lossless, Samples_Lost_To_A_Damaged_Interval_Are_Zero) {
  const int w = 24, h = 6, k = 2;
  std::vector<uint16_t> img(w * h);
  for (int i = 0; i < w * h; ++i) img[i] = static_cast<uint16_t>(1 + (i * 37) % 250);  // no 0 sample
  testkit::Ljpeg_Params p;
  p.precision = 8, p.restart = w;
  const Jpeg_Decoder_Lossless_Bytes clean = testkit::Ljpeg_Encode(img, w, h, p);
  auto row = [&](const std::vector<uint16_t>& v, int y) {
    return std::vector<uint16_t>(v.begin() + y * w, v.begin() + (y + 1) * w);
  };
  {
    SCOPED_TRACE("interval cut short");
    const Jpeg_Decoder_Lossless_Bytes cut = testkit::Ljpeg_Cut_Interval(clean, k);
    ASSERT_FALSE(cut.empty());
    const Jpeg_Decoder_Lossless_Decoded d = Jpeg_Decoder_Lossless_Decode(cut);
    ASSERT_TRUE(d.ok);
    for (int y = 0; y < h; ++y) {
      if (y == k) continue;
      EXPECT_EQ(row(d.samples, y), row(img, y)) << y;
    }
    const std::vector<uint16_t> damaged = row(d.samples, k), original = row(img, k);
    const auto first_lost = std::mismatch(damaged.begin(), damaged.end(), original.begin()).first;
    EXPECT_NE(first_lost, damaged.begin());
    ASSERT_NE(first_lost, damaged.end());
    EXPECT_TRUE(std::all_of(first_lost, damaged.end(), [](uint16_t v) { return v == 0; }));
  }
  {
    SCOPED_TRACE("restart marker lost");
    Jpeg_Decoder_Lossless_Bytes damaged = clean;
    int seen = 0;
    for (std::size_t i = 0; i + 1 < damaged.size(); ++i)
      if (damaged[i] == 0xFF && damaged[i + 1] >= 0xD0 && damaged[i + 1] <= 0xD7 && ++seen == k) {
        damaged[i + 1] = 0x00;  // RST k-1 becomes a stuffed data byte
        break;
      }
    ASSERT_EQ(seen, k);
    const Jpeg_Decoder_Lossless_Decoded d = Jpeg_Decoder_Lossless_Decode(damaged);
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.said("Anticipated resync not found."));
    for (int y = 0; y < h; ++y)
      EXPECT_EQ(row(d.samples, y), y == k ? std::vector<uint16_t>(w, 0) : row(img, y)) << y;
  }
}

// The byte offset of the first `marker` segment.
std::size_t Find_Marker(const Jpeg_Decoder_Lossless_Bytes& b, uint8_t marker) {
  for (std::size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == marker) return i;
  return b.size();
}

TEST(Jpeg_Lossless, GE_Table_Fault_Subtracts_And_Predicts_From_The_Previous_Sample) {
  // A predictor-1 stream whose scan names the missing DC table 1. Its
  // differences d were coded by the standard rule; the GE rule decodes
  // them as sample = prediction - d, the first sample of a line predicted
  // by the sample decoded just before it.
  const int w = 6, h = 4, precision = 16;
  testkit::Ljpeg_Params p;
  p.precision = precision, p.predictor = 1;
  const std::vector<uint16_t> img = Picture(w, h, 1, precision);
  Jpeg_Decoder_Lossless_Bytes stream = testkit::Ljpeg_Encode(img, w, h, p);
  const std::size_t sos = Find_Marker(stream, 0xDA);
  ASSERT_LT(sos + 6, stream.size());
  ASSERT_EQ(stream[sos + 6], 0x00);
  stream[sos + 6] = 0x10;  // Td = 1, Ta = 0

  const int32_t initial = 1 << (precision - 1);
  std::vector<uint16_t> expected(img.size());
  int32_t previous = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      // The standard prediction the encoder used, on the original picture.
      const int32_t coded_px = i == 0 ? initial : x == 0 ? img[i - w] : img[i - 1];
      const int32_t d = img[i] - coded_px;
      // The GE prediction on the GE samples.
      const int32_t ge_px = i == 0 ? initial : x == 0 ? previous : expected[i - 1];
      expected[i] = static_cast<uint16_t>((ge_px - d) & 0xFFFF);
      previous = expected[i];
    }
  const Jpeg_Decoder_Lossless_Decoded d = Jpeg_Decoder_Lossless_Decode(stream);
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(d.said("GE JPEG bug detected."));
  EXPECT_TRUE(d.samples == expected);
}

TEST(Jpeg_Lossless, Selection_Values_Outside_One_To_Seven_Are_Refused) {
  testkit::Ljpeg_Params p;
  p.precision = 8;
  const Jpeg_Decoder_Lossless_Bytes good = testkit::Ljpeg_Encode(Picture(4, 4, 1, 8), 4, 4, p);
  const std::size_t sos = Find_Marker(good, 0xDA);
  for (uint8_t ss : {0, 8}) {
    Jpeg_Decoder_Lossless_Bytes b = good;
    b[sos + 7] = ss;  // Ss after the one component's two bytes
    const Jpeg_Decoder_Lossless_Decoded d = Jpeg_Decoder_Lossless_Decode(b);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.said("Lossless mode " + std::to_string(ss) + " not supported."));
  }
}

TEST(Jpeg_Decoder_Size, Frames_Larger_Than_Their_Data_Are_Refused) {
  testkit::Ljpeg_Params p;
  p.precision = 8;
  struct Case {
    const char* why;
    Jpeg_Decoder_Lossless_Bytes stream;
    uint8_t sof;
  } cases[] = {
      {"baseline", testkit::Jpeg_Encode(testkit::Jpeg_Picture(16, 16, 1), 16, 16, 1, 90), 0xC0},
      {"lossless", testkit::Ljpeg_Encode(Picture(16, 16, 1, 8), 16, 16, p), 0xC3},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::size_t at = Find_Marker(c.stream, c.sof);
    c.stream[at + 5] = c.stream[at + 7] = 0xFF;  // 65296 × 65296
    c.stream[at + 6] = c.stream[at + 8] = 0x10;
    const Jpeg_Decoder_Lossless_Decoded d = Jpeg_Decoder_Lossless_Decode(c.stream);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.said("larger than its data can describe"));
  }
}

// The stream with the frame's height set to 0 and a DNL segment giving it
// placed after the scan's data.
Jpeg_Decoder_Lossless_Bytes With_Dnl(Jpeg_Decoder_Lossless_Bytes b, uint8_t sof, int height) {
  const std::size_t at = Find_Marker(b, sof);
  b[at + 5] = 0, b[at + 6] = 0;
  const std::size_t eoi = b.size() - 2;
  const Jpeg_Decoder_Lossless_Bytes dnl = {0xFF, 0xDC, 0x00, 0x04, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height)};
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(eoi), dnl.begin(), dnl.end());
  return b;
}

TEST(Jpeg_Decoder_Dnl, Height_From_The_Segment_After_The_Scan) {
  {
    SCOPED_TRACE("baseline");
    const int w = 24, h = 19;
    const Jpeg_Decoder_Lossless_Bytes stream = testkit::Jpeg_Encode(testkit::Jpeg_Picture(w, h, 1), w, h, 1, 90);
    const Jpeg_Decoder_Lossless_Bytes reference = testkit::Jpeg_Reference(stream);
    const Jpeg_Decoder_Lossless_Decoded d = Jpeg_Decoder_Lossless_Decode(With_Dnl(stream, 0xC0, h));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.h, h);
    int worst = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) worst = std::max(worst, std::abs(int(d.samples[i]) - int(reference[i])));
    EXPECT_LE(worst, 1);
  }
  {
    SCOPED_TRACE("lossless");
    const int w = 9, h = 5;
    testkit::Ljpeg_Params p;
    p.precision = 12;
    const std::vector<uint16_t> img = Picture(w, h, 1, 12);
    const Jpeg_Decoder_Lossless_Decoded d = Jpeg_Decoder_Lossless_Decode(With_Dnl(testkit::Ljpeg_Encode(img, w, h, p), 0xC3, h));
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.samples == img);
  }
  {
    SCOPED_TRACE("no DNL");
    Jpeg_Decoder_Lossless_Bytes b = testkit::Jpeg_Encode(testkit::Jpeg_Picture(8, 8, 1), 8, 8, 1, 90);
    const std::size_t at = Find_Marker(b, 0xC0);
    b[at + 5] = 0, b[at + 6] = 0;
    const Jpeg_Decoder_Lossless_Decoded d = Jpeg_Decoder_Lossless_Decode(b);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.said("Bad Image Height"));
  }
}

}  // namespace
