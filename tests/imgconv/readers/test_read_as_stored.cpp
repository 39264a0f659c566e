// Reads whose answer must be the file's own values, or a failure that says
// why: each table holds small files written here, read the way the program
// opens a file, and the values the file holds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/dicom_export.h"
#include "imgconv/core/pixel_access.h"
#include "fixtures_bruker.h"
#include "fixtures_ecat.h"
#include "fixtures_optimed.h"
#include "fixtures_shimadzu.h"
#include "fixtures_varian.h"
#include "j2k_writer.h"
#include "reader_road.h"
#include "support/dicomlib/element.h"
#include "tests/imgconv/dicom/jls_encoder.h"
#include "tests/imgconv/dicom/ljpeg_encoder.h"
#include "tests/imgconv/dicom/nema_fixture.h"
#include "tests/imgconv/dicom/private_fixture.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/picture_writer.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/source_path.h"
#include "tests/testkit/temp_dir.h"
#include "tiff_writer.h"
#include "vendor_fixtures.h"

namespace {

using testkit::Byte_Writer;
using testkit::Order;

// Values spread over [lo, hi] with no smooth structure, the same on every run.
std::vector<int> Stored_Spread(std::size_t n, int lo, int hi, uint32_t seed) {
  std::vector<int> v(n);
  uint32_t x = seed;
  for (int& e : v) {
    x = x * 1664525u + 1013904223u;
    e = lo + static_cast<int>((x >> 8) % static_cast<uint32_t>(hi - lo + 1));
  }
  // Both ends present, so the range is the whole one.
  v[0] = lo;
  v[n - 1] = hi;
  return v;
}

// Every record's values as the pixel access answers them, record by record.
using Stored_Values = std::vector<std::vector<int>>;

Stored_Values Stored_Read(const std::string& path, reader_road::Road_Answer* answer) {
  Stored_Values got;
  *answer = reader_road::Read(0, path.c_str(), [&](Kest_Image** list) {
    for (Kest_Image** p = list; *p != nullptr; ++p) {
      const Kest_Image* r = *p;
      // The stated order has a bit of its own: the reader's doubt about the
      // pixel size (which the load reports in a box) is another.
      EXPECT_EQ(r->flags & Image_Flag_Pixel_Doubtful, 0u) << "pixel size doubted";
      std::vector<int> v;
      if (r->data != nullptr)
        for (int t = 0; t < r->res_t; ++t)
          for (int z = 0; z < r->res_z; ++z)
            for (int y = 0; y < r->res_y; ++y)
              for (int x = 0; x < r->res_x; ++x)
                v.push_back(Kest_Image_Pixel_Get_Int(nullptr, r, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                                     static_cast<int16_t>(z), static_cast<int16_t>(t)));
      got.push_back(std::move(v));
    }
  });
  return got;
}

constexpr char Stored_Explicit_Little[] = "1.2.840.10008.1.2.1";

// The image pixel elements of 16-bit grey frames; Pixel Representation
// (0028,0103) is written for a `sign` of 0 or 1 only.
void Stored_Grey_16(nema_fixture::Data_Set& d, int rows, int columns, int frames, int bits_stored, int sign) {
  d.us(0x0028, 0x0002, 1).el(0x0028, 0x0004, "CS", "MONOCHROME2 ");
  std::string count = std::to_string(frames);
  if (count.size() % 2) count += ' ';
  if (frames > 1) d.el(0x0028, 0x0008, "IS", count);
  d.us(0x0028, 0x0010, static_cast<uint16_t>(rows)).us(0x0028, 0x0011, static_cast<uint16_t>(columns));
  d.us(0x0028, 0x0100, 16).us(0x0028, 0x0101, static_cast<uint16_t>(bits_stored));
  d.us(0x0028, 0x0102, static_cast<uint16_t>(bits_stored - 1));
  if (sign == 0 || sign == 1) d.us(0x0028, 0x0103, static_cast<uint16_t>(sign));
}

// The values as 16-bit words in `order`.
std::string Stored_Words(Order order, const std::vector<int>& values) {
  Byte_Writer pixels(order);
  for (const int v : values) pixels.u16(static_cast<uint16_t>(v));
  return pixels.str();
}

// A DICOM file of 16-bit grey frames under `syntax`: the values as stored,
// or the encapsulated `streams` of a compressed syntax.
std::string Stored_Dicom_16(int rows, int columns, int frames, int bits_stored, bool is_signed,
                            const std::vector<int>& values, const char* syntax = Stored_Explicit_Little,
                            const std::vector<std::string>& streams = {}) {
  nema_fixture::Data_Set d(true, Order::Little);
  d.el(0x0008, 0x0060, "CS", "OT").el(0x0010, 0x0010, "PN", "Doe^Jane");
  Stored_Grey_16(d, rows, columns, frames, bits_stored, is_signed ? 1 : 0);
  if (!streams.empty()) return nema_fixture::Part10(syntax) + d.str() + nema_fixture::Encapsulated(streams);
  const std::string pixels = Stored_Words(Order::Little, values);
  d.head(0x7FE0, 0x0010, "OW", static_cast<uint32_t>(pixels.size())).raw(pixels);
  return nema_fixture::Part10(syntax) + d.str();
}

// A data set that starts the file without a file meta group (DICOM written
// without one, or ACR-NEMA naming itself in (0008,0010)), in one encoding:
// one 16-bit grey frame, its values as stored; `sign` as for Stored_Grey_16.
std::string Stored_Bare_16(bool explicit_vr, Order order, int rows, int columns, int sign,
                           const std::vector<int>& values, const char* recognition = nullptr,
                           int bits_stored = 16) {
  nema_fixture::Data_Set d(explicit_vr, order);
  if (recognition != nullptr) d.el(0x0008, 0x0010, "SH", recognition);
  d.el(0x0008, 0x0060, "CS", "MR").el(0x0010, 0x0010, "PN", "Doe^Jane");
  Stored_Grey_16(d, rows, columns, 1, bits_stored, sign);
  const std::string pixels = Stored_Words(order, values);
  d.head(0x7FE0, 0x0010, "OW", static_cast<uint32_t>(pixels.size())).raw(pixels);
  return d.str();
}

// One RLE Lossless frame (PS3.5 Annex G) of 16-bit values: two segments,
// the most significant bytes first, each in literal runs of up to 128 bytes.
std::string Stored_Rle_16(const std::vector<int>& values) {
  std::string segment[2];
  for (int s = 0; s < 2; ++s) {
    std::string bytes;
    for (const int v : values) bytes.push_back(static_cast<char>(s == 0 ? v >> 8 : v));
    for (std::size_t i = 0; i < bytes.size(); i += 128) {
      const std::size_t n = std::min<std::size_t>(128, bytes.size() - i);
      segment[s] += static_cast<char>(n - 1);
      segment[s] += bytes.substr(i, n);
    }
  }
  Byte_Writer header(Order::Little);
  header.u32(2).u32(64).u32(static_cast<uint32_t>(64 + segment[0].size())).fill(13 * 4);
  std::string frame = header.str() + segment[0] + segment[1];
  if (frame.size() % 2) frame += '\0';
  return frame;
}

// A phase map as scanners store it: a smooth object whose phase wraps
// around the signed range, on a background of noise over the whole range.
std::vector<int> Stored_Phase(int width, int height, uint32_t seed) {
  std::vector<int> v = Stored_Spread(static_cast<std::size_t>(width) * height, -32768, 32767, seed);
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0, r = 0.4 * (width < height ? width : height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 > r * r) continue;
      const double turns = 3.0 * d2 / (r * r);  // three wraps from the centre to the edge
      v[static_cast<std::size_t>(y) * width + x] = static_cast<int>((turns - static_cast<int>(turns)) * 65535.0) - 32768;
    }
  return v;
}

