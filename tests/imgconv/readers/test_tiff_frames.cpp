// Clips that keep every frame in one TIFF directory: the per-frame strip
// tables, the stored fields made into pictures, and the frame loop that
// reads each frame's strips from the file. The private records are filled
// here by hand on a handle opened over a file the test writes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_tiff.h"
#include "imgconv/core/convert_config.h"
#include "imgconv/readers/dsr_colormaps.h"
#include "imgconv/readers/tiff_frames.h"
#include "imgconv/readers/tiff_handle.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/byte_source.h"
#include "reader_road.h"
#include "tests/testkit/temp_dir.h"
#include "tiff_clips.h"
#include "tests/testkit/capture_sink.h"

namespace {

using testkit::Order;
using vendor_fixtures::Tiff_Field;
using vendor_fixtures::Tiff_Grey_Fields;
using vendor_fixtures::Tiff_One;

using Tiff_Frames_Bytes = std::vector<uint8_t>;

std::string Str(const Tiff_Frames_Bytes& b) { return std::string(b.begin(), b.end()); }

// A record over a handle opened on `file`, one directory of `width` ×
// `rows` 8-bit samples whose one strip holds `pixels`.
struct Clip {
  std::string file;
  std::shared_ptr<Byte_Source> source;
  Tiff_Storage* s = nullptr;
  Kest_Image r{};

