// The TIFF family's spine: which TIFF-based format bytes are, the header
// fields from the standard tags, and pixels that come out as stored.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_tiff.h"
#include "imgconv/core/image_format.h"
#include "imgconv/core/image_names.h"
#include "imgconv/readers/vendor_readers.h"
#include "reader_road.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/byte_source.h"
#include "support/utilcore/identity.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"

namespace {

using F = Image_Format_Id;
using testkit::Order;
using vendor_fixtures::Tiff_Field;
using vendor_fixtures::Tiff_One;
using vendor_fixtures::Tiff_Grey_Fields;
using vendor_fixtures::Tiff_Words;

// A file of several directories (no pixels).
std::string Tiff_Dirs(Order order, const std::vector<std::vector<Tiff_Field>>& dirs) {
  return tiff_writer::File(order, "", dirs);
}

F Detect(const std::string& bytes) {
  Byte_Source source = Byte_Source::View(bytes.data(), bytes.size());
  return TIFF_Get_Format(nullptr, source);
}

std::string Pixels(Order order, int n) { return Tiff_Words(order, n, 0x1234); }

TEST(Tiff_Detection, FormatByContent) {
  const std::vector<Tiff_Field> packed = Tiff_Grey_Fields(2, 2, 16, 5);
  const std::vector<Tiff_Field> plain = Tiff_Grey_Fields(2, 2, 16, 1);
  const std::vector<Tiff_Field> colour = Tiff_Grey_Fields(2, 2, 8, 5, 3);
  std::vector<Tiff_Field> long_samples = Tiff_Grey_Fields(2, 2, 16, 5);
  long_samples[4] = {277, Tiff_Long, {1}};
  std::vector<Tiff_Field> dsr = Tiff_Grey_Fields(2, 2, 8, 5);
  dsr.push_back({33799, Tiff_Long, {0}});
  dsr.push_back({33858, Tiff_Long, {0}});
  std::vector<Tiff_Field> deff_first = Tiff_Grey_Fields(2, 2, 8, 5);
  deff_first.push_back({33858, Tiff_Long, {0}});
  deff_first.push_back({33799, Tiff_Long, {0}});
  std::vector<Tiff_Field> deff_later = Tiff_Grey_Fields(2, 2, 8, 5, 3);
  deff_later.push_back({33858, Tiff_Long, {0}});
  // Compression given as three SHORT values at an offset past the end.
  std::vector<Tiff_Field> past_end = Tiff_Grey_Fields(2, 2, 8);
  past_end.insert(past_end.begin() + 3, {259, Tiff_Short, {1, 1, 1}});
  std::string cut_data = Tiff_One(Order::Little, past_end);
  cut_data.resize(cut_data.size() - 6);
  // An uncompressed directory, then one whose entries run past the end.
  std::string cut_second = Tiff_Dirs(Order::Little, {plain, colour});
  cut_second.resize(cut_second.size() - 40);

  struct Case {
    const char* why;
    std::string bytes;
    F want;
  };
  const Case cases[] = {
      {"not a TIFF mark", std::string("II\x2A\x01\x08\0\0\0", 8), F::None},
      {"too short for a mark", "II", F::None},
      {"big-endian mark, any fourth byte", std::string("MM\0\x07\0\0\0\0", 8), F::Tiff_General},
      // The raw reader's walk then says where the file ends.
      {"first directory beyond the end", std::string("II\x2A\0\xFF\0\0\0", 8), F::Tiff_Uncompressed},
      {"uncompressed, little-endian", Tiff_One(Order::Little, plain), F::Tiff_Uncompressed},
      {"uncompressed, big-endian SHORT values like the little-endian twin", Tiff_One(Order::Big, plain),
       F::Tiff_Uncompressed},
      {"compressed one-sample, little-endian", Tiff_One(Order::Little, packed), F::Tiff},
      {"compressed one-sample, big-endian", Tiff_One(Order::Big, packed), F::Tiff},
      {"one-sample without a Compression entry", Tiff_One(Order::Little, Tiff_Grey_Fields(2, 2, 16)), F::Tiff},
      {"SamplesPerPixel stored as LONG, big-endian", Tiff_One(Order::Big, long_samples), F::Tiff},
      {"compressed colour", Tiff_One(Order::Little, colour), F::Tiff_General},
      {"an uncompressed directory is not undone by a later one-sample one", Tiff_Dirs(Order::Little, {plain, packed}),
       F::Tiff_Uncompressed},
      {"DSR tag before the DEFF tag", Tiff_One(Order::Little, dsr), F::Dsr},
      {"DEFF tag before the DSR tag", Tiff_Dirs(Order::Little, {deff_first}), F::Deff},
      {"DEFF tag in the second directory", Tiff_Dirs(Order::Little, {packed, deff_later}), F::Deff},
      {"entry data past the end is a short read", cut_data, F::None},
      {"second directory past the end keeps what the first said", cut_second, F::Tiff_Uncompressed},
      {"a chain that comes back to its first directory ends", Tiff_One(Order::Little, packed, {}, 1, 0, true),
       F::Tiff},
  };
  for (const Case& c : cases) {
    testkit::Capture_Sink sink;
    EXPECT_EQ(Detect(c.bytes), c.want) << c.why;
  }
}

// The header read through the program's road, from a file of `name`.
struct Header_Case {
  const char* why;
  std::vector<Tiff_Field> extra;
  std::function<void(const Kest_Image*)> check;
};

void Read_Header(const std::string& name, const std::string& bytes, const std::function<void(const Kest_Image*)>& check) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write(name, bytes);
  bool seen = false;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    seen = true;
    check(l[0]);
  });
  EXPECT_EQ(a.format, F::Tiff) << name;
  EXPECT_TRUE(seen) << name;
}