// An ImageJ-style stack: one directory a page, all pixels in one block.
std::string Stored_Tiff_Stack(Order order, int width, int height, const std::vector<std::vector<int>>& pages) {
  using namespace tiff_writer;
  Byte_Writer pixels(order);
  std::vector<Directory> dirs;
  const uint32_t page_bytes = static_cast<uint32_t>(width * height * 2);
  for (std::size_t k = 0; k < pages.size(); ++k) {
    for (const int v : pages[k]) pixels.u16(static_cast<uint16_t>(v));
    Directory d = {Short(256, {static_cast<uint32_t>(width)}), Short(257, {static_cast<uint32_t>(height)}),
                   Short(258, {16}), Short(259, {1}), Short(262, {1}),
                   Long(273, {Pixels_At + static_cast<uint32_t>(k) * page_bytes}), Short(277, {1}),
                   Short(278, {static_cast<uint32_t>(height)}), Long(279, {page_bytes})};
    if (k == 0) d.insert(d.begin() + 5, Ascii(270, "ImageJ=1.11a\nimages=" + std::to_string(pages.size()) + "\n"));
    dirs.push_back(std::move(d));
  }
  return File(order, pixels.str(), dirs);
}

// A file that states the byte order and sign of its values keeps them, however
// wide their range: the guess from the data is for files that do not say.
TEST(Read_As_Stored, StatedByteOrderAndSignStand) {
  constexpr int W = 10, H = 12;
  const std::vector<int> unsigned_8 = Stored_Spread(W * H * 8, 0, 65535, 7);
  const std::vector<int> signed_1 = Stored_Spread(W * H, -32768, 32767, 11);
  std::vector<int> high_byte = Stored_Spread(W * H, 0, 255, 13);
  for (int& v : high_byte) v <<= 8;
  const std::vector<int> j2k = Stored_Spread(W * H, 0, 65535, 17);
  std::vector<std::vector<int>> stack;
  for (int k = 0; k < 6; ++k) stack.push_back(Stored_Spread(W * H, 0, k % 3 == 0 ? 65535 : 999, 19 + k));
  const struct Case {
    const char* why;
    const char* file;
    std::string bytes;
    Stored_Values values;
  } cases[] = {
      {"a full-range unsigned series of 8 frames", "u16.dcm", Stored_Dicom_16(H, W, 8, 16, false, unsigned_8),
       {unsigned_8}},
      {"a full-range signed image", "s16.dcm", Stored_Dicom_16(H, W, 1, 16, true, signed_1), {signed_1}},
      {"a full-range series without the preamble, its syntax in the meta group", "bare.dcm",
       Stored_Dicom_16(H, W, 8, 16, false, unsigned_8).substr(132), {unsigned_8}},
      {"an 8-bit picture in the high byte of 16 bits stored", "high.dcm",
       Stored_Dicom_16(H, W, 1, 16, false, high_byte), {high_byte}},
      // Format detection reads the first 300 bytes: the zeros make the file that long.
      {"a full-range 16-bit JPEG 2000 code stream", "u16.j2k",
       j2k_writer::Grey(j2k, W, H, 16, false) + std::string(600, 0), {j2k}},
      {"an ImageJ-style stack, little-endian", "stack.tif", Stored_Tiff_Stack(Order::Little, W, H, stack), stack},
      {"an ImageJ-style stack, big-endian", "stack.tif", Stored_Tiff_Stack(Order::Big, W, H, stack), stack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_FALSE(c.bytes.empty());
    testkit::Temp_Dir dir;
    testkit::Capture_Sink sink;
    reader_road::Road_Answer a;
    const Stored_Values got = Stored_Read(dir.write(c.file, c.bytes), &a);
    ASSERT_EQ(a.records.size(), c.values.size()) << a;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(a.records[k].pixels, 1) << "record " << k;
      EXPECT_TRUE(got[k] == c.values[k]) << "record " << k << " holds other values than the file";
    }
  }
}

