// Attribute lists: adding values, finding, deleting, copying, sorting,
// removing private attributes of unknown VR, values as text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/dicomlib/element.h"
#include "support/dicomlib/list_internal.h"
#include "support/dicomlib/list_moves.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Takes exactly length bytes, so padding and embedded zero bytes stay visible in comparisons. A
// null node and a node without data both give "", so tests that must tell a missing node from an
// empty value check the pointer first.
std::string Value(const DICOM_List* n) {
  return n && n->data ? std::string(reinterpret_cast<const char*>(n->data), static_cast<std::size_t>(n->length))
                      : std::string();
}

// Packs group and element into one number, so (0008,0060) becomes 0x00080060 and a whole list
// compares in one expectation. It follows next only: elements inside sequence items don't appear,
// which the sequence tests rely on.
std::vector<uint32_t> Tags(const DICOM_List* l) {
  std::vector<uint32_t> t;
  for (; l; l = l->next) t.push_back((static_cast<uint32_t>(l->group) << 16) | l->element);
  return t;
}

// Holds the list under test and the root that keeps the cursor for open sequences and items. Only
// list_ is emptied at teardown, where 0xFFFF for both group and element selects every attribute; a
// test that builds another list has to release it itself.
class Lists : public ::testing::Test {
 protected:
  void SetUp() override { DICOM_Attribute_Sequence_Reset(nullptr, &root_); }
  void TearDown() override { DICOM_Attribute_Delete(&root_, &list_, 0xFFFF, 0xFFFF); }
  DICOM_Root root_;
  DICOM_List* list_ = nullptr;
};

TEST_F(Lists, AddEncodesEachKindOfValue) {
  const float spacing[2] = {0.5f, 0.25f};
  const int rows[3] = {7, 8, 9};
  // A positive count says how many values follow. Most text VRs join them with a backslash, while
  // UI simply runs its pieces together: "1.2." and "345" give seven characters, and the zero byte
  // brings the length to eight.
  DICOM_List* sh = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0008, 0x0008, DICOM_VR_CS, 2, "ORIGINAL", "PRIMARY");
  DICOM_List* ui = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0020, 0x000D, DICOM_VR_UI, 2, "1.2.", "345");
  DICOM_List* is = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0020, 0x0013, DICOM_VR_IS, 1, 12);
  // DS takes pointers to float here, whereas FD below takes its number directly, as a double. The
  // arguments are variadic, so the compiler won't convert a wrong kind for the caller.
  DICOM_List* ds = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0028, 0x0030, DICOM_VR_DS, 2, &spacing[0], &spacing[1]);
  // A negative count means that one pointer to an array of int follows, here with three entries.
  // Each becomes two bytes, low byte first, so the length is 6 and data[4] is the low byte of the
  // third value, 9.
  DICOM_List* us = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0028, 0x0010, DICOM_VR_US, -3, rows);
  DICOM_List* fd = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0018, 0x9087, DICOM_VR_FD, 1, 1000.0);
  // An AT value uses two arguments, group and element, so the count of 2 makes a single tag, not
  // two.
  DICOM_List* at = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0020, 0x9165, DICOM_VR_AT, 2, 0x0018, 0x9087);
  EXPECT_EQ(Value(sh), "ORIGINAL\\PRIMARY");
  EXPECT_EQ(Value(ui), std::string("1.2.345\0", 8));  // joined, padded with a zero byte
  EXPECT_EQ(Value(is), "12");
  EXPECT_EQ(Value(ds), "0.5\\0.25");
  ASSERT_EQ(us->length, 6);
  EXPECT_EQ(us->data[4], 9);
  EXPECT_EQ(us->count, 3u);
  float* f = NEMA_Value_Float(fd, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f[0], 1000.0f);
  char text[64];
  EXPECT_STREQ(DICOM_Attribute_Stool_Data(at, text, sizeof text), "(0018,9087)");
  EXPECT_TRUE(sh->flag & DICOM_Flag_Added);
}

TEST_F(Lists, FindAddsOnceAndGetSearchesItemsOnRequest) {
  // The list is still empty, so this call has to create the node. The second call must return that
  // same pointer and leave the list at one entry.
  DICOM_List* a = DICOM_Attribute_Find(&root_, &list_, 0x0010, 0x0010);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(DICOM_Attribute_Find(&root_, &list_, 0x0010, 0x0010), a);
  EXPECT_EQ(Tags(list_).size(), 1u);
  // A sequence built through the cursor, holding (0008,0100).
  DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0008, 0x1032, DICOM_VR_SQ, 0);
  // The cursor in root_ decides where Add puts a node. Between Item_Start and Item_Stop an Add
  // that is still given &list_ lands in the open item, so the start and stop calls must be nested
  // and balanced before list_ is used at top level again.
  ASSERT_EQ(DICOM_Attribute_Sequence_Start(&root_, 0x0008, 0x1032, 0, 0), 1);
  ASSERT_EQ(DICOM_Attribute_Item_Start(&root_, 0), 1);
  DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0008, 0x0100, DICOM_VR_SH, 1, "T-D1100");
  DICOM_Attribute_Item_Stop(&root_, 0);
  DICOM_Attribute_Sequence_Stop(&root_, 0);
  EXPECT_EQ(Tags(list_).size(), 2u);  // the item's element went into the item
  EXPECT_EQ(DICOM_Attribute_Get(&root_, list_, 0x0008, 0x0100, 0), nullptr);
  // With 0 as the last argument the search stays at the top level and misses the element; with 1
  // it goes down into items. The seven characters of the value come back with a space added to
  // make the length even.
  DICOM_List* deep = DICOM_Attribute_Get(&root_, list_, 0x0008, 0x0100, 1);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(Value(deep), "T-D1100 ");
}

