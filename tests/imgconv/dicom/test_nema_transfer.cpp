// Transfer syntaxes: the table as the program spells it, what each kind of
// UID does to the record, and the meta-group parser.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "imgconv/core/image_record.h"
#include "imgconv/dicom/nema_parsers.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Checks how a transfer syntax UID turns into state on an image record, in three layers: the rows
// of the table, the lookup that applies a row to a record, and the group 0002 parser that takes
// the UID from a parsed element. The fixture gives its tests a new record and their own message
// capture. Results are read from return values, from NEMA_transfert, g2.compression and
// g2.pix_swap, and from captured lines. A record keeps its state between calls, so the order of
// calls inside a test matters.
constexpr int Stool_Level = 7;

class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Flag_Stool is global, so its value is saved here and put back in TearDown; otherwise the
    // level would leak into later tests.
    saved_stool_ = Flag_Stool;
    Flag_Stool = Stool_Level;
    r_ = Kest_Image_Header_New(nullptr);
  }
  // Runs even when an ASSERT ends the test body early, so the record is released and the flag
  // restored on failure too.
  void TearDown() override {
    Kest_Image_Header_Free(nullptr, r_);
    Flag_Stool = saved_stool_;
  }
  bool Said(int level, const std::string& text) const { return sink_.contains(level, text); }

  testkit::Capture_Sink sink_;
  Kest_Image* r_ = nullptr;
  int saved_stool_ = 0;
};

TEST(Transfer_Table, RowsAsTheProgramSpellsThem) {
  // A code of -1 marks a row that brings no compression code of its own; an accepted value of 0
  // marks a syntax that is known but refused.
  struct Row {
    const char* uid;
    int mode;
    int code;
    const char* text;
    int accepted;
  };
  // A selection covering every kind of row and every odd spelling.
  const Row expected[] = {
      {"1.2.840.10008.1.2", 0, -1, "Implicit VR, Little Endian", 1},
      {"1.2.840.10008.1.2.1", 8, -1, "Exlicit VR, Little Endian", 1},
      {"1.2.840.10008.1.2.2", 9, -1, "Exlicit VR, Big Endian", 1},
      {"1.2.840.10008.1.2.4.52", 8, 4, "Exlicit VR, Little Endian, Compression: JPEG extended", 1},
      {"1.2.840.10008.1.2.4.64", 8, 16,
       "Exlicit VR, Little Endian,Compression: JPEG full progression H", 1},
      {"1.2.840.10008.1.2.4.70", 8, 19,
       "Exlicit VR, Little Endian, Compression: JPEG lossless NH, first order prediction", 1},
      {"1.2.840.10008.1.2.4.81", 8, 25,
       "Exlicit VR, Little Endian, Compression: JPEG-LS Lossy (Near Lossless)", 1},
      {"1.2.840.10008.1.2.4.91", 8, 26,
       "Exlicit VR, Little Endian, Compression: JPEG-2000 (irreversible)", 1},
      {"1.2.840.10008.1.2.5", 8, 1, "Exlicit VR, Little Endian, RLE compression", 1},
      {"1.2.528.1.1001.4.1.1.2", 8, -1,
       "Explicit VR, AMI Wavelet Progressive Lossy Compression  (G.E Private)", 0},
      {"1.2.840.113619.5.2", 0x40, -1, "Implicit VR, Little Endian, GE Size Bug", 1},
      {"1.2.840.113845.1.2.1", 8, -1, "Explicit VR, Wavelet Lossy Compression  (Fuji Private)", 0},
  };
  int count = 0;
  const NEMA_Transfer_Row* table = NEMA_Transfer_Table(&count);
  // Fatal on mismatch, because count is used just below to index the last row.
  ASSERT_EQ(count, 32);
  EXPECT_STREQ(table[0].uid, "1.2.840.10008.1.2");
  EXPECT_STREQ(table[count - 1].uid, "1.2.840.113845.1.2.1");
  for (const Row& e : expected) {
    SCOPED_TRACE(e.uid);
    const NEMA_Transfer_Row* row = nullptr;
    for (int i = 0; i < count; ++i)
      if (std::strcmp(table[i].uid, e.uid) == 0) row = &table[i];
    // A UID absent from the table leaves row null; stopping here keeps the checks below from
    // dereferencing it.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mode, e.mode);
    EXPECT_EQ(row->compression, e.code);
    EXPECT_STREQ(row->text, e.text);
    EXPECT_EQ(row->accepted, e.accepted);
  }
  // The JPEG processes take the codes 2 to 19 in the order of their UIDs.
  int code = 2;
  // Walks the table in its own order, so a swapped pair of rows fails as well as a wrong code. The
  // prefixes take in the UIDs ending in 4.50 to 4.69; 4.70 needs its own comparison. RLE, 1.2.5,
  // matches none of them and keeps code 1.
  for (int i = 0; i < count; ++i) {
    const std::string uid = table[i].uid;
    if (uid.rfind("1.2.840.10008.1.2.4.5", 0) == 0 || uid.rfind("1.2.840.10008.1.2.4.6", 0) == 0 ||
        uid == "1.2.840.10008.1.2.4.70") {
      EXPECT_EQ(table[i].compression, code++) << uid;
    }
  }
  // Catches missing rows, which the loop alone would pass over: 18 matches move code from 2 to 20.
  EXPECT_EQ(code, 20);
}