std::vector<uint32_t> Rational(uint32_t num, uint32_t den = 1) { return {num, den}; }

TEST(Tiff_Header, StandardTagsIntoTheRecord) {
  const Header_Case cases[] = {
      {"XResolution 72 without a unit: inches",
       {{282, Tiff_Rational, Rational(72)}},
       [](const Kest_Image* r) {
         EXPECT_NEAR(r->g1.dim.x, 25.3998 / 72, 1e-5);
         EXPECT_EQ(r->g1.dim.y, Kest_Unset);
       }},
      {"unit 1 (none) keeps 1 / resolution",
       {{282, Tiff_Rational, Rational(72)}, {296, Tiff_Short, {1}}},
       [](const Kest_Image* r) { EXPECT_NEAR(r->g1.dim.x, 1.0 / 72, 1e-6); }},
      {"unit 3 (cm) with 10 pixels a cm: 1 mm; positions in cm",
       {{282, Tiff_Rational, Rational(10)},
        {283, Tiff_Rational, Rational(20)},
        {286, Tiff_Rational, Rational(3, 2)},
        {296, Tiff_Short, {3}}},
       [](const Kest_Image* r) {
         EXPECT_NEAR(r->g1.dim.x, 1.0, 1e-6);
         EXPECT_NEAR(r->g1.dim.y, 0.5, 1e-6);
         EXPECT_NEAR(r->g1.org.x, 15.0, 1e-5);
       }},
      {"texts and the date",
       {{269, Tiff_Ascii, {}, "DOE^JOHN"},
        {270, Tiff_Ascii, {}, "knee, left"},
        {271, Tiff_Ascii, {}, "Maker"},
        {272, Tiff_Ascii, {}, "Model 7"},
        {306, Tiff_Ascii, {}, "2019:03:04 05:06:07"}},
       [](const Kest_Image* r) {
         EXPECT_STREQ(r->g3.comments[0], "knee, left");
         EXPECT_STREQ(r->g4.manufacturer, "Maker");
         EXPECT_STREQ(r->g4.model, "Model 7");
         ASSERT_NE(r->g3.patient_name.family, nullptr);
         EXPECT_STREQ(r->g3.patient_name.family, "DOE");
         EXPECT_NE(r->g1.image_date.year, 0);
         EXPECT_EQ(r->g1.image_date.year, 2019);
         EXPECT_EQ(r->g1.image_time.hour, 5);
         EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("SC"));
       }},
      {"an empty description leaves no text", {{270, Tiff_Ascii, {}, ""}},
       [](const Kest_Image* r) { EXPECT_EQ(r->g3.comments[0], nullptr); }},
  };
  for (const Header_Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<Tiff_Field> fields = Tiff_Grey_Fields(2, 2, 8, 32773);
    fields.insert(fields.end(), c.extra.begin(), c.extra.end());
    std::stable_sort(fields.begin(), fields.end(), [](const Tiff_Field& a, const Tiff_Field& b) { return a.tag < b.tag; });
    Read_Header("img.tif", Tiff_One(Order::Little, fields, std::string("\x01\x01\x02\x01\x03\x04", 6)),
                c.check);
  }
}

