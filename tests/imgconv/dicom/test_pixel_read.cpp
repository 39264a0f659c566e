// The DICOM pixel read end to end: frame positions recorded by the header
// read, the gathering and unwrapping of the pixel data, RLE decoding, and
// the pixels compared with pydicom's decode of its own test files.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_access.h"
#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/dicom/nema_pixel.h"
#include "nema_fixture.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/pixel_memory.h"
#include "tests/imgconv/dicom/ljpeg_encoder.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/source_path.h"
#include "tests/testkit/temp_dir.h"

namespace {

using nema_fixture::Data_Set;
using nema_fixture::Free_Stream_List;
using nema_fixture::Part10;
using nema_fixture::Stream_List;
using testkit::Order;

constexpr char Pixel_Read_Python[] = "/usr/bin/python3";
constexpr char Pixel_Read_Explicit_Little[] = "1.2.840.10008.1.2.1";
constexpr char Rle[] = "1.2.840.10008.1.2.5";

class Pixels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  }
  testkit::Capture_Sink sink_;
};

// pydicom's decode of a file: the raw bytes and the line describing them.
struct Reference {
  bool ok = false;
  int frames = 0, rows = 0, columns = 0, samples = 0, bytes = 0;
  std::string photometric;
  std::vector<uint8_t> data;
};

std::string Pixel_Read_Script(const char* name) { return testkit::Source_Sibling(__FILE__, name); }

// `mode` "rgb" has luminance/chrominance pixels converted to RGB by pydicom.
Reference Pydicom_Pixels(const std::string& path, const std::string& folder, const char* mode = "") {
  Reference ref;
  const std::string out = folder + "/pixels.bin";
  const std::string command = std::string(Pixel_Read_Python) + " '" + Pixel_Read_Script("pydicom_pixels.py") + "' '" + path + "' '" +
                              out + "' " + mode + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ref;
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  if (pclose(pipe) != 0 || !got) return ref;
  std::istringstream in(line);
  in >> ref.frames >> ref.rows >> ref.columns >> ref.samples >> ref.bytes >> ref.photometric;
  std::ifstream bin(out, std::ios::binary);
  ref.data.assign(std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());
  ref.ok = !ref.data.empty();
  return ref;
}

// pydicom's explicit VR big-endian copy of `path`, written into `folder`;
// empty when pydicom could not make it.
std::string Big_Endian_Copy(const std::string& path, const std::string& folder) {
  const std::string out = folder + "/big_endian.dcm";
  const std::string command =
      std::string(Pixel_Read_Python) + " '" + Pixel_Read_Script("pydicom_big_endian.py") + "' '" + path + "' '" + out + "' 2>/dev/null";
  return std::system(command.c_str()) == 0 ? out : std::string();
}

enum class Copy { As_Is, Big_Endian };

struct Sample_Case {
  const char* file;
  const char* why;
  Copy copy = Copy::As_Is;  // the file itself, or pydicom's copy of it
};

const Sample_Case Same_As_Pydicom[] = {
    {"ExplVR_BigEnd.dcm", "big-endian colour in planes (OB): red stays red"},
    {"SC_rgb_rle.dcm", "8-bit colour, big-endian copy (OB)", Copy::Big_Endian},
    {"SC_rgb_rle_16bit.dcm", "16-bit colour, big-endian copy (OW)", Copy::Big_Endian},
    {"SC_rgb_rle_32bit.dcm", "32-bit colour, big-endian copy (OW)", Copy::Big_Endian},
    {"MR_small.dcm", "plain 16-bit little endian"},
    {"MR_small_bigendian.dcm", "plain 16-bit big endian"},
    {"MR_small_implicit.dcm", "implicit VR"},
    {"MR_small_RLE.dcm", "RLE, one frame"},
    {"CT_small.dcm", "signed 16-bit"},
    {"SC_rgb_rle_2frame.dcm", "RLE colour, two frames"},
    {"SC_rgb_rle_16bit_2frame.dcm", "RLE colour, 16-bit, two frames"},
    {"SC_rgb_small_odd.dcm", "odd sizes, padded value"},
    {"rtdose.dcm", "32-bit, 15 frames"},
    {"rtdose_rle.dcm", "RLE, 32-bit, 15 frames"},
    {"emri_small.dcm", "multi-frame 16-bit"},
};

