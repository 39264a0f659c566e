// The vendor readers' kit: bounded header fields, the input of one read and
// its failure lines, header texts, companion names and text lines.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/image_record.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_lines.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/fenced_bytes.h"
#include "tests/testkit/temp_dir.h"

namespace {

// A record reading `bytes` from memory.
struct Stream_Record {
  explicit Stream_Record(const testkit::Fenced_Bytes& bytes) {
    r.source = Image_Source_Stream;
    r.input = const_cast<char*>(bytes.data());
    r.file_size = static_cast<uint32_t>(bytes.size());
  }
  Kest_Image r{};
};

TEST(Reader_Kit, HeaderBlockNeverReadsOutsideItself) {
  const Header_Block b(std::vector<uint8_t>{1, 2, 3, 4, 'a', 'b', 0, 'c'}, 1);
  EXPECT_TRUE(b.Has(0, 8));
  EXPECT_TRUE(b.Has(8, 0));
  EXPECT_FALSE(b.Has(7, 2));
  EXPECT_FALSE(b.Has(UINT64_MAX, 2));
  EXPECT_EQ(b.UShort(0), 0x0102);
  EXPECT_EQ(b.Int(0), 0x01020304);
  EXPECT_EQ(b.Int(5), 0);  // three bytes left
  EXPECT_EQ(b.Byte(8), 0);
  EXPECT_EQ(b.At(6, 3), nullptr);
  EXPECT_EQ(b.Text(4, 10), "ab");  // stops at the NUL
  EXPECT_EQ(b.Text(7, 10), "c");   // and at the end
  EXPECT_EQ(b.Text(9, 1), "");
}

TEST(Reader_Kit, ShortReadsAndSeeksSayWhereAndHowMuch) {
  testkit::Fenced_Bytes bytes(std::string(100, 'x'));
  Stream_Record s(bytes);
  testkit::Capture_Sink sink;
  Reader_Input input(nullptr, "local_Test");
  ASSERT_TRUE(input.Open(&s.r));
  char buf[200];
  EXPECT_TRUE(input.Read(buf, 60));
  EXPECT_FALSE(input.Read(buf, 60));
  EXPECT_TRUE(sink.contains(Level_Warning, "End of File while reading: (40 /vs/ 60) (from stream)"));
  EXPECT_EQ(input.Tell(), 60u);
  EXPECT_FALSE(input.Seek(101));
  EXPECT_TRUE(sink.contains(Level_Warning, "while seeking pos 101"));
  EXPECT_FALSE(input.Seek(-1));
  EXPECT_TRUE(input.Seek(100));
  EXPECT_EQ(input.Get_Char(), -1);
  EXPECT_FALSE(input.Failed());
  // A block length taken from a file may be anything: one longer than what
  // is left is a short read, refused before anything its size is made.
  ASSERT_TRUE(input.Seek(90));
  Header_Block b;
  EXPECT_FALSE(input.Read_Block(std::size_t{1} << 40, 1, &b));
  EXPECT_TRUE(sink.contains(Level_Warning, "End of File while reading: (10 /vs/ 2147483647) (from stream)"));
  EXPECT_TRUE(input.Read_Block(10, 1, &b));
  EXPECT_EQ(b.size(), 10u);
}

TEST(Reader_Kit, AFileThatCannotBeOpenedIsSaid) {
  testkit::Capture_Sink sink;
  Kest_Image r{};
  r.source = Image_Source_File;
  char name[] = "/nonexistent/vorlan/missing.hdr";
  r.input = name;
  Reader_Input input(nullptr, "local_Test");
  EXPECT_FALSE(input.Open(&r));
  EXPECT_TRUE(sink.contains(Level_Warning, "Unable to open file"));
  EXPECT_TRUE(sink.contains(Level_Warning, "file: (/nonexistent/vorlan/missing.hdr)"));
}

// A companion the reader names itself opens by its path, with the same
// lines when it is not there.
TEST(Reader_Kit, ACompanionFileOpensByItsPath) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("side.dat", "abcd");
  Reader_Input input(nullptr, "local_Test");
  ASSERT_TRUE(input.Open_File(path));
  char got[4];
  ASSERT_TRUE(input.Read(got, 4));
  EXPECT_EQ(std::string(got, 4), "abcd");
  testkit::Capture_Sink sink;
  EXPECT_FALSE(input.Open_File(path + ".none"));
  EXPECT_TRUE(sink.contains(Level_Warning, "file: (" + path + ".none)"));
}

