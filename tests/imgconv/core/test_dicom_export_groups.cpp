// Group writers of the DICOM export, each case run through a small module
// table of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dicom_export_fixture.h"
#include "imgconv/core/convert_config.h"
#include "imgconv/core/image_names.h"

// Named, so that the using directive stays in this file when the
// folder's tests are compiled together.
namespace dicom_export_groups_tests {

using namespace export_test;

// Each test gets a fresh fixture, so captured messages and the temporary folder do not carry over
// from one test to the next. Within one test they do: the sink keeps the messages of every export
// made there, which lets a loop be checked once after it ends.
class Dicom_Groups : public ::testing::Test {
 protected:
  void SetUp() override { Setup_Tables(); }
  // Each line of a table names a tag, its VR and its type. Types matter to the tests below: an
  // optional type 3 attribute may be left out where type 1 forces a value to be written.
  int Export(Kest_Image* r, const std::string& table) { return Export_With(dir, r, table); }
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
};

// The value of (g, e) in item `i` of the top-level sequence (sg, se).
std::string Item_Text(const Kest_Image* r, uint16_t sg, uint16_t se, uint32_t i, uint16_t g, uint16_t e) {
  const DICOM_List* sq = Find(r, sg, se);
  if (sq == nullptr || i >= sq->nb_items) return "<no item>";
  return Text(DICOM_Attribute_Get(nullptr, sq->items[i], g, e, 1));
}

// The unit follows from the field that is filled and, for days, from divisibility: 14 days are two
// whole weeks and become 002W, while 10 days are not whole weeks and stay 010D. With all three
// fields zero there is no age to write, and the optional attribute has no text.
TEST_F(Dicom_Groups, PatientAgeUnits) {
  struct Case { int16_t years, months, days; const char* age; } cases[] = {
      {0, 0, 14, "002W"}, {0, 0, 10, "010D"}, {0, 5, 0, "005M"}, {61, 0, 0, "061Y"}, {0, 0, 0, "<none>"}};
  for (const Case& k : cases) {
    Record r = Make(0x4354, 2, 2);
    r->g3.patient_age_years = k.years, r->g3.patient_age_months = k.months, r->g3.patient_age_days = k.days;
    ASSERT_EQ(Export(r.get(), "0010,1010 AS 3\n"), 1);
    EXPECT_EQ(Text(r.get(), 0x0010, 0x1010), k.age);
  }
}

// Entry 16 gives HF and 32 gives FF; postures 1, 2 and 3 give S, P and DL. A record holding zeros
// falls back to the two settings, which use the same codes, so 1 and 16 give HFS. The NM row has a
// valid pair, yet no text is expected for that modality.
TEST_F(Dicom_Groups, PatientPositionFromRecordOrSettings) {
  struct Case { uint16_t modality; uint8_t posture, entry, set_v, set_d; const char* text; } cases[] = {
      {0x4354, 3, 32, 0, 0, "FFDL"}, {0x4354, 0, 0, 1, 16, "HFS"}, {0x4354, 0, 0, 0, 0, "<none>"},
      {0x4D52, 2, 16, 0, 0, "HFP"},  {0x4E4D, 1, 16, 0, 0, "<none>"}};
  for (const Case& k : cases) {
    // The modality is two ASCII letters packed with the first in the high byte: 0x43 is C and 0x54
    // is T, so 0x4354 means CT.
    Record r = Make(k.modality, 2, 2);
    r->g3.patient_posture = k.posture, r->g3.patient_entry = k.entry;
    Config_Patient_Pos_V = k.set_v, Config_Patient_Pos_D = k.set_d;
    ASSERT_EQ(Export(r.get(), "0018,5100 CS 3\n"), 1);
    EXPECT_EQ(Text(r.get(), 0x0018, 0x5100), k.text);
  }
  // The settings are globals that outlive the fixture, so they go back to zero for the tests that
  // follow.
  Config_Patient_Pos_V = Config_Patient_Pos_D = 0;
}

TEST_F(Dicom_Groups, ContrastAgentAndRoute) {
  Record r = Make(0x4354, 2, 2);
  r->g4.contrast_kind = 6;
  // The record gets heap copies and the test does not free them. Both agents are set because the
  // export is expected to join them with a space in a single attribute.
  r->g4.contrast_IV = strdup("X");
  r->g4.contrast_oral = strdup("Y");
  ASSERT_EQ(Export(r.get(), "0018,0010 LO 3\n0018,1040 LO 3\n"), 1);
  EXPECT_EQ(Text(r.get(), 0x0018, 0x0010), "X Y");
  EXPECT_EQ(Text(r.get(), 0x0018, 0x1040), "IV & oral");
}

TEST_F(Dicom_Groups, ImageTypeAndSopClass) {
  Record mr = Make(0x4D52, 2, 2);
  // The kind selects the third value of the image type, here T2 MAP. Both attributes are expected
  // to carry the same four values, separated by backslashes.
  mr->g4.mr.image_kind = 5;
  ASSERT_EQ(Export(mr.get(), "0008,0008 CS 1\n0008,9007 CS 1\n"), 1);
  EXPECT_EQ(Text(mr.get(), 0x0008, 0x0008), "ORIGINAL\\PRIMARY\\T2 MAP\\NONE");
  EXPECT_EQ(Text(mr.get(), 0x0008, 0x9007), "ORIGINAL\\PRIMARY\\T2 MAP\\NONE");
  // Or-ing the bit in keeps the other type bits, so just the first value changes from ORIGINAL to
  // DERIVED.
  mr->image_type |= 32;  // DERIVED
  ASSERT_EQ(Export(mr.get(), "0008,0008 CS 1\n"), 1);
  EXPECT_EQ(Text(mr.get(), 0x0008, 0x0008), "DERIVED\\PRIMARY\\T2 MAP\\NONE");

  // Two time frames make this a multi-frame ultrasound image, which has its own SOP class. The
  // file meta header and the data set must name the same class, hence the two equal UIDs.
  Record us = Make(0x5553, 2, 2, 1, 2);
  ASSERT_EQ(Export(us.get(), "0002,0002 UI 1\n0008,0016 UI 1\n"), 1);
  EXPECT_EQ(Text(us.get(), 0x0002, 0x0002), "1.2.840.10008.5.1.4.1.1.3.1");
  EXPECT_EQ(Text(us.get(), 0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.3.1");

  Record es = Make(0x4553, 2, 2);  // endoscopy: no SOP class of ours
  ASSERT_EQ(Export(es.get(), "0008,0016 UI 1\n"), 1);
  // The export still returns 1 here, so the message is what reveals the problem. The literal is
  // split after \x01 because a hex escape takes in every hex digit that follows, and the E of ES
  // is one.
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "Unsupported image type \"\x01" "ES\x02\""));
}

// The pointer lists the tags along which frames advance. For NM it depends on the image type text,
// for CT on several slices and for US on several times. An NM record without that text gets no
// pointer and an error message instead.
TEST_F(Dicom_Groups, FrameIncrementPointer) {
  struct Case { uint16_t modality; const char* nm_type; uint16_t z, t; const char* fip; } cases[] = {
      {0x4E4D, "RECON GATED TOMO", 1, 2, "(0054,0060)\\(0054,0070)\\(0054,0080)"},
      {0x4E4D, "WHOLE BODY", 1, 2, "(0054,0010)\\(0054,0020)"},
      {0x4E4D, nullptr, 1, 2, "<none>"},
      {0x4354, nullptr, 3, 1, "(0018,2005)"},
      {0x5553, nullptr, 1, 3, "(0018,1063)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nm_type ? k.nm_type : "");
    Record r = Make(k.modality, 2, 2, k.z, k.t);
    // strdup must not be given null, so the rows without a type leave the field as Make set it.
    if (k.nm_type) r->g4.nm.image_type_3 = strdup(k.nm_type);
    ASSERT_EQ(Export(r.get(), "0028,0009 AT 1\n"), 1);
    EXPECT_EQ(Text(r.get(), 0x0028, 0x0009), k.fip);
  }
  // Checked after the loop because the sink gathers messages across all rows; the message belongs
  // to the NM row whose type is null.
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "Internal Variable \"Image Type\" not defined for NM image!"));
}

