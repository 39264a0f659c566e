// A changed frame exported as a single-frame DICOM image, read back: its
// size, storage, DERIVED image type and current grey levels (an edit and a
// missing value included), a colour frame as RGB, the names it takes, and
// what is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/services/frame_export.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/lists.h"
#include "tests/core/model/frame_cache_fixture.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/leftovers.h"
#include "tests/testkit/temp_dir.h"

namespace {

constexpr char Dcm2pnm_Program[] = "/usr/bin/dcm2pnm";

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

  // `frame` exported into the test's folder as "<name>_001.dcm"; "" when
  // it was not.
  std::string Exported(Vorlan_2D_Frame* frame, const char* name) {
    Kest_Image* r = Frame_Export_Record(frame);
    if (r == nullptr) return "";
    const std::string path = Frame_Export_Write(r, dir.dir(), name, 1);
    Kest_Image_Header_Free(nullptr, r);
    return path;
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

// A colour frame of a CT series: 8-bit RGB, the samples of a pixel
// together, secondary capture; read back by our own reader byte for byte.
TEST_F(Frame_Export, AColourFrameIsWrittenAsRgbAndReadBack) {
  coretest::Frame_World colour(4, 3, 1, Image_Data_RGB_8);
  colour.record->modality = Kest_Modality_CT;
  auto* stored = static_cast<std::uint8_t*>(colour.record->data);
  for (int i = 0; i < 4 * 3 * 3; ++i) stored[i] = static_cast<std::uint8_t>(7 * i + 1);
  Vorlan_2D_Frame* frame = colour.frame;
  frame->Pix_Fill = 0x00C0B0A0;
  float** rows = frame->Work_GLI_Get();
  ASSERT_NE(rows, nullptr);
  rows[2][3] = 3.0e9f;  // a pixel without value: the fill colour
  Kest_Image* r = Frame_Export_Record(frame);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->g2.pix_samples, 3);
  EXPECT_EQ(r->modality, 0x5343);  // "SC"
  const std::string path = Frame_Export_Write(r, dir.dir(), "Colour", 1);
  Kest_Image_Header_Free(nullptr, r);
  ASSERT_EQ(path, dir.dir() + "Colour_001.dcm");

  DICOM_List* back = Read(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Text(back, 0x0028, 0x0002), "3");    // samples per pixel
  EXPECT_EQ(Text(back, 0x0028, 0x0004), "RGB");  // photometric interpretation
  EXPECT_EQ(Text(back, 0x0028, 0x0006), "0");    // planar configuration
  EXPECT_EQ(Text(back, 0x0028, 0x0100), "8");
  EXPECT_EQ(Text(back, 0x0028, 0x0101), "8");
  EXPECT_EQ(Text(back, 0x0028, 0x0102), "7");
  // Secondary capture: the SC module's storage class; the modality code
  // the writer gives it is "OT".
  EXPECT_EQ(Text(back, 0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.7");
  DICOM_Attribute_Delete(&root, &back, 0xFFFF, 0xFFFF);

  Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list[0], nullptr);
  Kest_Image* read = list[0];
  ASSERT_EQ(Kest_Image_Image_Read(nullptr, read), 1);
  EXPECT_EQ(read->res_x, 4);
  EXPECT_EQ(read->res_y, 3);
  EXPECT_EQ(read->g2.pix_type, Image_Data_RGB_8);
  std::vector<std::uint8_t> expected(stored, stored + 4 * 3 * 3);
  const int missing = 3 * (2 * 4 + 3);
  expected[missing] = 0xA0, expected[missing + 1] = 0xB0, expected[missing + 2] = 0xC0;
  const auto* pixels = static_cast<const std::uint8_t*>(read->data);
  EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + expected.size()), expected);
  Kest_Image_Header_Free_List(nullptr, list);
}

// Debian's dcmtk reads the exported files back: dcm2pnm's plain PGM (16-bit)
// or PPM (8-bit) of each, without windowing, holds the frame's size and
// values.
struct Pnm {
  int width = 0, height = 0, max = 0;
  std::vector<int> values;  // samples, rows from the top
};
bool Dcm2pnm(const std::string& path, const char* depth, const std::string& out, Pnm* pnm) {
  const std::string command = std::string(Dcm2pnm_Program) + " -W " + depth + " '" + path + "' '" + out + "'";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(out);
  std::string magic;
  if (!(in >> magic >> pnm->width >> pnm->height >> pnm->max)) return false;
  for (int v = 0; in >> v;) pnm->values.push_back(v);
  return magic == "P2" || magic == "P3";
}

TEST_F(Frame_Export, DcmtkReadsTheExportedFramesBack) {
  if (access(Dcm2pnm_Program, X_OK) != 0) GTEST_SKIP() << Dcm2pnm_Program << " absent (dcmtk)";
  coretest::Frame_World grey(5, 4, 2);
  grey.record->modality = Kest_Modality_MR;
  Pnm g;
  ASSERT_TRUE(Dcm2pnm(Exported(grey.frames[1], "grey"), "+opw", dir.dir() + "grey.pgm", &g));
  EXPECT_EQ(g.width, 5);
  EXPECT_EQ(g.height, 4);
  ASSERT_EQ(g.values.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(g.values[i], grey.Pixel(i % 5, i / 5, 1)) << i;

  coretest::Frame_World colour(4, 3, 1, Image_Data_RGB_8);
  colour.record->modality = Kest_Modality_CT;
  auto* stored = static_cast<std::uint8_t*>(colour.record->data);
  for (int i = 0; i < 4 * 3 * 3; ++i) stored[i] = static_cast<std::uint8_t>(11 * i + 3);
  Pnm c;
  ASSERT_TRUE(Dcm2pnm(Exported(colour.frame, "colour"), "+opb", dir.dir() + "colour.ppm", &c));
  EXPECT_EQ(c.width, 4);
  EXPECT_EQ(c.height, 3);
  EXPECT_EQ(c.values, std::vector<int>(stored, stored + 4 * 3 * 3));
}

TEST_F(Frame_Export, UnwritableFoldersAreRefused) {
  testkit::Capture_Sink sink;
  coretest::Frame_World grey(4, 3, 1);
  grey.record->modality = Kest_Modality_MR;
  Kest_Image* r = Frame_Export_Record(grey.frame);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Frame_Export_Write(r, dir.dir() + "missing/", "x", 1), "");
  Kest_Image_Header_Free(nullptr, r);
}

// Exports of a name killed before they were placed left temporaries (the
// export's own, and the writer's inside it): the next export of that name
// removes them, and nothing else.
TEST_F(Frame_Export, TheNextExportOfANameRemovesWhatKilledExportsLeft) {
  coretest::Frame_World grey(4, 3, 1);
  grey.record->modality = Kest_Modality_MR;
  const testkit::Leftovers planted(dir.dir() + "left_001.dcm");
  const std::string path = Exported(grey.frame, "left");
  ASSERT_EQ(path, dir.dir() + "left_001.dcm");
  planted.Expect_Only_Foreign_Left();
}

}  // namespace
