// The header reader on small data sets built by the tests: where the first
// element is, the ends of the element loop, regions read in another byte
// order or as implicit VR, unknown tags, SPI blocks, several data sets in
// one file, the pixel position of late data sets, and per-read state.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/dicom/nema_parsers.h"
#include "nema_fixture.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using nema_fixture::Data_Set;
using nema_fixture::Free_Stream_List;
using nema_fixture::Part10;
using nema_fixture::Stream_List;
using testkit::Order;

// Transfer syntax UID of explicit VR little endian. It must agree with the Data_Set(true,
// Order::Little) bodies appended after Part10, since the meta group tells the reader how to decode
// what follows.
constexpr char Explicit_Little[] = "1.2.840.10008.1.2.1";

// The DICOM tables are loaded once for the suite, while gtest builds a new fixture, and so a new
// sink_, for each test. Messages therefore don't carry over between tests, only between steps of
// one test, which is why some of them call sink_.clear().
class Reader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  }
  bool Warned(const std::string& text) const { return sink_.contains(Flag_Error_Warning, text); }
  testkit::Capture_Sink sink_;
};

// Depth-first search in list order: a node is compared before its items, and its items before the
// next sibling, so a nested match wins over a later top-level one. The result points into the list
// and must not be used after the list is freed.
const DICOM_List* Find(const DICOM_List* list, uint16_t group, uint16_t element) {
  for (const DICOM_List* n = list; n != nullptr; n = n->next) {
    if (n->group == group && n->element == element) return n;
    // Both conditions are needed: a node whose items array is null is passed over whatever its
    // count says.
    for (uint32_t i = 0; i < n->nb_items && n->items != nullptr; ++i)
      if (const DICOM_List* f = Find(n->items[i], group, element)) return f;
  }
  return nullptr;
}

// An image data set of `rows` × `columns` with `bits` bits allocated.
Data_Set Nema_Read_Image(uint16_t rows, uint16_t columns, uint16_t bits) {
  // Always explicit little endian and without Pixel Data. Callers append what they need after
  // group 0028, and the header alone is enough for NEMA_Read_Header.
  Data_Set d(true, Order::Little);
  d.el(0x0008, 0x0060, "CS", "OT").el(0x0010, 0x0010, "PN", "Doe^Jane");
  d.us(0x0028, 0x0002, 1).el(0x0028, 0x0004, "CS", "MONOCHROME2 ");
  d.us(0x0028, 0x0010, rows).us(0x0028, 0x0011, columns).us(0x0028, 0x0100, bits);
  // All allocated bits are stored, so the high bit is the last one: 8 bits give 8 stored and high
  // bit 7, 16 give 16 and 15.
  d.us(0x0028, 0x0101, bits).us(0x0028, 0x0102, static_cast<uint16_t>(bits - 1));
  return d;
}

TEST_F(Reader, BadInputsFailCleanly) {
  // From shortest to longest: nothing, less than the magic, a full preamble without "DICM", "DICM"
  // with nothing after it, and seven bytes after it, one short of the smallest element header of 8
  // bytes.
  const std::string cases[] = {
      "",
      "DIC",
      std::string(132, '\0'),
      std::string(128, '\0') + "DICM",
      std::string(128, '\0') + "DICM" + std::string(7, '\xFF'),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    // The result is not asserted, so a null and a list both pass here; the loop only asks that the
    // read returns and that its result can be released.
    Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
    Free_Stream_List(list);
  }
  // Two zeroed slots: the first takes the record, the second stays null and ends the list.
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  list[0] = Kest_Image_Header_New(nullptr);
  list[0]->source = Image_Source_File;
  list[0]->input = strdup("/nonexistent/file.dcm");
  list[0]->format = Image_Format_Id::Dicom_File;
  // A failed read takes the list with it, so the test neither frees it nor touches it afterwards.
  EXPECT_EQ(NEMA_Read_Header(nullptr, list), nullptr);
  EXPECT_TRUE(sink_.contains(2, "Unable to open file"));
}