// The header listing shows what libtiff gives back for each tag: a file
// of 20 strips lists strip offsets and sizes 0 to 15, then "[...]" and those
// of strip 19; the sample range, the page, the white point and the halftone
// and dot ranges have their lines.
TEST(Tiff_Header, ListingShowsTheStripsAndTheTagsLibtiffGives) {
  std::vector<Tiff_Field> fields = Tiff_Grey_Fields(4, 20, 8, 32773);
  fields[6] = {278, Tiff_Short, {1}};
  fields.push_back({280, Tiff_Short, {3}});
  fields.push_back({281, Tiff_Short, {200}});
  fields.push_back({297, Tiff_Short, {1, 2}});
  fields.push_back({318, Tiff_Rational, {313, 1000, 329, 1000}});
  fields.push_back({321, Tiff_Short, {16, 240}});
  fields.push_back({336, Tiff_Short, {5, 250}});
  std::string strips;
  for (int i = 0; i < 20; ++i) strips += std::string("", 5);
  const std::string file = Tiff_One(Order::Little, fields, strips, 20);
  testkit::Temp_Dir dir;
  const std::string path = dir.write("listed.tif", file);
  testkit::Capture_Sink sink;
  constexpr int Dump = 7;
  const int saved = Flag_Stool;
  Flag_Stool = Dump;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
  Flag_Stool = saved;
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 1);
  const uint32_t first = tiff_writer::Pixels_At;
  const std::vector<std::string> lines = {
      "\x01(273) \x02Strip Offset[0]:  \x01 " + std::to_string(first),
      "\t\t\t\t  \x02[1]:  \x01 " + std::to_string(first + 5),
      "\t\t\t\t  \x02[15]:  \x01 " + std::to_string(first + 75),
      "\t\t\t\t \x02[...]:   \x01...",
      "\t\t\t\t \x02[19]:   \x01" + std::to_string(first + 95),
      "\x01(279) \x02Strip size [0]:   \x01 5",
      "\t\t\t\t \x02[19]:   \x01" "5",
      "\x01(280) \x02Min Sample Value: \x01 3",
      "\x01(281) \x02Max Sample Value: \x01 200",
      "\x01(297) \x02" "Frame number:     \x01 1 \x02of\x01 2",
      "\x01(318) \x02Image White Point:\x01 0.313000 0.329000",
      "\x01(321) \x02Halftone Hints:   \x01 16 240",
      "\x01(336) \x02" "Dot range:        \x01 5 250",
  };
  for (const std::string& line : lines) EXPECT_TRUE(sink.contains(Dump, line)) << line;
  EXPECT_FALSE(sink.contains(Dump, "[16]:"));
}

TEST(Tiff_Header, BitsPerSampleAbsentIsEight) {
  std::vector<Tiff_Field> fields = Tiff_Grey_Fields(2, 2, 8, 32773);
  fields.erase(fields.begin() + 2);
  Read_Header("nobits.tif", Tiff_One(Order::Little, fields, std::string("\x01\x01\x02\x01\x03\x04", 6)),
              [](const Kest_Image* r) {
                EXPECT_EQ(r->g2.pix_store, 8);
                EXPECT_EQ(r->g2.pix_size, 8);
                EXPECT_EQ(r->g2.pix_high_bit, 7);
              });
}

