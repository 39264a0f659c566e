// Photometric conversion: palette lookup and segmented palettes, YBR_FULL
// of every frame in both layouts, and the refusals.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/nema_pixel.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Runs the photometric conversion on tiny hand-made records and compares the resulting pixels, the
// photometric name and the warnings. A record helper owns the image header, copies the test's
// pixels into it and reads converted pixels back; the fixture captures messages and turns the
// global Flag_Colormap off, so that palettes are expanded to colour. Conversion works in place on
// the record, which is why tests look at the same record before and after a call. The segment
// expander is also called directly, on plain word arrays.
struct Pixel_Photometric_Record {
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  ~Pixel_Photometric_Record() { Kest_Image_Header_Free(nullptr, r); }
  // Meant to be called once per record, as the data pointer is simply overwritten. The pixels are
  // copied to the heap, so callers can pass stack arrays. The byte count is not derived from the
  // dimensions and must agree with them: 1 x 1 pixel, 2 frames, 3 samples of 8 bits make 6.
  void Set(const char* photometric, int columns, int rows, int frames, int samples, int bits,
           const void* pixels, size_t bytes) {
    std::free(r->g2.pix_photometric);
    r->g2.pix_photometric = strdup(photometric);
    r->res_x = static_cast<uint16_t>(columns), r->res_y = static_cast<uint16_t>(rows);
    r->res_z = 1, r->res_t = static_cast<uint16_t>(frames);
    r->g2.pix_samples = static_cast<uint8_t>(samples);
    r->g2.pix_store = static_cast<uint16_t>(bits);
    r->data = std::malloc(bytes);
    std::memcpy(r->data, pixels, bytes);
  }
  // Pixel i as R, G, B, A.
  std::vector<int> Argb(int i) const {
    // Valid only after a conversion to four bytes per pixel. The index runs on through the frames:
    // with one pixel per frame, 1 is the second frame.
    const auto* p = static_cast<const uint8_t*>(r->data) + 4 * i;
    return {p[0], p[1], p[2], p[3]};
  }
};

class Photometric : public ::testing::Test {
 protected:
  void SetUp() override { Flag_Colormap = 0; }
  // Sets 1 whatever the value was before, so later tests in the same program start with colour
  // maps kept.
  void TearDown() override { Flag_Colormap = 1; }
  testkit::Capture_Sink sink_;
};

TEST_F(Photometric, YbrFullConvertsEveryFrameInBothLayouts) {
  // Two frames of one pixel each: (128,128,128) and (255,128,255).
  const uint8_t interleaved[] = {128, 128, 128, 255, 128, 255};
  // The same bytes serve both layouts because a plane of one pixel is one byte. Planes running
  // across both frames would instead give the second frame (128,255,255), whose green is 0 and not
  // 164.
  const uint8_t planar[] = {128, 128, 128, 255, 128, 255};  // per frame: Y, Cb, Cr planes of one pixel
  for (int config : {0, 1}) {
    SCOPED_TRACE(config);
    Pixel_Photometric_Record rec;
    rec.Set("YBR_FULL", 1, 1, 2, 3, 8, config ? planar : interleaved, 6);
    rec.r->g2.pix_config = static_cast<uint8_t>(config);
    ASSERT_EQ(Photometric_Convert(nullptr, rec.r), 1);
    EXPECT_STREQ(rec.r->g2.pix_photometric, "ARGB");
    EXPECT_EQ(rec.r->g2.pix_samples, 4);
    EXPECT_EQ(rec.Argb(0), (std::vector<int>{128, 128, 128, 255}));
    // With Y = 255, Cb = 128, Cr = 255: red is 255 + 1.402 * 127, clamped to 255; green is 255 -
    // 0.714 * 127, about 164; blue stays 255 as Cb is neutral.
    EXPECT_EQ(rec.Argb(1), (std::vector<int>{255, 164, 255, 255}));  // the second frame too
  }
  // Planar layout over four pixels: each pixel takes its own Y, Cb, Cr.
  const uint8_t four[] = {10, 20, 30, 40, 128, 128, 128, 128, 128, 128, 128, 128};
  Pixel_Photometric_Record rec;
  rec.Set("YBR_FULL", 2, 2, 1, 3, 8, four, sizeof four);
  rec.r->g2.pix_config = 1;
  ASSERT_EQ(Photometric_Convert(nullptr, rec.r), 1);
  // Neutral chroma makes red equal to Y, so the pixels must read 10, 20, 30, 40. Taken as
  // interleaved, the first would be (10,20,30) and not grey.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rec.Argb(i)[0], 10 * (i + 1));
}

