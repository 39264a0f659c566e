// A slice read end to end (format probe, header reader, pixel reader) gives
// the same answers from a file and from memory, reads nothing outside its
// bytes, and opens its file once.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/format_detect.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/dicom/dicom_reader.h"
#include "nema_fixture.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/byte_source.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/fenced_bytes.h"
#include "tests/testkit/temp_dir.h"

namespace {

using nema_fixture::Data_Set;
using nema_fixture::Part10;
using testkit::Order;

// What a slice read answers, compared between the two sources.
struct Answer {
  Image_Format_Id format = Image_Format_Id::None;
  bool header = false;
  int res_x = 0, res_y = 0, res_z = 0, bits = 0;
  std::string patient_id = {};
  uint32_t pixel_offset = 0;
  int pixels = 0;  // the image read's answer
  int32_t checksum = 0;

  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << "{format " << a.format << ", header " << a.header << ", " << a.res_x << "x"
             << a.res_y << "x" << a.res_z << ", bits " << a.bits << ", id '" << a.patient_id
             << "', pixels at " << a.pixel_offset << ", read " << a.pixels << ", sum "
             << a.checksum << "}";
}

Answer Read_Slice(int stream_size, const char* input) {
  Answer a;
  Byte_Source_Session session;
  a.format = Kest_Image_Format_Get(nullptr, stream_size, input);
  if (Image_Format_Number(a.format) <= 2) return a;
  Kest_Image** list = Kest_Image_Header_Read(nullptr, stream_size, input, a.format);
  if (list == nullptr || list[0] == nullptr) {
    std::free(list);
    return a;
  }
  Kest_Image* r = list[0];
  a.header = true;
  a.res_x = r->res_x, a.res_y = r->res_y, a.res_z = r->res_z, a.bits = r->g2.pix_store;
  a.patient_id = r->g3.patient_ID != nullptr ? r->g3.patient_ID : "";
  a.pixel_offset = r->pixel_offset;
  a.pixels = Kest_Image_Image_Read(nullptr, r);
  if (a.pixels > 0) a.checksum = Image_Image_Checksum(r);
  if (stream_size != 0)
    for (Kest_Image** p = list; *p != nullptr; ++p) (*p)->input = nullptr;
  Kest_Image_Header_Free_List(nullptr, list);
  return a;
}

// An image data set of `rows` x `columns` x 16 bits with its pixels.
std::string Reader_Sources_Image(const std::string& preamble, bool explicit_vr, uint16_t rows, uint16_t columns,
                  std::size_t pixel_bytes) {
  Data_Set d(explicit_vr, Order::Little);
  d.el(0x0008, 0x0060, "CS", "OT").el(0x0010, 0x0020, "LO", "ID-42 ");
  d.us(0x0028, 0x0002, 1).el(0x0028, 0x0004, "CS", "MONOCHROME2 ");
  d.us(0x0028, 0x0010, rows).us(0x0028, 0x0011, columns).us(0x0028, 0x0100, 16);
  d.us(0x0028, 0x0101, 16).us(0x0028, 0x0102, 15);
  d.head(0x7FE0, 0x0010, "OW", static_cast<uint32_t>(2u * rows * columns));
  std::string pixels;
  for (std::size_t i = 0; i < pixel_bytes; ++i) pixels.push_back(static_cast<char>(i * 7 + 1));
  return preamble + d.str() + pixels;
}

class Reader_Sources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  }
  testkit::Capture_Sink sink_;
};