TEST(Tiff_Header, SeriesAndImageFromTheName) {
  struct Case {
    const char* name;
    int series, image;
  };
  const Case cases[] = {{"SCAN_0007", 0, 7}, {"IMG0012_0034", 12, 34}, {"A12", 12, 12}, {"12", 12, 12},
                        {"1234_5", 1234, 5}};
  const std::string bytes =
      Tiff_One(Order::Little, Tiff_Grey_Fields(2, 2, 8, 32773), std::string("\x01\x01\x02\x01\x03\x04", 6));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Read_Header(std::string(c.name) + ".tif", bytes, [&](const Kest_Image* r) {
      EXPECT_EQ(r->g1.series_num, c.series);
      EXPECT_EQ(r->g1.image_num, c.image);
    });
  }
}

// Sample layouts read as stored, each through the road with the format
// forced to plain TIFF (detection sends alpha files to the picture decoder).
TEST(Tiff_Image, SamplesComeOutAsStored) {
  struct Case {
    const char* why;
    std::vector<Tiff_Field> fields;
    std::string pixels;
    int samples, bits, sign;
    std::string want;  // the bytes of `data`
  };
  std::vector<Tiff_Field> pair = Tiff_Grey_Fields(2, 1, 8, 0, 2);
  std::vector<Tiff_Field> alpha = Tiff_Grey_Fields(1, 1, 8, 0, 4);
  alpha[3] = {262, Tiff_Short, {2}};
  alpha.push_back({338, Tiff_Short, {2}});
  std::vector<Tiff_Field> signed16 = Tiff_Grey_Fields(2, 1, 16);
  signed16.push_back({339, Tiff_Short, {2}});
  // Grey and its unassociated alpha.
  pair.push_back({338, Tiff_Short, {2}});
  testkit::Byte_Writer be32(Order::Big);
  be32.u32(0x12345678).u32(0x9ABCDEF0);
  const Case cases[] = {
      {"16-bit grey, big-endian file: native values", Tiff_Grey_Fields(2, 1, 16), "", 1, 16, 0, ""},
      {"32-bit grey: whole values", Tiff_Grey_Fields(2, 1, 32), be32.str(), 1, 32, 0,
       std::string("\x78\x56\x34\x12\xF0\xDE\xBC\x9A", 8)},
      {"signed 16-bit grey keeps its sign", signed16, std::string("\xFF\xFE\x00\x05", 4), 1, 16, 1,
       std::string("\xFE\xFF\x05\x00", 4)},
      {"grey and alpha: red, green and blue the grey, then the alpha", pair, std::string("\x12\x34\x56\x78", 4), 4,
       8, 0, std::string("\x12\x12\x12\x34\x56\x56\x56\x78", 8)},
      {"unassociated alpha is not premultiplied", alpha, std::string("\xC8\x64\x32\x80", 4), 4, 8, 0,
       std::string("\xC8\x64\x32\x80", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string pixels = c.pixels.empty() ? Pixels(Order::Big, 2) : c.pixels;
    const std::string want = c.want.empty() ? std::string("\x34\x12\x35\x12", 4) : c.want;
    testkit::Temp_Dir dir;
    const int strips = std::find_if(c.fields.begin(), c.fields.end(), [](const Tiff_Field& f) {
                         return f.tag == 284;
                       }) != c.fields.end() ? 2 : 1;
    const std::string path = dir.write("s.tif", Tiff_One(Order::Big, c.fields, pixels, strips));
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
      const Kest_Image* r = l[0];
      EXPECT_EQ(r->g2.pix_samples, c.samples);
      EXPECT_EQ(r->g2.pix_store, c.bits);
      EXPECT_EQ(r->g2.pix_signed, c.sign);
      ASSERT_NE(r->data, nullptr);
      EXPECT_EQ(std::string(static_cast<const char*>(r->data), want.size()), want);
    }, F::Tiff);
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].pixels, 1);
  }
}

