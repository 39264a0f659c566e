// The picture decoders: small PNG and GIF files written by their libraries,
// BMP files written byte by byte and a TIFF file written by libtiff decode
// to the RGBA bytes expected; damaged files fail with a reason, never crash.
#include <tiffio.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/imaging/picture.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/picture_writer.h"
#include "tests/testkit/temp_dir.h"

namespace {

using testkit::Byte_Writer;
using Bytes = std::vector<uint8_t>;

// One picture file and what it must decode to. The file is a std::string, so it can hold zero
// bytes, and rgba lists four bytes a pixel, top row first, whatever row order the file uses.
struct Case {
  const char* why;
  std::string file;
  uint32_t width, height;
  Bytes rgba;
};

// Runs both entry points over the same bytes: the size reader must report the dimensions and leave
// rgba empty, then the decoder must give the same dimensions plus the pixels. A failed ASSERT
// leaves only this helper, so a caller's loop goes on to its next case.
void Expect_Decodes(const Case& c) {
  SCOPED_TRACE(c.why);
  const auto* b = reinterpret_cast<const uint8_t*>(c.file.data());
  Picture size, picture;
  std::string why;
  ASSERT_TRUE(Picture_Read_Size(b, c.file.size(), &size, &why)) << why;
  EXPECT_EQ(size.width, c.width);
  EXPECT_EQ(size.height, c.height);
  EXPECT_TRUE(size.rgba.empty());
  ASSERT_TRUE(Picture_Decode(b, c.file.size(), &picture, &why)) << why;
  EXPECT_EQ(picture.width, c.width);
  EXPECT_EQ(picture.height, c.height);
  EXPECT_EQ(picture.rgba, c.rgba);
}

// The palette holds three bytes an entry, while trns holds one alpha for each entry from the
// first; entries past its end are opaque.
std::string Png(uint32_t w, uint32_t h, int colour, int depth, Bytes rows, Bytes palette = {}, Bytes trns = {},
                bool interlaced = false) {
  return testkit::Png_Bytes({w, h, colour, depth, std::move(rows), std::move(palette), std::move(trns), interlaced});
}

TEST(Picture_Png, DecodesEveryColourKindToRgba) {
  // In the 1-bit case 0x40 is 01000000, read from the top bit: index 0, then index 1. Only index 0
  // has a trns alpha (0x40), so the second pixel gets 0xFF. The 16-bit samples 0x1234, 0xABCD and
  // 0xFFFF come out as 0x12, 0xAB and 0xFF.
  const Case cases[] = {
      {"RGBA: red, then blue at half opacity", Png(2, 1, 6, 8, {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0x80}), 2, 1,
       {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0x80}},
      {"8-bit grey", Png(2, 1, 0, 8, {0x10, 0xF0}), 2, 1, {0x10, 0x10, 0x10, 0xFF, 0xF0, 0xF0, 0xF0, 0xFF}},
      {"1-bit palette, the first entry partly transparent",
       Png(2, 1, 3, 1, {0x40}, {0xFF, 0, 0, 0, 0xFF, 0}, {0x40}), 2, 1, {0xFF, 0, 0, 0x40, 0, 0xFF, 0, 0xFF}},
      {"16-bit RGB scaled to 8 bits", Png(1, 1, 2, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}), 1, 1,
       {0x12, 0xAB, 0xFF, 0xFF}},
      {"interlaced grey with alpha", Png(2, 2, 4, 8, {0x10, 0xFF, 0x20, 0x80, 0x30, 0, 0x40, 0x40}, {}, {}, true), 2,
       2, {0x10, 0x10, 0x10, 0xFF, 0x20, 0x20, 0x20, 0x80, 0x30, 0x30, 0x30, 0, 0x40, 0x40, 0x40, 0x40}},
  };
  for (const Case& c : cases) Expect_Decodes(c);
}

// Entry i is the grey 16 * i, so n may be at most 16: entry 15 is 240, while an entry 16 would
// wrap round to black.
Bytes Grey_Ramp(int n) {
  Bytes p;
  for (int i = 0; i < n; ++i) p.insert(p.end(), 3, static_cast<uint8_t>(16 * i));
  return p;
}