// One selector pair and the number of attributes it has to take out of the six that the test adds.
struct Delete_Case {
  uint16_t group, element;
  int deleted;
};

class Delete_Table : public ::testing::TestWithParam<Delete_Case> {};

TEST_P(Delete_Table, SelectorsMatchTheirTags) {
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  DICOM_List* list = nullptr;
  // The tags are chosen so that the selectors overlap differently: three lie in odd groups (0009
  // twice, 0029 once), and four have element 0010.
  for (uint32_t tag : {0x00080060u, 0x00090010u, 0x00091001u, 0x00100010u, 0x00290010u, 0x7FE00010u})
    DICOM_Attribute_Add(nullptr, &root, &list, static_cast<uint16_t>(tag >> 16), static_cast<uint16_t>(tag),
                        DICOM_VR_LO, 1, "x");
  // The return value is the number of nodes deleted. The size check below then shows that the list
  // really shrank by as many, and the last delete clears what the selector left.
  EXPECT_EQ(DICOM_Attribute_Delete(&root, &list, GetParam().group, GetParam().element), GetParam().deleted);
  EXPECT_EQ(static_cast<int>(Tags(list).size()), 6 - GetParam().deleted);
  DICOM_Attribute_Delete(&root, &list, 0xFFFF, 0xFFFF);
  EXPECT_EQ(list, nullptr);
}

// 0xFFFF is a wildcard in either place: group 0009 with any element takes 2, any group with
// element 0010 takes 4. Group 0xFFF1 stands for all odd groups and takes 3. The last case matches
// nothing and must return 0 with the list untouched.
INSTANTIATE_TEST_SUITE_P(Selectors, Delete_Table,
                         ::testing::Values(Delete_Case{0xFFFF, 0xFFFF, 6}, Delete_Case{0x0009, 0xFFFF, 2},
                                           Delete_Case{0xFFF1, 0xFFFF, 3}, Delete_Case{0x0010, 0x0010, 1},
                                           Delete_Case{0xFFFF, 0x0010, 4}, Delete_Case{0x0011, 0x0010, 0}));

TEST_F(Lists, CopyKeepsWhatTheTargetHas) {
  DICOM_List* source = nullptr;
  DICOM_Attribute_Add(nullptr, &root_, &source, 0x0010, 0x0010, DICOM_VR_LO, 1, "Source");
  DICOM_Attribute_Add(nullptr, &root_, &source, 0x0010, 0x0020, DICOM_VR_LO, 1, "ID1");
  DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0010, 0x0010, DICOM_VR_LO, 1, "Target");
  // (0010,0010) exists on both sides, so the target keeps "Target" and only (0010,0020) is added.
  // The source is not consumed, which is why the test deletes it separately at the end.
  ASSERT_EQ(DICOM_Attribute_Copy(&root_, &list_, source), 1);
  ASSERT_EQ(Tags(list_).size(), 2u);
  EXPECT_EQ(Value(list_), "Target");
  EXPECT_EQ(Value(list_->next), "ID1 ");
  DICOM_Attribute_Delete(&root_, &source, 0xFFFF, 0xFFFF);
}

// The moving insert places a node where the copying one does, and the node
// owns what the element held; the element is left without it.
TEST_F(Lists, MovedInsertTakesTheBuffersAndPlacesAsTheCopy) {
  // Round 0 appends the node at the end, round 1 places it by tag between 0008 and 0028. The
  // delete at the top of the loop gives both rounds the same two starting nodes.
  for (int sorted = 0; sorted < 2; ++sorted) {
    DICOM_Attribute_Delete(&root_, &list_, 0xFFFF, 0xFFFF);
    DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0008, 0x0060, DICOM_VR_CS, 1, "CT");
    DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0028, 0x0010, DICOM_VR_US, 1, 512);
    DICOM_List element{};
    element.group = 0x0010;
    element.element = 0x1001;
    // Set_Value stores exactly the three bytes given. The padding to an even length seen elsewhere
    // comes from Add, so "Doe" is expected back without a space.
    ASSERT_TRUE(Dicom_Set_Value(&element, "Doe", 3));
    // Creator and name must be heap strings, because the inserted node takes them over and they
    // are released with the list. A literal here would break the later delete.
    element.creator = strdup("MAKER 1");
    element.name = strdup("Given Name");
    const uint8_t* data = element.data;
    DICOM_List* kept = DICOM_Attribute_Insert_Moved(&root_, &list_, &element, sorted);
    ASSERT_NE(kept, nullptr);
    // Comparing the addresses, not just the contents, proves that the buffer was handed over and
    // not copied.
    EXPECT_EQ(kept->data, data);
    EXPECT_EQ(Value(kept), "Doe");
    EXPECT_STREQ(kept->creator, "MAKER 1");
    EXPECT_STREQ(kept->name, "Given Name");
    EXPECT_EQ(element.data, nullptr);
    EXPECT_EQ(element.creator, nullptr);
    EXPECT_EQ(element.name, nullptr);
    // Only the owned pointers are cleared; the tag stays readable in the emptied element.
    EXPECT_EQ(element.group, 0x0010);
    const std::vector<uint32_t> appended{0x00080060, 0x00280010, 0x00101001};
    const std::vector<uint32_t> in_order{0x00080060, 0x00101001, 0x00280010};
    EXPECT_EQ(Tags(list_), sorted ? in_order : appended) << sorted;
  }
  EXPECT_EQ(DICOM_Attribute_Insert_Moved(&root_, nullptr, nullptr, 0), nullptr);
}