TEST_F(Dicom_Groups, ScFramesGetAFrameTimeVector) {
  Record r = Make(0x5343, 2, 2, 1, 3);
  r->g1.frame_time = 40;
  ASSERT_EQ(Export(r.get(), "0028,0009 AT 1\n0018,1065 DS 3\n"), 1);
  EXPECT_EQ(Text(r.get(), 0x0028, 0x0009), "(0018,1063)");
  // The vector is looked up in the record, where the export leaves it. The assertion ends the test
  // on null before the elements are read.
  ASSERT_NE(r->g1.frame_time_vector, nullptr);
  EXPECT_EQ(r->g1.frame_time_vector[0], 0.0f);
  EXPECT_EQ(r->g1.frame_time_vector[1], 40.0f);
  EXPECT_EQ(r->g1.frame_time_vector[2], 80.0f);
}

// The same record is exported under two tables. As type 3 the neutral intercept is dropped; as
// type 1 it must appear, so "0" is written, and the rescale type becomes "US", which in this
// attribute means unspecified.
TEST_F(Dicom_Groups, RescaleOfTypeThreeIsLeftOutWhenNeutral) {
  Record r = Make(0x4D52, 2, 2);
  ASSERT_EQ(Export(r.get(), "0028,1052 DS 3\n0028,1053 DS 3\n"), 1);
  EXPECT_EQ(Find(r.get(), 0x0028, 0x1052), nullptr);
  ASSERT_EQ(Export(r.get(), "0028,1052 DS 1\n0028,1054 LO 1\n"), 1);
  EXPECT_EQ(Text(r.get(), 0x0028, 0x1052), "0");
  EXPECT_EQ(Text(r.get(), 0x0028, 0x1054), "US");
}