TEST_F(Pixels, SameAsPydicom) {
  struct stat st {};
  if (stat(Pixel_Read_Python, &st) != 0) GTEST_SKIP() << "no " << Pixel_Read_Python;
  testkit::Temp_Dir dir;
  for (const Sample_Case& c : Same_As_Pydicom) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.why);
    const auto found = testkit::Find_Sample("python3-pydicom", std::string("test_files/") + c.file);
    if (found.status == testkit::Sample_Status::Package_Absent) GTEST_SKIP() << found.message;
    if (found.status != testkit::Sample_Status::Found) continue;  // not in every pydicom release
    const std::string path = c.copy == Copy::Big_Endian ? Big_Endian_Copy(found.path, dir.path().string()) : found.path;
    ASSERT_FALSE(path.empty());
    const Reference ref = Pydicom_Pixels(path, dir.path().string());
    ASSERT_TRUE(ref.ok);
    Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
    ASSERT_NE(list, nullptr);
    std::vector<uint8_t> ours;
    int records = 0;
    for (; list[records] != nullptr; ++records) {
      Kest_Image* r = list[records];
      ASSERT_EQ(Kest_Image_Image_Read(nullptr, r), 1);
      ASSERT_NE(r->data, nullptr);
      const size_t n = size_t{r->res_x} * r->res_y * r->res_z * r->res_t * ref.samples * ref.bytes;
      const auto* p = static_cast<const uint8_t*>(r->data);
      ours.insert(ours.end(), p, p + n);
    }
    EXPECT_EQ(ours.size(), ref.data.size()) << records << " records";
    EXPECT_TRUE(ours == ref.data);
    Kest_Image_Header_Free_List(nullptr, list);
  }
}

// Uncompressed 4:2:2 data: every chroma pair is shared by its two pixels,
// then the pixels are converted to RGB (ours truncates where pydicom
// rounds: one step apart at most).
TEST_F(Pixels, Ybr422IsUpsampledAndConverted) {
  struct stat st {};
  if (stat(Pixel_Read_Python, &st) != 0) GTEST_SKIP() << "no " << Pixel_Read_Python;
  VORLAN_SAMPLE(path, "python3-pydicom", "test_files/SC_ybr_full_422_uncompressed.dcm");
  testkit::Temp_Dir dir;
  const Reference ref = Pydicom_Pixels(path, dir.path().string(), "rgb");
  ASSERT_TRUE(ref.ok);
  Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
  ASSERT_NE(list, nullptr);
  Kest_Image* r = list[0];
  ASSERT_EQ(Kest_Image_Image_Read(nullptr, r), 1);
  ASSERT_EQ(r->g2.pix_samples, 4);  // R, G, B, opaque
  const size_t n = size_t{r->res_x} * r->res_y;
  ASSERT_EQ(n * 3, ref.data.size());
  const auto* p = static_cast<const uint8_t*>(r->data);
  int worst = 0;
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int{p[4 * i + c]} - int{ref.data[3 * i + c]}));
  EXPECT_LE(worst, 1);
  Kest_Image_Header_Free_List(nullptr, list);
}

// Every file of pydicom's test data (sub-folders and names without an
// extension included) either gives pixels for every record or says why not.
TEST_F(Pixels, EveryPixelFileDecodesOrFailsWithAMessage) {
  VORLAN_SAMPLE(any, "python3-pydicom", "test_files/MR_small.dcm");
  const std::filesystem::path folder = std::filesystem::path(any).parent_path();
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  int read = 0;
  std::string refused;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    sink_.clear();
    Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
    if (list == nullptr) continue;  // not an image file: the header read said so
    for (int k = 0; list[k] != nullptr; ++k) {
      Kest_Image* r = list[k];
      if (r->g2.storage == nullptr && r->pixel_offset == 0) continue;  // no pixel data
      sink_.clear();
      if (Kest_Image_Image_Read(nullptr, r) == 1) {
        EXPECT_NE(r->data, nullptr);
        ++read;
      } else {
        EXPECT_FALSE(sink_.messages().empty());
        refused += " " + std::filesystem::path(path).filename().string();
        break;
      }
    }
    Kest_Image_Header_Free_List(nullptr, list);
  }
  std::printf("pydicom test files: %d records read; refused with a message:%s\n", read, refused.c_str());
  EXPECT_GE(read, 10);
}

