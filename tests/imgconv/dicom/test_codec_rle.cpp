// DICOM RLE: pydicom's RLE samples decode to the pixels of their native
// twins (single and multi-frame, 16 and 32 bits, colour); PackBits control
// bytes; frames found from the offset table, from a frame table, by walking;
// malformed headers are refused.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/dicom/codecs.h"
#include "support/utilcore/pixel_memory.h"
#include "tests/imgconv/dicom/codec_samples.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"

namespace {

using Codec_Rle_Bytes = std::vector<uint8_t>;

Kest_Image Record(int columns, int rows, int bits, int samples, int frames) {
  Kest_Image image{};
  image.res_x = static_cast<uint16_t>(columns);
  image.res_y = static_cast<uint16_t>(rows);
  image.res_z = 1;
  image.res_t = static_cast<uint16_t>(frames);
  image.g2.pix_store = static_cast<uint16_t>(bits);
  image.g2.pix_samples = static_cast<uint8_t>(samples);
  image.flags = Image_Flag_Order_Trusted;
  return image;
}

// Hands a copy of `buffer` to the decoder (which takes it) and answers the
// decoded bytes; empty when it failed.
Codec_Rle_Bytes Codec_Rle_Decode(Kest_Image* image, const Codec_Rle_Bytes& buffer, const Codec_Frames* frames = nullptr) {
  auto* owned = static_cast<uint8_t*>(std::malloc(buffer.size() ? buffer.size() : 1));
  if (!buffer.empty()) std::memcpy(owned, buffer.data(), buffer.size());
  uint8_t* out = NEMA_Decompress_RLE(nullptr, image, owned, static_cast<uint32_t>(buffer.size()), frames);
  if (out == nullptr) return {};
  const std::size_t n = static_cast<std::size_t>(image->res_x) * image->res_y * image->res_t *
                        (image->g2.pix_store / 8) * image->g2.pix_samples;
  Codec_Rle_Bytes r(out, out + n);
  Pixel_Free(out);
  return r;
}

// The gathered form: offset table, then the fragments without item headers.
Codec_Rle_Bytes Gathered(const testkit::Pixel_Sample& s) {
  Codec_Rle_Bytes all;
  for (const auto& f : s.fragments) all.insert(all.end(), f.begin(), f.end());
  return all;
}

// One single-segment frame: header + segment.
Codec_Rle_Bytes Frame(const Codec_Rle_Bytes& segment) {
  testkit::Byte_Writer w;
  w.u32(1).u32(64);
  for (int i = 0; i < 14; ++i) w.u32(0);
  w.raw(segment.data(), segment.size());
  return w.bytes();
}

TEST(CodecRle, PydicomSamplesMatchTheirNativeTwins) {
  struct Case {
    const char* rle;
    const char* native;
  } cases[] = {
      {"test_files/MR_small_RLE.dcm", "test_files/MR_small.dcm"},
      {"test_files/rtdose_rle.dcm", "test_files/rtdose.dcm"},
  };
  for (const Case& c : cases) {
    VORLAN_SAMPLE(rle_path, "python3-pydicom", c.rle);
    VORLAN_SAMPLE(native_path, "python3-pydicom", c.native);
    SCOPED_TRACE(c.rle);
    const testkit::Pixel_Sample r = testkit::Read_Pixel_Sample(rle_path);
    const testkit::Pixel_Sample n = testkit::Read_Pixel_Sample(native_path);
    ASSERT_TRUE(r.ok && n.ok);
    Kest_Image image = Record(r.columns, r.rows, r.bits, r.samples, r.frames);
    const Codec_Rle_Bytes pixels = Codec_Rle_Decode(&image, Gathered(r));
    ASSERT_EQ(pixels.size(), n.native.size());
    EXPECT_EQ(pixels, n.native);
    // Host-order samples: the order the header stated stands.
    EXPECT_EQ(image.flags & Image_Flag_Order_Trusted, Image_Flag_Order_Trusted);

    // The same frames given by a frame table (as the pixel reader knows them).
    if (r.fragments.size() > 2) {
      std::vector<int32_t> offset, size;
      int32_t at = static_cast<int32_t>(r.fragments[0].size());
      for (std::size_t i = 1; i < r.fragments.size(); ++i) {
        offset.push_back(at);
        size.push_back(static_cast<int32_t>(r.fragments[i].size()));
        at += size.back();
      }
      const Codec_Frames table{static_cast<int>(offset.size()), offset.data(), size.data()};
      EXPECT_EQ(Codec_Rle_Decode(&image, Gathered(r), &table), n.native);
    }
  }
}

TEST(CodecRle, ColourTwoFramesSixteenBits) {
  VORLAN_SAMPLE(path, "python3-pydicom", "test_files/SC_rgb_rle_16bit_2frame.dcm");
  const testkit::Pixel_Sample r = testkit::Read_Pixel_Sample(path);
  ASSERT_TRUE(r.ok);
  Kest_Image image = Record(r.columns, r.rows, r.bits, r.samples, r.frames);
  const Codec_Rle_Bytes pixels = Codec_Rle_Decode(&image, Gathered(r));
  ASSERT_EQ(pixels.size(), 100u * 100 * 3 * 2 * 2);
  // pydicom documents the first pixel red (65535, 0, 0) in both frames,
  // the second frame being the inverse of the first elsewhere.
  uint16_t first[3];
  std::memcpy(first, pixels.data(), 6);
  EXPECT_EQ(first[0], 65535);
  EXPECT_EQ(first[1], 0);
  EXPECT_EQ(first[2], 0);
}

TEST(CodecRle, PackBitsControlBytes) {
  struct Case {
    Codec_Rle_Bytes segment;
    Codec_Rle_Bytes expected;
    const char* why;
  } cases[] = {
      {{0xFE, 0x41}, {0x41, 0x41, 0x41}, "repeat run"},
      {{0x02, 0x41, 0x42, 0x43}, {0x41, 0x42, 0x43}, "literal run"},
      {{0x80, 0x00, 0x41, 0xFF, 0x42, 0x00}, {0x41, 0x42, 0x42, 0x00}, "no-op byte then runs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Kest_Image image = Record(static_cast<int>(c.expected.size()), 1, 8, 1, 1);
    Codec_Rle_Bytes buffer = {0, 0, 0, 0};  // an offset table holding 0
    const Codec_Rle_Bytes f = Frame(c.segment);
    buffer.insert(buffer.end(), f.begin(), f.end());
    EXPECT_EQ(Codec_Rle_Decode(&image, buffer), c.expected);
  }
}

// Each segment is read within its own bytes: a damaged literal run stops at
// the next segment's offset instead of taking that segment's bytes as its
// own, and a run that goes on past the frame is an error (the bytes it was
// meant for are unknown: the pixel read then fails).
TEST(CodecRle, SegmentsStayInsideTheirOwnBytes) {
  struct Case {
    Codec_Rle_Bytes first;  // segment 0 (high bytes); segment 1 is 0A 0B 0C 0D
    std::vector<uint16_t> pixels;
    int level;
    const char* message;
  } cases[] = {
      {{0x07, 0x01, 0x02}, {0x010A, 0x020B, 0x000C, 0x000D}, Flag_Error_Error, "Attempting to read past end of buffer!"},
      {{0xFB, 0x05}, {0x050A, 0x050B, 0x050C, 0x050D}, Flag_Error_Error, "RLE segment 0 decodes past its 4 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    testkit::Capture_Sink sink;
    Kest_Image image = Record(4, 1, 16, 1, 1);
    testkit::Byte_Writer w;
    w.u32(0).u32(2).u32(64).u32(64 + static_cast<uint32_t>(c.first.size()));
    for (int i = 0; i < 13; ++i) w.u32(0);
    w.raw(c.first.data(), c.first.size());
    const Codec_Rle_Bytes second = {0x03, 0x0A, 0x0B, 0x0C, 0x0D};
    w.raw(second.data(), second.size());
    const Codec_Rle_Bytes out = Codec_Rle_Decode(&image, w.bytes());
    ASSERT_EQ(out.size(), 8u);
    std::vector<uint16_t> pixels(4);
    std::memcpy(pixels.data(), out.data(), 8);
    EXPECT_EQ(pixels, c.pixels);
    EXPECT_TRUE(sink.contains(c.level, c.message));
  }
}

TEST(CodecRle, MalformedFramesAreRefused) {
  testkit::Capture_Sink sink;
  // Two bytes a pixel but a header announcing three segments.
  {
    Kest_Image image = Record(2, 1, 16, 1, 1);
    testkit::Byte_Writer w;
    w.u32(0).u32(3).u32(64).u32(66).u32(68);
    for (int i = 0; i < 12; ++i) w.u32(0);
    w.u8(0x01).u8(1).u8(2).u8(0);
    EXPECT_TRUE(Codec_Rle_Decode(&image, w.bytes()).empty());
    EXPECT_TRUE(sink.contains(Flag_Error_Error, "number of segment (3) != image depth (2)"));
  }
  // The first 64 lies beyond frame count + 10 values.
  {
    Kest_Image image = Record(4, 1, 8, 1, 1);
    Codec_Rle_Bytes buffer(4 * 12, 0);
    const Codec_Rle_Bytes f = Frame({0x03, 1, 2, 3, 4});
    buffer.insert(buffer.end(), f.begin(), f.end());
    EXPECT_TRUE(Codec_Rle_Decode(&image, buffer).empty());
    EXPECT_TRUE(sink.contains(Flag_Error_Error, "Unable to locate start of file!"));
  }
  // Segment offsets and runs beyond the frame, sub-byte pixels, 16 segments.
  {
    Kest_Image image = Record(300, 1, 8, 1, 1);
    testkit::Byte_Writer w;
    w.u32(0).u32(1).u32(64);
    for (int i = 0; i < 14; ++i) w.u32(0);
    w.u8(0x7F).u8(1);  // a literal of 128 bytes with 1 present
    const Codec_Rle_Bytes out = Codec_Rle_Decode(&image, w.bytes());
    ASSERT_EQ(out.size(), 300u);
    EXPECT_EQ(out[0], 1);
  }
  {
    Kest_Image image = Record(8, 8, 1, 1, 1);
    EXPECT_TRUE(Codec_Rle_Decode(&image, Codec_Rle_Bytes(80, 0)).empty());
  }
  {
    Kest_Image image = Record(1, 1, 8, 16, 1);
    EXPECT_TRUE(Codec_Rle_Decode(&image, Codec_Rle_Bytes(200, 0)).empty());
  }
}

// PackBits of `data` in literal runs only.
Codec_Rle_Bytes Literal_Runs(const Codec_Rle_Bytes& data) {
  Codec_Rle_Bytes out;
  for (std::size_t i = 0; i < data.size(); i += 128) {
    const std::size_t n = std::min<std::size_t>(128, data.size() - i);
    out.push_back(static_cast<uint8_t>(n - 1));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
               data.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  return out;
}

// A frame: the header with each segment's offset, then the segments.
Codec_Rle_Bytes Rle_Frame(const std::vector<Codec_Rle_Bytes>& segments) {
  testkit::Byte_Writer w;
  w.u32(static_cast<uint32_t>(segments.size()));
  uint32_t at = 64;
  for (const Codec_Rle_Bytes& s : segments) {
    w.u32(at);
    at += static_cast<uint32_t>(s.size());
  }
  for (std::size_t i = segments.size(); i < 15; ++i) w.u32(0);
  for (const Codec_Rle_Bytes& s : segments) w.raw(s.data(), s.size());
  return w.bytes();
}

// Damaged frames decode into memory that held other pixels before (large
// frames come from pixel memory): the bytes the data does not hold must
// read 0 whatever that memory held, the others as coded.
TEST(CodecRle, DamagedFramesLeaveNoByteUndefined) {
  testkit::Capture_Sink sink;
  const int w = 512, h = 512;
  const std::size_t pixels = std::size_t(w) * h;
  // Two frames of 16-bit pixels whose bytes are never 0.
  Codec_Rle_Bytes plain[2], high[2], low[2];
  for (int f = 0; f < 2; ++f) {
    plain[f].resize(2 * pixels);
    high[f].resize(pixels);
    low[f].resize(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
      high[f][i] = static_cast<uint8_t>(1 + (i * 7 + f) % 255);
      low[f][i] = static_cast<uint8_t>(1 + (i * 13 + i / w + f) % 255);
      plain[f][2 * i] = low[f][i];  // host order
      plain[f][2 * i + 1] = high[f][i];
    }
  }
  Codec_Rle_Bytes cut_high = Literal_Runs(high[0]);
  cut_high.resize(cut_high.size() / 2);
  Codec_Rle_Bytes past_end = Rle_Frame({Literal_Runs(high[0]), Literal_Runs(low[0])});
  past_end[11] = 0x7F;  // the low bytes' segment starts far past the data
  const Codec_Rle_Bytes whole[2] = {Rle_Frame({Literal_Runs(high[0]), Literal_Runs(low[0])}),
                          Rle_Frame({Literal_Runs(high[1]), Literal_Runs(low[1])})};
  Codec_Rle_Bytes ends_early = whole[1];
  ends_early.resize(ends_early.size() - 1000);
  struct Case {
    const char* name;
    std::vector<Codec_Rle_Bytes> frames;
    bool table_of_one;  // a frame table listing the first frame alone
    std::size_t lost;   // bytes that must read 0
  } cases[] = {
      {"high bytes cut short", {Rle_Frame({cut_high, Literal_Runs(low[0])})}, false, 0},
      {"segment offset past the data", {past_end}, false, pixels},
      {"second frame not listed", {whole[0], whole[1]}, true, 2 * pixels},
      {"data ends inside the second frame", {whole[0], ends_early}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Codec_Rle_Bytes buffer(4 * c.frames.size(), 0);  // an offset table of zeros: the frames are searched for
    std::vector<int32_t> offset, size;
    for (const Codec_Rle_Bytes& f : c.frames) {
      offset.push_back(static_cast<int32_t>(buffer.size()));
      size.push_back(static_cast<int32_t>(f.size()));
      buffer.insert(buffer.end(), f.begin(), f.end());
    }
    const Codec_Frames table{1, offset.data(), size.data()};
    const int frames = static_cast<int>(c.frames.size());
    Codec_Rle_Bytes seen[2];
    const uint8_t fills[2] = {0xA5, 0x5A};
    for (int k = 0; k < 2; ++k) {
      // Freed memory full of `fill` where the output lands.
      void* held[4];
      for (void*& p : held) p = Pixel_Alloc(2 * pixels * frames);
      for (void* p : held) std::memset(p, fills[k], 2 * pixels * frames);
      for (void* p : held) Pixel_Free(p);
      Kest_Image image = Record(w, h, 16, 1, frames);
      seen[k] = Codec_Rle_Decode(&image, buffer, c.table_of_one ? &table : nullptr);
      ASSERT_EQ(seen[k].size(), 2 * pixels * frames);
    }
    EXPECT_EQ(seen[0], seen[1]);
    std::size_t zeros = 0, wrong = 0;
    for (std::size_t i = 0; i < seen[0].size(); ++i) {
      const uint8_t coded = plain[i / (2 * pixels)][i % (2 * pixels)];
      zeros += seen[0][i] == 0;
      wrong += seen[0][i] != 0 && seen[0][i] != coded;
    }
    EXPECT_EQ(wrong, 0u);
    if (c.lost != 0) EXPECT_EQ(zeros, c.lost);
    else EXPECT_GT(zeros, 0u);
  }
}

}  // namespace