TEST_F(Dicom_Groups, OrientationWarningsComeBeforeTheOrientation) {
  struct Case { uint32_t flags; const char* text; } cases[] = {
      {0, "WARNING: Image orientation is unreliable"},
      {Image_Flag_Edge_Labels, "WARNING: 3D reconstructions may be inverted"},
      {Image_Flag_Edge_Labels | Image_Flag_Direction_Set, "<none>"}};
  // Without edge labels the orientation counts as unreliable. With labels but no set direction the
  // warning is about inversion, and with both flags there is none.
  for (const Case& k : cases) {
    Record r = Make(0x4354, 2, 2);
    r->flags = k.flags;
    ASSERT_EQ(Export(r.get(), "0020,0037 DS 1\n"), 1);
    // The four warning attributes are not in the table, yet the export is expected to add them.
    // Just the first pair spells out its type; the braced ones after it take theirs from it.
    for (auto [g, e] : {std::pair{0x0010, 0x4000}, {0x0020, 0x4000}, {0x0008, 0x1030}, {0x0008, 0x103E}})
      EXPECT_EQ(Text(r.get(), g, e), k.text);
    // The warning does not alter the orientation, which stays the same for each set of flags.
    EXPECT_EQ(Text(r.get(), 0x0020, 0x0037), "1\\0\\0\\0\\1\\0");
  }
}

TEST_F(Dicom_Groups, SliceLocationFallsBackToTheAxialPosition) {
  Record r = Make(0x4354, 2, 2);
  ASSERT_EQ(Export(r.get(), "0020,1041 DS 3\n0018,1130 DS 3\n"), 1);
  EXPECT_EQ(Text(r.get(), 0x0020, 0x1041), "30");
  EXPECT_EQ(Find(r.get(), 0x0018, 0x1130), nullptr);  // table height unset
  // This assigns rather than adds, so the axial bit is cleared too and the position can no longer
  // stand in for the location.
  r->image_type = 8;  // oblique only
  ASSERT_EQ(Export(r.get(), "0020,1041 DS 3\n"), 1);
  EXPECT_EQ(Find(r.get(), 0x0020, 0x1041), nullptr);
}

// A store of 32 bits is described as 16 allocated and 16 stored. The high bit counts from zero, so
// it is 16 - 1 = 15, and the final 0 marks unsigned pixels.
TEST_F(Dicom_Groups, WideStorageIsDescribedAsSixteenBits) {
  Record r = Make(0x4354, 2, 2);
  r->g2.pix_store = 32;
  ASSERT_EQ(Export(r.get(), "0028,0100 US 1\n0028,0101 US 1\n0028,0102 US 1\n0028,0103 US 1\n"), 1);
  EXPECT_EQ(Text(r.get(), 0x0028, 0x0100), "16");
  EXPECT_EQ(Text(r.get(), 0x0028, 0x0101), "16");
  EXPECT_EQ(Text(r.get(), 0x0028, 0x0102), "15");
  EXPECT_EQ(Text(r.get(), 0x0028, 0x0103), "0");
}