TEST_F(Reader_Sources, FileAndMemoryGiveTheSameAnswers) {
  const std::string explicit_little = Part10("1.2.840.10008.1.2.1");
  struct Case {
    const char* why;
    std::string bytes;
    Answer expected;  // the fields the file read must give
  };
  const Case cases[] = {
      {"DICOM file, explicit VR", Reader_Sources_Image(explicit_little, true, 16, 12, 384),
       {Image_Format_Id::Dicom_File, true, 12, 16, 1, 16, "ID-42", 0, 1, 0}},
      {"DICOM file cut inside its pixels", Reader_Sources_Image(explicit_little, true, 16, 16, 300),
       {Image_Format_Id::Dicom_File, true, 16, 16, 1, 16, "ID-42", 0, 0, 0}},
      {"DICOM file cut inside its meta group", explicit_little.substr(0, 140) + std::string(400, 'x'),
       {Image_Format_Id::Dicom_File}},
      {"ACR-NEMA data set, implicit VR", Reader_Sources_Image("", false, 16, 16, 512),
       {Image_Format_Id::Dicom, true, 16, 16, 1, 16, "ID-42", 0, 1, 0}},
      {"no known format", std::string(600, 'x'), {Image_Format_Id::Unknown}},
      {"too short for any test", "DIC", {Image_Format_Id::Unknown}},
  };
  testkit::Temp_Dir dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // No extension: a file is then tested by its content, as a stream is.
    const std::string path = dir.write("case" + std::to_string(n++), c.bytes);
    const Answer from_file = Read_Slice(0, path.c_str());
    testkit::Fenced_Bytes fenced(c.bytes);
    ASSERT_NE(fenced.data(), nullptr);
    const Answer from_memory = Read_Slice(static_cast<int>(c.bytes.size()), fenced.data());
    EXPECT_EQ(from_file, from_memory);
    Answer expected = c.expected;
    // Where the pixels start and what they sum to is the reader's to say;
    // the two sources must agree on it.
    expected.pixel_offset = from_file.pixel_offset;
    expected.checksum = from_file.checksum;
    EXPECT_EQ(from_file, expected);
    if (c.expected.pixels > 0) {
      EXPECT_NE(from_file.checksum, 0);
    }
    sink_.clear();
  }
}

TEST_F(Reader_Sources, OpeningASliceOpensItsFileOnce) {
  testkit::Temp_Dir dir;
  const std::string path =
      dir.write("slice.dcm", Reader_Sources_Image(Part10("1.2.840.10008.1.2.1"), true, 8, 8, 128));
  const uint64_t before = Byte_Source_Opens();
  const Answer a = Read_Slice(0, path.c_str());
  EXPECT_EQ(a.pixels, 1);
  EXPECT_EQ(Byte_Source_Opens() - before, 1u);
}

}  // namespace

// A file that shrinks between its header read and its pixel read: the pixel
// reader's source, measured when it opens, places itself where the header
// said and finds nothing there, with the message of the missing element or
// of the cut pixels, and no read past the file.
TEST_F(Reader_Sources, AFileCutAfterItsHeaderReadSaysWhatIsMissing) {
  testkit::Temp_Dir dir;
  struct Case {
    const char* why;
    int keep_after_offset;  // bytes kept from the pixel element on; -1: none of it
    const char* says;
  };
  const Case cases[] = {
      {"cut before the pixel element", -1, "No Pixel Data element at offset"},
      {"cut inside the pixels", 8 + 40, "End of data while reading \x01" "512\x02 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    sink_.clear();
    const std::string path = dir.write("cut.dcm", Reader_Sources_Image(Part10("1.2.840.10008.1.2.1"), true, 16, 16, 512));
    Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0], nullptr);
    Kest_Image* r = list[0];
    const long keep = c.keep_after_offset < 0 ? static_cast<long>(r->pixel_offset) - 4
                                               : static_cast<long>(r->pixel_offset) + c.keep_after_offset;
    ASSERT_EQ(::truncate(path.c_str(), keep), 0);
    EXPECT_LE(Kest_Image_Image_Read(nullptr, r), 0);
    bool said = false;
    for (const testkit::Message& m : sink_.messages()) said = said || m.text.find(c.says) != std::string::npos;
    EXPECT_TRUE(said) << c.says;
    Kest_Image_Header_Free_List(nullptr, list);
  }
}
