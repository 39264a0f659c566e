// Header read pipeline with fake readers: inputs, dispatch, follow-on data
// sets, size check, watch file, identity keys, positions and the list resize.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_hooks.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/reader_table.h"
#include "imgconv/core/rules.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

using namespace std::literals;
using F = Image_Format_Id;

namespace {

// What the fake readers do.
int Single_Res_T = 1;
// When set, the single reader names this file as the pixel file. The pointer is borrowed, so the
// string behind it must live until the read is over.
const char* Single_File_Data = nullptr;
// A copy of the bytes the reader was given, kept here because the record's own buffer goes away
// with the list.
std::string Swapped_Seen;

// res_z is not touched, so it keeps the value of a new record, and res_t can be set to 0 by a test
// to provoke the size check.
int Fake_Single(Message_Owner, Kest_Image* r) {
  r->res_x = 4;
  r->res_y = 3;
  r->res_t = static_cast<uint16_t>(Single_Res_T);
  if (Single_File_Data != nullptr) {
    // The record owns file_data, so the old string is freed before a fresh copy takes its place.
    std::free(r->file_data);
    r->file_data = strdup(Single_File_Data);
  }
  return 1;
}

// A DICOM-like list reader: each data set announces the next one 100 bytes
// further until 300.
Kest_Image** Fake_Dicom(Message_Owner, Kest_Image** list) {
  Kest_Image* r = list[0];
  r->res_x = 2;
  r->res_y = 2;
  // Using the offset as image number makes the records distinct: 0, 100 and 200. The identity keys
  // and the conversion rules tested below depend on that.
  r->g1.image_num = static_cast<int32_t>(r->header_offset);
  // From offset 200 the next would be 300, which is not below 300, so 0 is announced and the chain
  // ends after three data sets.
  r->reader_work.next_header = r->header_offset + 100 < 300 ? r->header_offset + 100 : 0;
  return list;
}

Kest_Image** Fake_Backwards(Message_Owner, Kest_Image** list) {
  list[0]->res_x = 2;
  list[0]->res_y = 2;
  list[0]->reader_work.next_header = 50;  // announces a data set before itself
  // The record's own offset becomes 50 as well, so the announced data set does not lie ahead of
  // it. Following it would make no progress through the file.
  list[0]->header_offset = 50;
  return list;
}

Kest_Image** Fake_Failing(Message_Owner window, Kest_Image** list) {
  // A failing list reader releases the list itself and returns null, so its caller must not free
  // the list again.
  Kest_Image_Header_Free_List(window, list);
  return nullptr;
}

Kest_Image** Fake_Sienet(Message_Owner, Kest_Image** list) {
  Kest_Image* r = list[0];
  // The length is given explicitly because the input is a block of bytes, not a terminated string.
  Swapped_Seen.assign(r->input, r->file_size);
  r->res_x = 1;
  r->res_y = 1;
  return list;
}

int Fake_No_Image(Message_Owner, Kest_Image* r) {
  // The reader succeeds but marks the format as carrying no image, which is what lets a record
  // with res_x 0 through.
  r->format = Image_Format_Mark_No_Image(r->format);
  r->res_x = 0;
  return 1;
}

// The program's reader table with the fake readers in the rows of the
// formats they stand for.
std::vector<Kest_Reader_Row> Fake_Table() {
  // This works on a copy, so the program's table stays untouched and formats without a fake keep
  // their real rows. The unsupported-format test relies on those.
  std::vector<Kest_Reader_Row> rows(Kest_Reader_Table().begin(), Kest_Reader_Table().end());
  // A row gets either a single-record reader or a list reader, with the other one null.
  auto set = [&](F id, Kest_Header_Single_Fct single, Kest_Header_List_Fct list) {
    for (Kest_Reader_Row& row : rows)
      if (row.id == id) row = {id, row.name, Reader_State::Built, nullptr, single, list,
                               nullptr, nullptr, nullptr};
  };
  set(F::Raw, &Fake_Single, nullptr);
  set(F::Dicom_File, nullptr, &Fake_Dicom);
  set(F::Nema_1, nullptr, &Fake_Backwards);
  set(F::Tiff_Uncompressed, nullptr, &Fake_Failing);
  set(F::Sienet_Swapped, nullptr, &Fake_Sienet);
  set(F::Igb, &Fake_No_Image, nullptr);
  return rows;
}

class Header_Read : public ::testing::Test {
 protected:
  // The fake readers are steered through globals, so each test starts by putting them back to a
  // valid image without a separate pixel file.
  void SetUp() override {
    Single_Res_T = 1;
    Single_File_Data = nullptr;
  }
  // A positive stream_size means that input points to that many bytes in memory; 0 means that
  // input is a file path.
  Kest_Image** Read(int stream_size, const char* input, F format) {
    return Kest_Image_Header_Read(table_, nullptr, stream_size, input, format);
  }
  const std::vector<Kest_Reader_Row> table_ = Fake_Table();
};

int Count(Kest_Image** list) {
  // Lists end with a null entry, and a null list counts as 0 records.
  int n = 0;
  while (list != nullptr && list[n] != nullptr) ++n;
  return n;
}

TEST_F(Header_Read, StreamInputIsBorrowed) {
  // The RAW_DATA text is what detection recognises when no format is forced.
  const std::string data = "hdr  RAW_DATA" + std::string(200, '\0');
  Kest_Image** list = Read(static_cast<int>(data.size()), data.data(), F::None);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(Count(list), 1);
  const Kest_Image* r = list[0];
  EXPECT_EQ(r->format, F::Raw);  // detected
  EXPECT_EQ(r->source, Image_Source_Stream);
  EXPECT_STREQ(r->file_data, "from stream");
  EXPECT_EQ(r->path, nullptr);
  EXPECT_EQ(r->name, nullptr);
  EXPECT_EQ(r->ext, nullptr);
  // The pointers are compared, not the bytes: stream data is used in place, so the caller's buffer
  // must stay alive as long as the list.
  EXPECT_EQ(r->input, data.data());
  EXPECT_EQ(r->file_size, data.size());
  EXPECT_EQ(r->frame_index, 0u);  // a single record keeps 0
  EXPECT_NE(r->image_id, 0u);
  EXPECT_EQ(r->post_processed, 1);
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(Header_Read, ForcedFormatSkipsDetection) {
  // The bytes hold no signature, so the record can be Raw here only because the caller asked for
  // it.
  const std::string data(100, 'z');
  Kest_Image** list = Read(100, data.data(), F::Raw);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0]->format, F::Raw);
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(Header_Read, FileInputNames) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("series/img01.raw", "x");
  Kest_Image** list = Read(0, path.c_str(), F::Raw);
  ASSERT_NE(list, nullptr);
  const Kest_Image* r = list[0];
  EXPECT_EQ(r->source, Image_Source_File);
  // The path keeps its trailing separator and the extension its dot, so path, name and ext joined
  // together give the input again.
  EXPECT_EQ(std::string(r->path), dir.dir() + "series/");
  EXPECT_STREQ(r->name, "img01");
  EXPECT_STREQ(r->ext, ".raw");
  EXPECT_EQ(std::string(r->input), path);
  EXPECT_EQ(std::string(r->file_data), path);
  EXPECT_EQ(r->file_size, 1u);
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(Header_Read, UnsupportedFormat) {
  testkit::Capture_Sink sink;
  const std::string data(100, 'z');
  // This format keeps its row from the program's table, which has no reader built in. The literals
  // below are split after \x01 because a hex escape would otherwise swallow the digits that
  // follow.
  EXPECT_EQ(Read(100, data.data(), F::Ge_Signa_4), nullptr);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "Unsupported image type ! (format=\x01GE SIGNA-4\x02)"));
  EXPECT_TRUE(sink.contains(Flag_Error_Error,
                            "the reader of this format (\x01" "11\x02) is not built in this program"));
  EXPECT_EQ(sink.messages().size(), 2u);
  sink.clear();
  testkit::Temp_Dir dir;
  const std::string path = dir.write("scan7.dat", "x");
  // A file input adds a line naming the file, which a stream cannot have.
  EXPECT_EQ(Read(0, path.c_str(), F::Nema_Compressed), nullptr);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "    \xF1\t\t file: \x01scan7"));
}

