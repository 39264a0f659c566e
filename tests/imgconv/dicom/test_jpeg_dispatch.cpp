// JPEG-family pixel data: pydicom's JPEG, lossless JPEG, JPEG 2000 and
// JPEG-LS samples through the dispatch, against dcmtk's dcmdjpeg decode (run
// at test time into a temporary folder) or the files' native twins; JPEG-LS
// made by dcmtk's dcmcjpls in each interleave mode and by CharLS; frame
// cutting by offset table, frame list and bare concatenated streams.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/codec_threads.h"
#include "imgconv/dicom/nema_jpeg_dispatch.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/pixel_memory.h"
#include "tests/imgconv/dicom/codec_samples.h"
#include "tests/imgconv/dicom/jls_encoder.h"
#include "tests/imgconv/dicom/jpeg_encoder.h"
#include "tests/imgconv/dicom/ljpeg_encoder.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"

namespace {

using Jpeg_Dispatch_Bytes = std::vector<uint8_t>;

struct Jpeg_Dispatch_Record {
  Kest_Image image{};
  Jpeg_Dispatch_Record(int columns, int rows, int bits, int stored, int samples, int frames, int code, const char* photometric,
         int pixrep = 0) {
    image.res_x = uint16_t(columns);
    image.res_y = uint16_t(rows);
    image.res_z = 1;
    image.res_t = uint16_t(frames);
    image.g2.pix_store = uint16_t(bits);
    image.g2.pix_size = uint16_t(stored);
    image.g2.pix_high_bit = uint8_t(stored - 1);
    image.g2.pix_samples = uint8_t(samples);
    image.g2.pix_signed = uint8_t(pixrep);
    image.g2.compression = uint8_t(code);
    image.g2.pix_photometric = strdup(photometric);
  }
  ~Jpeg_Dispatch_Record() { std::free(image.g2.pix_photometric); }
  std::size_t frame_size() const {
    return std::size_t(image.res_x) * image.res_y * image.g2.pix_samples * image.g2.pix_store / 8;
  }
};

// Offset table then the fragments' data, as the pixel reader gathers them.
Jpeg_Dispatch_Bytes Jpeg_Dispatch_Gathered(const testkit::Pixel_Sample& s) {
  Jpeg_Dispatch_Bytes all;
  for (const Jpeg_Dispatch_Bytes& f : s.fragments) all.insert(all.end(), f.begin(), f.end());
  return all;
}

Jpeg_Dispatch_Bytes Jpeg_Dispatch_Decode(Jpeg_Dispatch_Record& r, const Jpeg_Dispatch_Bytes& buffer, const Codec_Frames* frames = nullptr) {
  auto* owned = static_cast<uint8_t*>(std::malloc(std::max<std::size_t>(buffer.size(), 1)));
  std::memcpy(owned, buffer.data(), buffer.size());
  uint8_t* out = NEMA_Decompress_JPG(nullptr, &r.image, owned, uint32_t(buffer.size()), frames);
  if (out == nullptr) return {};
  Jpeg_Dispatch_Bytes b(out, out + r.frame_size() * r.image.res_t);
  Pixel_Free(out);
  return b;
}

// Runs a dcmtk tool; true when it exits 0.
bool Run_Tool(std::vector<const char*> argv) {
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// dcmtk's decode of `path` (colour converted to RGB), or empty.
Jpeg_Dispatch_Bytes Dcmtk_Reference(const std::string& path, const testkit::Temp_Dir& dir) {
  const std::string out = dir.dir() + "reference.dcm";
  if (!Run_Tool({"dcmdjpeg", "-q", path.c_str(), out.c_str()})) return {};
  return testkit::Read_Pixel_Sample(out).native;
}

double Mean_Difference(const Jpeg_Dispatch_Bytes& a, const Jpeg_Dispatch_Bytes& b, int* worst) {
  double sum = 0;
  *worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d = std::abs(int(a[i]) - int(b[i]));
    sum += d;
    *worst = std::max(*worst, d);
  }
  return a.empty() ? 0 : sum / double(a.size());
}

// 16-bit host-order samples compared value by value.
int Worst_16(const Jpeg_Dispatch_Bytes& a, const Jpeg_Dispatch_Bytes& b) {
  int worst = 0;
  for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
    const int x = a[i] | (a[i + 1] << 8), y = b[i] | (b[i + 1] << 8);
    worst = std::max(worst, std::abs(x - y));
  }
  return worst;
}

