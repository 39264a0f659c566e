// What the preview, information and content windows show, without the
// windows: the frame a slider step stands for, the pixels of a frame with
// its labels, the information lines of a file, and the coloured pieces of
// a script line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "browse_fixture.h"
#include "panels/browser/browse_info.h"
#include "panels/browser/browse_view.h"
#include "panels/browser/browse_work_icon.h"

namespace {

using browse_test::Slice;

// A DICOM-kind file of `headers` headers of `frames` frames each.
std::unique_ptr<Browse_File> Dicom_File(int headers, int frames) {
  auto f = std::make_unique<Browse_File>();
  f->path = "/data/";
  f->name = "scan.dcm";
  f->headers = std::vector<Browse_Header>(headers);
  for (Browse_Header& h : f->headers) {
    h.width = 4;
    h.height = 3;
    h.slices = 1;
    h.frames = static_cast<uint16_t>(frames);
    // Only the first component of each triple is marked unset; the DICOM information test below
    // expects "pos: undefined" from this alone.
    h.position[0] = h.pixel_dim[0] = Kest_Unset;
  }
  return f;
}

// Slider values count from 1 across the files laid end to end, while file and frame count from 0.
// With 3 and 5 frames, value 3 is the last frame of file 0, value 4 the first of file 1 and value
// 8 its last; value 9 is past the total and answers file -1.
TEST(Browse_Frames, SliderStepsWalkTheFilesInOrder) {
  auto three = Dicom_File(1, 3), five = Dicom_File(1, 5);
  const std::vector<Browse_File*> files{three.get(), five.get()};
  EXPECT_EQ(Browse_Frames_Total(files), 8);
  struct Case {
    float value;
    int file, frame;
  };
  const Case cases[] = {{1, 0, 0}, {3, 0, 2}, {4, 1, 0}, {8, 1, 4}, {9, -1, 0}};
  for (const Case& k : cases) {
    const Browse_Frame_Place p = Browse_Frame_Find(files, Browse_Frame_Of_Value(k.value));
    EXPECT_EQ(p.file, k.file) << k.value;
    EXPECT_EQ(p.frame, k.frame) << k.value;
  }
  // Browse_Frame_Find takes an index from 0, not a slider value. At two frames a header, indices
  // 0-1 lie in header 0 and 2-3 in header 1, so index 3 is header 1, frame 1.
  auto headers = Dicom_File(3, 2);
  const Browse_Frame_Place p = Browse_Frame_Find({headers.get()}, 3);
  EXPECT_EQ(p.header, 1);
  EXPECT_EQ(p.frame, 1);
}

TEST(Browse_Frames, LabelsTintTheGreyLevels) {
  browse_test::Setup_Tables();
  Slice s;
  s.size = 2;
  s.base = 199;  // values 199, 200 / 201, 202
  browse_test::Record r = browse_test::Make_Record(s);
  // With the range 0 to 255 an unlabelled value comes out as the same grey: 199 is 0xC7 and 202 is
  // 0xCA.
  r->g2.pix_min = 0;
  r->g2.pix_max = 255;
  // One label byte for each of the 2 x 2 pixels, zeroed so that only the top right one, value 200,
  // carries a label.
  r->data_TAG = static_cast<uint8_t*>(std::calloc(4, 1));
  r->data_TAG[1] = 1;
  std::vector<uint32_t> px;
  // The 2 x 2 image sits in the middle of the 6 x 6 output: (6 - 2) / 2 = 2, so it covers rows and
  // columns 2 and 3. The checks index px as row * 6 + column.
  Browse_Frame_Render(r.get(), 0, 6, 6, Browse_Label_Colours_Make(), &px);
  ASSERT_EQ(px.size(), 36u);
  EXPECT_EQ(px[2 * 6 + 2], 0xC7C7C7u);  // grey 199, no label
  EXPECT_EQ(px[2 * 6 + 3], 0xC70000u);  // label 1 on 200: (199, 0, 0)
  EXPECT_EQ(px[3 * 6 + 3], 0xCACACAu);
  EXPECT_EQ(px[0], 0xAAAAAAu);          // the margin stays grey
  EXPECT_EQ(px[2 * 6 + 4], 0xAAAAAAu);  // beyond the image
  // No pixels: grey only.
  Browse_Frame_Render(nullptr, 0, 6, 6, Browse_Label_Colours_Make(), &px);
  // The buffer is reused from the first rendering, where this pixel was 0xC7C7C7, so the check
  // also proves that a missing record overwrites old contents.
  EXPECT_EQ(px[2 * 6 + 2], 0xAAAAAAu);
}

std::vector<std::string> Texts(const std::vector<Browse_Info_Line>& lines) {
  std::vector<std::string> out;
  // The space is added only before a value, so headings, which have none, compare as their bare
  // label.
  for (const Browse_Info_Line& l : lines) out.push_back(l.label + (l.value.empty() ? "" : " " + l.value));
  return out;
}

TEST(Browse_Info, ImageFileLines) {
  browse_test::Setup_Tables();
  Browse_File f;
  f.path = "/data/";
  f.name = "a.dcm";
  f.headers = std::vector<Browse_Header>(1);
  // The temporary handle must give up the record here; otherwise it would destroy it at the end of
  // the statement and leave the header with a dangling pointer.
  f.headers[0].image = browse_test::Make_Record(Slice{}).release();
  const std::vector<std::string> got = Texts(Browse_Info_Lines(&f, Browse_Kind_Flags(1), Browse_Tables{}));
  const std::vector<std::string> want_start{"------------- File Info -----------", "path: /data/", "name: a.dcm"};
  // Stops the test on a short list, because begin() + 3 below would run past its end.
  ASSERT_GE(got.size(), 20u);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 3), want_start);
  // These lines are only looked up, not placed: their order and neighbours may change without
  // failing the test.
  for (const char* line : {"ID: P1", "study: 1", "------------- Image Info -----------", "dim: 8x8", "series: 1",
                           "instance: 1", "pos: 0.00     0.00     0.00     mm", "pixel dim: 1.000    1.000    1.000    mm",
                           "pixel: size:16 bits  stored:16 bits"})
    EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << line;
  // An unset position shows "undefined"; anonymity hides who it is.
  f.headers[0].image->g1.org.x = Kest_Unset;
  const std::vector<std::string> anon =
      Texts(Browse_Info_Lines(&f, Browse_Kind_Flags(1) | BROWSE_ANONYMOUS, Browse_Tables{}));
  for (const char* line : {"name: anonymous", "ID: XXXXXXX", "sex: ?", "pos: undefined"})
    EXPECT_NE(std::find(anon.begin(), anon.end(), line), anon.end()) << line;
  // Finding the masked line does not prove that the real one is gone, so its absence is checked
  // separately.
  EXPECT_EQ(std::find(anon.begin(), anon.end(), "ID: P1"), anon.end());
}

