// Groups 0008, 0010 and 0020: identification, patient and relationship
// attributes, run on attributes built in memory.
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "tests/imgconv/dicom/group_fixture.h"

namespace {

// Feeds attributes to the group parsers and reads the outcome from the image record, the flag of
// the attribute and the captured messages. Most tests build a node with Text, Ints or Floats and
// pass it to Run with a parser; nested data is built with Sequence and then walked by Parse_All or
// NEMA_Parse_Items. The record lasts from one Run to the next within a test, so earlier values are
// part of what later checks rest on. The helper here packs two letters with the first in the high
// byte, so 'C', 'T' gives 0x4354.
constexpr uint16_t Code(char a, char b) { return static_cast<uint16_t>((a << 8) | b); }

// An unlisted UID and a null pointer both give 0, so 0 has to be read as "no modality known" and
// not as an error of its own.
TEST(Sop_Class, TableAndUnknownUids) {
  EXPECT_EQ(NEMA_SOP_Class_Modality("1.2.840.10008.5.1.4.1.1.2"), Code('C', 'T'));
  EXPECT_EQ(NEMA_SOP_Class_Modality("1.2.840.10008.5.1.4.1.1.4.1"), Code('M', 'R'));
  EXPECT_EQ(NEMA_SOP_Class_Modality("1.2.840.10008.5.1.4.1.1.6.2"), Code('U', 'S'));
  EXPECT_EQ(NEMA_SOP_Class_Modality("1.2.840.10008.5.1.4.1.1.77.1.5.1"), Code('O', 'P'));
  EXPECT_EQ(NEMA_SOP_Class_Modality("1.2.840.10008.5.1.4.1.1.128"), Code('P', 'T'));
  EXPECT_EQ(NEMA_SOP_Class_Modality("1.2.840.10008.5.1.4.1.1.2.2"), 0);  // whole-UID match only
  EXPECT_EQ(NEMA_SOP_Class_Modality(nullptr), 0);
}

// Codes 1 and 2 look at x, 3 and 4 at y, 5 and 6 at z. The odd code of a pair is contradicted by a
// positive component, the even one by a negative; a zero component contradicts nothing, and code 7
// belongs to no axis.
TEST(Orientation_Check, EachLetterAgainstItsAxis) {
  struct Case {
    int code;
    Vector_4 v;
    bool contradiction;
    uint32_t bit;
  } cases[] = {
      {1, {1, 0, 0}, true, 0x100},  {2, {-1, 0, 0}, true, 0x100}, {2, {1, 0, 0}, false, 0},
      {3, {0, 1, 0}, true, 0x200},  {4, {0, -1, 0}, true, 0x200}, {5, {0, 0, 1}, true, 0x400},
      {6, {0, 0, -1}, true, 0x400}, {6, {0, 0, 0}, false, 0},     {7, {1, 1, 1}, false, 0},
  };
  for (const Case& c : cases) {
    // A zeroed record per case, because the check leaves its bit in flags and the next case
    // compares the whole word.
    Kest_Image r{};
    EXPECT_EQ(NEMA_Orientation_Check(&r, c.code, c.v), c.contradiction) << c.code;
    EXPECT_EQ(r.flags, c.bit) << c.code;
  }
}

using Group_0008 = Group_Test;

// The third and fourth values are also kept on their own, and the words AXIAL and LOCALIZER set
// bits in image_type.
TEST_F(Group_0008, ImageTypeJoinsValuesAndSetsAxialOrScout) {
  DICOM_List* e = Text(0x0008, 0x0008, DICOM_VR_CS, "ORIGINAL\\PRIMARY\\AXIAL\\LOCALIZER");
  Run(NEMA_Parse_0008, e);
  EXPECT_STREQ(R()->DICOM_type, "ORIGINAL\\PRIMARY\\AXIAL\\LOCALIZER");
  EXPECT_STREQ(R()->g4.nm.image_type_3, "AXIAL");
  EXPECT_STREQ(R()->g4.nm.image_type_4, "LOCALIZER");
  EXPECT_EQ(R()->image_type, Image_Type_Axial);  // LOCALIZER not tested once AXIAL is there
  EXPECT_TRUE(e->flag & DICOM_Flag_Taken);
  // Same record as before: the Axial bit is still there, and this value, which has no AXIAL, adds
  // Scout to it instead of replacing it.
  Run(NEMA_Parse_0008, Text(0x0008, 0x0008, DICOM_VR_CS, "DERIVED\\SECONDARY\\LOCALIZER"));
  EXPECT_EQ(R()->image_type, Image_Type_Axial | Image_Type_Scout);
}

// The joined text is 200 + 1 + 200 = 401 characters. Cut at 255 it keeps the 200 A's, the
// separator and 54 B's.
TEST_F(Group_0008, LongImageTypeIsCutAt255Characters) {
  const std::string value = std::string(200, 'A') + "\\" + std::string(200, 'B');
  Run(NEMA_Parse_0008, Text(0x0008, 0x0008, DICOM_VR_CS, value.c_str()));
  ASSERT_NE(R()->DICOM_type, nullptr);
  EXPECT_EQ(std::strlen(R()->DICOM_type), 255u);
  EXPECT_EQ(std::string(R()->DICOM_type).substr(0, 201), value.substr(0, 201));
}

// The joined values are the whole text cut at 255 characters, wherever the
// cut falls: inside a value, on a separator, at a value's end, just after.
TEST_F(Group_0008, ImageTypeCutFallsAnywhere) {
  // Value lengths, joined with one separator between neighbours. {255, 3} puts the cut on the
  // separator, {254, 3} just after it (254 + 1), {253, 1, 2} at the end of the second value (253 +
  // 1 + 1), and {256} inside a value. {10, 20, 30} makes 62 characters and is not cut.
  const std::vector<std::vector<int>> cases = {
      {254}, {255}, {256}, {254, 3}, {255, 3}, {253, 1, 2}, {100, 153, 5}, {100, 154, 5}, {127, 127, 1},
      {10, 20, 30}};
  for (const std::vector<int>& sizes : cases) {
    std::string value;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      if (i) value += "\\";
      // A different letter per value, so text taken from the wrong value shows in the comparison.
      value += std::string(static_cast<std::size_t>(sizes[i]), static_cast<char>('A' + i));
    }
    SCOPED_TRACE(value.size());
    Run(NEMA_Parse_0008, Text(0x0008, 0x0008, DICOM_VR_CS, value.c_str()));
    ASSERT_NE(R()->DICOM_type, nullptr);
    // substr stops at the end of the string, so the values shorter than 255 are compared whole.
    EXPECT_EQ(std::string(R()->DICOM_type), value.substr(0, 255));
  }
}

