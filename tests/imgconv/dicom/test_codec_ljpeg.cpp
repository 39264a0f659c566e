// Lossless JPEG: streams from the test encoder over predictors, precisions,
// point transforms and restart intervals decode bit-exactly; the category-16
// difference reads the standard way and the extra-bits fault is recovered;
// damaged streams fail cleanly; pydicom's lossless colour sample matches its
// RLE twin.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/dicom/codecs.h"
#include "support/utilcore/pixel_memory.h"
#include "tests/imgconv/dicom/codec_samples.h"
#include "tests/imgconv/dicom/ljpeg_encoder.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"

namespace {

// A CT-like slice: a disc of tissue with smooth structure and noise on an
// air background, kept inside the precision.
std::vector<uint16_t> Slice(int w, int h, int precision, int components, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 6.0);
  const double top = (1 << precision) - 1;
  std::vector<uint16_t> v(static_cast<std::size_t>(w) * h * components);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < components; ++k) {
        const double dx = x - w / 2.0, dy = y - h / 2.0;
        const bool inside = dx * dx + dy * dy < (w * w) / 5.0;
        double s = inside ? top * (0.45 + 0.1 * std::sin(x * 0.1 + k) * std::cos(y * 0.07)) : top * 0.02;
        s += noise(rng) * top / 4096.0 * 8;
        if (s < 0) s = 0;
        if (s > top) s = top;
        v[(static_cast<std::size_t>(y) * w + x) * components + k] = static_cast<uint16_t>(s);
      }
  return v;
}

struct Decoded {
  std::vector<uint16_t> samples;
  int columns = 0, rows = 0, components = 0, bytes = 0;
  bool ok = false;
};

Decoded Decode(const std::vector<uint8_t>& stream) {
  Decoded d;
  uint8_t* out = JPEG_Lossless_Image(stream.data(), static_cast<uint32_t>(stream.size()), &d.columns, &d.rows,
                                     &d.components, &d.bytes);
  if (out == nullptr) return d;
  const std::size_t n = static_cast<std::size_t>(d.columns) * d.rows * d.components;
  d.samples.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (d.bytes == 1) {
      d.samples[i] = out[i];
    } else {
      uint16_t s;
      std::memcpy(&s, out + 2 * i, 2);
      d.samples[i] = s;
    }
  }
  Pixel_Free(out);
  d.ok = true;
  return d;
}

// What a point transform leaves of the samples: their low Pt bits are
// lost, the scale is the frame's.
std::vector<uint16_t> Expected(const std::vector<uint16_t>& in, const testkit::Ljpeg_Params& p) {
  std::vector<uint16_t> e(in.size());
  for (std::size_t i = 0; i < in.size(); ++i)
    e[i] = static_cast<uint16_t>((in[i] >> p.point_transform) << p.point_transform);
  return e;
}

TEST(CodecLjpeg, EncoderMatrixDecodesBitExactly) {
  testkit::Capture_Sink sink;
  const int w = 37, h = 23;  // odd sizes: no accidental alignment
  for (int precision : {8, 12, 16})
    for (int predictor = 1; predictor <= 7; ++predictor)
      for (int pt : {0, 2})
        for (int restart : {0, 2 * w}) {
          testkit::Ljpeg_Params p;
          p.precision = precision;
          p.predictor = predictor;
          p.point_transform = pt;
          p.restart = restart;
          const auto img = Slice(w, h, precision, 1, static_cast<unsigned>(precision * 100 + predictor));
          const Decoded d = Decode(testkit::Ljpeg_Encode(img, w, h, p));
          SCOPED_TRACE(testing::Message() << "P=" << precision << " Ss=" << predictor << " Pt=" << pt
                                          << " Ri=" << restart);
          ASSERT_TRUE(d.ok);
          EXPECT_EQ(d.columns, w);
          EXPECT_EQ(d.rows, h);
          EXPECT_EQ(d.bytes, precision > 8 ? 2 : 1);
          EXPECT_EQ(d.samples, Expected(img, p));
        }
}

TEST(CodecLjpeg, ColourInterleavedEightBit) {
  const int w = 19, h = 11;
  for (int predictor : {1, 4, 7}) {
    testkit::Ljpeg_Params p;
    p.precision = 8;
    p.components = 3;
    p.predictor = predictor;
    p.restart = w;
    const auto img = Slice(w, h, 8, 3, 7u + predictor);
    const Decoded d = Decode(testkit::Ljpeg_Encode(img, w, h, p));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.components, 3);
    EXPECT_EQ(d.samples, img);
  }
}

