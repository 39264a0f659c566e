// TIFF pictures whose samples or layout must come out as stored, or be
// refused saying why: tiles, signed and floating-point samples, 16-bit
// colour, 1-bit rows, and stacks of pages with and without subfile tags,
// uncompressed (our own reader) and PackBits-compressed (libtiff). Each file
// is read as the program opens it: detection, header, pixels.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/image_format.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "reader_road.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "tiff_writer.h"

namespace {

using testkit::Order;
using tiff_writer::Directory;
using tiff_writer::Long;
using tiff_writer::Short;
using F = Image_Format_Id;

// Values in the file's order, and as the record holds them (this
// machine's, little-endian).
template <typename T>
std::string Stored(Order order, const std::vector<T>& values) {
  // The branches pick by type, and the casts to unsigned keep the bit pattern, so -5 as int16_t
  // goes out as 0xFFFB. A 4-byte integer matches no branch and adds nothing, so a new element type
  // needs a branch of its own.
  testkit::Byte_Writer w(order);
  for (const T v : values) {
    if constexpr (sizeof(T) == 1) w.u8(static_cast<uint8_t>(v));
    if constexpr (sizeof(T) == 2) w.u16(static_cast<uint16_t>(v));
    if constexpr (std::is_same_v<T, float>) w.f32(v);
    if constexpr (std::is_same_v<T, double>) w.f64(v);
  }
  return w.str();
}
template <typename T>
std::string Held(const std::vector<T>& values) {
  // A test compares raw bytes, so the expected side goes through the same writer with the order
  // fixed to little-endian, whatever order the file used.
  return Stored(Order::Little, values);
}

// PackBits of `raw`: literal runs of at most 128 bytes.
std::string Pack_Bits(const std::string& raw) {
  // Twelve bytes come out as 13, the count byte 11 and then the twelve; a two-byte page comes out
  // as three. Empty input gives an empty string.
  std::string out;
  for (std::size_t at = 0; at < raw.size(); at += 128) {
    const std::size_t n = std::min<std::size_t>(128, raw.size() - at);
    // PackBits stores a literal run's length less one. With n from 1 to 128 the byte stays within
    // 0 to 127; a larger one would be read as a repeat count or a no-op.
    out += static_cast<char>(n - 1);
    out += raw.substr(at, n);
  }
  return out;
}

// The entries of a picture of `width` x `height` pixels of `samples`
// samples of `bits` bits, stored in one strip of `bytes` bytes at `at`;
// `more` entries added, all in tag order.
Directory Picture(uint32_t width, uint32_t height, uint32_t bits, uint32_t samples, uint32_t at, uint32_t bytes,
                  uint32_t compression = 1, Directory more = {}) {
  // Bits per sample is a list with one entry per sample. Three or more samples are marked as RGB
  // (2), fewer as grey with black at zero (1), which also covers grey with alpha. Rows per strip
  // equals the height, so a single strip holds the whole picture.
  Directory d = {Short(256, {width}),
                 Short(257, {height}),
                 Short(258, std::vector<uint32_t>(samples, bits)),
                 Short(259, {compression}),
                 Short(262, {samples >= 3 ? 2u : 1u}),
                 Long(273, {at}),
                 Short(277, {samples}),
                 Long(278, {height}),
                 Long(279, {bytes})};
  d.insert(d.end(), more.begin(), more.end());
  // TIFF wants a directory's entries in ascending tag order: an added 254 must move to the front,
  // while 338 or 339 stays at the end. An added tag does not replace one of the same number; both
  // would be written.
  std::stable_sort(d.begin(), d.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
  return d;
}

// One picture of pages laid one after the other from the pixel block's
// start, each a directory of `per_page(at, bytes)`.
std::string Pages(Order order, const std::vector<std::string>& pages,
                  const std::function<Directory(uint32_t at, uint32_t bytes, std::size_t page)>& per_page) {
  std::string pixels;
  std::vector<Directory> dirs;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    // The offset is taken before the page is appended, so it points at the page's first byte.
    // Three packed pages of 3 bytes start at Pixels_At, Pixels_At + 3 and Pixels_At + 6.
    const uint32_t at = tiff_writer::Pixels_At + static_cast<uint32_t>(pixels.size());
    dirs.push_back(per_page(at, static_cast<uint32_t>(pages[k].size()), k));
    pixels += pages[k];
  }
  // The pages' bytes form one block and the directories keep page order, so the k-th directory
  // describes the k-th string passed in.
  return tiff_writer::File(order, pixels, dirs);
}

// A 40 x 24 picture of 16-bit values 1000 + 40 y + x in 16 x 16 tiles: the
// tiles of the right and bottom edges reach past the picture.
std::string Tiled(Order order) {
  // Three tiles across cover 48 columns and two down cover 32 rows, which is 8 columns and 8 rows
  // more than the picture has.
  constexpr uint32_t W = 40, H = 24, T = 16;
  std::vector<uint16_t> tiles;
  std::vector<uint32_t> offsets, counts;
  for (uint32_t ty = 0; ty < 2; ++ty)
    for (uint32_t tx = 0; tx < 3; ++tx) {
      // The vector counts 16-bit values, hence the factor of 2. The offset is read before this
      // tile's values are pushed: the first tile is at Pixels_At, the second 512 bytes later.
      offsets.push_back(tiff_writer::Pixels_At + static_cast<uint32_t>(tiles.size() * 2));
      // Edge tiles are stored at full size too, so each of the six counts is 16 * 16 * 2 = 512
      // bytes.
      counts.push_back(T * T * 2);
      // Here x and y are picture coordinates, not positions in the tile. The last tile of a row
      // covers x 32 to 47, and its columns 40 to 47 are filled with 0. Real values run from 1000
      // to 1959, so filling that leaked into the pixels would show in the comparison.
      for (uint32_t y = ty * T; y < ty * T + T; ++y)
        for (uint32_t x = tx * T; x < tx * T + T; ++x)
          tiles.push_back(x < W && y < H ? static_cast<uint16_t>(1000 + 40 * y + x) : 0);
    }
  // A tiled picture has tile width, length, offsets and byte counts (322 to 325) in place of the
  // strip entries, so Picture cannot build this directory. The entries are written in ascending
  // tag order by hand, as nothing sorts them here.
  const Directory d = {Short(256, {W}),      Short(257, {H}),       Short(258, {16}),     Short(259, {1}),
                       Short(262, {1}),      Short(277, {1}),       Short(322, {T}),      Short(323, {T}),
                       Long(324, offsets),   Long(325, counts)};
  return tiff_writer::File(order, Stored(order, tiles), {d});
}

// The same values row by row without tile filling: 960 of them, 1920 bytes once Held has written
// them out. The formula must stay the same as the one in Tiled.
std::vector<uint16_t> Tiled_Values() {
  std::vector<uint16_t> v;
  for (uint32_t y = 0; y < 24; ++y)
    for (uint32_t x = 0; x < 40; ++x) v.push_back(static_cast<uint16_t>(1000 + 40 * y + x));
  return v;
}

// What one record must hold once read.
struct Want {
  // The cases fill this struct by position, so the order of the fields is part of every case;
  // inserting a field means touching them all.
  int res_x, res_y, res_z;
  int samples, bits, sign;
  uint8_t type;      // Image_Data_Type
  // Its length also decides how many bytes the test copies out of the record, so it must not be
  // longer than the pixel data the record holds.
  std::string data;  // the first bytes of data
};

// An empty record list also makes the test expect the header read to fail. The message fragment
// has a default, so cases that expect no message leave it out.
struct Tiff_Samples_Case {
  const char* why;
  std::string file;
  F format;                  // what detection answers
  std::vector<Want> records;  // none: the read is refused
  std::string says = {};      // a message fragment the read writes
};

std::vector<Tiff_Samples_Case> Cases() {
  // Tag 339 is the sample format: 2 means signed integers, 3 floating point. Pictures without it
  // count as unsigned, the standard's default.
  const Directory signed_format = {Short(339, {2})};
  const Directory float_format = {Short(339, {3})};
  const std::vector<float> floats = {-1.1425f, 0.0f, 3.5f, 1e6f};
  const std::vector<double> doubles = {-2.5, 1e10};
  // A negative value, one whose two bytes differ (300 is 0x012C) and the lowest value of the type
  // (0x8000): a lost sign or a missed byte swap changes at least one of them.
  const std::vector<int16_t> shorts = {-5, 300, -32768};
  // Two pixels of three samples. High and low bytes differ in each value, so cutting to 8 bits or
  // leaving the bytes unswapped cannot give the expected data.
  const std::vector<uint16_t> rgb16 = {0x0102, 0x8304, 0xF506, 0x1728, 0x393A, 0x4B4C};
  const std::vector<uint8_t> page_bytes[3] = {{1, 2}, {3, 4}, {5, 6}};
  std::vector<Tiff_Samples_Case> c;
  // Both orders expect the same Held bytes, because the record keeps this machine's order whatever
  // the file used.
  for (const Order o : {Order::Little, Order::Big}) {
    const bool little = o == Order::Little;
    c.push_back({little ? "16-bit grey in tiles (little-endian)" : "16-bit grey in tiles (big-endian)", Tiled(o),
                 F::Tiff_Uncompressed, {{40, 24, 1, 1, 16, 0, Image_Data_UShort, Held(Tiled_Values())}}});
    c.push_back({little ? "32-bit floats (little-endian)" : "32-bit floats (big-endian)",
                 Pages(o, {Stored(o, floats)}, [&](uint32_t at, uint32_t n, std::size_t) {
                   return Picture(4, 1, 32, 1, at, n, 1, float_format);
                 }),
                 F::Tiff_Uncompressed, {{4, 1, 1, 1, 32, 0, Image_Data_Float, Held(floats)}}});
    c.push_back({little ? "signed 16-bit samples (little-endian)" : "signed 16-bit samples (big-endian)",
                 Pages(o, {Stored(o, shorts)}, [&](uint32_t at, uint32_t n, std::size_t) {
                   return Picture(3, 1, 16, 1, at, n, 1, signed_format);
                 }),
                 F::Tiff_Uncompressed, {{3, 1, 1, 1, 16, 1, Image_Data_Short, Held(shorts)}}});
    c.push_back({little ? "64-bit floats (little-endian)" : "64-bit floats (big-endian)",
                 Pages(o, {Stored(o, doubles)}, [&](uint32_t at, uint32_t n, std::size_t) {
                   return Picture(2, 1, 64, 1, at, n, 1, float_format);
                 }),
                 F::Tiff_Uncompressed, {{2, 1, 1, 1, 64, 0, Image_Data_Double, Held(doubles)}}});
    c.push_back({little ? "16-bit colour (little-endian)" : "16-bit colour (big-endian)",
                 Pages(o, {Stored(o, rgb16)}, [&](uint32_t at, uint32_t n, std::size_t) {
                   return Picture(2, 1, 16, 3, at, n);
                 }),
                 F::Tiff_Uncompressed, {{2, 1, 1, 3, 16, 0, Image_Data_RGB_16, Held(rgb16)}}});
    // The samples are put in the file's order first and packed afterwards, so the reader has to
    // unpack before any swap. The 12 bytes take 13 in the strip, and n is that packed size.
    c.push_back({little ? "PackBits 16-bit colour (little-endian): 16 bits kept"
                        : "PackBits 16-bit colour (big-endian): 16 bits kept",
                 Pages(o, {Pack_Bits(Stored(o, rgb16))}, [&](uint32_t at, uint32_t n, std::size_t) {
                   return Picture(2, 1, 16, 3, at, n, 32773);
                 }),
                 F::Tiff_General, {{2, 1, 1, 3, 16, 0, Image_Data_RGB_16, Held(rgb16)}}});
  }
  // The six doubles are two pixels of three samples. The fragment's literals are split because a
  // hex escape takes in all hex digits after it: joined, \x01 and 1 would become one character,
  // and the f of floating would be swallowed likewise.
  c.push_back({"64-bit floating-point colour: refused, saying why",
               Pages(Order::Little, {Stored(Order::Little, std::vector<double>(6, 1.5))},
                     [&](uint32_t at, uint32_t n, std::size_t) { return Picture(2, 1, 64, 3, at, n, 1, float_format); }),
               F::Tiff_Uncompressed, {}, "TIFF page \x01" "1\x02 not read: \x01" "floating-point colour samples of 64 bits"});
  // Stacks: three 2 x 1 pages of 8-bit grey.
  std::vector<std::string> plain_pages;
  for (const auto& p : page_bytes) plain_pages.push_back(Stored(Order::Little, p));
  // The inner lambda is returned and called later from Pages, after the outer call has ended, so
  // it must hold subfile by value.
  auto uncompressed = [](bool subfile) {
    return [subfile](uint32_t at, uint32_t n, std::size_t) {
      return Picture(2, 1, 8, 1, at, n, 1, subfile ? Directory{Long(254, {0})} : Directory{});
    };
  };
  // These two-byte literals hold no zero byte, so they convert to strings whole. Data with a zero
  // in it needs the constructor that takes a length, as in the 1-bit case below.
  const std::vector<Want> three_records = {{2, 1, 1, 1, 8, 0, Image_Data_UChar, "\x01\x02"},
                                           {2, 1, 1, 1, 8, 0, Image_Data_UChar, "\x03\x04"},
                                           {2, 1, 1, 1, 8, 0, Image_Data_UChar, "\x05\x06"}};
  c.push_back({"uncompressed stack without subfile tags: a record a page",
               Pages(Order::Little, plain_pages, uncompressed(false)), F::Tiff_Uncompressed, three_records});
  c.push_back({"uncompressed stack with subfile tags: a record a page",
               Pages(Order::Little, plain_pages, uncompressed(true)), F::Tiff_Uncompressed, three_records});
  // The page index k starts at 0 while the message counts pages from 1, so k == 1 is the page
  // named as 2 of 3. The records for pages 1 and 3 must follow each other with no gap.
  c.push_back({"uncompressed stack with a page the record cannot hold: the others read, that one named",
               Pages(Order::Little, {plain_pages[0], Stored(Order::Little, std::vector<double>(6, 1.5)), plain_pages[2]},
                     [&](uint32_t at, uint32_t n, std::size_t k) {
                       return k == 1 ? Picture(2, 1, 64, 3, at, n, 1, float_format) : Picture(2, 1, 8, 1, at, n);
                     }),
               F::Tiff_Uncompressed, {three_records[0], three_records[2]},
               "TIFF page \x01" "2\x02 of \x01" "3\x02 left out: \x01" "floating-point colour samples of 64 bits"});
  std::vector<std::string> packed_pages;
  for (const auto& p : page_bytes) packed_pages.push_back(Pack_Bits(Stored(Order::Little, p)));
  auto packed = [](bool subfile) {
    return [subfile](uint32_t at, uint32_t n, std::size_t) {
      return Picture(2, 1, 8, 1, at, n, 32773, subfile ? Directory{Long(254, {0})} : Directory{});
    };
  };
  // Through libtiff the same three pages make one record with res_z 3 and the pixels end to end,
  // where the uncompressed road gives three records.
  const Want three_slices = {2, 1, 3, 1, 8, 0, Image_Data_UChar, std::string("\x01\x02\x03\x04\x05\x06", 6)};
  c.push_back({"PackBits stack without subfile tags: a slice a page", Pages(Order::Little, packed_pages, packed(false)),
               F::Tiff, {three_slices}});
  c.push_back({"PackBits stack with subfile tags: a slice a page", Pages(Order::Little, packed_pages, packed(true)),
               F::Tiff, {three_slices}});
  // The first page sets the size. The second has 3 x 2 pixels, six bytes of 9, and is dropped
  // whole, so the record has two slices and none of those nines.
  c.push_back({"PackBits stack with a page of another size: that page named",
               Pages(Order::Little, {packed_pages[0], Pack_Bits(std::string(6, '\x09')), packed_pages[2]},
                     [](uint32_t at, uint32_t n, std::size_t k) {
                       return k == 1 ? Picture(3, 2, 8, 1, at, n, 32773) : Picture(2, 1, 8, 1, at, n, 32773);
                     }),
               F::Tiff, {{2, 1, 2, 1, 8, 0, Image_Data_UChar, std::string("\x01\x02\x05\x06", 4)}},
               "TIFF page \x01" "2\x02 of \x01" "3\x02 left out: \x01" "3 x 2 pixels where the first page has 2 x 1"});
  // ExtraSamples 2: unassociated alpha.
  c.push_back({"grey and its alpha: four samples, red, green and blue the grey, then the alpha",
               Pages(Order::Big, {std::string("\x12\x34\x56\x78", 4)},
                     [](uint32_t at, uint32_t n, std::size_t) {
                       // Two samples per pixel: 12 34 is grey 0x12 with alpha 0x34 and becomes 12
                       // 12 12 34. Having fewer than three samples, the picture is marked as grey.
                       return Picture(2, 1, 8, 2, at, n, 1, {Short(338, {2})});
                     }),
               F::Tiff, {{2, 1, 1, 4, 8, 0, Image_Data_RGBA_8, std::string("\x12\x12\x12\x34\x56\x56\x56\x78", 8)}}});
  // The values ABC, 123 and FFF run on as AB C1 23 FF F: 36 bits, so the last half byte is filled
  // with 0. Each sample is widened to 16 bits with its value unchanged, not scaled up.
  c.push_back({"12-bit samples packed most significant bits first",
               Pages(Order::Little, {std::string("\xAB\xC1\x23\xFF\xF0", 5)},
                     [](uint32_t at, uint32_t n, std::size_t) { return Picture(3, 1, 12, 1, at, n); }),
               F::Tiff_Uncompressed,
               {{3, 1, 1, 1, 16, 0, Image_Data_UShort, Held(std::vector<uint16_t>{0xABC, 0x123, 0xFFF})}}});
  // Rows of 1-bit samples begin on a byte: 101 then 011.
  c.push_back({"1-bit rows of 3 pixels, each on its own byte",
               Pages(Order::Little, {std::string("\xA0\x60", 2)},
                     [](uint32_t at, uint32_t n, std::size_t) { return Picture(3, 2, 1, 1, at, n); }),
               F::Tiff_Uncompressed, {{3, 2, 1, 1, 8, 0, Image_Data_UChar, std::string("\x01\x00\x01\x00\x01\x01", 6)}}});
  return c;
}

TEST(Tiff_Samples, ComeOutAsStoredOrAreRefused) {
  for (const Tiff_Samples_Case& c : Cases()) {
    SCOPED_TRACE(c.why);
    testkit::Temp_Dir dir;
    const std::string path = dir.write("picture.tif", c.file);
    // The sink must exist before the read, since the messages searched at the end are the ones
    // written during it.
    testkit::Capture_Sink sink;
    std::vector<Want> got;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** list) {
      // The list ends with a null pointer. What the checks need is copied into got here, and the
      // comparing is done after the read has returned.
      for (Kest_Image** p = list; *p != nullptr; ++p) {
        const Kest_Image* r = *p;
        const std::size_t k = got.size();
        // A record beyond the expected ones copies no bytes and still gets counted, so the size
        // check reports it. A record without data leaves the string empty, which differs from the
        // expected bytes.
        const std::size_t n = k < c.records.size() ? c.records[k].data.size() : 0;
        std::string data;
        if (r->data != nullptr) data.assign(static_cast<const char*>(r->data), n);
        got.push_back({r->res_x, r->res_y, r->res_z, r->g2.pix_samples, r->g2.pix_store, r->g2.pix_signed,
                       r->g2.pix_type, data});
      }
    });
    EXPECT_EQ(a.format, c.format);
    EXPECT_EQ(a.header, !c.records.empty());
    EXPECT_EQ(got.size(), c.records.size());
    // The size check above does not stop the test, so the loop is bound by both lists and still
    // compares the records that exist on both sides.
    for (std::size_t k = 0; k < got.size() && k < c.records.size(); ++k) {
      SCOPED_TRACE("record " + std::to_string(k));
      const Want& w = c.records[k];
      EXPECT_EQ(a.records[k].pixels, 1);
      EXPECT_EQ(got[k].res_x, w.res_x);
      EXPECT_EQ(got[k].res_y, w.res_y);
      EXPECT_EQ(got[k].res_z, w.res_z);
      EXPECT_EQ(got[k].samples, w.samples);
      EXPECT_EQ(got[k].bits, w.bits);
      EXPECT_EQ(got[k].sign, w.sign);
      EXPECT_EQ(got[k].type, w.type);
      EXPECT_EQ(got[k].data, w.data);
    }
    if (!c.says.empty()) {
      bool said = false;
      // The fragment has to lie within a single message; text spread over two messages does not
      // count.
      for (const testkit::Message& m : sink.messages()) said = said || m.text.find(c.says) != std::string::npos;
      EXPECT_TRUE(said) << c.says;
    }
  }
}

