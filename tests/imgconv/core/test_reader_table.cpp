// Reader dispatch by format id through a table of fake readers, and the
// program's own table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "imgconv/core/image_load.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/reader_table.h"
#include "tests/testkit/temp_dir.h"

namespace {

// Reads "<columns> <rows>" from the record's input file.
int Fake_Header(Message_Owner window, Kest_Image* record) {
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

int Fake_Image(Message_Owner, Kest_Image* record) {
  record->data = std::calloc(record->res_x, record->res_y);
  return record->data != nullptr;
}

Kest_Image** Fake_List(Message_Owner, Kest_Image** list) {
  auto** grown = static_cast<Kest_Image**>(std::realloc(list, 3 * sizeof(Kest_Image*)));
  grown[1] = static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
  if (Kest_Image_Header_Copy(nullptr, grown[1], grown[0]) == 0) return nullptr;
  grown[2] = nullptr;
  return grown;
}

constexpr Image_Format_Id Single_Format = Image_Format_Id::Raw;
constexpr Image_Format_Id List_Format = Image_Format_Id::Igb;
constexpr Image_Format_Id Header_Only_Format = Image_Format_Id::Tar;

// A table of three fake readers.
constexpr Kest_Reader_Row Row(Image_Format_Id id, Kest_Header_Single_Fct single,
                              Kest_Header_List_Fct list, Kest_Image_Reader_Fct image) {
  return {id, "fake", Reader_State::Built, nullptr, single, list, image, nullptr, nullptr};
}
constexpr Kest_Reader_Row Fake_Rows[] = {
    Row(Single_Format, &Fake_Header, nullptr, &Fake_Image),
    Row(List_Format, nullptr, &Fake_List, nullptr),
    Row(Header_Only_Format, &Fake_Header, nullptr, nullptr),
};

Kest_Image** New_List(const std::string& input, Image_Format_Id format) {
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  list[0] = Kest_Image_Header_New(nullptr);
  list[0]->source = Image_Source_File;
  list[0]->input = strdup(input.c_str());
  list[0]->format = format;
  return list;
}

class ReaderTable : public ::testing::Test {
 protected:
  testkit::Temp_Dir dir_;
};

TEST_F(ReaderTable, SingleReaderFillsTheFirstRecordAndImageReaderThePixels) {
  Kest_Image** list = New_List(dir_.write("image.txt", "12 7\n"), Single_Format);
  int status = -1;
  Kest_Image** answer = Kest_Reader_Header_Dispatch(Fake_Rows, nullptr, Single_Format, list, &status);
  EXPECT_EQ(answer, list);
  EXPECT_EQ(status, Kest_Dispatch_Done);
  EXPECT_EQ(list[0]->res_x, 12);
  EXPECT_EQ(list[0]->res_y, 7);
  EXPECT_EQ(Kest_Reader_Image_Dispatch(Fake_Rows, nullptr, list[0]), 1);
  EXPECT_NE(list[0]->data, nullptr);
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(ReaderTable, FailuresAndMissingReaders) {
  Kest_Image** list = New_List(dir_.write("bad.txt", "twelve"), Header_Only_Format);
  int status = -1;
  EXPECT_EQ(Kest_Reader_Header_Dispatch(Fake_Rows, nullptr, Header_Only_Format, list, &status), list);
  EXPECT_EQ(status, Kest_Dispatch_Failed);
  // No image reader: the caller reads raw pixels itself.
  EXPECT_EQ(Kest_Reader_Image_Dispatch(Fake_Rows, nullptr, list[0]), -1);
  // An id without a row.
  EXPECT_EQ(Kest_Reader_Header_Dispatch(Fake_Rows, nullptr, Image_Format_Id::Png, list, &status),
            list);
  EXPECT_EQ(status, Kest_Dispatch_No_Reader);
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(ReaderTable, ListReaderAnswersTheListToUse) {
  Kest_Image** list = New_List("/data/series", List_Format);
  int status = -1;
  list = Kest_Reader_Header_Dispatch(Fake_Rows, nullptr, List_Format, list, &status);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(status, Kest_Dispatch_Done);
  ASSERT_NE(list[1], nullptr);
  EXPECT_STREQ(list[1]->input, "/data/series");
  EXPECT_EQ(list[2], nullptr);
  Kest_Image_Header_Free_List(nullptr, list);
}

// The program's table: every id that detection or a reader gives has one
// row (the no-image bit ignored), the DICOM reader's rows are built, and a
// format without its reader is a row that says so.
TEST(ReaderTableRows, EveryFormatHasOneRow) {
  using F = Image_Format_Id;
  for (const Kest_Reader_Row& row : Kest_Reader_Table()) {
    EXPECT_EQ(Kest_Reader_Find(row.id), &row) << row.id;
    EXPECT_EQ(Kest_Reader_Find(Image_Format_Mark_No_Image(row.id)), &row) << row.id;
  }
  EXPECT_EQ(Kest_Reader_Find(F::None), nullptr);
  EXPECT_EQ(Kest_Reader_Find(Image_Format_Of(3)), nullptr);
  for (F id : {F::Nema_1, F::Nema_2, F::Dicom, F::Dicom_File, F::Toshiba_Nema_Nm, F::Fuji_Dicom,
               F::Sienet, F::Sienet_Swapped, F::Spi, F::Spi_Compressed, F::Spi_Lempel_Ziv,
               F::Papyrus_3_0, F::Papyrus_3_1}) {
    ASSERT_NE(Kest_Reader_Find(id), nullptr) << id;
    EXPECT_EQ(Kest_Reader_Find(id)->state, Reader_State::Built) << id;
  }
  for (F id : {F::Unknown, F::Not_Image})
    EXPECT_EQ(Kest_Reader_Find(id)->state, Reader_State::Not_A_Format) << id;
  // A built row has exactly one header reader, single or list.
  for (const Kest_Reader_Row& row : Kest_Reader_Table()) {
    if (row.state == Reader_State::Built) {
      EXPECT_EQ((row.header_single != nullptr) + (row.header_list != nullptr), 1) << row.id;
    }
  }
  const Kest_Reader_Row* tiff = Kest_Reader_Find(F::Tiff);
  ASSERT_NE(tiff, nullptr);
  EXPECT_EQ(tiff->state, Reader_State::Built);
  EXPECT_NE(tiff->probe, nullptr);
  EXPECT_STREQ(tiff->name, "TIFF");
}

// The rows follow detection's order: a format whose test comes first in
// detection comes first in the table.
TEST(ReaderTableRows, InDetectionOrder) {
  using F = Image_Format_Id;
  const F order[] = {F::Raw,    F::Png,  F::Pqct, F::Ge_Pace,    F::Papyrus_3_0, F::Dicom_File,
                     F::Spi,    F::Tiff, F::Jpeg, F::Ge_Signa_5, F::Sienet,      F::Tar,
                     F::Medison, F::Mvl_Medison};
  const std::span<const Kest_Reader_Row> table = Kest_Reader_Table();
  for (std::size_t i = 0; i + 1 < std::size(order); ++i)
    EXPECT_LT(Kest_Reader_Find(order[i]) - table.data(), Kest_Reader_Find(order[i + 1]) - table.data())
        << order[i] << " before " << order[i + 1];
  // Only two rows carry a probe: DICOM FILE's answers the other DICOM rows'
  // ids too, and TIFF's the TIFF family's.
  int probes = 0;
  for (const Kest_Reader_Row& row : table) probes += row.probe != nullptr;
  EXPECT_EQ(probes, 2);
  EXPECT_NE(Kest_Reader_Find(F::Dicom_File)->probe, nullptr);
  EXPECT_NE(Kest_Reader_Find(F::Tiff)->probe, nullptr);
}

}  // namespace