// A file of the preamble and "DICM" alone has no data set: the read fails
// saying so, from a file named as DICOM and from memory alike.
TEST_F(Reader, PreambleAloneIsRefusedSayingSo) {
  const std::string bytes = std::string(128, '\0') + "DICM";
  // The literal is split after \x04 because a hex escape takes every hex digit that follows, and
  // the E of ERROR is one.
  const char* said = "    \xF1\x04" "ERROR:\x02 No data element in this DICOM file";
  testkit::Temp_Dir dir;
  const std::string path = dir.write("empty.dcm", bytes);
  // With a size of 0 the third argument is a path; the second call below passes a byte count and
  // the bytes themselves.
  EXPECT_EQ(Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None), nullptr);
  EXPECT_TRUE(sink_.contains(Flag_Error_Error, said));
  // Without this the message of the first read would satisfy the check on the second.
  sink_.clear();
  EXPECT_EQ(Kest_Image_Header_Read(nullptr, static_cast<int>(bytes.size()), bytes.data(), Image_Format_Id::Dicom_File),
            nullptr);
  EXPECT_TRUE(sink_.contains(Flag_Error_Error, said));
}

TEST_F(Reader, SienetNeedsAKnownStart) {
  const std::string bytes = Nema_Read_Image(2, 2, 8).str();
  EXPECT_EQ(NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Sienet)), nullptr);
  EXPECT_TRUE(Warned("You have a SIENET Swapped Image: Please contact Kestrovane"));
  // An offset of 0 means "to be found": a preset start must be non-zero.
  const std::string shifted = std::string(16, '\0') + bytes;
  Kest_Image** ok = Stream_List(shifted, Image_Format_Id::Sienet);
  ok[0]->header_offset = 16;
  // Mode 8 is explicit VR little endian, matching the bytes built above. The SPI test uses 0 for
  // implicit little endian; a preset offset needs the right mode beside it.
  ok[0]->NEMA_transfert = 8;
  ok = NEMA_Read_Header(nullptr, ok);
  ASSERT_NE(ok, nullptr);
  EXPECT_NE(Find(ok[0]->DICOM_list, 0x0010, 0x0010), nullptr);
  Free_Stream_List(ok);
}

TEST_F(Reader, UnknownPublicTagIsReportedAndKept) {
  // Precondition: if the dictionary knew this tag, the checks below would prove nothing about
  // unknown ones.
  ASSERT_EQ(NEMA_db_Locate(0x0030, 0x0001), nullptr);
  Data_Set d = Nema_Read_Image(2, 2, 8);
  // The second element is a group length (element 0000), which must not be reported as unknown
  // even though its neighbour is.
  d.el(0x0030, 0x0001, "LO", "odd ").el(0x0032, 0x0000, "UL", std::string(4, '\0'));
  const std::string bytes = Part10(Explicit_Little) + d.str();
  Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
  ASSERT_NE(list, nullptr);
  const DICOM_List* unknown = Find(list[0]->DICOM_list, 0x0030, 0x0001);
  ASSERT_NE(unknown, nullptr);
  EXPECT_NE(unknown->flag & DICOM_Flag_Unknown, 0);
  EXPECT_TRUE(sink_.contains(Flag_Error_Report, "\x02    (0030,0001) Unknown tag"));
  EXPECT_FALSE(sink_.contains(Flag_Error_Report, "(0032,0000) Unknown tag"));
  Free_Stream_List(list);
}

