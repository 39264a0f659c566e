// The vendor codes: SPI Huffman and Lempel-Ziv, the ISAC, SIENET and PMSCT
// delta codes and the lossless-RICE pyramid, from byte fixtures, and their
// readers over memory streams of elements.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/dicom/codecs.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"

namespace {

using Codec_Vendor_Bytes = std::vector<uint8_t>;

// Bits written most significant first.
class Bit_Writer {
 public:
  // Appends the low n bits of v. A fresh zero byte is pushed whenever count_ is a multiple of 8,
  // so unused bits at the end stay 0: put(5, 3) on an empty writer gives the single byte 0xA0.
  Bit_Writer& put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (count_ % 8 == 0) bytes_.push_back(0);
      if ((v >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (count_ % 8));
      ++count_;
    }
    return *this;
  }
  Codec_Vendor_Bytes bytes() const { return bytes_; }

 private:
  Codec_Vendor_Bytes bytes_;
  int count_ = 0;
};

// A memory-stream record of `columns` × `rows` whose elements start at 0.
struct Stream_Record {
  Codec_Vendor_Bytes stream;
  Kest_Image image{};
  Stream_Record(Codec_Vendor_Bytes s, int columns, int rows) : stream(std::move(s)) {
    image.source = Image_Source_Stream;
    // input points into stream's own buffer, so stream must not be resized or replaced while the
    // record is in use.
    image.input = reinterpret_cast<char*>(stream.data());
    image.file_size = static_cast<uint32_t>(stream.size());
    image.res_x = static_cast<uint16_t>(columns);
    image.res_y = static_cast<uint16_t>(rows);
    image.res_z = image.res_t = 1;
    image.g2.pix_store = 16;
  }
  // image starts zeroed, so a record that was never read frees a null pointer here.
  ~Stream_Record() { std::free(image.data); }
  const uint16_t* pixels() const { return static_cast<const uint16_t*>(image.data); }
};

// An implicit little-endian element.
void Element(testkit::Byte_Writer& w, uint16_t g, uint16_t e, const Codec_Vendor_Bytes& value) {
  // The 32-bit length follows the tag directly, with no VR between them, and an odd value is not
  // padded.
  w.u16(g).u16(e).u32(static_cast<uint32_t>(value.size())).raw(value.data(), value.size());
}

TEST(CodecSpi, HuffmanTableEscapesAndFifteenBitSums) {
  // Entry 0: "1" adds 16384; entry 1: "01" adds 5. 16384 + 16384 + 5 = 0x8005 is stored as 5.
  const uint16_t table[] = {16384, 1, 1, 5, 2, 1};
  uint16_t out[3] = {};
  const Codec_Vendor_Bytes bits = {0xD0, 0x00};
  // 0xD0 is 1101 0000, read as "1", "1", "01". The running sum keeps 15 bits, so 32768 is stored
  // as 0 and the last code brings it to 5.
  EXPECT_EQ(SPI_Huffman_Decode(bits.data(), bits.size(), table, 2, out, 3), 3u);
  EXPECT_EQ(out[0], 16384);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 5);
  // No table: 17-bit escapes, bit 13 the sign: +5, then -2.
  Bit_Writer w;
  // The two escapes take 34 bits, and 6 zero bits complete the fifth byte. The second value is the
  // running sum, 5 - 2 = 3.
  w.put(5, 17).put(0x2000 | 2, 17).put(0, 6);
  const Codec_Vendor_Bytes esc = w.bytes();
  uint16_t two[2] = {};
  EXPECT_EQ(SPI_Huffman_Decode(esc.data(), esc.size(), nullptr, 0, two, 2), 2u);
  EXPECT_EQ(two[0], 5);
  EXPECT_EQ(two[1], 3);
  // Data that end early stop the decoding inside the bytes given.
  uint16_t many[100] = {};
  // Three bytes hold one whole 17-bit escape, so the count has to fall short of the 100 values
  // asked for.
  EXPECT_LT(SPI_Huffman_Decode(esc.data(), 3, nullptr, 0, many, 100), 100u);
}

