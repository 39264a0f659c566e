// The program's own JPEG decoder: baseline grey and colour (4:4:4, 4:2:2,
// 4:2:0, odd sizes) against libjpeg-turbo's decode; restart markers, a
// damaged restart marker, a stream cut by EOI, refused processes, cut and
// damaged streams, and decodes on several threads at once.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/dicom/jpeg_decoder.h"
#include "tests/imgconv/dicom/jpeg_messages.h"
#include "tests/imgconv/dicom/jpeg_encoder.h"

namespace {

using Jpeg_Decoder_Bytes = std::vector<uint8_t>;

struct Jpeg_Decoder_Decoded {
  bool ok = false;
  int w = 0, h = 0, comps = 0, bytes = 0;
  Jpeg_Decoder_Bytes pixels;
  std::vector<std::string> messages;
  bool said(const std::string& fragment) const { return testkit::Said(messages, fragment); }
};

Jpeg_Decoder_Decoded Jpeg_Decoder_Decode(const Jpeg_Decoder_Bytes& stream) {
  Jpeg_Decoder_Decoded d;
  uint8_t* out = nullptr;
  {
    testkit::Jpeg_Messages capture;
    out = Jpeg_Decode_Memory(stream.data(), static_cast<int>(stream.size()), &d.w, &d.h, &d.comps, &d.bytes, 0);
    d.messages = capture.lines();
  }
  if (out != nullptr) {
    d.ok = true;
    d.pixels.assign(out, out + std::size_t(d.w) * d.h * d.comps * d.bytes);
    std::free(out);
  }
  return d;
}

int Max_Difference(const Jpeg_Decoder_Bytes& a, const Jpeg_Decoder_Bytes& b) {
  int worst = a.size() == b.size() ? 0 : 1000;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

struct Case {
  const char* name;
  int w, h, components, quality, hs, vs, restart;
};

TEST(Jpeg_Decoder, Baseline_Matches_Reference) {
  // Rounding of the colour conversion (truncated here, rounded there) and
  // of the IDCT leave at most a few levels between the two decodes.
  const Case cases[] = {
      {"grey 512x512", 512, 512, 1, 90, 1, 1, 0}, {"grey odd 37x21", 37, 21, 1, 75, 1, 1, 0},
      {"rgb 4:4:4", 64, 48, 3, 90, 1, 1, 0},      {"rgb 4:2:2", 64, 48, 3, 90, 2, 1, 0},
      {"rgb 4:2:0", 48, 32, 3, 85, 2, 2, 0},  {"grey restart 3", 80, 40, 1, 80, 1, 1, 3},
      {"rgb 4:2:0 restart 2", 64, 64, 3, 80, 2, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Jpeg_Decoder_Bytes stream = testkit::Jpeg_Encode(testkit::Jpeg_Picture(c.w, c.h, c.components), c.w, c.h,
                                              c.components, c.quality, c.hs, c.vs, c.restart);
    const Jpeg_Decoder_Decoded d = Jpeg_Decoder_Decode(stream);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.w, c.w);
    EXPECT_EQ(d.h, c.h);
    EXPECT_EQ(d.comps, c.components);
    EXPECT_EQ(d.bytes, 1);
    EXPECT_LE(Max_Difference(d.pixels, testkit::Jpeg_Reference(stream)), c.components == 1 ? 1 : 4);
    EXPECT_TRUE(d.messages.empty()) << d.messages.front();
  }
}

TEST(Jpeg_Decoder, Odd_Size_Colour_Keeps_Its_Size) {
  // Chroma is picked by the scale width / (chroma width + 0.5); with odd sizes
  // that lands a sample off the even split in places, so only the shape and
  // the luma-only grey level of a flat picture are checked.
  const int w = 45, h = 33;
  const Jpeg_Decoder_Bytes flat(std::size_t(w) * h * 3, 100);
  const Jpeg_Decoder_Decoded d = Jpeg_Decoder_Decode(testkit::Jpeg_Encode(flat, w, h, 3, 95, 2, 2));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.w, w);
  EXPECT_EQ(d.h, h);
  EXPECT_EQ(d.comps, 3);
  ASSERT_EQ(d.pixels.size(), std::size_t(w) * h * 3);
  for (uint8_t v : d.pixels) EXPECT_NEAR(v, 100, 2);
}

TEST(Jpeg_Decoder, Damaged_Restart_Marker_Zeroes_Only_Its_Interval) {
  const int w = 64, h = 64;
  const Jpeg_Decoder_Bytes clean = testkit::Jpeg_Encode(testkit::Jpeg_Picture(w, h, 1), w, h, 1, 90, 1, 1, 8);
  Jpeg_Decoder_Bytes damaged = clean;
  // Second RST marker (RST1) turned into data.
  int seen = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < damaged.size(); ++i)
    if (damaged[i] == 0xFF && damaged[i + 1] >= 0xD0 && damaged[i + 1] <= 0xD7 && ++seen == 2) {
      at = i;
      break;
    }
  ASSERT_NE(at, 0u);
  damaged[at + 1] = 0x00;
  const Jpeg_Decoder_Decoded good = Jpeg_Decoder_Decode(clean), bad = Jpeg_Decoder_Decode(damaged);
  ASSERT_TRUE(good.ok);
  ASSERT_TRUE(bad.ok);
  EXPECT_TRUE(bad.said("Anticipated resync not found."));
  EXPECT_TRUE(bad.said("Resync successful!"));
  // Rows of blocks: 8 MDUs a row, 8 MDUs an interval. Interval 0 is intact, interval 2
  // (the one after the lost marker) is lost and reads as 0, interval 3 on is intact.
  auto row = [&](const Jpeg_Decoder_Decoded& d, int block_row) {
    return Jpeg_Decoder_Bytes(d.pixels.begin() + block_row * 8 * w, d.pixels.begin() + (block_row + 1) * 8 * w);
  };
  EXPECT_EQ(row(bad, 0), row(good, 0));
  const Jpeg_Decoder_Bytes zero_row = row(bad, 2);
  EXPECT_TRUE(std::all_of(zero_row.begin(), zero_row.end(), [](uint8_t v) { return v == 0; }));
  for (int r = 3; r < 8; ++r) EXPECT_EQ(row(bad, r), row(good, r)) << r;
}