TEST_F(Lists, SortOrdersByTagAndKeepsTheOrderOfEqualTags) {
  DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0028, 0x0010, DICOM_VR_US, 1, 1);
  DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0008, 0x0060, DICOM_VR_CS, 1, "A");
  DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0008, 0x0060, DICOM_VR_CS, 1, "B");
  DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0002, 0x0010, DICOM_VR_UI, 1, "1.2");
  DICOM_Attribute_Sort(&list_);
  EXPECT_EQ(Tags(list_), (std::vector<uint32_t>{0x00020010, 0x00080060, 0x00080060, 0x00280010}));
  // Two nodes share (0008,0060), added as "A" then "B". The tag check above can't tell them apart,
  // so this value check is what catches a sort that swaps equal tags.
  EXPECT_EQ(Value(list_->next), "A ");
}

TEST_F(Lists, RemoveTakesPrivateAttributesOfUnknownVrAlsoInsideItems) {
  // The three nodes share one private group and differ in what matters: known has a VR, unknown
  // has none, and creator has none either but lies in the reservation range, so it must survive.
  DICOM_List known{};
  known.group = 0x0029;
  known.element = 0x1010;
  known.vr = DICOM_VR_OB;
  DICOM_List unknown{};
  unknown.group = 0x0029;
  unknown.element = 0x1020;
  DICOM_List creator{};
  creator.group = 0x0029;
  creator.element = 0x0010;  // a reservation is no private data element
  // Insert copies each node, so structs on the stack can be passed. The last argument 0 keeps them
  // in the order given.
  for (DICOM_List* n : {&creator, &known, &unknown}) DICOM_Attribute_Insert(&root_, &list_, n, 0);
  DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0040, 0x0275, DICOM_VR_SQ, 0);
  DICOM_Attribute_Sequence_Start(&root_, 0x0040, 0x0275, 0, 0);
  DICOM_Attribute_Item_Start(&root_, 0);
  // A VR of 0 with a count of 0 makes an element without VR or value. Because the item is open, it
  // goes inside (0040,0275) and not to the top level.
  DICOM_List* in_item = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0031, 0x1001, 0, 0);
  ASSERT_NE(in_item, nullptr);
  DICOM_Attribute_Item_Stop(&root_);
  DICOM_Attribute_Sequence_Stop(&root_, 0);
  // The two removed are (0029,1020) at the top level and (0031,1001) inside the item. The tag list
  // below shows only the first loss, so the count is what proves that items were searched.
  EXPECT_EQ(DICOM_Attribute_Remove(&list_, 9), 2);
  EXPECT_EQ(Tags(list_), (std::vector<uint32_t>{0x00290010, 0x00291010, 0x00400275}));
  EXPECT_EQ(DICOM_Attribute_Remove(&list_, 255), 0);
}

TEST_F(Lists, ComplementPrivateFindsTheClosestCreatorAndClearsUn) {
  DICOM_List flat_nodes[3] = {};
  flat_nodes[0].group = 0x0029;
  flat_nodes[0].element = 0x0010;
  // The length leaves out the terminating zero, as a DICOM value has none. The creator set on the
  // element later must nevertheless be a proper C string.
  ASSERT_TRUE(Dicom_Set_Value(&flat_nodes[0], "SIEMENS CSA HEADER", 18));
  flat_nodes[1].group = 0x0029;
  // The high byte of a private element number names its block: 0x1010 belongs to block 0x10, which
  // is reserved by the creator element (0029,0010).
  flat_nodes[1].element = 0x1010;
  flat_nodes[1].vr = DICOM_VR_UN;
  for (DICOM_List& n : flat_nodes) DICOM_Attribute_Insert(&root_, &list_, &n, 0);
  // Insert made its own copy of the value, so the original buffer is still the test's to free. The
  // other two nodes have no data.
  std::free(flat_nodes[0].data);
  DICOM_List* element = list_->next;
  EXPECT_EQ(DICOM_Attribute_Complement_Private(&root_, list_, element), 1);
  EXPECT_STREQ(element->creator, "SIEMENS CSA HEADER");
  // UN carries no information about the value, so it is replaced by 0, meaning unknown. The flag
  // checked next keeps the fact that UN was there.
  EXPECT_EQ(element->vr, 0);
  EXPECT_TRUE(element->flag & DICOM_Flag_Private_UN);
}