// A jump of half the range is category 16, which carries no extra bits
// (T.81 H.1.2.2); one faulty encoder writes 16 bits there all the same. The
// decoder reads those bits unless the stream shows itself standard, and
// reports when it took the standard reading.
TEST(CodecLjpeg, CategorySixteenStandardAndFaultyEncoder) {
  const int w = 16, h = 8;
  std::vector<uint16_t> img(w * h);
  for (int i = 0; i < w * h; ++i) img[i] = static_cast<uint16_t>((i % 3 == 0) ? 0 : 32768 + (i & 7));
  testkit::Ljpeg_Params p;
  p.precision = 16;
  {
    testkit::Capture_Sink sink;
    const Decoded standard = Decode(testkit::Ljpeg_Encode(img, w, h, p));
    ASSERT_TRUE(standard.ok);
    EXPECT_EQ(standard.samples, img);
    EXPECT_TRUE(sink.contains(Flag_Error_Report, "compensated for JPEG-PVRG 16bit compression bug"));
  }
  {
    testkit::Capture_Sink sink;
    p.pvrg_cat16 = true;
    const Decoded faulty = Decode(testkit::Ljpeg_Encode(img, w, h, p));
    ASSERT_TRUE(faulty.ok);
    EXPECT_EQ(faulty.samples, img);
    EXPECT_FALSE(sink.contains(Flag_Error_Report, "PVRG"));
  }
}

// A small 16-bit slice whose first sample is 0 (the background corner of an
// MR or CT slice): its first difference from 32768 is category 16. Written
// with the 16 extra bits, the standard reading of the stream is garbage that
// may still end at the end-of-image marker with a plausible range, so the
// first difference decides; the standard twin decodes too.
std::vector<uint16_t> Corner_Slice(int w, int h, int span, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> v(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int dx = x - w / 2, dy = y - h / 2;
      const bool body = dx * dx + dy * dy < w * h / 5;
      const int base = body ? span / 2 + static_cast<int>((x * 7 + y * 3) % (span / 4 + 1)) : 0;
      const int noise = static_cast<int>(rng() % 9) - 4;
      v[static_cast<std::size_t>(y) * w + x] = static_cast<uint16_t>(std::clamp(base + noise, 0, span));
    }
  v[0] = 0;
  return v;
}

TEST(CodecLjpeg, ExtraBitStreamsWithAZeroFirstSampleDecodeExactly) {
  const int w = 64, h = 48;
  struct Family {
    const char* what;
    int span;
  } families[] = {{"MR-like, 300 levels", 300}, {"MR-like, 2000 levels", 2000}, {"CT-like, 4095 levels", 4095},
                  {"narrow, 40 levels", 40}};
  int streams = 0;
  for (const Family& f : families)
    for (int predictor = 1; predictor <= 4; ++predictor)
      for (unsigned seed = 1; seed <= 10; ++seed)
        for (const bool extra : {true, false}) {
          SCOPED_TRACE(testing::Message() << f.what << ", Ss=" << predictor << ", seed " << seed
                                          << (extra ? ", extra bits" : ", standard"));
          const std::vector<uint16_t> img = Corner_Slice(w, h, f.span, seed * 31u + static_cast<unsigned>(predictor));
          testkit::Ljpeg_Params p;
          p.precision = 16;
          p.predictor = predictor;
          p.pvrg_cat16 = extra;
          testkit::Capture_Sink sink;
          const Decoded d = Decode(testkit::Ljpeg_Encode(img, w, h, p));
          ++streams;
          ASSERT_TRUE(d.ok);
          std::size_t wrong = 0;
          for (std::size_t i = 0; i < img.size(); ++i) wrong += d.samples[i] != img[i];
          EXPECT_EQ(wrong, 0u) << "of " << img.size();
          EXPECT_EQ(sink.contains(Flag_Error_Report, "compensated for JPEG-PVRG 16bit compression bug"), !extra);
        }
  EXPECT_EQ(streams, 320);
}