TEST_F(Photometric, PaletteLookupAndRefusals) {
  const uint16_t red[] = {0x1000, 0x2000, 0x3000};
  const uint8_t indices[] = {0, 11, 12, 200};  // below, at, past the first mapped value 11
  Pixel_Photometric_Record rec;
  rec.Set("PALETTE COLOR", 4, 1, 1, 1, 8, indices, sizeof indices);
  // A reference, so the checks below see what the conversion changes in the record.
  auto& g = rec.r->g2;
  for (uint16_t** t : {&g.palette_red, &g.palette_grn, &g.palette_blu}) {
    *t = static_cast<uint16_t*>(std::malloc(sizeof red));
    std::memcpy(*t, red, sizeof red);
  }
  g.palette_red_nb = g.palette_grn_nb = g.palette_blu_nb = 3;
  g.palette_red_first = g.palette_grn_first = g.palette_blu_first = 11;
  g.palette_red_bits = g.palette_grn_bits = g.palette_blu_bits = 16;
  Flag_Colormap = 1;
  // This call has to come first: it succeeds without touching the indices, which the second call
  // then expands.
  ASSERT_EQ(Photometric_Convert(nullptr, rec.r), 1);
  EXPECT_STREQ(g.pix_photometric, "PALETTE COLOR");  // kept with its table
  Flag_Colormap = 0;
  ASSERT_EQ(Photometric_Convert(nullptr, rec.r), 1);
  // Indices are offset by the first mapped value and held to the table's ends: 0 and 11 give entry
  // 0, 12 gives entry 1, 200 gives the last entry. The high byte of a 16-bit entry is the result,
  // 0x1000 becoming 0x10.
  EXPECT_EQ(rec.Argb(0)[0], 0x10);
  EXPECT_EQ(rec.Argb(1)[0], 0x10);
  EXPECT_EQ(rec.Argb(2)[1], 0x20);
  EXPECT_EQ(rec.Argb(3)[2], 0x30);

  // A depth a table cannot be indexed with is refused, not made black.
  Pixel_Photometric_Record odd;
  // Two pixels of 4 bits fill this one byte.
  const uint8_t packed[] = {0xFF};
  odd.Set("PALETTE COLOR", 2, 1, 1, 1, 4, packed, 1);
  odd.r->g2.palette_seg_red = static_cast<uint16_t*>(std::calloc(4, 2));
  odd.r->g2.palette_seg_red_nb = 0;
  EXPECT_EQ(Photometric_Convert(nullptr, odd.r), 0);
  EXPECT_STREQ(odd.r->g2.pix_photometric, "PALETTE COLOR");
}

TEST_F(Photometric, SegmentedPalettes) {
  struct Case {
    const char* why;
    std::vector<uint16_t> words;
    std::vector<uint16_t> table;
    int result;
    const char* warning;
  };
  const Case cases[] = {
      {"discrete then linear", {0, 2, 10, 20, 1, 3, 50}, {10, 20, 20, 30, 40, 0}, 1, nullptr},
      {"indirect copies written entries", {0, 2, 7, 9, 2, 2, 0, 0}, {7, 9, 7, 9, 0, 0}, 1, nullptr},
      {"indirect beyond what is written", {0, 1, 7, 2, 2, 5, 0}, {7, 0, 0, 0, 0, 0}, 0, "overflow"},
      {"linear first", {1, 2, 50}, {0, 0, 0, 0, 0, 0}, 0, "first segment can not be linear"},
      {"discrete past the table", {0, 7, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0}, 0, "overflow"},
      {"discrete longer than the data", {0, 4, 1, 2}, {0, 0, 0, 0, 0, 0}, 0, "overflow"},
      {"unknown opcode", {0, 1, 5, 9, 0}, {5, 0, 0, 0, 0, 0}, 0, "error reading segmented palette"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The filler shows that entries left unwritten are zeroed by the expander, on failure too.
    // Seven discrete values for six entries leave the table all zero, whereas an unknown opcode
    // after a good segment keeps the 5 already written.
    std::vector<uint16_t> table(6, 0xEEEE);
    EXPECT_EQ(Photometric_Expand_Segments(nullptr, c.words.data(), static_cast<uint32_t>(c.words.size()),
                                          table.data(), 6),
              c.result);
    EXPECT_EQ(table, c.table);
    if (c.warning) {
      EXPECT_TRUE(sink_.contains(Flag_Error_Warning, c.warning));
    }
    // Several cases expect the same word, so without this an earlier warning could satisfy a later
    // case.
    sink_.clear();
  }
}

TEST_F(Photometric, InterpretationsLeftAloneOrRefused) {
  const uint8_t px[] = {1, 2, 3};
  struct Case {
    const char* photometric;
    int samples;
    int result;
    const char* warning;
  };
  // A result of 1 covers interpretations that need no conversion. A null warning means that
  // messages are not checked, not that none may appear.
  const Case cases[] = {
      {"MONOCHROME2", 1, 1, nullptr},
      {"RGB", 3, 1, nullptr},
      {"YBR_FULL_422", 3, 0, "Photometric_YBR_FULL_422 conversion!"},
      {"YBR_PARTIAL_420", 3, 0, "Photometric_YBR_PART_420 conversion!"},
      {"YBR_FULL", 1, 0, "(pix_plane=1)"},
      {"SOMETHING", 1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photometric);
    Pixel_Photometric_Record rec;
    // One pixel of 8-bit samples takes as many bytes as it has samples, so px is long enough for
    // up to three.
    rec.Set(c.photometric, 1, 1, 1, c.samples, 8, px, static_cast<size_t>(c.samples));
    EXPECT_EQ(Photometric_Convert(nullptr, rec.r), c.result);
    // Holds for both outcomes: a refused record keeps its name and is not passed off as ARGB.
    EXPECT_STREQ(rec.r->g2.pix_photometric, c.photometric);
    if (c.warning) {
      EXPECT_TRUE(sink_.contains(Flag_Error_Warning, c.warning));
    }
    sink_.clear();
  }
}

}  // namespace