// NEMA_transfert is replaced by each accepted syntax, 9 and then 8, but pix_swap is only ever seen
// to be set: the little endian call leaves it at 1.
TEST_F(Transfer, BigEndianStaysSetWhenALaterSyntaxIsLittle) {
  EXPECT_EQ(NEMA_Transfer_Syntax(nullptr, r_, "1.2.840.10008.1.2.2"), 1);
  EXPECT_EQ(r_->NEMA_transfert, 9);
  EXPECT_EQ(r_->g2.pix_swap, 1);
  EXPECT_EQ(NEMA_Transfer_Syntax(nullptr, r_, "1.2.840.10008.1.2.1"), 1);
  EXPECT_EQ(r_->NEMA_transfert, 8);
  EXPECT_EQ(r_->g2.pix_swap, 1);
  // The literal is split after \x01 because a hex escape takes in all hex digits that follow.
  // Joined to the E of the text it would become the single character 0x1E.
  EXPECT_TRUE(Said(Stool_Level, "Transfer Syntax:  \x01" "Exlicit VR, Big Endian"));
}

TEST_F(Transfer, SharedDescriptionAndOwnCode) {
  EXPECT_EQ(NEMA_Transfer_Syntax(nullptr, r_, "1.2.840.10008.1.2.4.52"), 1);
  EXPECT_EQ(r_->g2.compression, 4);
  EXPECT_TRUE(Said(Stool_Level, "Transfer Syntax:  \x01" "Exlicit VR, Little Endian, Compression: JPEG extended"));
}

// JPEG-LS frames are decoded: the syntax is taken without a warning that
// would say otherwise.
TEST_F(Transfer, JpegLsIsTakenWithoutAWarning) {
  EXPECT_EQ(NEMA_Transfer_Syntax(nullptr, r_, "1.2.840.10008.1.2.4.80"), 1);
  EXPECT_EQ(r_->NEMA_transfert, 8);
  EXPECT_EQ(r_->g2.compression, 24);
  // Shows that the capture is receiving messages, so the absence checked next is not that of an
  // empty log.
  EXPECT_TRUE(Said(Stool_Level, "JPEG-LS Lossless"));
  EXPECT_FALSE(Said(Flag_Error_Warning, "JPEG-LS"));
}

TEST_F(Transfer, GeSizeDefectReplacesTheModeAndKeepsTheCode) {
  // Both fields start at values the call could disturb. The row's mode replaces 9 outright, giving
  // 0x40 and not 0x49, while its code of -1 leaves the compression at 1.
  r_->g2.compression = 1;
  r_->NEMA_transfert = 9;
  EXPECT_EQ(NEMA_Transfer_Syntax(nullptr, r_, "1.2.840.113619.5.2"), 1);
  EXPECT_EQ(r_->NEMA_transfert, 0x40);
  EXPECT_EQ(r_->g2.compression, 1);
}

