// Element headers in every encoding, checked reads at the end of the data,
// the stream ring, every kind of source giving the same answers, and whole
// data sets with bad input.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/dicomlib/element.h"
#include "support/dicomlib/element_cursor.h"
#include "support/dicomlib/list_internal.h"
#include "support/dicomlib/list_moves.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

using testkit::Byte_Writer;
using testkit::Order;

namespace {

// Exactly the two-letter codes the readers know are VRs, whatever the two
// bytes (letters of either case, digits, blanks, bytes past 0x7F).
TEST(Element_Header, OnlyKnownCodesAreVRs) {
  // The loops below try all 65536 pairs of bytes against these 35 codes, so a new VR in the reader
  // has to be added here as well.
  const std::string known[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT",
                               "OB", "OD", "OF", "OL", "OT", "OV", "OW", "PN", "SH", "SL", "SQ", "SS",
                               "ST", "SV", "TM", "UC", "UI", "UL", "UN", "UR", "US", "UT", "UV"};
  int taken = 0;
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const std::string code{static_cast<char>(a), static_cast<char>(b)};
      const bool listed = std::find(std::begin(known), std::end(known), code) != std::end(known);
      ASSERT_EQ(Dicom_Is_VR(static_cast<uint8_t>(a), static_cast<uint8_t>(b)), listed) << a << "," << b;
      taken += listed;
    }
  // The number of accepted pairs must match the list, which also shows that no code is listed
  // twice.
  EXPECT_EQ(taken, static_cast<int>(std::size(known)));
}

// One encoded header and what reading it must give. In mode, bit 0x01 stands for big endian, 0x02
// for the element number ahead of the group, and 0x08 for explicit VRs. The header size is 12 for
// the long explicit form and 8 for the others.
struct Header_Case {
  const char* name;
  std::vector<uint8_t> bytes;
  int mode;
  uint16_t group, element, vr;
  int32_t length;
  int32_t header_size;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}

class Header_Table : public ::testing::TestWithParam<Header_Case> {};

TEST_P(Header_Table, ReadsTagVrLengthAndMovesPastTheHeader) {
  const Header_Case& c = GetParam();
  std::vector<uint8_t> data = c.bytes;
  data.resize(data.size() + 16, 0);  // room for a value after the header
  // Opening a slot registers the size of the stream and starts its position at 0. The reader gets
  // its bounds from the slot, as the data pointer carries none.
  const int slot = File_Work_File_Open(static_cast<uint32_t>(data.size()));
  uint16_t g = 0, e = 0, vr = 0;
  int32_t len = 0;
  // The 2 selects a stream slot as the source; the handle is then the slot number and the next
  // argument the data itself. With 1 they are a descriptor and its path.
  ASSERT_EQ(NEMA_Get_Data_Element(nullptr, 2, slot, reinterpret_cast<const char*>(data.data()), c.mode,
                                  &g, &e, &vr, &len, 0), 1);
  EXPECT_EQ(g, c.group);
  EXPECT_EQ(e, c.element);
  EXPECT_EQ(vr, c.vr);
  EXPECT_EQ(len, c.length);
  // The position must be exactly at the value, because the next read starts from there.
  EXPECT_EQ(File_Work_File_Pos[slot], c.header_size);
}

// What one source answers for a header, its value and a cut read after it.
struct Source_Answer {
  int header = 0;
  uint16_t group = 0, element = 0, vr = 0;
  int32_t length = 0;
  uint64_t after_header = 0;
  int value = 0;
  std::vector<uint8_t> value_bytes;
  uint64_t after_value = 0;
  int cut = 0;  // a read past the end, refused
  uint64_t after_cut = 0;
  // The default comparison covers all members, so a field added later is compared without further
  // work.
  bool operator==(const Source_Answer&) const = default;
};

// Reads the header, a value of four bytes (or fewer, to the end) and a value
// past the end through the calls of one kind of source.
template <typename Header, typename Buffer, typename Where>
Source_Answer Walk(int mode, uint32_t size, Header header, Buffer buffer, Where where) {
  Source_Answer a;
  a.header = header(mode, &a.group, &a.element, &a.vr, &a.length);
  a.after_header = where();
  // Takes what is left when that is less than four bytes, down to 0 when the data ends with the
  // header. After a refused header the position is still 0, and the value comes from the start of
  // the data.
  const int32_t take = static_cast<int32_t>(std::min<uint64_t>(4, size - a.after_header));
  uint8_t* v = buffer(mode, take);
  a.value = v != nullptr;
  // Copies two bytes beyond the value as well, so the buffer has to be at least that much longer,
  // and its ending is compared between the sources too.
  if (v != nullptr) a.value_bytes.assign(v, v + take + 2);
  // The buffer belongs to the caller and comes from malloc; a null from a refused read may be
  // freed too.
  std::free(v);
  a.after_value = where();
  // Asks for as many bytes as the whole source holds. Some have been used by now, so this runs
  // past the end and must be refused without moving the position.
  uint8_t* past = buffer(mode, static_cast<int32_t>(size));
  a.cut = past != nullptr;
  std::free(past);
  a.after_cut = where();
  return a;
}