TEST(Jpeg_Decoder, Stream_Cut_By_EOI_Answers_What_Was_Decoded) {
  const int w = 64, h = 64;
  const Jpeg_Decoder_Bytes clean = testkit::Jpeg_Encode(testkit::Jpeg_Picture(w, h, 1), w, h, 1, 90);
  Jpeg_Decoder_Bytes cut(clean.begin(), clean.begin() + clean.size() / 2);
  cut.push_back(0xFF);
  cut.push_back(0xD9);
  const Jpeg_Decoder_Decoded d = Jpeg_Decoder_Decode(cut), full = Jpeg_Decoder_Decode(clean);
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(d.said("Unanticipated \"End Of Image\" detected."));
  EXPECT_TRUE(std::equal(full.pixels.begin(), full.pixels.begin() + 8 * w, d.pixels.begin()));
}

TEST(Jpeg_Decoder, Refusals) {
  const Jpeg_Decoder_Bytes base = testkit::Jpeg_Encode(testkit::Jpeg_Picture(16, 16, 1), 16, 16, 1, 90);
  auto with_sof = [&](uint8_t code) {
    Jpeg_Decoder_Bytes b = base;
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
      if (b[i] == 0xFF && b[i + 1] == 0xC0) {
        b[i + 1] = code;
        break;
      }
    return b;
  };
  struct Refusal {
    Jpeg_Decoder_Bytes stream;
    const char* message;
  } cases[] = {
      {Jpeg_Decoder_Bytes{0x00, 0x01, 0x02, 0x03}, "No initial marker found!"},
      {with_sof(0xC2), "Frame type 2 not supported."},
      {with_sof(0xC9), "Arithmetic coding not supported."},
      {Jpeg_Decoder_Bytes{0xFF, 0xD8, 0xFF, 0xD9}, "No trailing marker found!"},
  };
  for (const Refusal& r : cases) {
    const Jpeg_Decoder_Decoded d = Jpeg_Decoder_Decode(r.stream);
    EXPECT_FALSE(d.ok) << r.message;
    EXPECT_TRUE(d.said(r.message)) << r.message;
  }
}