// An 8-bit grey data set of `columns` × `rows` with `frames` frames.
Data_Set Pixel_Read_Image(uint16_t columns, uint16_t rows, uint16_t bits, int frames = 1, uint16_t samples = 1,
               Order order = Order::Little) {
  Data_Set d(true, order);
  d.el(0x0008, 0x0060, "CS", "OT");
  d.us(0x0028, 0x0002, samples);
  d.el(0x0028, 0x0004, "CS", samples == 3 ? "RGB " : "MONOCHROME2 ");
  if (frames > 1) d.el(0x0028, 0x0008, "IS", std::to_string(frames) + (frames > 9 ? "" : " "));
  d.us(0x0028, 0x0010, rows).us(0x0028, 0x0011, columns);
  d.us(0x0028, 0x0100, bits).us(0x0028, 0x0101, bits).us(0x0028, 0x0102, bits - 1);
  d.us(0x0028, 0x0103, 0);
  return d;
}

struct Read_Result {
  Kest_Image** list = nullptr;
  int ok = 0;
};

Read_Result Pixel_Read_Read(const std::string& bytes) {
  Read_Result out;
  out.list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
  if (out.list != nullptr) out.ok = NEMA_Read_Image(nullptr, out.list[0]);
  return out;
}

const Storage_NEMA* Table(const Kest_Image* r) { return static_cast<const Storage_NEMA*>(r->g2.storage); }