// Stream slots, descriptors, memory sources and file sources give the same
// answers, positions and refusals for the same bytes, whole or cut short.
TEST_P(Header_Table, EveryKindOfSourceGivesTheSameAnswers) {
  const Header_Case& c = GetParam();
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  // Four lengths: the header with six bytes after it, the header alone, the header short of its
  // last byte, and five bytes, which end just after the tag.
  for (std::size_t keep : {c.bytes.size() + 6, c.bytes.size(), c.bytes.size() - 1, std::size_t{5}}) {
    SCOPED_TRACE(keep);
    std::vector<uint8_t> data = c.bytes;
    // Cuts the header or pads it, depending on the length wanted. The filler is not zero, so it
    // cannot be mistaken for the ending of a value buffer.
    data.resize(keep, 0x41);
    const auto size = static_cast<uint32_t>(data.size());
    const char* in = reinterpret_cast<const char*>(data.data());
    const std::string path = dir.dir() + "e" + std::to_string(keep) + ".dcm";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);

    // The slot gives the reference answer that the other three sources are compared with.
    const int slot = File_Work_File_Open(size);
    const Source_Answer by_slot = Walk(
        c.mode, size,
        [&](int m, uint16_t* g, uint16_t* e, uint16_t* v, int32_t* l) {
          return NEMA_Get_Data_Element(nullptr, 2, slot, in, m, g, e, v, l, 0);
        },
        [&](int m, int32_t n) { return NEMA_Read_Buffer(nullptr, 2, slot, in, m, n); },
        [&] { return static_cast<uint64_t>(File_Work_File_Pos[slot]); });

    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const Source_Answer by_descriptor = Walk(
        c.mode, size,
        [&](int m, uint16_t* g, uint16_t* e, uint16_t* v, int32_t* l) {
          return NEMA_Get_Data_Element(nullptr, 1, fd, path.c_str(), m, g, e, v, l, 0);
        },
        [&](int m, int32_t n) { return NEMA_Read_Buffer(nullptr, 1, fd, path.c_str(), m, n); },
        [&] { return static_cast<uint64_t>(lseek(fd, 0, SEEK_CUR)); });
    close(fd);

    // Byte sources take the place of the kind, handle and data arguments and keep their own
    // position, so one wrapper serves for memory and file.
    auto through = [&](Byte_Source& b) {
      return Walk(
          c.mode, size,
          [&](int m, uint16_t* g, uint16_t* e, uint16_t* v, int32_t* l) {
            return NEMA_Get_Data_Element(nullptr, b, m, g, e, v, l, 0);
          },
          [&](int m, int32_t n) { return NEMA_Read_Buffer(nullptr, b, m, n); }, [&] { return b.Tell(); });
    };
    const std::shared_ptr<Byte_Source> memory = Byte_Source::Memory(data.data(), data.size());
    const std::shared_ptr<Byte_Source> file = Byte_Source::Open_File(path.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    const Source_Answer by_memory = through(*memory);
    const Source_Answer by_file = through(*file);

    // A header is answered whole or not at all: with 11 of the 12 bytes of a long form the call
    // must fail.
    EXPECT_EQ(by_slot.header, keep >= static_cast<std::size_t>(c.header_size) ? 1 : 0);
    // All fields are compared, positions after refused reads included, so callers can change the
    // kind of source without seeing a difference.
    EXPECT_TRUE(by_slot == by_descriptor);
    EXPECT_TRUE(by_slot == by_memory);
    EXPECT_TRUE(by_slot == by_file);
    EXPECT_EQ(by_slot.cut, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, Header_Table,
    ::testing::Values(
        Header_Case{"ImplicitLittle", Bytes({0x08, 0, 0x16, 0, 4, 0, 0, 0}), 0, 0x0008, 0x0016, 0, 4, 8},
        Header_Case{"ImplicitBig", Bytes({0, 0x08, 0, 0x16, 0, 0, 0, 4}), 1, 0x0008, 0x0016, 0, 4, 8},
        Header_Case{"ExplicitLittleShort", Bytes({0x08, 0, 0x16, 0, 'U', 'I', 6, 0}), 8, 0x0008, 0x0016,
                    DICOM_VR_UI, 6, 8},
        Header_Case{"ExplicitLittleLong", Bytes({0xE0, 0x7F, 0x10, 0, 'O', 'B', 0, 0, 2, 1, 0, 0}), 8,
                    0x7FE0, 0x0010, DICOM_VR_OB, 258, 12},
        Header_Case{"ExplicitBigShort", Bytes({0, 0x28, 0, 0x10, 'U', 'S', 0, 2}), 9, 0x0028, 0x0010,
                    DICOM_VR_US, 2, 8},
        Header_Case{"ExplicitBigLong", Bytes({0, 0x08, 0x11, 0x40, 'S', 'Q', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), 9,
                    0x0008, 0x1140, DICOM_VR_SQ, -1, 12},
        // Explicit two-byte lengths have no undefined value.
        Header_Case{"ShortLengthFFFF", Bytes({0x08, 0, 0x16, 0, 'L', 'O', 0xFF, 0xFF}), 8, 0x0008, 0x0016,
                    DICOM_VR_LO, 65535, 8},
        // Bit 0x02: element number first.
        Header_Case{"SwappedTagHalves", Bytes({0x16, 0, 0x08, 0, 4, 0, 0, 0}), 2, 0x0008, 0x0016, 0, 4, 8},
        Header_Case{"SwappedTagHalvesBig", Bytes({0, 0x16, 0, 0x08, 0, 0, 0, 4}), 3, 0x0008, 0x0016, 0, 4, 8},
        // The meta group stays explicit little endian in a big-endian or implicit mode.
        Header_Case{"MetaGroupInBigMode", Bytes({0x02, 0, 0x10, 0, 'U', 'I', 20, 0}), 9, 0x0002, 0x0010,
                    DICOM_VR_UI, 20, 8},
        Header_Case{"MetaGroupInImplicitMode", Bytes({0x02, 0, 0x12, 0, 'U', 'I', 8, 0}), 0, 0x0002, 0x0012,
                    DICOM_VR_UI, 8, 8},
        // Items carry no VR, even in explicit mode.
        Header_Case{"ItemUndefined", Bytes({0xFE, 0xFF, 0, 0xE0, 0xFF, 0xFF, 0xFF, 0xFF}), 8, 0xFFFE, 0xE000,
                    0, -1, 8},
        Header_Case{"ItemBig", Bytes({0xFF, 0xFE, 0xE0, 0xDD, 0, 0, 0, 0}), 9, 0xFFFE, 0xE0DD, 0, 0, 8},
        // No VR letters where an explicit VR should be: the implicit form.
        Header_Case{"ExplicitWithoutVr", Bytes({0x09, 0, 0x10, 0x10, 6, 0, 0, 0}), 8, 0x0009, 0x1010, 0, 6, 8},
        // Lengths beyond any position are handed on as the largest one, for the caller to cut.
        Header_Case{"HugeLength", Bytes({0x08, 0, 0x16, 0, 0xFE, 0xFF, 0xFF, 0xFF}), 0, 0x0008, 0x0016, 0,
                    INT32_MAX, 8}),
    [](const ::testing::TestParamInfo<Header_Case>& i) { return std::string(i.param.name); });

TEST(Element_Fuji, EveryVrHasTheLongForm) {
  // (0007,0010) US with two reserved bytes and a 32-bit length.
  std::vector<uint8_t> d = Bytes({0x07, 0, 0x10, 0, 'U', 'S', 0, 0, 2, 0, 0, 0, 9, 0});
  const int slot = File_Work_File_Open(static_cast<uint32_t>(d.size()));
  uint16_t g, e, vr;
  int32_t len;
  // In the usual explicit form US has a two-byte length and a header of 8 bytes. Here the same VR
  // takes the long form, so the value starts at 12.
  ASSERT_EQ(NEMA_Get_Data_Element_Fuji(nullptr, 2, slot, reinterpret_cast<const char*>(d.data()), 0x88, &g,
                                       &e, &vr, &len, 0), 1);
  EXPECT_EQ(g, 0x0007);
  EXPECT_EQ(vr, DICOM_VR_US);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(File_Work_File_Pos[slot], 12);
  uint16_t v = 0;
  EXPECT_EQ(NEMA_Read_UShort(nullptr, 2, slot, reinterpret_cast<const char*>(d.data()), 0, len, &v), 1);
  EXPECT_EQ(v, 9);
}

TEST(Element_Bounds, NoReadPastTheEndOfAStream) {
  testkit::Capture_Sink sink;
  // Heap copies of exactly their size, so that a read past them is a sanitizer finding.
  std::vector<uint8_t> seven = Bytes({0x08, 0, 0x16, 0, 'U', 'I', 6});
  int slot = File_Work_File_Open(7);
  uint16_t g, e, vr;
  int32_t len;
  const char* in = reinterpret_cast<const char*>(seven.data());
  // One byte short of the 8-byte header: the call fails and the position stays at 0, so nothing is
  // half consumed.
  EXPECT_EQ(NEMA_Get_Data_Element(nullptr, 2, slot, in, 8, &g, &e, &vr, &len, 0), 0);
  EXPECT_EQ(File_Work_File_Pos[slot], 0);
  // An explicit long form whose length field is cut.
  std::vector<uint8_t> ten = Bytes({0xE0, 0x7F, 0x10, 0, 'O', 'B', 0, 0, 1, 0});
  slot = File_Work_File_Open(10);
  EXPECT_EQ(NEMA_Get_Data_Element(nullptr, 2, slot, reinterpret_cast<const char*>(ten.data()), 8, &g, &e, &vr,
                                  &len, 0), 0);
  // Values: a read or skip beyond the end fails and leaves the position.
  slot = File_Work_File_Open(7);
  // With the position at 4 of 7, three bytes are left. A read or skip of 4 must fail, and the read
  // of 3 after it must still work.
  File_Work_File_Pos[slot] = 4;
  EXPECT_EQ(NEMA_Read_Buffer(nullptr, 2, slot, in, 0, 4), nullptr);
  EXPECT_EQ(NEMA_Skip(nullptr, 2, slot, in, 4), 0);
  EXPECT_EQ(File_Work_File_Pos[slot], 4);
  uint8_t* three = NEMA_Read_Buffer(nullptr, 2, slot, in, 0, 3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three[0], 'U');
  EXPECT_EQ(three[3], 0);  // ended
  std::free(three);
  // A negative length, such as the -1 of an undefined one, is refused and not taken as a large
  // size.
  EXPECT_EQ(NEMA_Read_Buffer(nullptr, 2, slot, in, 0, -1), nullptr);
  // The limit argument bounds a stream whose slot says more.
  slot = File_Work_File_Open(7);
  EXPECT_EQ(NEMA_Get_Data_Element(nullptr, 2, slot, in, 8, &g, &e, &vr, &len, 6), 0);
}

TEST(Element_Bounds, ASlotOfUnknownSizeIsRefused) {
  std::vector<uint8_t> d = Bytes({0x08, 0, 0x16, 0, 4, 0, 0, 0, 1, 2, 3, 4});
  // A size of 0 means that the slot does not know its stream. The read is refused although four
  // bytes do follow position 8, since the reader cannot check that.
  File_Work_File_Size[3] = 0;
  File_Work_File_Pos[3] = 8;
  EXPECT_EQ(NEMA_Read_Buffer(nullptr, 2, 3, reinterpret_cast<const char*>(d.data()), 0, 4), nullptr);
  // The ring has slots 0 to 9, so 42 must be turned down before it is used as an index.
  EXPECT_EQ(NEMA_Skip(nullptr, 2, 42, reinterpret_cast<const char*>(d.data()), 1), 0);  // no such slot
}

TEST(Element_File, ReadsHeadersAndValuesFromADescriptor) {
  testkit::Temp_Dir dir;
  const std::string path = dir.dir() + "e.dcm";
  Byte_Writer w;
  w.u16(0x0010).u16(0x0010).text("PN").u16(4).text("Doe^");
  w.u16(0x0028).u16(0x0010).text("US").u16(2).u16(512);
  w.u16(0x0028).u16(0x0011).text("US").u16(2).u8(1);  // cut inside its value
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(w.bytes().data(), 1, w.size(), f);
  std::fclose(f);
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  uint16_t g, e, vr;
  int32_t len;
  // The descriptor keeps the position between calls, so headers and values have to be read in the
  // order of the file.
  ASSERT_EQ(NEMA_Get_Data_Element(nullptr, 1, fd, path.c_str(), 8, &g, &e, &vr, &len, 0), 1);
  EXPECT_EQ(vr, DICOM_VR_PN);
  char name[8];
  // The size of the array is passed along; four characters and the ending zero fit into its eight
  // bytes.
  ASSERT_EQ(NEMA_Read_Str(nullptr, 1, fd, path.c_str(), len, name, sizeof name), 1);
  EXPECT_STREQ(name, "Doe^");
  ASSERT_EQ(NEMA_Get_Data_Element(nullptr, 1, fd, path.c_str(), 8, &g, &e, &vr, &len, 0), 1);
  int32_t rows = 0;
  ASSERT_EQ(NEMA_Read_Int(nullptr, 1, fd, path.c_str(), 8, len, &rows), 1);
  EXPECT_EQ(rows, 512);
  ASSERT_EQ(NEMA_Get_Data_Element(nullptr, 1, fd, path.c_str(), 8, &g, &e, &vr, &len, 0), 1);
  testkit::Capture_Sink sink;
  // The header promised two bytes and the file holds one, so the read gives null and no shorter
  // value.
  EXPECT_EQ(NEMA_Read_Buffer(nullptr, 1, fd, path.c_str(), 8, len), nullptr);
  close(fd);
}

TEST(Element_Ring, SlotsCycleModuloTenPerThread) {
  // Starts the count just before the end of the ring so that three calls show the wrap: slots 8, 9
  // and 0, which leaves the count at 1. A slot is used again after ten openings, so an old slot
  // number is not valid for long.
  File_Work_File_Count = 8;
  EXPECT_EQ(File_Work_File_Open(100), 8);
  EXPECT_EQ(File_Work_File_Open(100), 9);
  EXPECT_EQ(File_Work_File_Open(100), 0);
  EXPECT_EQ(File_Work_File_Count, 1);
  int other = -1;
  // The new thread reads its own count, 0, while this one stands at 1. A slot opened in one thread
  // therefore means nothing in another.
  std::thread t([&] { other = File_Work_File_Count; });
  t.join();
  EXPECT_EQ(other, 0);  // another thread has its own ring
}

TEST(Element_Convert, ByteOrderFollowsBitZero) {
  const uint8_t d[4] = {1, 2, 3, 4};
  EXPECT_EQ(NEMA_Convert_Int(0, d), 0x04030201);
  // Mode 9 has bit 0 set, so the first byte is the highest. Mode 8 in the next line has it clear
  // and reads low byte first; its other bits make no difference here.
  EXPECT_EQ(NEMA_Convert_Int(9, d), 0x01020304);
  EXPECT_EQ(NEMA_Convert_Short(8, d), 0x0201);
}

// --- Whole data sets ---------------------------------------------------------

DICOM_List* Element_Read(const Byte_Writer& w, int mode, int* outcome, uint32_t keep = 0) {
  // The list built here belongs to the caller, who releases it with Dicom_List_Free. A keep of 0
  // sets no limit, while another number is the longest value in bytes that is held in memory.
  DICOM_List* flat = nullptr;
  *outcome = DICOM_Attribute_Read_Memory(nullptr, nullptr, w.bytes().data(), w.size(), 0, mode, keep, &flat);
  return flat;
}

// Follows the next pointers only, so in a tree it counts the top level and leaves out the nodes
// inside items.
int Count(const DICOM_List* l) {
  int n = 0;
  for (; l; l = l->next) ++n;
  return n;
}

TEST(Data_Set, ValueRunningPastTheEndIsCutAndFlagged) {
  testkit::Capture_Sink sink;
  Byte_Writer w;
  w.u16(0x0008).u16(0x0060).text("CS").u16(2).text("MR");
  // The header claims 40 bytes and three follow. The element stays in the list with its length cut
  // to 3, so later code can trust the length as the size of the data.
  w.u16(0x0010).u16(0x0010).text("PN").u16(40).text("Doe");
  int outcome = -1;
  DICOM_List* flat = Element_Read(w, 8, &outcome);
  EXPECT_EQ(outcome, DICOM_Read_Truncated);
  ASSERT_EQ(Count(flat), 2);
  EXPECT_EQ(flat->next->length, 3);
  // The flag stays with the node, so a later user of the value can still tell that it was cut.
  EXPECT_TRUE(flat->next->flag & DICOM_Flag_Flipped);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "Invalid tag length"));
  Dicom_List_Free(flat);
}

TEST(Data_Set, UndefinedLengthOutsideASequenceEndsReading) {
  testkit::Capture_Sink sink;
  Byte_Writer w;
  w.u16(0x0008).u16(0x0060).text("CS").u16(2).text("MR");
  // The end of such a value could be found through item delimiters alone, and a text has none.
  // Reading therefore stops in front of this element, and the list keeps just the one before it.
  w.u16(0x0010).u16(0x4000).text("UT").u16(0).u32(0xFFFFFFFF).text("no item follows");
  int outcome = -1;
  DICOM_List* flat = Element_Read(w, 8, &outcome);
  EXPECT_EQ(outcome, DICOM_Read_Truncated);
  EXPECT_EQ(Count(flat), 1);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "Undefined length outside a sequence"));
  Dicom_List_Free(flat);
}