// Characters come from chunks; the position is the one after the last
// character taken, across chunk boundaries.
TEST(Reader_Kit, TextLinesAcrossChunks) {
  std::string text(5000, 'a');
  text += "\r\nsecond\nthird\fpixels";
  testkit::Temp_Dir dir;
  const std::string path = dir.write("lines.txt", text);
  Kest_Image r{};
  r.source = Image_Source_File;
  r.input = const_cast<char*>(path.c_str());
  Reader_Input input(nullptr, "local_Test");
  ASSERT_TRUE(input.Open(&r));
  std::string line;
  EXPECT_EQ(Reader_Next_Line(input, 6000, &line), Header_Line::Line);
  EXPECT_EQ(line, std::string(5000, 'a'));
  EXPECT_EQ(Reader_Next_Line(input, 6000, &line), Header_Line::Line);
  EXPECT_EQ(line, "second");
  EXPECT_EQ(Reader_Next_Line(input, 6000, &line), Header_Line::Last);
  EXPECT_EQ(line, "third");
  EXPECT_EQ(input.Tell(), text.size() - 6);
  char rest[6];
  ASSERT_TRUE(input.Read(rest, 6));
  EXPECT_EQ(std::string(rest, 6), "pixels");

  ASSERT_TRUE(input.Seek(0));
  EXPECT_EQ(Reader_Next_Line(input, 10, &line), Header_Line::Too_Long);
  EXPECT_EQ(line.size(), 10u);
  // The reporting form says so and fails; other lines pass as they are.
  testkit::Capture_Sink sink;
  ASSERT_TRUE(input.Seek(0));
  EXPECT_EQ(Reader_Header_Line(input, 10, &line), Header_Line::Failed);
  EXPECT_TRUE(sink.contains(Level_Warning, "line too long in header"));
  EXPECT_TRUE(sink.contains(Level_Warning, "[max= 11 char] -> \"aaaaaaaaaa\""));
  ASSERT_TRUE(input.Seek(5002));
  EXPECT_EQ(Reader_Header_Line(input, 10, &line), Header_Line::Line);
  EXPECT_EQ(line, "second");
}

TEST(Reader_Kit, BadCharactersAreSaidAndKept) {
  testkit::Fenced_Bytes bytes(std::string("a\x01" "b\n", 4));
  Stream_Record s(bytes);
  testkit::Capture_Sink sink;
  Reader_Input input(nullptr, "local_Test");
  ASSERT_TRUE(input.Open(&s.r));
  std::string line;
  EXPECT_EQ(Reader_Next_Line(input, 80, &line), Header_Line::Line);
  EXPECT_EQ(line, std::string("a\x01" "b"));
  EXPECT_TRUE(sink.contains(Level_Warning, "bad. charact. 0x1 in header"));
}

// Counts stored as doubles keep inside the record's 16 bits; what is not a
// positive number counts nothing.
TEST(Reader_Kit, CountsFromRealNumbers) {
  EXPECT_EQ(Reader_Count_Real(101.7), 101);
  EXPECT_EQ(Reader_Count_Real(-3.0), 0);
  EXPECT_EQ(Reader_Count_Real(1e12), 65535);
  EXPECT_EQ(Reader_Count_Real(std::nan("")), 0);
}