TEST_F(Reader, SpiBlockEndsTheReadAtTheNextLowerGroup) {
  Data_Set d(false, Order::Little);
  // The groups rise from 0008 to 7F00, then drop to 0020. That drop after the SPI block is what
  // ends the read.
  d.el(0x0008, 0x0060, "CS", "CT").el(0x0010, 0x0010, "PN", "Doe");
  d.el(0x7F00, 0x0100, "OB", std::string(16, '\x01'));
  // The element takes an 8-byte implicit header and 2 bytes of value, so with the filler 3,010
  // bytes remain, and 3010 / 1024 gives the 2 in the warning.
  d.el(0x0020, 0x0013, "IS", "1 ").fill(3000, 0x55);  // 3,010 bytes left: 2 Kb
  const std::string bytes = std::string(64, '\0') + d.str();
  Kest_Image** list = Stream_List(bytes, Image_Format_Id::Spi);
  list[0]->header_offset = 64;
  list[0]->NEMA_transfert = 0;
  list = NEMA_Read_Header(nullptr, list);
  ASSERT_NE(list, nullptr);
  const DICOM_List* spi = Find(list[0]->DICOM_list, 0x7F00, 0x0100);
  ASSERT_NE(spi, nullptr);
  EXPECT_NE(spi->flag & DICOM_Flag_SPI, 0);
  EXPECT_EQ(Find(list[0]->DICOM_list, 0x0020, 0x0013), nullptr);
  // Split so that the digit 2 is not read as part of the hex escape.
  EXPECT_TRUE(Warned("skipping last \x01" "2"));
  EXPECT_TRUE(Warned(" Kb"));
  Free_Stream_List(list);
}

TEST_F(Reader, ItemWrittenInTheOtherByteOrderIsReadSo) {
  Data_Set body(true, Order::Little);
  body.el(0x0008, 0x0060, "CS", "CT");
  Data_Set item(true, Order::Big);
  item.el(0x0008, 0x1150, "UI", "1.2.3.4 ").el(0x0008, 0x1155, "UI", "1.2.3.4.5 ");
  Data_Set wrapped(true, Order::Big);
  // Written big endian, the item tag is FF FE E0 00; read as little endian it gives (FEFF,00E0),
  // which is not an item tag. The item's two elements take 16 + 18 = 34 bytes, so the sequence
  // value is 42 bytes long.
  wrapped.head(0xFFFE, 0xE000, "", static_cast<uint32_t>(item.size())).raw(item.str());
  // Only the value is in the other order: the sequence's own tag and length stay little endian
  // like the rest of the body.
  body.head(0x0008, 0x1140, "SQ", static_cast<uint32_t>(wrapped.size())).raw(wrapped.str());
  body.el(0x0010, 0x0010, "PN", "After^Item");
  const std::string bytes = Part10(Explicit_Little) + body.str();
  Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(Warned("Sequence with flipped endian tags!"));
  const DICOM_List* inner = Find(list[0]->DICOM_list, 0x0008, 0x1155);
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner->flag & DICOM_Flag_Flipped, 0);
  const DICOM_List* after = Find(list[0]->DICOM_list, 0x0010, 0x0010);
  ASSERT_NE(after, nullptr);
  // The switch of byte order must end with the sequence. If it leaked, this element would be
  // misread or carry the flag.
  EXPECT_EQ(after->flag & DICOM_Flag_Flipped, 0);
  Free_Stream_List(list);
}