TEST_F(Group_0008, SopClassDecidesBeforeModalityAndOverrideWins) {
  Run(NEMA_Parse_0008, Text(0x0008, 0x0016, DICOM_VR_UI, "1.2.840.10008.5.1.4.1.1.2"));
  Run(NEMA_Parse_0008, Text(0x0008, 0x0060, DICOM_VR_CS, "MR"));
  EXPECT_EQ(R()->modality, Code('C', 'T'));

  // Cleared so that the CT found above cannot decide this part. The unknown UID leaves the
  // modality open, and MR is then accepted.
  R()->modality = 0;
  Run(NEMA_Parse_0008, Text(0x0008, 0x0016, DICOM_VR_UI, "1.2.3.4"));
  Run(NEMA_Parse_0008, Text(0x0008, 0x0060, DICOM_VR_CS, "MR"));
  EXPECT_EQ(R()->modality, Code('M', 'R'));

  // This override lives outside the record and beats even a UID that the table knows as CT.
  DICOM_Modality = Code('N', 'M');
  Run(NEMA_Parse_0008, Text(0x0008, 0x0016, DICOM_VR_UI, "1.2.840.10008.5.1.4.1.1.2"));
  // Put back to 0 before the check, since the variable outlives this test and could impose NM on
  // others.
  DICOM_Modality = 0;
  EXPECT_EQ(R()->modality, Code('N', 'M'));
}