// Strips that are not in the file: no frame is read, and the read fails
// instead of answering an all-zero image.
TEST(Tiff_Image, NoFrameReadIsAFailure) {
  std::vector<Tiff_Field> fields = Tiff_Grey_Fields(4, 3, 16);
  fields.push_back({273, Tiff_Long, {4000}});
  fields.push_back({279, Tiff_Long, {24}});
  std::sort(fields.begin(), fields.end(), [](const Tiff_Field& a, const Tiff_Field& b) { return a.tag < b.tag; });
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  const std::string path = dir.write("nostrip.tif", Tiff_One(Order::Little, fields, {}, 1, 600));
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), {}, F::Tiff);
  ASSERT_TRUE(a.header);
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_LE(a.records[0].pixels, 0);
  bool said = false;
  for (const testkit::Message& m : sink.messages())
    said = said || m.text.find("Unable to read frame[0] (out of 1) !") != std::string::npos;
  EXPECT_TRUE(said);
}

// A stream is read from the caller's memory: nothing is written to the
// scratch folder while its record lives or after.
TEST(Tiff_Image, StreamLeavesNoFileBehind) {
  testkit::Temp_Dir scratch;
  const std::string saved = Kest_Scratch_Dir;
  std::snprintf(Kest_Scratch_Dir, sizeof Kest_Scratch_Dir, "%s", scratch.dir().c_str());
  const std::string bytes = Tiff_One(Order::Little, Tiff_Grey_Fields(4, 3, 16), Pixels(Order::Little, 12), 1, 600);
  std::size_t during = 99;
  const reader_road::Road_Answer a = reader_road::Read(static_cast<int>(bytes.size()), bytes.data(), [&](Kest_Image**) {
    during = static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(scratch.path()), {}));
  }, F::Tiff);
  std::snprintf(Kest_Scratch_Dir, sizeof Kest_Scratch_Dir, "%s", saved.c_str());
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 1);
  EXPECT_EQ(during, 0u);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

// The uncompressed reader's strip table is copied whole with the record.
TEST(Tiff_Storage_Hooks, StripTableCopiedAndReleased) {
  Kest_Image r{};
  r.format = F::Tiff_Uncompressed;
  int* table = static_cast<int*>(std::malloc(5 * sizeof(int)));
  const int values[5] = {2, 100, 50, 150, 60};
  std::memcpy(table, values, sizeof values);
  r.g2.storage = table;
  void* copy = TIFF_Copy_Compression(nullptr, &r);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, values, sizeof values), 0);
  std::free(copy);
  TIFF_Free_Header(nullptr, &r);
  EXPECT_EQ(r.g2.storage, nullptr);
  r.format = F::Tiff;
  EXPECT_EQ(TIFF_Copy_Compression(nullptr, &r), nullptr);
}

// scikit-image's 16-bit chessboards in both byte orders: detected alike,
// and their values intact and equal when libtiff reads them.
TEST(Tiff_Real_Files, ChessboardsInBothByteOrders) {
  VORLAN_SAMPLE(little, "python3-skimage", "skimage/data/chessboard_GRAY_U16.tif");
  VORLAN_SAMPLE(big, "python3-skimage", "skimage/data/chessboard_GRAY_U16B.tif");
  std::vector<std::string> values;
  for (const std::string& path : {little, big}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(reader_road::Read(0, path.c_str()).format, F::Tiff_Uncompressed);
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
      const Kest_Image* r = l[0];
      ASSERT_NE(r->data, nullptr);
      EXPECT_EQ(r->g2.pix_store, 16);
      values.emplace_back(static_cast<const char*>(r->data), 2ull * r->res_x * r->res_y);
    }, F::Tiff);
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].pixels, 1);
  }
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], values[1]);
  // A chessboard: more than one value, none lost to a high-byte copy.
  const auto* v = reinterpret_cast<const uint16_t*>(values[0].data());
  bool low_byte_differs = false;
  for (std::size_t i = 0; i < values[0].size() / 2; ++i) low_byte_differs |= (v[i] & 0xFF) != (v[i] >> 8);
  EXPECT_TRUE(low_byte_differs);
}

TEST(Tiff_Real_Files, MultipageIsUncompressed) {
  VORLAN_SAMPLE(path, "python3-skimage", "skimage/data/multipage.tif");
  EXPECT_EQ(reader_road::Read(0, path.c_str()).format, F::Tiff_Uncompressed);
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), {}, F::Tiff);
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 1);
}

}  // namespace