// The mode selects the byte order of binary values: with 8 the bytes 00 02 read as 512, with 9 the
// bytes 02 00 do.
struct Text_Case {
  const char* name;
  uint16_t vr;
  int mode;
  // Values with zero bytes must be built with an explicit length, as a plain literal would end at
  // the first zero.
  std::string bytes;
  const char* text;  // NULL: no text
};

class Text_Table : public ::testing::TestWithParam<Text_Case> {};

TEST_P(Text_Table, StoolDataWritesTheValue) {
  const Text_Case& c = GetParam();
  DICOM_List n{};
  n.vr = c.vr;
  n.mode = static_cast<uint8_t>(c.mode);
  // An empty case leaves data null, so it tests a node that has no value at all; the expected
  // result is then a null pointer and not an empty text.
  if (!c.bytes.empty()) {
    ASSERT_TRUE(Dicom_Set_Value(&n, c.bytes.data(), c.bytes.size()));
  }
  // Small on purpose: 16 bytes leave room for 15 characters, so the 20-character text is cut to
  // its first 12 followed by three dots.
  char buffer[16];
  const char* got = DICOM_Attribute_Stool_Data(&n, buffer, sizeof buffer);
  if (c.text == nullptr) EXPECT_EQ(got, nullptr);
  else EXPECT_STREQ(got, c.text);
  std::free(n.data);
}

// Text loses its padding, and several numbers are joined with a backslash. In the UL case five
// bytes hold one whole number of four bytes; the odd fifth byte is dropped without spoiling the
// first.
INSTANTIATE_TEST_SUITE_P(
    Values, Text_Table,
    ::testing::Values(Text_Case{"TextPadding", DICOM_VR_LO, 8, " Head ", "Head"},
                      Text_Case{"UidZeroPad", DICOM_VR_UI, 8, std::string("1.2\0", 4), "1.2"},
                      Text_Case{"UsLittle", DICOM_VR_US, 8, std::string("\x00\x02\x01\x00", 4), "512\\1"},
                      Text_Case{"UsBig", DICOM_VR_US, 9, std::string("\x02\x00", 2), "512"},
                      Text_Case{"SsNegative", DICOM_VR_SS, 8, std::string("\xFF\xFF", 2), "-1"},
                      Text_Case{"ObHex", DICOM_VR_OB, 8, std::string("\x00\x01", 2), "00 01"},
                      Text_Case{"LongCutWithDots", DICOM_VR_LT, 8, "0123456789ABCDEFGHIJ", "0123456789AB..."},
                      Text_Case{"PartialNumberLeftOut", DICOM_VR_UL, 8, std::string("\x01\x00\x00\x00\x02", 5), "1"},
                      Text_Case{"Empty", DICOM_VR_LO, 8, "", nullptr}),
    [](const ::testing::TestParamInfo<Text_Case>& i) { return std::string(i.param.name); });

TEST_F(Lists, ReadValueConvertsTextToTheVr) {
  // The sink has to exist before the failing call below, or the warning would go by unrecorded.
  testkit::Capture_Sink sink;
  DICOM_List* us = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0028, 0x0010, DICOM_VR_US, 1, 1);
  // The text is parted at the backslash and each part encoded as US, giving four bytes. 512 is
  // 0x0200, stored low byte first, so data[1] is 2.
  ASSERT_EQ(DICOM_Module_Read_Value(nullptr, us, "512\\3"), 1);
  ASSERT_EQ(us->length, 4);
  EXPECT_EQ(us->data[1], 2);
  EXPECT_TRUE(us->flag & DICOM_Flag_Changed);
  // Text that can't be converted returns 0, and the old value has to survive: the length is still
  // 4 afterwards.
  EXPECT_EQ(DICOM_Module_Read_Value(nullptr, us, "twelve"), 0);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "does not fit"));
  EXPECT_EQ(us->length, 4);  // unchanged
  DICOM_List* lo = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0010, 0x0020, DICOM_VR_LO, 1, "x");
  ASSERT_EQ(DICOM_Module_Read_Value(nullptr, lo, "ABC"), 1);
  EXPECT_EQ(Value(lo), "ABC ");
}

TEST_F(Lists, AccessorsConvertTextsNumbersAndDates) {
  // Texts added as LO and read as the VR the accessor is given.
  DICOM_List* ds = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0020, 0x0032, DICOM_VR_LO, 1, "-1.5\\ 2 \\3e1");
  uint32_t count = 0;
  // The VR passed in overrides the LO of the node, so the text is read as decimal strings. Passing
  // 0, as in the next call, uses the node's own VR.
  float* f = NEMA_Value_Float(ds, DICOM_VR_DS, &count);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(count, 3u);
  EXPECT_FLOAT_EQ(f[2], 30.0f);
  char** s = NEMA_Value_Str(ds, 0, &count);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s[1], "2");
  // The array of strings ends with a null pointer one past the last part, so callers can walk it
  // without the count.
  EXPECT_EQ(s[3], nullptr);
  DICOM_List* da = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0008, 0x0020, DICOM_VR_LO, 1, "20240131");
  Kestrovane_Date* d = NEMA_Value_Date(da, DICOM_VR_DA);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Get_Kest_Date(d), 20240131);
  Kestrovane_Name john{};
  ASSERT_EQ(Make_Kest_Name(&john, "Doe", "John", nullptr, nullptr, nullptr), 1);
  DICOM_List* pn = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0010, 0x0010, DICOM_VR_PN, 1, &john);
  // Add has already encoded the name as "Doe^John", so the structure can be released before the
  // node is read.
  Name_Free(&john);
  EXPECT_EQ(Value(pn), "Doe^John");
  Kestrovane_Name* nm = NEMA_Value_Name(pn, 0);
  ASSERT_NE(nm, nullptr);
  EXPECT_STREQ(nm->family, "Doe");
  EXPECT_EQ(NEMA_Value_Date(pn, 0), nullptr);  // a name is no date
  // What the accessors return belongs to them and is not freed by the caller. The cleanup comes
  // after the last use of those pointers.
  NEMA_Value_Cleanup();
}

