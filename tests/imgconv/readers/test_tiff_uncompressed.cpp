// The uncompressed TIFF reader on files written entry by entry, read the way
// the program reads a file of that format (header, orientation, pixels), from
// a file and from memory alike.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/image_format.h"
#include "reader_road.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/fenced_bytes.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"
#include "tiff_writer.h"

namespace {

using testkit::Order;
using tiff_writer::Directory;
using tiff_writer::Long;
using tiff_writer::Short;
using Tiff_Uncompressed_Bytes = std::vector<uint8_t>;
using Records = std::vector<Kest_Image*>;

constexpr auto Format = Image_Format_Id::Tiff_Uncompressed;

// What one read must give: per record its size and pixel bytes (none: the
// pixel read fails), and a message fragment when one is due.
struct Tiff_Uncompressed_Case {
  const char* why;
  std::string file;
  // A null data pointer after the pixel read compares equal to an empty entry, and the number of
  // entries is the number of records due.
  std::vector<Tiff_Uncompressed_Bytes> pixels;  // per record; an empty one: the pixel read fails
  // When left empty, no message is looked for.
  std::string says = {};
  // Runs inside the read's callback on the null-terminated record list, after the pixel bytes have
  // been copied.
  std::function<void(Kest_Image** list)> check = {};
};

// The length comes from the caller's expectation, since it is not taken from the record, so n must
// not exceed the bytes behind data. Null data yields an empty vector whatever n is.
Tiff_Uncompressed_Bytes Pixels_Of(const Kest_Image* r, std::size_t n) {
  if (r->data == nullptr) return {};
  const auto* p = static_cast<const uint8_t*>(r->data);
  return Tiff_Uncompressed_Bytes(p, p + n);
}

// Runs one case through either road. The callback gathers each record's bytes in list order, and
// the comparison after the read then checks record count and contents in one step.
void Expect_Reads(const Tiff_Uncompressed_Case& c, bool from_memory) {
  SCOPED_TRACE(std::string(c.why) + (from_memory ? " (memory)" : " (file)"));
  testkit::Temp_Dir dir;
  const std::string path = dir.write("picture.tif", c.file);
  testkit::Fenced_Bytes fenced(c.file);
  // Stands before the read so that the messages the read gives can be searched afterwards.
  testkit::Capture_Sink sink;
  std::vector<Tiff_Uncompressed_Bytes> got;
  // The first two arguments go together: a byte count with the address of the bytes, or 0 with a
  // path.
  const reader_road::Road_Answer a = reader_road::Read(
      from_memory ? static_cast<int>(c.file.size()) : 0, from_memory ? fenced.data() : path.c_str(),
      [&](Kest_Image** list) {
        for (Kest_Image** p = list; *p != nullptr; ++p) {
          std::size_t expected = 0;
          // got.size() is the index of the record at hand. A record beyond the expected ones gets
          // length 0 instead of an index past the end of c.pixels; its empty entry still makes got
          // longer, so the comparison fails.
          if (got.size() < c.pixels.size()) expected = c.pixels[got.size()].size();
          got.push_back(Pixels_Of(*p, expected));
        }
        if (c.check) c.check(list);
      },
      Format);
  EXPECT_EQ(got, c.pixels);
  if (!c.says.empty()) {
    bool said = false;
    // A fragment is enough, so the text around it may differ.
    for (const testkit::Message& m : sink.messages()) said = said || m.text.find(c.says) != std::string::npos;
    EXPECT_TRUE(said) << c.says;
  }
}

// Leaves the last argument of File at its default; the case with the looping chain calls File
// itself to pass true.
std::string Grey(Order order, const std::string& pixels, std::vector<Directory> dirs) {
  return tiff_writer::File(order, pixels, dirs);
}

// A directory of subfile `k`: NewSubfileType first, then a 2 x 1 grey picture
// whose strip is at `at`.
Directory Subfile(uint32_t at) {
  // Tag 254 is what opens a new record: three directories with it give three records, while one
  // without it changes the record already begun. It goes first because TIFF wants tags in
  // ascending order.
  Directory d{Long(254, {0})};
  for (const tiff_writer::Entry& e : tiff_writer::Grey_8(2, 1, at)) d.push_back(e);
  return d;
}

// Appends without sorting or looking for an equal tag, so a tag that d already holds stands twice,
// the added entry last. The directory is taken by value and the caller's stays as it was.
Directory With(Directory d, std::vector<tiff_writer::Entry> more) {
  d.insert(d.end(), more.begin(), more.end());
  return d;
}

// A 2 x 1 picture whose strip starts at the file's last byte.
std::string Last_Byte_Strip(const std::string& pixels) {
  // Builds the whole file for a given strip offset, so that it can be made once to learn its
  // length and again with the offset wanted. This needs the length to be the same for both
  // offsets.
  auto file = [&](uint32_t strip) {
    return Grey(Order::Little, pixels, {tiff_writer::Grey_8(2, 1, strip)});
  };
  // With a length of 200, the strip starts at 199; the picture needs two bytes, 199 and 200, and
  // the second is one past the last valid index.
  return file(static_cast<uint32_t>(file(0).size()) - 1);
}

TEST(Tiff_Uncompressed, ReadsWhatTheDirectoriesSay) {
  const uint32_t at = tiff_writer::Pixels_At;
  // Six different bytes show which strip was read: at gives 10 20, at + 2 gives 30 40, at + 4
  // gives 50 60.
  const std::string six = "\x10\x20\x30\x40\x50\x60";
  std::vector<uint32_t> ramp, small_map;
  // A TIFF colour map lists the reds, then the greens, then the blues, as 16-bit values. Entry j
  // is 256 * j, so its high byte equals the index (255 gives 65280) and the map changes nothing.
  for (int c = 0; c < 3; ++c)
    for (uint32_t j = 0; j < 256; ++j) ramp.push_back(256 * j);
  // Sixteen entries per colour, rising to 15 * 4096 = 61440. The index is no longer the grey
  // value, so the palette has to be kept.
  for (int c = 0; c < 3; ++c)
    for (uint32_t j = 0; j < 16; ++j) small_map.push_back(4096 * j);
  // In the planar case the planes 10 20, 30 40 and 50 60 come out pixel by pixel as 10 30 50, 20
  // 40 60. In the type 13 case a second width entry of 5 must leave the width at 2. In the last
  // case a 3 x 2 picture needs six bytes and its strip count gives four.
  const Tiff_Uncompressed_Case cases[] = {
      {"three subfiles, each its own record and strip",
       Grey(Order::Little, six, {Subfile(at), Subfile(at + 2), Subfile(at + 4)}),
       {{0x10, 0x20}, {0x30, 0x40}, {0x50, 0x60}}, {},
       [](Kest_Image** l) {
         // Image numbers start at 1 and follow the directories: l[0] has 1, l[2] has 3.
         for (int k = 0; k < 3; ++k) EXPECT_EQ(l[k]->g1.image_num, k + 1);
       }},
      {"big-endian reads alike", Grey(Order::Big, six, {Subfile(at + 4)}), {{0x50, 0x60}}},
      {"a directory without a subfile tag adds to the current record",
       Grey(Order::Little, six, {Subfile(at), {Long(273, {at + 2}), Long(279, {2})}}), {{0x30, 0x40}}},
      {"identity colour map: grey, no palette",
       Grey(Order::Little, six, {With(tiff_writer::Grey_8(2, 1, at), {Short(262, {3}), Short(320, ramp)})}),
       {{0x10, 0x20}}, {},
       [](Kest_Image** l) {
         EXPECT_STREQ(l[0]->g2.pix_photometric, "MONOCHROME2");
         EXPECT_EQ(l[0]->g2.palette_red, nullptr);
       }},
      {"16-entry colour map: a palette kept",
       Grey(Order::Little, six, {With(tiff_writer::Grey_8(2, 1, at), {Short(262, {3}), Short(320, small_map)})}),
       {{0x10, 0x20}}, {},
       [](Kest_Image** l) {
         EXPECT_STREQ(l[0]->g2.pix_photometric, "PALETTE COLOR");
         // Leaves the lambda before the lines below would go through a null pointer.
         ASSERT_NE(l[0]->g2.palette_grn, nullptr);
         // The length is per colour, 16, not the 48 values of the whole map.
         EXPECT_EQ(l[0]->g2.palette_grn_nb, 16);
         EXPECT_EQ(l[0]->g2.palette_grn[15], 15 * 4096);
       }},
      {"planar configuration 2: the planes merged",
       Grey(Order::Little, six,
            {{Short(256, {2}), Short(257, {1}), Short(258, {8, 8, 8}), Short(262, {2}), Long(273, {at, at + 2, at + 4}),
              Short(277, {3}), Long(279, {2, 2, 2}), Short(284, {2})}}),
       {{0x10, 0x30, 0x50, 0x20, 0x40, 0x60}}},
      {"more byte counts than offsets: the extra ones dropped",
       Grey(Order::Little, six, {With(tiff_writer::Grey_8(2, 1, at), {Long(279, {2, 7, 9, 11})})}), {{0x10, 0x20}}},
      {"an entry of type 13 carries no data",
       Grey(Order::Little, six, {With(tiff_writer::Grey_8(2, 1, at), {{256, 13, {5}}})}), {{0x10, 0x20}}},
      {"a chain that comes back to its first directory ends",
       tiff_writer::File(Order::Little, six, {Subfile(at)}, true), {{0x10, 0x20}}},
      {"strip one byte past the end: the pixel read fails",
       Last_Byte_Strip(six), {{}},
       "End of File while reading"},
      {"strips holding less than the image: the pixel read fails",
       Grey(Order::Little, six, {With(tiff_writer::Grey_8(3, 2, at), {Long(279, {4})})}), {{}}},
  };
  for (const Tiff_Uncompressed_Case& c : cases) {
    Expect_Reads(c, false);
    Expect_Reads(c, true);
  }
}

TEST(Tiff_Uncompressed, OrientationThreeMirrorsBothWays) {
  const std::string file = Grey(Order::Little, "\x10\x20\x30\x40",
                                {With(tiff_writer::Grey_8(2, 2, tiff_writer::Pixels_At), {Short(274, {3})})});
  testkit::Temp_Dir dir;
  const std::string path = dir.write("turned.tif", file);
  testkit::Capture_Sink sink;
  uint32_t flags = 0;
  // The flags are copied out in the callback, which is where the record list is at hand.
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) { flags = l[0]->flags; },
                                                       Format);
  // Must stop the test here, since the next line indexes the first record.
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 1);
  // Orientation 3 puts the first row at the bottom and the first column at the right, which is a
  // mirror in X and in Y. The mask keeps other flags out of the comparison.
  EXPECT_EQ(flags & (Image_Flag_Mirror_X | Image_Flag_Mirror_Y), Image_Flag_Mirror_X | Image_Flag_Mirror_Y);
}

