// A changed frame exported as a single-frame DICOM image, read back: its
// size, storage, DERIVED image type and current grey levels (an edit and a
// missing value included), the names it takes, and what is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/services/frame_export.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/lists.h"
#include "tests/core/model/frame_cache_fixture.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

class Frame_Export : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr); }

  // The file's attributes; the caller deletes them through root.
  DICOM_List* Read(const std::string& path) {
    DICOM_Attribute_Sequence_Reset(nullptr, &root);
    int complete = 0;
    DICOM_List* back = DICOM_Attribute_Read_File(nullptr, &root, path.c_str(), 0, &complete);
    EXPECT_EQ(complete, DICOM_Read_Complete);
    return back;
  }
  std::string Text(DICOM_List* list, std::uint16_t g, std::uint16_t e) {
    const DICOM_List* n = DICOM_Attribute_Get(&root, list, g, e, 0);
    if (n == nullptr) return "<none>";
    char buffer[2048];
    return DICOM_Attribute_Stool_Data(n, buffer, sizeof buffer) ? buffer : "";
  }

  DICOM_Root root;
  testkit::Temp_Dir dir;
};

TEST_F(Frame_Export, TheFrameIsReadBackWithItsSizeAndCurrentGreyLevels) {
  coretest::Frame_World fw(5, 4, 3);  // 16-bit, pixel i at index i
  fw.record->modality = Kest_Modality_MR;
  Vorlan_2D_Frame* frame = fw.frames[1];
  // The frame as edited: one value changed, one without a grey level.
  frame->Pix_Fill = 77;
  float** rows = frame->Work_GLI_Get();
  ASSERT_NE(rows, nullptr);
  rows[0][0] = 999.0f;
  rows[0][1] = 3.0e9f;
  Kest_Image* r = Frame_Export_Record(frame);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->res_x, 5);
  EXPECT_EQ(r->res_y, 4);
  EXPECT_EQ(r->res_z, 1);
  EXPECT_EQ(r->res_t, 1);
  EXPECT_NE(r->image_type & 32, 0);  // DERIVED
  const std::string path = Frame_Export_Write(r, dir.dir(), "Series 1", 1);
  EXPECT_EQ(path, dir.dir() + "Series1_001.dcm");

  DICOM_List* back = Read(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Text(back, 0x0028, 0x0010), "4");   // rows
  EXPECT_EQ(Text(back, 0x0028, 0x0011), "5");   // columns
  EXPECT_EQ(Text(back, 0x0028, 0x0100), "16");  // bits allocated
  EXPECT_NE(Text(back, 0x0008, 0x0008).find("DERIVED"), std::string::npos);
  const DICOM_List* pixels = DICOM_Attribute_Get(&root, back, 0x7FE0, 0x0010, 0);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(pixels->length, 5u * 4u * 2u);
  std::uint16_t values[20];
  std::memcpy(values, pixels->data, sizeof values);
  EXPECT_EQ(values[0], 999);
  EXPECT_EQ(values[1], 77);  // the fill value
  for (int i = 2; i < 20; ++i) EXPECT_EQ(values[i], fw.Pixel(i % 5, i / 5, 1)) << i;
  DICOM_Attribute_Delete(&root, &back, 0xFFFF, 0xFFFF);

  // The same name again: a numbered variant, the first file kept.
  const std::string again = Frame_Export_Write(r, dir.dir(), "Series 1", 1);
  EXPECT_EQ(again, dir.dir() + "Series1_001-2.dcm");
  Kest_Image_Header_Free(nullptr, r);
  // Nothing else is left in the folder (no temporary files).
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2);
}

TEST_F(Frame_Export, ColourFramesAndUnwritableFoldersAreRefused) {
  testkit::Capture_Sink sink;
  coretest::Frame_World colour(4, 3, 1, 130);
  EXPECT_EQ(Frame_Export_Record(colour.frame), nullptr);
  EXPECT_TRUE(sink.contains(Level_Warning, "colour frames are not exported"));

  coretest::Frame_World grey(4, 3, 1);
  grey.record->modality = Kest_Modality_MR;
  Kest_Image* r = Frame_Export_Record(grey.frame);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Frame_Export_Write(r, dir.dir() + "missing/", "x", 1), "");
  Kest_Image_Header_Free(nullptr, r);
}

}  // namespace