// Text values as the accessors part them: padding, empty parts, a NUL that
// ends the text, more parts than most values have, a number longer than
// most.
struct Parts_Case {
  const char* name;
  std::string text;
  std::vector<std::string> parts;
  std::vector<float> numbers;  // empty parts are passed over
};

// Makes a number with many leading zeros: 90 zeros and "42" are 92 characters, yet the value is
// only 42.
std::string Zeros_Then(int zeros, const char* tail) { return std::string(zeros, '0') + tail; }

// Counted(3) gives "1\2\3", so the number at index i must be i + 1, a rule the checks use for
// lists of any size.
std::string Counted(int n) {
  std::string t;
  for (int i = 1; i <= n; ++i) t += (i > 1 ? "\\" : "") + std::to_string(i);
  return t;
}

TEST_F(Lists, AccessorsPartTextsAndReadEachPart) {
  std::vector<std::string> twenty;
  std::vector<float> twenty_numbers;
  for (int i = 1; i <= 20; ++i) twenty.push_back(std::to_string(i)), twenty_numbers.push_back(static_cast<float>(i));
  // In the second case three backslashes make four parts, and the blank one is trimmed to empty;
  // the strings report 4 parts but the numbers only 7. In the third the explicit length of 9 takes
  // in the zero byte and "\56" after it, which must be ignored.
  const Parts_Case cases[] = {
      {"padding around parts", " 1.5 \\  -2\\3e1 ", {"1.5", "-2", "3e1"}, {1.5f, -2.0f, 30.0f}},
      {"empty parts", "\\7\\ \\", {"", "7", "", ""}, {7.0f}},
      {"NUL ends the text", std::string("12\\34\0\\56", 9), {"12", "34"}, {12.0f, 34.0f}},
      {"more parts than most", Counted(20), twenty, twenty_numbers},
      {"a long number", Zeros_Then(90, "42"), {Zeros_Then(90, "42")}, {42.0f}},
      {"trailing NUL padding", std::string("8\0", 2), {"8"}, {8.0f}},
  };
  for (const Parts_Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The node stands outside any list and gets its bytes through Set_Value, so no padding is
    // added to the text under test. The fixture won't release it; Dicom_Node_Free does.
    DICOM_List* n = DICOM_Attribute_New(0x0028, 0x1050);
    ASSERT_NE(n, nullptr);
    n->vr = DICOM_VR_DS;
    ASSERT_TRUE(Dicom_Set_Value(n, c.text.data(), c.text.size()));
    uint32_t count = 0;
    char** s = NEMA_Value_Str(n, 0, &count);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(count, c.parts.size());
    for (std::size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(std::string(s[i]), c.parts[i]) << i;
    EXPECT_EQ(s[count], nullptr);
    float* f = NEMA_Value_Float(n, 0, &count);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(count, c.numbers.size());
    for (std::size_t i = 0; i < c.numbers.size(); ++i) EXPECT_FLOAT_EQ(f[i], c.numbers[i]) << i;
    int32_t* v = NEMA_Value_Int(n, 0, &count);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(count, c.numbers.size());
    // Integers are read from the same decimal text and cut toward zero, so "1.5" gives 1.
    EXPECT_EQ(v[0], static_cast<int32_t>(c.numbers[0]));
    Dicom_Node_Free(n);
  }
  // A part that is no number makes the whole value unreadable as numbers.
  DICOM_List* bad = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0028, 0x1051, DICOM_VR_LO, 1, "1\\x\\3");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(NEMA_Value_Float(bad, DICOM_VR_DS), nullptr);
  EXPECT_EQ(NEMA_Value_Int(bad, DICOM_VR_DS), nullptr);
  NEMA_Value_Cleanup();
}