TEST(Data_Set, DeepNestingIsBoundedNotRecursed) {
  testkit::Capture_Sink sink;
  Byte_Writer w;
  // Opens 5000 sequences with an item in each and closes none. A reader that called itself for
  // each level would use stack in step with the input.
  for (int i = 0; i < 5000; ++i) {
    w.u16(0x0008).u16(0x1140).text("SQ").u16(0).u32(0xFFFFFFFF);
    w.u16(0xFFFE).u16(0xE000).u32(0xFFFFFFFF);
  }
  int outcome = -1;
  DICOM_List* flat = Element_Read(w, 8, &outcome);
  EXPECT_EQ(outcome, DICOM_Read_Truncated);
  // This build copies the nodes, so the flat list and the tree are released separately.
  DICOM_List* tree = DICOM_Attribute_Format(flat);
  ASSERT_NE(tree, nullptr);
  Dicom_List_Free(flat);
  Dicom_List_Free(tree);
}

TEST(Data_Set, LongValuesAreKeptWholeOrMarkedNotLoaded) {
  testkit::Capture_Sink sink;
  Byte_Writer w;
  w.u16(0x0028).u16(0x1201).text("OW").u16(0).u32(4096);
  for (int i = 0; i < 2048; ++i) w.u16(static_cast<uint16_t>(i));
  w.u16(0x0028).u16(0x0010).text("US").u16(2).u16(64);
  int outcome = -1;
  DICOM_List* all = Element_Read(w, 8, &outcome);
  EXPECT_EQ(outcome, DICOM_Read_Complete);
  ASSERT_EQ(Count(all), 2);
  ASSERT_NE(all->data, nullptr);
  EXPECT_EQ(all->length, 4096);
  // Entry 2047 is 0x07FF and starts at byte 2 * 2047 = 4094, where little endian puts the low
  // byte.
  EXPECT_EQ(all->data[4094], 0xFF);  // entry 2047, low byte
  Dicom_List_Free(all);

  // With a limit of 1024 the 4096-byte value stays out of memory. The node still gives its full
  // length, so a null data pointer together with the flag means not loaded, not empty.
  DICOM_List* kept = Element_Read(w, 8, &outcome, 1024);
  ASSERT_EQ(Count(kept), 2);
  EXPECT_EQ(kept->data, nullptr);
  EXPECT_TRUE(kept->flag & DICOM_Flag_Not_Loaded);
  EXPECT_EQ(kept->length, 4096);
  EXPECT_EQ(NEMA_Value_Int(kept, 0), nullptr);  // never a silent part of the value
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "not loaded"));
  // The position counts from the start of the data: 12 bytes of long header, 4096 of value and 8
  // of the second header make 4116.
  EXPECT_EQ(kept->next->value_pos, 4096u + 12 + 8);  // the next element is found after it
  Dicom_List_Free(kept);
}