TEST_F(Header_Read, ZeroSizeFailsTheRead) {
  testkit::Capture_Sink sink;
  // The message must show t:0. Post-processing turns a res_t of 0 into 1, so the size check has to
  // see the record before that step, or the bad size would go unnoticed.
  Single_Res_T = 0;
  const std::string data(100, 'z');
  EXPECT_EQ(Read(100, data.data(), F::Raw), nullptr);
  EXPECT_TRUE(sink.contains(Flag_Error_Error,
                            "Invalid image resolution (x:\x01" "4\x02,y:\x01" "3\x02,z:\x01" "1\x02,t:\x01" "0\x02)"));
}

TEST_F(Header_Read, FailingListReader) {
  const std::string data(100, 'z');
  // The fake reader has already freed the list, so the read has to pass the null on without
  // touching the old list.
  EXPECT_EQ(Read(100, data.data(), F::Tiff_Uncompressed), nullptr);
}

TEST_F(Header_Read, NoImageRecordIsReturnedUnchecked) {
  const std::string data(100, 'z');
  Kest_Image** list = Read(100, data.data(), F::Igb);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0]->res_x, 0);
  // Neither post-processing nor the identity key is applied to a record without an image, and its
  // zero width does not fail the size check.
  EXPECT_EQ(list[0]->post_processed, 0);
  EXPECT_EQ(list[0]->image_id, 0u);
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(Header_Read, FollowOnDataSetsInFileOrder) {
  const std::string data(300, 'd');
  Kest_Image** list = Read(300, data.data(), F::Dicom_File);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(Count(list), 3);
  for (int k = 0; k < 3; ++k) {
    // With several records the index counts from 1, unlike the 0 of a lone record.
    EXPECT_EQ(list[k]->frame_index, static_cast<uint32_t>(k + 1));
    EXPECT_EQ(list[k]->header_offset, static_cast<uint32_t>(100 * k));
    EXPECT_EQ(list[k]->format, F::Dicom_File);
  }
  const Kest_Image* follow = list[1];
  // A further data set gets a new record with starting values of its own, while the format, the
  // source, the input pointer and the file size are carried over from the file.
  EXPECT_EQ(follow->NEMA_transfert, 8);
  EXPECT_NE(follow->flags & Image_Flag_Order_Trusted, 0u);
  EXPECT_EQ(follow->g2.pix_store, 8);
  EXPECT_EQ(follow->g2.pix_fill, Kest_No_Fill);
  EXPECT_EQ(follow->g4.pixel_aspect, 0.0f);
  EXPECT_EQ(follow->g4.recon_diameter, 0.0f);
  EXPECT_EQ(follow->g4.table_pos, Kest_Unset);
  EXPECT_EQ(follow->source, Image_Source_Stream);
  EXPECT_EQ(follow->input, data.data());
  EXPECT_EQ(follow->file_size, 300u);
  // Different image numbers give different keys.
  EXPECT_NE(list[0]->image_id, list[1]->image_id);
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(Header_Read, FollowOnThatPointsBackwardsStops) {
  testkit::Capture_Sink sink;
  const std::string data(300, 'd');
  Kest_Image** list = Read(300, data.data(), F::Nema_1);
  ASSERT_NE(list, nullptr);
  // A bad announcement ends the chain with a warning, but the record already read is kept.
  EXPECT_EQ(Count(list), 1);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "Invalid offset of a further data set (50)"));
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(Header_Read, SwappedSienetInputIsOwnedByTheRecord) {
  // The odd length matters: bytes are exchanged in pairs, AB to BA and CD to DC, and the last byte
  // E has no partner and stays in place.
  const std::string data = "ABCDE";
  Kest_Image** list = Read(5, data.data(), F::Sienet_Swapped);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Swapped_Seen, "BADCE");
  EXPECT_EQ(list[0]->source, Image_Source_Stream);
  // The swapped bytes need a buffer of their own, since the caller's data must not be changed.
  // This field being set shows that the record holds that buffer.
  EXPECT_NE(list[0]->input_shared, nullptr);
  Kest_Image_Header_Free_List(nullptr, list);  // frees the copy (leak-checked under ASan)

  testkit::Temp_Dir dir;
  const std::string path = dir.write("s.ima", "1234");
  // A file input of this format is loaded into memory too, so the reader receives the swapped
  // content, 2143, and not a path.
  list = Read(0, path.c_str(), F::Sienet_Swapped);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Swapped_Seen, "2143");
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST_F(Header_Read, WatchFileListsInputAndCompanion) {
  testkit::Temp_Dir dir;
  const std::string input = dir.write("a.hdr", "x");
  const std::string companion = dir.write("a.img", "y");
  // The string is not const because Flag_Watch is given its writable buffer, and it must outlive
  // the reads that use it.
  std::string watch = dir.dir() + "watch.txt";
  Flag_Watch = watch.data();
  Single_File_Data = companion.c_str();
  Kest_Image** list = Read(0, input.c_str(), F::Raw);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0]->watch_file, nullptr);
  Kest_Image_Header_Free_List(nullptr, list);
  std::ifstream in(watch);
  std::stringstream text;
  text << in.rdbuf();
  // The header comes first and its pixel file second, one path per line.
  EXPECT_EQ(text.str(), input + "\n" + companion + "\n");

  Single_File_Data = nullptr;
  list = Read(0, input.c_str(), F::Raw);
  Kest_Image_Header_Free_List(nullptr, list);
  std::ifstream again(watch);
  std::stringstream text2;
  text2 << again.rdbuf();
  // The second read replaces the earlier list, and an input that is its own pixel file is listed
  // once.
  EXPECT_EQ(text2.str(), input + "\n");

  // A read that fails early closes its watch file too.
  Single_Res_T = 0;
  EXPECT_EQ(Read(0, input.c_str(), F::Raw), nullptr);
  // SetUp does not reset this global, so it is cleared here before the local string it points to
  // is destroyed.
  Flag_Watch = nullptr;
}