// An answer stays as it was through the next 63 answers of the thread,
// whatever their sizes, and every answer is right when it is given,
// including when its slot held a larger or smaller one before.
TEST_F(Lists, AccessorAnswersLastSixtyFourCallsWhateverTheirSizes) {
  const int sizes[] = {1, 3, 700, 2, 1500, 5, 1};  // 700 and 1500 floats: blocks past what is kept
  std::vector<DICOM_List*> nodes;
  // All seven nodes carry the same tag, which Add allows: it appends another node each time. They
  // are therefore reached through the saved pointers and not by looking up the tag.
  for (const int n : sizes) {
    const std::string t = Counted(n);
    nodes.push_back(DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0018, 0x1000, DICOM_VR_LO, 1, t.c_str()));
    ASSERT_NE(nodes.back(), nullptr);
  }
  DICOM_List* pn = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0010, 0x0010, DICOM_VR_LO, 1, "Roe^Jane");
  // An ASSERT inside the lambda leaves only the lambda, so the failure is recorded while the
  // calling loop goes on.
  const auto check = [&](const float* f, uint32_t count, int n) {
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(count, static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) ASSERT_FLOAT_EQ(f[i], static_cast<float>(i + 1)) << i;
  };
  // The round number picks the size of the answer that is held, so answers of 1, 3, 700, 2 and
  // 1500 floats each have to outlast the 63 calls that follow.
  for (int round = 0; round < 5; ++round) {
    uint32_t count = 0;
    const int first = static_cast<int>(round % std::size(sizes));
    const float* held = NEMA_Value_Float(nodes[first], DICOM_VR_IS, &count);
    check(held, count, sizes[first]);
    for (int call = 1; call < 64; ++call) {
      // Seven of the 63 calls (9, 18, up to 63) ask for a name, which mixes answers that own
      // several strings with the plain number blocks.
      if (call % 9 == 0) {
        Kestrovane_Name* nm = NEMA_Value_Name(pn, DICOM_VR_PN);  // a slot that holds names
        ASSERT_NE(nm, nullptr);
        EXPECT_STREQ(nm->given, "Jane");
        continue;
      }
      // Adding the round shifts the sizes against the call number: call 3 asks for 2 floats in
      // round 0, 1500 in round 1 and 5 in round 2. With 64 answers a round, the same position thus
      // sees growth and shrinkage.
      const int k = (call + round) % static_cast<int>(std::size(sizes));
      const float* f = NEMA_Value_Float(nodes[k], DICOM_VR_IS, &count);
      check(f, count, sizes[k]);
    }
    check(held, static_cast<uint32_t>(sizes[first]), sizes[first]);  // 63 answers later, intact
  }
  NEMA_Value_Cleanup();
}

// The value multiplicity from the VR read or given and the value's bytes.
TEST(Value_Count, CountsFollowTheVRAndTheBytes) {
  // vr is the VR read and vr_dict the one given by the dictionary. The latter counts when vr is 0,
  // but for UN only if it says SQ: UN with DS and "1\2" is one value, while UN with SQ takes its
  // count from items.
  struct Case {
    uint16_t vr, vr_dict;
    std::string bytes;
    uint32_t items, expected;
  } cases[] = {
      {DICOM_VR_DS, 0, "1\\2\\3 ", 0, 3},
      {DICOM_VR_CS, 0, "\\\\", 0, 3},  // empty values count
      {0, DICOM_VR_UI, std::string("1.2\0", 4), 0, 1},
      {DICOM_VR_LO, 0, std::string(300, 'a') + "\\" + std::string(300, 'b'), 0, 2},
      {DICOM_VR_LT, 0, "a\\b", 0, 1},  // one text, whatever it holds
      {DICOM_VR_US, 0, "abcdef", 0, 3},
      {DICOM_VR_FD, 0, "abcdefghabcdefgh", 0, 2},
      {DICOM_VR_AT, 0, "abcdefgh", 0, 2},
      {DICOM_VR_OB, 0, "abcdefgh", 0, 1},
      {DICOM_VR_SQ, 0, "", 4, 4},
      {DICOM_VR_UN, DICOM_VR_SQ, "", 2, 2},  // a sequence written as UN
      {DICOM_VR_UN, DICOM_VR_DS, "1\\2", 0, 1},
      {DICOM_VR_IS, 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DICOM_VR_Str(c.vr) + std::string("/") + DICOM_VR_Str(c.vr_dict) + " " + c.bytes.substr(0, 12));
    DICOM_List n{};
    n.vr = c.vr;
    n.vr_dict = c.vr_dict;
    n.nb_items = c.items;
    if (!c.bytes.empty()) {
      ASSERT_TRUE(Dicom_Set_Value(&n, c.bytes.data(), c.bytes.size()));
    }
    // No case expects this number, so a count that was left unwritten shows up, also where the
    // right answer is 0.
    n.count = 77;
    DICOM_Value_Count(&n);
    EXPECT_EQ(n.count, c.expected);
    std::free(n.data);
  }
}

// Numbers of text values read as the C library reads them, in its every
// form: blanks and signs, hexadecimal, exponents, out of range, and the
// characters after a number.
TEST_F(Lists, TextNumbersReadAsTheCLibraryDoes) {
  const char* texts[] = {"12", "-3.25", "+4", "\t5", "0x1A", "-0X10", "1e3", "1.5E-2", "7.", ".25",
                         "-0", "1e400", "-1e400", "1e-400", "2.5x", "3e", "0.1", "123456789.123456789",
                         "inf", "-Infinity", "4.9e-324", "1e-310", "3.4028235e38", "2147483648", "-2147483649"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    DICOM_List* n = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0028, 0x1052, DICOM_VR_LO, 1, t);
    ASSERT_NE(n, nullptr);
    // strtod is the reference, including where it stops: "2.5x" reads as 2.5 and "3e" as 3, with
    // the rest ignored.
    const double expected = std::strtod(t, nullptr);
    float* f = NEMA_Value_Float(n, DICOM_VR_DS);
    int32_t* v = NEMA_Value_Int(n, DICOM_VR_DS);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(v, nullptr);
    // Floats are held to plus or minus 3.4e38 and never become infinite: "1e400" and "inf" both
    // give 3.4e38, and so does "3.4028235e38", though a float could hold it.
    const float want_f = expected > 3.4e38 ? 3.4e38f : expected < -3.4e38 ? -3.4e38f : static_cast<float>(expected);
    // Integers stop at the ends of their range, so 2147483648 gives INT32_MAX. The range is tested
    // before the cast, because casting a double that doesn't fit is undefined behaviour.
    const int32_t want_i = expected >= 2147483647.0 ? INT32_MAX
                           : expected <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(expected);
    EXPECT_EQ(f[0], want_f);
    EXPECT_EQ(v[0], want_i);
  }
  NEMA_Value_Cleanup();
}

