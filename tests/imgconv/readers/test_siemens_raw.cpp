// The NUMARIS 2 header block a Siemens MR DICOM file keeps in (7003,1010):
// the DICOM reader hands it to the raw reader's decoder only when the file
// names the scanner and the value holds the whole block. The header listing
// of the NUMARIS files, parts out of the block included, and of the VISION
// files field by field.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_siemens_raw.h"
#include "reader_road.h"
#include "support/utilcore/messages.h"
#include "tests/imgconv/dicom/private_fixture.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using nema_fixture::Data_Set;
using private_fixture::Read;

struct Dicom_Case {
  const char* why;
  const char* station;
  std::string block;
  bool decoded;
  const char* warns;  // NULL: no warning
};

// An MR data set of 4 × 4 12-bit pixels naming `station`, with its own slice
// thickness, and `block` in the SIEMENS MED private group.
std::string Dicom_File(const char* station, const std::string& block) {
  Data_Set d(true, testkit::Order::Little);
  d.el(0x0008, 0x0060, "CS", "MR").el(0x0008, 0x1010, "SH", station);
  d.el(0x0010, 0x0010, "PN", "Doe^Jane").el(0x0018, 0x0050, "DS", "9 ");
  d.us(0x0028, 0x0002, 1).el(0x0028, 0x0004, "CS", "MONOCHROME2 ");
  d.us(0x0028, 0x0010, 4).us(0x0028, 0x0011, 4).us(0x0028, 0x0100, 16);
  d.us(0x0028, 0x0101, 12).us(0x0028, 0x0102, 11);
  d.el(0x7003, 0x0010, "LO", "SIEMENS MED ").el(0x7003, 0x1010, "OB", block);
  return private_fixture::File(d);
}

class Numaris_2_In_Dicom : public private_fixture::Private_Test {};

TEST_F(Numaris_2_In_Dicom, TheBlockReachesTheDecoderOnlyWhole) {
  // The handler passes a block only when its first byte is not 8 and its
  // second not 0: a directory whose entry count is negative (FF FF).
  vendor_fixtures::Numaris_2 n;
  n.entries = -1;
  const std::string block = vendor_fixtures::Numaris_2_Block(n);
  std::string marked = block;
  marked[0] = 8;
  const Dicom_Case cases[] = {
      {"the whole block of a MAGNETOM", "MAGNETOM", block, true, nullptr},
      {"a block cut short is not read", "MAGNETOM", block.substr(0, 5000), false, "NUMARIS-2 header of"},
      {"a block whose first byte is 8 is not read", "MAGNETOM", marked, false, nullptr},
      {"a block whose second byte is 0 is not read", "MAGNETOM", vendor_fixtures::Numaris_2_Block({}), false,
       nullptr},
      {"another scanner's block is not read", "OTHER", block, false, nullptr},
  };
  for (const Dicom_Case& c : cases) {
    SCOPED_TRACE(c.why);
    sink_.clear();
    const std::string file = Dicom_File(c.station, c.block);
    const Read read(file);
    ASSERT_EQ(read.count(), 1);
    const Kest_Image* r = read[0];
    if (c.decoded) {
      // The DICOM header's matrix stays; the block's values replace the
      // others, and the pixels are where such files keep them.
      EXPECT_EQ(r->res_x, 4);
      EXPECT_EQ(r->res_y, 4);
      EXPECT_FLOAT_EQ(r->g1.thick.z, 5.0f);
      EXPECT_FLOAT_EQ(r->g4.mr.TR, 2000.0f);
      EXPECT_EQ(r->g1.orient_col, 4);
      EXPECT_EQ(r->pixel_offset, 8192u);
      EXPECT_EQ(r->g2.compression, 0);
    } else {
      EXPECT_FLOAT_EQ(r->g1.thick.z, 9.0f);
      EXPECT_FLOAT_EQ(r->g4.mr.TR, 0.0f);
      EXPECT_NE(r->pixel_offset, 8192u);
    }
    EXPECT_EQ(read.taken(0x7003, 0x1010), std::string(c.station) == "MAGNETOM");
    if (c.warns != nullptr) {
      EXPECT_TRUE(Warned(c.warns)) << c.warns;
    }
  }
}