TEST_F(Pixels, PlainDataHoldingMoreFramesThanTheHeaderSays) {
  struct Case {
    const char* why;
    uint32_t bytes;
    int slices;
  };
  const Case cases[] = {{"five frames' worth", 5 * 16, 5}, {"two and a half frames", 40, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Data_Set d = Pixel_Read_Image(4, 4, 8);
    std::string pixels;
    for (uint32_t i = 0; i < c.bytes; ++i) pixels.push_back(static_cast<char>(i));
    d.el(0x7FE0, 0x0010, "OB", pixels);
    const std::string bytes = Part10(Pixel_Read_Explicit_Little) + d.str();
    Read_Result r = Pixel_Read_Read(bytes);
    ASSERT_NE(r.list, nullptr);
    const Kest_Image* t = r.list[0];
    EXPECT_EQ(t->res_z, c.slices);
    ASSERT_NE(Table(t), nullptr);
    EXPECT_EQ(Table(t)->file_offset[1] - Table(t)->file_offset[0], 16);
    ASSERT_EQ(r.ok, 1);
    // The last whole frame is read; half a frame is not.
    EXPECT_EQ(static_cast<const uint8_t*>(t->data)[16 * c.slices - 1], 16 * c.slices - 1);
    Free_Stream_List(r.list);
  }
}

TEST_F(Pixels, OneBitPixelsHaveAFrameSize) {
  // 16 × 2 pixels of 1 bit: 4 bytes a frame, three frames.
  Data_Set d = Pixel_Read_Image(16, 2, 1, 3);
  d.el(0x7FE0, 0x0010, "OB", std::string("\x01\x00\x00\x80" "\xFF\xFF\xFF\xFF" "\x00\x00\x00\x00", 12));
  const std::string bytes = Part10(Pixel_Read_Explicit_Little) + d.str();
  Read_Result r = Pixel_Read_Read(bytes);
  ASSERT_NE(r.list, nullptr);
  ASSERT_NE(Table(r.list[0]), nullptr);
  EXPECT_EQ(Table(r.list[0])->image_size[0], 4);
  ASSERT_EQ(r.ok, 1);
  // Each frame lands in its own place: 2, 32 and 0 pixels set.
  const auto* p = static_cast<const uint8_t*>(r.list[0]->data);
  int set[3] = {};
  for (int i = 0; i < 96; ++i) set[i / 32] += p[i] != 0;
  EXPECT_EQ(set[0], 2);
  EXPECT_EQ(set[1], 32);
  EXPECT_EQ(set[2], 0);
  Free_Stream_List(r.list);
}

// Pixel_Read_Encapsulated data: an item list after the pixel element's header.
std::string Pixel_Read_Encapsulated(const std::vector<std::string>& items) {
  Data_Set e(true, Order::Little);
  e.head(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
  for (const std::string& item : items) e.head(0xFFFE, 0xE000, "", static_cast<uint32_t>(item.size())).raw(item);
  e.head(0xFFFE, 0xE0DD, "", 0);
  return e.str();
}

TEST_F(Pixels, FragmentsOfOneFrameMakeOneStream) {
  // RLE of a 4 × 1 8-bit image in one segment, cut into three fragments.
  std::string frame(64, '\0');
  frame[0] = 1, frame[4] = 64;
  frame += std::string("\x03\x0A\x14\x1E\x28", 5);
  frame.push_back('\0');
  const std::string table("\x00\x00\x00\x00", 4);
  const std::string bytes =
      Part10(Rle) + Pixel_Read_Image(4, 1, 8).str() + Pixel_Read_Encapsulated({table, frame.substr(0, 30), frame.substr(30, 30), frame.substr(60)});
  Read_Result r = Pixel_Read_Read(bytes);
  ASSERT_NE(r.list, nullptr);
  EXPECT_EQ(Table(r.list[0])->count, 3u);
  EXPECT_EQ(r.list[0]->res_z, 1);  // three fragments, one frame
  ASSERT_EQ(r.ok, 1);
  const auto* p = static_cast<const uint8_t*>(r.list[0]->data);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
  Free_Stream_List(r.list);
}

// A run that goes on past its segment's bytes leaves the frame unknown: the
// image read fails saying so, and keeps no pixels.
TEST_F(Pixels, RleRunPastItsSegmentFailsTheImage) {
  std::string frame(64, '\0');
  frame[0] = 1, frame[4] = 64;
  frame += std::string("\xFC\x0A", 2);  // five bytes of 10 for a 3 x 1 image
  const std::string bytes =
      Part10(Rle) + Pixel_Read_Image(3, 1, 8).str() + Pixel_Read_Encapsulated({std::string("\x00\x00\x00\x00", 4), frame});
  Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Kest_Image_Image_Read(nullptr, list[0]), 0);
  EXPECT_EQ(list[0]->data, nullptr);
  EXPECT_TRUE(sink_.contains(Flag_Error_Error, "RLE segment 0 decodes past its 3 bytes"));
  Free_Stream_List(list);
}

// A lossless frame whose restart interval is not a whole number of rows
// (50 samples of rows of 37): the lossless decoder refuses it, the
// fallback decoder reads it, and the image read keeps what the fallback
// read although the first decoder reported an error.
TEST_F(Pixels, LosslessRestartIntervalsOfPartRowsAreReadByTheFallback) {
  const int w = 37, h = 23;
  std::vector<uint16_t> img(w * h);
  for (int i = 0; i < w * h; ++i) img[i] = static_cast<uint16_t>(100 + (i * 37) % 3000);
  testkit::Ljpeg_Params p;
  p.precision = 16;
  p.predictor = 1;
  p.restart = 50;
  const std::vector<uint8_t> stream = testkit::Ljpeg_Encode(img, w, h, p);
  Data_Set d = Pixel_Read_Image(w, h, 16);
  const std::string bytes = Part10("1.2.840.10008.1.2.4.70") + d.str() +
                            Pixel_Read_Encapsulated({std::string(), std::string(stream.begin(), stream.end())});
  testkit::Temp_Dir dir;
  const std::string path = dir.dir() + "part_rows.dcm";
  std::ofstream(path, std::ios::binary) << bytes;
  Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
  ASSERT_NE(list, nullptr);
  Kest_Image* r = list[0];
  ASSERT_EQ(Kest_Image_Image_Read(nullptr, r), 1);
  ASSERT_NE(r->data, nullptr);
  const auto* pixels = static_cast<const uint16_t*>(r->data);
  EXPECT_EQ(std::vector<uint16_t>(pixels, pixels + w * h), img);
  EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "is not a whole number of rows"));
  Kest_Image_Header_Free_List(nullptr, list);
}