// The same behind the doors where the file states the order by its own
// means: RLE segments (most significant byte first, the sign in (0028,0103)),
// a data set without a file meta group (the encoding its elements are read
// in, the sign in (0028,0103)), a lossless JPEG stream (unsigned samples of
// the frame's precision). Noise over the whole range, a wrapped phase map
// and 8-bit values in the high byte are what a guess from the values
// misreads; a file that says nothing of the sign is still guessed.
TEST(Read_As_Stored, StatedByTheCodingStands) {
  constexpr int W = 16, H = 12;
  const std::vector<int> noise = Stored_Spread(W * H, 0, 65535, 41);
  const std::vector<int> phase = Stored_Phase(W, H, 43);
  std::vector<int> high_byte = Stored_Spread(W * H, 0, 255, 47);
  for (int& v : high_byte) v <<= 8;
  std::vector<int> ramp(W * H);
  for (int i = 0; i < W * H; ++i) ramp[i] = i * 65535 / (W * H - 1);
  // 12 bits stored, written byte-swapped by a writer that states no sign:
  // the empty high bits give the order away, as they always did.
  const std::vector<int> twelve = Stored_Spread(W * H, 0, 4095, 53);
  std::vector<int> swapped(twelve);
  for (int& v : swapped) v = ((v & 0xFF) << 8) | (v >> 8);
  const auto rle = [&](bool is_signed, const std::vector<int>& v) {
    return Stored_Dicom_16(H, W, 1, 16, is_signed, {}, "1.2.840.10008.1.2.5", {Stored_Rle_16(v)});
  };
  const auto jpeg = [&](const std::vector<int>& v) {
    const std::vector<uint16_t> samples(v.begin(), v.end());
    const std::vector<uint8_t> coded = testkit::Ljpeg_Encode(samples, W, H, testkit::Ljpeg_Params{});
    return std::string(coded.begin(), coded.end());
  };
  const struct Case {
    const char* why;
    const char* file;
    std::string bytes;
    std::vector<int> values;
  } cases[] = {
      {"RLE, full-range unsigned noise", "rle.dcm", rle(false, noise), noise},
      {"RLE, a signed phase map", "rle.dcm", rle(true, phase), phase},
      {"RLE, 8-bit values in the high byte", "rle.dcm", rle(false, high_byte), high_byte},
      {"no meta group, implicit little endian, unsigned noise", "bare.dcm",
       Stored_Bare_16(false, Order::Little, H, W, 0, noise), noise},
      {"no meta group, implicit little endian, a signed phase map", "bare.dcm",
       Stored_Bare_16(false, Order::Little, H, W, 1, phase), phase},
      {"no meta group, implicit little endian, 8-bit values in the high byte", "bare.dcm",
       Stored_Bare_16(false, Order::Little, H, W, 0, high_byte), high_byte},
      {"no meta group, explicit little endian, a signed phase map", "bare.dcm",
       Stored_Bare_16(true, Order::Little, H, W, 1, phase), phase},
      {"no meta group, explicit big endian, unsigned noise", "bare.dcm",
       Stored_Bare_16(true, Order::Big, H, W, 0, noise), noise},
      {"ACR-NEMA 2.0, implicit big endian, a signed phase map", "acr.nema",
       Stored_Bare_16(false, Order::Big, H, W, 1, phase, "ACR-NEMA 2.0"), phase},
      {"ACR-NEMA 2.0 without (0028,0103), 12 bits written byte-swapped", "acr.nema",
       Stored_Bare_16(false, Order::Little, H, W, -1, swapped, "ACR-NEMA 2.0", 12), twelve},
      {"16-bit lossless JPEG file, noise", "noise.jpg", jpeg(noise), noise},
      {"16-bit lossless JPEG file, a ramp", "ramp.jpg", jpeg(ramp), ramp},
      {"16-bit lossless JPEG file, 8-bit values in the high byte", "high.jpg", jpeg(high_byte), high_byte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Temp_Dir dir;
    testkit::Capture_Sink sink;
    reader_road::Road_Answer a;
    const Stored_Values got = Stored_Read(dir.write(c.file, c.bytes), &a);
    EXPECT_EQ(a.records.size(), 1u) << a;
    if (a.records.size() != 1) continue;
    EXPECT_EQ(a.records[0].pixels, 1);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < c.values.size(); ++i) wrong += i >= got[0].size() || got[0][i] != c.values[i];
    EXPECT_EQ(wrong, 0u) << "of " << c.values.size() << " values read otherwise than the file holds them";
  }
}