TEST(Tiff_Uncompressed, DamagedDirectoriesFailTheHeader) {
  const std::string good = Grey(Order::Little, "\x10\x20", {tiff_writer::Grey_8(2, 1, tiff_writer::Pixels_At)});
  std::string outside = good;
  // Bytes 4 to 7 hold the first directory's offset, low byte first, so byte 7 is the highest and
  // the offset becomes at least 0x7F000000.
  outside[7] = '\x7F';  // the first directory far past the end
  const tiff_writer::Entry far{271, 4, {0xFFFF}, "", 1000};  // 4000 bytes at 0xFFFF
  // Each row breaks one thing in a file that is otherwise good. The four-byte file still has its
  // byte-order mark and the number 42 but ends before the directory offset.
  const struct {
    const char* why;
    std::string file;
  } cases[] = {
      {"no byte-order mark", "IX" + good.substr(2)},
      {"first directory outside the file", outside},
      {"entry data past the end", Grey(Order::Little, "\x10\x20", {With(tiff_writer::Grey_8(2, 1, 8), {far})})},
      {"a file of four bytes", good.substr(0, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Temp_Dir dir;
    const std::string path = dir.write("damaged.tif", c.file);
    testkit::Capture_Sink sink;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), {}, Format);
    EXPECT_FALSE(a.header);
  }
}