TEST_F(Group_0008, TextsNamesDatesAndVendorVariant) {
  Run(NEMA_Parse_0008, Text(0x0008, 0x0070, DICOM_VR_LO, "GE MEDICAL SYSTEMS"));
  EXPECT_STREQ(R()->g4.manufacturer, "GE MEDICAL SYSTEMS");
  // The vendor variant sits in bits 4 to 7; the mask keeps the low four bits out of the
  // comparison.
  EXPECT_EQ(R()->NEMA_transfert & 0xF0, 0x10);
  Run(NEMA_Parse_0008, Text(0x0008, 0x0010, DICOM_VR_SH, "ACRNEMA_LIBIDO_1"));
  EXPECT_EQ(R()->NEMA_transfert & 0xF0, 0x50);
  // Outer blanks are trimmed, the inner one stays, and the text is stored in two places of the
  // record.
  Run(NEMA_Parse_0008, Text(0x0008, 0x1030, DICOM_VR_LO, "  Brain study "));
  EXPECT_STREQ(R()->g1.study_comment, "Brain study");
  EXPECT_STREQ(R()->g3.comments[0], "Brain study");
  // Four blanks trim to nothing. The field then stays null, not an empty string, yet the attribute
  // counts as taken.
  DICOM_List* blank = Text(0x0008, 0x1010, DICOM_VR_SH, "    ");
  Run(NEMA_Parse_0008, blank);
  EXPECT_EQ(R()->g4.station, nullptr);
  EXPECT_TRUE(blank->flag & DICOM_Flag_Taken);
  Run(NEMA_Parse_0008, Text(0x0008, 0x0090, DICOM_VR_PN, "Doe^John"));
  ASSERT_NE(R()->g3.referring_physician_name.family, nullptr);
  EXPECT_STREQ(R()->g3.referring_physician_name.family, "Doe");
  Run(NEMA_Parse_0008, Text(0x0008, 0x0020, DICOM_VR_DA, "20040826"));
  EXPECT_EQ(Get_Kest_Date(&R()->g1.study_date), 20040826);
  Run(NEMA_Parse_0008, Text(0x0008, 0x0064, DICOM_VR_CS, "WSD"));
  EXPECT_EQ(R()->g4.sc.conversion, 4);
  Run(NEMA_Parse_0008, Text(0x0008, 0x9205, DICOM_VR_CS, "MONOCHROME"));
  EXPECT_EQ(R()->g2.pixel_presentation, 1);
}

// The 30 images start out as time points. STATIC moves them to slices, with detectors numbered 1
// to 30; the lower-case input is stored in capitals.
TEST_F(Group_0008, StaticAndDynamicNmLayouts) {
  R()->res_z = 1;
  R()->res_t = 30;
  Run(NEMA_Parse_0008, Text(0x0008, 0x0041, DICOM_VR_LO, "static"));
  EXPECT_EQ(R()->res_z, 30);
  EXPECT_EQ(R()->res_t, 1);
  EXPECT_STREQ(R()->g4.nm.image_type_3, "STATIC");
  ASSERT_NE(R()->g4.nm.detector_vector, nullptr);
  EXPECT_EQ(R()->g4.nm.detector_vector[0], 1);
  EXPECT_EQ(R()->g4.nm.detector_vector[29], 30);
  EXPECT_EQ(R()->g4.nm.nb_energy_windows, 1);
  EXPECT_EQ(R()->g4.nm.nb_detectors, 30);

  // Starts from the 30 × 1 layout left by the static part, so the images have to move back to
  // time. The trailing blank must not prevent the match.
  Run(NEMA_Parse_0008, Text(0x0008, 0x0041, DICOM_VR_LO, "DYNAMIC "));
  EXPECT_EQ(R()->res_z, 1);
  EXPECT_EQ(R()->res_t, 30);
  EXPECT_STREQ(R()->g4.nm.image_type_3, "DYNAMIC");
  EXPECT_EQ(R()->g4.nm.time_slice_vector[29], 30);
  // All 30 images belong to one phase, so the last entry is still 1 while the time slice has
  // counted up to 30.
  EXPECT_EQ(R()->g4.nm.phase_vector[29], 1);
  EXPECT_EQ(R()->g4.nm.nb_phases, 1);
  EXPECT_EQ(R()->g4.nm.nb_time_slices, 30);
}

// The same code value means something only through the sequence around it: alone it changes
// nothing, inside (0054,0410) one item sets the posture and the other the entry.
TEST_F(Group_0008, CodeValueInsideASequenceOnly) {
  Run(NEMA_Parse_0008, Text(0x0008, 0x0100, DICOM_VR_SH, "F-10340"));
  EXPECT_EQ(R()->g3.patient_posture, 0);  // outside any sequence
  Sequence(0x0054, 0x0410, 2, [&](int i) {
    Text(0x0008, 0x0100, DICOM_VR_SH, i == 0 ? "F-10340" : "G-5190");
  });
  // (0054,0410) is not walked by group 0054; walk it here as a sequence parser would.
  DICOM_Root walk;
  // The walk keeps its own sequence state, apart from the one used for building, and it has to be
  // reset before use.
  DICOM_Attribute_Sequence_Reset(nullptr, &walk);
  // The walk answers the record list, which replaces the old pointer; it is tested for null before
  // R() reads from it.
  list_ = NEMA_Parse_Items(nullptr, &walk, DICOM_Attribute_Get(&build_, nodes_, 0x0054, 0x0410, 0), list_);
  ASSERT_NE(list_, nullptr);
  EXPECT_EQ(R()->g3.patient_posture, 1);
  EXPECT_EQ(R()->g3.patient_entry, 0x10);
}