struct Dcmtk_Case {
  const char* file;
  int code, bits, stored, samples;
  const char* photometric;
  int worst;  // largest sample difference allowed
  const char* photometric_after;
};

TEST(Jpeg_Dispatch, Matches_Dcmtk_Decode) {
  if (system("command -v dcmdjpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "dcmdjpeg is not installed";
  const Dcmtk_Case cases[] = {
      // 12-bit extended: our own decoder (the platform decoder takes 8 bits only).
      {"test_files/JPEG-lossy.dcm", 3, 16, 12, 1, "MONOCHROME2", 2, "MONOCHROME2"},
      {"test_files/JPGExtended.dcm", 3, 16, 12, 1, "MONOCHROME2", 2, "MONOCHROME2"},
      // 8-bit baseline: libjpeg-turbo; dcmtk's decoder interpolates chroma the same way.
      {"test_files/SC_rgb_jpeg_dcmtk.dcm", 2, 8, 8, 3, "YBR_FULL", 3, "RGB"},
      {"test_files/SC_rgb_small_odd_jpeg.dcm", 2, 8, 8, 3, "YBR_FULL", 3, "RGB"},
      {"test_files/SC_jpeg_no_color_transform.dcm", 2, 8, 8, 3, "RGB", 3, "RGB"},
      // Lossless, three samples: exact.
      {"test_files/SC_rgb_jpeg_gdcm.dcm", 9, 8, 8, 3, "RGB", 0, "RGB"},
  };
  for (const Dcmtk_Case& c : cases) {
    SCOPED_TRACE(c.file);
    VORLAN_SAMPLE(path, "python3-pydicom", c.file);
    const testkit::Pixel_Sample s = testkit::Read_Pixel_Sample(path);
    ASSERT_TRUE(s.ok);
    testkit::Temp_Dir dir;
    const Jpeg_Dispatch_Bytes want = Dcmtk_Reference(path, dir);
    ASSERT_FALSE(want.empty());
    Jpeg_Dispatch_Record r(s.columns, s.rows, c.bits, c.stored, c.samples, 1, c.code, c.photometric);
    testkit::Capture_Sink sink;
    const Jpeg_Dispatch_Bytes got = Jpeg_Dispatch_Decode(r, Jpeg_Dispatch_Gathered(s));
    ASSERT_EQ(got.size(), r.frame_size());
    ASSERT_GE(want.size(), got.size());
    const Jpeg_Dispatch_Bytes ref(want.begin(), want.begin() + got.size());
    int worst = 0;
    if (c.bits == 16) {
      worst = Worst_16(got, ref);
    } else {
      Mean_Difference(got, ref, &worst);
    }
    EXPECT_LE(worst, c.worst);
    EXPECT_STREQ(r.image.g2.pix_photometric, c.photometric_after);
  }
}

TEST(Jpeg_Dispatch, Own_Decoder_Colour_Is_Close_To_Dcmtk) {
  if (system("command -v dcmdjpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "dcmdjpeg is not installed";
  VORLAN_SAMPLE(path, "python3-pydicom", "test_files/SC_rgb_jpeg_dcmtk.dcm");
  const testkit::Pixel_Sample s = testkit::Read_Pixel_Sample(path);
  testkit::Temp_Dir dir;
  const Jpeg_Dispatch_Bytes want = Dcmtk_Reference(path, dir);
  ASSERT_FALSE(want.empty());
  Jpeg_Dispatch_Record r(s.columns, s.rows, 8, 8, 3, 1, 2, "YBR_FULL");
  const Jpeg_Dispatch_Bytes frame = testkit::Joined_Fragments(s);
  uint32_t size = 0;
  testkit::Capture_Sink sink;
  uint8_t* out = JPG_Decode_Codec(nullptr, &r.image, frame.data(), uint32_t(frame.size()), &size);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(size, r.frame_size());
  int worst = 0;
  // Chroma is replicated here and interpolated by dcmtk: close on average.
  EXPECT_LT(Mean_Difference(Jpeg_Dispatch_Bytes(out, out + size), Jpeg_Dispatch_Bytes(want.begin(), want.begin() + size), &worst), 1.5);
  EXPECT_STREQ(r.image.g2.pix_photometric, "RGB");
  Pixel_Free(out);
}

// While tracing, the own decoder's dumps (Huffman steps, coefficients,
// samples, segment lengths) reach the log as trace lines.
TEST(Jpeg_Dispatch, Own_Decoder_Dumps_Reach_The_Log_While_Tracing) {
  const int w = 16, h = 16;
  testkit::Ljpeg_Params lossless;
  lossless.precision = 12;
  struct Case {
    const char* name;
    Jpeg_Dispatch_Bytes stream;
    int bits;
    std::vector<const char*> dumps;
  } cases[] = {
      {"12-bit lossless", testkit::Ljpeg_Encode(std::vector<uint16_t>(w * h, 700), w, h, lossless), 16,
       {"ReadSof() --> Frame Length", "JpegLosslessDecodeScan: predictor mode=1", "JpegLosslessDecodeScan() --> Out=",
        "DecodeHuffman() --> HuffmanDecoded code:"}},
      {"baseline", testkit::Jpeg_Encode(testkit::Jpeg_Picture(w, h, 1), w, h, 1, 90), 8,
       {"ReadDqt() --> Quantization Length", "Cooked Input", "Raw Output", "DecodeHuffman() --> CurrentCode="}},
  };
  const int8_t trace = Flag_Trace;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Jpeg_Dispatch_Record r(w, h, c.bits, c.bits == 16 ? 12 : 8, 1, 1, 2, "MONOCHROME2");
    uint32_t size = 0;
    testkit::Capture_Sink sink;
    Flag_Trace = 0;
    uint8_t* quiet = JPG_Decode_Codec(nullptr, &r.image, c.stream.data(), uint32_t(c.stream.size()), &size);
    ASSERT_NE(quiet, nullptr);
    Pixel_Free(quiet);
    for (const char* dump : c.dumps) EXPECT_FALSE(sink.contains(Level_Trace + 4, dump)) << dump;
    Flag_Trace = 3;
    uint8_t* out = JPG_Decode_Codec(nullptr, &r.image, c.stream.data(), uint32_t(c.stream.size()), &size);
    Flag_Trace = trace;
    ASSERT_NE(out, nullptr);
    Pixel_Free(out);
    for (const char* dump : c.dumps) EXPECT_TRUE(sink.contains(Level_Trace + 4, dump)) << dump;
  }
}

TEST(Jpeg_Dispatch, Jpeg2000_Lossless_Equals_Native_Twin) {
  VORLAN_SAMPLE(j2k, "python3-pydicom", "test_files/MR_small_jp2klossless.dcm");
  VORLAN_SAMPLE(native, "python3-pydicom", "test_files/MR_small.dcm");
  const testkit::Pixel_Sample s = testkit::Read_Pixel_Sample(j2k);
  const testkit::Pixel_Sample n = testkit::Read_Pixel_Sample(native);
  ASSERT_TRUE(s.ok && n.ok);
  Jpeg_Dispatch_Record r(s.columns, s.rows, 16, 16, 1, 1, 26, "MONOCHROME2", 1);
  EXPECT_EQ(Jpeg_Dispatch_Decode(r, Jpeg_Dispatch_Gathered(s)), n.native);
}

TEST(Jpeg_Dispatch, Jpeg2000_Samples_Decode) {
  struct J2k_Case {
    const char* file;
    int bits, stored, samples, pixrep;
    const char* photometric;
    bool non_negative;  // the stream's samples are unsigned
  } cases[] = {
      {"test_files/JPEG2000.dcm", 16, 16, 1, 1, "MONOCHROME2", false},
      {"test_files/693_J2KI.dcm", 16, 14, 1, 1, "MONOCHROME2", false},
      // The header says signed, the stream says unsigned: no sign extension.
      {"test_files/J2K_pixelrep_mismatch.dcm", 16, 13, 1, 1, "MONOCHROME2", true},
      {"test_files/GDCMJ2K_TextGBR.dcm", 8, 8, 3, 0, "YBR_RCT", true},
  };
  for (const J2k_Case& c : cases) {
    SCOPED_TRACE(c.file);
    VORLAN_SAMPLE(path, "python3-pydicom", c.file);
    const testkit::Pixel_Sample s = testkit::Read_Pixel_Sample(path);
    ASSERT_TRUE(s.ok);
    Jpeg_Dispatch_Record r(s.columns, s.rows, c.bits, c.stored, c.samples, 1, 26, c.photometric, c.pixrep);
    testkit::Capture_Sink sink;
    const Jpeg_Dispatch_Bytes got = Jpeg_Dispatch_Decode(r, Jpeg_Dispatch_Gathered(s));
    ASSERT_EQ(got.size(), r.frame_size());
    if (c.bits == 16 && c.non_negative) {
      const auto* v = reinterpret_cast<const int16_t*>(got.data());
      EXPECT_GE(*std::min_element(v, v + got.size() / 2), 0);
      EXPECT_GT(*std::max_element(v, v + got.size() / 2), 0);
    }
    EXPECT_NE(std::count(got.begin(), got.end(), 0), std::ptrdiff_t(got.size()));
    if (c.samples == 3) {
      EXPECT_STREQ(r.image.g2.pix_photometric, "RGB");
    }
    // These frames are large enough for the decoder's own threads; the
    // frame decoded on one thread, as beside a series read ahead, is the
    // same.
    Jpeg_Dispatch_Record alone(s.columns, s.rows, c.bits, c.stored, c.samples, 1, 26, c.photometric, c.pixrep);
    const Kest_Codec_Single_Thread single;
    EXPECT_EQ(Jpeg_Dispatch_Decode(alone, Jpeg_Dispatch_Gathered(s)), got);
  }
}

TEST(Jpeg_Dispatch, Jpeg_LS_Lossless_Equals_Native_Twin) {
  VORLAN_SAMPLE(path, "python3-pydicom", "test_files/MR_small_jpeg_ls_lossless.dcm");
  VORLAN_SAMPLE(native, "python3-pydicom", "test_files/MR_small.dcm");
  const testkit::Pixel_Sample s = testkit::Read_Pixel_Sample(path);
  const testkit::Pixel_Sample n = testkit::Read_Pixel_Sample(native);
  ASSERT_TRUE(s.ok && n.ok);
  Jpeg_Dispatch_Record r(s.columns, s.rows, 16, 16, 1, 1, 24, "MONOCHROME2", 1);
  testkit::Capture_Sink sink;
  EXPECT_EQ(Jpeg_Dispatch_Decode(r, Jpeg_Dispatch_Gathered(s)), n.native);
  EXPECT_TRUE(sink.contains(Flag_Error_Report, "Decode frame 0 with GDI+"));
  EXPECT_STREQ(r.image.g2.pix_photometric, "MONOCHROME2");
}

// Colour in the three interleave modes, each made by dcmtk's own encoder
// from pydicom's RGB sample: R, G, B bytes, the photometric "RGB".
TEST(Jpeg_Dispatch, Jpeg_LS_Colour_Of_Every_Interleave_Mode_Equals_The_Original) {
  if (system("command -v dcmcjpls >/dev/null 2>&1") != 0 || system("command -v dcmdrle >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "dcmcjpls or dcmdrle is not installed";
  VORLAN_SAMPLE(rle, "python3-pydicom", "test_files/SC_rgb_rle.dcm");
  testkit::Temp_Dir dir;
  const std::string native = dir.dir() + "native.dcm";
  ASSERT_TRUE(Run_Tool({"dcmdrle", "-q", rle.c_str(), native.c_str()}));
  const testkit::Pixel_Sample n = testkit::Read_Pixel_Sample(native);
  ASSERT_TRUE(n.ok);
  for (const char* mode : {"+il", "+is", "+in"}) {
    SCOPED_TRACE(mode);
    const std::string jls = dir.dir() + "jls.dcm";
    ASSERT_TRUE(Run_Tool({"dcmcjpls", "-q", mode, native.c_str(), jls.c_str()}));
    const testkit::Pixel_Sample s = testkit::Read_Pixel_Sample(jls);
    ASSERT_TRUE(s.ok);
    Jpeg_Dispatch_Record r(s.columns, s.rows, 8, 8, 3, 1, 24, "RGB");
    r.image.g2.pix_config = 1;
    EXPECT_EQ(Jpeg_Dispatch_Decode(r, Jpeg_Dispatch_Gathered(s)), n.native);
    EXPECT_STREQ(r.image.g2.pix_photometric, "RGB");
    EXPECT_EQ(r.image.g2.pix_config, 0);
  }
}

// Grey frames made by CharLS: sample widths, near-lossless bounds, and
// frames that do not fit the header, which fail the call with a message.
TEST(Jpeg_Dispatch, Jpeg_LS_Grey_Frames_Fit_The_Header_Or_Fail) {
  constexpr int W = 19, H = 7;
  struct Case {
    const char* what;
    int bits_coded, near, code;
    int allocated, stored, columns, samples;  // the header's
    bool decodes;
  } cases[] = {
      {"8 bits in 8", 8, 0, 24, 8, 8, W, 1, true},
      {"8 bits in 16", 8, 0, 24, 16, 8, W, 1, true},
      {"12 bits in 16", 12, 0, 24, 16, 12, W, 1, true},
      {"16 bits in 16", 16, 0, 24, 16, 16, W, 1, true},
      {"near-lossless 12 bits, bound 3", 12, 3, 25, 16, 12, W, 1, true},
      {"12 bits in 8", 12, 0, 24, 8, 8, W, 1, false},
      {"wider than the header", 8, 0, 24, 8, 8, W - 1, 1, false},
      {"grey where the header says colour", 8, 0, 24, 8, 8, W, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint16_t> values(std::size_t(W) * H);
    const uint32_t top = (1u << c.bits_coded) - 1;
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = uint16_t((i * 2654435761u >> 7) % (top + 1));
    values[0] = uint16_t(top);
    const Jpeg_Dispatch_Bytes stream = testkit::Jls_Encode(values, W, H, 1, c.bits_coded, charls::interleave_mode::none, c.near);
    ASSERT_FALSE(stream.empty());
    Jpeg_Dispatch_Record r(c.columns, H, c.allocated, c.stored, c.samples, 1, c.code, "MONOCHROME2");
    testkit::Capture_Sink sink;
    const Jpeg_Dispatch_Bytes got = Jpeg_Dispatch_Decode(r, stream);
    if (!c.decodes) {
      EXPECT_TRUE(got.empty());
      EXPECT_TRUE(sink.contains(Flag_Error_Error, "JPEG decompression failed !"));
      continue;
    }
    ASSERT_EQ(got.size(), values.size() * (c.allocated / 8));
    int worst = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int v = c.allocated == 16 ? got[2 * i] | (got[2 * i + 1] << 8) : got[i];
      worst = std::max(worst, std::abs(v - int(values[i])));
    }
    EXPECT_LE(worst, c.near);
  }
}

// A JPEG-LS frame cut short fails the whole call, and in good time (CharLS
// 2.4 would decode a scan that ends without a marker for ever): the platform
// decoder has no fallback for it, and the call never reads past the stream.
TEST(Jpeg_Dispatch, Jpeg_LS_Cut_Or_Damaged_Fails_Cleanly) {
  std::vector<uint16_t> values(64 * 8);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = uint16_t((i * 37) & 0xFFF);
  const Jpeg_Dispatch_Bytes whole = testkit::Jls_Encode(values, 64, 8, 1, 12);
  ASSERT_FALSE(whole.empty());
  for (std::size_t n = 1; n + 2 < whole.size(); n += 7) {  // scan data lost
    Jpeg_Dispatch_Record r(64, 8, 16, 12, 1, 1, 24, "MONOCHROME2");
    testkit::Capture_Sink sink;
    // The cut stream is copied alone so that reading past it is caught.
    EXPECT_TRUE(Jpeg_Dispatch_Decode(r, Jpeg_Dispatch_Bytes(whole.begin(), whole.begin() + n)).empty()) << n;
    EXPECT_TRUE(sink.contains(Flag_Error_Error, "JPEG decompression failed !")) << n;
    EXPECT_FALSE(sink.contains(Flag_Error_Report, "PVRG")) << n;
  }
}

// Three different grey frames and their libjpeg-turbo decodes.
struct Three_Frames {
  std::vector<Jpeg_Dispatch_Bytes> streams, decoded;
  Three_Frames() {
    for (int i = 0; i < 3; ++i) {
      Jpeg_Dispatch_Bytes picture = testkit::Jpeg_Picture(24, 16, 1);
      for (uint8_t& v : picture) v = uint8_t(v + 60 * i);
      streams.push_back(testkit::Jpeg_Encode(picture, 24, 16, 1, 90));
      decoded.push_back(testkit::Jpeg_Reference(streams.back()));
    }
  }
  Jpeg_Dispatch_Bytes all() const {
    Jpeg_Dispatch_Bytes b;
    for (const Jpeg_Dispatch_Bytes& d : decoded) b.insert(b.end(), d.begin(), d.end());
    return b;
  }
};

TEST(Jpeg_Dispatch, Frames_From_Table_List_And_Bare_Streams) {
  const Three_Frames f;
  // Offset table: offsets count the 8-byte item headers that are no longer there.
  Jpeg_Dispatch_Bytes table_form(12, 0), bare;
  std::vector<int32_t> offsets, sizes;
  uint32_t offset = 0;
  for (int i = 0; i < 3; ++i) {
    std::memcpy(table_form.data() + 4 * i, &offset, 4);
    offsets.push_back(int32_t(bare.size()));
    sizes.push_back(int32_t(f.streams[i].size()));
    offset += uint32_t(f.streams[i].size()) + 8;
    bare.insert(bare.end(), f.streams[i].begin(), f.streams[i].end());
  }
  table_form.insert(table_form.end(), bare.begin(), bare.end());
  const Codec_Frames list{3, offsets.data(), sizes.data()};
  {
    Jpeg_Dispatch_Record r(24, 16, 8, 8, 1, 3, 2, "MONOCHROME2");
    EXPECT_EQ(Jpeg_Dispatch_Decode(r, table_form), f.all());
  }
  {
    Jpeg_Dispatch_Record r(24, 16, 8, 8, 1, 3, 2, "MONOCHROME2");
    EXPECT_EQ(Jpeg_Dispatch_Decode(r, bare, &list), f.all());
  }
  {
    // Without a table or list every frame is its own stream, not frame 0 again.
    Jpeg_Dispatch_Record r(24, 16, 8, 8, 1, 3, 2, "MONOCHROME2");
    EXPECT_EQ(Jpeg_Dispatch_Decode(r, bare), f.all());
    EXPECT_STREQ(r.image.g2.pix_photometric, "MONOCHROME2");  // grey stays grey
  }
}

TEST(Jpeg_Dispatch, Undecodable_Frame_Fails_The_Call) {
  const Three_Frames f;
  Jpeg_Dispatch_Bytes broken = f.streams[0];
  broken.resize(40);  // header only
  Jpeg_Dispatch_Record r(24, 16, 8, 8, 1, 1, 2, "MONOCHROME2");
  testkit::Capture_Sink sink;
  EXPECT_TRUE(Jpeg_Dispatch_Decode(r, broken).empty());
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "JPEG decompression failed !"));
}

// A frame header claiming far more than the record (and than its data can
// hold) must be refused before its output is allocated: 60000 x 60000 is
// 3.6 GB, which the platform decoder would allocate and fill.
TEST(Jpeg_Dispatch, Frame_Larger_Than_The_Header_Is_Refused_Before_Allocating) {
  const Three_Frames f;
  Jpeg_Dispatch_Bytes huge = f.streams[0];
  std::size_t sof = 2;
  while (sof + 8 < huge.size() && !(huge[sof] == 0xFF && huge[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 8, huge.size());
  for (int at : {5, 7}) huge[sof + at] = 0xEA, huge[sof + at + 1] = 0x60;  // height, width: 60000
  Jpeg_Dispatch_Record r(24, 16, 8, 8, 1, 1, 2, "MONOCHROME2");
  testkit::Capture_Sink sink;
  EXPECT_TRUE(Jpeg_Dispatch_Decode(r, huge).empty());
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "JPEG frame of 60000x60000 is larger than the header's 24x16"));
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "JPEG decompression failed !"));
}

// The same for a JPEG 2000 size marker, and a frame as large as a damaged
// record: both decoders allocate the 60000 x 60000 frame their size marker
// states and fill it from a few hundred bytes, so the frame is weighed
// against its bytes first.
TEST(Jpeg_Dispatch, Frame_Its_Data_Cannot_Describe_Is_Refused_Before_Allocating) {
  VORLAN_SAMPLE(path, "python3-pydicom", "test_files/JPEG2000.dcm");
  const testkit::Pixel_Sample j2k = testkit::Read_Pixel_Sample(path);
  ASSERT_TRUE(j2k.ok);
  // Sizes 60000 written at `at` past the marker `marker` (big-endian, `width` bytes each).
  const auto patched = [](Jpeg_Dispatch_Bytes b, uint8_t marker, std::initializer_list<int> at, int width) {
    std::size_t m = 0;
    while (m + 30 < b.size() && !(b[m] == 0xFF && b[m + 1] == marker)) ++m;
    if (m + 30 >= b.size()) return Jpeg_Dispatch_Bytes{};
    for (int a : at)
      for (int k = 0; k < width; ++k) b[m + a + k] = uint8_t(60000u >> (8 * (width - 1 - k)));
    return b;
  };
  const Jpeg_Dispatch_Bytes dct = patched(Three_Frames().streams[0], 0xC0, {5, 7}, 2);
  // Image and tile sizes: one tile of the whole frame.
  const Jpeg_Dispatch_Bytes jp2 = patched(Jpeg_Dispatch_Gathered(j2k), 0x51, {6, 10, 22, 26}, 4);
  struct Case {
    const char* why;
    const Jpeg_Dispatch_Bytes& stream;
    int side, bits, code;
    const char* says;
  };
  const Case cases[] = {
      {"DCT frame as large as the record", dct, 60000, 8, 2, "JPEG frame of 60000x60000 is larger than its"},
      {"JPEG 2000 frame larger than the record", jp2, j2k.columns, 16, 26,
       "JPEG 2000 frame of 60000x60000 is larger than the header's"},
      {"JPEG 2000 frame as large as the record", jp2, 60000, 16, 26,
       "JPEG 2000 frame of 60000x60000 is larger than its"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_FALSE(c.stream.empty());
    Jpeg_Dispatch_Record r(c.side, c.side, c.bits, c.bits, 1, 1, c.code, "MONOCHROME2");
    testkit::Capture_Sink sink;
    const uint32_t frame = uint32_t(std::min<std::size_t>(r.frame_size(), UINT32_MAX));
    EXPECT_EQ(NEMA_Decompress_JPEG_Frame_Owned(nullptr, &r.image, c.stream.data(), uint32_t(c.stream.size()), 0, frame),
              nullptr);
    EXPECT_TRUE(sink.contains(Flag_Error_Warning, c.says));
    EXPECT_TRUE(sink.contains(Flag_Error_Error, "JPEG decompression failed !"));
  }
}

TEST(Jpeg_Dispatch, Cut_Samples_Decode_Or_Fail_Cleanly) {
  struct Cut_Case {
    const char* file;
    int code, bits, samples, pixrep;
  } cases[] = {
      {"test_files/JPEG-lossy.dcm", 3, 16, 1, 0},
      {"test_files/SC_rgb_jpeg_dcmtk.dcm", 2, 8, 3, 0},
      {"test_files/MR_small_jp2klossless.dcm", 26, 16, 1, 1},
  };
  for (const Cut_Case& c : cases) {
    SCOPED_TRACE(c.file);
    VORLAN_SAMPLE(path, "python3-pydicom", c.file);
    const testkit::Pixel_Sample s = testkit::Read_Pixel_Sample(path);
    const Jpeg_Dispatch_Bytes whole = Jpeg_Dispatch_Gathered(s);
    for (std::size_t n = 1; n < whole.size(); n += whole.size() / 23 + 1) {
      Jpeg_Dispatch_Record r(s.columns, s.rows, c.bits, c.bits, c.samples, 1, c.code, "MONOCHROME2", c.pixrep);
      testkit::Capture_Sink sink;
      const Jpeg_Dispatch_Bytes got = Jpeg_Dispatch_Decode(r, Jpeg_Dispatch_Bytes(whole.begin(), whole.begin() + n));
      // Either a whole frame with the damage reported, or a failure.
      if (!got.empty()) {
        const auto m = sink.messages();
        EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](const testkit::Message& x) {
          return x.level == Flag_Error_Warning || x.level == Flag_Error_Error;
        })) << n;
      }
    }
  }
}

}  // namespace