// The messages of the category-16 choice, word for word: a standard stream
// whose first difference is category 16 followed by the codes of zero
// differences is seen at once; one whose category-16 differences come later
// is read with the extra bits first, which run past its data into the
// comment after it, and then the standard way.
TEST(CodecLjpeg, CategorySixteenChoiceIsSaid) {
  const int8_t trace = Flag_Trace;
  Flag_Trace = 3;
  {
    const int w = 8, h = 4;
    std::vector<uint16_t> img(w * h, 0);
    testkit::Ljpeg_Params p;
    p.precision = 16;
    testkit::Capture_Sink sink;
    const Decoded d = Decode(testkit::Ljpeg_Encode(img, w, h, p));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.samples, img);
    EXPECT_TRUE(sink.contains(Level_Trace_3, "JPEG_Lossless_Decode: PVRG prediction, first T=16"));
    EXPECT_TRUE(sink.contains(Level_Trace_3,
                              "JPEG_Lossless_Decode: PVRG prediction, precision:16 first value=-65535, px=32768 "
                              "delta=32767"));
    EXPECT_TRUE(sink.contains(Flag_Error_Warning, "Possible JPEG-PVRG 16bit compression bug detected..."));
    EXPECT_TRUE(sink.contains(Flag_Error_Report, "compensated for JPEG-PVRG 16bit compression bug"));
    EXPECT_FALSE(sink.contains(Flag_Error_Report, "2nd Attempt"));
  }
  {
    const int w = 16, h = 6;
    std::vector<uint16_t> img(w * h);
    for (int i = 0; i < w * h; ++i) img[i] = static_cast<uint16_t>(i % 2 == 0 ? 32768 : 0);
    testkit::Ljpeg_Params p;
    p.precision = 16;
    std::vector<uint8_t> stream = testkit::Ljpeg_Encode(img, w, h, p);
    const uint8_t comment[] = {0xFF, 0xFE, 0x00, 0x06, 'n', 'o', 't', 'e'};
    stream.insert(stream.end() - 2, std::begin(comment), std::end(comment));
    testkit::Capture_Sink sink;
    const Decoded d = Decode(stream);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.samples, img);
    EXPECT_FALSE(sink.contains(Flag_Error_Warning, "Possible JPEG-PVRG 16bit compression bug detected..."));
    EXPECT_TRUE(sink.contains(Flag_Error_Warning, "JPEG Lossless Decode failed"));
    EXPECT_TRUE(sink.contains(Level_Trace, "JPEG_Lossless_Image: Failed to read the image with PVRG_bug=0"));
    EXPECT_TRUE(sink.contains(Flag_Error_Report, "Possible JPEG 16bit compression bug"));
    EXPECT_TRUE(sink.contains(Flag_Error_Report, "2nd Attempt to decompress JPEG stream..."));
    EXPECT_TRUE(sink.contains(Flag_Error_Report, "compensated for JPEG-PVRG 16bit compression bug"));
  }
  Flag_Trace = trace;
}

// A restart interval whose data ends early: the samples it no longer holds
// read as 0, never as values made up from bits that are not there. The
// marker met inside the interval ends the scan, so the rows after it are
// lost too.
TEST(CodecLjpeg, SamplesLostToADamagedIntervalAreZero) {
  testkit::Capture_Sink sink;
  const int w = 24, h = 6, k = 2;
  std::vector<uint16_t> img(w * h);
  for (int i = 0; i < w * h; ++i) img[i] = static_cast<uint16_t>(1 + (i * 37) % 250);  // no 0 sample
  testkit::Ljpeg_Params p;
  p.precision = 8;
  p.restart = w;
  const std::vector<uint8_t> cut = testkit::Ljpeg_Cut_Interval(testkit::Ljpeg_Encode(img, w, h, p), k);
  ASSERT_FALSE(cut.empty());
  const Decoded d = Decode(cut);
  ASSERT_TRUE(d.ok);
  auto row = [&](const std::vector<uint16_t>& v, int y) {
    return std::vector<uint16_t>(v.begin() + y * w, v.begin() + (y + 1) * w);
  };
  for (int y = 0; y < k; ++y) EXPECT_EQ(row(d.samples, y), row(img, y)) << y;
  const std::vector<uint16_t> damaged = row(d.samples, k), original = row(img, k);
  const auto first_lost = std::mismatch(damaged.begin(), damaged.end(), original.begin()).first;
  EXPECT_NE(first_lost, damaged.begin());  // the first half of the interval is intact
  ASSERT_NE(first_lost, damaged.end());
  EXPECT_TRUE(std::all_of(first_lost, damaged.end(), [](uint16_t v) { return v == 0; }));
  for (int y = k + 1; y < h; ++y) EXPECT_EQ(row(d.samples, y), std::vector<uint16_t>(w, 0)) << y;
}

