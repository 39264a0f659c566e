// Reader dispatch by format id, with a fake reader that loads its file whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "imgconv/core/image_load.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/reader_table.h"
#include "tests/testkit/temp_dir.h"

namespace {

constexpr uint16_t Fake_Format = 200;

// Reads "<columns> <rows>" from the record's input file.
int Fake_Header(Win_Handle window, Kest_Image* record) {
  unsigned size = 0;
  char* text = Kest_Get_File(window, record->input, &size);
  if (text == nullptr) return 0;
  int x = 0, y = 0;
  const int read = std::sscanf(text, "%d %d", &x, &y);
  Kest_Free_File(text);
  if (read != 2) return 0;
  record->res_x = static_cast<uint16_t>(x);
  record->res_y = static_cast<uint16_t>(y);
  return 1;
}

int Fake_Image(Win_Handle, Kest_Image* record) {
  record->data = std::calloc(record->res_x, record->res_y);
  return record->data != nullptr;
}

Kest_Image** Fake_List(Win_Handle, Kest_Image** list) {
  auto** grown = static_cast<Kest_Image**>(std::realloc(list, 3 * sizeof(Kest_Image*)));
  grown[1] = static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
  if (Kest_Image_Header_Copy(nullptr, grown[1], grown[0]) == 0) return nullptr;
  grown[2] = nullptr;
  return grown;
}

Kest_Image** New_List(const std::string& input) {
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  list[0] = Kest_Image_Header_New(nullptr);
  list[0]->source = Image_Source_File;
  list[0]->input = strdup(input.c_str());
  list[0]->format = Fake_Format;
  return list;
}

class ReaderTable : public ::testing::Test {
 protected:
  void TearDown() override {
    Kest_Reader_Unregister(Fake_Format);
    Kest_Reader_Unregister(Fake_Format + 1);
  }
  testkit::Temp_Dir dir_;
};

TEST_F(ReaderTable, SingleReaderFillsTheFirstRecordAndImageReaderThePixels) {
  ASSERT_EQ(Kest_Reader_Register(Fake_Format, {Fake_Header, nullptr, Fake_Image, nullptr, nullptr}), 1);
  Kest_Image** list = New_List(dir_.write("image.txt", "12 7\n"));
  int status = -1;
  Kest_Image** answer = Kest_Reader_Header_Dispatch(nullptr, Fake_Format, list, &status);
  EXPECT_EQ(answer, list);
  EXPECT_EQ(status, Kest_Dispatch_Done);
  EXPECT_EQ(list[0]->res_x, 12);
  EXPECT_EQ(list[0]->res_y, 7);
  EXPECT_EQ(Kest_Reader_Image_Dispatch(nullptr, list[0]), 1);
  EXPECT_NE(list[0]->data, nullptr);
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(ReaderTable, FailuresAndMissingReaders) {
  ASSERT_EQ(Kest_Reader_Register(Fake_Format, {Fake_Header, nullptr, nullptr, nullptr, nullptr}), 1);
  Kest_Image** list = New_List(dir_.write("bad.txt", "twelve"));
  int status = -1;
  EXPECT_EQ(Kest_Reader_Header_Dispatch(nullptr, Fake_Format, list, &status), list);
  EXPECT_EQ(status, Kest_Dispatch_Failed);
  // No image reader: the caller reads raw pixels itself.
  EXPECT_EQ(Kest_Reader_Image_Dispatch(nullptr, list[0]), -1);
  // An id nobody registered.
  EXPECT_EQ(Kest_Reader_Header_Dispatch(nullptr, 201, list, &status), list);
  EXPECT_EQ(status, Kest_Dispatch_No_Reader);
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(ReaderTable, ListReaderAnswersTheListToUse) {
  ASSERT_EQ(Kest_Reader_Register(Fake_Format + 1, {nullptr, Fake_List, nullptr, nullptr, nullptr}), 1);
  Kest_Image** list = New_List("/data/series");
  int status = -1;
  list = Kest_Reader_Header_Dispatch(nullptr, Fake_Format + 1, list, &status);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(status, Kest_Dispatch_Done);
  ASSERT_NE(list[1], nullptr);
  EXPECT_STREQ(list[1]->input, "/data/series");
  EXPECT_EQ(list[2], nullptr);
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(ReaderTable, RegistrationLookupAndReplacement) {
  Kest_Reader_Entry entry{};
  EXPECT_EQ(Kest_Reader_Lookup(Fake_Format, &entry), 0);
  EXPECT_EQ(entry.header_single, nullptr);
  // Both header kinds at once are refused.
  EXPECT_EQ(Kest_Reader_Register(Fake_Format, {Fake_Header, Fake_List, nullptr, nullptr, nullptr}), 0);
  EXPECT_EQ(Kest_Reader_Lookup(Fake_Format, nullptr), 0);
  EXPECT_EQ(Kest_Reader_Register(Fake_Format, {Fake_Header, nullptr, nullptr, nullptr, nullptr}), 1);
  EXPECT_EQ(Kest_Reader_Register(Fake_Format, {nullptr, Fake_List, nullptr, nullptr, nullptr}), 1);
  EXPECT_EQ(Kest_Reader_Lookup(Fake_Format, &entry), 1);
  EXPECT_EQ(entry.header_single, nullptr);
  EXPECT_EQ(entry.header_list, Fake_List);
  EXPECT_EQ(Kest_Reader_Unregister(Fake_Format), 1);
  EXPECT_EQ(Kest_Reader_Unregister(Fake_Format), 0);
}

}  // namespace