TEST(Data_Set, MetaGroupStaysExplicitLittleWhenTheSyntaxIsImplicit) {
  Byte_Writer w;
  w.fill(128).text("DICM");
  // This UID names the implicit little endian syntax. It has 17 characters and is filled up to the
  // even length 18 given in the header.
  w.u16(0x0002).u16(0x0010).text("UI").u16(18).text("1.2.840.10008.1.2", 18);
  w.u16(0x0002).u16(0x0013).text("SH").u16(4).text("ABCD");  // after the syntax, still explicit
  // The implicit form has no VR letters and a four-byte length. Read as explicit, the length bytes
  // would be taken for a VR.
  w.u16(0x0008).u16(0x0060).u32(2).text("CT");                // implicit from here
  int complete = -1;
  DICOM_List* tree = DICOM_Attribute_Read_Image(nullptr, nullptr, w.bytes().data(), w.size(), 0, &complete);
  EXPECT_EQ(complete, DICOM_Read_Complete);
  ASSERT_EQ(Count(tree), 3);
  EXPECT_EQ(tree->next->vr, DICOM_VR_SH);
  EXPECT_EQ(tree->next->next->group, 0x0008);
  // The VR is 0 because the data gives none.
  EXPECT_EQ(tree->next->next->vr, 0);
  EXPECT_EQ(tree->next->next->length, 2);
  Dicom_List_Free(tree);
}

