// Rule conditions and actions over a synthetic record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/rules_eval.h"
#include "imgconv/core/rules_vars.h"
#include "support/dicomlib/element.h"
#include "tests/imgconv/core/test_rules_fixture.h"

namespace {

// The tags the export recomputes, as dicomlib's table gives them: here the
// rows (0028,0010).
const bool Delete_Tags_Set = [] {
  // This initialiser of a namespace-scope constant runs before main starts the tests, so the table
  // is already filled when a rule assigns a tag. The test on recomputed tags needs this row to get
  // its warning.
  DICOM_Delete_Tags[0][0] = 0x0028;
  DICOM_Delete_Tags[0][1] = 0x0010;
  DICOM_Delete_Tags[1][0] = 0;
  return true;
}();

using rules_test::Has;
using rules_test::Plain;
using rules_test::Rules_Test;

using Rules_Condition = Rules_Test;
using Rules_Action = Rules_Test;

const char Syntax[] = "Syntax error in rule file, line:1";

// Each row becomes a two-line rule file whose only rule has the condition under test. Apply
// returns the number of rules whose condition held, so 1 or 0 is the truth value itself. The
// record has image number 7, so "IMAGE_NUM % 4" is 3 and holds, while "IMAGE_NUM & 0x0008" and
// "IMAGE_NUM - 7" are 0 and do not. IMAGE_ROWS reads res_x (512) and IMAGE_COLUMN reads res_y
// (256).
TEST_F(Rules_Condition, Table_Over_A_Synthetic_Record) {
  struct Case {
    const char* cond;
    // Compared with the result of Apply, so it is a count of rules, not just a flag.
    int held;
    const char* warning;  // "" for none
  } cases[] = {
      // Ids: texts are read through the id tables.
      {"MODALITY == \"CT\"", 1, ""},
      {"MODALITY != \"CT\"", 0, ""},
      {"MODALITY == \"MR\"", 0, ""},
      {"FORMAT == \"DICOM\"", 1, ""},
      {"SCAN_TYPE == \"AXIAL\"", 1, ""},
      {"MODALITY < \"CT\"", 0, Syntax},
      // Texts: "==" is containment of the right text in the left one.
      {"MANUFACTURER == \"GE\"", 1, ""},
      {"\"GE\" == MANUFACTURER", 0, ""},
      {"STUDY_DESCRIPTION == \"HEAD\"", 1, ""},
      {"\"HEAD\" == STUDY_DESCRIPTION", 0, ""},
      {"STUDY_DESCRIPTION != \"NECK\"", 1, ""},
      {"STRING_5 == \"0\"", 1, ""},
      {"STRING_5 == 0", 1, ""},
      {"MANUFACTURER != 0", 1, ""},
      {"MANUFACTURER == 1", 0, Syntax},
      {"MANUFACTURER < \"Z\"", 0, Syntax},
      // Names, dates and times.
      {"PATIENT_NAME == 0", 0, ""},
      {"PATIENT_NAME != 0", 1, ""},
      {"PATIENT_NAME == 1", 0, Syntax},
      {"PATIENT_NAME == \"DOE^JOHN\"", 1, ""},
      {"STUDY_DATE < \"20010303\"", 1, ""},
      {"STUDY_DATE < \"20010302\"", 0, ""},
      {"STUDY_DATE == SERIES_DATE", 1, ""},
      {"\"20010303\" > STUDY_DATE", 1, ""},  // places change, the meaning stays
      {"\"20010303\" < STUDY_DATE", 0, ""},
      {"CURRENT_DATE > STUDY_DATE", 1, ""},
      {"STUDY_TIME > \"102029\"", 1, ""},
      {"ACQUISITION_DATE == 0", 1, ""},
      {"STUDY_DATE_TIME == 40386030", 1, ""},
      // Numbers compare as floats; a chain groups to the right.
      {"IMAGE_ROWS == 512", 1, ""},
      {"IMAGE_ROWS > 256 && IMAGE_COLUMN > 256", 1, Syntax},  // IMAGE_ROWS > (256 && ...) = IMAGE_ROWS > 0
      {"(IMAGE_ROWS > 256) && (IMAGE_COLUMN > 256)", 0, ""},
      {"(IMAGE_ROWS > 256) && (IMAGE_COLUMN >= 256)", 1, ""},
      {"(IMAGE_ROWS < 256) || (IMAGE_COLUMN == 256)", 1, ""},
      {"IMAGE_NUM % 4", 1, ""},
      {"IMAGE_NUM & 0x0008", 0, ""},
      {"IMAGE_NUM - 7", 0, ""},
      {"PIXEL_SPACING_H", 1, ""},
      {"PIXEL_SPACING_V", 0, ""},
      {"IMAGE_NUM", 1, ""},
      // DICOM attributes compare by their value texts.
      {"(0008,0060) == \"CT\"", 1, ""},
      {"(0010,1010)", 1, ""},  // known, absent: added empty
      {"(0009,1234) == 1", 0, "Unable to locate variable:(0009,1234)"},
      // Misses and kinds without a truth value.
      {"UNKNOWN_NAME == 1", 0, "Rules file line 1: Unable to locate variable:UNKNOWN_NAME"},
      {"MODALITY", 0, "Rules file line 1: type=17 is unsuported!"},
      {"IMAGE_ROWS", 0, "Rules file line 1: type=6 is unsuported!"},
  };
  for (const Case& c : cases) {
    // A new sink for each row keeps a warning of one condition from satisfying or failing the
    // check of the next.
    testkit::Capture_Sink sink;
    EXPECT_EQ(Apply(std::string("if ") + c.cond + "\n  INT_9 = 1\n"), c.held) << c.cond;
    // A row without a warning text demands that nothing at all was logged at warning level, which
    // catches conditions that give the right value but complain on the way.
    if (c.warning[0])
      EXPECT_TRUE(Has(sink, Flag_Error_Warning, c.warning)) << c.cond;
    else
      EXPECT_EQ(rules_test::Count_Level(sink, Flag_Error_Warning), 0) << c.cond;
    Kest_Rules_Cleanup(nullptr, 0);
  }
}

// A zero divisor must end in a warning and a value of 0, since an integer division by zero would
// stop the whole program. The first loop puts the fault in the condition, the second in an
// assignment.
TEST_F(Rules_Condition, Division_And_Remainder_By_Zero_Warn_Instead_Of_Stopping) {
  // "IMAGE_NUM @ 2" has a usable divisor and is listed because a condition refuses "@" itself,
  // although an assignment accepts it. 0x100000000 is 2^32: not zero as written, but zero in its
  // low 32 bits, so a zero test made before narrowing to 32 bits would miss it.
  for (const char* cond : {"IMAGE_NUM % 0", "IMAGE_NUM / 0", "IMAGE_NUM @ 2", "IMAGE_NUM % 0x100000000"}) {
    testkit::Capture_Sink sink;
    EXPECT_EQ(Apply(std::string("if ") + cond + "\n  INT_9 = 1\n"), 0) << cond;
    EXPECT_TRUE(Has(sink, Flag_Error_Warning, Syntax)) << cond;
    Kest_Rules_Cleanup(nullptr, 0);
  }
  for (const char* expr : {"7 % 0", "7 @ 0", "1 / 0", "(3 - 3) @ 0"}) {
    testkit::Capture_Sink sink;
    // Starting from 99 shows that the failed expression really stores 0 and does not leave the
    // register as it was.
    Rules_Int_Register[4] = 99;
    EXPECT_EQ(Apply(std::string("if 1\n  INT_4 = ") + expr + "\n"), 1) << expr;
    EXPECT_EQ(Rules_Int_Register[4], 0) << expr;
    EXPECT_TRUE(Has(sink, Flag_Error_Warning, "Syntax error in rule file, line:2")) << expr;
    Kest_Rules_Cleanup(nullptr, 0);
  }
}

// There is no precedence: "10 - 4 - 3" is 10 - (4 - 3) = 9 and "2 * 3 + 4" is 2 * (3 + 4) = 14. A
// leading minus binds to its value only, so "- 5 + 2" is -3 and not -7. Texts are read as numbers,
// giving 13 for "\"12\" + 1" and 0 for the attribute text "CT". The lowest 32-bit integer is built
// as - 2147483647 - 1, because dividing it by -1 overflows.
TEST_F(Rules_Action, Expressions_Group_To_The_Right) {
  struct Case {
    const char* expr;
    int value;
  } cases[] = {
      {"10 - 4 - 3", 9},  {"2 * 3 + 4", 14},        {"-5", -5},
      {"- 5 + 2", -3},    {"(2 + 3) * 2", 10},      {"0x1F", 31},
      {"17 % 5", 2},      {"17 @ 5", 2},            {"7 / 2", 3},
      {"STUDY_DATE", 20010302}, {"STUDY_TIME", 102030}, {"\"12\" + 1", 13},
      {"(0008,0060)", 0}, {"IMAGE_NUM + 1000", 1007},
      {"(- 2147483647 - 1) @ (- 1)", 0},  // the one quotient beyond 32 bits
  };
  for (const Case& c : cases) {
    // No row expects -1, so an assignment that never happened cannot pass for a right result.
    Rules_Int_Register[1] = -1;
    EXPECT_EQ(Apply(std::string("if 1\n  INT_1 = ") + c.expr + "\n"), 1) << c.expr;
    EXPECT_EQ(Rules_Int_Register[1], c.value) << c.expr;
    Kest_Rules_Cleanup(nullptr, 0);
  }
  // Written without blanks, the minus still belongs to the value.
  EXPECT_EQ(Apply("if 1\n  INT_1=-5\n"), 1);
  // The last row of the table left 0 in the register, so -5 can only come from this rule.
  EXPECT_EQ(Rules_Int_Register[1], -5);
}

// One block assigns to targets of many kinds, and the checks read the record and the registers
// directly instead of going through rules again. An unknown target only warns, and the rule is
// still counted.
TEST_F(Rules_Action, Assignments_By_Target_Kind) {
  testkit::Capture_Sink sink;
  ASSERT_EQ(Apply("if 1 {\n"
                  "  IMAGE_NUM = IMAGE_NUM + 1000\n"
                  "  SERIES_DESCRIPTION = SERIES_DESCRIPTION \" CT\"\n"
                  "  PATIENT_NAME_FAMILY = \"SMITH\"\n"
                  "  PHYSICIAN_NAME = \"ROE^JANE\"\n"
                  "  SERIES_DATE = \"19991231\"\n"
                  "  STUDY_TIME = \"08:15:00\"\n"
                  "  MODALITY = \"MR\"\n"
                  "  PATIENT_SEX = \"Male\"\n"
                  "  FLOAT_2 = 7.5 * 2\n"
                  "  PIXEL_SCALE = 0.25\n"
                  "  STRING_2 = \"a\" IMAGE_ROWS \"b\"\n"
                  "  (0008,0060) = \"OT\"\n"
                  "  NOT_A_NAME = 3\n"
                  "}\n"),
            1);
  EXPECT_EQ(im_->g1.image_num, 1007);
  // Values standing side by side on the right are joined without a separator, so the blank before
  // CT comes from the quoted text. The old description is read before it is replaced.
  EXPECT_STREQ(im_->g1.series_comment, "AXIAL CT");
  EXPECT_STREQ(im_->g3.patient_name.family, "SMITH");
  // Only the family part was assigned; JOHN is left from the record's DOE^JOHN.
  EXPECT_STREQ(Name_2_DICOM(&im_->g3.patient_name), "SMITH^JOHN");
  EXPECT_STREQ(Name_2_DICOM(&im_->g3.physician_name), "ROE^JANE");
  EXPECT_EQ(Get_Kest_Date(&im_->g1.series_date), 19991231);
  // The time reads back as the number hhmmss, so 08:15:00 loses its leading zero and becomes
  // 81500.
  EXPECT_EQ(Get_Kest_Time(&im_->g1.study_time), 81500);
  EXPECT_EQ(im_->modality, Kest_Image_From_Modality_Str("MR"));
  // The sex is held as a single character, so "Male" leaves just its first letter.
  EXPECT_EQ(im_->g3.patient_sex, 'M');
  EXPECT_FLOAT_EQ(Rules_Float_Register[2], 15.0f);
  EXPECT_FLOAT_EQ(im_->g2.rescale_slope, 0.25f);
  // A number among texts is written out in decimal: "a", then 512 from IMAGE_ROWS, then "b".
  EXPECT_STREQ(Rules_String_Register[2], "a512b");
  DICOM_Root root;
  // The root is reset before the lookup, in the same way as Make_Record does before it adds the
  // attribute.
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  char text[64];
  EXPECT_STREQ(DICOM_Attribute_Stool_Data(DICOM_Attribute_Get(&root, im_->DICOM_list, 0x0008, 0x0060, 0), text,
                                          sizeof text),
               "OT");
  EXPECT_TRUE(Has(sink, Flag_Error_Warning, "Unrecognized variable (NOT_A_NAME), line:14"));
  // The string registers are globals that outlive the record, so the text is dropped here and not
  // left for later tests.
  Rules_Text_Store(&Rules_String_Register[2], nullptr);
}

// USER and PATH registers are buffers that rules write into, while STRING registers are pointers
// that can be replaced. Assigning, swapping and deleting must respect that difference, and texts
// that are too long are cut at 255 characters.
TEST_F(Rules_Action, Fixed_Register_Buffers_Take_Bounded_Copies) {
  // The addresses are noted first so that the checks can tell writing into the buffer from
  // replacing the pointer.
  char* const user3 = Kest_User_Str[3];
  char* const path2 = Kest_Path_Str[2];
  // The 400 characters are built up in two assignments of 200, because a rule line longer than 255
  // characters would be split into two lines.
  const std::string long_a(200, 'a');
  const std::string long_b(200, 'b');
  ASSERT_EQ(Apply("if 1 {\n"
                  "  USER_3 = \"" + long_a + "\"\n"
                  "  USER_3 = USER_3 \"" + long_b + "\"\n"
                  "  PATH_2 = USER_3\n"
                  "  STRING_1 = \"short\"\n"
                  "  SWAP USER_3 STRING_1\n"
                  "}\n"),
            1);
  // The buffers keep their places; the texts are cut to fit them.
  EXPECT_EQ(Kest_User_Str[3], user3);
  EXPECT_EQ(Kest_Path_Str[2], path2);
  EXPECT_EQ(std::strlen(Kest_Path_Str[2]), 255u);
  // The swap moved the contents and not the pointers: the buffer now holds the short text at its
  // old address.
  EXPECT_STREQ(Kest_User_Str[3], "short");
  ASSERT_NE(Rules_String_Register[1], nullptr);
  // USER_3 had room for 255 of the 400 characters: the 200 a's and 255 - 200 = 55 b's. The swap
  // handed exactly that cut text to STRING_1.
  EXPECT_EQ(std::string(Rules_String_Register[1]), long_a + long_b.substr(0, 55));
  Kest_Rules_Cleanup(nullptr, 0);

  ASSERT_EQ(Apply("if 1 {\n  DELETE USER_3\n  DELETE PATH_2\n  DELETE STRING_1\n}\n"), 1);
  // DELETE empties a buffer register in place but sets a STRING register to null, so code reading
  // the two kinds has to expect different empty values.
  EXPECT_EQ(Kest_User_Str[3], user3);
  EXPECT_STREQ(Kest_User_Str[3], "");
  EXPECT_STREQ(Kest_Path_Str[2], "");
  EXPECT_EQ(Rules_String_Register[1], nullptr);
}

TEST_F(Rules_Action, Template_Assignment_Changes_The_Date_Template) {
  // A copy is taken, since the assignment replaces the text that the global points to; the copy is
  // stored back at the end because other tests format dates too.
  const std::string saved = Kest_Date_Template ? Kest_Date_Template : "";
  ASSERT_EQ(Apply("if 1\n  TEMPLATE_DATE = \"yyyy/mm/dd\"\n"), 1);
  EXPECT_STREQ(Kest_Date_Template, "yyyy/mm/dd");
  // Time_2_Str called with a null second argument follows the template just assigned, with no
  // further step in between.
  EXPECT_STREQ(Time_2_Str(&im_->g1.study_date, nullptr), "2001/03/02");
  Rules_Text_Store(&Kest_Date_Template, saved.c_str());
}

// DELETE has a different result for each kind: a text becomes null, a name is marked as not set,
// an attribute leaves the list and a number becomes 0. Faulty lines warn with their own number,
// and the rule still counts as applied.
TEST_F(Rules_Action, Delete_And_Swap) {
  testkit::Capture_Sink sink;
  // Given a value other than 0 so that its deletion can be seen.
  im_->g2.float_min = 3.0f;
  ASSERT_EQ(Apply("if 1 {\n"
                  "  DELETE MANUFACTURER\n"
                  "  DELETE PATIENT_NAME\n"
                  "  DELETE (0008,0060)\n"
                  "  DELETE FLOAT_MIN\n"
                  "  SWAP STUDY_DESCRIPTION SERIES_DESCRIPTION\n"
                  "  SWAP IMAGE_ROWS IMAGE_COLUMN\n"
                  "  SWAP MODALITY SCAN_TYPE\n"
                  "  DELETE NOWHERE\n"
                  "}\n"),
            1);
  EXPECT_EQ(im_->g4.manufacturer, nullptr);
  EXPECT_EQ(im_->g3.patient_name.set, 0);
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  EXPECT_EQ(DICOM_Attribute_Get(&root, im_->DICOM_list, 0x0008, 0x0060, 0), nullptr);
  EXPECT_EQ(im_->g2.float_min, 0.0f);
  EXPECT_STREQ(im_->g1.study_comment, "AXIAL");
  EXPECT_STREQ(im_->g1.series_comment, "HEAD ROUTINE");
  EXPECT_EQ(im_->res_x, 256);
  EXPECT_EQ(im_->res_y, 512);
  EXPECT_TRUE(Has(sink, Flag_Error_Warning, "Argument mismatch, line:8"));
  EXPECT_TRUE(Has(sink, Flag_Error_Warning, "Unable to locate rule variable:NOWHERE line:9"));
  EXPECT_TRUE(Has(sink, Flag_Error_Warning, "Syntax error in rule file, line:9"));
}

// Assigning a tag listed in DICOM_Delete_Tags is not refused. The user is told in three messages
// that the value will be lost, and the attribute list still receives it.
TEST_F(Rules_Action, Assigning_A_Recomputed_Tag_Warns_And_Still_Stores) {
  testkit::Capture_Sink sink;
  ASSERT_EQ(Apply("if 1\n  (0028,0010) = 99\n"), 1);
  EXPECT_TRUE(Has(sink, Flag_Error_Warning, "You are assigning a value to tag (0028,0010) at line:2"));
  EXPECT_TRUE(Has(sink, Flag_Error_Warning, "This tag will be recomputed by the program.  Your value will be lost."));
  EXPECT_TRUE(Has(sink, Flag_Error_Warning, "Use one of the other variables instead of the DICOM tag."));
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  char text[64];
  EXPECT_STREQ(DICOM_Attribute_Stool_Data(DICOM_Attribute_Get(&root, im_->DICOM_list, 0x0028, 0x0010, 0), text,
                                          sizeof text),
               "99");
}

// Covers how values are written into messages: a spacing gets four decimals, a flag word four
// hexadecimal digits, a modality its long name although conditions match it as "CT", and an
// unknown name becomes "(undefined)" without stopping the message.
TEST_F(Rules_Action, Messages_Texts_And_Levels) {
  testkit::Capture_Sink sink;
  // The audit flag is global, so it is kept here and put back straight after the rules have run.
  const uint8_t audit = Flag_Audit;
  Flag_Audit = 1;
  ASSERT_EQ(Apply("if 1 {\n"
                  "  REPORT \"n=\" IMAGE_NUM \" w=\" (PIXEL_SPACING_H) \" x=\" NOWHERE \" m=\" MODALITY\n"
                  "  WARNING \"rows \" (IMAGE_ROWS * 2) \" flag \" IMAGE_FLAG\n"
                  "  AUDIT \"date \" STUDY_DATE \" tag \" (0008,0060)\n"
                  "}\n"),
            1);
  Flag_Audit = audit;
  EXPECT_TRUE(Has(sink, Flag_Error_Report, "n=7 w=0.5000 x=(undefined) m=Computed Tomography"));
  // WARNING texts get an indented prefix, while the REPORT text above is logged as it stands.
  EXPECT_TRUE(Has(sink, Flag_Error_Warning, "    WARNING: rows 1024 flag 0x0000"));
  // The expected date is formatted with Time_2_Str, so the check holds whichever date template is
  // in force.
  EXPECT_TRUE(Has(sink, Level_Audit, "date " + std::string(Time_2_Str(&im_->g1.study_date, nullptr)) + " tag CT"));
}

// ERROR turns the result of Kest_Rules_Apply into -1 instead of a count. Even from a nested rule
// it ends the enclosing block as well: the second INT_3 assignment is not reached.
TEST_F(Rules_Action, Error_Rejects_Every_Header_Of_A_File) {
  Load("if IMAGE_NUM > 5 {\n"
       "  INT_3 = 1\n"
       "  if 1\n"
       "    ERROR \"refused \" IMAGE_NUM\n"
       "  INT_3 = 2\n"
       "}\n");
  // The register is global and may hold a value from an earlier test, so it is zeroed before the
  // check that it becomes 1.
  Rules_Int_Register[3] = 0;
  {
    testkit::Capture_Sink sink;
    Rule_Messages_Done = 0;  // first header of the file: the message shows
    EXPECT_EQ(Kest_Rules_Apply(nullptr, im_), -1);
    EXPECT_TRUE(Has(sink, Flag_Error_Warning, "    ERROR: refused 7"));
    EXPECT_EQ(Rules_Int_Register[3], 1);  // the actions before the ERROR stay, the ones after never ran
  }
  {
    testkit::Capture_Sink sink;
    Rule_Messages_Done = 1;  // later headers: silent, and still rejected
    EXPECT_EQ(Kest_Rules_Apply(nullptr, im_), -1);
    EXPECT_EQ(sink.messages().size(), 0u);
  }
  // With image number 2 the outer condition 2 > 5 fails, the ERROR is not reached, and the result
  // is a plain count of 0.
  im_->g1.image_num = 2;
  EXPECT_EQ(Kest_Rules_Apply(nullptr, im_), 0);
}

// Rules count at every depth. In the first block the outer rule, its first inner rule, the braced
// inner rule and the one inside that make 4; the last top-level rule makes 5. The two "if 0" rules
// add nothing.
TEST_F(Rules_Action, Apply_Counts_Nested_Rules_Whose_Condition_Held) {
  EXPECT_EQ(Apply("if 1 {\n  if 1\n    INT_0 = 1\n  if 0\n    INT_0 = 2\n  if 1 {\n    if 1\n      INT_0 = 3\n  }\n}\n"
                  "if 0\n  INT_0 = 4\nif 1\n  INT_0 = 5\n"),
            5);
  // Rules run in file order, so the last assignment decides the value.
  EXPECT_EQ(Rules_Int_Register[0], 5);
}

}  // namespace
