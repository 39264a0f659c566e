// JPEG and JPEG 2000 marker analysis: kind codes and record fields of
// lossless, DCT and JPEG 2000 streams (pydicom samples and encoder
// fixtures), comments, skipped segments and missing markers.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/dicom/codecs.h"
#include "support/utilcore/trace_scope.h"
#include "tests/imgconv/dicom/codec_samples.h"
#include "tests/imgconv/dicom/ljpeg_encoder.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"

namespace {

using Codec_Jpeg_Markers_Bytes = std::vector<uint8_t>;

// The kind code returned by one analysis and the record it filled. The record is plain data with
// no cleanup of its own, so a caller whose stream carries a comment frees `g1.image_comment`.
struct Analysed {
  uint8_t kind;
  Kest_Image image;
};

Analysed Analyse(const Codec_Jpeg_Markers_Bytes& b) {
  // The record starts value-initialised, so a comment pointer the analysis leaves alone can still
  // go to `std::free`.
  Analysed a{0, Kest_Image{}};
  a.kind = JPEG_Analyse_Header(b.data(), static_cast<uint32_t>(b.size()), &a.image);
  return a;
}

// Encodes a flat 8 × 4 image in which every sample is 3, a value that fits every precision used
// here; the tests read the markers, not the pixels.
Codec_Jpeg_Markers_Bytes Lossless(int precision, int components) {
  testkit::Ljpeg_Params p;
  p.precision = precision;
  p.components = components;
  // One value per sample of each component: 32 for grey, 96 for three components.
  std::vector<uint16_t> img(8 * 4 * components, 3);
  return testkit::Ljpeg_Encode(img, 8, 4, p);
}

// Inserts a segment right after SOI.
Codec_Jpeg_Markers_Bytes With_Segment(Codec_Jpeg_Markers_Bytes b, uint16_t marker, const Codec_Jpeg_Markers_Bytes& body) {
  // The length field is big-endian and counts its own two bytes but not the marker: a 300-byte
  // body gives 302, written 0x01 0x2E. A body above 65533 bytes would not fit the field.
  Codec_Jpeg_Markers_Bytes seg = {static_cast<uint8_t>(marker >> 8), static_cast<uint8_t>(marker),
               static_cast<uint8_t>((body.size() + 2) >> 8), static_cast<uint8_t>(body.size() + 2)};
  seg.insert(seg.end(), body.begin(), body.end());
  // Offset 2 is just past the two SOI bytes, so a segment inserted later stands before one
  // inserted earlier.
  b.insert(b.begin() + 2, seg.begin(), seg.end());
  return b;
}

TEST(CodecJpegMarkers, LosslessFramesAndComponentCounts) {
  testkit::Capture_Sink sink;
  Analysed a = Analyse(Lossless(12, 1));
  EXPECT_EQ(a.kind, JPEG_Kind_Lossless);
  EXPECT_EQ(a.image.res_x, 8);
  EXPECT_EQ(a.image.res_y, 4);
  // 12-bit samples are kept in 16-bit words, so the two sizes differ.
  EXPECT_EQ(a.image.g2.pix_size, 12);
  EXPECT_EQ(a.image.g2.pix_store, 16);
  EXPECT_EQ(a.image.g2.pix_samples, 1);
  EXPECT_EQ(a.image.g4.lossy, 0);
  // Three components decide the kind here, although the frame is still a lossless one.
  EXPECT_EQ(Analyse(Lossless(8, 3)).kind, JPEG_Kind_Multi);
}

TEST(CodecJpegMarkers, CommentsAppsAndMissingMarkers) {
  testkit::Capture_Sink sink;
  // A 300-byte comment keeps 128 characters; an APP segment holding 0xFF
  // bytes is passed over by its length.
  const Codec_Jpeg_Markers_Bytes comment(300, 'c');
  Codec_Jpeg_Markers_Bytes app(20, 0xFF);
  // The outer call puts the APP1 segment in front of the comment, so the comment is found only if
  // the 0xFF bytes were skipped by exactly the stated length.
  Codec_Jpeg_Markers_Bytes s = With_Segment(With_Segment(Lossless(8, 1), 0xFFFE, comment), 0xFFE1, app);
  Analysed a = Analyse(s);
  EXPECT_EQ(a.kind, JPEG_Kind_Lossless);
  ASSERT_NE(a.image.g1.image_comment, nullptr);
  EXPECT_EQ(std::strlen(a.image.g1.image_comment), 128u);
  std::free(a.image.g1.image_comment);
  // Must come before the stream without a scan is analysed, since that one does log a "missing"
  // error to the same sink.
  EXPECT_FALSE(sink.contains(Flag_Error_Error, "missing"));
  // Without its scan the stream is reported and keeps its kind.
  Codec_Jpeg_Markers_Bytes no_scan = Lossless(8, 1);
  // Cuts at the first SOS marker and closes the stream with EOI again, so the scan is what it
  // lacks.
  for (std::size_t i = 0; i + 1 < no_scan.size(); ++i)
    if (no_scan[i] == 0xFF && no_scan[i + 1] == 0xDA) {
      no_scan.resize(i);
      no_scan.push_back(0xFF);
      no_scan.push_back(0xD9);
      break;
    }
  EXPECT_EQ(Analyse(no_scan).kind, JPEG_Kind_Lossless);
  // The `\x01` escape ends at the S, which is not a hex digit, so the text holds one control byte
  // and then "SOS ".
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "Image is missing critical JPEG markers: \x01SOS "));
  // Every prefix ends without a fault.
  for (std::size_t n = 0; n < s.size(); ++n) {
    // A fresh record for each prefix keeps a comment pointer freed in one round from being freed
    // again in the next.
    Kest_Image image{};
    (void)JPEG_Analyse_Header(s.data(), static_cast<uint32_t>(n), &image);
    std::free(image.g1.image_comment);
  }
}