TEST(Data_Set, MissingPreambleAndBigEndianAreFoundFromTheFirstElement) {
  Byte_Writer w(Order::Big);
  w.u16(0x0008).u16(0x0060).text("CS").u16(2).text("MR");
  // The two bytes of the value differ, so a wrong byte order would show up as 0x0201.
  w.u16(0x0028).u16(0x0010).text("US").u16(2).u16(0x0102);
  int complete = -1;
  DICOM_List* tree = DICOM_Attribute_Read_Image(nullptr, nullptr, w.bytes().data(), w.size(), 0, &complete);
  EXPECT_EQ(complete, DICOM_Read_Complete);
  ASSERT_EQ(Count(tree), 2);
  // Nothing announces the encoding here; mode 9, explicit and big endian, has to be worked out
  // from the bytes of the first element.
  EXPECT_EQ(tree->mode, 9);
  int32_t* rows = NEMA_Value_Int(tree->next, 0);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows[0], 0x0102);
  Dicom_List_Free(tree);
}

TEST(Data_Set, OddLengthsAndEmptyValuesAreRead) {
  Byte_Writer w;
  // Three bytes are read as three. Skipping a filler byte that is not there would put the next tag
  // off by one.
  w.u16(0x0010).u16(0x0010).text("PN").u16(3).text("Doe");
  w.u16(0x0010).u16(0x0020).text("LO").u16(0);
  w.u16(0x0010).u16(0x0030).text("DA").u16(8).text("19700101");
  int outcome = -1;
  DICOM_List* flat = Element_Read(w, 8, &outcome);
  EXPECT_EQ(outcome, DICOM_Read_Complete);
  ASSERT_EQ(Count(flat), 3);
  // An element without a value keeps its node, so code that walks the list has to expect a null
  // data pointer.
  EXPECT_EQ(flat->next->data, nullptr);
  EXPECT_EQ(flat->next->next->length, 8);
  Dicom_List_Free(flat);
}

