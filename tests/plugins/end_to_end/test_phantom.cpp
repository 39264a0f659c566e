// The demo phantom: tissues at their HU, a series that reads back through
// our own reader with the values, geometry and identity it was written
// with, and a reading script whose lines the script language can carry.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/orientation.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/lists.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "tools/phantom/phantom.h"

namespace {

// Checks the phantom generator at three depths: single points asked for their tissue, whole slices
// compared voxel by voxel with the bone shapes, and files written to a temporary folder and read
// back. The expected geometry and pixels come from the generator's own Geometry_Of and
// Slice_Values, so the fixed numbers in the point table are what ties the anatomy down. Cases that
// expect a refusal also capture the messages and look for the folder, since a refused write must
// give its reason and leave nothing on disk.
struct Tissue_Case {
  const char* why;
  double x, y, z;
  int hu;
};

// Several points sit where one shape lies inside or over another, so they fix which tissue wins:
// the lesion gives 15 although the liver around it gives 60. Sums keep a shape's position and the
// step from it apart, as in 10 - 112 + 5 = -97. Along the spine only z separates bone (z 10, 250)
// from disc (z 2, 90).
const Tissue_Case Tissue_Cases[] = {
    {"air outside the body", 175, 0, 0, -1000},
    {"fat under the skin", 0, 10 - 112 + 5, -60, -100},
    {"muscle inside the fat", 0, -80, -60, 45},
    {"lung in the chest", -78, 8, 92, -850},
    {"contrast blood in the heart", 15, -18, 70, 220},
    {"liver", -40, 40, 10, 60},
    {"low-density lesion in the liver", -80, -5, 15, 15},
    {"kidney medulla", 62, 68, -45, 35},
    {"kidney cortex", 62 + 20, 68, -45, 160},
    {"bladder", 0, -10, -100, 8},
    {"enhanced aorta", 18, 35, 0, 280},
    {"cancellous bone of a vertebra", 0, 66, 10, 250},
    {"intervertebral disc", 0, 66, 2, 90},
    {"spinal canal", 0, 98, 10, 15},
    {"cortical shell of a vertebra", 0, 66 + 19, 10, 900},
    {"vertebral arch", 0, 98 + 12, 10, 900},
    {"rib over the edge of the lung", 100, -50, 75, 800},
    {"rib over the edge of the liver", -135, 15, 6, 800},
    {"iliac blade", -95, 55, -100, 600},
};

TEST(Phantom, TissuesHaveTheirHounsfieldUnits) {
  for (const Tissue_Case& k : Tissue_Cases) {
    SCOPED_TRACE(k.why);
    EXPECT_EQ(phantom::Tissue_HU(k.x, k.y, k.z), k.hu);
  }
}

// The bone count is the voxel centres the bone shapes hold; the stored values
// of a slice put exactly those voxels at or above the threshold, whatever
// the noise, and nothing else there.
TEST(Phantom, TheThresholdKeepsExactlyTheBoneVoxels) {
  for (const phantom::Size size : {phantom::Size{16, 16, 2}, phantom::Size{64, 48, 40}, phantom::Size{}}) {
    SCOPED_TRACE(std::to_string(size.nx) + "x" + std::to_string(size.ny) + "x" + std::to_string(size.nz));
    const phantom::Geometry g = phantom::Geometry_Of(size);
    std::vector<uint16_t> slice(std::size_t(size.nx) * size.ny);
    std::int64_t above = 0, bone = 0, mismatched = 0;
    for (int k = 0; k < size.nz; ++k) {
      phantom::Slice_Values(size, k, slice.data());
      for (int j = 0; j < size.ny; ++j)
        for (int i = 0; i < size.nx; ++i) {
          // Columns and rows step up from x0 and y0, but slices step down from z0, so k = 0 is the
          // highest z.
          const bool is_bone = phantom::Is_Bone(g.x0 + i * g.dx, g.y0 + j * g.dy, g.z0 - k * g.dz);
          const bool kept = slice[std::size_t(j) * size.nx + i] >= phantom::Bone_Threshold_Stored;
          above += kept;
          bone += is_bone;
          // Counted voxel by voxel because equal totals could hide one bone voxel lost and another
          // gained elsewhere.
          mismatched += kept != is_bone;
        }
    }
    EXPECT_EQ(mismatched, 0);
    EXPECT_EQ(above, phantom::Bone_Voxels(size));
    EXPECT_EQ(bone, phantom::Bone_Voxels(size));
  }
  // The demo size holds a skeleton worth segmenting.
  EXPECT_GT(phantom::Bone_Voxels(phantom::Size{}), 10000);
  // A size that is refused counts as no bone instead of being sampled.
  EXPECT_EQ(phantom::Bone_Voxels(phantom::Size{8, 8, 8}), 0);
}

TEST(Phantom, SizesOutOfRangeAreRefusedWithAReason) {
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  for (const phantom::Size size : {phantom::Size{8, 128, 96}, phantom::Size{128, 2000, 96}, phantom::Size{128, 128, 0},
                                   phantom::Size{128, 128, 5000}}) {
    EXPECT_FALSE(phantom::Size_Valid(size));
    EXPECT_EQ(phantom::Write_Series(nullptr, dir.dir() + "s", size), 0);
  }
  EXPECT_TRUE(sink.contains(Level_Warning, "out of range"));
  // All four sizes aim at the same folder, so one look after the loop covers every refusal: the
  // size is checked before anything is created.
  EXPECT_FALSE(std::filesystem::exists(dir.dir() + "s"));
}

TEST(Phantom, ReadLinesQuoteTheNameAndRefuseWhatCannotBeQuoted) {
  std::string line;
  ASSERT_TRUE(phantom::Read_Line("/a b/$x@-1;#/100%.dcm", &line));
  // Only the percent sign changes, doubled from 100% to 100%%; the space, $, @, ; and # pass
  // through unchanged inside the quotes.
  EXPECT_EQ(line, "read: image \"/a b/$x@-1;#/100%%.dcm\"");
  // A double quote would end the quoted name early, and a line break would split the command in
  // two.
  EXPECT_FALSE(phantom::Read_Line("/a\"b/x.dcm", &line));
  EXPECT_FALSE(phantom::Read_Line("/a\nb/x.dcm", &line));
}

TEST(Phantom, AFolderNameTheScriptCannotCarryWritesNothing) {
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  const std::string folder = dir.dir() + "bad\"name";
  // The size is one the threshold test uses successfully, so only the quote in the folder name can
  // cause the refusal.
  EXPECT_EQ(phantom::Write_Series(nullptr, folder, {16, 16, 2}), 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "can not be read by a script line"));
  EXPECT_FALSE(std::filesystem::exists(folder));
}