// A header whose pixels are not there gives no record, and says which file
// is missing (not only that a "stat" failed).
TEST_F(Header_Read, MissingPixelFileFailsTheHeaderSayingWhich) {
  testkit::Temp_Dir dir;
  const std::string input = dir.write("a.hdr", "x");
  // The path is only put together here; the file itself is written further down, after the failing
  // read.
  const std::string companion = dir.dir() + "a.img";
  const char* line = "Func \"stat\" failed in Kest_Image_Header_Read()";
  testkit::Capture_Sink sink;
  // The header is there, the pixels it names are not.
  Single_File_Data = companion.c_str();
  EXPECT_EQ(Read(0, input.c_str(), F::Raw), nullptr);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "    \xF1\x04" "ERROR:\x02 The data file (\x01" + companion +
                                                  "\x02) of this header cannot be found"));
  EXPECT_FALSE(sink.contains(Flag_Error_Error, line));
  sink.clear();
  Kest_Image** list = nullptr;
  // Creating the pixel file is the sole change, and the same read now succeeds.
  dir.write("a.img", "y");
  list = Read(0, input.c_str(), F::Raw);
  ASSERT_NE(list, nullptr);
  Kest_Image_Header_Free_List(nullptr, list);
  Single_File_Data = nullptr;
  list = Read(0, input.c_str(), F::Raw);
  Kest_Image_Header_Free_List(nullptr, list);
  EXPECT_FALSE(sink.contains(Flag_Error_Error, line));
}