// At dump level 4 every entry is listed with its values as text.
TEST(Tiff_Uncompressed, RawDumpListsEachEntry) {
  // Three entries with differing listings: text with a tab in it, a rational of 72 over 1, and a
  // type the listing calls unknown.
  const tiff_writer::Directory d = With(tiff_writer::Grey_8(2, 1, tiff_writer::Pixels_At),
                                        {tiff_writer::Ascii(271, "Vor\tlan"), {282, 5, {72, 1}}, {300, 13, {7}}});
  testkit::Temp_Dir dir;
  const std::string path = dir.write("dump.tif", Grey(Order::Little, "\x10\x20", {d}));
  testkit::Capture_Sink sink;
  // The level is a global, so it is put back right after the read, before any check, and later
  // tests see the old value.
  const int saved = Flag_Stool;
  Flag_Stool = 4;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), {}, Format);
  Flag_Stool = saved;
  EXPECT_TRUE(a.header);
  // The seven characters of the text and its closing null make the count of 8; the tab and the
  // null are each shown as a marked star. Offsets of 271 and 282 are left open because they depend
  // on the file's layout, while the short 2 sits in the offset field itself.
  for (const char* line : {"tag:\x01  256\x02=0x0100,   1 short     , offset:00000002 = \x01 2",
                           "tag:\x01  271\x02=0x010f,   8 ASCII     , offset:", "= \x01Vor\x04*\x01lan\x04*\x01",
                           "tag:\x01  282\x02=0x011a,   1 rational  , offset:", "= \x01 72.0000",
                           "tag:\x01  300\x02=0x012c,   1 unknown   , offset:00000000 = \x01",
                           "TIFF: dir end"}) {
    bool said = false;
    for (const testkit::Message& m : sink.messages()) said = said || m.text.find(line) != std::string::npos;
    EXPECT_TRUE(said) << line;
  }
}

// scikit-image's two-page file: a record per page.
TEST(Tiff_Uncompressed, ScikitImageMultipage) {
  VORLAN_SAMPLE(path, "python3-skimage", "data/multipage.tif");
  testkit::Capture_Sink sink;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), {}, Format);
  ASSERT_EQ(a.records.size(), 2u);
  for (const reader_road::Record_Answer& r : a.records) EXPECT_EQ(r.pixels, 1);
}

}  // namespace
