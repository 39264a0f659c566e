// The Toshiba NM private group: frame ranges per phase, gated interval or
// rotation turned into the per-frame NM vectors, angular steps, and raw CT
// data files refused.
#include <cstring>

#include <gtest/gtest.h>

#include "imgconv/dicom/nema_private_toshiba.h"
#include "tests/imgconv/dicom/private_nodes.h"

namespace {

// Turns Toshiba frame ranges into the per-frame NM vectors and checks them through single
// elements. The parser picks the kind of acquisition from the scanning sequence name and sizes the
// vectors by the frame count, so Sequence_Name and Frames come before the ranges. Times and
// angular steps follow the ranges, because they are applied to the phases or rotations already
// found. Range texts are lists split by a backslash, written double in C++.
class Toshiba_NM : public Private_Node_Test {
 protected:
  void Sequence_Name(const char* text) { R()->g4.scanning_sequence = strdup(text); }
  DICOM_List* Run_Text(uint16_t element, const char* text) {
    DICOM_List* e = Text(0x6B01, element, DICOM_VR_LO, text);
    // EXPECT is used because this helper returns a value; an ASSERT would need a void function.
    EXPECT_EQ(Run(Private_Parse_TOSHIBA_MEC_1, e), list_);
    return e;
  }
  void Frames(int n) {
    DICOM_List* e = Ints(0x6B01, 0x1001, DICOM_VR_SL, {n});
    ASSERT_EQ(Run(Private_Parse_TOSHIBA_MEC_1, e), list_);
  }
};

// Frame 15 lies in the second range (11-30) at its fifth place; a trailing
// empty text and a range running past the frames change nothing.
TEST_F(Toshiba_NM, DynamicRangesGivePhasesAndTimeSlices) {
  // Both texts go to the same record, so the second round also shows that ranges parsed again
  // replace the earlier phases.
  for (const char* ranges : {"1-10\\11-30", "1-10\\11-30\\"}) {
    SCOPED_TRACE(ranges);
    Frames(30);
    DICOM_List* e = Run_Text(0x1011, ranges);
    const auto& nm = R()->g4.nm;
    EXPECT_STREQ(nm.image_type_3, "DYNAMIC");
    EXPECT_STREQ(nm.image_type_4, "EMISSION");
    ASSERT_EQ(nm.nb_phases, 2);
    EXPECT_EQ(nm.nb_frame_in_phases[0], 10);
    EXPECT_EQ(nm.nb_frame_in_phases[1], 20);
    EXPECT_EQ(nm.nb_time_slices, 30);
    ASSERT_NE(nm.phase_vector, nullptr);
    EXPECT_EQ(nm.phase_vector[14], 2);
    EXPECT_EQ(nm.time_slice_vector[14], 5);
    EXPECT_EQ(nm.phase_vector[9], 1);
    EXPECT_EQ(nm.time_slice_vector[29], 20);
    EXPECT_NE(e->flag & DICOM_Flag_Taken, 0);
    EXPECT_NE(Copy_First(), nullptr);
  }
  // One range now covers everything, so frame 30 is number 30 of its phase, where it was number 20
  // before.
  Run_Text(0x1011, "1-100000");
  EXPECT_EQ(R()->g4.nm.time_slice_vector[29], 30) << "the walk stops at the record's frames";
}

TEST_F(Toshiba_NM, GatedRangesGiveIntervalsAndSlots) {
  Sequence_Name("EQULIB");
  Frames(16);
  Run_Text(0x1011, "1-8\\9-16");
  Run_Text(0x1012, "40.5");
  const auto& nm = R()->g4.nm;
  EXPECT_STREQ(nm.image_type_3, "GATED");
  EXPECT_EQ(nm.nb_RR_intervals, 2);
  EXPECT_EQ(nm.nb_time_slots, 16);
  EXPECT_EQ(nm.RR_interval_vector[9], 2);
  // Frame 10 is the second frame of the range 9-16, so its interval and its slot are both 2.
  EXPECT_EQ(nm.time_slot_vector[9], 2);
  EXPECT_FLOAT_EQ(R()->g1.frame_time, 40.5f);
  ASSERT_NE(nm.time_slot_time, nullptr);
  // The single time of 40.5 is repeated for the frames up to the last one.
  EXPECT_FLOAT_EQ(nm.time_slot_time[15], 40.5f);
  EXPECT_NE(Copy_First(), nullptr);
}

TEST_F(Toshiba_NM, OneFullRotationStartsAtZero) {
  Sequence_Name("SPECT");
  Frames(64);
  Run_Text(0x1013, "1-64");
  // 64 views of 5.625 degrees make 64 * 5.625 = 360, a full turn.
  DICOM_List* steps = Run_Text(0x1014, "5.625");
  const auto& nm = R()->g4.nm;
  EXPECT_STREQ(nm.image_type_3, "TOMO");
  ASSERT_EQ(nm.nb_rotations, 1);
  EXPECT_EQ(nm.nb_frame_in_rotation[0], 64);
  EXPECT_EQ(nm.angular_view_vector[63], 64);
  EXPECT_FLOAT_EQ(nm.scan_arc[0], 360.0f);
  ASSERT_NE(nm.start_angle, nullptr);
  EXPECT_FLOAT_EQ(nm.start_angle[0], 0.0f);
  EXPECT_EQ(nm.arc_kind, 2);
  EXPECT_NE(steps->flag & DICOM_Flag_Taken, 0);
  EXPECT_NE(Copy_First(), nullptr);
}

TEST_F(Toshiba_NM, GatedRotationIsGatedTomo) {
  Sequence_Name("SPECT ECG");
  Frames(32);
  // With a gated sequence the ranges are time slots of one rotation, not rotations of their own.
  // Frame 21 is view 21 - 16 = 5 of slot 2, and the phase vector stays unset.
  Run_Text(0x1013, "1-16\\17-32");
  const auto& nm = R()->g4.nm;
  EXPECT_STREQ(nm.image_type_3, "GATED TOMO");
  EXPECT_EQ(nm.nb_rotations, 1);
  EXPECT_EQ(nm.nb_time_slots, 2);
  EXPECT_EQ(nm.time_slot_vector[20], 2);
  EXPECT_EQ(nm.angular_view_vector[20], 5);
  EXPECT_EQ(nm.phase_vector, nullptr);
}

TEST_F(Toshiba_NM, TooFewAngularStepsWarn) {
  Sequence_Name("SPECT");
  Frames(64);
  Run_Text(0x1013, "1-32\\33-64");
  // Two rotations but one step, since the empty text after the backslash does not count. The
  // parser warns, sets no start angle and leaves the element unmarked.
  DICOM_List* steps = Run_Text(0x1014, "5.625\\");
  EXPECT_TRUE(sink_.contains(Level_Warning, "tag(6b01,1014) mismatched with the number of rotations in this file!"));
  EXPECT_EQ(R()->g4.nm.start_angle, nullptr);
  EXPECT_EQ(steps->flag & DICOM_Flag_Taken, 0);
}

TEST_F(Toshiba_NM, RawCTDataIsRefusedKeepingItsColumns) {
  R()->res_x = 512;
  DICOM_List* e = Text(0x7FF1, 0x1004, DICOM_VR_LO, "RAW");
  // The refusal is an error message and a comment in the record, not a null result: the list is
  // returned and the columns stay at 512.
  ASSERT_EQ(Run(Private_Parse_TOSHIBA_MEC_1, e), list_);
  EXPECT_TRUE(sink_.contains(Level_Error, "This is not an image!  This file contains the raw CT data."));
  EXPECT_EQ(R()->res_x, 512);
  EXPECT_STREQ(R()->g1.series_comment, "RAW DATA (not an image)");
  EXPECT_NE(e->flag & DICOM_Flag_Taken, 0);
}

}  // namespace