// A header claiming more frames than the compressed streams hold fails with
// its count before the frames it claims are allocated: 65535 frames of 512 x
// 512 would be 16 GiB. Freed regions are kept here, so that an allocation
// made and released shows in the pool's figures.
TEST_F(Pixels, JpegFramesPastTheStreamsAreNeverAllocated) {
  const std::string stream("\xFF\xD8\xFF\xD9", 4);
  const std::string bytes = Part10("1.2.840.10008.1.2.4.50") + Pixel_Read_Image(512, 512, 8, 65535).str() +
                            Pixel_Read_Encapsulated({std::string(), stream});
  Pixel_Memory_Set_Kept(SIZE_MAX);
  const std::size_t mapped = Pixel_Memory_Get_Figures().mapped;
  Read_Result r = Pixel_Read_Read(bytes);
  ASSERT_NE(r.list, nullptr);
  EXPECT_EQ(r.ok, 0);
  EXPECT_TRUE(sink_.contains(Flag_Error_Error, "Pixel data holds \x01" "1\x02 of \x01" "65535\x02 frames"));
  EXPECT_LT(Pixel_Memory_Get_Figures().mapped - mapped, std::size_t{64} << 20);
  Free_Stream_List(r.list);
  Pixel_Memory_Keep_By_Use();
}

TEST_F(Pixels, ItemErrorsAbortTheHeaderRead) {
  Data_Set e(true, Order::Little);
  e.head(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).head(0xFFFE, 0xE000, "", 0);
  e.head(0xFFFE, 0xE000, "", 4).raw("abcd").head(0xFFFE, 0xE0DD, "", 0);
  // A fragment list whose item is not E000 never reaches the parser from a
  // file (the tree builder only makes E000 items), so the check is shown on
  // a built element.
  DICOM_List item{};
  item.group = 0xFFFE, item.element = 0xE00D, item.length = 4;
  DICOM_List* items[] = {&item};
  DICOM_List pixel{};
  pixel.group = 0x7FE0, pixel.element = 0x0010, pixel.length = -1, pixel.nb_items = 1, pixel.items = items;
  Kest_Image** list = Stream_List("", Image_Format_Id::Dicom_File);
  list[0]->res_x = list[0]->res_y = 4;
  list[0]->g2.pix_store = 8;
  EXPECT_EQ(NEMA_Parse_7FE0(nullptr, nullptr, &pixel, list), nullptr);
  EXPECT_TRUE(sink_.contains(Flag_Error_Error, "Expecting element 0xE000 in image data but got: 0xe00d"));
  Free_Stream_List(list);
}

TEST_F(Pixels, ZeroColumnsReportsAndKeepsNoTable) {
  Data_Set d = Pixel_Read_Image(0, 4, 8);
  d.el(0x7FE0, 0x0010, "OB", std::string(16, '\x01'));
  const std::string bytes = Part10(Pixel_Read_Explicit_Little) + d.str();
  Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
  if (list != nullptr) {
    EXPECT_EQ(list[0]->g2.storage, nullptr);
    EXPECT_EQ(NEMA_Read_Image(nullptr, list[0]), 0);
  }
  EXPECT_TRUE(sink_.contains(Flag_Error_Error, "Invalid image resolution"));
  Free_Stream_List(list);
}