std::string Text(DICOM_Root* root, DICOM_List* list, uint16_t g, uint16_t e) {
  char buffer[256];
  const DICOM_List* node = DICOM_Attribute_Get(root, list, g, e, 0);
  return node && DICOM_Attribute_Stool_Data(node, buffer, sizeof buffer) ? buffer : "<none>";
}

TEST(Phantom, TheSeriesReadsBackWithItsValuesGeometryAndIdentity) {
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  const phantom::Size size{40, 32, 4};
  // The space in the name makes the script check at the end depend on quoting.
  const std::string folder = dir.dir() + "series 1";
  ASSERT_EQ(phantom::Write_Series(nullptr, folder, size), 1);
  const phantom::Geometry g = phantom::Geometry_Of(size);

  // Sets drop duplicates, so their sizes count distinct identifiers over the slices.
  std::set<std::string> series, studies, instances;
  for (int k = 0; k < size.nz; ++k) {
    SCOPED_TRACE(k);
    const std::string path = folder + "/" + phantom::Slice_Name(k);
    DICOM_Root root;
    DICOM_Attribute_Sequence_Reset(nullptr, &root);
    DICOM_List* list = DICOM_Attribute_Read_File(nullptr, &root, path.c_str(), 0, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Text(&root, list, 0x0010, 0x0010), "PHANTOM^CT");
    EXPECT_EQ(Text(&root, list, 0x0008, 0x0060), "CT");
    EXPECT_EQ(Text(&root, list, 0x0020, 0x0013), std::to_string(k + 1));
    // With slope 1 and intercept -1024, a stored value is HU + 1024: air at -1000 is stored as 24,
    // muscle at 45 as 1069.
    EXPECT_EQ(Text(&root, list, 0x0028, 0x1052), "-1024");
    EXPECT_EQ(Text(&root, list, 0x0028, 0x1053), "1");
    studies.insert(Text(&root, list, 0x0020, 0x000D));
    series.insert(Text(&root, list, 0x0020, 0x000E));
    instances.insert(Text(&root, list, 0x0008, 0x0018));
    DICOM_Attribute_Delete(&root, &list, 0xFFFF, 0xFFFF);

    Kest_Image** records = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
    ASSERT_NE(records, nullptr);
    Kest_Image* r = records[0];
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->res_x, size.nx);
    EXPECT_EQ(r->res_y, size.ny);
    EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -1024.0f);
    EXPECT_NEAR(r->g1.org.z, g.z0 - k * g.dz, 1e-3);
    EXPECT_NEAR(r->g1.dim.x, g.dx, 1e-4);
    EXPECT_NEAR(r->g1.dim.y, g.dy, 1e-4);
    ASSERT_EQ(Kest_Image_Header_Orient(nullptr, r), 1);
    ASSERT_EQ(Kest_Image_Image_Read(nullptr, r), 1);
    std::vector<uint16_t> expected(std::size_t(size.nx) * size.ny);
    phantom::Slice_Values(size, k, expected.data());
    // Compares raw stored values, 40 x 32 x 2 = 2560 bytes a slice, so the reader must not have
    // applied the intercept to the pixels.
    ASSERT_EQ(std::memcmp(r->data, expected.data(), expected.size() * 2), 0);
    Kest_Image_Header_Free_List(nullptr, records);
  }
  EXPECT_EQ(studies.size(), 1u);
  EXPECT_EQ(series.size(), 1u);
  EXPECT_EQ(instances.size(), std::size_t(size.nz));
  EXPECT_EQ(studies.count("<none>"), 0u);

  std::ifstream script(folder + "/" + phantom::Script_Name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(script, line);)
    if (!line.empty() && line[0] != ';') lines.push_back(line);
  ASSERT_EQ(lines.size(), std::size_t(size.nz));
  EXPECT_EQ(lines[0], "read: image \"" + folder + "/slice_0001.dcm\"");
}

}  // namespace
