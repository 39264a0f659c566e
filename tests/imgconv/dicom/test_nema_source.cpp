// The header reader's file source reads in blocks: reads across the edges of
// its window, values larger than it, positions past the end, a file that
// shrinks while it is open, and whole headers read from a file matching the
// same bytes read from memory element for element, cut short or not.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/dicom/nema_element.h"
#include "imgconv/dicom/nema_source.h"
#include "nema_fixture.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using nema_fixture::Data_Set;
using testkit::Order;

constexpr std::size_t Window = Nema_Source::Window_Bytes;

// Bytes whose value tells their position.
std::string Counting(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

TEST(Nema_Source, ReadsAcrossWindowEdgesMatchTheFile) {
  testkit::Temp_Dir dir;
  const std::string bytes = Counting(3 * Window + 123);
  const std::string path = dir.write("data.bin", bytes);
  Nema_Source src;
  ASSERT_TRUE(src.Open(nullptr, 1, path.c_str(), 0, __LINE__));
  ASSERT_EQ(src.size, bytes.size());
  const std::size_t first = Nema_Source::First_Fill_Bytes;
  // {position, bytes}: inside the first fill, across its end, across a full
  // window's end, back before the window, larger than the window, the last bytes.
  const struct { std::size_t pos, n; } cases[] = {
      {128, 4},         {first - 5, 12},     {first + Window - 3, 8}, {10, 100},
      {Window - 7, 2 * Window}, {bytes.size() - 9, 9}, {0, bytes.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    std::vector<char> out(c.n);
    ASSERT_TRUE(src.Read_At(static_cast<int64_t>(c.pos), out.data(), c.n, true, __LINE__));
    EXPECT_EQ(std::memcmp(out.data(), bytes.data() + c.pos, c.n), 0);
  }
  // Values: small ones from the window, a large one straight into its buffer.
  ASSERT_TRUE(src.Seek(static_cast<int64_t>(first - 3), __LINE__));
  for (const std::size_t n : {std::size_t{6}, Window + 17, std::size_t{40}}) {
    int64_t at = 0;
    ASSERT_TRUE(src.Tell(&at, __LINE__));
    uint8_t* value = src.Read_Value(0, static_cast<int32_t>(n));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::memcmp(value, bytes.data() + at, n), 0);
    EXPECT_EQ(value[n], 0);
    EXPECT_EQ(value[n + 1], 0);
    std::free(value);
    int64_t after = 0;
    ASSERT_TRUE(src.Tell(&after, __LINE__));
    EXPECT_EQ(after, at + static_cast<int64_t>(n));
  }
}

TEST(Nema_Source, EndsAreRefusedWithTheirMessages) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("short.bin", Counting(100));
  testkit::Capture_Sink sink;
  Nema_Source src;
  ASSERT_TRUE(src.Open(nullptr, 1, path.c_str(), 4000, __LINE__));  // claims more than there is
  EXPECT_EQ(src.size, 100u);
  EXPECT_TRUE(src.Seek(100, __LINE__));
  EXPECT_FALSE(src.Seek(101, __LINE__));
  EXPECT_TRUE(sink.contains(2, "while seeking pos 101"));
  uint8_t b[8];
  EXPECT_FALSE(src.Read_At(96, b, 8, true, __LINE__));
  EXPECT_TRUE(sink.contains(2, "End of File while reading: (4 /vs/ 8)"));
  ASSERT_TRUE(src.Seek(95, __LINE__));
  EXPECT_FALSE(src.Skip(6));
  EXPECT_EQ(src.Read_Value(0, 6), nullptr);
  EXPECT_EQ(src.Read_Value(0, -1), nullptr);
  EXPECT_TRUE(src.Skip(5));
  Nema_Header h;
  EXPECT_FALSE(Nema_Read_Element(src, 8, false, 0, &h));
  int64_t at = 0;
  ASSERT_TRUE(src.Tell(&at, __LINE__));
  EXPECT_EQ(at, 100);
}

// A file that loses its tail after it was opened: what the window can no
// longer hold is read the unbuffered way and fails as that way does.
TEST(Nema_Source, FileCutWhileOpenFailsCleanly) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("cut.bin", Counting(3 * Window));
  testkit::Capture_Sink sink;
  Nema_Source src;
  ASSERT_TRUE(src.Open(nullptr, 1, path.c_str(), 0, __LINE__));
  ASSERT_EQ(truncate(path.c_str(), 1000), 0);
  ASSERT_TRUE(src.Seek(static_cast<int64_t>(Window), __LINE__));
  EXPECT_EQ(src.Read_Value(0, 64), nullptr);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "End of data while reading"));
  EXPECT_EQ(src.Read_Value(0, static_cast<int32_t>(Window)), nullptr);
  uint8_t b[4];
  EXPECT_FALSE(src.Read_At(2 * Window, b, 4, true, __LINE__));
  EXPECT_TRUE(sink.contains(2, "End of File while reading: (0 /vs/ 4)"));
  Nema_Header h;
  EXPECT_FALSE(Nema_Read_Element(src, 8, false, 0, &h));
}