// The header listing names, for each frame marker, the decoder the frame
// goes to; the Huffman table and the JPEG 2000 code-stream markers have
// their own lines, and a broken Huffman table its own error.
TEST(CodecJpegMarkers, ListingLinesOfFrameAndTableMarkers) {
  // The level the listing is traced at, and the one the sink is asked for.
  const int stool = 9;
  struct Case {
    uint8_t sof;
    const char* line;
  } cases[] = {
      {0xC3, "-> Start Of Frame marker (SOF3), Kest Lib"},
      {0xC0, "-> Start Of Frame marker (SOF0), PVRG lib"},
      {0xC1, "-> Start Of Frame marker (SOF1), PVRG lib"},
      {0xC7, "-> Start Of Frame marker (SOF7), PVRG lib"},
      {0xC9, "-> Start Of Frame marker (SOF9), Unsupported Arithmetic"},
      {0xCF, "-> Start Of Frame marker (SOFf), Unsupported Arithmetic"},
      {0xF7, "-> Start Of Frame marker (SOF0), Unsupported JPG LS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Codec_Jpeg_Markers_Bytes b = Lossless(8, 1);
    // Only the marker code changes and the segment's contents stay those of the lossless frame, so
    // one encoded stream serves for every frame type.
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
      if (b[i] == 0xFF && b[i + 1] == 0xC3) {
        b[i + 1] = c.sof;
        break;
      }
    // A new sink for each case, so a line from an earlier case cannot satisfy this one.
    testkit::Capture_Sink sink;
    {
      // The inner scope restores the trace levels before the checks run.
      Thread_Trace_Levels levels(0, stool);
      (void)Analyse(b);
    }
    EXPECT_TRUE(sink.contains(stool, c.line));
    EXPECT_TRUE(sink.contains(stool, "-> Huffman Table marker (DHT)"));
  }
  // A minimal JPEG 2000 code-stream: SOC, SIZ of one 8 x 4 component, EOC.
  const Codec_Jpeg_Markers_Bytes j2k = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29, 0x00, 0x00, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 0,
                     0,    0,    0,    0,    0,    0,    0,    8,    0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0,
                     0x00, 0x01, 0x07, 0x01, 0x01, 0xFF, 0xD9};
  {
    testkit::Capture_Sink sink;
    {
      Thread_Trace_Levels levels(0, stool);
      // The SIZ length 0x0029 is 41: 38 fixed bytes plus 3 for the single component, whose depth
      // byte 0x07 means 8 bits.
      EXPECT_EQ(Analyse(j2k).kind, JPEG_Kind_J2K);
    }
    EXPECT_TRUE(sink.contains(stool, "-> JPEG-2000 Start of code-stream (SOS)"));
    EXPECT_TRUE(sink.contains(stool, "-> JPEG-2000 Image and tile size (SIZ)"));
  }
  Codec_Jpeg_Markers_Bytes bad_table = Lossless(8, 1);
  // Two marker bytes and two length bytes precede the class and identifier byte, hence offset 4
  // and the loop bound. Its high four bits are the class, which may be 0 (DC) or 1 (AC).
  for (std::size_t i = 0; i + 4 < bad_table.size(); ++i)
    if (bad_table[i] == 0xFF && bad_table[i + 1] == 0xC4) {
      bad_table[i + 4] = 0x27;  // table class 2
      break;
    }
  testkit::Capture_Sink sink;
  // Unlike a missing scan, which leaves the kind as found, a broken table makes the whole stream
  // invalid.
  EXPECT_EQ(Analyse(bad_table).kind, JPEG_Kind_Invalid);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "reading Huffman table Specs."));
}

