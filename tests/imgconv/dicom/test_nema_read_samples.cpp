// The header reader on pydicom's test files: the first element, the mode,
// truncation, sequences stored as UN or private, files without pixels,
// frame counts, the modality, and every file of the folder read without a
// crash.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/format_detect.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/dicom/nema_pixel.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"

namespace {

constexpr char Package[] = "python3-pydicom";

class Samples : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  }
  testkit::Capture_Sink sink_;
};

// A one-record list reading `path` as a file of `format`.
Kest_Image** File_List(const std::string& path, Image_Format_Id format) {
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  list[0] = Kest_Image_Header_New(nullptr);
  list[0]->source = Image_Source_File;
  list[0]->input = strdup(path.c_str());
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) list[0]->file_size = static_cast<uint32_t>(st.st_size);
  list[0]->format = format;
  return list;
}

// Depth-first search of a tag in a tree.
const DICOM_List* Nema_Read_Samples_Find(const DICOM_List* list, uint16_t group, uint16_t element) {
  for (const DICOM_List* n = list; n != nullptr; n = n->next) {
    if (n->group == group && n->element == element) return n;
    for (uint32_t i = 0; i < n->nb_items && n->items != nullptr; ++i)
      if (const DICOM_List* f = Nema_Read_Samples_Find(n->items[i], group, element)) return f;
  }
  return nullptr;
}

struct Headerless_Case {
  const char* file;
  uint32_t offset;
  int mode;
  Image_Format_Id format;
};

TEST_F(Samples, PreambleFileStartsAfterDicm) {
  VORLAN_SAMPLE(path, Package, "test_files/CT_small.dcm");
  Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0]->format, Image_Format_Id::Dicom_File);
  EXPECT_EQ(list[0]->header_offset, 132u);
  EXPECT_EQ(list[0]->NEMA_transfert & 0x0F, 8);  // the high nibble names the maker's variant
  EXPECT_NE(list[0]->flags & Image_Flag_Order_Trusted, 0u);
  ASSERT_NE(list[0]->DICOM_list, nullptr);
  const DICOM_List* syntax = Nema_Read_Samples_Find(list[0]->DICOM_list, 0x0002, 0x0010);
  ASSERT_NE(syntax, nullptr);
  EXPECT_NE(syntax->flag & DICOM_Flag_Taken, 0);
  const DICOM_List* pixels = Nema_Read_Samples_Find(list[0]->DICOM_list, 0x7FE0, 0x0010);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->data, nullptr);  // pixels stay in the file
  EXPECT_EQ(pixels->length, 128 * 128 * 2);
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(Samples, HeaderlessDataSetsFindTheirStartAndMode) {
  const Headerless_Case cases[] = {
      {"test_files/ExplVR_LitEndNoMeta.dcm", 0, 8, Image_Format_Id::Dicom},
      {"test_files/ExplVR_BigEndNoMeta.dcm", 0, 9, Image_Format_Id::Dicom},
  };
  for (const Headerless_Case& c : cases) {
    SCOPED_TRACE(c.file);
    VORLAN_SAMPLE(path, Package, c.file);
    EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, path.c_str()), c.format);
    Kest_Image** list = File_List(path, c.format);
    list = NEMA_Read_Header(nullptr, list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0]->header_offset, c.offset);
    EXPECT_EQ(list[0]->NEMA_transfert, c.mode);
    EXPECT_EQ(list[0]->g2.pix_swap, c.mode & 1);
    EXPECT_NE(Nema_Read_Samples_Find(list[0]->DICOM_list, 0x0008, 0x0016), nullptr);
    Kest_Image_Header_Free_List(nullptr, list);
  }
}

// This copy of the file has one stray byte before its first element, at
// none of the places the search tries: it is not taken for DICOM data (a
// reader guessing a start there reads one meaningless element).
TEST_F(Samples, DataSetAtNoSearchedPlaceIsNotDicom) {
  VORLAN_SAMPLE(path, Package, "test_files/no_meta.dcm");
  EXPECT_EQ(Kest_Image_Format_Get(nullptr, 0, path.c_str()), Image_Format_Id::Unknown);
  EXPECT_EQ(NEMA_Read_Header(nullptr, File_List(path, Image_Format_Id::Dicom)), nullptr);
}