// The number of ">" signs gives the nesting depth: each frame item holds a sequence with date,
// time and index, and another with the position. Three tests share the table, so a change here
// reaches all of them.
const char Per_Frame_Table[] =
    "5200,9230 SQ 1\n"
    "> 0020,9111 SQ 1\n"
    ">> 0018,9074 DT 1\n"
    ">> 0020,9128 UL 1\n"
    "> 0020,9113 SQ 1\n"
    ">> 0020,0032 DS 1\n";

TEST_F(Dicom_Groups, PerFrameItemsFollowTheFrameIndex) {
  Record r = Make(0x4354, 2, 2, 1, 3);
  Make_Kest_Date(&r->g1.image_date, 2001, 3, 3);
  Make_Kest_Time(&r->g1.image_time, 10, 0, 0);
  r->g1.frame_time_vector = static_cast<float*>(std::malloc(3 * sizeof(float)));
  // A frame starts after the sum of the entries before it: the third frame at 100 + 100 = 200 ms,
  // which gives the fraction .200000 below.
  for (int i = 0; i < 3; ++i) r->g1.frame_time_vector[i] = 100;
  ASSERT_EQ(Export(r.get(), Per_Frame_Table), 1);
  const DICOM_List* frames = Find(r.get(), 0x5200, 0x9230);
  ASSERT_NE(frames, nullptr);
  ASSERT_EQ(frames->nb_items, 3u);
  // The date and time sit one sequence deeper than the frame item, so the lookup has to search
  // nested sequences as well.
  EXPECT_EQ(Text(DICOM_Attribute_Get(nullptr, frames->items[2], 0x0018, 0x9074, 1)), "20010303100000.200000");
  EXPECT_EQ(Text(DICOM_Attribute_Get(nullptr, frames->items[2], 0x0020, 0x9128, 1)), "3");
}

// Frame times of a damaged file can add up to any offset: its hours and
// minutes are held to int before the time of day wraps them, and an offset
// that is not a finite number leaves the frame with its date alone.
TEST_F(Dicom_Groups, PerFrameTimesOfDamagedFrameTimes) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case { const char* why; float first; const char* second_frame; } cases[] = {
      {"inside", 100, "20010303100000.100000"},
      {"infinite", inf, "20010303"},
      {"not a number", std::nanf(""), "20010303"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    Record r = Make(0x4354, 2, 2, 1, 2);
    Make_Kest_Date(&r->g1.image_date, 2001, 3, 3);
    Make_Kest_Time(&r->g1.image_time, 10, 0, 0);
    r->g1.frame_time_vector = static_cast<float*>(std::malloc(2 * sizeof(float)));
    // The second frame's offset is this entry alone. An infinite or not-a-number value therefore
    // spoils that frame's time, while 100 puts it at 10:00:00.100000.
    r->g1.frame_time_vector[0] = k.first;
    r->g1.frame_time_vector[1] = 100;
    ASSERT_EQ(Export(r.get(), Per_Frame_Table), 1);
    const DICOM_List* frames = Find(r.get(), 0x5200, 0x9230);
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->nb_items, 2u);
    EXPECT_EQ(Text(DICOM_Attribute_Get(nullptr, frames->items[1], 0x0018, 0x9074, 1)), k.second_frame);
  }
}

TEST_F(Dicom_Groups, TiltedCtSlicesFollowTheTiltedNormal) {
  Record r = Make(0x4354, 2, 2, 2, 1);
  r->g4.gantry_tilt = 20;
  ASSERT_EQ(Export(r.get(), Per_Frame_Table), 1);
  const DICOM_List* frames = Find(r.get(), 0x5200, 0x9230);
  ASSERT_NE(frames, nullptr);
  ASSERT_EQ(frames->nb_items, 2u);
  const DICOM_List* pos = DICOM_Attribute_Get(nullptr, frames->items[1], 0x0020, 0x0032, 1);
  ASSERT_NE(pos, nullptr);
  uint32_t n = 0;
  const float* v = NEMA_Value_Float(pos, 0, &n);
  ASSERT_EQ(n, 3u);
  // Degrees to radians. The second slice lies 2 further along the tilted normal, so with 20
  // degrees y moves by 2 * sin = 0.684 and z by 2 * cos = 1.879, to about 31.879. The sign of the
  // y step is left open by the fabs below.
  const double a = 20 * 0.017453292;
  EXPECT_NEAR(v[0], -10, 1e-4);
  EXPECT_NEAR(std::fabs(v[1] + 20), 2 * std::sin(a), 1e-4);
  EXPECT_NEAR(v[2], 30 + 2 * std::cos(a), 1e-4);
}