TEST(CodecJpegMarkers, PydicomStreams) {
  struct Case {
    const char* file;
    uint8_t kind;
    // This and `samples` are not compared for JPEG 2000, so that row holds zeros.
    int bits_stored;
    int samples;
  } cases[] = {
      {"test_files/JPEG-lossy.dcm", JPEG_Kind_DCT_Grey, 12, 1},
      {"test_files/SC_rgb_jpeg_dcmtk.dcm", JPEG_Kind_Multi, 8, 3},
      {"test_files/SC_rgb_jpeg_gdcm.dcm", JPEG_Kind_Multi, 8, 3},
      {"test_files/JPEG2000.dcm", JPEG_Kind_J2K, 0, 0},
      // SOF55; bytes below 0x80 after 0xFF inside its scan are data.
      {"test_files/MR_small_jpeg_ls_lossless.dcm", JPEG_Kind_LS, 16, 1},
  };
  testkit::Capture_Sink sink;
  for (const Case& c : cases) {
    VORLAN_SAMPLE(path, "python3-pydicom", c.file);
    SCOPED_TRACE(c.file);
    // The sink outlives the loop; clearing it keeps the JPEG-LS checks below to messages of the
    // current file.
    sink.clear();
    const testkit::Pixel_Sample s = testkit::Read_Pixel_Sample(path);
    ASSERT_TRUE(s.ok);
    // Encapsulated pixel data may split a frame over several fragments, while the analysis takes
    // one contiguous buffer.
    const Codec_Jpeg_Markers_Bytes stream = testkit::Joined_Fragments(s);
    Analysed a = Analyse(stream);
    EXPECT_EQ(a.kind, c.kind);
    // Only the kind is checked for JPEG 2000. The comment is freed here because `continue` skips
    // the release at the end of the loop.
    if (c.kind == JPEG_Kind_J2K) {
      std::free(a.image.g1.image_comment);
      continue;
    }
    // The size found in the stream must agree with the one the sample reader gives.
    EXPECT_EQ(a.image.res_x, s.columns);
    EXPECT_EQ(a.image.res_y, s.rows);
    EXPECT_EQ(a.image.g2.pix_size, c.bits_stored);
    EXPECT_EQ(a.image.g2.pix_samples, c.samples);
    if (c.kind == JPEG_Kind_DCT_Grey) {
      EXPECT_EQ(a.image.g4.lossy, 1);
      EXPECT_GT(a.image.g4.lossy_ratio, 1.0f);
    }
    // JPEG-LS stuffs a single zero bit after a 0xFF byte, so 0xFF 0x7F is scan data; taking it for
    // a marker would log one of these messages.
    if (c.kind == JPEG_Kind_LS) {
      EXPECT_FALSE(sink.contains(Flag_Error_Warning, "Unrecognized marker"));
      EXPECT_FALSE(sink.contains(Flag_Error_Error, "missing critical"));
    }
    std::free(a.image.g1.image_comment);
  }
}

}  // namespace