// Pixel data held in full but shorter than the image is not that image
// (another layout, a private compression): the read fails, with the hint,
// and nothing of the image's size is allocated. A file that ends inside
// data whose length would have held the image keeps what it has, marked
// incomplete: that read fails as well.
TEST_F(Pixels, ShortDataIsNeverASuccess) {
  struct Case {
    const char* why;
    std::string pixels;
    uint32_t declared;  // the element's length; more than `pixels` for a cut file
    const char* warning;
    const char* error;
    bool incomplete;
  };
  const Case cases[] = {
      {"plain bytes", std::string(8, '\x07'), 8, "Image appears to be compressed!",
       "Pixel data too short for the image (\x01" "8\x02/vs/\x01" "16\x02 bytes)", false},
      {"Kodak data", std::string("EKMM\x01\x02\x03\x04", 8), 8, "Kodak proprietary format!",
       "Pixel data too short for the image (\x01" "8\x02/vs/\x01" "16\x02 bytes)", false},
      {"file cut inside the pixels", std::string(10, '\x07'), 16, nullptr,
       "File ends inside the pixel data (\x01" "10\x02/vs/\x01" "16\x02 bytes)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Data_Set d = Pixel_Read_Image(4, 4, 8);
    d.head(0x7FE0, 0x0010, "OB", c.declared).raw(c.pixels);
    const std::string bytes = Part10(Pixel_Read_Explicit_Little) + d.str();
    Read_Result r = Pixel_Read_Read(bytes);
    ASSERT_NE(r.list, nullptr);
    EXPECT_EQ(r.ok, 0);
    if (c.warning != nullptr) {
      EXPECT_TRUE(sink_.contains(Flag_Error_Warning, c.warning));
    }
    EXPECT_TRUE(sink_.contains(Flag_Error_Error, c.error));
    const Kest_Image* t = r.list[0];
    EXPECT_EQ((t->flags & Image_Flag_Incomplete) != 0, c.incomplete);
    if (c.incomplete) {
      ASSERT_NE(t->data, nullptr);
      const auto* p = static_cast<const uint8_t*>(t->data);
      EXPECT_EQ(p[9], 7);   // what the file held
      EXPECT_EQ(p[10], 0);  // and nothing made up after it
      // Asked again, the record does not pass for read.
      EXPECT_EQ(Kest_Image_Image_Read(nullptr, r.list[0]), 0);
    } else {
      EXPECT_EQ(t->data, nullptr);
    }
    Free_Stream_List(r.list);
    sink_.clear();
  }
}

// Big-endian 8-bit values: OB is a byte stream and stays in order; OW holds
// 16-bit words whose two bytes come swapped.
TEST_F(Pixels, BigEndianBytesFollowTheirVr) {
  struct Case {
    const char* vr;
    std::string stored;
  };
  const Case cases[] = {{"OB", std::string("\x01\x02\x03\x04", 4)}, {"OW", std::string("\x02\x01\x04\x03", 4)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vr);
    Data_Set d = Pixel_Read_Image(2, 2, 8, 1, 1, Order::Big);
    d.el(0x7FE0, 0x0010, c.vr, c.stored);
    const std::string bytes = Part10("1.2.840.10008.1.2.2") + d.str();
    Read_Result r = Pixel_Read_Read(bytes);
    ASSERT_NE(r.list, nullptr);
    ASSERT_EQ(r.ok, 1);
    const auto* p = static_cast<const uint8_t*>(r.list[0]->data);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    Free_Stream_List(r.list);
  }
}

// 12 bits stored under 8 allocated, packed two values in three bytes (the
// DICOM packing): the element's length says 1.5 bytes a value, so 12 bits
// allocated. pydicom does not read this layout; the values are the
// fixture's own.
TEST_F(Pixels, TwelveBitsPackedUnderEightAllocated) {
  constexpr uint16_t columns = 16, rows = 4;
  std::vector<uint16_t> values;
  for (int i = 0; i < columns * rows; ++i) values.push_back(static_cast<uint16_t>(0x123 + 3 * i));
  std::string packed;
  for (size_t i = 0; i < values.size(); i += 2) {
    const uint16_t a = values[i], b = values[i + 1];
    packed.push_back(static_cast<char>(a & 0xFF));
    packed.push_back(static_cast<char>((a >> 8) | ((b & 0x0F) << 4)));
    packed.push_back(static_cast<char>(b >> 4));
  }
  Data_Set d(true, Order::Little);
  d.us(0x0028, 0x0002, 1).el(0x0028, 0x0004, "CS", "MONOCHROME2 ");
  d.us(0x0028, 0x0010, rows).us(0x0028, 0x0011, columns);
  d.us(0x0028, 0x0100, 8).us(0x0028, 0x0101, 12).us(0x0028, 0x0102, 11).us(0x0028, 0x0103, 0);
  d.el(0x7FE0, 0x0010, "OB", packed);
  const std::string bytes = Part10(Pixel_Read_Explicit_Little) + d.str();
  Read_Result r = Pixel_Read_Read(bytes);
  ASSERT_NE(r.list, nullptr);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.list[0]->g2.pix_store, 16);  // 12 allocated, unpacked to whole words
  const auto* p = static_cast<const uint16_t*>(r.list[0]->data);
  EXPECT_EQ(std::vector<uint16_t>(p, p + values.size()), values);
  Free_Stream_List(r.list);
}