// A long file shows its first five and last five headers. Of 12, headers 1-5 and 8-12 remain, and
// 12 - 10 = 2 are reported as skipped between two "..." lines. Headings number the headers from 1.
// The filter drops the general headings, which start with thirteen dashes and a space, and keeps
// the "----Header" ones.
TEST(Browse_Info, ManyHeadersAreShortened) {
  auto f = Dicom_File(12, 1);
  std::vector<std::string> headings;
  for (const Browse_Info_Line& l : Browse_Info_Lines(f.get(), Browse_Kind_Flags(0), Browse_Tables{}))
    if ((l.kind == Browse_Info_Kind::Heading || l.kind == Browse_Info_Kind::Skip) && l.label.rfind("------------- ", 0) != 0)
      headings.push_back(l.label);
  const std::vector<std::string> want{
      "----Header:1 ---- Image Info ------", "----Header:2 ---- Image Info ------",
      "----Header:3 ---- Image Info ------", "----Header:4 ---- Image Info ------",
      "----Header:5 ---- Image Info ------", "...",
      "----Skipping 2 headers",              "...",
      "----Header:8 ---- Image Info ------", "----Header:9 ---- Image Info ------",
      "----Header:10 ---- Image Info ------", "----Header:11 ---- Image Info ------",
      "----Header:12 ---- Image Info ------"};
  EXPECT_EQ(headings, want);
}