TEST_F(Header_Read, HookRefusalFailsTheRead) {
  // A hook result of 0 refuses the record, and the whole read then returns null.
  User_Header_PostProc = [](Message_Owner, Kest_Image*) { return 0; };
  const std::string data(100, 'z');
  EXPECT_EQ(Read(100, data.data(), F::Raw), nullptr);
  User_Header_PostProc = nullptr;
}

// Rule messages show for the first record of a file only; an ERROR rule on
// any record fails the read of the whole file.
TEST_F(Header_Read, ConversionRulesPerFile) {
  ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  testkit::Temp_Dir dir;
  // Writes a rules file, then loads and parses it. A failing ASSERT in here leaves the lambda, not
  // the test.
  auto load = [&](const std::string& rules) {
    const std::string path = dir.write("Conversion_rules.txt", rules);
    ASSERT_NE(Kest_Rules_Setup(nullptr, path.c_str()), nullptr);
    (void)Kest_Rules_Read(nullptr);
    ASSERT_EQ(Rule_Error_Line, Rule_Error_None);
  };
  const std::string data(300, 'd');
  // The condition holds for the three records, numbered 0, 100 and 200, yet the warning must
  // appear once.
  load("if IMAGE_NUM >= 0 {\n  WARNING \"seen \" IMAGE_NUM\n}\n");
  {
    testkit::Capture_Sink sink;
    Kest_Image** list = Read(300, data.data(), F::Dicom_File);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Count(list), 3);
    int shown = 0;
    for (const testkit::Message& m : sink.messages()) shown += m.text.find("seen") != std::string::npos;
    EXPECT_EQ(shown, 1);
    Kest_Image_Header_Free_List(nullptr, list);
  }
  // Only the third record, number 200, meets this condition, and that is enough to lose the two
  // good ones as well.
  load("if IMAGE_NUM > 150 {\n  ERROR \"refused \" IMAGE_NUM\n}\n");
  EXPECT_EQ(Read(300, data.data(), F::Dicom_File), nullptr);
  Kest_Rules_Cleanup(nullptr, 0);
  // The rules and this flag are global state, so both are cleared for the tests that follow.
  Rule_Messages_Done = 0;
}