TEST(Picture_Gif, DecodesTheFirstImageOnTheScreen) {
  const Bytes four = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  Bytes ramp_rgba;
  // Row y uses index y, so its grey is 16 * y. An interlaced GIF of nine rows stores them as 0, 8,
  // 4, 2, 6, 1, 3, 5, 7, so rows left in file order would not match this ramp.
  for (int y = 0; y < 9; ++y) ramp_rgba.insert(ramp_rgba.end(), {uint8_t(16 * y), uint8_t(16 * y), uint8_t(16 * y), 0xFF});
  // A 3 x 2 screen, all zero, with one green pixel at column 2, row 1: its offset is (1 * 3 + 2) *
  // 4 = 20.
  Bytes corner(3 * 2 * 4, 0);
  corner[20] = 0;
  corner[21] = 0xFF;
  corner[23] = 0xFF;
  // A transparent pixel keeps its palette colour and loses only its alpha (blue becomes 0, 0,
  // 0xFF, 0), whereas screen that the image does not cover is zero in all four bytes.
  const Case cases[] = {
      {"four colours, the third transparent", testkit::Gif_Bytes({2, 2, four, 0, 0, 2, 2, {0, 1, 2, 3}, 2}), 2, 2,
       {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"interlaced rows come back in picture order",
       testkit::Gif_Bytes({1, 9, Grey_Ramp(16), 0, 0, 1, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, -1, true}), 1, 9, ramp_rgba},
      {"an image smaller than the screen: the rest stays clear",
       testkit::Gif_Bytes({3, 2, four, 2, 1, 1, 1, {1}}), 3, 2, corner},
  };
  for (const Case& c : cases) Expect_Decodes(c);
}

using Bmp = testkit::Bmp_Picture;
std::string Bmp_File(const Bmp& b) { return testkit::Bmp_Bytes(b); }

// The colour table of `n` entries: entry i the colours given, else black.
Bytes Table(std::initializer_list<std::array<uint8_t, 3>> rgb, int n) {
  Bytes t;
  // BMP tables store blue, green, red and a spare byte, so the RGB given is turned round here.
  for (const auto& c : rgb) t.insert(t.end(), {c[2], c[1], c[0], 0});
  // Resizing also cuts, so n must not be less than the number of colours given.
  t.resize(4 * static_cast<std::size_t>(n), 0);
  return t;
}

TEST(Picture_Bmp, DecodesEveryCodingTopRowFirst) {
  const Bytes red = {0xFF, 0, 0, 0xFF}, green = {0, 0xFF, 0, 0xFF}, blue = {0, 0, 0xFF, 0xFF},
              white = {0xFF, 0xFF, 0xFF, 0xFF}, black = {0, 0, 0, 0xFF};
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // Index 1 is red and index 2 is blue; index 0 and those from 3 to 15 are black.
  const Bytes rgw = Table({{0, 0, 0}, {0xFF, 0, 0}, {0, 0, 0xFF}}, 16);
  // Pixels are stored blue first. In the 24-bit case each row is 6 bytes padded to 8, and the
  // first one stored (blue, white) is the bottom row; a negative height means top row first. The
  // 16-bit words are 0x7C00 (red) and 0x03E0 (green). In the 8-bit runs, 3, 1 is three of index 1;
  // 0, 0 ends the row; 0, 3 brings three literal indices 2, 1, 2 and a padding byte; 0, 1 ends the
  // picture. A 4-bit run of 4, 0x12 alternates the two indices: 1, 2, 1, 2.
  const Case cases[] = {
      {"24 bits, bottom row first, rows padded to four bytes",
       Bmp_File({2, 2, 24, 0, {}, {}, {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0}}), 2, 2,
       join({red, green, blue, white})},
      {"32 bits with bit fields and alpha, top row first",
       Bmp_File({2, -1, 32, 3, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0, 0, 0xFF, 0x80, 0, 0xFF, 0, 0}}), 2, 1,
       {0xFF, 0, 0, 0x80, 0, 0xFF, 0, 0}},
      {"1 bit a pixel through the colour table",
       Bmp_File({3, 1, 1, 0, Table({{0, 0, 0}, {0xFF, 0xFF, 0xFF}}, 2), {}, {0xA0, 0, 0, 0}}), 3, 1,
       join({white, black, white})},
      {"4 bits a pixel", Bmp_File({2, 1, 4, 0, rgw, {}, {0x12, 0, 0, 0}}), 2, 1, join({red, blue})},
      {"16 bits, 5-5-5 by default", Bmp_File({2, 1, 16, 0, {}, {}, {0x00, 0x7C, 0xE0, 0x03}}), 2, 1,
       join({red, green})},
      {"8-bit runs: a run, end of line, literal indices, end of picture",
       Bmp_File({3, 2, 8, 1, rgw, {}, {3, 1, 0, 0, 0, 3, 2, 1, 2, 0, 0, 1}}), 3, 2,
       join({blue, red, blue, red, red, red})},
      {"4-bit runs", Bmp_File({4, 1, 4, 2, rgw, {}, {4, 0x12, 0, 1}}), 4, 1, join({red, blue, red, blue})},
  };
  for (const Case& c : cases) Expect_Decodes(c);

  // The 12-byte core header of the oldest files: 16-bit sizes, 3-byte colours.
  Byte_Writer core;
  // The pixels start at 14 + 12 + 6 = 32, after the file header, core header and two-colour table;
  // one padded row of 4 bytes makes the file 36 long.
  core.text("BM").u32(36).u32(0).u32(32).u32(12).u16(1).u16(1).u16(1).u16(1);
  // The length is passed because the table starts with zero bytes. The row's first byte is 0x80,
  // whose top bit picks index 1, white.
  core.raw("\0\0\0\xFF\xFF\xFF", 6).u32(0x80);
  Expect_Decodes({"core header", core.str(), 1, 1, white});
}