// A copy of a stack's record (copies get no open handle of their own) reads
// the same pages as the record itself.
TEST(Tiff_Samples, ACopyOfAStackReadsItsPages) {
  std::vector<std::string> pages;
  for (const char* p : {"\x01\x02", "\x03\x04", "\x05\x06"}) pages.push_back(Pack_Bits(std::string(p, 2)));
  const std::string file = Pages(Order::Little, pages, [](uint32_t at, uint32_t n, std::size_t) {
    return Picture(2, 1, 8, 1, at, n, 32773);
  });
  testkit::Temp_Dir dir;
  const std::string path = dir.write("stack.tif", file);
  testkit::Capture_Sink sink;
  std::string copied;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** list) {
    // Both asserts and the read run inside a callback that returns void, as ASSERT needs. A
    // failing one leaves only the callback; copied then stays empty and the last check fails as
    // well.
    Kest_Image* copy = Kest_Image_Header_New(nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(Kest_Image_Header_Copy(nullptr, copy, list[0]), 1);
    ASSERT_EQ(Kest_Image_Image_Read(nullptr, copy), 1);
    // Six bytes are 2 x 1 pixels in 3 slices at one byte each. They are taken before the copy is
    // freed, as its data is not to be used afterwards.
    copied.assign(static_cast<const char*>(copy->data), 6);
    Kest_Image_Header_Free(nullptr, copy);
  });
  // This stops the test when there is not exactly one record, since the next line indexes the
  // first.
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].res_z, 3);
  EXPECT_EQ(copied, std::string("\x01\x02\x03\x04\x05\x06", 6));
}

}  // namespace