TEST_F(Samples, TruncatedFileKeepsWhatIsThereAndFlagsTheCut) {
  VORLAN_SAMPLE(path, Package, "test_files/MR_truncated.dcm");
  Kest_Image** list = File_List(path, Image_Format_Id::Dicom_File);
  list = NEMA_Read_Header(nullptr, list);
  ASSERT_NE(list, nullptr);
  const DICOM_List* pixels = Nema_Read_Samples_Find(list[0]->DICOM_list, 0x7FE0, 0x0010);
  ASSERT_NE(pixels, nullptr);
  EXPECT_NE(pixels->flag & DICOM_Flag_Flipped, 0);
  EXPECT_EQ(static_cast<uint32_t>(pixels->value_pos + pixels->length), list[0]->file_size);
  EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "(7fe0,0010) Invalid tag length"));
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(Samples, SequencesStoredAsUnOrPrivateAreWalked) {
  {
    VORLAN_SAMPLE(path, Package, "test_files/UN_sequence.dcm");
    Kest_Image** list = NEMA_Read_Header(nullptr, File_List(path, Image_Format_Id::Dicom_File));
    ASSERT_NE(list, nullptr);
    // The UN sequence's items hold implicit little-endian elements.
    const DICOM_List* inner = Nema_Read_Samples_Find(list[0]->DICOM_list, 0x0008, 0x1150);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inner->data)), "1.2.840.10008.5.1.4.1.1.2");
    Kest_Image_Header_Free_List(nullptr, list);
  }
  {
    VORLAN_SAMPLE(path, Package, "test_files/priv_SQ.dcm");
    Kest_Image** list = NEMA_Read_Header(nullptr, File_List(path, Image_Format_Id::Dicom_File));
    ASSERT_NE(list, nullptr);
    EXPECT_NE(Nema_Read_Samples_Find(list[0]->DICOM_list, 0x0008, 0x0090), nullptr);
    Kest_Image_Header_Free_List(nullptr, list);
  }
}

std::string File_Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// No message at the level that raises a message box.
bool Nothing_At_Error_Level(const testkit::Capture_Sink& sink) {
  for (const testkit::Message& m : sink.messages())
    if (m.level == Flag_Error_Error) return false;
  return true;
}

// Files whose data set has no Pixel Data element (pydicom reads none in
// them): a directory, a plan, a report, a palette, and two files that
// describe an image (rows, columns, bits) whose pixels were left out.
TEST_F(Samples, FilesWithoutPixelsAreRefusedWithAWarning) {
  const char* files[] = {
      "test_files/dicomdirtests/DICOMDIR", "test_files/rtplan.dcm",
      "test_files/reportsi.dcm",           "palettes/hotiron.dcm",
      "charset_files/chrJapMulti.dcm",     "charset_files/chrKoreanMulti.dcm",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    VORLAN_SAMPLE(path, Package, file);
    sink_.clear();
    EXPECT_EQ(Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None), nullptr);
    EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "No image in this file: it has no Pixel Data element"));
    EXPECT_TRUE(Nothing_At_Error_Level(sink_));
    EXPECT_FALSE(sink_.contains(2, "End of File while reading"));
  }
}

// MR_small with its Pixel Data element replaced by a private OB value of
// 10 KiB: the header still describes a 64 x 64 image, and the file's own
// bytes are never handed back as its pixels.
TEST_F(Samples, PixelsLeftOutAreNotTakenFromOtherBytes) {
  VORLAN_SAMPLE(path, Package, "test_files/MR_small.dcm");
  std::string bytes = File_Bytes(path);
  const auto at = bytes.find(std::string("\xE0\x7F\x10\x00OW", 6));
  ASSERT_NE(at, std::string::npos);
  bytes.resize(at);
  const std::string creator = "VORLAN TEST ";
  bytes += std::string("\x09\x00\x10\x00LO", 6) + static_cast<char>(creator.size()) + '\0' + creator;
  bytes += std::string("\x09\x00\x10\x10OB\0\0", 8) + std::string("\x00\x28\x00\x00", 4) +
           std::string(10 * 1024, '\x5A');
  testkit::Temp_Dir dir;
  const std::string copy = dir.write("no_pixels.dcm", bytes);
  EXPECT_EQ(Kest_Image_Header_Read(nullptr, 0, copy.c_str(), Image_Format_Id::None), nullptr);
  EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "No image in this file"));
  // The header alone is still there for callers that want it.
  Kest_Image** list = NEMA_Read_Header(nullptr, File_List(copy, Image_Format_Id::Dicom_File));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0]->res_x, 64);
  EXPECT_EQ(list[0]->pixel_offset, 0u);
  Kest_Image_Header_Free_List(nullptr, list);
}