TEST(Browse_Info, DicomKindShowsStoredAttributesOnly) {
  browse_test::Setup_Tables();
  auto f = Dicom_File(1, 4);
  Browse_Tables tables;
  tables.dicom = {{0x0010, 0x0020, "Patient ID"}, {0x0010, 0x0040, "Patient's Sex"}};
  Browse_Tag_Value id;
  id.group = 0x0010;
  id.element = 0x0020;
  // The value representation is packed as two letters, the first in the high byte.
  id.vr = uint16_t('L' << 8 | 'O');
  id.length = 4;
  // Two zero bytes follow the four that length counts; the line shown must still be "ID: ID42".
  id.data = {'I', 'D', '4', '2', 0, 0};
  // Values stand in the order of tables.dicom: the first belongs to the patient ID, and the empty
  // second one makes the sex "undefined".
  f->headers[0].tags = {id, Browse_Tag_Value{}};  // the file had no sex
  const std::vector<Browse_Info_Line> lines = Browse_Info_Lines(f.get(), Browse_Kind_Flags(0), tables);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].kind, Browse_Info_Kind::Banner);
  EXPECT_EQ(lines[0].value, "4");
  const std::vector<std::string> got = Texts(lines);
  for (const char* line : {"ID: ID42", "sex: undefined", "dim: 4x3 (x4 frames)", "pos: undefined"})
    EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << line;
  // No table tests the modality or the series: no line.
  for (const char* label : {"modality:", "series:"})
    for (const std::string& l : got) EXPECT_NE(l.rfind(label, 0), 0u) << l;
  // Without a file there are no lines at all, not even the banner, although the tables are filled.
  EXPECT_TRUE(Browse_Info_Lines(nullptr, 0, tables).empty());
}

TEST(Browse_Script_Pieces, CommandArgumentsAndComment) {
  using S = Browse_Script_Style;
  struct Case {
    const char* line;
    std::vector<Browse_Script_Piece> pieces;
  };
  // The command runs through the last colon before the comment, so "a:b:c" splits after "a:b:",
  // and a colon behind the semicolon does not count. Tabs fill up to the next multiple of 8
  // columns: "ab" gets six spaces. Line ends vanish. A control byte becomes a "*" piece of its own
  // and cuts the text around it, after which the former style goes on.
  const Case cases[] = {
      {"Read: image \"x\" ; load", {{S::Command, "Read:"}, {S::Argument, " image \"x\" "}, {S::Comment, "; load"}}},
      {"a:b:c", {{S::Command, "a:b:"}, {S::Argument, "c"}}},
      {"no colon ; c:d", {{S::Argument, "no colon "}, {S::Comment, "; c:d"}}},
      {"\tx:1\r\n", {{S::Command, "        x:"}, {S::Argument, "1"}}},
      {"ab\tc:", {{S::Command, "ab      c:"}}},
      {"x:\x01y;\x7f", {{S::Command, "x:"}, {S::Bad, "*"}, {S::Argument, "y"}, {S::Comment, ";"}, {S::Bad, "*"}}},
  };
  for (const Case& k : cases) {
    const std::vector<Browse_Script_Piece> got = Browse_Script_Pieces(k.line);
    // Must be fatal: the loop below indexes both lists with the length of got.
    ASSERT_EQ(got.size(), k.pieces.size()) << k.line;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].style, k.pieces[i].style) << k.line << " piece " << i;
      EXPECT_EQ(got[i].text, k.pieces[i].text) << k.line << " piece " << i;
    }
  }
  const std::string text = "a\nb\x01\r\nc\x80";
  const Browse_Script_Count n = Browse_Script_Counts(text.data(), text.size());
  // Lines are counted by their newlines, so the unfinished tail "c\x80" adds none, though its bad
  // byte still counts.
  EXPECT_EQ(n.lines, 2);
  EXPECT_EQ(n.bad, 2);  // carriage returns are line ends, not bad bytes
}

}  // namespace