TEST(CodecSpi, ReaderGathersGroupChainFromStream) {
  // Decoded order D0 00 is stored as the word 00 D0.
  testkit::Byte_Writer w;
  Element(w, 0x7F00, 0x0000, {4, 0, 0, 0});
  // The code bytes are split over two elements of the group, and each 16-bit word is swapped
  // before decoding. The result is the bit string of the table test above, so the third pixel is
  // again 5.
  Element(w, 0x7F00, 0x0010, {0x00, 0xD0});
  Element(w, 0x7F00, 0x0011, {0x00, 0x00});
  Stream_Record r(w.bytes(), 3, 1);
  uint16_t table[] = {16384, 1, 1, 5, 2, 1};
  Storage_SPI storage{{0, 0, 0}, 2, table};
  r.image.g2.storage = &storage;
  ASSERT_EQ(SPI_Read_Image(nullptr, &r.image), 1);
  EXPECT_EQ(r.pixels()[2], 5);
  // The copy must have a Huffman table of its own, because the original's is a local array.
  // SPI_Free_Header takes a record, so holder carries the copy to it.
  Storage_SPI* copy = SPI_Copy_Header(nullptr, &r.image);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->nb_huffman, 2);
  EXPECT_NE(copy->Huffman, table);
  Kest_Image holder{};
  holder.g2.storage = copy;
  SPI_Free_Header(nullptr, &holder);
  r.image.g2.storage = nullptr;
}

// Stores each word low byte first, whatever the machine's own order: 0x8002 becomes 02 80.
Codec_Vendor_Bytes Words(std::initializer_list<uint16_t> w) {
  Codec_Vendor_Bytes b;
  for (uint16_t v : w) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  return b;
}

TEST(CodecSpi, LempelZivDictionaryAndPrediction) {
  testkit::Capture_Sink sink;
  // 5, 7, entry 0 ("5 7"), entry 2 being defined ("5 7" + 5): 5 7 5 7 5 7 5.
  const Codec_Vendor_Bytes words = Words({5, 7, 0x8000, 0x8002});
  uint16_t out[7] = {};
  // Each new symbol defines an entry: the previous string plus the first value of the current one.
  // So entry 0 is "5 7", entry 1 is "7 5", and 0x8002 names entry 2 while it is still being built.
  // The decoded values are differences, summed along the row: 5, 12, 17, 24 and so on.
  ASSERT_EQ(SPI_LZ_Decode(words.data(), words.size(), 7, 1, out), 1);
  const uint16_t expected[7] = {5, 12, 17, 24, 29, 36, 41};
  EXPECT_EQ(0, std::memcmp(out, expected, sizeof out));
  // Literal sign: 0x4000 is -16384, 0x3FFF is 16383.
  uint16_t one = 0;
  const Codec_Vendor_Bytes neg = Words({0x4000});
  ASSERT_EQ(SPI_LZ_Decode(neg.data(), neg.size(), 1, 1, &one), 1);
  EXPECT_EQ(one, static_cast<uint16_t>(-16384));
  const Codec_Vendor_Bytes pos = Words({0x3FFF});
  ASSERT_EQ(SPI_LZ_Decode(pos.data(), pos.size(), 1, 1, &one), 1);
  EXPECT_EQ(one, 16383);
  // Planar prediction: left + up - up-left.
  uint16_t sq[4] = {};
  const Codec_Vendor_Bytes four = Words({10, 1, 2, 3});
  // The last pixel is checked against the decoder's own neighbours, so this check does not fix how
  // the first pixel of a row is predicted.
  ASSERT_EQ(SPI_LZ_Decode(four.data(), four.size(), 2, 2, sq), 1);
  EXPECT_EQ(sq[3], static_cast<uint16_t>(sq[2] + sq[1] - sq[0] + 3));
  // One symbol short fails; a reference after a reset or beyond the dictionary is refused.
  uint16_t eight[8] = {};
  EXPECT_EQ(SPI_LZ_Decode(words.data(), words.size(), 8, 1, eight), 0);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "reading compressed data"));
  // 0xFFFF empties the dictionary, so 0x8000 no longer stands for "5 7".
  const Codec_Vendor_Bytes reset = Words({5, 7, 0xFFFF, 0x8000});
  EXPECT_EQ(SPI_LZ_Decode(reset.data(), reset.size(), 4, 1, eight), 0);
  // After 5 and 7 entry 0 is complete and entry 1 is the next to be built; index 5 lies past both.
  const Codec_Vendor_Bytes beyond = Words({5, 7, 0x8005});
  EXPECT_EQ(SPI_LZ_Decode(beyond.data(), beyond.size(), 4, 1, eight), 0);
}