TEST_F(Reader, PrivateUnValueHoldingItemsIsWalked) {
  Data_Set inside(false, Order::Little);  // a UN value is implicit little endian inside
  inside.el(0x0008, 0x0100, "SH", "CODE01").el(0x0008, 0x0102, "SH", "DCM ");
  Data_Set items(false, Order::Little);
  items.head(0xFFFE, 0xE000, "", static_cast<uint32_t>(inside.size())).raw(inside.str());
  Data_Set body(true, Order::Big);  // even in an explicit big-endian data set
  body.el(0x0008, 0x0060, "CS", "MR").el(0x7FE1, 0x0010, "LO", "SOMEONE ");
  // The UN element's own header follows the big-endian body while its value does not, so the
  // reader has to change both byte order and VR mode for the value, then change back.
  body.head(0x7FE1, 0x1010, "UN", static_cast<uint32_t>(items.size())).raw(items.str());
  // Ten bytes that don't begin with an item tag, so there is nothing to walk. This is the one
  // element counted in the rejection warning.
  body.el(0x7FE1, 0x1020, "UN", "ABCDEFGHIJ");
  body.el(0x0010, 0x0010, "PN", "After^Private");
  const std::string bytes = Part10("1.2.840.10008.1.2.2") + body.str();
  Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
  ASSERT_NE(list, nullptr);
  const DICOM_List* code = Find(list[0]->DICOM_list, 0x0008, 0x0100);
  ASSERT_NE(code, nullptr);
  ASSERT_NE(code->data, nullptr);
  // The value is compared as a C string, so the loaded data needs a zero byte after its six
  // characters.
  EXPECT_STREQ(reinterpret_cast<const char*>(code->data), "CODE01");
  // Found only if the walk resumed at the right byte, in big endian, after both UN values. Its
  // group is lower than 7FE1, and here that does not end the read.
  EXPECT_NE(Find(list[0]->DICOM_list, 0x0010, 0x0010), nullptr);
  EXPECT_EQ(Find(list[0]->DICOM_list, 0x7FE1, 0x1020), nullptr);  // unknown VR: removed
  EXPECT_TRUE(Warned("Rejected 1 unknown VR private tags"));
  Free_Stream_List(list);
}

TEST_F(Reader, NullElementBeforeASecondFileAnnouncesIt) {
  // Each data set holds its pixels: the core refuses a data set without.
  const std::string first =
      Part10(Explicit_Little) + Nema_Read_Image(2, 2, 8).head(0x7FE0, 0x0010, "OB", 4).fill(4).str();
  // A 3 x 3 image of 8 bits has 9 bytes of pixels; the tenth pads the value to an even length.
  const std::string second =
      Part10(Explicit_Little) + Nema_Read_Image(3, 3, 8).head(0x7FE0, 0x0010, "OB", 10).fill(10).str();
  // The 8 + 120 zero bytes make up the second file's 128-byte preamble, and its first 8 bytes read
  // as a null element. substr(132) drops the preamble and "DICM" that Part10 wrote, as they are
  // already supplied here.
  const std::string bytes = first + std::string(8, '\0') + std::string(120, '\0') + "DICM" +
                            second.substr(132);
  Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
  ASSERT_NE(list, nullptr);
  // Points past the second preamble and "DICM" (128 + 4), at the first element of the next data
  // set.
  EXPECT_EQ(list[0]->reader_work.next_header, first.size() + 132);
  EXPECT_TRUE(Warned("Multiple \"part 10\" images in one file"));
  Free_Stream_List(list);
  // The core reads the second data set into a record of its own.
  Kest_Image** both = Kest_Image_Header_Read(nullptr, static_cast<int>(bytes.size()), bytes.data(), Image_Format_Id::None);
  ASSERT_NE(both, nullptr);
  ASSERT_NE(both[1], nullptr);
  EXPECT_EQ(both[2], nullptr);
  EXPECT_EQ(both[0]->res_x, 2);
  EXPECT_EQ(both[1]->res_x, 3);
  Kest_Image_Header_Free_List(nullptr, both);
}