TEST_F(Dicom_Groups, NmEnergyWindowsAndCodes) {
  Record r = Make(0x4E4D, 2, 2);
  // A reference into the record, so values that the export stores there can be read through it
  // afterwards.
  Kest_Image_NM& nm = r->g4.nm;
  nm.nb_energy_windows = 2;
  nm.energy_window_lower_limit = static_cast<float*>(std::malloc(2 * sizeof(float)));
  nm.energy_window_upper_limit = static_cast<float*>(std::malloc(2 * sizeof(float)));
  // Two windows, 126 to 154 and 150 to 180. The second is the one checked, which shows that each
  // item takes its own limits and not those of the first.
  nm.energy_window_lower_limit[0] = 126, nm.energy_window_lower_limit[1] = 150;
  nm.energy_window_upper_limit[0] = 154, nm.energy_window_upper_limit[1] = 180;
  nm.radionuclide.original_name = strdup("Tc-99m");
  Make_Kest_Time(&r->g1.image_time, 10, 0, 30);
  Make_Kest_Time(&r->g1.series_time, 10, 0, 0);
  const char table[] =
      "0054,0012 SQ 2\n> 0054,0013 SQ 3\n>> 0054,0014 DS 3\n>> 0054,0015 DS 3\n> 0054,0018 SH 3\n"
      "0054,0052 SQ 2\n> 0054,0200 DS 1\n"
      "0054,0300 SQ 3\n> 0008,0100 SH 1\n> 0008,0102 SH 1\n> 0008,0104 LO 1\n"
      "0054,1300 DS 3\n";
  ASSERT_EQ(Export(r.get(), table), 1);
  const DICOM_List* windows = Find(r.get(), 0x0054, 0x0012);
  ASSERT_NE(windows, nullptr);
  EXPECT_EQ(windows->nb_items, 2u);
  EXPECT_EQ(Item_Text(r.get(), 0x0054, 0x0012, 1, 0x0054, 0x0014), "150");
  EXPECT_EQ(Item_Text(r.get(), 0x0054, 0x0012, 1, 0x0054, 0x0015), "180");
  EXPECT_EQ(Find(r.get(), 0x0054, 0x0052), nullptr);  // no rotations
  EXPECT_EQ(Item_Text(r.get(), 0x0054, 0x0300, 0, 0x0008, 0x0100), "C-163A8");
  EXPECT_EQ(Item_Text(r.get(), 0x0054, 0x0300, 0, 0x0008, 0x0102), "99SDM");
  EXPECT_STREQ(nm.radionuclide.coding_scheme, "99SDM");  // kept for the next export
  // The image starts 30 seconds after the series, and the attribute is in milliseconds.
  EXPECT_EQ(Text(r.get(), 0x0054, 0x1300), "30000");
}

TEST_F(Dicom_Groups, ContributingEquipmentItem) {
  Record r = Make(0x4354, 2, 2);
  const char table[] =
      "0018,A001 SQ 3\n> 0008,0070 LO 1\n> 0008,0080 LO 3\n> 0018,A003 ST 3\n"
      "> 0040,A170 SQ 1\n>> 0008,0100 SH 1\n>> 0008,0102 SH 1\n>> 0008,0104 LO 1\n"
      "0018,A002 DT 3\n";
  // Set to show that the hospital of the record is not copied into the equipment item, whose
  // institution is expected to stay empty.
  r->g3.hospital_name = strdup("General");
  DICOM_Flag_Contibuting_Equip = 1;
  ASSERT_EQ(Export(r.get(), table), 1);
  // The flag is a global and is switched off right after the export, so later tests run without
  // this item.
  DICOM_Flag_Contibuting_Equip = 0;
  EXPECT_EQ(Item_Text(r.get(), 0x0018, 0xA001, 0, 0x0008, 0x0070), "Kestrovane");
  EXPECT_EQ(Item_Text(r.get(), 0x0018, 0xA001, 0, 0x0008, 0x0080), "<none>");
  // The format name is fetched by number, so a rewording in the name table does not break the
  // comparison.
  EXPECT_EQ(Item_Text(r.get(), 0x0018, 0xA001, 0, 0x0018, 0xA003), "Converted from " + std::string(Kest_Image_Get_Str_Format(23)));
  EXPECT_EQ(Item_Text(r.get(), 0x0018, 0xA001, 0, 0x0008, 0x0100), "109103");
  EXPECT_EQ(Find(r.get(), 0x0018, 0xA002), nullptr);
  // The export also fills the code kept in the record, as it does for the radionuclide.
  EXPECT_STREQ(r->kestrovane.original_name, "Modifying Equipment");
}