TEST(CodecDelta, IsacCodes) {
  testkit::Capture_Sink sink;
  // Traced by case: F8 00 sets the running value to -2048 without writing it, and 01 makes it
  // -2047. 05 writes 5, C0 and E0 00 are runs of length 0 that write nothing, and 7F is -1, giving
  // 4. 81 00 writes 0x100 and C3 repeats it three times.
  struct Case {
    Codec_Vendor_Bytes in;
    std::vector<int16_t> expected;
    const char* why;
  } cases[] = {
      {{0xF8, 0x00, 0x01}, {-2047}, "absolute without pixel, then a difference"},
      {{0x05, 0xC0, 0xE0, 0x00, 0x7F}, {5, 4}, "empty runs"},
      {{0xF0, 0x80, 0x00}, {0x7FFF}, "0x8000 is written as 0x7FFF"},
      {{0x81, 0x00, 0xC3}, {0x100, 0x100, 0x100, 0x100}, "absolute then a short run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<int16_t> out(c.expected.size(), 0);
    EXPECT_EQ(ISAC_Decode(c.in.data(), c.in.size(), static_cast<uint32_t>(out.size()), 4, out.data()),
              c.expected.size());
    EXPECT_EQ(out, c.expected);
  }
  std::vector<int16_t> run(300, 0);
  const Codec_Vendor_Bytes e1 = {0x02, 0xE1, 0x00};
  // 02 writes one pixel and E1 00 repeats it 256 times, 257 in all. The data then end 43 pixels
  // early, and the message gives the place in rows of 100: 257 = 2 * 100 + 57.
  EXPECT_EQ(ISAC_Decode(e1.data(), e1.size(), 300, 100, run.data()), 257u);
  EXPECT_EQ(run[256], 2);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "Reach end of data while uncompressing ISAC (x:57, y:2)"));
}

TEST(CodecDelta, SienetAndPmsctGrey) {
  int16_t s[2] = {};
  const Codec_Vendor_Bytes sienet = {0xB1, 0x23, 0xFF};
  // B1 23 sets the value to its low 12 bits, 0x123, and FF is a difference of -1.
  EXPECT_EQ(SIENET_Decode(sienet.data(), sienet.size(), 2, s), 2u);
  EXPECT_EQ(s[0], 0x123);
  EXPECT_EQ(s[1], 0x122);

  uint16_t g[5] = {};
  const Codec_Vendor_Bytes grey = {0xA5, 0x02, 0x07, 0x5A, 0x34, 0x12, 0x01};
  // A5 starts a run whose count byte is one less than its length: 02 adds 7 three times. 5A is
  // followed by an absolute value, low byte first, and 01 adds 1 to it.
  EXPECT_EQ(PMSCT_Grey_Decode(grey.data(), grey.size(), 5, g), 5u);
  const uint16_t expected[5] = {7, 14, 21, 0x1234, 0x1235};
  EXPECT_EQ(0, std::memcmp(g, expected, sizeof g));
  // A run longer than the image stops at its end.
  uint16_t two[2] = {};
  const Codec_Vendor_Bytes long_run = {0xA5, 0xFF, 0x01};
  EXPECT_EQ(PMSCT_Grey_Decode(long_run.data(), long_run.size(), 2, two), 2u);
}

TEST(CodecDelta, PmsctColourModesAndRuns) {
  const Codec_Vendor_Bytes in = {0x10, 0x81, 0x20, 0x30, 0x40, 0x83, 0x02, 0x81, 0xFA, 0x0A};
  uint8_t out[6 * 3 + 3] = {};
  // 10 is a grey step written to all three channels. 81 switches to colour triples, 83 02 repeats
  // the last triple twice, and the second 81 returns to grey. There FA gives 250, and 0A makes
  // 260, which wraps to 4 in 8 bits.
  EXPECT_EQ(PMSCT_Colour_Decode(in.data(), in.size(), 6, out, false), 18u);
  const uint8_t expected[18] = {16, 16, 16, 32, 48, 64, 32, 48, 64, 32, 48, 64, 250, 250, 250, 4, 4, 4};
  EXPECT_EQ(0, std::memcmp(out, expected, 18));
  // Y Cb Cr (128, 128, 128) is mid grey.
  const Codec_Vendor_Bytes ycc = {0x81, 128, 128, 128};
  uint8_t rgb[3] = {};
  EXPECT_EQ(PMSCT_Colour_Decode(ycc.data(), ycc.size(), 1, rgb, true), 3u);
  EXPECT_EQ(rgb[0], 128);
  EXPECT_EQ(rgb[2], 128);
}