TEST(Header_Identity, KeyAlgorithm) {
  Kest_Image* a = Kest_Image_Header_New(nullptr);
  ASSERT_NE(a, nullptr);
  a->g1.org.set(0, 0, 0, 0);
  EXPECT_EQ(Kest_Image_Header_Identity(a), 1u);  // a sum of 0 becomes 1
  a->format = Image_Format_Id::Dicom_File;
  a->g3.patient_ID = strdup("AB");
  a->g1.study_num = 1;
  a->g1.series_num = 2;
  a->g1.acquisition_num = 3;
  a->g1.temporal_pos = 7;  // the larger of the two counts
  a->g1.image_num = 4;
  a->g1.frame_num = 5;
  a->g1.org.set(1.239f, -2.5f, 0, 0);
  // The format goes in the top byte and character i of the patient ID is shifted left by i: 65 +
  // 132 = 197. The numbers add 1 + 2 + 7 + 4 + 5 = 19, with 7 taken over the acquisition number 3.
  // The origin counts in whole hundredths, so 1.239 adds 123 and -2.5 takes off 250. The low part
  // is therefore 89.
  const uint32_t expected = (25u << 24) + 'A' + ('B' << 1) + 1 + 2 + 7 + 4 + 5 + 123 - 250;
  EXPECT_EQ(Kest_Image_Header_Identity(a), expected);

  Kest_Image* b = Kest_Image_Header_New(nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(Kest_Image_Header_Copy(nullptr, b, a), 1);
  EXPECT_EQ(Kest_Image_Header_Identity(b), Kest_Image_Header_Identity(a));
  b->g1.org.x = 1e30f;  // outside the 64-bit range: adds nothing
  // Just the x term of 123 disappears; the y term still counts.
  EXPECT_EQ(Kest_Image_Header_Identity(b), expected - 123);
  Kest_Image_Header_Free(nullptr, a);
  Kest_Image_Header_Free(nullptr, b);
}

TEST(Header_Adjust, ResizesByRecordCount) {
  // Two entries: one record and the null that ends the list. The list is passed by address below
  // so that a resize can replace the array.
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  list[0] = Kest_Image_Header_New(nullptr);
  list[0]->res_x = 9;
  list[0]->res_z = 5;  // one record holding five slices
  // Five slices already, but one record: the reader indexes five records.
  EXPECT_EQ(Kest_Image_Header_Adjust_NbSlices(&list, 5), 5);
  ASSERT_EQ(Count(list), 5);
  // The added records are filled from the existing one, and the width of 9 serves as the marker
  // for that.
  EXPECT_EQ(list[4]->res_x, 9);
  EXPECT_EQ(Kest_Image_Header_Adjust_NbSlices(&list, 5), 5);
  EXPECT_EQ(Count(list), 5);
  // Shrinking must also move the end of the list, so that Count stops after two records.
  EXPECT_EQ(Kest_Image_Header_Adjust_NbSlices(&list, 2), 2);
  EXPECT_EQ(Count(list), 2);
  Kest_Image_Header_Free_List(nullptr, list);
}

TEST(Header_PreProc, Formats) {
  for (F f : {F::Bruker, F::Elscint_Esteen, F::Toshiba_Vf, F::Toshiba_Pd, F::Fonar, F::Varian,
              F::Camtronics_Xa, F::Optimed_Xa})
    EXPECT_EQ(Kest_Image_Header_PreProc(nullptr, f), 0) << f;
  for (F f : {F::Raw, F::Dicom_File, F::Tiff_Uncompressed})
    EXPECT_EQ(Kest_Image_Header_PreProc(nullptr, f), 1) << f;
}

}  // namespace