TEST_F(Dicom_Groups, DerivationDescriptionKeepsItsSentence) {
  Record r = Make(0x4354, 2, 2);
  ASSERT_EQ(Export(r.get(), "0008,2111 ST 3\n"), 1);
  const std::string sentence = "Converted from " + std::string(Kest_Image_Get_Str_Format(23)) + " by Kestrovane's DLL";
  EXPECT_EQ(Text(r.get(), 0x0008, 0x2111), sentence);
  // An earlier text that leaves no room is cut; the sentence stays whole.
  const std::string earlier(2000, 'x');
  // The attribute is listed twice: the first row supplies the earlier text, the second adds the
  // sentence. ST holds at most 1024 characters, and the 2000 x's exceed that even before anything
  // is added.
  ASSERT_EQ(Export(r.get(), "0008,2111 ST 3 override = " + earlier + "\n0008,2111 ST 3\n"), 1);
  EXPECT_LE(Text(r.get(), 0x0008, 0x2111).size(), 1024u);
}

// Float fields of a record come from files, and a damaged one can hold any
// float: the integers written from them are held to 32 bits (the range of
// IS), not a number leaves an IS out, and values inside come out as always.
TEST_F(Dicom_Groups, AbsurdFloatFieldsAreHeldToTheirIntegers) {
  // Being constexpr, this can be read inside the lambdas without a capture. A lambda with a
  // capture would not convert to the plain function pointer in Case.
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* why;
    const char* table;
    void (*set)(Kest_Image*);
    uint16_t group, element;
    const char* text;
  } cases[] = {
      {"scan time inside", "0018,1150 IS 3\n", [](Kest_Image* r) { r->g4.scan_time = 2.5f; }, 0x0018, 0x1150,
       "2500"},
      {"scan time past 32 bits in ms", "0018,1150 IS 3\n", [](Kest_Image* r) { r->g4.scan_time = 3e6f; }, 0x0018,
       0x1150, "2147483647"},
      {"tube current far above", "0018,1151 IS 3\n", [](Kest_Image* r) { r->g4.tube_current = 1e30f; }, 0x0018,
       0x1151, "2147483647"},
      {"exposure minus infinite", "0018,1152 IS 3\n", [](Kest_Image* r) { r->g4.exposure = -inf; }, 0x0018, 0x1152,
       "-2147483648"},
      {"generator power not a number", "0018,1170 IS 3\n",
       [](Kest_Image* r) { r->g4.generator_power = std::nanf(""); }, 0x0018, 0x1170, "<none>"},
      {"frame time too short for a rate", "0018,0040 IS 3\n", [](Kest_Image* r) { r->g1.frame_time = 1e-38f; },
       0x0018, 0x0040, "2147483647"},
      {"pixel aspect far above", "0028,0034 IS 3\n", [](Kest_Image* r) { r->g4.pixel_aspect = 1e30f; }, 0x0028,
       0x0034, "2147483647\\1000"},
      {"pixel spacing far above", "0028,0034 IS 3\n", [](Kest_Image* r) { r->g1.dim.y = 1e30f; }, 0x0028, 0x0034,
       "2147483647\\500"},
  };
  // Each case starts from a new record and damages one field. A scan time of 2.5 s becomes 2500
  // ms, while 3e6 s would be 3e9 ms and is held at 2147483647. In the two-valued rows the second
  // number stays as it is when the first one is held.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    Record r = Make(0x4354, 2, 2);
    k.set(r.get());
    ASSERT_EQ(Export(r.get(), k.table), 1);
    EXPECT_EQ(Text(r.get(), k.group, k.element), k.text);
  }
}

TEST_F(Dicom_Groups, MissingModuleTableFailsTheExport) {
  Record r = Make(0x4354, 2, 2);
  testkit::Temp_Dir empty;
  // Setup succeeds even for an empty folder; the missing file shows up when the export needs it.
  // The export is called directly, since the helper would supply a table.
  ASSERT_NE(DICOM_Module_Setup(nullptr, empty.path().c_str()), nullptr);
  EXPECT_EQ(Kest_DICOM_Postproc(nullptr, r.get()), 0);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "DICOM_Module_SC.txt"));
}

}  // namespace dicom_export_groups_tests
