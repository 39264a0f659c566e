// Every way a record's pixels are let go hands pixel memory back: the plain
// read, split, merge and a header copy beside the record, each codec's
// output (RLE, lossless JPEG one frame and several, baseline JPEG, JPEG-LS,
// JPEG 2000) and the failure paths of the read (a decoder that fails, a
// frame of several that does not decode, a file cut inside its pixels,
// colours that cannot be shown). Each case runs twice: with images large
// enough that their pixels come from the pool and with small ones that the
// C allocator holds (Pixel_Free takes both), and the pool's in-use figure
// must come back to where it was.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/merge_split.h"
#include "imgconv/dicom/dicom_reader.h"
#include "nema_fixture.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/pixel_memory.h"
#include "tests/imgconv/dicom/jls_encoder.h"
#include "tests/imgconv/dicom/jpeg_encoder.h"
#include "tests/imgconv/dicom/ljpeg_encoder.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"

namespace {

// Which allocator the case's pixels come from: the decoders and the reader
// take pixel memory for 256 KiB and more, the C allocator below.
struct Pixel_Release_Feed {
  const char* name;
  bool pool;
  uint16_t columns, rows;
  const char* j2k_sample;  // pydicom's JPEG 2000 file of that size
};
const Pixel_Release_Feed Pixel_Release_Feeds[] = {
    {"pool", true, 640, 512, "JPEG2000.dcm"},                    // 1024 x 256 x 16 bits
    {"C allocator", false, 64, 48, "MR_small_jp2klossless.dcm"},  // 64 x 64 x 16 bits
};

constexpr char Pixel_Release_Explicit[] = "1.2.840.10008.1.2.1";
constexpr char Pixel_Release_Rle[] = "1.2.840.10008.1.2.5";
constexpr char Pixel_Release_Baseline[] = "1.2.840.10008.1.2.4.50";
constexpr char Pixel_Release_Lossless[] = "1.2.840.10008.1.2.4.70";
constexpr char Pixel_Release_Jpeg_Ls[] = "1.2.840.10008.1.2.4.80";

using Pixel_Release_Bytes = std::vector<uint8_t>;

std::string Pixel_Release_Text(const Pixel_Release_Bytes& b) { return std::string(b.begin(), b.end()); }

// The header of a grey (or `photometric`) image of the feed's size.
nema_fixture::Data_Set Pixel_Release_Header(const Pixel_Release_Feed& f, uint16_t bits, int frames = 1,
                                            uint16_t samples = 1, const char* photometric = "MONOCHROME2 ") {
  nema_fixture::Data_Set d(true, testkit::Order::Little);
  d.el(0x0008, 0x0060, "CS", "OT");
  d.us(0x0028, 0x0002, samples);
  d.el(0x0028, 0x0004, "CS", photometric);
  if (samples > 1) d.us(0x0028, 0x0006, 0);
  if (frames > 1) d.el(0x0028, 0x0008, "IS", std::to_string(frames) + (frames > 9 ? "" : " "));
  d.us(0x0028, 0x0010, f.rows).us(0x0028, 0x0011, f.columns);
  d.us(0x0028, 0x0100, bits).us(0x0028, 0x0101, bits).us(0x0028, 0x0102, bits - 1);
  d.us(0x0028, 0x0103, 0);
  return d;
}

// 12-bit values that vary along both axes, `frames` frames of the feed.
std::vector<uint16_t> Pixel_Release_Values(const Pixel_Release_Feed& f, int frames = 1) {
  std::vector<uint16_t> v(std::size_t(f.columns) * f.rows * frames);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint16_t>((i * 7 + i / f.columns * 13) % 4096);
  return v;
}

// An encapsulated pixel element: an empty offset table, then one item per stream.
std::string Pixel_Release_Items(const std::vector<Pixel_Release_Bytes>& streams) {
  nema_fixture::Data_Set e(true, testkit::Order::Little);
  e.head(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
  e.head(0xFFFE, 0xE000, "", 0);
  for (const Pixel_Release_Bytes& s : streams) e.head(0xFFFE, 0xE000, "", static_cast<uint32_t>(s.size())).raw(Pixel_Release_Text(s));
  e.head(0xFFFE, 0xE0DD, "", 0);
  return e.str();
}

// A plain 16-bit image of the feed: `frames` frames.
std::string Pixel_Release_Plain(const Pixel_Release_Feed& f, int frames = 1) {
  const std::vector<uint16_t> v = Pixel_Release_Values(f, frames);
  nema_fixture::Data_Set d = Pixel_Release_Header(f, 16, frames);
  d.el(0x7FE0, 0x0010, "OW", std::string(reinterpret_cast<const char*>(v.data()), v.size() * 2));
  return nema_fixture::Part10(Pixel_Release_Explicit) + d.str();
}

// DICOM RLE of one 16-bit frame: the high bytes' segment, then the low
// bytes', in literal runs. Damaged, the first segment opens with four bytes
// more, so that its last run goes on past the frame (the decoder answers
// the frame and says so), or the header counts three segments (the decoder
// fails).
enum class Pixel_Release_Rle_Damage { None, Run_Past, Segment_Count };
Pixel_Release_Bytes Pixel_Release_Rle_Frame(const Pixel_Release_Feed& f, Pixel_Release_Rle_Damage damage) {
  const std::vector<uint16_t> v = Pixel_Release_Values(f);
  Pixel_Release_Bytes segment[2];
  for (int s = 0; s < 2; ++s) {
    for (std::size_t i = 0; i < v.size(); i += 128) {
      const std::size_t n = std::min<std::size_t>(128, v.size() - i);
      segment[s].push_back(static_cast<uint8_t>(n - 1));
      for (std::size_t k = i; k < i + n; ++k) segment[s].push_back(static_cast<uint8_t>(s == 0 ? v[k] >> 8 : v[k]));
    }
  }
  if (damage == Pixel_Release_Rle_Damage::Run_Past) segment[0].insert(segment[0].begin(), {0xFD, 0x0A});
  testkit::Byte_Writer w;
  w.u32(damage == Pixel_Release_Rle_Damage::Segment_Count ? 3 : 2).u32(64).u32(static_cast<uint32_t>(64 + segment[0].size()));
  for (int i = 2; i < 15; ++i) w.u32(0);
  for (const Pixel_Release_Bytes& s : segment) w.raw(s.data(), s.size());
  return w.bytes();
}

Pixel_Release_Bytes Pixel_Release_Lossless_Frame(const Pixel_Release_Feed& f) {
  testkit::Ljpeg_Params p;
  p.precision = 16;
  p.predictor = 1;
  return testkit::Ljpeg_Encode(Pixel_Release_Values(f), f.columns, f.rows, p);
}

// The record read from `bytes` (which it borrows) through the DICOM header
// and pixel reads; `ok` is the pixel read's answer.
struct Pixel_Release_Read {
  Kest_Image** list = nullptr;
  int ok = -1;
};
Pixel_Release_Read Pixel_Release_Read_Stream(const std::string& bytes) {
  Pixel_Release_Read r;
  r.list = NEMA_Read_Header(nullptr, nema_fixture::Stream_List(bytes, Image_Format_Id::Dicom_File));
  if (r.list != nullptr && r.list[0] != nullptr) r.ok = Kest_Image_Image_Read(nullptr, r.list[0]);
  return r;
}

// Reads `bytes` and releases the list as the program does; `want` is the
// pixel read's expected answer, and a read that fails keeps no pixels
// unless the file was cut inside them.
void Pixel_Release_Read_And_Free(const std::string& bytes, int want, bool keeps_on_failure = false) {
  testkit::Capture_Sink quiet;
  Pixel_Release_Read r = Pixel_Release_Read_Stream(bytes);
  ASSERT_NE(r.list, nullptr);
  EXPECT_EQ(r.ok, want);
  if (want == 1 || keeps_on_failure) {
    EXPECT_NE(r.list[0]->data, nullptr);
  } else {
    EXPECT_EQ(r.list[0]->data, nullptr);
  }
  nema_fixture::Free_Stream_List(r.list);
}

struct Pixel_Release_Case {
  const char* path;
  // Runs the path once on images of the feed; false when it could not run
  // here (a sample file not installed).
  std::function<bool(const Pixel_Release_Feed&)> run;
};

const Pixel_Release_Case Pixel_Release_Cases[] = {
    {"plain pixels read, freed with the record",
     [](const Pixel_Release_Feed& f) {
       Pixel_Release_Read_And_Free(Pixel_Release_Plain(f), 1);
       return true;
     }},
    {"plain pixels split into frames, source and frames freed",
     [](const Pixel_Release_Feed& f) {
       const std::string bytes = Pixel_Release_Plain(f, 2);
       testkit::Capture_Sink quiet;
       Pixel_Release_Read r = Pixel_Release_Read_Stream(bytes);
       EXPECT_EQ(r.ok, 1);
       Kest_Image* frames[2] = {};
       EXPECT_EQ(r.ok == 1 ? Kest_Image_Image_Split(nullptr, r.list[0], frames) : 0, 2);
       for (Kest_Image* k : frames) {
         EXPECT_TRUE(k != nullptr && k->data != nullptr);
         Kest_Image_Header_Free(nullptr, k);
       }
       nema_fixture::Free_Stream_List(r.list);
       return true;
     }},
    {"two records merged, inputs and result freed",
     [](const Pixel_Release_Feed& f) {
       const std::string bytes = Pixel_Release_Plain(f);
       testkit::Capture_Sink quiet;
       Pixel_Release_Read a = Pixel_Release_Read_Stream(bytes), b = Pixel_Release_Read_Stream(bytes);
       EXPECT_EQ(a.ok, 1);
       EXPECT_EQ(b.ok, 1);
       Kest_Image* in[] = {a.list[0], b.list[0]};
       auto* out = static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
       EXPECT_EQ(Kest_Image_Image_Merge(nullptr, 2, in, out), 2);
       EXPECT_NE(out->data, nullptr);
       Kest_Image_Header_Free(nullptr, out);
       nema_fixture::Free_Stream_List(a.list);
       nema_fixture::Free_Stream_List(b.list);
       return true;
     }},
    {"header copied beside the record, both freed (the copy owns no pixels)",
     [](const Pixel_Release_Feed& f) {
       const std::string bytes = Pixel_Release_Plain(f);
       testkit::Capture_Sink quiet;
       Pixel_Release_Read r = Pixel_Release_Read_Stream(bytes);
       EXPECT_EQ(r.ok, 1);
       Kest_Image* copy = Kest_Image_Header_New(nullptr);
       EXPECT_EQ(Kest_Image_Header_Copy(nullptr, copy, r.list[0]), 1);
       EXPECT_EQ(copy->data, nullptr);
       copy->input = nullptr;  // the stream stays the test's
       Kest_Image_Header_Free(nullptr, copy);
       nema_fixture::Free_Stream_List(r.list);
       return true;
     }},
    {"RLE decoder's output",
     [](const Pixel_Release_Feed& f) {
       Pixel_Release_Read_And_Free(nema_fixture::Part10(Pixel_Release_Rle) + Pixel_Release_Header(f, 16).str() +
                                       Pixel_Release_Items({Pixel_Release_Rle_Frame(f, Pixel_Release_Rle_Damage::None)}),
                                   1);
       return true;
     }},
    {"RLE frame of the wrong segment count: the decoder fails and lets its output go",
     [](const Pixel_Release_Feed& f) {
       Pixel_Release_Read_And_Free(nema_fixture::Part10(Pixel_Release_Rle) + Pixel_Release_Header(f, 16).str() +
                                       Pixel_Release_Items({Pixel_Release_Rle_Frame(f, Pixel_Release_Rle_Damage::Segment_Count)}),
                                   0);
       return true;
     }},
    {"RLE run past its segment: the decoder says so, the read drops the pixels",
     [](const Pixel_Release_Feed& f) {
       Pixel_Release_Read_And_Free(nema_fixture::Part10(Pixel_Release_Rle) + Pixel_Release_Header(f, 16).str() +
                                       Pixel_Release_Items({Pixel_Release_Rle_Frame(f, Pixel_Release_Rle_Damage::Run_Past)}),
                                   0);
       return true;
     }},
    {"lossless JPEG, one frame: the decoder's buffer kept as the image",
     [](const Pixel_Release_Feed& f) {
       Pixel_Release_Read_And_Free(nema_fixture::Part10(Pixel_Release_Lossless) + Pixel_Release_Header(f, 16).str() +
                                       Pixel_Release_Items({Pixel_Release_Lossless_Frame(f)}),
                                   1);
       return true;
     }},
    {"lossless JPEG, two frames decoded into one buffer",
     [](const Pixel_Release_Feed& f) {
       const Pixel_Release_Bytes s = Pixel_Release_Lossless_Frame(f);
       Pixel_Release_Read_And_Free(nema_fixture::Part10(Pixel_Release_Lossless) + Pixel_Release_Header(f, 16, 2).str() +
                                       Pixel_Release_Items({s, s}),
                                   1);
       return true;
     }},
    {"lossless JPEG, second frame undecodable: the frames' buffer let go",
     [](const Pixel_Release_Feed& f) {
       const Pixel_Release_Bytes s = Pixel_Release_Lossless_Frame(f);
       Pixel_Release_Bytes broken(s.begin(), s.begin() + 40);  // the headers alone
       Pixel_Release_Read_And_Free(nema_fixture::Part10(Pixel_Release_Lossless) + Pixel_Release_Header(f, 16, 2).str() +
                                       Pixel_Release_Items({s, broken}),
                                   0);
       return true;
     }},
    {"baseline JPEG decoder's output",
     [](const Pixel_Release_Feed& f) {
       const Pixel_Release_Bytes s = testkit::Jpeg_Encode(testkit::Jpeg_Picture(f.columns, f.rows, 1), f.columns, f.rows, 1, 90);
       Pixel_Release_Read_And_Free(nema_fixture::Part10(Pixel_Release_Baseline) + Pixel_Release_Header(f, 8).str() +
                                       Pixel_Release_Items({s}),
                                   1);
       return true;
     }},
    {"JPEG-LS decoder's output",
     [](const Pixel_Release_Feed& f) {
       const Pixel_Release_Bytes s = testkit::Jls_Encode(Pixel_Release_Values(f), f.columns, f.rows, 1, 16);
       EXPECT_FALSE(s.empty());
       Pixel_Release_Read_And_Free(nema_fixture::Part10(Pixel_Release_Jpeg_Ls) + Pixel_Release_Header(f, 16).str() +
                                       Pixel_Release_Items({s}),
                                   1);
       return true;
     }},
    {"JPEG 2000 decoder's output (pydicom's file)",
     [](const Pixel_Release_Feed& f) {
       const testkit::Sample found = testkit::Find_Sample("python3-pydicom", std::string("test_files/") + f.j2k_sample);
       if (found.status != testkit::Sample_Status::Found) return false;
       testkit::Capture_Sink quiet;
       Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, found.path.c_str(), Image_Format_Id::None);
       EXPECT_NE(list, nullptr);
       if (list != nullptr) {
         EXPECT_EQ(Kest_Image_Image_Read(nullptr, list[0]), 1);
         EXPECT_NE(list[0]->data, nullptr);
       }
       Kest_Image_Header_Free_List(nullptr, list);
       return true;
     }},
    {"file cut inside its plain pixels: kept incomplete, freed with the record",
     [](const Pixel_Release_Feed& f) {
       const std::string whole = Pixel_Release_Plain(f);
       Pixel_Release_Read_And_Free(whole.substr(0, whole.size() - whole.size() / 4), 0, true);
       return true;
     }},
    {"colours that cannot be shown: the read lets its pixels go",
     [](const Pixel_Release_Feed& f) {
       nema_fixture::Data_Set d = Pixel_Release_Header(f, 8, 1, 3, "HSV ");
       d.el(0x7FE0, 0x0010, "OB", std::string(std::size_t(f.columns) * f.rows * 3, '\x40'));
       Pixel_Release_Read_And_Free(nema_fixture::Part10(Pixel_Release_Explicit) + d.str(), 0);
       return true;
     }},
};

class Pixel_Release : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr); }
};

TEST_F(Pixel_Release, Every_Release_Path_Gives_Pixel_Memory_Back) {
  int skipped = 0;
  for (const Pixel_Release_Feed& feed : Pixel_Release_Feeds) {
    for (const Pixel_Release_Case& c : Pixel_Release_Cases) {
      SCOPED_TRACE(std::string(feed.name) + ": " + c.path);
      const Pixel_Memory_Figures before = Pixel_Memory_Get_Figures();
      if (!c.run(feed)) {
        ++skipped;
        continue;
      }
      const Pixel_Memory_Figures after = Pixel_Memory_Get_Figures();
      EXPECT_EQ(after.in_use, before.in_use);
      // The feed chose the allocator it names.
      if (feed.pool) {
        EXPECT_GT(after.given, before.given) << "no pixel memory was given out";
      } else {
        EXPECT_EQ(after.given, before.given) << "pixel memory was given out for a small image";
      }
    }
  }
  if (skipped != 0) std::printf("cases not run here (pydicom's files not installed): %d\n", skipped);
}

}  // namespace