// A two-part header (a small .INF file whose image part lies beside it)
// has no Pixel Data element by design: the core keeps it and reads the
// part, where a one-file data set without pixels is refused.
TEST_F(Reader, TwoPartHeaderWithoutPixelDataIsKept) {
  testkit::Temp_Dir dir;
  const std::string header = Part10(Explicit_Little) + Nema_Read_Image(2, 2, 8).str();
  const std::string inf = dir.write("scan.INF", header);
  // The same header bytes go under both names, so the extension and the neighbouring file are what
  // make the difference between refusal and success.
  Kest_Image** refused = Kest_Image_Header_Read(nullptr, 0, dir.write("scan.dcm", header).c_str(), Image_Format_Id::Dicom_File);
  EXPECT_EQ(refused, nullptr);
  EXPECT_TRUE(Warned("No image in this file"));
  (void)dir.write("scan.IMG", std::string("\x01\x02\x03\x04", 4));
  Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, inf.c_str(), Image_Format_Id::Dicom_File);
  ASSERT_NE(list, nullptr);
  // The caller asked for Dicom_File; the reader changes the record's format once it recognises the
  // pair. The four bytes of scan.IMG are exactly one 2 x 2 image of 8 bits.
  EXPECT_EQ(list[0]->format, Image_Format_Id::Isac);
  EXPECT_EQ(Kest_Image_Image_Read(nullptr, list[0]), 1);
  Kest_Image_Header_Free_List(nullptr, list);
}

// A data set after "DICM" at 256 has its plain pixels as the last bytes of
// the file; sub-byte pixels are counted in bits; encapsulated pixels keep
// their positions.
TEST_F(Reader, LateDataSetTakesItsPixelsFromTheEnd) {
  struct Case {
    const char* why;
    uint16_t bits;
    const char* syntax;
    // Size of one plain frame, or 0 for encapsulated pixels, where the loop writes 6 filler bytes
    // instead.
    uint32_t pixel_bytes;
    uint8_t compression_after;
    bool moved;
  };
  // For the 1-bit case, 4 x 4 pixels are 16 bits, or 2 bytes. Whole bytes per pixel would be 1 / 8
  // = 0 and put the pixels at the very end of the file.
  const Case cases[] = {
      {"16-bit plain pixels", 16, Explicit_Little, 4 * 4 * 2, 0, true},
      {"1-bit pixels are 2 bytes, not 0", 1, Explicit_Little, 2, 0, true},
      // The pixel element's position is recorded (bit 0x80) by the group 7FE0 parser.
      {"JPEG fragments are not the file's tail", 8, "1.2.840.10008.1.2.4.50", 0, 0x82, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Data_Set d = Nema_Read_Image(4, 4, c.bits);
    // Exactly one frame of plain pixels (more bytes would be read as more slices).
    const uint32_t value = c.pixel_bytes != 0 ? c.pixel_bytes : 6;
    d.head(0x7FE0, 0x0010, "OB", value).fill(value, 0x11);
    // Keeps the meta group only; "DICM" is written again below at 256, so the first element lies
    // at 260.
    std::string meta = Part10(c.syntax).substr(132);
    const std::string bytes = std::string(256, '\0') + "DICM" + meta + d.str();
    Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0]->header_offset, 260u);
    EXPECT_EQ(list[0]->g2.compression, c.compression_after);
    if (c.moved) {
      // A moved offset leads to the pixel values themselves, counted back from the end of the
      // file.
      EXPECT_EQ(list[0]->pixel_offset, bytes.size() - c.pixel_bytes);
      EXPECT_TRUE(Warned("image offset"));
    } else {
      // An offset that is not moved leads to the element, not its value. An explicit OB header is
      // 12 bytes (tag 4, VR 2, reserved 2, length 4), so it lies 6 + 12 = 18 bytes before the end.
      EXPECT_EQ(list[0]->pixel_offset, bytes.size() - value - 12);  // the element's header
    }
    Free_Stream_List(list);
    sink_.clear();
  }
}

TEST_F(Reader, TooShortForItsPixelsIsIncomplete) {
  // The image needs 64 x 64 x 2 = 8,192 bytes but the value holds 100. The read still returns the
  // list and only warns.
  Data_Set d = Nema_Read_Image(64, 64, 16);
  d.head(0x7FE0, 0x0010, "OW", 100).fill(100, 0x11);
  const std::string bytes = std::string(256, '\0') + "DICM" + Part10(Explicit_Little).substr(132) + d.str();
  Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(Warned("File is incomplete"));
  Free_Stream_List(list);
}