TEST_F(Transfer, RefusedPrivateSyntaxGivesTwoErrorLines) {
  EXPECT_EQ(NEMA_Transfer_Syntax(nullptr, r_, "1.2.528.1.1001.4.4.1"), 0);
  // The mode is stored even though the syntax is refused, so only the return value tells a caller
  // about the refusal.
  EXPECT_EQ(r_->NEMA_transfert, 8);
  EXPECT_TRUE(Said(Flag_Error_Error, "    \xF1\x04" "ERROR:\x02 Please contact Kestrovane for more help !"));
  EXPECT_TRUE(Said(Flag_Error_Error,
                   "    Transfer Syntax:  \x01" "Explicit VR, AMI ZLIB Lossless Compression (G.E Private)"));
}

TEST_F(Transfer, UidWithTrailingBlankIsUnrecognised) {
  // Starting from 9 separates this case from a refused syntax, which would leave 8. The UID must
  // match whole, blank included, and an unknown one does not touch the mode.
  r_->NEMA_transfert = 9;
  EXPECT_EQ(NEMA_Transfer_Syntax(nullptr, r_, "1.2.840.10008.1.2.1 "), 0);
  EXPECT_EQ(r_->NEMA_transfert, 9);
  EXPECT_TRUE(Said(Flag_Error_Error,
                   "    \xF1\x04" "ERROR:\x02 Unrecognized Transfer Syntax UID: \x01" "1.2.840.10008.1.2.1 "));
}

// The meta-group parser on single elements.
DICOM_List* Text_Element(uint16_t element, const char* vr, const std::string& value) {
  DICOM_List* n = DICOM_Attribute_New(0x0002, element);
  n->vr = DICOM_VR_Code(vr[0], vr[1]);
  n->length = static_cast<int32_t>(value.size());
  // Two zero bytes follow the value without being counted in length, so the text is terminated
  // even when the value carries no padding.
  n->data = static_cast<uint8_t*>(std::calloc(value.size() + 2, 1));
  std::memcpy(n->data, value.data(), value.size());
  DICOM_Value_Count(n);
  return n;
}

TEST_F(Transfer, MetaGroupParserMarksAcceptedSyntaxAndRoganName) {
  // The list ends with a null entry. It only borrows r_, which the fixture still frees.
  Kest_Image* list[2] = {r_, nullptr};
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  struct Case {
    uint16_t element;
    const char* vr;
    std::string value;
    int mode_after;
    bool marked;
  };
  // All rows act on the same record, so mode_after accumulates and the order of rows matters: 9,
  // then 8, then 8 | 0x30 = 0x38, which the last two rows keep. The first UID has 19 characters;
  // the explicit length of 20 keeps the NUL that pads it to an even size, which a plain literal
  // would drop.
  const Case cases[] = {
      {0x0010, "UI", std::string("1.2.840.10008.1.2.2\0", 20), 9, true},
      {0x0010, "UI", "1.2.528.1.1001.4.4.1", 8, false},  // refused: unmarked
      {0x0013, "SH", "ROGAN_DICOM_LIB_2 ", 8 | 0x30, true},  // the first 15 characters decide
      {0x0013, "SH", "OFFIS_DCMTK_363 ", 8 | 0x30, true},
      {0x0012, "UI", "1.2.3", 8 | 0x30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    DICOM_List* n = Text_Element(c.element, c.vr, c.value);
    // The list comes back even for the refused syntax: a refusal here does not abort the parse, it
    // only leaves the element unmarked.
    EXPECT_EQ(NEMA_Parse_0002(nullptr, &root, n, list), list);
    EXPECT_EQ(r_->NEMA_transfert, c.mode_after);
    EXPECT_EQ((n->flag & DICOM_Flag_Taken) != 0, c.marked);
    // Done only after the flag has been read, since the node is gone afterwards.
    DICOM_Attribute_Delete(&root, &n, 0xFFFF, 0xFFFF);
  }
  EXPECT_TRUE(Said(Flag_Error_Warning, "    \xF1\x05WARNING:\x02 Ge ROGAN LIB, Potential image size bug"));
}

}  // namespace
