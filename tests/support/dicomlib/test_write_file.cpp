// The Part 10 writer: meta group, explicit VR little endian encoding,
// sequences, byte order of values read big endian, pixel writers and the
// all-or-nothing file write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/dicomlib/dicom_write.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/aside_file.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/leftovers.h"
#include "tests/testkit/temp_dir.h"

namespace {

// Writes small attribute lists with the Part 10 writer and checks them by reading the bytes back
// or by looking at what remains in a temporary directory. The fixture holds the root and list that
// the tests fill; Basic adds the SOP Class and Instance UIDs without which a write is refused, and
// Text renders one element for comparison. Tests with planes install a plane writer that stays in
// force from one write to the next, so they set it back to null before they end.
class Dicom_Write_File : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running without its tables.
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
    DICOM_Attribute_Sequence_Reset(nullptr, &root);
  }
  void TearDown() override { DICOM_Attribute_Delete(&root, &list, 0xFFFF, 0xFFFF); }
  void Basic() {
    DICOM_Attribute_Add(nullptr, &root, &list, 0x0008, 0x0016, DICOM_VR_UI, 1, "1.2.840.10008.5.1.4.1.1.7");
    DICOM_Attribute_Add(nullptr, &root, &list, 0x0008, 0x0018, DICOM_VR_UI, 1, "1.2.3.4.5");
    DICOM_Attribute_Add(nullptr, &root, &list, 0x0008, 0x0060, DICOM_VR_CS, 1, "OT");
    // Three letters make an odd-length value, which has to be padded for the even-size check to
    // hold.
    DICOM_Attribute_Add(nullptr, &root, &list, 0x0010, 0x0010, DICOM_VR_LO, 1, "odd");
  }
  std::string Text(const DICOM_List* in, uint16_t g, uint16_t e) {
    const DICOM_List* n = DICOM_Attribute_Get(&root, const_cast<DICOM_List*>(in), g, e, 0);
    if (n == nullptr) return "<none>";
    char b[512];
    return DICOM_Attribute_Stool_Data(n, b, sizeof b) ? b : "";
  }
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  DICOM_Root root;
  DICOM_List* list = nullptr;
};

TEST_F(Dicom_Write_File, MetaGroupIsCompleteAndLengthsAreEven) {
  Basic();
  uint8_t* out = nullptr;
  std::size_t size = 0;
  ASSERT_EQ(DICOM_Write_Memory(nullptr, list, nullptr, &out, &size), 1);
  // 132 bytes are the 128-byte preamble and the four letters "DICM".
  ASSERT_GT(size, 132u);
  EXPECT_EQ(std::memcmp(out + 128, "DICM", 4), 0);
  EXPECT_EQ(size % 2, 0u);
  // The group length counts exactly the meta elements after it.
  uint32_t group_length;
  // The group length element takes 12 bytes: tag 4, VR 2, length 2, value 4. Its value therefore
  // starts 8 bytes after the magic, and the counted elements start at 12.
  std::memcpy(&group_length, out + 132 + 8, 4);
  const uint8_t* after = out + 132 + 12 + group_length;
  EXPECT_EQ(after[0], 0x08);  // first data set element: group 0008
  EXPECT_EQ(after[1], 0x00);

  int complete = 0;
  DICOM_List* back = DICOM_Attribute_Read_Image(nullptr, &root, out, size, 0, &complete);
  // The caller owns the output buffer. Freeing it before the checks means they would also expose a
  // list that still pointed into it.
  std::free(out);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(complete, DICOM_Read_Complete);
  // The list held no group 0002. The writer made it, taking the class and instance UIDs from
  // 0008,0016 and 0008,0018.
  EXPECT_EQ(Text(back, 0x0002, 0x0001), "00 01");
  EXPECT_EQ(Text(back, 0x0002, 0x0002), "1.2.840.10008.5.1.4.1.1.7");
  EXPECT_EQ(Text(back, 0x0002, 0x0003), "1.2.3.4.5");
  EXPECT_EQ(Text(back, 0x0002, 0x0010), "1.2.840.10008.1.2.1");
  EXPECT_EQ(Text(back, 0x0010, 0x0010), "odd");
  DICOM_Attribute_Delete(&root, &back, 0xFFFF, 0xFFFF);
}