// A record whose pixel offset does not lead to the Pixel Data element: the
// user is told what is missing and where, at the error level.
TEST_F(Samples, MisplacedPixelElementIsNamed) {
  VORLAN_SAMPLE(path, Package, "test_files/CT_small.dcm");
  Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
  ASSERT_NE(list, nullptr);
  list[0]->pixel_offset = list[0]->header_offset;  // the first element, not the pixels
  EXPECT_EQ(Kest_Image_Image_Read(nullptr, list[0]), 0);
  EXPECT_TRUE(sink_.contains(Flag_Error_Error, "No Pixel Data element at offset"));
  Kest_Image_Header_Free_List(nullptr, list);
}

// liver_1frame.dcm: three per-frame items, one 512 x 512 frame of 1-bit
// pixels (32768 bytes, pydicom's len(PixelData)), no Number of Frames.
TEST_F(Samples, PerFrameItemsPastThePixelDataAreDropped) {
  VORLAN_SAMPLE(path, Package, "test_files/liver_1frame.dcm");
  Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list[0], nullptr);
  EXPECT_EQ(list[1], nullptr);
  EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "3\x02 per-frame items for \x01" "1\x02 frames"));
  const auto* s = static_cast<const Storage_NEMA*>(list[0]->g2.storage);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->count, 1u);
  // The frame starts where the value does: the file ends with it.
  EXPECT_EQ(int64_t{s->file_offset[0]} + s->image_offset[0], int64_t{list[0]->file_size} - 32768);
  EXPECT_EQ(Kest_Image_Image_Read(nullptr, list[0]), 1);
  EXPECT_TRUE(Nothing_At_Error_Level(sink_));
  Kest_Image_Header_Free_List(nullptr, list);
}

// The modality follows the SOP class where the class names one, else the
// Modality element. SOP class and Modality as pydicom reads them:
// JPEG2000.dcm secondary capture with Modality NM; MR_small MR storage
// with MR; liver_1frame segmentation (a class without a modality of its
// own) with SEG, a code the modality table does not hold.
TEST_F(Samples, ModalityFollowsTheSopClassFirst) {
  const struct {
    const char* file;
    uint16_t modality;
  } cases[] = {
      {"test_files/JPEG2000.dcm", 0x5343},
      {"test_files/MR_small.dcm", 0x4D52},
      {"test_files/liver_1frame.dcm", 0x4F54},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    VORLAN_SAMPLE(path, Package, c.file);
    Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0]->modality, c.modality);
    Kest_Image_Header_Free_List(nullptr, list);
  }
}

// 00191113.dcm, a lossless JPEG XA file that Debian's libgdcm3.0 ships as
// an example: Number of Frames 4 (pydicom), a basic offset table of five
// entries, the last past the data, and four fragments. Four images.
TEST_F(Samples, EncapsulatedFramesFollowTheDeclaredCount) {
  // The example lies under /usr/share/doc, which minimal systems leave out
  // when installing: skipped then, like an absent package.
  const testkit::Sample found = testkit::Find_Sample("libgdcm3.0", "examples/00191113.dcm");
  if (found.status != testkit::Sample_Status::Found) GTEST_SKIP() << found.message;
  const std::string& path = found.path;
  Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0]->res_z * list[0]->res_t, 4);
  EXPECT_FALSE(sink_.contains(11, "--> 5 images"));
  EXPECT_EQ(Kest_Image_Image_Read(nullptr, list[0]), 1);
  Kest_Image_Header_Free_List(nullptr, list);
}

void Collect(const std::string& folder, std::vector<std::string>* out) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) Collect(path, out);
    else if (S_ISREG(st.st_mode)) out->push_back(path);
  }
  closedir(d);
}

// Every file of the folder, whatever it holds, through detection and the
// reader as the format it was detected as and as every DICOM format.
TEST_F(Samples, EveryTestFileGoesThroughTheReader) {
  VORLAN_SAMPLE(ct, Package, "test_files/CT_small.dcm");
  std::vector<std::string> files;
  Collect(ct.substr(0, ct.rfind('/')), &files);
  ASSERT_GT(files.size(), 50u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    for (Image_Format_Id format : {Image_Format_Id::Dicom_File, Image_Format_Id::Dicom,
                                   Image_Format_Id::Nema_2, Image_Format_Id::Fuji_Dicom}) {
      Kest_Image** list = NEMA_Read_Header(nullptr, File_List(f, format));
      Kest_Image_Header_Free_List(nullptr, list);
    }
    Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, f.c_str(), Image_Format_Id::None);
    Kest_Image_Header_Free_List(nullptr, list);
  }
}

}  // namespace