TEST(Jpeg_Decoder, Cut_And_Damaged_Streams_Never_Overrun) {
  const Jpeg_Decoder_Bytes stream = testkit::Jpeg_Encode(testkit::Jpeg_Picture(40, 24, 3), 40, 24, 3, 80, 2, 2, 2);
  for (std::size_t n = 0; n < stream.size(); n += 7) {
    // An exactly sized copy, so that a read past the end shows under ASan.
    const Jpeg_Decoder_Bytes cut(stream.begin(), stream.begin() + n);
    Jpeg_Decoder_Decode(cut);
  }
  uint32_t seed = 1;
  for (int round = 0; round < 300; ++round) {
    Jpeg_Decoder_Bytes damaged = stream;
    for (int k = 0; k < 4; ++k) {
      seed = seed * 1103515245u + 12345u;
      damaged[(seed >> 8) % damaged.size()] = static_cast<uint8_t>(seed >> 24);
    }
    Jpeg_Decoder_Decode(damaged);
  }
}

// A baseline grey stream of `blocks` 8 × 8 blocks side by side, each with
// the DC difference `dc` and no other coefficient, under a 16-bit table of
// quantisers all `q`. Huffman tables of one 1-bit code each: the DC
// difference's category, and the end of block.
Jpeg_Decoder_Bytes Dc_Only_Stream(int blocks, int dc, int q) {
  int category = 0;
  while (category < 16 && (1 << category) <= std::abs(dc)) ++category;
  Jpeg_Decoder_Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x83, 0x10};
  for (int i = 0; i < 64; ++i) b.insert(b.end(), {uint8_t(q >> 8), uint8_t(q)});
  const int width = 8 * blocks;
  b.insert(b.end(), {0xFF, 0xC0, 0x00, 0x0B, 8, 0x00, 0x08, uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0});
  b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(category)});
  b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
  b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0});
  // The magnitude bits of T.81 F.1.2.1: negative values one less than their
  // category's span.
  const uint32_t magnitude = uint32_t(dc >= 0 ? dc : dc + (1 << category) - 1);
  uint32_t acc = 0;
  int bits = 0;
  auto put = [&](uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc = acc << 1 | ((value >> i) & 1);
      if (++bits == 8) {
        b.push_back(uint8_t(acc));
        if (uint8_t(acc) == 0xFF) b.push_back(0x00);
        acc = 0;
        bits = 0;
      }
    }
  };
  for (int k = 0; k < blocks; ++k) {
    put(0, 1);  // the DC code
    put(magnitude, category);
    put(0, 1);  // end of block
  }
  if (bits != 0) put(0xFF, 8 - bits);
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// Coefficients of a damaged stream can be beyond what any sample holds: a
// 16-bit quantiser times a DC of category 16 passes int, and DC differences
// adding up block after block pass it after the inverse DCT. Such blocks
// end at the nearest end of the sample range; blocks inside it decode as
// they always did.
TEST(Jpeg_Decoder, Coefficients_Beyond_Any_Sample_End_At_The_Range) {
  struct Extreme {
    const char* why;
    int blocks, dc, q;
    uint8_t sample;  // of every pixel
  } cases[] = {
      {"inside", 1, 80, 1, 138},
      {"inside, below the level", 1, -400, 1, 78},
      {"quantised past int", 1, 65535, 65535, 255},
      {"quantised past int, negative", 1, -65535, 65535, 0},
      {"DC adding up past int", 8, 65535, 65535, 255},
      {"DC adding up past int, negative", 8, -65535, 65535, 0},
  };
  for (const Extreme& c : cases) {
    SCOPED_TRACE(c.why);
    const Jpeg_Decoder_Decoded d = Jpeg_Decoder_Decode(Dc_Only_Stream(c.blocks, c.dc, c.q));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.pixels.size(), std::size_t(c.blocks) * 64);
    EXPECT_EQ(d.pixels, Jpeg_Decoder_Bytes(d.pixels.size(), c.sample));
  }
}

TEST(Jpeg_Decoder, Threads_Decode_Independently) {
  const Jpeg_Decoder_Bytes grey = testkit::Jpeg_Encode(testkit::Jpeg_Picture(96, 96, 1), 96, 96, 1, 90);
  const Jpeg_Decoder_Bytes colour = testkit::Jpeg_Encode(testkit::Jpeg_Picture(96, 96, 3), 96, 96, 3, 90, 2, 2);
  const Jpeg_Decoder_Bytes want_grey = Jpeg_Decoder_Decode(grey).pixels, want_colour = Jpeg_Decoder_Decode(colour).pixels;
  std::vector<int> bad(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const bool g = (i + t) % 2 == 0;
        if (Jpeg_Decoder_Decode(g ? grey : colour).pixels != (g ? want_grey : want_colour)) ++bad[t];
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(bad, std::vector<int>(4, 0));
}

}  // namespace