TEST(Data_Set, EncapsulatedPixelDataKeepsItsFragments) {
  Byte_Writer w;
  w.u16(0x7FE0).u16(0x0010).text("OB").u16(0).u32(0xFFFFFFFF);
  w.u16(0xFFFE).u16(0xE000).u32(0);             // empty offset table
  w.u16(0xFFFE).u16(0xE000).u32(4).u32(0x11223344);
  w.u16(0xFFFE).u16(0xE000).u32(2).u16(0x5566);
  w.u16(0xFFFE).u16(0xE0DD).u32(0);
  // Lies behind the closing delimiter, so it must become a sibling of the pixel data and not one
  // more fragment.
  w.u16(0xFFFC).u16(0xFFFC).text("OB").u16(0).u32(0);  // after the pixel data: top level again
  int complete = -1;
  DICOM_List* tree = DICOM_Attribute_Read_Image(nullptr, nullptr, w.bytes().data(), w.size(), 0, &complete);
  EXPECT_EQ(complete, DICOM_Read_Complete);
  ASSERT_EQ(Count(tree), 2);
  // The empty offset table counts as item 0, which puts the first fragment at index 1.
  ASSERT_EQ(tree->nb_items, 3u);
  EXPECT_EQ(tree->items[1]->vr_dict, DICOM_VR_Ia);
  EXPECT_EQ(tree->items[1]->length, 4);
  // 0x5566 is written low byte first.
  EXPECT_EQ(tree->items[2]->data[0], 0x66);
  EXPECT_EQ(tree->next->group, 0xFFFC);
  Dicom_List_Free(tree);
}