using Group_0010 = Group_Test;

// An age text of three digits and a unit letter, the three fields expected from it, and the mark
// expected on the attribute.
struct Age_Case {
  const char* text;
  int years, months, days;
  uint16_t mark;
};

// Weeks have no field of their own and become days: 003W gives 3 × 7 = 21. An age of zero is
// marked Unknown, whereas an unrecognised unit is marked Taken although no field is filled.
TEST_F(Group_0010, PatientAgeUnits) {
  const Age_Case cases[] = {
      {"045Y", 45, 0, 0, DICOM_Flag_Taken}, {"003W", 0, 0, 21, DICOM_Flag_Taken},
      {"006M", 0, 6, 0, DICOM_Flag_Taken},  {"012D", 0, 0, 12, DICOM_Flag_Taken},
      {"000Y", 0, 0, 0, DICOM_Flag_Unknown}, {"045X", 0, 0, 0, DICOM_Flag_Taken},
  };
  for (const Age_Case& c : cases) {
    // The record is shared by the cases; without this the 45 years of the first would still be
    // there when 003W expects 0.
    R()->g3.patient_age_years = R()->g3.patient_age_months = R()->g3.patient_age_days = 0;
    DICOM_List* e = Text(0x0010, 0x1010, DICOM_VR_AS, c.text);
    Run(NEMA_Parse_0010, e);
    EXPECT_EQ(R()->g3.patient_age_years, c.years) << c.text;
    EXPECT_EQ(R()->g3.patient_age_months, c.months) << c.text;
    EXPECT_EQ(R()->g3.patient_age_days, c.days) << c.text;
    EXPECT_EQ(e->flag & (DICOM_Flag_Taken | DICOM_Flag_Unknown), c.mark) << c.text;
  }
}

TEST_F(Group_0010, PatientNameIdSexAndRawNameOfOldFormats) {
  DICOM_List* name = Text(0x0010, 0x0010, DICOM_VR_PN, "Smith^Anna");
  Run(NEMA_Parse_0010, name);
  EXPECT_STREQ(R()->g3.patient_name.given, "Anna");
  // The name is stored and the attribute is marked Unknown all the same.
  EXPECT_TRUE(name->flag & DICOM_Flag_Unknown);
  Run(NEMA_Parse_0010, Text(0x0010, 0x0040, DICOM_VR_CS, "F"));
  EXPECT_EQ(R()->g3.patient_sex, 'F');
  Run(NEMA_Parse_0010, Text(0x0010, 0x0020, DICOM_VR_LO, " ID-7 "));
  EXPECT_STREQ(R()->g3.patient_ID, "ID-7");
  // Set before the parse, since the format is what this part varies: the name now has a comma, and
  // the family part ends there.
  R()->format = Image_Format_Id::Spi;
  Run(NEMA_Parse_0010, Text(0x0010, 0x0010, DICOM_VR_PN, "Jones, Tom"));
  EXPECT_STREQ(R()->g3.patient_name.family, "Jones");
}

using Group_0020 = Group_Test;

TEST_F(Group_0020, PatientOrientationCodes) {
  DICOM_List* e = Text(0x0020, 0x0020, DICOM_VR_CS, "LP\\FH");
  Run(NEMA_Parse_0020, e);
  // One letter per four bits, the first in the low ones: L is 2 and P is 4, giving 0x42. F is 5
  // and H is 6, giving 0x65.
  EXPECT_EQ(R()->g1.orient_row, 0x42);
  EXPECT_EQ(R()->g1.orient_col, 0x65);
  EXPECT_TRUE(R()->flags & 0x1);
  EXPECT_TRUE(e->flag & DICOM_Flag_Unknown);
  // Row and column are both needed, so a single value draws a warning.
  DICOM_List* one = Text(0x0020, 0x0020, DICOM_VR_CS, "L");
  Run(NEMA_Parse_0020, one);
  EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "Invalid Patient Orientation"));
  EXPECT_TRUE(one->flag & DICOM_Flag_Unknown);
}