TEST(CodecLjpeg, TruncatedStreamKeepsRowsBeforeTheCut) {
  testkit::Capture_Sink sink;
  const int w = 32, h = 32;
  const auto img = Slice(w, h, 12, 1, 99);
  testkit::Ljpeg_Params p;
  p.precision = 12;
  auto stream = testkit::Ljpeg_Encode(img, w, h, p);
  stream.resize(stream.size() / 2);
  const Decoded d = Decode(stream);
  ASSERT_TRUE(d.ok);
  // The first rows are intact.
  EXPECT_TRUE(std::equal(img.begin(), img.begin() + 4 * w, d.samples.begin()));
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "End of data while reading JPEG stream"));
}

// The plane's range is measured for the trace line alone unless the
// predictor is 5-7 (whose signed reading it judges): with tracing off the
// pass is skipped, with tracing on the line is said, and the samples are
// the same either way.
TEST(CodecLjpeg, RangeLineWhileTracingAndTheSameSamplesWithout) {
  const int w = 40, h = 20;
  const int8_t trace = Flag_Trace;
  for (int predictor : {1, 6}) {
    SCOPED_TRACE(predictor);
    testkit::Ljpeg_Params p;
    p.precision = 12;
    p.predictor = predictor;
    const auto img = Slice(w, h, 12, 1, 5u + predictor);
    const auto stream = testkit::Ljpeg_Encode(img, w, h, p);
    Decoded seen[2];
    for (int traced = 0; traced < 2; ++traced) {
      testkit::Capture_Sink sink;
      Flag_Trace = static_cast<int8_t>(traced ? 3 : 0);
      seen[traced] = Decode(stream);
      Flag_Trace = trace;
      EXPECT_EQ(sink.contains(Level_Trace_3, "JPEG_Lossless_Min_Max: US:"), traced == 1);
      ASSERT_TRUE(seen[traced].ok);
      EXPECT_EQ(seen[traced].samples, img);
    }
  }
}

// Leaves freed memory filled with `fill` where the decoder's next buffers
// of up to `bytes` land: pixel memory and the C allocator both give freed
// blocks out again without clearing them.
void Dirty(std::size_t bytes, uint8_t fill) {
  void* held[4];
  for (void*& p : held) {
    p = Pixel_Alloc(bytes);
    ASSERT_NE(p, nullptr);
    std::memset(p, fill, bytes);
  }
  for (void* p : held) Pixel_Free(p);
}