TEST_F(Pixels, ItemWrappingIsRemoved) {
  struct Case {
    const char* why;
    std::string in;
    std::string out;
  };
  const std::string ab("\xFE\xFF\x00\xE0\x02\x00\x00\x00" "ab", 10);
  const std::string table("\xFE\xFF\x00\xE0\x04\x00\x00\x00" "TTTT", 12);
  const std::string undefined("\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF" "xyzw" "\xFE\xFF\x0D\xE0\x00\x00\x00\x00", 20);
  const std::string end("\xFE\xFF\xDD\xE0\x00\x00\x00\x00", 8);
  const Case cases[] = {
      {"no items: unchanged", "plain", "plain"},
      {"table and two fragments joined", table + ab + ab + end, "TTTTabab"},
      {"undefined length up to its delimiter", undefined + ab, "xyzwab"},
      {"length past the end is cut", std::string("\xFE\xFF\x00\xE0\x10\x00\x00\x00" "abc", 11), "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<uint8_t> b(c.in.begin(), c.in.end());
    const uint32_t n = NEMA_Unwrap_Items(nullptr, b.data(), static_cast<uint32_t>(b.size()), false);
    EXPECT_EQ(std::string(b.begin(), b.begin() + n), c.out);
  }
}

// Plain pixels of a large slice are read into pixel memory and stay there
// as the image (little-endian as they are, big-endian swapped in place),
// small ones come from the C allocator, and freeing the records gives the
// blocks back.
TEST_F(Pixels, LargePlainPixelsStayInPixelMemory) {
  struct Case {
    const char* why;
    uint16_t side;
    Order order;
    const char* syntax;
    bool pooled;
  };
  const Case cases[] = {{"512 x 512, little-endian", 512, Order::Little, Pixel_Read_Explicit_Little, true},
                        {"512 x 512, big-endian", 512, Order::Big, "1.2.840.10008.1.2.2", true},
                        {"16 x 16", 16, Order::Little, Pixel_Read_Explicit_Little, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::size_t in_use = Pixel_Memory_Get_Figures().in_use;
    Data_Set d = Pixel_Read_Image(c.side, c.side, 16, 1, 1, c.order);
    const uint32_t count = uint32_t{c.side} * c.side;
    std::string pixels;
    for (uint32_t i = 0; i < count; ++i) {
      const uint16_t v = static_cast<uint16_t>(i * 7);
      const char hi = static_cast<char>(v >> 8), lo = static_cast<char>(v & 0xFF);
      pixels += c.order == Order::Big ? std::string{hi, lo} : std::string{lo, hi};
    }
    d.el(0x7FE0, 0x0010, "OW", pixels);
    Read_Result r = Pixel_Read_Read(Part10(c.syntax) + d.str());
    ASSERT_NE(r.list, nullptr);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(Pixel_Memory_Owns(r.list[0]->data), c.pooled);
    const auto* p = static_cast<const uint16_t*>(r.list[0]->data);
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < count; ++i) wrong += p[i] != static_cast<uint16_t>(i * 7);
    EXPECT_EQ(wrong, 0u);
    Free_Stream_List(r.list);
    EXPECT_EQ(Pixel_Memory_Get_Figures().in_use, in_use);
  }
}

// The range and checksum of plain pixels are measured part by part as the
// read lands them, and only where the record keeps the bytes as read: a
// slice of several parts has the range its values give (the extremes in
// its later parts), big-endian words are measured as the swap leaves them,
// the window of 12 stored bits holds, and the checksum is the sum a pass
// over the final pixels gives.
TEST_F(Pixels, RangeAndChecksumOfPixelsMeasuredAsTheyLand) {
  struct Case {
    const char* why;
    uint16_t side, bits;
    Order order;
    const char* syntax;
    const char* photometric;
    bool is_signed;
    int32_t lo, hi;
  };
  const Case cases[] = {
      {"600 x 600 words, three parts", 600, 16, Order::Little, Pixel_Read_Explicit_Little, "MONOCHROME2 ", false, 5, 60000},
      {"big-endian words, swapped after the read", 600, 16, Order::Big, "1.2.840.10008.1.2.2", "MONOCHROME2 ", false,
       5, 60000},
      {"12 signed bits under 16, bits above set", 600, 12, Order::Little, Pixel_Read_Explicit_Little, "MONOCHROME1 ", true, -2048,
       2047},
      {"bytes, 900 x 900", 900, 8, Order::Little, Pixel_Read_Explicit_Little, "MONOCHROME2 ", false, 3, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const uint16_t allocated = c.bits > 8 ? 16 : 8;
    Data_Set d(true, c.order);
    d.el(0x0008, 0x0060, "CS", "OT");
    d.us(0x0028, 0x0002, 1).el(0x0028, 0x0004, "CS", c.photometric);
    d.us(0x0028, 0x0010, c.side).us(0x0028, 0x0011, c.side);
    d.us(0x0028, 0x0100, allocated).us(0x0028, 0x0101, c.bits).us(0x0028, 0x0102, c.bits - 1);
    d.us(0x0028, 0x0103, c.is_signed ? 1 : 0);
    const uint32_t count = uint32_t{c.side} * c.side;
    // Values between the extremes, the smallest in the second part and the
    // largest last.
    std::vector<int32_t> values(count);
    uint32_t seed = 99;
    for (auto& v : values) v = c.lo + 1 + static_cast<int32_t>((seed = seed * 1103515245u + 12345u) >> 16) % (c.hi - c.lo - 1);
    values[count / 2] = c.lo;
    values[count - 1] = c.hi;
    std::string pixels;
    for (const int32_t v : values) {
      if (allocated == 8) {
        pixels.push_back(static_cast<char>(v));
        continue;
      }
      // Bits above the stored ones are not part of the value.
      const auto word = static_cast<uint16_t>(c.bits < 16 ? (static_cast<uint32_t>(v) & 0xFFFu) | 0xA000u : v);
      const char hi = static_cast<char>(word >> 8), lo = static_cast<char>(word & 0xFF);
      pixels += c.order == Order::Big ? std::string{hi, lo} : std::string{lo, hi};
    }
    d.el(0x7FE0, 0x0010, allocated == 8 ? "OB" : "OW", pixels);
    // Pixel_Read_Read from a file, as a series is.
    testkit::Temp_Dir dir;
    const std::string path = dir.write("slice.dcm", Part10(c.syntax) + d.str());
    Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::Dicom_File);
    ASSERT_NE(list, nullptr);
    Kest_Image* r = list[0];
    ASSERT_EQ(Kest_Image_Image_Read(nullptr, r), 1);
    // Bytes take the whole range of a byte; the checksum still sums them.
    EXPECT_EQ(r->g2.pix_min, allocated == 8 ? 0 : c.lo);
    EXPECT_EQ(r->g2.pix_max, allocated == 8 ? 255 : c.hi);
    Kest_Pixel_Totals pass;
    ASSERT_TRUE(Kest_Image_Pixel_Totals(r, &pass));
    EXPECT_EQ(pass.min, c.lo);
    EXPECT_EQ(pass.max, c.hi);
    EXPECT_EQ(static_cast<uint32_t>(r->checksum), pass.sum);
    Kest_Image_Header_Free_List(nullptr, list);
  }
}

}  // namespace
