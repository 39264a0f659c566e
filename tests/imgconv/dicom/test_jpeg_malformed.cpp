// Damaged lossless JPEG streams through both decoders that take them: the
// DICOM lossless decoder (messages through Error_Fct) and the fallback
// decoder (messages through its callbacks). Each stream is a good one with
// one fault put in; each decoder must come back without reading outside the
// stream and say what it met in its own words.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/dicom/codecs.h"
#include "support/utilcore/pixel_memory.h"
#include "imgconv/dicom/jpeg_decoder.h"
#include "tests/imgconv/dicom/jpeg_messages.h"
#include "tests/imgconv/dicom/ljpeg_encoder.h"
#include "tests/testkit/capture_sink.h"

namespace {

using Jpeg_Malformed_Bytes = std::vector<uint8_t>;

Jpeg_Malformed_Bytes Good_Stream() {
  const int w = 24, h = 16;
  std::vector<uint16_t> samples(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) samples[static_cast<std::size_t>(y) * w + x] = static_cast<uint16_t>((x * 97 + y * 31) & 0xFFF);
  testkit::Ljpeg_Params p;
  p.precision = 12;
  return testkit::Ljpeg_Encode(samples, w, h, p);
}

// The same picture with a restart interval of one row.
Jpeg_Malformed_Bytes Restart_Stream() {
  const int w = 24, h = 16;
  std::vector<uint16_t> samples(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>((i * 53) & 0xFFF);
  testkit::Ljpeg_Params p;
  p.precision = 12;
  p.restart = w;
  return testkit::Ljpeg_Encode(samples, w, h, p);
}

// Position of the marker 0xFF `code` (its 0xFF byte); npos when absent.
std::size_t Jpeg_Malformed_Find_Marker(const Jpeg_Malformed_Bytes& b, uint8_t code) {
  for (std::size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == code) return i;
  return std::string::npos;
}

// The stream in a buffer of its own exact size, so a read past it shows
// under the address sanitizer.
struct Exact {
  explicit Exact(const Jpeg_Malformed_Bytes& b) : data(static_cast<uint8_t*>(std::malloc(b.size() ? b.size() : 1))), size(b.size()) {
    if (!b.empty()) std::copy(b.begin(), b.end(), data);
  }
  ~Exact() { std::free(data); }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  uint8_t* data;
  std::size_t size;
};

struct Jpeg_Malformed_Case {
  const char* name;
  std::function<void(Jpeg_Malformed_Bytes&)> damage;
  bool codec_decodes;             // the DICOM lossless decoder answers an image
  const char* codec_says;         // in one of its messages (NULL: nothing in particular)
  bool decoder_decodes;           // the fallback decoder answers an image
  const char* decoder_says;       // in one of its messages
};

const std::vector<Jpeg_Malformed_Case>& Cases() {
  static const std::vector<Jpeg_Malformed_Case> cases = {
      {"segment cut inside the frame header",
       [](Jpeg_Malformed_Bytes& b) { b.resize(Jpeg_Malformed_Find_Marker(b, 0xC3) + 6); },
       false, "reading Start Of Frame", false, "Bad segment length"},
      {"Huffman table segment longer than the stream",
       [](Jpeg_Malformed_Bytes& b) {
         const std::size_t at = Jpeg_Malformed_Find_Marker(b, 0xC4);
         b[at + 2] = 0x7F;
         b[at + 3] = 0xFF;
       },
       false, "reading Huffman table Specs.", false, "Bad segment length"},
      {"Huffman table with more codes than its lengths allow",
       [](Jpeg_Malformed_Bytes& b) {
         // Three codes of one bit, the same number of values in all.
         const std::size_t counts = Jpeg_Malformed_Find_Marker(b, 0xC4) + 5;
         int total = 0;
         for (int l = 0; l < 16; ++l) total += b[counts + l];
         ASSERT_GE(total, 3);
         for (int l = 0; l < 16; ++l) b[counts + l] = 0;
         b[counts] = 3;
         b[counts + 1] = static_cast<uint8_t>(total - 3);
       },
       false, "reading Huffman table Specs.", false, "has more codes than its lengths allow"},
      {"restart marker in the middle of a scan without restart interval",
       [](Jpeg_Malformed_Bytes& b) {
         const std::size_t sos = Jpeg_Malformed_Find_Marker(b, 0xDA);
         const std::size_t data = sos + 2 + (static_cast<std::size_t>(b[sos + 2]) << 8 | b[sos + 3]);
         std::size_t mid = data + (b.size() - data) / 2;
         while (b[mid] == 0xFF || b[mid - 1] == 0xFF) ++mid;
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(mid), {0xFF, 0xD0});
       },
       true, "Unexpected \"RST0\" marker in JPEG stream!", true, "Unanticipated marker detected. ff d0"},
      {"stream cut inside the entropy-coded data",
       [](Jpeg_Malformed_Bytes& b) {
         const std::size_t sos = Jpeg_Malformed_Find_Marker(b, 0xDA);
         b.resize(sos + (b.size() - sos) / 2);
       },
       true, "End of data while reading JPEG stream", true, "Unanticipated end of the stream."},
      // Where the two decoders' rules differ.
      {"restart interval ending inside a line, no restart markers",
       [](Jpeg_Malformed_Bytes& b) {
         const std::size_t sos = Jpeg_Malformed_Find_Marker(b, 0xDA);
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(sos), {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x07});
       },
       false, "restart interval of 7 MCUs is not a whole number of rows of 24", true,
       "Attempt to resync at end of file,"},
      {"restart markers numbered out of turn",
       [](Jpeg_Malformed_Bytes& b) {
         b = Restart_Stream();
         for (std::size_t i = Jpeg_Malformed_Find_Marker(b, 0xDA); i + 1 < b.size(); ++i)
           if (b[i] == 0xFF && b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7) b[i + 1] = 0xD5;
       },
       true, "Bad Restart Interval count!", true, "Bad resync counter. No search done."},
      {"scan naming the missing DC table 1",
       [](Jpeg_Malformed_Bytes& b) { b[Jpeg_Malformed_Find_Marker(b, 0xDA) + 6] = 0x10; },
       true, "GE GEMS Predictor bug detected", true, "GE JPEG bug detected."},
      // The DICOM decoder takes that code (some encoders use it) only in a
      // scan that then ends with its data; here the samples after it are
      // read from the wrong bits and the data goes on after the last one.
      {"all-ones bits inside the data (the code after the longest length's last)",
       [](Jpeg_Malformed_Bytes& b) {
         const std::size_t sos = Jpeg_Malformed_Find_Marker(b, 0xDA);
         const std::size_t mid = sos + (b.size() - sos) / 2;
         const Jpeg_Malformed_Bytes ones = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(mid - (b[mid - 1] == 0xFF ? 1 : 0)), ones.begin(), ones.end());
       },
       false, "Huffman code past the last of its table", false, "Huffman read error"},
      // One code of one bit in the table ("0", category 1), every zero
      // difference coded "1": the reading is whole, but a damaged code could
      // read so too.
      {"a scan whose zero differences all take the all-ones code",
       [](Jpeg_Malformed_Bytes& b) {
         b = {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B, 0x08, 0x00, 0x02, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00,
              0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
              0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00,
              0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xD9};
       },
       true, "Huffman code past the last of its table read as a zero difference", false, "Huffman read error"},
      // One code of two bits in the table ("00", category 0): after four
      // samples the data holds "11", which neither the table nor its
      // all-ones extension ("01") has.
      {"a code its table does not hold",
       [](Jpeg_Malformed_Bytes& b) {
         b = {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B, 0x08, 0x00, 0x02, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00,
              0xFF, 0xC4, 0x00, 0x14, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00,
              0x00, 0xFF, 0x00, 0xFF, 0xD9};
       },
       false, "Huffman code 0x3 of 2 bits is not in its table", false, "Huffman read error"},
      {"coded bytes after the last sample",
       [](Jpeg_Malformed_Bytes& b) { b.insert(b.end() - 2, {0x5A, 0x3C, 0x96}); },
       true, "3 bytes of coded data after the last sample, before marker 0xd9", true,
       "3 bytes of data after the last sample, before marker ff d9."},
  };
  return cases;
}