// A private parser that numbers the elements it meets with the read's counter.
std::atomic<int> Bad_Counts{0};
// Expects elements 1010, 1011, 1012 to meet image_counter 0, 1, 2, with acquisition_counter at 1.
// A call for the creator element (0029,0010) would give a negative number and count as bad.
// Returning the list lets the parse go on; the tally is atomic because several threads parse at
// once.
Kest_Image** Counting_Parser(Message_Owner, DICOM_Root*, DICOM_List* element, Kest_Image** list) {
  NEMA_Parse_State* s = NEMA_Parse_State_Get();
  const int expected = element->element - 0x1010;
  if (s->image_counter != expected || s->acquisition_counter != 1) ++Bad_Counts;
  ++s->image_counter;
  return list;
}

TEST_F(Reader, EveryReadHasItsOwnStateOnEveryThread) {
  ASSERT_EQ(NEMA_Private_Parser_Set("SIENET", &Counting_Parser), 1);
  Data_Set d = Nema_Read_Image(2, 2, 8);
  // The creator in (0029,0010) reserves elements 1000 to 10FF of the group, which ties the three
  // that follow to the "SIENET" parser.
  d.el(0x0029, 0x0010, "LO", "SIENET").el(0x0029, 0x1010, "LO", "a ").el(0x0029, 0x1011, "LO", "b ");
  d.el(0x0029, 0x1012, "LO", "c ");
  const std::string bytes = Part10(Explicit_Little) + d.str();
  auto reads = [&bytes](int n) {
    for (int i = 0; i < n; ++i) {
      Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
      if (list == nullptr) ++Bad_Counts;
      Free_Stream_List(list);
    }
  };
  // Two reads in a row on one thread: if the state were not reset, the second would start with
  // image_counter at 3.
  reads(2);
  EXPECT_EQ(Bad_Counts.load(), 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(reads, 25);
  // The threads use bytes by reference and call the registered parser, so they must finish before
  // the tally is read, the parser is removed and bytes goes out of scope.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Bad_Counts.load(), 0);
  NEMA_Private_Parser_Set("SIENET", nullptr);
  EXPECT_EQ(NEMA_Private_Parser_Set("NOT A CREATOR", &Counting_Parser), 0);
  // Pins the ends of the creator table: indexes 0 to 33 are valid, and the null at 34 is how a
  // caller finds the end.
  EXPECT_STREQ(NEMA_Private_Creator(0), "ALOKA:1.2.392.200039.105.2");
  EXPECT_STREQ(NEMA_Private_Creator(33), "ZONARE_US_01");
  EXPECT_EQ(NEMA_Private_Creator(34), nullptr);
}

// Long values are loaded in full (a palette of 4,096 entries), pixel data
// is left in the file with its position.
TEST_F(Reader, LongValuesAreLoadedAndPixelsAreNot) {
  Data_Set d = Nema_Read_Image(2, 2, 16);
  // 4,096 entries of 2 bytes. The check on byte 8191 shows that the value was loaded to its last
  // byte.
  d.el(0x0028, 0x1201, "OW", std::string(8192, '\x42'));
  d.head(0x7FE0, 0x0010, "OW", 8).fill(8, 0x11);
  const std::string bytes = Part10(Explicit_Little) + d.str();
  Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
  ASSERT_NE(list, nullptr);
  const DICOM_List* lut = Find(list[0]->DICOM_list, 0x0028, 0x1201);
  ASSERT_NE(lut, nullptr);
  ASSERT_NE(lut->data, nullptr);
  EXPECT_EQ(lut->length, 8192);
  EXPECT_EQ(lut->data[8191], 0x42);
  const DICOM_List* pixels = Find(list[0]->DICOM_list, 0x7FE0, 0x0010);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->data, nullptr);
  // value_pos leads to the value, not to the element's header, so a caller can fetch the 8 bytes
  // from the file later.
  EXPECT_EQ(pixels->value_pos, bytes.size() - 8);
  EXPECT_NE(pixels->flag & DICOM_Flag_Not_Loaded, 0);
  Free_Stream_List(list);
}