// Exactly these VRs hold text, whatever two bytes a VR code is made of.
TEST(Value_Count, TextVRsAreExactlyTheTextOnes) {
  const uint16_t texts[] = {DICOM_VR_AE, DICOM_VR_AS, DICOM_VR_CS, DICOM_VR_DA, DICOM_VR_DS, DICOM_VR_DT,
                            DICOM_VR_IS, DICOM_VR_LO, DICOM_VR_LT, DICOM_VR_PN, DICOM_VR_SH, DICOM_VR_ST,
                            DICOM_VR_TM, DICOM_VR_UC, DICOM_VR_UI, DICOM_VR_UR, DICOM_VR_UT};
  int taken = 0;
  // The counter is wider than a VR code on purpose: a uint16_t would wrap from 0xFFFF to 0 and the
  // loop would never end.
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    const bool listed = std::find(std::begin(texts), std::end(texts), code) != std::end(texts);
    ASSERT_EQ(Dicom_VR_Is_Text(static_cast<uint16_t>(code)), listed) << std::hex << code;
    taken += listed;
  }
  // Each code is visited once, so the sum equals the table size only if the table has no duplicate
  // entries.
  EXPECT_EQ(taken, static_cast<int>(std::size(texts)));
}

// Each thread has its own answers: another thread's calls, and its end
// (which releases its answers, names included), leave this thread's alone.
TEST_F(Lists, AnswersBelongToTheirThread) {
  DICOM_List* pn = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0010, 0x0010, DICOM_VR_LO, 1, "Roe^Jane");
  DICOM_List* ds = DICOM_Attribute_Add(nullptr, &root_, &list_, 0x0028, 0x0030, DICOM_VR_LO, 1, "0.5\\0.25");
  char** mine = NEMA_Value_Str(pn, 0);
  ASSERT_NE(mine, nullptr);
  // The other thread makes 400 answers, far more than the 64 that are kept, so shared storage
  // would have overwritten mine. The nodes themselves are only read, and this thread waits in join
  // meanwhile.
  std::thread other([&] {
    for (int i = 0; i < 200; ++i) {
      ASSERT_NE(NEMA_Value_Name(pn, DICOM_VR_PN), nullptr);
      ASSERT_NE(NEMA_Value_Float(ds, DICOM_VR_DS), nullptr);
    }
  });
  other.join();
  // Read after the join, so it covers both the other thread's calls and the release at its end.
  EXPECT_STREQ(mine[0], "Roe^Jane");
  float* f = NEMA_Value_Float(ds, DICOM_VR_DS);
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f[1], 0.25f);
  NEMA_Value_Cleanup();
}

// A node whose value lives in its own block (as the file reader makes them),
// with a short, an empty and a long value: through copies, takeovers, a new
// value, deletes and the tree build, every value stays its own and whole.
DICOM_List* Held(uint16_t element, const std::string& value, const char* creator) {
  DICOM_List n{};
  n.group = 0x0009;
  n.element = element;
  n.vr = DICOM_VR_LO;
  n.creator = creator ? strdup(creator) : nullptr;
  n.name = strdup("named");
  // Asks for a node with room for the value in its own block; the bytes are filled in afterwards.
  // The checks below show that the block has two zero bytes beyond the length, even for an empty
  // value, where data is still not null.
  DICOM_List* h = DICOM_Attribute_Take_Held(&n, static_cast<int32_t>(value.size()));
  // EXPECT and an explicit return are used because ASSERT works only in functions that return
  // void.
  EXPECT_NE(h, nullptr);
  if (h == nullptr) return nullptr;
  EXPECT_EQ(n.creator, nullptr);  // taken over
  EXPECT_EQ(n.name, nullptr);
  EXPECT_EQ(h->data[value.size()], 0);
  EXPECT_EQ(h->data[value.size() + 1], 0);
  std::memcpy(h->data, value.data(), value.size());
  return h;
}

// The repeating alphabet makes a shifted or cut copy visible, which a block of one character would
// not.
std::string Long_Value() {
  std::string v(100000, ' ');
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<char>('a' + i % 26);
  return v;
}