// An LZW RGB TIFF of 2 x 2 pixels of `bits` a sample, written by libtiff.
std::string Tiff_Rgb(const testkit::Temp_Dir& dir, int bits, const std::vector<uint8_t>& pixels) {
  // The sample size is in the name so that the 8-bit and 16-bit files of one test do not overwrite
  // each other in the shared directory.
  const std::string path = (dir.path() / ("rgb" + std::to_string(bits) + ".tif")).string();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  // An empty string stands for failure; callers assert that it is not empty before they decode.
  if (tif == nullptr) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  // There are two rows, so half the bytes make one: 6 for 8-bit samples, 12 for 16-bit ones.
  const std::size_t row = pixels.size() / 2;
  // TIFFWriteScanline takes a non-const buffer, hence the copy.
  std::vector<uint8_t> bytes = pixels;
  for (uint32_t y = 0; y < 2; ++y)
    if (TIFFWriteScanline(tif, bytes.data() + y * row, y, 0) != 1) return {};
  // Closing writes out the directory, so it has to come before the file is read back.
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

TEST(Picture_Tiff, DecodesThroughLibtiff) {
  testkit::Temp_Dir dir;
  const std::string file = Tiff_Rgb(dir, 8, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0x10, 0x20, 0x30});
  ASSERT_FALSE(file.empty());
  Expect_Decodes({"LZW RGB", file, 2, 2,
                  {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0x10, 0x20, 0x30, 0xFF}});
}

// The colour is 8 bits a sample; the answer says how many the file held,
// so that a caller tells the user when samples were cut.
TEST(Picture_Tiff, SaysTheBitsOfItsSamples) {
  testkit::Temp_Dir dir;
  // Twelve samples of two bytes each, for 2 x 2 pixels of RGB. Their values are not checked, only
  // the reported sample size.
  std::vector<uint8_t> wide;
  for (int i = 0; i < 12; ++i) wide.insert(wide.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(0x10 * i)});
  for (const auto& [bits, file] : {std::pair{8, Tiff_Rgb(dir, 8, std::vector<uint8_t>(12, 0x80))},
                                   std::pair{16, Tiff_Rgb(dir, 16, wide)}}) {
    SCOPED_TRACE(bits);
    ASSERT_FALSE(file.empty());
    const auto* b = reinterpret_cast<const uint8_t*>(file.data());
    Picture size, picture;
    std::string why;
    ASSERT_TRUE(Picture_Read_Size(b, file.size(), &size, &why)) << why;
    ASSERT_TRUE(Picture_Decode(b, file.size(), &picture, &why)) << why;
    // Both calls must give the file's own sample size, 16 for the second file, even though the
    // decoded rgba holds 8 bits a sample.
    EXPECT_EQ(size.bits, bits);
    EXPECT_EQ(picture.bits, bits);
  }
}

