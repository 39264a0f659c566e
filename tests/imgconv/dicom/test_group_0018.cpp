// Group 0018: acquisition parameters, patient position, NM items, frame
// timing and ultrasound regions.
#include <cstring>

#include "imgconv/core/image_names.h"
#include "tests/imgconv/dicom/group_fixture.h"

namespace {

using Group_0018 = Group_Test;

// Large values are taken as gauss and divided by 10000, so 15000 becomes 1.5. Values up to at
// least 100 are kept as tesla.
TEST_F(Group_0018, FieldStrengthInGauss) {
  const std::pair<float, float> cases[] = {{15000, 1.5f}, {3, 3}, {100, 100}};
  for (const auto& [value, tesla] : cases) {
    Run(NEMA_Parse_0018, Floats(0x0018, 0x0087, {value}));
    EXPECT_FLOAT_EQ(R()->g4.mr.field_strength, tesla) << value;
  }
}

TEST_F(Group_0018, ScanningSequenceBits) {
  struct Case {
    const char* text;
    uint16_t bits;
    bool stored;
  } cases[] = {{"SCANOSCOPE", Image_Type_Scout, true}, {"SCAN", Image_Type_Axial, true},
               {"TOPO", Image_Type_Scout, true},      {"SE", 0, true},
               {"    ", 0, false}};
  for (const Case& c : cases) {
    // The record lives on from one Run to the next, so the bits of the previous case are cleared
    // first.
    R()->image_type = 0;
    DICOM_List* e = Text(0x0018, 0x0020, DICOM_VR_CS, c.text);
    Run(NEMA_Parse_0018, e);
    EXPECT_EQ(R()->image_type, c.bits) << c.text;
    // The blank text comes after four cases that store a string, and still the field must end up
    // null. The element counts as taken all the same.
    EXPECT_EQ(R()->g4.scanning_sequence != nullptr, c.stored) << c.text;
    EXPECT_TRUE(e->flag & DICOM_Flag_Taken) << c.text;
  }
  Run(NEMA_Parse_0018, Text(0x0018, 0x0020, DICOM_VR_CS, "SPECT STEP"));
  EXPECT_STREQ(R()->g4.nm.image_type_4, "EMISSION");
}

TEST_F(Group_0018, ContrastAgentAndRoute) {
  Run(NEMA_Parse_0018, Text(0x0018, 0x0010, DICOM_VR_LO, "NONE"));
  EXPECT_STREQ(R()->g4.contrast_str, "NONE");
  EXPECT_EQ(R()->g4.contrast_kind, 0);
  Run(NEMA_Parse_0018, Text(0x0018, 0x0010, DICOM_VR_LO, "Iodine"));
  EXPECT_EQ(R()->g4.contrast_kind, 1);
  // The route is parsed into the same record, so kind 3 is reached from the 1 that the agent left;
  // the order of these calls matters.
  Run(NEMA_Parse_0018, Text(0x0018, 0x1040, DICOM_VR_LO, "IV"));
  EXPECT_EQ(R()->g4.contrast_kind, 3);
}

// The trailing space is not trimmed before the comparison, so "CW " matches no direction and
// leaves 0, though the element is still marked as taken.
TEST_F(Group_0018, RotationDirectionIsComparedWhole) {
  DICOM_List* padded = Text(0x0018, 0x1140, DICOM_VR_CS, "CW ");
  Run(NEMA_Parse_0018, padded);
  EXPECT_EQ(R()->g4.rotation_dir, 0);
  EXPECT_TRUE(padded->flag & DICOM_Flag_Taken);
  Run(NEMA_Parse_0018, Text(0x0018, 0x1140, DICOM_VR_CS, "CC"));
  EXPECT_EQ(R()->g4.rotation_dir, 2);
}

TEST_F(Group_0018, PatientPositionTable) {
  struct Case {
    const char* text;
    uint8_t posture, entry;
  } cases[] = {{"HFS", 1, 0x10}, {"FFDL", 3, 0x20}, {"SUPINE", 1, 0x20}, {"hfs", 0, 0x33}};
  for (const Case& c : cases) {
    // For the text that must not match, the fields are preset to values that no other row expects,
    // so that a write by the parser would show. The comparison respects case: "hfs" is not "HFS".
    // SUPINE runs right after FFDL, whose entry is also 0x20; keep that in mind when reordering
    // rows.
    if (c.posture == 0) R()->g3.patient_posture = 0, R()->g3.patient_entry = 0x33;
    DICOM_List* e = Text(0x0018, 0x5100, DICOM_VR_CS, c.text);
    Run(NEMA_Parse_0018, e);
    EXPECT_EQ(R()->g3.patient_posture, c.posture) << c.text;
    EXPECT_EQ(R()->g3.patient_entry, c.entry) << c.text;
    EXPECT_TRUE(e->flag & DICOM_Flag_Taken) << c.text;
  }
}

TEST_F(Group_0018, ImagerSpacingAndSecondValueRules) {
  struct Case {
    std::vector<float> values;
    float second;
    uint16_t mark;
  } cases[] = {{{0.1f, 0.2f}, 0.2f, DICOM_Flag_Taken},
               {{0.1f}, 0.1f, DICOM_Flag_Unknown},
               {{0.1f, 0.0f}, 0.1f, DICOM_Flag_Unknown}};
  for (const Case& c : cases) {
    // A missing or zero second value is replaced by the first, and the element is then marked
    // Unknown instead of Taken. The masked comparison checks that exactly one of the two marks is
    // set.
    DICOM_List* e = Floats(0x0018, 0x1164, c.values);
    Run(NEMA_Parse_0018, e);
    EXPECT_FLOAT_EQ(R()->g4.cr.imager_spacing[0], 0.1f);
    EXPECT_FLOAT_EQ(R()->g4.cr.imager_spacing[1], c.second);
    EXPECT_EQ(e->flag & (DICOM_Flag_Taken | DICOM_Flag_Unknown), c.mark);
  }
  // Unlike the imager spacing, this element does not copy its first value into the missing second
  // one. The 9 planted here has to survive.
  R()->g4.cr.values[2] = 9;
  DICOM_List* e = Floats(0x0018, 0x24BC, {0.3f});
  Run(NEMA_Parse_0018, e);
  EXPECT_FLOAT_EQ(R()->g4.cr.values[1], 0.3f);
  EXPECT_FLOAT_EQ(R()->g4.cr.values[2], 9);  // left as it was
  EXPECT_TRUE(e->flag & DICOM_Flag_Unknown);
}

TEST_F(Group_0018, TableOfPlainValues) {
  Run(NEMA_Parse_0018, Floats(0x0018, 0x0050, {2.5f}));
  Run(NEMA_Parse_0018, Floats(0x0018, 0x1150, {1500}));
  Run(NEMA_Parse_0018, Ints(0x0018, 0x0083, DICOM_VR_IS, {2}));
  Run(NEMA_Parse_0018, Ints(0x0018, 0x1310, DICOM_VR_US, {0, 256, 192, 0}));
  Run(NEMA_Parse_0018, Text(0x0018, 0x1030, DICOM_VR_LO, " Head "));
  Run(NEMA_Parse_0018, Text(0x0018, 0x4000, DICOM_VR_LT, "note"));
  Run(NEMA_Parse_0018, Floats(0x0018, 0x1242, {250}));
  EXPECT_FLOAT_EQ(R()->g1.thick.z, 2.5f);
  // The exposure time comes in milliseconds and is kept in seconds, 1500 to 1.5. The frame
  // duration below is treated the same way, 250 to 0.25 in thick.w.
  EXPECT_FLOAT_EQ(R()->g4.scan_time, 1.5f);
  EXPECT_FLOAT_EQ(R()->g4.mr.nex, 2.0f);
  EXPECT_EQ(R()->g4.mr.matrix[1], 256u);
  EXPECT_STREQ(R()->g4.scan_protocol, "Head");
  EXPECT_STREQ(R()->g1.image_comment, "note");
  EXPECT_STREQ(R()->g3.comments[2], "note");
  // One comment element fills two fields, and each needs a string of its own, so that releasing
  // one does not leave the other dangling.
  EXPECT_NE(R()->g1.image_comment, R()->g3.comments[2]);
  EXPECT_FLOAT_EQ(R()->g1.thick.w, 0.25f);
}

TEST_F(Group_0018, NmTraverseBeyondTheRotationsWarns) {
  // The rotation count, 2, has to come before the sequence because it sets the room for table_pos.
  // The third item then has no place and causes the warning, while the first two are stored.
  Ints(0x0054, 0x0051, DICOM_VR_US, {2});
  Sequence(0x0054, 0x0052, 3, [&](int i) { Floats(0x0018, 0x1131, {10.0f * (i + 1)}); });
  Parse_All();
  ASSERT_NE(R()->g4.nm.table_pos, nullptr);
  EXPECT_FLOAT_EQ(R()->g4.nm.table_pos[1], 20.0f);
  // The literals are split after \x01 because a hex escape takes in every hex digit that follows;
  // the digits of 0018 would otherwise become part of it.
  EXPECT_TRUE(sink_.contains(Flag_Error_Warning,
                             "    \xF1\x05WARNING:\x02 (\x01" "0018\x02,\x01" "1131\x02) Mismatch with (0054,0051)"));
  EXPECT_FLOAT_EQ(R()->g4.table_pos, Kest_Unset);  // inside a sequence: the per-rotation array only
}

TEST_F(Group_0018, FrameDurationUnderPhasesAndRotationsStaysBounded) {
  Ints(0x0054, 0x0031, DICOM_VR_US, {1});
  Sequence(0x0054, 0x0032, 1, [&](int) { Floats(0x0018, 0x1242, {100}); });
  Ints(0x0054, 0x0051, DICOM_VR_US, {4});
  // Room for the single phase would not be enough for four rotations. The last item, 200 + 3, must
  // be found at index 3.
  Sequence(0x0054, 0x0052, 4, [&](int i) { Floats(0x0018, 0x1242, {200.0f + i}); });
  Parse_All();
  ASSERT_NE(R()->g4.nm.frame_duration, nullptr);
  EXPECT_EQ(R()->g4.nm.frame_duration[3], 203);
}

TEST_F(Group_0018, FrameTimeVectorAndDelay) {
  R()->g1.org = Vector_4(1, 2, 3, 0);
  Run(NEMA_Parse_0018, Floats(0x0018, 0x1065, {0, 33, 33, 34}));
  ASSERT_NE(R()->g1.org_vect, nullptr);
  // w holds the running sum of the frame times in seconds: 0 + 33 + 33 + 34 ms is 0.1. The
  // position is copied from org into the entries.
  EXPECT_FLOAT_EQ(R()->g1.org_vect[3].w, 0.1f);
  EXPECT_FLOAT_EQ(R()->g1.org_vect[3].x, 1.0f);
  Run(NEMA_Parse_0018, Floats(0x0018, 0x1063, {40}));
  EXPECT_FLOAT_EQ(R()->g1.frame_time, 40);
  EXPECT_FLOAT_EQ(R()->g1.dim.w, 0.04f);
  Run(NEMA_Parse_0018, Floats(0x0018, 0x1066, {10}));
  // The delay of 10 ms is added to the 40 ms frame time already in dim.w, so 1066 has to be parsed
  // after 1063.
  EXPECT_FLOAT_EQ(R()->g1.dim.w, 0.05f);
}

// One ultrasound region item.
struct Region {
  int units_x, units_y;
  float delta;
  int spatial_format = 1;
};

TEST_F(Group_0018, UltrasoundRegionsCalibrateOnce) {
  const Region regions[] = {{4, 4, 0.5f}, {3, 3, 0.02f}, {3, 3, 0.05f}};
  Sequence(0x0018, 0x6011, 3, [&](int i) {
    Ints(0x0018, 0x6012, DICOM_VR_US, {regions[i].spatial_format});
    Ints(0x0018, 0x6014, DICOM_VR_US, {1});
    Ints(0x0018, 0x6018, DICOM_VR_UL, {10});
    Ints(0x0018, 0x601A, DICOM_VR_UL, {20});
    Ints(0x0018, 0x6020, DICOM_VR_SL, {5});
    Ints(0x0018, 0x6022, DICOM_VR_SL, {0});
    Ints(0x0018, 0x6024, DICOM_VR_US, {regions[i].units_x});
    Ints(0x0018, 0x6026, DICOM_VR_US, {regions[i].units_y});
    Floats(0x0018, 0x6028, {1.0f});
    Floats(0x0018, 0x602A, {0.0f});
    Floats(0x0018, 0x602C, {regions[i].delta});
    Floats(0x0018, 0x602E, {regions[i].delta});
  });
  Parse_All();
  ASSERT_EQ(R()->g4.us.nb_region, 3);
  EXPECT_EQ(R()->g4.us.region[2].region_min_y, 20);
  // Unit code 4 is seconds, so the first region gives no length. The second is in centimetres,
  // 0.02 cm or 0.2 mm per pixel, and the third must not replace it.
  EXPECT_FLOAT_EQ(R()->g1.thick.x, 0.2f);
  EXPECT_FLOAT_EQ(R()->g1.thick.y, 0.2f);
  // The reference pixel lies at 10 + 5 = 15 across and 20 + 0 = 20 down. It stands for 1 cm, or 10
  // mm, in x and 0 in y, so the image origin is 15 and 20 pixels before that, at 7 and -4 mm.
  EXPECT_FLOAT_EQ(R()->g1.org.x, 10.0f - 15 * 0.2f);
  EXPECT_FLOAT_EQ(R()->g1.org.y, -20 * 0.2f);
  EXPECT_TRUE(R()->flags & 0x1);
  EXPECT_FALSE(DICOM_Attribute_Get(&build_, nodes_, 0x0018, 0x602E, 1)->flag & DICOM_Flag_Taken);
}

}  // namespace