TEST_F(Dicom_Write_File, SequencesAndBigEndianValuesRoundTrip) {
  Basic();
  DICOM_Attribute_Add(nullptr, &root, &list, 0x0018, 0x6011, DICOM_VR_SQ, 0);
  DICOM_Attribute_Sequence_Start(&root, 0x0018, 0x6011, 0, 0);
  for (int i = 0; i < 2; ++i) {
    // While an item is open on the root, Add with the same list argument puts the element into
    // that item, not at the top level. Item 1 thus gets 11 and 0.5.
    DICOM_Attribute_Item_Start(&root, 0);
    DICOM_Attribute_Add(nullptr, &root, &list, 0x0018, 0x6012, DICOM_VR_US, 1, 10 + i);
    DICOM_Attribute_Add(nullptr, &root, &list, 0x0018, 0x602C, DICOM_VR_FD, 1, 0.25 * (i + 1));
    DICOM_Attribute_Item_Stop(&root, 0);
  }
  DICOM_Attribute_Sequence_Stop(&root, 0);
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  // A value as a big-endian reader left it.
  DICOM_List* rows = DICOM_Attribute_Add(nullptr, &root, &list, 0x0028, 0x0010, DICOM_VR_US, 1, 0x0102);
  rows->mode = 0x09;
  // On a little endian host 0x0102 is stored as 02 01, and the swap makes it 01 02. A writer that
  // ignored the mode would give back 0x0201, 513, instead of 258.
  std::swap(rows->data[0], rows->data[1]);
  DICOM_Attribute_Sort(&list);

  uint8_t* out = nullptr;
  std::size_t size = 0;
  ASSERT_EQ(DICOM_Write_Memory(nullptr, list, nullptr, &out, &size), 1);
  int complete = 0;
  DICOM_List* back = DICOM_Attribute_Read_Image(nullptr, &root, out, size, 0, &complete);
  std::free(out);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Text(back, 0x0028, 0x0010), "258");
  const DICOM_List* sq = DICOM_Attribute_Get(&root, back, 0x0018, 0x6011, 0);
  ASSERT_NE(sq, nullptr);
  ASSERT_EQ(sq->nb_items, 2u);
  EXPECT_EQ(Text(sq->items[1], 0x0018, 0x6012), "11");
  EXPECT_EQ(Text(sq->items[1], 0x0018, 0x602C), "0.5");
  DICOM_Attribute_Delete(&root, &back, 0xFFFF, 0xFFFF);
}

TEST_F(Dicom_Write_File, NoInstanceUidMeansNoFile) {
  DICOM_Attribute_Add(nullptr, &root, &list, 0x0008, 0x0060, DICOM_VR_CS, 1, "OT");
  const std::string path = dir.dir() + "none.dcm";
  EXPECT_EQ(DICOM_Write_File(nullptr, list, path.c_str(), nullptr, 0, 0), 0);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "no SOP Class or SOP Instance UID"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no temporary left behind
}

// Makes two-byte planes holding the frame and slice numbers, and returns their size or 0 for
// failure. Indices start at 0, so frame 1, slice 1 is reached in the 2 by 2 write, while the 1 by
// 2 write ends before it and succeeds.
int Plane_Writer(Message_Owner, uint8_t, uint8_t** buffer, int frame, int slice, void*) {
  if (!DICOM_Lib_Realloc(buffer, 2)) return 0;
  (*buffer)[0] = static_cast<uint8_t>(frame);
  (*buffer)[1] = static_cast<uint8_t>(slice);
  return frame == 1 && slice == 1 ? 0 : 2;  // the last plane fails
}

TEST_F(Dicom_Write_File, FailedPlaneLeavesNoFile) {
  Basic();
  int record = 0;
  DICOM_Module_List_Pixel_Grow(nullptr, Plane_Writer);
  const std::string path = dir.dir() + "planes.dcm";
  // The failure comes on the fourth plane, after three good ones, and must still leave the
  // directory empty.
  EXPECT_EQ(DICOM_Write_File(nullptr, list, path.c_str(), &record, 2, 2), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(DICOM_Write_File(nullptr, list, path.c_str(), &record, 1, 2), 1);
  EXPECT_TRUE(std::filesystem::exists(path));
  DICOM_Module_List_Pixel_Grow(nullptr, nullptr);
}

// A plane writer that never returns: the write it is in is killed.
int Plane_Never_Done(Message_Owner, uint8_t, uint8_t**, int, int, void*) {
  // pause returns once a signal handler has run, hence the loop.
  for (;;) pause();
}

// A write killed before its rename leaves its temporary beside the file,
// named as every temporary of the program is; the next write of the file
// removes it and the other leftovers of that file, and nothing else.
TEST_F(Dicom_Write_File, TheNextWriteRemovesWhatKilledWritesOfTheFileLeft) {
  Basic();
  int record = 0;
  const std::string path = dir.dir() + "planes.dcm";
  DICOM_Module_List_Pixel_Grow(nullptr, Plane_Never_Done);
  // The child inherits the plane writer and the list, and hangs inside its first plane with the
  // temporary open.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)DICOM_Write_File(nullptr, list, path.c_str(), &record, 1, 1);
    // Reached only if the write returns. _exit keeps the child from running the fixture's
    // destructors or going on with the tests as a second process.
    _exit(3);
  }
  // The head is written before the first plane: the temporary holds bytes.
  std::string killed;
  // Polls about once a millisecond, for roughly 60 seconds at least, until some file in the
  // directory has bytes.
  for (int i = 0; i < 60000 && killed.empty(); ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.is_regular_file() && entry.file_size() > 0) killed = entry.path().filename().string();
    if (killed.empty()) usleep(1000);
  }
  // SIGKILL cannot be caught, so the child has no chance to remove its temporary. The kill comes
  // before the check on the name, so a failed check leaves no hanging child.
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(killed.empty()) << "the child never began its write";
  EXPECT_TRUE(Aside_Is_Temp_Of(killed, "planes.dcm")) << killed;

  // Planted only now, because the polling above takes any non-empty file for the child's
  // temporary.
  const testkit::Leftovers planted(path);
  DICOM_Module_List_Pixel_Grow(nullptr, Plane_Writer);
  ASSERT_EQ(DICOM_Write_File(nullptr, list, path.c_str(), &record, 1, 1), 1);
  DICOM_Module_List_Pixel_Grow(nullptr, nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.dir() + killed));
  planted.Expect_Only_Foreign_Left();
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