// R is code 1 and is contradicted by the row vector's x of +1, hence bit 0x100. P is code 4 and
// agrees with the column's y of +1, so the vertical bit is not involved.
TEST_F(Group_0020, RetiredOrientationContradictionAndLaterClear) {
  Run(NEMA_Parse_0020, Text(0x0020, 0x0020, DICOM_VR_CS, "R\\P"));
  Run(NEMA_Parse_0020, Floats(0x0020, 0x0035, {1, 0, 0, 0, 1, 0}));
  EXPECT_TRUE(R()->flags & 0x100);
  EXPECT_TRUE(sink_.contains(Flag_Error_Report, "Image Horizontal Direction"));
  EXPECT_TRUE(sink_.contains(Flag_Error_Report, "Contradiction between tags (0020,0020) and (0020,0035)."));
  EXPECT_EQ(R()->flags & 0x3, 0x3u);
  // The vectors are the same as those just reported, but coming from (0020,0037) they clear the
  // contradiction bits.
  Run(NEMA_Parse_0020, Floats(0x0020, 0x0037, {1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(R()->flags & 0x700, 0u);
  EXPECT_FLOAT_EQ(R()->g1.orient_v.y, 1.0f);
}

TEST_F(Group_0020, PositionsNumbersAndOldInstanceNumbers) {
  // Set by hand so that the clearing by a complete position can be seen.
  R()->flags |= 0xF0;
  Run(NEMA_Parse_0020, Floats(0x0020, 0x0032, {-10.5f, 20, 30}));
  EXPECT_FLOAT_EQ(R()->g1.org.x, -10.5f);
  EXPECT_EQ(R()->flags & 0xF0, 0u);
  // One value is no position; it is kept as the table position, with a warning and both bits of
  // 0x180 on the attribute.
  DICOM_List* one = Floats(0x0020, 0x0032, {42});
  Run(NEMA_Parse_0020, one);
  EXPECT_FLOAT_EQ(R()->g4.table_pos, 42);
  EXPECT_EQ(one->flag & 0x180, 0x180);
  EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "Invalid image position"));
  Run(NEMA_Parse_0020, Text(0x0020, 0x0010, DICOM_VR_SH, "1234"));
  EXPECT_EQ(R()->g1.study_num, 1234);
  Run(NEMA_Parse_0020, Ints(0x0020, 0x0013, DICOM_VR_IS, {17}));
  EXPECT_EQ(R()->g1.image_num, 17);
  // Chosen before the parse, because this format lets the number contain characters that are not
  // digits.
  R()->format = Image_Format_Id::Nema_1;
  Run(NEMA_Parse_0020, Text(0x0020, 0x0013, DICOM_VR_SH, "1B:2"));
  EXPECT_EQ(R()->g1.image_num, 112);  // 1, B counts 1, ':' passed over, 2
}

// Three shared items give origins at z = 0, 2.5 and 5. The slice count has to grow together with
// the list.
TEST_F(Group_0020, SharedPlanePositionsGrowTheOriginList) {
  Sequence(0x5200, 0x9229, 3, [&](int i) {
    Sequence(0x0020, 0x9113, 1, [&](int) { Floats(0x0020, 0x0032, {0, 0, 2.5f * i}); });
  });
  Parse_All();
  EXPECT_EQ(R()->res_z, 3);
  ASSERT_NE(R()->g1.org_vect, nullptr);
  EXPECT_FLOAT_EQ(R()->g1.org_vect[2].z, 5.0f);
  // The copy trusts res_z × res_t entries.
  const Record copy = Copy_First();
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->g1.org_vect[2].z, 5.0f);
}

TEST_F(Group_0020, DimensionIndexPointersAndValues) {
  Sequence(0x0020, 0x9222, 2, [&](int i) {
    // A pointer is a group and element pair, packed with the group in the high 16 bits: 0x0020 and
    // 0x9057 give 0x00209057.
    Ints(0x0020, 0x9165, DICOM_VR_AT, {0x0020, i == 0 ? 0x9056 : 0x9057});
  });
  Parse_All();
  ASSERT_EQ(R()->g1.nb_dimension_index, 2u);
  EXPECT_EQ(R()->g1.dimension_index_pt[1], 0x00209057u);
  // Three values against two pointers: the attribute is refused whole, leaving the array null and
  // the Taken mark unset.
  DICOM_List* wrong = Ints(0x0020, 0x9157, DICOM_VR_UL, {1, 2, 3});
  Run(NEMA_Parse_0020, wrong);
  EXPECT_EQ(R()->g1.dimension_index_val, nullptr);
  EXPECT_FALSE(wrong->flag & DICOM_Flag_Taken);
  Run(NEMA_Parse_0020, Ints(0x0020, 0x9157, DICOM_VR_UL, {4, 7}));
  ASSERT_NE(R()->g1.dimension_index_val, nullptr);
  EXPECT_EQ(R()->g1.dimension_index_val[1], 7);
}

}  // namespace