TEST(JpegMalformed, BothDecodersComeBackWithTheirOwnMessage) {
  for (const Jpeg_Malformed_Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Jpeg_Malformed_Bytes b = Good_Stream();
    c.damage(b);
    const Exact in(b);
    {
      testkit::Capture_Sink sink;
      int w = 0, h = 0, comps = 0, bytes = 0;
      uint8_t* out = JPEG_Lossless_Image(in.data, static_cast<uint32_t>(in.size), &w, &h, &comps, &bytes);
      EXPECT_EQ(out != nullptr, c.codec_decodes);
      bool said = c.codec_says == nullptr;
      for (const testkit::Message& m : sink.messages())
        said = said || (c.codec_says != nullptr && m.text.find(c.codec_says) != std::string::npos);
      EXPECT_TRUE(said) << "DICOM lossless decoder did not say: " << c.codec_says;
      Pixel_Free(out);
    }
    {
      testkit::Jpeg_Messages capture;
      int w = 0, h = 0, comps = 0, bytes = 0;
      uint8_t* out = Jpeg_Decode_Memory(in.data, static_cast<int>(in.size), &w, &h, &comps, &bytes, 0);
      EXPECT_EQ(out != nullptr, c.decoder_decodes);
      EXPECT_TRUE(testkit::Said(capture.lines(), c.decoder_says)) << "fallback decoder did not say: " << c.decoder_says;
      std::free(out);
    }
  }
}

}  // namespace

namespace {

// A one-component frame whose component claims sampling factors above 1:
// its scan is non-interleaved, so one sample is one data unit, read in
// raster order (T.81 A.2.2) by both decoders alike.
TEST(JpegMalformed, OneComponentWithSamplingFactorsIsReadInRasterOrder) {
  const int w = 24, h = 9;
  std::vector<uint16_t> samples(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>((i * 29 + i / 7) & 0xFF);
  testkit::Ljpeg_Params p;
  p.precision = 8;
  p.restart = w;
  Jpeg_Malformed_Bytes b = testkit::Ljpeg_Encode(samples, w, h, p);
  b[Jpeg_Malformed_Find_Marker(b, 0xC3) + 11] = 0x42;  // H = 4, V = 2
  const Exact in(b);
  testkit::Capture_Sink sink;
  int cw = 0, ch = 0, comps = 0, bytes = 0;
  uint8_t* codec = JPEG_Lossless_Image(in.data, static_cast<uint32_t>(in.size), &cw, &ch, &comps, &bytes);
  ASSERT_NE(codec, nullptr);
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), codec));
  Pixel_Free(codec);
  testkit::Jpeg_Messages capture;
  uint8_t* own = Jpeg_Decode_Memory(in.data, static_cast<int>(in.size), &cw, &ch, &comps, &bytes, 0);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), own));
  std::free(own);
}

}  // namespace
