// Damaged copies of pydicom's files through the whole read: cut at several
// points, the pixel element's length changed, the image size changed. No
// read reports success after an error message, none allocates the size a
// damaged header claims, and a file cut inside its plain pixels keeps what
// it holds, marked incomplete.
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/dicom_reader.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"

namespace {

class Damaged : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  }
  testkit::Capture_Sink sink_;
};

struct Source_File {
  const char* file;
  bool big;    // explicit VR big endian
  bool plain;  // uncompressed pixels
};

// Explicit VR files only: the element offsets below are found by their tags.
const Source_File Sources[] = {
    {"MR_small.dcm", false, true},       {"CT_small.dcm", false, true},
    {"rtdose_expb.dcm", true, true},    {"ExplVR_BigEnd.dcm", true, true},
    {"MR_small_RLE.dcm", false, false},  {"SC_rgb_rle.dcm", false, false},
    {"MR_small_jpeg_ls_lossless.dcm", false, false},
};

std::string Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Tag(uint16_t group, uint16_t element, bool big) {
  std::string t(4, '\0');
  if (big) {
    t[0] = static_cast<char>(group >> 8), t[1] = static_cast<char>(group), t[2] = static_cast<char>(element >> 8);
    t[3] = static_cast<char>(element);
  } else {
    t[0] = static_cast<char>(group), t[1] = static_cast<char>(group >> 8), t[2] = static_cast<char>(element);
    t[3] = static_cast<char>(element >> 8);
  }
  return t;
}

void Put(std::string* b, size_t at, uint32_t value, int bytes, bool big) {
  for (int k = 0; k < bytes; ++k) {
    const int shift = big ? 8 * (bytes - 1 - k) : 8 * k;
    (*b)[at + k] = static_cast<char>(value >> shift);
  }
}

struct Mutation {
  std::string name;
  std::string bytes;
  bool cut_in_plain_pixels = false;  // a cut whose record must be kept, incomplete
  size_t value_start = 0;            // of the pixel data, for the kept bytes
};

std::vector<Mutation> Mutations(const Source_File& s, const std::string& file) {
  std::vector<Mutation> out;
  const std::string tag = Tag(0x7FE0, 0x0010, s.big);
  const size_t ob = file.rfind(tag + "OB"), ow = file.rfind(tag + "OW");
  const size_t pixel = ob == std::string::npos ? ow : ow == std::string::npos ? ob : std::max(ob, ow);
  const size_t rows = file.find(Tag(0x0028, 0x0010, s.big));
  if (pixel == std::string::npos || rows == std::string::npos) return out;
  const size_t value = pixel + 12;
  // The value's bytes (encapsulated data: to the end of the file).
  uint32_t length = 0;
  for (int k = 0; k < 4; ++k)
    length |= uint32_t{static_cast<uint8_t>(file[pixel + 8 + k])} << (s.big ? 8 * (3 - k) : 8 * k);
  if (length == 0xFFFFFFFFu || length > file.size() - value) length = static_cast<uint32_t>(file.size() - value);
  // Cuts: in the header, just after the pixel element's header, and at a
  // quarter, a half and near the end of its value.
  out.push_back({"cut in the header", file.substr(0, rows + 4)});
  out.push_back({"cut after the pixel header", file.substr(0, value)});
  for (const double f : {0.25, 0.5, 0.99}) {
    const size_t at = value + static_cast<size_t>(f * length) / 2 * 2;
    out.push_back({"cut at " + std::to_string(static_cast<int>(f * 100)) + "% of the pixels", file.substr(0, at),
                   s.plain && f >= 0.5, value});
  }
  // Lengths and sizes: the pixel element's length past the file, a short
  // one, and an image of 32768 × 32768 in the same bytes.
  Mutation longer{"pixel length past the file", file};
  Put(&longer.bytes, pixel + 8, 0x7FFFFFF0u, 4, s.big);
  out.push_back(longer);
  if (s.plain) {
    Mutation shorter{"pixel length a third", file};
    Put(&shorter.bytes, pixel + 8, length / 3 / 2 * 2, 4, s.big);
    out.push_back(shorter);
  }
  Mutation huge{"rows and columns 32768", file};
  Put(&huge.bytes, rows + 8, 32768, 2, s.big);
  const size_t columns = file.find(Tag(0x0028, 0x0011, s.big));
  if (columns != std::string::npos) Put(&huge.bytes, columns + 8, 32768, 2, s.big);
  out.push_back(huge);
  return out;
}

long Peak_Kib() {
  rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

bool Has_Error(const testkit::Capture_Sink& sink) {
  for (const testkit::Message& m : sink.messages())
    if (m.level == Flag_Error_Error) return true;
  return false;
}

TEST_F(Damaged, NoSuccessAfterAnErrorAndNoHugeAllocation) {
  const long before = Peak_Kib();
  testkit::Temp_Dir dir;
  int files = 0, kept = 0;
  for (const Source_File& s : Sources) {
    const auto found = testkit::Find_Sample("python3-pydicom", std::string("test_files/") + s.file);
    if (found.status == testkit::Sample_Status::Package_Absent) GTEST_SKIP() << found.message;
    if (found.status != testkit::Sample_Status::Found) continue;  // not in every pydicom release
    const std::string original = Load(found.path);
    const std::vector<Mutation> mutations = Mutations(s, original);
    ASSERT_FALSE(mutations.empty()) << s.file;
    for (const Mutation& m : mutations) {
      SCOPED_TRACE(std::string(s.file) + ": " + m.name);
      const std::string path = dir.write("damaged.dcm", m.bytes);
      ++files;
      sink_.clear();
      Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
      if (list == nullptr) {
        EXPECT_FALSE(m.cut_in_plain_pixels) << "the header read refused a file cut inside its pixels";
        continue;
      }
      for (int k = 0; list[k] != nullptr; ++k) {
        Kest_Image* r = list[k];
        sink_.clear();
        const int ok = Kest_Image_Image_Read(nullptr, r);
        const bool error = Has_Error(sink_);
        EXPECT_FALSE(ok == 1 && error) << "success after an error message";
        if (ok != 1) {
          EXPECT_FALSE(sink_.messages().empty()) << "a failed read without a word";
        }
        if ((r->flags & Image_Flag_Incomplete) != 0) {
          EXPECT_EQ(ok, 0);
          EXPECT_TRUE(error);
          ASSERT_NE(r->data, nullptr);
        }
        if (!m.cut_in_plain_pixels) continue;
        EXPECT_NE(r->flags & Image_Flag_Incomplete, 0u) << "a cut file not marked incomplete";
        EXPECT_TRUE(sink_.contains(Flag_Error_Error, "File ends inside the pixel data"));
        if (r->data != nullptr && !s.big) {
          // Little-endian plain pixels are kept as the file held them.
          const size_t held = m.bytes.size() - m.value_start;
          EXPECT_EQ(0, std::memcmp(r->data, m.bytes.data() + m.value_start, held));
          ++kept;
        }
      }
      Kest_Image_Header_Free_List(nullptr, list);
    }
  }
  std::printf("damaged copies read: %d; cut records kept incomplete: %d\n", files, kept);
  EXPECT_GT(kept, 0);
  // The images the damaged headers claim would take gigabytes.
  EXPECT_LT(Peak_Kib() - before, 256L * 1024);
}

}  // namespace