// A parser that aborts the parse: the read fails, the list is released and
// no registration is left behind for the next walk on the thread.
std::atomic<int> Abort_Calls{0};
// A null return is the signal to stop. The parser leaves the list alone, since releasing it falls
// to the reader.
Kest_Image** Aborting_Parser(Message_Owner, DICOM_Root*, DICOM_List*, Kest_Image**) {
  ++Abort_Calls;
  return nullptr;
}

TEST_F(Reader, AbortedParseLeavesNoRegistration) {
  ASSERT_EQ(NEMA_Private_Parser_Set("ISI", &Aborting_Parser), 1);
  Data_Set d = Nema_Read_Image(2, 2, 8);
  // The creator is stored with a padding space, yet must match the parser registered as "ISI".
  d.el(0x0029, 0x0010, "LO", "ISI ").el(0x0029, 0x1010, "LO", "x ");
  const std::string bytes = Part10(Explicit_Little) + d.str();
  EXPECT_EQ(NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File)), nullptr);
  EXPECT_EQ(Abort_Calls.load(), 1);
  NEMA_Private_Parser_Set("ISI", nullptr);
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  DICOM_List* flat = nullptr;
  // Same creator and element as in the file, but with the parser now removed. If the aborted walk
  // had left its registration on the thread, this parse would call the parser again and the count
  // would reach 2.
  DICOM_Attribute_Add(nullptr, &root, &flat, 0x0029, 0x0010, DICOM_VR_LO, 1, "ISI");
  DICOM_Attribute_Add(nullptr, &root, &flat, 0x0029, 0x1010, DICOM_VR_LO, 1, "x");
  Kest_Image* record = Kest_Image_Header_New(nullptr);
  Kest_Image* list[2] = {record, nullptr};
  // The parse must return the very array it was given, which here lives on the stack; that is also
  // why only the record is freed below.
  EXPECT_EQ(DICOM_Attribute_Parse(nullptr, &root, flat, list), list);
  EXPECT_EQ(Abort_Calls.load(), 1);
  DICOM_Attribute_Delete(&root, &flat, 0xFFFF, 0xFFFF);
  Kest_Image_Header_Free(nullptr, record);
}

TEST_F(Reader, BufferWalkerCutsWhatRunsPastTheBlock) {
  Data_Set d(false, Order::Little);
  // An empty sequence has no items to walk; the reader must step over it and still reach the name.
  d.el(0x0008, 0x0060, "CS", "US").el(0x0018, 0x6011, "SQ", "");
  // The header announces 40 bytes but the buffer ends after 3, so the length is cut to 3 and the
  // element keeps what is there.
  d.head(0x0010, 0x0010, "PN", 40).raw("Doe");
  const std::string bytes = d.str();
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  // Must be set before the walk: a bare buffer has no meta group to tell its encoding, and 0
  // matches the implicit little-endian set above.
  r->NEMA_transfert = 0;
  DICOM_List* flat = NEMA_Parse_Tag_Buffer(r, reinterpret_cast<const uint8_t*>(bytes.data()),
                                           static_cast<uint32_t>(bytes.size()));
  ASSERT_NE(flat, nullptr);
  const DICOM_List* name = Find(flat, 0x0010, 0x0010);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->length, 3);
  // The same flag that marks elements in the other byte order also marks one whose length was cut.
  EXPECT_NE(name->flag & DICOM_Flag_Flipped, 0);
  EXPECT_TRUE(Warned("(0010,0010) Invalid tag length"));
  // The walker returns a bare list that the caller owns; this root exists only because deleting
  // the list requires one.
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  DICOM_Attribute_Delete(&root, &flat, 0xFFFF, 0xFFFF);
  Kest_Image_Header_Free(nullptr, r);
}

}  // namespace