// A tree as text: tags, lengths, values, flags and items, depth first.
void Dump(const DICOM_List* l, std::string* out, int depth = 0) {
  for (; l; l = l->next) {
    char line[128];
    // The depth comes first in the line, so two trees with the same nodes in another nesting give
    // different texts.
    std::snprintf(line, sizeof line, "%d %04x,%04x len %d vr %u flag %x items %u:", depth, l->group, l->element,
                  l->length, l->vr_dict, l->flag, l->nb_items);
    *out += line;
    // Adds the raw bytes by length, zeros included. Empty and unloaded values have no data pointer
    // and are passed over.
    if (l->data != nullptr && l->length > 0) out->append(reinterpret_cast<const char*>(l->data), std::size_t(l->length));
    *out += '\n';
    for (uint32_t i = 0; i < l->nb_items; ++i) Dump(l->items[i], out, depth + 1);
  }
}

// Building the tree of the flat nodes themselves gives the tree the copying
// build gives, and leaves in the flat list only what the tree does not hold.
TEST(Data_Set, MovedTreeIsTheCopiedTree) {
  Byte_Writer nested;  // sequences of defined and undefined length, items, delimiters
  nested.u16(0x0008).u16(0x0060).text("CS").u16(2).text("CT");
  nested.u16(0x0008).u16(0x1140).text("SQ").u16(0).u32(0xFFFFFFFF);
  nested.u16(0xFFFE).u16(0xE000).u32(0xFFFFFFFF);
  nested.u16(0x0008).u16(0x1150).text("UI").u16(4).text("1.2");
  nested.u16(0xFFFE).u16(0xE00D).u32(0);
  nested.u16(0xFFFE).u16(0xE000).u32(10);
  nested.u16(0x0008).u16(0x1155).text("UI").u16(2).text("9");
  nested.u16(0xFFFE).u16(0xE0DD).u32(0);
  nested.u16(0x0010).u16(0x0010).text("PN").u16(4).text("Doe^");
  Byte_Writer pixels;  // encapsulated fragments, then the top level again
  pixels.u16(0x7FE0).u16(0x0010).text("OB").u16(0).u32(0xFFFFFFFF);
  pixels.u16(0xFFFE).u16(0xE000).u32(0);
  pixels.u16(0xFFFE).u16(0xE000).u32(4).u32(0x11223344);
  pixels.u16(0xFFFE).u16(0xE0DD).u32(0);
  pixels.u16(0xFFFC).u16(0xFFFC).text("OB").u16(0).u32(0);
  Byte_Writer deep;  // nesting past the limit ends the tree there
  // Goes four levels past the limit, so the sequence nodes beyond it do not fit into the tree and
  // both builds have to stop at the same place.
  for (int i = 0; i < DICOM_Seq_Depth_Max + 4; ++i) {
    deep.u16(0x0008).u16(0x1140).text("SQ").u16(0).u32(0xFFFFFFFF);
    deep.u16(0xFFFE).u16(0xE000).u32(0xFFFFFFFF);
  }
  Byte_Writer stray;  // delimiters where nothing is open
  stray.u16(0xFFFE).u16(0xE00D).u32(0);
  stray.u16(0x0008).u16(0x0060).text("CS").u16(2).text("MR");
  stray.u16(0xFFFE).u16(0xE0DD).u32(0);
  for (const Byte_Writer* w : {&nested, &pixels, &deep, &stray}) {
    testkit::Capture_Sink sink;
    int outcome = -1;
    DICOM_List* flat = Element_Read(*w, 8, &outcome);
    ASSERT_NE(flat, nullptr);
    DICOM_List* copied = DICOM_Attribute_Format(flat);
    // The copied tree is written out after the flat list is gone, so it must not point into that
    // list.
    Dicom_List_Free(flat);
    // Moving takes the list apart, so it gets a list of its own, read again from the same bytes.
    flat = Element_Read(*w, 8, &outcome);
    // Counted before the move, which takes nodes out of the list and changes the caller's pointer
    // to what is left over.
    const int before = Count(flat);
    DICOM_List* moved = DICOM_Attribute_Format_Moved(&flat);
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(moved, nullptr);
    std::string a, b;
    Dump(copied, &a);
    Dump(moved, &b);
    EXPECT_EQ(a, b);
    // Every flat node is in the tree or left over, once.
    int in_tree = 0;
    // A std::function and not a plain lambda, because it has to call itself for the items.
    const std::function<void(const DICOM_List*)> count = [&](const DICOM_List* l) {
      for (; l; l = l->next) {
        ++in_tree;
        for (uint32_t i = 0; i < l->nb_items; ++i) count(l->items[i]);
      }
    };
    count(moved);
    // A node that got lost would make the sum too small, and one held in both places too large;
    // the second kind would also be freed twice below.
    EXPECT_EQ(in_tree + Count(flat), before);
    Dicom_List_Free(flat);
    Dicom_List_Free(copied);
    Dicom_List_Free(moved);
  }
  // A read into a tree leaves the caller's append cache naming no list: its
  // last node now belongs to the tree.
  DICOM_Root root;
  // Puts the root into a known state before the reader appends through it.
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  int complete = -1;
  DICOM_List* tree = DICOM_Attribute_Read_Image(nullptr, &root, nested.bytes().data(), nested.size(), 0, &complete);
  ASSERT_NE(tree, nullptr);
  // A pointer kept here would lead to nodes the tree owns, and appending through it after the tree
  // is freed would write to released memory.
  EXPECT_EQ(root.insert_list, nullptr);
  EXPECT_EQ(root.insert_tail, nullptr);
  Dicom_List_Free(tree);
  DICOM_List* none = nullptr;
  // An empty list and a missing list pointer both answer null, so a caller may pass on a read that
  // gave nothing.
  EXPECT_EQ(DICOM_Attribute_Format_Moved(&none), nullptr);
  EXPECT_EQ(DICOM_Attribute_Format_Moved(nullptr), nullptr);
}

}  // namespace