TEST_F(Lists, HeldValuesGoThroughEveryListOperation) {
  const std::vector<std::string> values = {"CT", "", Long_Value()};
  for (std::size_t i = 0; i < values.size(); ++i) {
    DICOM_List* h = Held(static_cast<uint16_t>(0x1010 + i), values[i], "MAKER");
    ASSERT_NE(h, nullptr);
    // Insert_Node links the node itself and returns it, so list_ owns h from here on, unlike
    // Insert, which makes a copy.
    ASSERT_EQ(DICOM_Attribute_Insert_Node(&root_, &list_, h, 0), h);
  }
  DICOM_List* copies = nullptr;
  for (const DICOM_List* n = list_; n; n = n->next) ASSERT_NE(DICOM_Attribute_Insert(&root_, &copies, n, 1), nullptr);
  DICOM_List* merged = nullptr;
  ASSERT_EQ(DICOM_Attribute_Copy(&root_, &merged, list_), 1);
  DICOM_List* taken = nullptr;
  // The takeover must come after both copying steps, since it empties the nodes. They stay linked
  // in list_, so stepping to n->next afterwards still works.
  for (DICOM_List* n = list_; n; n = n->next) ASSERT_NE(DICOM_Attribute_Insert_Moved(&root_, &taken, n, 0), nullptr);
  for (const DICOM_List* n = list_; n; n = n->next) {
    EXPECT_EQ(n->data, nullptr);  // given away with the takeover
    EXPECT_EQ(n->creator, nullptr);
  }
  // The originals go before anything is compared, so a copy that still pointed into an original's
  // block would be reading released memory.
  DICOM_Attribute_Delete(&root_, &list_, 0xFFFF, 0xFFFF);
  for (DICOM_List* l : {copies, merged, taken}) {
    std::size_t i = 0;
    for (const DICOM_List* n = l; n; n = n->next, ++i) {
      ASSERT_LT(i, values.size());
      EXPECT_EQ(Value(n), values[i]) << i;
      EXPECT_EQ(n->length, static_cast<int32_t>(values[i].size()));
      EXPECT_STREQ(n->creator, "MAKER");
      EXPECT_STREQ(n->name, "named");
    }
    EXPECT_EQ(i, values.size());
  }
  // A new value for a node whose old one is in its block, then the lists go.
  ASSERT_EQ(DICOM_Module_Read_Value(nullptr, taken, "MR\\PT"), 1);
  EXPECT_EQ(Value(taken), "MR\\PT ");
  EXPECT_EQ(taken->count, 2u);
  // The third node held the long value, so this replaces 100000 bytes with two, after the first
  // node went from two bytes to six.
  ASSERT_EQ(DICOM_Module_Read_Value(nullptr, taken->next->next, "US"), 1);
  EXPECT_EQ(Value(taken->next->next), "US");
  for (DICOM_List* l : {copies, merged, taken}) Dicom_List_Free(l);
  DICOM_List none{};
  EXPECT_EQ(DICOM_Attribute_Take_Held(&none, -1), nullptr);
  EXPECT_EQ(DICOM_Attribute_Take_Held(nullptr, 4), nullptr);
}

// A flat list of held nodes, one inside a sequence item, made into a tree by
// copying and by moving: the tree keeps every value after the flat list goes.
TEST(Held_Tree, TreeKeepsTheValuesOfTheFlatList) {
  for (const bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "moving" : "copying");
    DICOM_List* flat = nullptr;
    // Makes a structural node without a value; the length of -1 marks it as undefined, so its end
    // is given by a delimiter and not by a byte count.
    const auto plain = [&](uint16_t g, uint16_t e, uint16_t vr, uint32_t pos) {
      DICOM_List* n = DICOM_Attribute_New(g, e);
      n->vr = vr;
      n->length = -1;
      n->pos = pos;
      n->value_pos = pos + 8;
      DICOM_Attribute_Insert_Node(nullptr, &flat, n, 0);
    };
    const auto held = [&](uint16_t e, const std::string& v, uint32_t pos) {
      DICOM_List* n = Held(e, v, nullptr);
      n->pos = pos;
      n->value_pos = pos + 8;
      DICOM_Attribute_Insert_Node(nullptr, &flat, n, 0);
    };
    // The positions follow a real byte layout: "inside" starts at 20 with an 8-byte header and 6
    // value bytes, so the item delimiter is at 34, the sequence delimiter at 42 and the next
    // element at 50.
    plain(0x0008, 0x1140, DICOM_VR_SQ, 0);
    plain(0xFFFE, 0xE000, 0, 12);
    held(0x1010, "inside", 20);
    plain(0xFFFE, 0xE00D, 0, 34);
    plain(0xFFFE, 0xE0DD, 0, 42);
    held(0x1011, Long_Value(), 50);
    // The moving form takes the address of flat because it takes nodes out of that list and leaves
    // the remainder there; the copying form only reads it. Either way flat is freed next, before
    // the tree is checked.
    DICOM_List* tree = moving ? DICOM_Attribute_Format_Moved(&flat) : DICOM_Attribute_Format(flat);
    Dicom_List_Free(flat);  // what moving left over, or the whole flat list
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->nb_items, 1u);
    // The first node of an item is not yet its content; the element with "inside" is the one after
    // it.
    const DICOM_List* item = tree->items[0];
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->next, nullptr);
    EXPECT_EQ(Value(item->next), "inside");
    // The long value follows the sequence directly at the top level, so the delimiters closed the
    // item and the sequence without leaving nodes of their own in between.
    ASSERT_NE(tree->next, nullptr);
    EXPECT_EQ(Value(tree->next), Long_Value());
    Dicom_List_Free(tree);
  }
}

}  // namespace