TEST(Reader_Kit, FixedWidthTextsFillOnlyEmptyFields) {
  EXPECT_EQ(Reader_Fixed_Text("  PID 7   xyz", 10), "PID 7");
  EXPECT_EQ(Reader_Fixed_Text("AB\0CD", 5), "AB");
  EXPECT_EQ(Reader_Fixed_Text("          ", 10), "");
  char* field = nullptr;
  ASSERT_TRUE(Reader_Fill_Text(&field, "   ", "ima->g3.patient_ID"));
  EXPECT_EQ(field, nullptr);
  ASSERT_TRUE(Reader_Fill_Text(&field, " first ", "ima->g3.patient_ID"));
  ASSERT_TRUE(Reader_Fill_Text(&field, "second", "ima->g3.patient_ID"));
  EXPECT_STREQ(field, "first");
  ASSERT_TRUE(Reader_Replace_Text(&field, "second", "ima->g3.patient_ID"));
  EXPECT_STREQ(field, "second");
  std::free(field);
}

TEST(Reader_Kit, CompanionsStayInTheHeadersFolder) {
  testkit::Capture_Sink sink;
  Kest_Image r{};
  r.source = Image_Source_File;
  char folder[] = "/data/study/";
  char name[] = "scan";
  r.path = folder;
  r.name = name;
  struct Case {
    const char* relative;
    const char* path;  // NULL: refused
  };
  const Case cases[] = {
      {"scan.img", "/data/study/scan.img"}, {"sub/scan.v", "/data/study/sub/scan.v"},
      {"a..b", "/data/study/a..b"},         {"../scan.img", nullptr},
      {"sub/../../x", nullptr},             {"sub\\..\\..\\x", nullptr},
      {"/etc/passwd", nullptr},             {"C:scan.img", nullptr},
      {"", nullptr},                        {"..", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    std::string path;
    EXPECT_EQ(Reader_Companion_Path(nullptr, &r, c.relative, &path), c.path != nullptr);
    if (c.path != nullptr) {
      EXPECT_EQ(path, c.path);
    }
  }
  EXPECT_TRUE(sink.contains(1, "Data file outside the header's folder refused (\x01../scan.img\x02)"));
  std::string path;
  ASSERT_TRUE(Reader_Companion_With_Extension(nullptr, &r, ".img", &path));
  EXPECT_EQ(path, "/data/study/scan.img");
  // Beside the header: no folder part at all.
  for (const char* refused : {"sub/scan.v", "sub\\scan.v", "../scan.img", "/etc/passwd", ".."})
    EXPECT_FALSE(Reader_Companion_Beside(nullptr, &r, refused, &path)) << refused;
  EXPECT_TRUE(sink.contains(1, "Data file outside the header's folder refused (\x01sub/scan.v\x02)"));
  ASSERT_TRUE(Reader_Companion_Beside(nullptr, &r, "a..b.raw", &path));
  EXPECT_EQ(path, "/data/study/a..b.raw");
  r.source = Image_Source_Stream;
  EXPECT_FALSE(Reader_Companion_Path(nullptr, &r, "scan.img", &path));
  EXPECT_TRUE(sink.contains(1, "of a header read from memory cannot be found"));
}

// Companions read go to the watch file after what the dispatcher wrote; a
// failing list reader releases its list.
TEST(Reader_Kit, CompanionsReadAreWatchedAndFailedListsReleased) {
  testkit::Temp_Dir dir;
  const std::string watch = dir.write("watch.txt", "");
  Kest_Image r{};
  Reader_Watch(&r, "nowhere");  // no watch file: nothing happens
  r.watch_file = std::fopen(watch.c_str(), "w");
  ASSERT_NE(r.watch_file, nullptr);
  Reader_Watch(&r, "/data/a.S00");
  Reader_Watch(&r, "/data/a.P01");
  std::fclose(r.watch_file);
  std::ifstream in(watch);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "/data/a.S00\n/data/a.P01\n");

  // A failing list reader releases its list and answers NULL.
  auto** list = static_cast<Kest_Image**>(std::calloc(3, sizeof(Kest_Image*)));
  list[0] = Kest_Image_Header_New(nullptr);
  list[1] = Kest_Image_Header_New(nullptr);
  EXPECT_EQ(Reader_Fail_List(nullptr, list), nullptr);
}

}  // namespace