// Damaged streams decode into memory that held other pixels before (large
// slices come from pixel memory): every sample the data does not hold
// must still read 0, whatever that memory held, on every decoding road
// (one 16-bit plane handed over, 8-bit and colour planes put together,
// restart intervals, the retries of the faulty category-16 reading).
TEST(CodecLjpeg, DamagedStreamLeavesNoSampleUndefined) {
  testkit::Capture_Sink sink;
  enum Damage { Cut_Third, Cut_Near_End, Cut_Interval };
  struct Case {
    const char* name;
    int w, h, precision, components, predictor, restart;
    bool pvrg;
    Damage damage;
    bool exact;  // each sample is the original or 0
  } cases[] = {
      {"16-bit slice cut after a third", 512, 512, 16, 1, 1, 0, false, Cut_Third, true},
      {"12-bit slice, predictor 7, cut near the end", 512, 512, 12, 1, 7, 0, false, Cut_Near_End, true},
      {"8-bit slice, restart interval cut short", 600, 440, 8, 1, 4, 600, false, Cut_Interval, true},
      {"colour cut after a third", 300, 300, 8, 3, 1, 300, false, Cut_Third, true},
      {"16-bit faulty category 16, cut", 512, 512, 16, 1, 1, 0, true, Cut_Third, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> img = Slice(c.w, c.h, c.precision, c.components, 11u + c.predictor);
    if (c.pvrg)
      for (std::size_t i = 0; i < img.size(); i += 3) img[i] = static_cast<uint16_t>(img[i] ^ 0x8000);
    testkit::Ljpeg_Params p;
    p.precision = c.precision;
    p.components = c.components;
    p.predictor = c.predictor;
    p.restart = c.restart;
    p.pvrg_cat16 = c.pvrg;
    std::vector<uint8_t> stream = testkit::Ljpeg_Encode(img, c.w, c.h, p);
    if (c.damage == Cut_Interval) {
      stream = testkit::Ljpeg_Cut_Interval(stream, c.h / 3);
      ASSERT_FALSE(stream.empty());
    } else {
      stream.resize(c.damage == Cut_Third ? stream.size() / 3 : stream.size() - 40);
    }
    Decoded seen[2];
    const uint8_t fills[2] = {0xA5, 0x5A};
    for (int k = 0; k < 2; ++k) {
      Dirty(img.size() * sizeof(uint16_t), fills[k]);
      seen[k] = Decode(stream);
      ASSERT_TRUE(seen[k].ok);
      ASSERT_EQ(seen[k].samples.size(), img.size());
    }
    EXPECT_EQ(seen[0].samples, seen[1].samples);
    EXPECT_EQ(seen[0].samples.back(), 0);
    if (!c.exact) continue;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < img.size(); ++i) wrong += seen[0].samples[i] != img[i] && seen[0].samples[i] != 0;
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(CodecLjpeg, MalformedSegmentsAreRefused) {
  testkit::Capture_Sink sink;
  const auto img = Slice(8, 8, 8, 1, 3);
  testkit::Ljpeg_Params p;
  p.precision = 8;
  const auto good = testkit::Ljpeg_Encode(img, 8, 8, p);
  struct Case {
    const char* why;
    std::size_t offset;
    uint8_t value;
  } cases[] = {
      {"precision 1", 6, 1},      // SOF3 P
      {"four+ components", 11, 5},  // SOF3 Nf
      {"sampling factor 0", 13, 0x01},
      {"zero columns", 9, 0},
  };
  for (const Case& c : cases) {
    auto bad = good;
    bad[c.offset] = c.value;
    if (std::string(c.why) == "zero columns") bad[10] = 0;
    SCOPED_TRACE(c.why);
    EXPECT_EQ(JPEG_Lossless_Image(bad.data(), static_cast<uint32_t>(bad.size())), nullptr);
  }
  // Every prefix of a valid stream ends without a fault.
  for (std::size_t n = 0; n < good.size(); ++n) Pixel_Free(JPEG_Lossless_Image(good.data(), static_cast<uint32_t>(n)));
}

TEST(CodecLjpeg, PydicomLosslessColourMatchesRle) {
  VORLAN_SAMPLE(lossless, "python3-pydicom", "test_files/SC_rgb_jpeg_gdcm.dcm");
  VORLAN_SAMPLE(rle, "python3-pydicom", "test_files/SC_rgb_rle.dcm");
  const testkit::Pixel_Sample j = testkit::Read_Pixel_Sample(lossless);
  ASSERT_TRUE(j.ok);
  const std::vector<uint8_t> stream = testkit::Joined_Fragments(j);
  const Decoded d = Decode(stream);
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.columns, 100);
  ASSERT_EQ(d.components, 3);

  const testkit::Pixel_Sample r = testkit::Read_Pixel_Sample(rle);
  ASSERT_TRUE(r.ok);
  std::vector<uint8_t> frame = testkit::Joined_Fragments(r);
  Kest_Image image{};
  image.res_x = 100;
  image.res_y = 100;
  image.res_z = 1;
  image.res_t = 1;
  image.g2.pix_store = 8;
  image.g2.pix_samples = 3;
  std::vector<uint8_t> buffer(4, 0);  // empty offset table
  buffer.insert(buffer.end(), frame.begin(), frame.end());
  auto* owned = static_cast<uint8_t*>(std::malloc(buffer.size()));
  std::memcpy(owned, buffer.data(), buffer.size());
  uint8_t* pixels = NEMA_Decompress_RLE(nullptr, &image, owned, static_cast<uint32_t>(buffer.size()));
  ASSERT_NE(pixels, nullptr);
  for (std::size_t i = 0; i < 100 * 100 * 3; ++i) ASSERT_EQ(pixels[i], d.samples[i]) << i;
  Pixel_Free(pixels);
}

}  // namespace