// A PNG chunk with its CRC, for headers libpng's writer would not make.
std::string Png_Chunk(const char* type, const Bytes& data) {
  // The checksum covers the type and the data but not the length, so those two are joined first.
  std::string body = std::string(type, 4) + std::string(data.begin(), data.end());
  uint32_t crc = 0xFFFFFFFF;
  for (const char ch : body) {
    // The cast stops a char of 0x80 or more from being sign-extended into the upper bits of the
    // checksum.
    crc ^= static_cast<uint8_t>(ch);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  Byte_Writer w(testkit::Order::Big);
  // The length counts the data alone, and the CRC is stored inverted, as PNG requires.
  w.u32(static_cast<uint32_t>(data.size())).text(body).u32(~crc);
  return w.str();
}

TEST(Picture_Damaged, FailsWithAReasonAndNeverCrashes) {
  const std::string png = Png(2, 1, 6, 8, {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0x80});
  // The signature takes 8 bytes and the IHDR chunk 4 + 4 + 13 + 4 = 25, so the original resumes at
  // 33. 0x1388 is 5000. The new chunk's checksum is right, so the refusal must come from the size.
  const std::string huge_png = png.substr(0, 8) +
                               Png_Chunk("IHDR", {0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88, 8, 6, 0, 0, 0}) +
                               png.substr(33);
  std::string bad_crc = png;
  // Offset 29 is the first checksum byte of IHDR: 8 + 4 + 4 + 13.
  bad_crc[29] ^= 1;
  const std::string gif = testkit::Gif_Bytes({2, 2, {0, 0, 0, 0xFF, 0xFF, 0xFF}, 0, 0, 2, 2, {0, 1, 1, 0}});
  std::string huge_gif = gif;
  // Bytes 6 to 9 hold the screen's width and height, two bytes each.
  huge_gif[6] = huge_gif[7] = huge_gif[8] = huge_gif[9] = '\xFF';
  // Keeps the 13 bytes of signature and screen descriptor and the 6 of the two-colour palette,
  // then adds the trailer. The screen size still reads, but there is nothing to decode.
  const std::string no_image = gif.substr(0, 13 + 6) + ";";
  const Bmp plain{2, 2, 24, 0, {}, {}, Bytes(16, 0)};
  // Overwrites four bytes, low byte first, in a fresh copy of the plain file. The offsets used are
  // 10 for the start of the pixels, 14 header size, 18 width, 22 height and 28 bits a pixel; the
  // last is a two-byte field, so that write also puts zeros over the start of the compression
  // field, which is zero already.
  auto bmp_with = [&](std::size_t at, uint32_t value) {
    std::string f = Bmp_File(plain);
    for (int k = 0; k < 4; ++k) f[at + k] = static_cast<char>(value >> (8 * k));
    return f;
  };
  const struct {
    const char* why;
    std::string file;
    bool size_reads;  // the header alone is sound
  } cases[] = {
      {"PNG cut inside its pixels", png.substr(0, png.size() - 20), true},
      {"PNG header with a bad checksum", bad_crc, false},
      {"PNG of 5000 x 5000 pixels in a hundred bytes", huge_png, false},
      {"GIF cut inside its pixels", gif.substr(0, gif.size() - 6), true},
      {"GIF screen of 65535 x 65535 in a few bytes", huge_gif, false},
      {"GIF without an image", no_image, true},
      {"BMP pixels past the end", bmp_with(10, 4000), false},
      {"BMP width of two billion", bmp_with(18, 0x7FFFFFFF), false},
      {"BMP height of minus two billion", bmp_with(22, 0x80000000), false},
      {"BMP of 7 bits a pixel", bmp_with(28, 7), false},
      {"BMP with an unknown header size", bmp_with(14, 41), false},
      {"BMP rows cut short", Bmp_File(plain).substr(0, 14 + 40 + 10), true},
      {"BMP runs that end before the picture", Bmp_File({3, 2, 8, 1, Table({}, 2), {}, {3, 1}}), true},
      {"TIFF with a directory past the end", std::string("II*\0\xFF\xFF\0\0", 8), false},
      {"not a picture", "JUNKJUNKJUNK", false},
      {"nothing at all", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto* b = reinterpret_cast<const uint8_t*>(c.file.data());
    Picture picture;
    std::string why;
    EXPECT_EQ(Picture_Read_Size(b, c.file.size(), &picture, &why), c.size_reads) << why;
    // Cleared so that the reason checked below comes from the decoder and not from a failed size
    // read.
    why.clear();
    EXPECT_FALSE(Picture_Decode(b, c.file.size(), &picture, &why));
    EXPECT_FALSE(why.empty());
    // The same Picture went through the size read, which may have set its width, so a failed
    // decode must reset it as well as leave no pixels.
    EXPECT_EQ(picture.width, 0u);
    EXPECT_TRUE(picture.rgba.empty());
  }
}

TEST(Picture_Size, LargePicturesNeedAFileThatCouldHoldThem) {
  // 4097 x 4096 is 4096 pixels over 2^24, so there the file counts: 10 bytes are refused and 2^21
  // allowed. 65536 x 1 has few pixels but is refused for its side, and a zero side is refused too.
  const struct {
    uint64_t width, height, file, ratio;
    bool allowed;
  } cases[] = {
      {1, 1, 0, 1, true},          {4096, 4096, 10, 1, true},  // 2^24 pixels: always
      {4097, 4096, 10, 8, false},  {4097, 4096, 1 << 21, 8, true},
      {65535, 65535, 1u << 31, 8256, false},  // past 2^28 pixels whatever the file
      {0, 5, 100, 8, false},       {65536, 1, 1 << 20, 8, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Picture_Pixels_Allowed(c.width, c.height, c.file, c.ratio), c.allowed)
        << c.width << " x " << c.height << " from " << c.file;
}

}  // namespace