// A JPEG frame reads as its stream holds it, or the read fails saying so;
// damage a decoder sees is said.
TEST(Read_As_Stored, JpegFramesReadWholeOrFail) {
  constexpr int W = 16, H = 12;
  const std::vector<int> values = Stored_Spread(W * H, 0, 4095, 23);
  const std::vector<uint16_t> samples(values.begin(), values.end());
  testkit::Ljpeg_Params p;
  p.precision = 12;
  const std::vector<uint8_t> coded = testkit::Ljpeg_Encode(samples, W, H, p);
  std::string lossless(coded.begin(), coded.end());
  // An unstuffed 0xFF inside the entropy-coded data: the lossless decoder
  // stops there with an error, and the fallback decoder stumbles over it too.
  std::string damaged = lossless;
  damaged[damaged.size() / 2] = '\xFF';
  damaged[damaged.size() / 2 + 1] = '\x47';
  // Coded bytes after the last sample, up to the end-of-image marker.
  std::string longer = lossless;
  longer.insert(longer.size() - 2, "\x5A\x3C\x96");
  // A run of one bits in the middle of the data: a code the table does not
  // hold (the encoder keeps the all-ones code out of it).
  std::string outside = lossless;
  outside.replace(outside.size() / 2 - (outside[outside.size() / 2 - 1] == '\xFF' ? 1 : 0), 2,
                  std::string("\xFF\x00\xFF\x00\xFF\x00", 6));
  // 16 bits of 8-bit values in the high byte, whose differences of 32768
  // carry no extra bits: read first with the extra bits one encoder writes,
  // that reading runs into the end-of-image marker, the standard one is whole.
  std::vector<int> high = Stored_Spread(W * H, 0, 255, 59);
  for (int& v : high) v <<= 8;
  high[0] = 0x8000;
  high[1] = 0;
  const std::vector<uint16_t> high_samples(high.begin(), high.end());
  const std::vector<uint8_t> high_coded = testkit::Ljpeg_Encode(high_samples, W, H, testkit::Ljpeg_Params{});
  const std::vector<uint8_t> ls = testkit::Jls_Encode(samples, W, H, 1, 12);
  const char* lossless_70 = "1.2.840.10008.1.2.4.70";
  const struct Case {
    const char* why;
    std::string bytes;
    std::vector<int> values;  // empty: the read fails
    const char* says;         // a fragment of a line that must be written
    const char* unsaid;       // a line that must not be written
  } cases[] = {
      {"a lossless stream with a stray marker", Stored_Dicom_16(H, W, 1, 12, false, {}, lossless_70, {damaged}), {},
       "JPEG decompression failed", nullptr},
      {"a lossless stream with data past its last sample",
       Stored_Dicom_16(H, W, 1, 12, false, {}, lossless_70, {longer}), values, "the picture may be wrong", nullptr},
      {"a lossless stream with a code outside its table",
       Stored_Dicom_16(H, W, 1, 12, false, {}, lossless_70, {outside}), {}, "JPEG decompression failed", nullptr},
      {"a whole 16-bit lossless stream read the second way",
       Stored_Dicom_16(H, W, 1, 16, false, {}, lossless_70, {std::string(high_coded.begin(), high_coded.end())}),
       high, nullptr, "Unexpected"},
      {"a JPEG-LS frame",
       Stored_Dicom_16(H, W, 1, 12, false, {}, "1.2.840.10008.1.2.4.80", {std::string(ls.begin(), ls.end())}), values,
       nullptr, "JPEG-LS is not yet supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Temp_Dir dir;
    testkit::Capture_Sink sink;
    reader_road::Road_Answer a;
    const Stored_Values got = Stored_Read(dir.write("frame.dcm", c.bytes), &a);
    ASSERT_EQ(a.records.size(), 1u) << a;
    if (!c.values.empty()) {
      EXPECT_EQ(a.records[0].pixels, 1);
      EXPECT_TRUE(got[0] == c.values) << "the frame holds other values than its stream";
    } else {
      EXPECT_LE(a.records[0].pixels, 0) << "a damaged frame was read as good";
    }
    // A failure says why as an error; a frame that reads warns of what it met.
    if (c.says != nullptr) {
      EXPECT_TRUE(sink.contains(c.values.empty() ? Flag_Error_Error : Flag_Error_Warning, c.says)) << c.says;
    }
    if (c.unsaid != nullptr) {
      for (const testkit::Message& m : sink.messages()) EXPECT_EQ(m.text.find(c.unsaid), std::string::npos) << m.text;
    }
  }
}

// An enhanced MR file whose per-frame functional groups hold, beside each
// frame's standard Plane Position, the vendor's private item with a copy of
// the position moved by half a pixel: the standard position stands, and is
// the one a frame exported as a DICOM file of its own carries.
std::string Stored_Enhanced_With_Private_Copies(const std::vector<Vector_4>& standard,
                                                const std::vector<Vector_4>& private_copy) {
  using nema_fixture::Data_Set;
  auto position = [](const Vector_4& v) {
    char text[96];
    std::snprintf(text, sizeof text, "%g\\%g\\%g", v.x, v.y, v.z);
    std::string s(text);
    if (s.size() % 2) s += ' ';
    return s;
  };
  std::vector<Data_Set> plane, vendor, frame;
  for (std::size_t k = 0; k < standard.size(); ++k) {
    plane.emplace_back(true, Order::Little);
    plane.back().el(0x0020, 0x0032, "DS", position(standard[k]));
    vendor.emplace_back(true, Order::Little);
    vendor.back().el(0x0020, 0x0032, "DS", position(private_copy[k]));
  }
  for (std::size_t k = 0; k < standard.size(); ++k) {
    frame.emplace_back(true, Order::Little);
    private_fixture::Sequence(frame.back(), 0x0020, 0x9113, {&plane[k]});
    frame.back().el(0x2005, 0x0014, "LO", "Philips MR Imaging DD 005 ");
    private_fixture::Sequence(frame.back(), 0x2005, 0x140F, {&vendor[k]});
  }
  std::vector<const Data_Set*> items;
  for (const Data_Set& f : frame) items.push_back(&f);
  Data_Set d(true, Order::Little);
  d.el(0x0008, 0x0060, "CS", "MR").el(0x0010, 0x0010, "PN", "Doe^Jane");
  d.us(0x0028, 0x0002, 1).el(0x0028, 0x0004, "CS", "MONOCHROME2 ").el(0x0028, 0x0008, "IS", "2 ");
  d.us(0x0028, 0x0010, 2).us(0x0028, 0x0011, 2).us(0x0028, 0x0100, 16).us(0x0028, 0x0101, 12);
  d.us(0x0028, 0x0102, 11).us(0x0028, 0x0103, 0);
  private_fixture::Sequence(d, 0x5200, 0x9230, items);
  d.head(0x7FE0, 0x0010, "OW", 16).fill(16);
  return nema_fixture::Part10(Stored_Explicit_Little) + d.str();
}

TEST(Read_As_Stored, FramePositionsAreTheStandardOnes) {
  const std::vector<Vector_4> standard = {Vector_4(92.709f, -125.128f, 136.495f),
                                          Vector_4(91.710f, -125.128f, 136.529f)};
  const std::vector<Vector_4> moved = {Vector_4(92.727f, -125.594f, 137.026f), Vector_4(91.728f, -125.594f, 137.060f)};
  testkit::Temp_Dir dir;
  const std::string written = dir.write("enhanced.dcm", Stored_Enhanced_With_Private_Copies(standard, moved));
  // The public enhanced MR file that nibabel's tests carry holds such items.
  std::string sample;
  const testkit::Sample found = testkit::Find_Sample("python3-nibabel", "nicom/tests/data/philips_mprage.dcm.gz");
  ASSERT_NE(found.status, testkit::Sample_Status::File_Absent) << found.message;
  if (found.status == testkit::Sample_Status::Found) {
    sample = (dir.path() / "mprage.dcm").string();
    ASSERT_EQ(std::system(("gzip -dc '" + found.path + "' > '" + sample + "'").c_str()), 0);
  }
  const struct Case {
    const char* why;
    std::string path;
    std::size_t records;
    std::vector<std::pair<std::size_t, Vector_4>> positions;  // record, its standard position
  } cases[] = {
      {"two frames written here", written, 2, {{0, standard[0]}, {1, standard[1]}}},
      {"nibabel's enhanced MR file", sample, 176,
       {{0, Vector_4(92.7090416f, -125.1276697f, 136.4952569f)},
        {175, Vector_4(-82.1908302f, -125.1276697f, 142.4216485f)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.path.empty()) continue;  // the package is not installed
    std::vector<Vector_4> got;
    testkit::Capture_Sink sink;
    // The first frame exported as a DICOM file of its own, and read back.
    const std::string exported = (dir.path() / "exported.dcm").string();
    const reader_road::Road_Answer a = reader_road::Read(0, c.path.c_str(), [&](Kest_Image** list) {
      for (Kest_Image** p = list; *p != nullptr; ++p) got.push_back((*p)->g1.org);
      EXPECT_EQ(Kest_DICOM_Write_File(nullptr, list[0], exported.c_str()), 1);
    });
    ASSERT_EQ(got.size(), c.records) << a;
    (void)reader_road::Read(0, exported.c_str(), [&](Kest_Image** list) { got.push_back(list[0]->g1.org); });
    std::vector<std::pair<std::size_t, Vector_4>> positions = c.positions;
    positions.emplace_back(got.size() - 1, c.positions[0].second);
    for (const auto& [k, v] : positions) {
      EXPECT_NEAR(got[k].x, v.x, 1e-3) << "record " << k;
      EXPECT_NEAR(got[k].y, v.y, 1e-3) << "record " << k;
      EXPECT_NEAR(got[k].z, v.z, 1e-3) << "record " << k;
    }
  }
}

// Samples come out one value each at their own width, or the read fails
// saying why: never two samples glued into one value, nor a sample cut.
TEST(Read_As_Stored, SamplesKeepTheirWidthOrAreRefused) {
  using namespace tiff_writer;
  constexpr int W = 9, H = 7;
  const std::vector<int> grey_16 = Stored_Spread(W * H, 0, 65535, 29);
  testkit::Png_Picture png;
  png.width = W;
  png.height = H;
  png.depth = 16;
  for (const int v : grey_16) png.rows.insert(png.rows.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
  // Two pixels of grey 0x12, 0x56 with second samples 0x34, 0x78.
  const std::string unnamed_second = File(
      Order::Little, "\x12\x34\x56\x78",
      {{Short(256, {2}), Short(257, {1}), Short(258, {8, 8}), Short(259, {1}), Short(262, {1}), Long(273, {Pixels_At}),
        Short(277, {2}), Short(278, {1}), Long(279, {4}), Short(338, {0})}});
  // PackBits planes, one literal run of two bytes each.
  const std::string alpha_apart = File(
      Order::Little, "\x01\x12\x56\x01\x34\x78",
      {{Short(256, {2}), Short(257, {1}), Short(258, {8, 8}), Short(259, {32773}), Short(262, {1}),
        Long(273, {Pixels_At, Pixels_At + 3}), Short(277, {2}), Short(278, {1}), Long(279, {3, 3}), Short(284, {2}),
        Short(338, {2})}});
  const struct Case {
    const char* why;
    const char* file;
    std::string bytes;
    std::vector<int> values;  // empty: the read fails
    const char* says;
  } cases[] = {
      {"16-bit grey PNG", "grey.png", testkit::Png_Bytes(png), grey_16, nullptr},
      {"TIFF grey with a second sample of no stated kind", "pair.tif", unnamed_second, {},
       "TIFF samples not read here"},
      {"PackBits TIFF grey with its alpha in a plane apart", "apart.tif", alpha_apart, {},
       "TIFF samples not read here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Temp_Dir dir;
    testkit::Capture_Sink sink;
    reader_road::Road_Answer a;
    const Stored_Values got = Stored_Read(dir.write(c.file, c.bytes), &a);
    ASSERT_EQ(a.records.size(), 1u) << a;
    if (c.values.empty()) {
      EXPECT_LE(a.records[0].pixels, 0) << "samples that cannot be kept apart were read";
      EXPECT_TRUE(sink.contains(Flag_Error_Error, c.says));
    } else {
      EXPECT_EQ(a.records[0].pixels, 1);
      EXPECT_TRUE(got[0] == c.values) << "the picture holds other values than the file";
    }
  }
}

const vendor_fixtures::Fixture& Stored_Fixture(const std::string& file) {
  static const std::vector<vendor_fixtures::Fixture> all = vendor_fixtures::All();
  for (const vendor_fixtures::Fixture& f : all)
    if (f.file == file) return f;
  throw std::invalid_argument("no fixture " + file);
}

// Damaged copies of files the readers read whole, read the way the program
// opens a file. A read whose pixels or header the file does not hold whole
// fails; a file of several images that ends early keeps the images it has
// whole and names the missing ones; every refusal says why.
TEST(Read_As_Stored, DamagedFilesFailOrNameWhatIsMissing) {
  using vendor_fixtures::Fixture;
  // The first n bytes of a vendor fixture, or of the bytes up to `mark`
  // and n more.
  const auto cut = [](const std::string& file, std::size_t n, const char* mark = nullptr) {
    const std::string& b = Stored_Fixture(file).bytes;
    const std::size_t at = mark == nullptr ? 0 : b.find(mark);
    return at == std::string::npos ? std::string() : b.substr(0, at + n);
  };
  std::vector<std::vector<int>> pages;
  for (int k = 0; k < 3; ++k) pages.push_back(Stored_Spread(12, 0, 999, 31 + k));
  const Fixture stack{"stack.tif", "", Stored_Tiff_Stack(Order::Little, 4, 3, pages), {},
                      Image_Format_Id::Tiff_Uncompressed, {}};
  std::string fdf = Stored_Fixture("volume.fdf").bytes;
  fdf.replace(fdf.find("{3, 2, 2}"), 9, "{3, 2, 0}");
  const struct Case {
    const char* why;
    Fixture whole;        // the file as written
    std::string damaged;  // its bytes as read
    int kept;             // images read, each as the whole file's
    const char* says;     // a fragment of the error line
  } cases[] = {
      {"raw text header cut before its pixel offset line", Stored_Fixture("scan.raw"), cut("scan.raw", 229), 0,
       "The header ends before"},
      {"Interfile header cut before its closing key", Stored_Fixture("study.hv"), cut("study.hv", 567), 0,
       "END OF INTERFILE"},
      {"Bruker d3proc cut in its last parameter", Stored_Fixture("bruker/3/pdata/1/d3proc"),
       cut("bruker/3/pdata/1/d3proc", 217), 0, "##END="},
      {"Siemens SPF header cut before its empty line", Stored_Fixture("volume.spf"), cut("volume.spf", 218), 0,
       "The header ends before"},
      {"GEMS PET cut inside the second image's blob", Stored_Fixture("wb.pet"), cut("wb.pet", 16, "blob2\nbinary\n"),
       1, "image 1 of frame F2, image 1 of frame F3"},
      {"Fonar header cut in the third series' descriptors", Stored_Fixture("123.45.SI"), cut("123.45.SI", 1200), 2,
       "the images after image"},
      {"Toshiba PD file cut in its first series header: the pilot stands", Stored_Fixture("knee.PD"),
       cut("knee.PD", 538), 1, "series 1 to 3 of 3"},
      {"uncompressed TIFF stack cut in its last directory", stack, stack.bytes.substr(0, stack.bytes.size() - 20), 2,
       "the pages after page 2"},
      {"GE CT 9800 code cut before its last pixels", Stored_Fixture("axial.9800"), cut("axial.9800", 2566), 0,
       "CT9800 code ends after"},
      {"HDL1 COMPACK lines cut inside the last one", Stored_Fixture("compack.hdl1"), cut("compack.hdl1", 1034), 0,
       "HDL1 COMPACK code ends after"},
      {"TIFF cut inside its first directory", Stored_Fixture("dsr_clip.tif"), cut("dsr_clip.tif", 224), 0,
       "its first directory"},
      {"GE PACE code that ends before the last pixels", Stored_Fixture("delta.pace"),
       vendor_fixtures::Pace_File({1, 4, 4, false, {0x00, 0x64, 0x80, 0x01, 0xFF}}), 0, "PACE code ends after"},
      {"Shimadzu SCT line starting past its row", Stored_Fixture("slice.sct"),
       vendor_fixtures::Sct_File(4, 0, {0x8080, 9, 100, 0x8080, 0x8080}), 0, "does not fit its row"},
      {"Varian matrix of no planes", Stored_Fixture("volume.fdf"), fdf, 0, "Problem with matrix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Fixture& f = c.whole;
    ASSERT_FALSE(c.damaged.empty());
    testkit::Temp_Dir whole_dir, dir;
    for (const auto& [name, bytes] : f.beside) {
      whole_dir.write(name, bytes);
      dir.write(name, bytes);
    }
    testkit::Capture_Sink sink;
    const reader_road::Road_Answer whole =
        reader_road::Read(0, whole_dir.write(f.file, f.bytes).c_str(), {}, vendor_fixtures::Read_As(f));
    sink.clear();
    const reader_road::Road_Answer a =
        reader_road::Read(0, dir.write(f.file, c.damaged).c_str(), {}, vendor_fixtures::Read_As(f));
    int kept = 0;
    for (const reader_road::Record_Answer& r : a.records) {
      if (r.pixels <= 0) continue;
      ++kept;
      bool whole_image = false;
      for (const reader_road::Record_Answer& w : whole.records) whole_image = whole_image || w == r;
      EXPECT_TRUE(whole_image) << "a record unlike every image of the whole file: " << r;
    }
    EXPECT_EQ(kept, c.kept) << a;
    EXPECT_TRUE(sink.contains(Flag_Error_Error, c.says)) << c.says;
  }
}

// ---------------------------------------------------------------------------
// Vendor and picture files that state the byte order and sign of their
// values, and where their pixels lie.

// The rows of a picture `width` wide, last first (as formats that store the
// bottom row first hold them).
std::vector<int> Stored_Bottom_Up(const std::vector<int>& values, int width) {
  std::vector<int> v;
  for (std::size_t y = values.size() / width; y-- > 0;)
    v.insert(v.end(), values.begin() + static_cast<std::ptrdiff_t>(y * width),
             values.begin() + static_cast<std::ptrdiff_t>((y + 1) * width));
  return v;
}

// A Pegasus file: a JPEG 2000 code stream of 16-bit values, bottom row
// first, with the maker's name where detection looks for it (byte 86).
std::string Stored_Pegasus(const std::vector<int>& values, int width, int height) {
  std::string stream = j2k_writer::Grey(Stored_Bottom_Up(values, width), width, height, 16, false);
  const std::size_t after_size = 4 + (static_cast<uint8_t>(stream[4]) << 8 | static_cast<uint8_t>(stream[5]));
  const std::string text = std::string(86 - after_size - 6, '.') + "Pegasus Imaging Corp" + std::string(400, '.');
  Byte_Writer comment(Order::Big);
  comment.u16(0xFF64).u16(static_cast<uint16_t>(4 + text.size())).u16(1).text(text);
  return stream.insert(after_size, comment.str());
}

// An Analyze 7.5 header of signed 16-bit values (data type 4) in `order`;
// orientation 3 keeps the rows in the order of the file.
std::string Stored_Analyze_Header(Order order, int width, int height) {
  Byte_Writer w(order);
  w.i32(348).at(32).i32(16384).at(38).u8('r');
  w.at(40).i16(2).i16(static_cast<int16_t>(width)).i16(static_cast<int16_t>(height)).i16(1).i16(1);
  w.at(70).i16(4).i16(16);
  w.at(76).f32(0).f32(1).f32(1).f32(1);
  w.at(252).u8(3).at(348);
  return w.str();
}

// An Interfile header naming its data file, its byte order and number format.
std::string Stored_Interfile_Header(const char* order, const char* format, int width, int height) {
  return std::string("!INTERFILE :=\n!name of data file := values.i33\nimagedata byte order := ") + order +
         "\n!number format := " + format + "\n!number of bytes per pixel := 2\n!matrix size [1] := " +
         std::to_string(width) + "\n!matrix size [2] := " + std::to_string(height) + "\n!END OF INTERFILE :=\n";
}

// An ECAT 7 file of one frame of 16-bit values of `data_type` (2: VAX,
// little-endian; 6: Sun, big-endian), one block of them.
std::string Stored_Ecat(int16_t data_type, int width, int height, const std::vector<int>& values) {
  vendor_fixtures::Ecat e;
  e.frame_list[0].data_type = data_type;
  e.frame_list[0].x = static_cast<int16_t>(width);
  e.frame_list[0].y = static_cast<int16_t>(height);
  std::string bytes = vendor_fixtures::Ecat_File(e);
  const std::string words = Stored_Words(data_type == 2 ? Order::Little : Order::Big, values);
  return bytes.replace(3 * 512, words.size(), words);
}

// The key and value lines of a Materialise header, pixels at 512.
std::string Stored_Materialise(const char* type, int width, int height, const std::vector<int>& values) {
  Byte_Writer w;
  w.text("MATERIALISE_IMAGE_FILE\nX_SIZE: " + std::to_string(width) + "\nY_SIZE: " + std::to_string(height) +
         "\nZ_SIZE: 1\nPIXEL_TYPE: " + type + "\nHEADER_SIZE: 512\nHEADER_END\n");
  return w.at(512).str() + Stored_Words(Order::Little, values);
}

// A raw text header whose keys name the sign and byte order, pixels after it.
std::string Stored_Raw(int width, int height, const std::vector<int>& values) {
  std::string head = "# RAW_DATA header written by a test, long enough to be detected as one\nmagic:RAW_DATA x:" +
                     std::to_string(width) + " y:" + std::to_string(height) +
                     " pixel_store:16 pixel_size:16 pixel_sign:1 pixel_swap:1 file_offset:";
  char offset[8];
  std::snprintf(offset, sizeof offset, "%04zu", head.size() + 6);  // four digits, "\n\f": 6 bytes
  head += std::string(offset) + "\n\f";
  return head + Stored_Words(Order::Big, values);
}

struct Stored_File {
  std::string name, bytes;
};

// 16-bit grey TIFF files as PIL writes them (without SamplesPerPixel), by
// compression, and their values; none when PIL is not installed.
std::vector<Stored_File> Stored_Pil_Tiffs(std::vector<int>* values) {
  testkit::Temp_Dir dir;
  const std::string command = "/usr/bin/python3 '" + testkit::Source_Sibling(__FILE__, "pil_grey16_tiffs.py") +
                              "' '" + dir.dir() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::vector<std::string> names;
  char line[64];
  while (std::fgets(line, sizeof line, pipe) != nullptr) names.emplace_back(line, std::strcspn(line, "\n"));
  if (pclose(pipe) != 0) return {};
  const auto bytes_of = [&](const std::string& name) {
    std::ifstream in(dir.dir() + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string want = bytes_of("grey16.want");
  for (std::size_t k = 0; k + 1 < want.size(); k += 2)
    values->push_back(static_cast<uint8_t>(want[k]) | static_cast<uint8_t>(want[k + 1]) << 8);
  std::vector<Stored_File> files;
  for (const std::string& name : names) files.push_back({name + ".tif", bytes_of(name + ".tif")});
  return files;
}

TEST(Read_As_Stored, VendorFilesStateTheirByteOrderAndSign) {
  constexpr int W = 16, H = 16;
  const std::vector<int> noise = Stored_Spread(W * H, -32768, 32767, 41);
  const std::vector<int> phase = Stored_Phase(W, H, 43);
  const std::vector<int> unsigned_noise = Stored_Spread(W * H, 0, 65535, 53);
  std::vector<int> high_byte = Stored_Spread(W * H, 0, 255, 47);
  for (int& v : high_byte) v <<= 8;
  const std::string bruker = vendor_fixtures::Bruker_Reco_Folder("bruker");
  const std::string d3proc = vendor_fixtures::Bruker_Parameters(
      "##$DATTYPE=ip_short\n##$IM_SIX=16\n##$IM_SIY=16\n##$IM_SIZ=1\n##$IM_SIT=1\n"
      "##$PR_STA=25.6 25.6 0.2 0 0 0 0 0 0 0 0 0 0 0 0 1\n");
  const std::string varian = vendor_fixtures::Varian_Fdf(
      "float  rank = 2;\nchar  *storage = \"integer\";\nfloat  bits = 16;\nfloat  matrix[] = {16, 16};\n", "\n \n",
      std::string(1, '\0') + Stored_Words(Order::Big, noise));
  std::vector<int> vision(12);
  for (int k = 0; k < 12; ++k) vision[k] = 500 + k;
  const std::string& vision_file = Stored_Fixture("12345-7.ima").bytes;
  vendor_fixtures::Optimed_Patient optimed;
  optimed.width = W;
  optimed.height = H;
  const std::vector<uint16_t> noise_samples(unsigned_noise.begin(), unsigned_noise.end());
  const std::vector<uint8_t> noise_stream = testkit::Ljpeg_Encode(noise_samples, W, H, testkit::Ljpeg_Params{});
  std::vector<int> pil_values;
  const std::vector<Stored_File> pil = Stored_Pil_Tiffs(&pil_values);
  const auto pil_file = [&](std::size_t k) {
    return k < pil.size() ? std::vector<Stored_File>{pil[k]} : std::vector<Stored_File>{};
  };
  const struct Case {
    const char* why;
    std::vector<Stored_File> files;  // the first is the one opened; none: PIL is not installed
    std::vector<int> values;         // none: the read fails saying `says`
    const char* says = nullptr;
  } cases[] = {
      {"a full-range signed Analyze volume, big-endian",
       {{"noise.hdr", Stored_Analyze_Header(Order::Big, W, H)}, {"noise.img", Stored_Words(Order::Big, noise)}},
       noise},
      {"a full-range signed Analyze volume, little-endian",
       {{"noise.hdr", Stored_Analyze_Header(Order::Little, W, H)},
        {"noise.img", Stored_Words(Order::Little, noise)}},
       noise},
      {"a phase-like Analyze map",
       {{"phase.hdr", Stored_Analyze_Header(Order::Little, W, H)},
        {"phase.img", Stored_Words(Order::Little, phase)}},
       phase},
      {"Interfile 8-bit values in the high byte, little-endian",
       {{"high.hv", Stored_Interfile_Header("LITTLEENDIAN", "unsigned integer", W, H)},
        {"values.i33", Stored_Words(Order::Little, high_byte)}},
       high_byte},
      {"a phase-like Interfile map, big-endian",
       {{"phase.hv", Stored_Interfile_Header("BIGENDIAN", "signed integer", W, H)},
        {"values.i33", Stored_Words(Order::Big, phase)}},
       phase},
      {"a phase-like ECAT frame of Sun words", {{"phase.v", Stored_Ecat(6, W, H, phase)}}, phase},
      {"a full-range ECAT frame of VAX words", {{"noise.v", Stored_Ecat(2, W, H, noise)}}, noise},
      {"a phase-like Materialise image", {{"phase.mat", Stored_Materialise("S", W, H, phase)}}, phase},
      {"Materialise 8-bit values in the high byte", {{"high.mat", Stored_Materialise("US", W, H, high_byte)}},
       high_byte},
      {"a full-range Varian image of 16-bit integers", {{"noise.fdf", varian}}, noise},
      {"a full-range Philips QLAB volume",
       {{"noise.fld", "# AVS field file\ndim1=16 dim2=16 data=short\n\f" + Stored_Words(Order::Little, noise)}},
       noise},
      {"a full-range raw image whose header names sign and order", {{"noise.raw", Stored_Raw(W, H, noise)}}, noise},
      {"a phase-like Bruker plane, its rows last first",
       {{bruker + "d3proc", d3proc}, {bruker + "2dseq", Stored_Words(Order::Big, Stored_Bottom_Up(phase, W))}},
       phase},
      {"a full-range Pegasus code stream", {{"noise.pgs", Stored_Pegasus(unsigned_noise, W, H)}}, unsigned_noise},
      {"a full-range Optimed run of 16-bit lossless frames",
       {{"XA01.run", vendor_fixtures::Optimed_Jpeg_Run({std::string(noise_stream.begin(), noise_stream.end())})},
        {"ARCHIVE.PAT", vendor_fixtures::Optimed_Archive(optimed)}},
       unsigned_noise},
      {"a VISION image with bytes after its pixels", {{"12345-7.ima", vision_file + std::string(22, '\x7F')}},
       vision},
      {"a VISION image cut by a byte", {{"12345-7.ima", vision_file.substr(0, vision_file.size() - 1)}}, {},
       "End of File while reading: (23 /vs/ 24)"},
      {"a VISION image cut by 22 bytes", {{"12345-7.ima", vision_file.substr(0, vision_file.size() - 22)}}, {},
       "End of File while reading: (2 /vs/ 24)"},
      {"a 16-bit grey LZW TIFF written by PIL", pil_file(0), pil_values},
      {"a 16-bit grey Deflate TIFF written by PIL", pil_file(1), pil_values},
      {"a 16-bit grey PackBits TIFF written by PIL", pil_file(2), pil_values},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.files.empty()) continue;  // PIL is not installed
    testkit::Temp_Dir dir;
    for (const Stored_File& f : c.files) dir.write(f.name, f.bytes);
    testkit::Capture_Sink sink;
    reader_road::Road_Answer a;
    const Stored_Values got = Stored_Read(dir.dir() + c.files[0].name, &a);
    if (c.values.empty()) {
      EXPECT_TRUE(a.records.empty()) << a;
      EXPECT_TRUE(sink.contains(Level_Warning, c.says)) << c.says;
      continue;
    }
    ASSERT_EQ(a.records.size(), 1u) << a;
    EXPECT_EQ(a.records[0].pixels, 1);
    std::size_t differ = 0;
    for (std::size_t k = 0; k < c.values.size(); ++k) differ += k >= got[0].size() || got[0][k] != c.values[k];
    EXPECT_EQ(differ, 0u) << "of " << c.values.size() << " values";
  }
}

}  // namespace