TEST(CodecDelta, PmsctReaderPicksGreyForAShortName) {
  testkit::Byte_Writer w;
  Element(w, 0x07A1, 0x0000, {4, 0, 0, 0});
  Element(w, 0x07A1, 0x1011, {'P', 'M', 'S', 'C', 'T', ' '});
  Element(w, 0x07A1, 0x100A, {0x05, 0x01});
  Element(w, 0x07A1, 0x1012, {0, 0});
  Stream_Record r(w.bytes(), 2, 1);
  // The grey code sums the bytes 05 and 01 into the 16-bit pixels 5 and 6.
  ASSERT_EQ(PMSCT_RLE1_Read_Image(nullptr, &r.image), 1);
  EXPECT_EQ(r.pixels()[0], 5);
  EXPECT_EQ(r.pixels()[1], 6);
}

TEST(CodecRice, MappingAndTopLevel) {
  EXPECT_EQ(RICE_Map(100, 0), 100);
  EXPECT_EQ(RICE_Map(100, 1), 99);
  EXPECT_EQ(RICE_Map(100, 2), 101);
  // Odd codes step down and even codes step up until the nearer bound is reached. Around 100 that
  // uses the codes up to 200, so 250 stands for the value itself; near the top the count runs down
  // from 0xFFFF instead.
  EXPECT_EQ(RICE_Map(100, 250), 250);
  EXPECT_EQ(RICE_Map(0xFFF0, 40), 0xFFFF - 40);
  struct Case {
    Codec_Vendor_Bytes in;
    uint16_t value;
  } cases[] = {{{0x7B, 0x20, 0, 0}, 1970}, {{0xFF, 0xF1, 0x23, 0x40}, 0x1234}};
  for (const Case& c : cases) {
    bool damaged = true;
    // The top value takes 12 bits: 7B2 is 1970. FFF is an escape, followed by the value in 16
    // bits, 1234. damaged starts as true so that the decoder has to clear it.
    uint16_t* v = RICE_Decode(nullptr, c.in.data(), c.in.size(), 1, 1, &damaged);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0], c.value);
    EXPECT_FALSE(damaged);
    std::free(v);
  }
}

TEST(CodecRice, ThreeByThreePyramid) {
  testkit::Capture_Sink sink;
  Bit_Writer w;
  w.put(100, 12);                                  // 1 × 1
  // Each level codes as many remainders as it has pixels: 1 + 3 = 4 here, then 4 + 5 = 9 for the 3
  // × 3 level.
  w.put(2, 2).put(15, 4);                          // 2 × 2: remainder, a zero block of 3
  w.put(1, 2).put(2, 2).put(3, 2).put(0, 2);       // 3 × 3: 4 remainders
  w.put(15, 4);                                    // a zero block of 5
  w.put(0, 2);
  const Codec_Vendor_Bytes in = w.bytes();
  bool damaged = true;
  uint16_t* v = RICE_Decode(nullptr, in.data(), in.size(), 3, 3, &damaged);
  ASSERT_NE(v, nullptr);
  const uint16_t expected[9] = {100, 100, 100, 100, 101, 102, 100, 103, 102};
  EXPECT_EQ(0, std::memcmp(v, expected, sizeof expected));
  EXPECT_FALSE(damaged);
  std::free(v);
  // Cut short: zeros beyond the end, reported as damaged, never a hang.
  v = RICE_Decode(nullptr, in.data(), 1, 64, 64, &damaged);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(damaged);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "Image may be damaged"));
  std::free(v);
}

TEST(CodecRice, ReaderGathersGroup07A1) {
  testkit::Byte_Writer w;
  Element(w, 0x07A1, 0x0000, {4, 0, 0, 0});
  // This element must stay out of the code bytes: 01 02 in front would make the top value 0x010,
  // or 16. The two 100A values are joined to give 7B 20 00 00.
  Element(w, 0x07A1, 0x0010, {1, 2});
  Element(w, 0x07A1, 0x100A, {0x7B, 0x20});
  Element(w, 0x07A1, 0x100A, {0x00, 0x00});
  Element(w, 0x07A1, 0x1012, {0, 0});
  Stream_Record r(w.bytes(), 1, 1);
  ASSERT_EQ(RICE_Read_Image(nullptr, &r.image), 1);
  EXPECT_EQ(r.pixels()[0], 1970);
}

}  // namespace
