// The parse walk: registered parsers, the sequence cursor they see in
// nested sequences, private creators, and parsers that change the list.
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/list_internal.h"
#include "support/dicomlib/parse.h"
#include "tests/testkit/byte_writer.h"

using testkit::Byte_Writer;

namespace {

// Builds small DICOM streams in memory, reads them into element lists and runs the parse over them
// with callbacks that log what they were handed. The callbacks have no argument for a test's own
// data, so they report through this shared vector, which the tests compare with an expected
// sequence of lines. Parsers have to be registered before the walk, and the fixture clears both
// the log and the registrations around each of its tests. The cursor test needs no stream: it
// drives the start and stop calls directly.
std::vector<std::string> Seen;
// A non-null list whose one entry is null. Getting this same pointer back shows that the walk ran
// to its end, since a null result means a parser stopped it.
Kest_Image* Fake_Records[1] = {nullptr};

// Turns the cursor into one comparable line, such as "(0020,9157) depth=2 seq0=52009230 item=0
// seq1=00209111 item=0" for an element two sequences deep.
std::string Where(DICOM_Root* root, const DICOM_List* e) {
  char t[160];
  const int depth = DICOM_Attribute_Sequence_Querry(root);
  int n = std::snprintf(t, sizeof t, "(%04x,%04x) depth=%d", e->group, e->element, depth);
  for (int level = 0; level < depth; ++level) {
    uint16_t g = 0, el = 0;
    // Sequence_Get counts levels from 0 but Item_Querry counts from 1, hence the level + 1 below.
    DICOM_Attribute_Sequence_Get(root, level, &g, &el);
    n += std::snprintf(t + n, sizeof t - static_cast<std::size_t>(n), " seq%d=%04x%04x item=%d", level, g, el,
                       DICOM_Attribute_Item_Querry(root, level + 1));
  }
  return t;
}

// A group parser that walks the sequences it meets, as the readers do.
Kest_Image** Walker(Message_Owner w, DICOM_Root* root, DICOM_List* e, Kest_Image** list) {
  // A plain element is logged and the list handed on unchanged, which lets the walk continue.
  if (!DICOM_Is_Sequence(e)) {
    Seen.push_back(Where(root, e));
    return list;
  }
  // The sequence has to be open before its items are parsed, because the nested parsers read their
  // position from the cursor in root.
  DICOM_Attribute_Sequence_Start(root, e->group, e->element, 0, 0);
  for (uint32_t i = 0; i < e->nb_items && e->items[i]; ++i) {
    DICOM_Attribute_Item_Start(root, 0);
    // Recursion goes through the registered parsers, so a sequence inside this item comes back to
    // Walker only if its group is registered too.
    list = DICOM_Attribute_Parse(w, root, e->items[i], list);
    DICOM_Attribute_Item_Stop(root);
    // Tested after Item_Stop, and the break still reaches Sequence_Stop, so the cursor stays
    // balanced when a nested parser ends the walk.
    if (list == nullptr) break;
  }
  DICOM_Attribute_Sequence_Stop(root, 0);
  return list;
}

// Writes the 12-byte explicit header with two reserved bytes and a 32-bit length, as SQ, OB and UN
// need. Elements with a 16-bit length are written out by hand.
void Header(Byte_Writer& w, uint16_t g, uint16_t e, const char* vr, uint32_t length) {
  w.u16(g).u16(e).text(vr).u16(0).u32(length);
}

// (0008,0060); (5200,9230) with two frames, each holding (0020,9111) with
// one item holding (0020,9157); mixed defined and undefined lengths; (0028,0010).
std::vector<uint8_t> Nested_File() {
  Byte_Writer inner;  // one item of (0020,9111), defined length
  // The item length 12 is 4 bytes of tag, 2 of VR, 2 of length and 4 of value.
  inner.u16(0xFFFE).u16(0xE000).u32(12).u16(0x0020).u16(0x9157).text("UL").u16(4).u32(1);
  Byte_Writer frame1;  // item of undefined length
  frame1.u16(0xFFFE).u16(0xE000).u32(0xFFFFFFFF);
  Header(frame1, 0x0020, 0x9111, "SQ", static_cast<uint32_t>(inner.size()));
  frame1.raw(inner.bytes().data(), inner.size());
  // An item of undefined length ends only at this item delimiter; the sequence inside it gave its
  // length and needs none.
  frame1.u16(0xFFFE).u16(0xE00D).u32(0);
  Byte_Writer content2;  // (0020,9111) of undefined length
  Header(content2, 0x0020, 0x9111, "SQ", 0xFFFFFFFF);
  content2.u16(0xFFFE).u16(0xE000).u32(0xFFFFFFFF).u16(0x0020).u16(0x9157).text("UL").u16(4).u32(2);
  // Two delimiters, innermost first: E00D closes the item, E0DD the sequence.
  content2.u16(0xFFFE).u16(0xE00D).u32(0).u16(0xFFFE).u16(0xE0DD).u32(0);
  Byte_Writer w;
  w.u16(0x0008).u16(0x0060).text("CS").u16(2).text("MR");
  Header(w, 0x5200, 0x9230, "SQ", 0xFFFFFFFF);
  w.raw(frame1.bytes().data(), frame1.size());
  // The second frame is an item of defined length around a sequence of undefined length, the
  // reverse of the first, and so takes no item delimiter.
  w.u16(0xFFFE).u16(0xE000).u32(static_cast<uint32_t>(content2.size()));
  w.raw(content2.bytes().data(), content2.size());
  w.u16(0xFFFE).u16(0xE0DD).u32(0);
  // An element after the sequence shows that the reader came back to the top level.
  w.u16(0x0028).u16(0x0010).text("US").u16(2).u16(64);
  return w.bytes();
}

// Registrations outlive a walk, so they are dropped both before and after each test. The fixture
// owns tree_ and frees it at the end.
class Parse : public ::testing::Test {
 protected:
  void SetUp() override {
    Seen.clear();
    DICOM_Attribute_List_Cleanup();
    DICOM_Attribute_Sequence_Reset(nullptr, &root_);
  }
  void TearDown() override {
    DICOM_Attribute_List_Cleanup();
    Dicom_List_Free(tree_);
  }
  // Call it once per test: a second call would overwrite tree_, and TearDown frees only the last
  // list. It returns void because the ASSERT macros require that.
  void Load(const std::vector<uint8_t>& bytes) {
    int complete = 0;
    tree_ = DICOM_Attribute_Read_Image(nullptr, &root_, bytes.data(), bytes.size(), 0, &complete);
    ASSERT_EQ(complete, DICOM_Read_Complete);
    ASSERT_NE(tree_, nullptr);
  }
  DICOM_Root root_;
  DICOM_List* tree_ = nullptr;
};

TEST_F(Parse, CursorGivesDepthSequenceAndItemAtEveryLevel) {
  Load(Nested_File());
  // Group 0020 covers the nested elements and 5200 the outer sequence; without either, Walker
  // would not reach (0020,9157).
  for (uint16_t g : {0x0008, 0x0020, 0x0028, 0x5200}) ASSERT_EQ(DICOM_Attribute_List_Group_Grow(g, Walker), 1);
  DICOM_Attribute_Sequence_Reset(nullptr, &root_);
  EXPECT_EQ(DICOM_Attribute_Parse(nullptr, &root_, tree_, Fake_Records), Fake_Records);
  // Sequences log no line of their own. The outer item goes from 0 to 1 with the frame, while the
  // inner one starts again at 0 in each.
  const std::vector<std::string> expected = {
      "(0008,0060) depth=0",
      "(0020,9157) depth=2 seq0=52009230 item=0 seq1=00209111 item=0",
      "(0020,9157) depth=2 seq0=52009230 item=1 seq1=00209111 item=0",
      "(0028,0010) depth=0",
  };
  EXPECT_EQ(Seen, expected);
  EXPECT_EQ(DICOM_Attribute_Sequence_Querry(&root_), 0);  // balanced
}

TEST(Cursor, TableOfStartsAndStops) {
  DICOM_Root r;
  DICOM_Attribute_Sequence_Reset(nullptr, &r);
  EXPECT_EQ(DICOM_Attribute_Item_Start(&r, 0), 0);  // no sequence open
  EXPECT_EQ(DICOM_Attribute_Sequence_Stop(&r, 0), 0);
  EXPECT_EQ(DICOM_Attribute_Item_Querry(&r, 1), -1);
  ASSERT_EQ(DICOM_Attribute_Sequence_Start(&r, 0x0040, 0x0275, 0, 0), 1);
  EXPECT_EQ(DICOM_Attribute_Item_Querry(&r, 1), -1);  // before its first item
  DICOM_Attribute_Item_Start(&r, 0);
  DICOM_Attribute_Item_Stop(&r, 0);
  DICOM_Attribute_Item_Start(&r, 0);
  // Two starts since the sequence opened give index 1. Levels 0 and 2 lie outside the single open
  // level and give -1.
  EXPECT_EQ(DICOM_Attribute_Item_Querry(&r, 1), 1);
  EXPECT_EQ(DICOM_Attribute_Item_Querry(&r, 0), -1);
  EXPECT_EQ(DICOM_Attribute_Item_Querry(&r, 2), -1);
  uint16_t g = 0, e = 0;
  EXPECT_EQ(DICOM_Attribute_Sequence_Get(&r, 1, &g, &e), 0);
  // Beyond the deepest level: refused, yet Stop stays balanced.
  for (int i = 1; i < DICOM_Seq_Depth_Max; ++i) ASSERT_EQ(DICOM_Attribute_Sequence_Start(&r, 0x0008, 0x1140, 0, 0), 1);
  EXPECT_EQ(DICOM_Attribute_Sequence_Querry(&r), DICOM_Seq_Depth_Max);
  EXPECT_EQ(DICOM_Attribute_Sequence_Start(&r, 0x0008, 0x1141, 0, 0), 0);
  // This stop pairs with the refused start, so it succeeds without closing a real level. A caller
  // can therefore stop after every start without checking its result.
  EXPECT_EQ(DICOM_Attribute_Sequence_Stop(&r, 0), 1);
  EXPECT_EQ(DICOM_Attribute_Sequence_Querry(&r), DICOM_Seq_Depth_Max);
  for (int i = 0; i < DICOM_Seq_Depth_Max; ++i) EXPECT_EQ(DICOM_Attribute_Sequence_Stop(&r, 0), 1);
  EXPECT_EQ(DICOM_Attribute_Sequence_Querry(&r), 0);
}

Kest_Image** Creator_Parser(Message_Owner, DICOM_Root*, DICOM_List* e, Kest_Image** list) {
  char t[32];
  std::snprintf(t, sizeof t, "csa (%04x,%04x)", e->group, e->element);
  Seen.push_back(t);
  return list;
}

// Registered for a creator that the stream does not contain, so "other" in the log would mean a
// wrong match.
Kest_Image** Other_Parser(Message_Owner, DICOM_Root*, DICOM_List*, Kest_Image** list) {
  Seen.push_back("other");
  return list;
}

TEST_F(Parse, PrivateElementsReachTheParserOfTheirCreatorOnly) {
  Byte_Writer w;
  // A creator at (0029,0010) reserves elements 1000 to 10FF of its group, and one at 0011 reserves
  // 1100 to 11FF. So (0029,1010) belongs to the first and (0029,1110) to the second. The
  // 18-character name is padded to 20.
  w.u16(0x0029).u16(0x0010).text("LO").u16(20).text("SIEMENS CSA HEADER", 20, ' ');
  w.u16(0x0029).u16(0x0011).text("LO").u16(12).text("SOMEONE ELSE");
  w.u16(0x0029).u16(0x1010).text("OB").u16(0).u32(2).u16(0);
  w.u16(0x0029).u16(0x1110).text("OB").u16(0).u32(2).u16(0);
  w.u16(0x0031).u16(0x1010).text("OB").u16(0).u32(2).u16(0);  // no creator for it
  Load(w.bytes());
  ASSERT_EQ(DICOM_Attribute_List_Private_Grow("SIEMENS CSA HEADER", Creator_Parser), 1);
  ASSERT_EQ(DICOM_Attribute_List_Private_Grow("SIEMENS CSA HEADER ", Creator_Parser), 1);  // the same one
  ASSERT_EQ(DICOM_Attribute_List_Private_Grow("OTHER", Other_Parser), 1);
  EXPECT_EQ(DICOM_Attribute_Parse(nullptr, &root_, tree_, Fake_Records), Fake_Records);
  // A single line also shows that registering the creator again with a trailing blank did not make
  // the parser run twice.
  EXPECT_EQ(Seen, std::vector<std::string>{"csa (0029,1010)"});
}

// Each letter instantiates a separate function, giving distinct parser pointers that can be told
// apart in the log.
template <char Name>
Kest_Image** Named_Parser(Message_Owner, DICOM_Root*, DICOM_List* e, Kest_Image** list) {
  char t[32];
  std::snprintf(t, sizeof t, "%c(%04x)", Name, e->element);
  Seen.push_back(t);
  return list;
}

// Reads that register the same creators as the read before, fewer, others,
// in another order or twice: each walk reaches exactly the parsers its own
// read registered, once each.
TEST_F(Parse, EachReadReachesTheCreatorsItRegisteredWhateverTheReadBefore) {
  Byte_Writer w;
  w.u16(0x0029).u16(0x0010).text("LO").u16(4).text("ONE ");
  w.u16(0x0029).u16(0x0011).text("LO").u16(4).text("TWO ");
  w.u16(0x0029).u16(0x0012).text("LO").u16(6).text("THREE ");
  w.u16(0x0029).u16(0x1010).text("OB").u16(0).u32(2).u16(0);
  w.u16(0x0029).u16(0x1110).text("OB").u16(0).u32(2).u16(0);
  w.u16(0x0029).u16(0x1210).text("OB").u16(0).u32(2).u16(0);
  Load(w.bytes());
  struct Registration {
    const char* creator;
    DICOM_Parser parser;
  };
  const Registration a{"ONE", Named_Parser<'a'>}, b{"TWO", Named_Parser<'b'>}, c{"THREE", Named_Parser<'c'>};
  const Registration a_blank{"ONE  ", Named_Parser<'a'>}, a_other{"ONE", Named_Parser<'x'>};
  struct Read {
    std::vector<Registration> made;
    std::vector<std::string> seen;
  };
  // Each row lists the registrations made and the log expected. The log follows the order of
  // elements in the stream, not of registration, so {a, c, b} still gives a, b, c.
  const std::vector<Read> reads = {
      {{a, b, c}, {"a(1010)", "b(1110)", "c(1210)"}},
      {{a, b, c}, {"a(1010)", "b(1110)", "c(1210)"}},  // the same again
      {{a, c}, {"a(1010)", "c(1210)"}},                // one fewer
      {{a, c, b}, {"a(1010)", "b(1110)", "c(1210)"}},  // another order
      {{a, a_blank, b}, {"a(1010)", "b(1110)"}},       // the same one twice
      {{a, b}, {"a(1010)", "b(1110)"}},
      {{a_other, b}, {"x(1010)", "b(1110)"}},          // same creator, another parser
      {{}, {}},                                        // none at all
      {{b}, {"b(1110)"}},
      {{a, b, c}, {"a(1010)", "b(1110)", "c(1210)"}},
  };
  for (std::size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE("read " + std::to_string(i));
    Seen.clear();
    for (const Registration& r : reads[i].made)
      ASSERT_EQ(DICOM_Attribute_List_Private_Grow(r.creator, r.parser), 1);
    EXPECT_EQ(DICOM_Attribute_Parse(nullptr, &root_, tree_, Fake_Records), Fake_Records);
    EXPECT_EQ(Seen, reads[i].seen);
    // Ends one read's registrations before the next begins; the row with none expects an empty
    // log. The loaded tree is kept for all rows.
    DICOM_Attribute_List_Cleanup();
  }
}

Kest_Image** Deleter(Message_Owner, DICOM_Root*, DICOM_List* e, Kest_Image** list) {
  // Replaces (0020,0013) while the walk is on (0020,0012), as the readers do,
  // with a context of its own.
  if (e->element != 0x0012) {
    // The number is logged in decimal, so element 0x0014 appears as "20".
    Seen.push_back(std::to_string(e->element));
    return list;
  }
  DICOM_Root fresh;
  DICOM_Attribute_Sequence_Reset(nullptr, &fresh);
  static DICOM_List** table = nullptr;
  // The test passes the address of its tree pointer disguised as a record, so the list can be
  // changed through it.
  table = reinterpret_cast<DICOM_List**>(list[0]);
  EXPECT_EQ(DICOM_Attribute_Delete(&fresh, table, 0x0020, 0x0013), 1);
  DICOM_Attribute_Add(nullptr, &fresh, table, 0x0020, 0x0013, DICOM_VR_IS, 1, 5);
  Seen.push_back("replaced");
  return list;
}

TEST_F(Parse, AttributesDeletedDuringTheWalkAreSkippedNotTouched) {
  Byte_Writer w;
  w.u16(0x0020).u16(0x0012).text("IS").u16(2).text("1 ");
  w.u16(0x0020).u16(0x0013).text("IS").u16(2).text("2 ");
  w.u16(0x0020).u16(0x0014).text("IS").u16(2).text("3 ");
  Load(w.bytes());
  DICOM_Attribute_List_Group_Grow(0x0020, Deleter);
  // The "record list" hands the parser the table itself.
  Kest_Image* records[2] = {reinterpret_cast<Kest_Image*>(&tree_), nullptr};
  EXPECT_EQ(DICOM_Attribute_Parse(nullptr, &root_, tree_, records), records);
  // Neither the deleted (0020,0013) nor its replacement is visited in this walk, though the
  // replacement is in the list afterwards.
  EXPECT_EQ(Seen, (std::vector<std::string>{"replaced", std::to_string(0x0014)}));
  ASSERT_NE(DICOM_Attribute_Get(&root_, tree_, 0x0020, 0x0013, 0), nullptr);
}

Kest_Image** Refuser(Message_Owner, DICOM_Root*, DICOM_List*, Kest_Image**) {
  Seen.push_back("refused");
  return nullptr;
}

TEST_F(Parse, NullFromAParserEndsTheWalk) {
  Load(Nested_File());
  DICOM_Attribute_List_Group_Grow(0x0008, Refuser);
  // (0028,0010) comes last in the stream, so a walk that went on after the refusal would add a
  // second line.
  DICOM_Attribute_List_Group_Grow(0x0028, Walker);
  EXPECT_EQ(DICOM_Attribute_Parse(nullptr, &root_, tree_, Fake_Records), nullptr);
  EXPECT_EQ(Seen, std::vector<std::string>{"refused"});
}

TEST_F(Parse, RegistrationsBelongToTheirThread) {
  Load(Nested_File());
  DICOM_Attribute_List_Group_Grow(0x0028, Walker);
  DICOM_Attribute_List_Group_Grow(0x0028, Walker);  // kept once
  // Cleaning up on another thread must leave this thread's registration in place, which the walk
  // below then uses.
  std::thread other([] { DICOM_Attribute_List_Cleanup(); });
  other.join();
  EXPECT_EQ(DICOM_Attribute_Parse(nullptr, &root_, tree_, Fake_Records), Fake_Records);
  EXPECT_EQ(Seen, std::vector<std::string>{"(0028,0010) depth=0"});
  EXPECT_EQ(DICOM_Attribute_List_Group_Grow(0x0028, nullptr), 0);
}

TEST_F(Parse, UnSequenceOfDefinedLengthIsReadAsImplicitLittleEndian) {
  Byte_Writer item;
  // Implicit form has no VR: 4 bytes of tag, 4 of length and 4 of value make the item length 12.
  item.u16(0xFFFE).u16(0xE000).u32(12).u16(0x0008).u16(0x0100).u32(4).text("CODE");
  Byte_Writer w;
  // (0040,0260) is a sequence in the dictionary; written UN, implicit inside.
  Header(w, 0x0040, 0x0260, "UN", static_cast<uint32_t>(item.size()));
  w.raw(item.bytes().data(), item.size());
  // An explicit element follows, so the reader has to leave implicit form where the UN value ends.
  w.u16(0x0040).u16(0x0275).text("SQ").u16(0).u32(0);
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  const std::string tables = (exe.parent_path().parent_path() / "bin" / "DICOM Tables").string();
  // The VR in the stream is UN, so the dictionary has to be loaded before the read for the tag to
  // be known as a sequence.
  ASSERT_NE(DICOM_Module_Setup(nullptr, tables.c_str()), nullptr);
  DICOM_List* flat = nullptr;
  ASSERT_EQ(DICOM_Attribute_Read_Memory(nullptr, &root_, w.bytes().data(), w.size(), 0, 8, 0, &flat),
            DICOM_Read_Complete);
  DICOM_List* tree = DICOM_Attribute_Format(flat);
  // The flat list is freed before the tree is examined, so the tree must not depend on its nodes.
  Dicom_List_Free(flat);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->nb_items, 1u);
  // The first node of an item is not its first data element; (0008,0100) with its 4 bytes comes
  // next.
  EXPECT_EQ(tree->items[0]->next->length, 4);
  ASSERT_NE(tree->next, nullptr);
  EXPECT_EQ(tree->next->element, 0x0275);
  Dicom_List_Free(tree);
}

}  // namespace