// Every NUMARIS fixture read with the listing on: the parts it lists, by
// their labels and coded values; a part out of the block is not listed.
TEST(Numaris_Listing, PartsAreListedByTheirLabels) {
  struct Listed {
    const char* file;
    std::vector<const char*> shown;
    std::vector<const char*> not_shown;
  };
  const Listed cases[] = {
      {"numaris2.ima", {"nb_entry", "Fiel Of View", "SEM (Spin Echo; Multi Echo; CPMG)", "Imaging", "Head"}, {}},
      {"numaris2_cut.ima", {"Min Pixel Value"}, {"Fiel Of View"}},
      {"numaris1.ima", {"slices orienattion (1, 2 ou 3)", "table pos", "Roe^Jim", "NUMARIS-1"}, {}},
      {"numaris1_cut.ima", {"Pixels per 10cm"}, {"table pos"}},
  };
  constexpr int Dump = 7;
  for (const Listed& c : cases) {
    SCOPED_TRACE(c.file);
    const vendor_fixtures::Fixture* f = nullptr;
    const std::vector<vendor_fixtures::Fixture> all = vendor_fixtures::All();
    for (const vendor_fixtures::Fixture& each : all)
      if (each.file == c.file) f = &each;
    ASSERT_NE(f, nullptr);
    testkit::Temp_Dir dir;
    const std::string path = dir.write(f->file, f->bytes);
    testkit::Capture_Sink sink;
    const int saved = Flag_Stool;
    Flag_Stool = Dump;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), {}, f->format);
    Flag_Stool = saved;
    EXPECT_TRUE(a.header);
    for (const char* shown : c.shown) EXPECT_TRUE(sink.contains(Dump, shown)) << shown;
    for (const char* shown : c.not_shown) EXPECT_FALSE(sink.contains(Dump, shown)) << shown;
  }
}

// The VISION listing of a CT and an MR fixture: each field of the header
// by its label, with the value the fixture wrote at its offset; the MR
// fields only for the MR file.
TEST(Vision_Listing, EveryFieldByItsLabel) {
  struct Line {
    const char* label;
    const char* value;
  };
  const std::vector<Line> both = {
      {"Manufacturer", "SIEMENS"},
      {"Hospital Name", "City Clinic              "},
      {"Annotation", ""},
      {"Image Date", "07/05/1997"},
      {"Image Time", "09h32:15"},
      {"Patient Name", "Roe^Richard              "},
      {"Patient ID", "  ID-42     "},
      {"Patient Birth", "1950/02/28"},
      {"Patient Sex", "F"},
      {"Image matrix size", "0"},
      {"Slice num", "   "},
      {"Serie num", "4"},
      {"Sequence Name", "fl2d1"},
      {"Slice Origin x", "-2"},
      {"Slice Origin y", "-1.5"},
      {"Slice Origin z", "30"},
      {"Field Of View x", "4"},
      {"Field Of View y", "3"},
      {"Pixel Dimention x", "1"},
      {"Pixel Dimention y", "1"},
      {"Slice Thicknes", "8"},
      {"Image Orient. horiz.", "1 0 0"},
      {"Image Orient. vert.", "0 1 0"},
      {"Image Normal", "0 0 1"},
      {"Orientation Set1 Top", ""},
      {"Orientation Set2 Front", ""},
      {"Text Angle Flag 1", ""},
  };
  const std::vector<Line> mr_only = {
      {"TR", "500"},         {"TE", "15"},          {"Echo Number", "2"},       {"Imagin Freq", "63.6"},
      {"Coil Type", "Head            "}, {"Receiving Coil", "Head            "}, {"Imaging Nucleus", "1H"},
      {"Field Strength", "1.5"}, {"Station", ""}, {"Flip Angle", "0"}, {"Sequence Prg Name", ""},
      {"Sequence Wkc Name", ""}, {"Sequence Author", ""}, {"Sequence Type", ""},
  };
  constexpr int Dump = 7;
  const auto Shown = [](const Line& l) {
    std::string label = l.label;
    if (label.size() < 20) label.resize(20, ' ');
    return STYLE_BLACK + label + STYLE_BLACK "  " STYLE_BLUE + l.value;
  };
  for (const char* name : {"12345-7.ima", "A123.ima"}) {
    SCOPED_TRACE(name);
    const bool mr = std::string(name) == "A123.ima";
    const std::vector<vendor_fixtures::Fixture> all = vendor_fixtures::All();
    const vendor_fixtures::Fixture* f = nullptr;
    for (const vendor_fixtures::Fixture& each : all)
      if (each.file == name) f = &each;
    ASSERT_NE(f, nullptr);
    testkit::Temp_Dir dir;
    const std::string path = dir.write(f->file, f->bytes);
    testkit::Capture_Sink sink;
    const int saved = Flag_Stool;
    Flag_Stool = Dump;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), {}, f->format);
    Flag_Stool = saved;
    EXPECT_TRUE(a.header);
    std::vector<std::string> lines;
    for (const testkit::Message& m : sink.messages())
      if (m.level == Dump) lines.push_back(m.text);
    const auto listed = [&](const Line& l) { return std::find(lines.begin(), lines.end(), Shown(l)) != lines.end(); };
    for (const Line& l : both) EXPECT_TRUE(listed(l)) << l.label << " = \"" << l.value << "\"";
    for (const Line& l : mr_only) EXPECT_EQ(listed(l), mr) << l.label << " = \"" << l.value << "\"";
  }
}

}  // namespace