// Many small elements (headers falling across the window's edges), a
// private value larger than the window, more elements, then the pixels.
std::string Large_Header_File() {
  Data_Set d(true, Order::Little);
  d.el(0x0008, 0x0060, "CS", "OT").el(0x0008, 0x0070, "LO", "Maker ");
  d.el(0x0009, 0x0010, "LO", "TESTING ");
  for (int k = 0; k < 1500; ++k) d.el(0x0009, static_cast<uint16_t>(0x1000 + k % 0xFF), "SH", "abcde ");
  d.el(0x0009, 0x10FF, "OB", Counting(Window + 4001));
  for (int k = 0; k < 40; ++k) d.el(0x0011, static_cast<uint16_t>(0x1000 + k), "LO", "x ");
  d.us(0x0028, 0x0002, 1).el(0x0028, 0x0004, "CS", "MONOCHROME2 ");
  d.us(0x0028, 0x0010, 16).us(0x0028, 0x0011, 16).us(0x0028, 0x0100, 16);
  d.us(0x0028, 0x0101, 16).us(0x0028, 0x0102, 15);
  d.head(0x7FE0, 0x0010, "OW", 512).fill(512, 3);
  return nema_fixture::Part10("1.2.840.10008.1.2.1") + d.str();
}

Kest_Image** Nema_Source_File_List(const std::string& path, uint32_t size) {
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  list[0] = Kest_Image_Header_New(nullptr);
  list[0]->source = Image_Source_File;
  list[0]->input = strdup(path.c_str());
  list[0]->file_size = size;
  list[0]->format = Image_Format_Id::Dicom_File;
  return list;
}

// Every message of a read with the element traces on, the data's name
// replaced, and what the records say.
std::vector<std::string> Read_Log(Kest_Image** list, const std::string& name) {
  testkit::Capture_Sink sink;
  const int8_t trace = Flag_Trace;
  Flag_Trace = 19;
  Kest_Image** read = NEMA_Read_Header(nullptr, list);
  Flag_Trace = trace;
  std::vector<std::string> log;
  for (const testkit::Message& m : sink.messages()) {
    std::string t = m.text;
    for (const std::string& who : {name, std::string("from stream")})
      for (std::size_t at = 0; !who.empty() && (at = t.find(who, at)) != std::string::npos; at += 6)
        t.replace(at, who.size(), "<data>");
    log.push_back(std::to_string(m.level) + " " + t);
  }
  for (Kest_Image** r = read; r != nullptr && *r != nullptr; ++r)
    log.push_back("record " + std::to_string((*r)->res_x) + "x" + std::to_string((*r)->res_y) + " pixels at " +
                  std::to_string((*r)->pixel_offset));
  if (read != nullptr) Kest_Image_Header_Free_List(nullptr, read);  // a stream's bytes stay the caller's
  return log;
}

TEST(Nema_Source, FileHeadersReadAsTheSameBytesInMemory) {
  ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  const std::string full = Large_Header_File();
  ASSERT_GT(full.size(), Window + Nema_Source::First_Fill_Bytes);
  testkit::Temp_Dir dir;
  // Whole, cut inside the small elements, inside and after the large value,
  // inside the pixels, and one byte short.
  std::vector<std::size_t> lengths = {full.size(), full.size() - 1, full.size() - 300};
  for (std::size_t n = 140; n < full.size(); n += 4099) lengths.push_back(n);
  for (const std::size_t n : lengths) {
    SCOPED_TRACE(n);
    const std::string bytes = full.substr(0, n);
    const std::string path = dir.write("cut.dcm", bytes);
    // The record claims the whole file, as one listed before it was cut would.
    const std::vector<std::string> from_file =
        Read_Log(Nema_Source_File_List(path, static_cast<uint32_t>(full.size())), path);
    // A stream is read where it lies: no slot of dicomlib's ring is taken.
    const int32_t ring = File_Work_File_Count;
    const std::vector<std::string> from_memory = Read_Log(nema_fixture::Stream_List(bytes, Image_Format_Id::Dicom_File), "");
    EXPECT_EQ(File_Work_File_Count, ring);
    EXPECT_EQ(from_file, from_memory);
    if (n == full.size()) {
      ASSERT_FALSE(from_file.empty());
      EXPECT_EQ(from_file.back().rfind("record 16x16 pixels at ", 0), 0u) << from_file.back();
    }
  }
}

}  // namespace