  Clip(uint32_t width, uint32_t rows, const std::string& pixels, uint32_t compression = 0, uint32_t samples = 1,
       std::vector<Tiff_Field> extra = {}, int strips = 1) {
    std::vector<Tiff_Field> fields = Tiff_Grey_Fields(width, rows, 8, compression, samples);
    fields.insert(fields.end(), extra.begin(), extra.end());
    std::stable_sort(fields.begin(), fields.end(), [](const Tiff_Field& a, const Tiff_Field& b) { return a.tag < b.tag; });
    file = Tiff_One(Order::Little, fields, pixels, strips);
    source = Byte_Source::Memory(file.data(), file.size());
    s = Tiff_Storage_Open(nullptr, source);
    r.res_x = static_cast<uint16_t>(width);
    r.res_y = static_cast<uint16_t>(rows);
    r.res_z = 1;
    r.res_t = 1;
    r.g2.pix_samples = static_cast<uint8_t>(samples);
    r.g2.pix_store = 8;
    r.g2.compression = 1;
    r.g2.storage = s;
  }
  ~Clip() {
    std::free(r.data);
    std::free(r.g2.pix_photometric);
    std::free(r.g2.palette_red);
    std::free(r.g2.palette_grn);
    std::free(r.g2.palette_blu);
    Tiff_Storage_Close(s);
  }
  DEFF_Record& Deff() {
    s->deff = std::make_unique<DEFF_Record>();
    return *s->deff;
  }
  DSR_Record& Dsr() {
    s->dsr = std::make_unique<DSR_Record>();
    return *s->dsr;
  }
  std::string Frame(int k, std::size_t bytes) const {
    return std::string(static_cast<const char*>(r.data) + k * bytes, bytes);
  }
};

DSR_Frame_Timing Fields(uint32_t even, uint32_t odd) { return {0, 0, even, odd}; }
constexpr uint32_t None = DSR_No_Field;

// ---------------------------------------------------------------------------
// Strip tables.

TEST(Tiff_Strip_Tables, DeffPairsByFrameFieldAndPlane) {
  struct Case {
    const char* why;
    uint16_t interlaced;
    uint32_t samples, planar;
    std::vector<uint32_t> table;
    int frames;
    std::vector<std::vector<uint32_t>> offsets, counts;
  };
  const Case cases[] = {
      {"interlaced, contiguous: two pairs a frame",
       1, 1, 1, {100, 1, 200, 2, 300, 3, 400, 4, 500, 5, 600, 6}, 3,
       {{100, 200}, {300, 400}, {500, 600}}, {{1, 2}, {3, 4}, {5, 6}}},
      {"three planes apart, one field: three pairs a frame",
       0, 3, 2, {10, 1, 20, 2, 30, 3, 40, 4, 50, 5, 60, 6}, 2,
       {{10, 20, 30}, {40, 50, 60}}, {{1, 2, 3}, {4, 5, 6}}},
      {"more frames asked than the table holds whole: only those",
       1, 1, 1, {100, 1, 200, 2, 300, 3}, 5, {{100, 200}}, {{1, 2}}},
      {"a frame count below zero builds nothing", 0, 1, 1, {100, 1}, -1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<Tiff_Field> planar = {{284, 3, {c.planar}}};
    testkit::Capture_Sink sink;  // libtiff warns of the extra grey planes
    Clip clip(2, 2, std::string(4 * c.samples, '\0'), 0, c.samples, planar, c.planar == 2 ? 3 : 1);
    ASSERT_NE(clip.s, nullptr);
    DEFF_Record& d = clip.Deff();
    d.interlaced = c.interlaced;
    d.strip_table = c.table;
    EXPECT_EQ(TIFF_DEFF_New_Strip_Setup(nullptr, c.frames, clip.s), 1);
    EXPECT_EQ(d.field_rows, 2u);
    EXPECT_EQ(d.offsets, c.offsets);
    EXPECT_EQ(d.counts, c.counts);
    // A second set-up of the same handle changes nothing.
    d.strip_table.assign(d.strip_table.size(), 7);
    EXPECT_EQ(TIFF_DEFF_New_Strip_Setup(nullptr, c.frames, clip.s), 1);
    EXPECT_EQ(d.offsets, c.offsets);
  }
}

TEST(Tiff_Strip_Tables, DsrFieldsBackToBackInTheFirstStrip) {
  struct Case {
    const char* why;
    std::vector<DSR_Frame_Timing> timing;
    int frames;
    std::vector<int32_t> nb_field;
    std::vector<std::vector<uint32_t>> offsets, counts;
  };
  // The strip: 60 bytes at offset 8.
  const Case cases[] = {
      {"both fields of every frame: differences, the last from the strip",
       {Fields(8, 18), Fields(28, 40)}, 2, {2, 2}, {{8, 18}, {28, 40}}, {{10, 10}, {12, 28}}},
      {"a frame with only its odd field has it in slot 0",
       {Fields(8, 18), Fields(None, 38)}, 2, {2, 1}, {{8, 18}, {38}}, {{10, 20}, {30}}},
      {"frames past the timing get no field; tables cover the larger count",
       {Fields(8, None)}, 3, {1, 0, 0}, {{8}, {}, {}}, {{60}, {}, {}}},
      {"offsets going back give fields of no bytes, the last one too",
       {Fields(40, 8)}, 1, {2}, {{40, 8}}, {{0, 0}}},
      {"no field at all", {Fields(None, None)}, 1, {0}, {{}}, {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Clip clip(6, 2, std::string(60, '\x01'));
    ASSERT_NE(clip.s, nullptr);
    DSR_Record& d = clip.Dsr();
    d.nb_frame = static_cast<uint16_t>(c.timing.size());
    d.frame_timing = c.timing;
    EXPECT_EQ(TIFF_DSR_New_Strip_Setup(nullptr, c.frames, clip.s), 1);
    EXPECT_EQ(d.field_rows, 2u);
    EXPECT_EQ(d.nb_field, c.nb_field);
    EXPECT_EQ(d.offsets, c.offsets);
    EXPECT_EQ(d.counts, c.counts);
    d.frame_timing.clear();
    EXPECT_EQ(TIFF_DSR_New_Strip_Setup(nullptr, c.frames, clip.s), 1);
    EXPECT_EQ(d.nb_field, c.nb_field);
  }
}

// ---------------------------------------------------------------------------
// Stored fields into pictures.

TEST(Tiff_Fields, LayoutsRebuildTheFrame) {
  // Four lines of two bytes: A, B, C, D.
  const Tiff_Frames_Bytes abcd = {'A', 'a', 'B', 'b', 'C', 'c', 'D', 'd'};
  struct Case {
    uint8_t layout;
    std::string want;
  };
  const Case cases[] = {
      {Tiff_Layout_Picture, "AaBbCcDd"},
      {Tiff_Layout_Interlaced, "AaCcBbDd"},
      {Tiff_Layout_Swapped, "CcAaDdBb"},
      {Tiff_Layout_Even_Only, "AaAaBbBbCcCcDdDd"},
      {Tiff_Layout_Odd_Only | Tiff_Layout_Double_Rows, "AaAaBbBbCcCcDdDd"},
      {Tiff_Layout_Interlaced | Tiff_Layout_Double_Rows, "AaCcBbDd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    Tiff_Frames_Bytes frame = abcd;
    TIFF_Rebuild_Fields(c.layout, 2, 4, &frame);
    EXPECT_EQ(Str(frame), c.want);
  }
}

TEST(Tiff_Fields, MissingLinesFromTheirNeighbours) {
  // Five lines of two pixels; the second pixel of line 2 is bright.
  const Tiff_Frames_Bytes lines = {10, 10, 99, 99, 30, 250, 99, 99, 50, 50};
  struct Case {
    uint8_t layout;
    Tiff_Frames_Bytes want;
  };
  const Case cases[] = {
      // Odd lines 1 and 3; the pixels beside 250 keep their copy.
      {Tiff_Layout_Even_Only, {10, 10, 20, 99, 30, 250, 40, 99, 50, 50}},
      // Even lines from 2: line 2 only (4 is the last).
      {Tiff_Layout_Odd_Only, {10, 10, 99, 99, 99, 99, 99, 99, 50, 50}},
      {Tiff_Layout_Interlaced, lines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    Tiff_Frames_Bytes grey = lines;
    TIFF_Estimate_Missing_Lines(c.layout, grey.data(), 2, 5);
    EXPECT_EQ(grey, c.want);
  }
}

TEST(Tiff_Fields, DsrLayoutFromTheFieldOffsets) {
  EXPECT_EQ(TIFF_DSR_Frame_Layout(8, 20, 1), Tiff_Layout_Interlaced);
  EXPECT_EQ(TIFF_DSR_Frame_Layout(None, 20, 1), Tiff_Layout_Odd_Only);
  EXPECT_EQ(TIFF_DSR_Frame_Layout(8, None, 1), Tiff_Layout_Even_Only);
  EXPECT_EQ(TIFF_DSR_Frame_Layout(None, None, 3), 3);
}

// ---------------------------------------------------------------------------
// The frame loop.

// A literal PackBits run of the bytes.
std::string Packed(const Tiff_Frames_Bytes& b) { return std::string(1, static_cast<char>(b.size() - 1)) + Str(b); }

// Two interlaced DEFF frames of 2 × 2 field rows in PackBits strips (frame
// 0 by literal runs, frame 1's even field as one repeated byte), read as a
// picture of `width` × `height` with the strips of `table`.
std::unique_ptr<Clip> Tiff_Frames_Deff_Clip(const std::vector<uint32_t>& table, uint16_t width = 2, uint16_t height = 4,
                                uint16_t frames = 2) {
  const std::string pixels = Packed({1, 2, 3, 4}) + Packed({5, 6, 7, 8}) + std::string("\xFD\x09", 2) +
                             Packed({13, 14, 15, 16});
  auto clip = std::make_unique<Clip>(2, 2, pixels, 32773);
  DEFF_Record& d = clip->Deff();
  d.interlaced = 1;
  d.strip_table = table;
  clip->r.res_x = width;
  clip->r.res_y = height;
  clip->r.res_t = frames;
  clip->r.g2.compression = 2;
  return clip;
}

// Each frame's strips go through the codec and their fields are
// interleaved. A frame that cannot be read stops the loop with its frame
// error; the frames before it stay and the read succeeds.
TEST(Tiff_Clip_Frames, DeffFramesThroughTheCodec) {
  struct Case {
    const char* why;
    std::vector<uint32_t> table;
    Tiff_Frames_Bytes second;           // frame 1
    const char* message;    // the error, if any
  };
  const Tiff_Frames_Bytes zero(8, 0);
  const char* second_fails = "Unable to read frame[1] (out of 2) !";
  const Case cases[] = {
      {"every strip readable", {8, 5, 13, 5, 18, 2, 20, 5}, {9, 9, 13, 14, 9, 9, 15, 16}, nullptr},
      {"a strip past the end of the file", {8, 5, 13, 5, 18, 2, 4000, 5}, zero, second_fails},
      {"a strip running past the end", {8, 5, 13, 5, 18, 2, 20, 0xFFFFFFF0u}, zero, second_fails},
      {"a strip of no bytes", {8, 5, 13, 5, 18, 0, 20, 5}, zero, second_fails},
      {"a strip the codec cannot decode (too few bytes)", {8, 5, 13, 5, 18, 1, 20, 5}, zero, second_fails},
      {"the table holds one frame of two", {8, 5, 13, 5, 18, 2}, zero, second_fails},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::unique_ptr<Clip> clip = Tiff_Frames_Deff_Clip(c.table);
    ASSERT_NE(clip->s, nullptr);
    testkit::Capture_Sink sink;
    ASSERT_EQ(TIFF_Read_Image(nullptr, &clip->r), 1);
    EXPECT_EQ(clip->Frame(0, 8), Str({1, 2, 5, 6, 3, 4, 7, 8}));
    EXPECT_EQ(clip->Frame(1, 8), Str(c.second));
    EXPECT_EQ(clip->r.g2.pix_samples, 1);
    EXPECT_EQ(clip->r.g2.pix_store, 8);
    if (c.message != nullptr) EXPECT_TRUE(sink.contains(Flag_Error_Error, c.message));
    else EXPECT_FALSE(sink.contains(Flag_Error_Error, "frame"));
  }
}

// Frames the file cannot hold are refused before anything is allocated, and
// a clip whose first frame cannot be read is no success.
TEST(Tiff_Clip_Frames, NothingReadIsAFailure) {
  struct Case {
    const char* why;
    uint16_t width, height, frames;
    std::vector<uint32_t> table;
    const char* message;
  };
  const Case cases[] = {
      {"frames far larger than the file", 4000, 4000, 9000, {8, 5, 13, 5}, "refused"},
      {"the first frame's strip is outside", 2, 4, 2, {4000, 5, 13, 5}, "Unable to read frame[0] (out of 2) !"},
      {"fields longer than twice the picture", 2, 1, 2, {8, 5, 13, 5}, "Unable to read frame[0] (out of 2) !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::unique_ptr<Clip> clip = Tiff_Frames_Deff_Clip(c.table, c.width, c.height, c.frames);
    ASSERT_NE(clip->s, nullptr);
    testkit::Capture_Sink sink;
    EXPECT_EQ(TIFF_Read_Image(nullptr, &clip->r), 0);
    EXPECT_EQ(clip->r.data, nullptr);
    EXPECT_TRUE(sink.contains(Flag_Error_Error, c.message));
  }
}

// Black-and-white DSR frames of 3 × 2 field rows: both fields interleaved,
// a lone even field doubled with its odd lines re-estimated, a lone odd
// field doubled with its even lines re-estimated.
TEST(Tiff_Clip_Frames, DsrGreyFramesFromTheirFields) {
  const Tiff_Frames_Bytes pixels = {10, 11, 12, 20, 21, 22,  15, 16, 17, 25, 26, 27,  40, 250, 60, 80, 90, 100,
                        30, 30, 30, 50, 50, 51};
  Clip clip(3, 2, Str(pixels));
  ASSERT_NE(clip.s, nullptr);
  DSR_Record& d = clip.Dsr();
  d.image_map_type = 3;
  d.nb_frame = 3;
  d.frame_timing = {Fields(8, 14), Fields(20, None), Fields(None, 26)};
  clip.r.res_y = 4;
  clip.r.res_t = 3;
  clip.r.g2.compression = 2;
  testkit::Capture_Sink sink;
  ASSERT_EQ(TIFF_Read_Image(nullptr, &clip.r), 1);
  EXPECT_FALSE(sink.contains(Flag_Error_Error, "frame"));
  EXPECT_EQ(clip.Frame(0, 12), Str({10, 11, 12, 15, 16, 17, 20, 21, 22, 25, 26, 27}));
  EXPECT_EQ(clip.Frame(1, 12), Str({40, 250, 60, 60, 250, 80, 80, 90, 100, 80, 90, 100}));
  EXPECT_EQ(clip.Frame(2, 12), Str({30, 30, 30, 30, 30, 30, 40, 40, 40, 50, 50, 51}));
  EXPECT_EQ(clip.r.g2.compression & 0xF, Tiff_Layout_Odd_Only);
  EXPECT_EQ(clip.r.g2.pix_samples, 1);
}

// DSR frames whose field strips hold double rows (a grey row, then a row of
// colour indices) composed with a flow map that shows indices above 22. A
// clip keeps one index width: 16 bits as soon as one frame shows colour,
// and the grey frames before it keep their values.
struct Flow_Clip {
  // Two frames of 2 × 1 field rows: even field, odd field.
  Tiff_Frames_Bytes pixels = {1, 2, 0, 0,  3, 4, 0, 0,  5, 6, 0, 30,  7, 8, 0, 0};
  Clip clip{2, 1, Str(pixels)};
  explicit Flow_Clip(int frames) {
    DSR_Record& d = clip.Dsr();
    d.flags = DSR_Flag_Two_Samples;
    d.image_map_type = 5;
    d.color_map.fill(0xFF);
    d.color_map[DSR_Map_Code] = 0;
    d.color_map[DSR_Angio_Background] = 2;
    d.color_map[DSR_Angio_Threshold] = 10;
    d.nb_frame = 2;
    d.frame_timing = {Fields(8, 12), Fields(16, 20)};
    clip.r.res_y = 2;
    clip.r.res_t = static_cast<uint16_t>(frames);
    clip.r.g2.compression = 2;
    clip.r.g2.pix_samples = 4;
  }
};

TEST(Tiff_Clip_Frames, DsrColourClipsKeepOneIndexWidth) {
  struct Case {
    const char* why;
    int frames;
    int type, bits;
    Tiff_Frames_Bytes want;  // the bytes of `data`
  };
  const Case cases[] = {
      {"no colour pixel: 8-bit indices", 1, 178, 8, {1, 2, 3, 4}},
      {"colour in the second frame: 16-bit indices for both", 2, 180, 16,
       {1, 0, 2, 0, 3, 0, 4, 0,  5, 0, 6, 30, 7, 0, 8, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Flow_Clip flow(c.frames);
    Clip& clip = flow.clip;
    ASSERT_NE(clip.s, nullptr);
    testkit::Capture_Sink sink;
    ASSERT_EQ(TIFF_Read_Image(nullptr, &clip.r), 1);
    EXPECT_EQ(clip.r.g2.compression, Tiff_Layout_Interlaced | Tiff_Layout_Double_Rows);
    EXPECT_EQ(clip.r.g2.pix_type, c.type);
    EXPECT_EQ(clip.r.g2.pix_store, c.bits);
    EXPECT_EQ(clip.r.g2.pix_size, c.bits);
    EXPECT_EQ(clip.r.g2.pix_samples, 1);
    EXPECT_EQ(clip.r.g2.pix_fill, 0x7FFFFFFF);
    EXPECT_STREQ(clip.r.g2.pix_photometric, "PALETTE COLOR");
    EXPECT_EQ(clip.Frame(0, c.want.size()), Str(c.want));
    const std::size_t entries = c.bits == 8 ? 256 : 65536;
    EXPECT_EQ(clip.r.g2.palette_red_nb, c.bits == 8 ? 256 : 0);
    EXPECT_EQ(clip.r.g2.palette_blu_bits, 16);
    ASSERT_NE(clip.r.g2.palette_grn, nullptr);
    const DSR_Map& system = DSR_Colormap_Init();
    EXPECT_EQ(clip.r.g2.palette_grn[200], DSR_Green(system[200]) * 257);
    if (entries == 65536) {
      const DSR_Map flow_map = DSR_Colormap_Build(nullptr, 0);
      EXPECT_EQ(clip.r.g2.palette_red[30 << 8 | 6], DSR_Red(flow_map[30]) * 257);
    }
  }
}

TEST(Tiff_Clip_Frames, DsrColourWordsWithoutPalette) {
  const uint8_t saved = Flag_Colormap;
  Flag_Colormap = 0;
  Flow_Clip flow(2);
  Clip& clip = flow.clip;
  ASSERT_NE(clip.s, nullptr);
  const int read = TIFF_Read_Image(nullptr, &clip.r);
  Flag_Colormap = saved;
  ASSERT_EQ(read, 1);
  EXPECT_EQ(clip.r.g2.pix_samples, 4);
  EXPECT_EQ(clip.r.g2.pix_store, 8);
  EXPECT_EQ(clip.r.g2.pix_photometric, nullptr);
  const auto* words = static_cast<const uint32_t*>(clip.r.data);
  const DSR_Map& system = DSR_Colormap_Init();
  const DSR_Map flow_map = DSR_Colormap_Build(nullptr, 0);
  EXPECT_EQ(words[0], system[1]);
  EXPECT_EQ(words[4], system[5]);
  EXPECT_EQ(words[5], (flow_map[30] & 0x00FFFFFFu) | 0xFF000000u);
  EXPECT_EQ(words[6], system[7]);
}

// ---------------------------------------------------------------------------
// Clips written with their private tags and read on the program's road, the
// format given as plain TIFF (its header reads the records too): each layout
// gives the pixels its fields hold.

TEST(Tiff_Clip_Road, LayoutsGiveTheirFields) {
  using tiff_clips::Clip_Byte;
  using Want = std::function<int(int f, uint32_t x, uint32_t y, int s)>;
  struct Case {
    const char* why;
    std::string file;
    int frames, samples;
    Want want;
  };
  // Frames of 4 × 2 field rows: pictures of 4 × 4 when two fields or one
  // doubled make a frame, of 4 × 2 otherwise.
  tiff_clips::Dsr_Clip both;
  both.frames = {{}, {}};
  tiff_clips::Dsr_Clip even;
  even.frames = {{40, 0, true, false}};
  tiff_clips::Dsr_Clip odd;
  odd.frames = {{40, 0, false, true}};
  tiff_clips::Dsr_Clip doubled;
  doubled.samples = 2;
  doubled.frames = {{}, {}};
  tiff_clips::Deff_Clip interlaced;
  interlaced.interlaced = true;
  tiff_clips::Deff_Clip rgb;
  rgb.samples = 3;
  tiff_clips::Deff_Clip planes;
  planes.samples = 3;
  planes.planar = 2;
  const Want fields = [](int f, uint32_t x, uint32_t y, int) { return Clip_Byte(f, y % 2, 0, y / 2 * 4 + x); };
  // A lone field: its rows doubled, the lines between two copies (not the
  // last line, not line 0) the mean of their neighbours.
  const auto lone = [](int field) {
    return [field](int, uint32_t x, uint32_t y, int) {
      const int row = field == 0 ? 1 : 2;  // the first re-estimated line
      const int stored = Clip_Byte(0, field, 0, y / 2 * 4 + x);
      if (y % 2 != static_cast<uint32_t>(row % 2) || y < static_cast<uint32_t>(row) || y + 1 >= 4) return stored;
      return (Clip_Byte(0, field, 0, (y - 1) / 2 * 4 + x) + Clip_Byte(0, field, 0, (y + 1) / 2 * 4 + x)) / 2;
    };
  };
  const Case cases[] = {
      {"DSR, both fields: interleaved", tiff_clips::Dsr_File(both), 2, 1, fields},
      {"DSR, even field only", tiff_clips::Dsr_File(even), 1, 1, lone(0)},
      {"DSR, odd field only", tiff_clips::Dsr_File(odd), 1, 1, lone(1)},
      {"DSR, fields of double rows: the grey rows of each", tiff_clips::Dsr_File(doubled), 2, 1, fields},
      {"DEFF, interlaced", tiff_clips::Deff_File(interlaced), 2, 1, fields},
      {"DEFF, one field of RGB", tiff_clips::Deff_File(rgb), 2, 3,
       [](int f, uint32_t x, uint32_t y, int s) { return Clip_Byte(f, 0, 0, (y * 4 + x) * 3 + s); }},
      {"DEFF, RGB planes apart", tiff_clips::Deff_File(planes), 2, 3,
       [](int f, uint32_t x, uint32_t y, int s) { return Clip_Byte(f, 0, s, y * 4 + x); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Capture_Sink sink;  // libtiff warns of the second plane of double rows
    testkit::Temp_Dir dir;
    const std::string path = dir.write("clip.tif", c.file);
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
      const Kest_Image* r = l[0];
      ASSERT_EQ(r->res_t, c.frames);
      ASSERT_EQ(r->g2.pix_samples, c.samples);
      ASSERT_NE(r->data, nullptr);
      const auto* data = static_cast<const uint8_t*>(r->data);
      int wrong = 0;
      for (int f = 0; f < c.frames; ++f)
        for (uint32_t y = 0; y < r->res_y; ++y)
          for (uint32_t x = 0; x < r->res_x; ++x)
            for (int s = 0; s < c.samples; ++s) {
              const std::size_t at = ((static_cast<std::size_t>(f) * r->res_y + y) * r->res_x + x) * c.samples + s;
              if (data[at] != c.want(f, x, y, s) && wrong++ < 4)
                ADD_FAILURE() << "frame " << f << " x " << x << " y " << y << " sample " << s << ": "
                              << int(data[at]) << " for " << c.want(f, x, y, s);
            }
    }, Image_Format_Id::Tiff);
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].pixels, 1);
  }
}

}  // namespace
