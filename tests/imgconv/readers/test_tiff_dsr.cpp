// The DSR header: a DSR clip's private record, filled by hand, into the
// image record; the calibration and measurement blocks walked inside their
// own bytes.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/image_format.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/tiff_dsr.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "reader_road.h"
#include "tiff_clips.h"
#include "tests/imgconv/record_owner.h"

namespace {

using record_owner::New_Record;
using record_owner::Record;

// A null field becomes the text "(null)", because building a std::string from a null pointer is
// undefined. A field that was not set then fails its comparison with a readable value.
std::string Text(const char* field) { return field != nullptr ? field : "(null)"; }

// Passed both as the second argument of Thread_Trace_Levels and as the filter of Lines. The two
// uses must agree, or the listing checks look at an empty list.
constexpr int Listing = 7;

// The lines written at `level`, in order.
std::vector<std::string> Lines(const testkit::Capture_Sink& sink, int level) {
  // The level must match exactly. Messages at neighbouring levels are dropped, so warnings and
  // trace lines can be captured in the same sink without disturbing a listing check.
  std::vector<std::string> out;
  for (const testkit::Message& m : sink.messages())
    if (m.level == level) out.push_back(m.text);
  return out;
}

// Compares whole lines, control bytes and column blanks included, and says nothing about order.
// Tests that care about order compare the full vector from Lines instead.
bool Has_Line(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// Sets duration and start and leaves the two field offsets as DSR_Frame_Timing initialises them.
// ListingLines depends on this: the odd offset it does not set is expected to print as ffffffff.
DSR_Frame_Timing Timing(int16_t duration, int16_t start) {
  DSR_Frame_Timing f;
  f.duration = duration;
  f.start = start;
  return f;
}

// Each case runs on a fresh image record and a fresh DSR_Record: `before` prepares the image,
// `fill` the private record, then one TIFF_Read_DSR call joins them and `check` looks at the
// image. Cases therefore share no state and can be reordered.
TEST(Tiff_Dsr_Header, RecordIntoFields) {
  struct Case {
    const char* why;
    std::function<void(DSR_Record&)> fill;
    // May be null, when the image starts as New_Record gives it.
    std::function<void(Kest_Image*)> before;  // what the file's other tags left
    // Called without a null test, so a case in this table has to supply one.
    std::function<void(const Kest_Image*)> check;
  };
  const Case cases[] = {
      {"three frames of 40, 40, 60 ms: the vector is shifted by one frame, the mean leaves the last out",
       [](DSR_Record& d) {
         d.nb_frame = 3;
         d.frame_timing = {Timing(40, 0), Timing(40, 40), Timing(60, 80)};
       },
       nullptr,
       [](const Kest_Image* r) {
         ASSERT_NE(r->g1.frame_time_vector, nullptr);
         // Entry k holds the duration of frame k-1, the time that passed before frame k. The first
         // frame has nothing before it and gets 0.
         EXPECT_EQ(r->g1.frame_time_vector[0], 0.0f);
         EXPECT_EQ(r->g1.frame_time_vector[1], 40.0f);
         // The 40 ms of frame 1. An unshifted vector would hold 60 here, which is what tells the
         // two apart.
         EXPECT_EQ(r->g1.frame_time_vector[2], 40.0f);
         // (40 + 40) / 2 = 40. With the last frame's 60 ms included, the mean would be about 46.7.
         EXPECT_EQ(r->g1.frame_time, 40.0f);
       }},
      {"a single frame: one zero time, no frame time",
       [](DSR_Record& d) {
         d.nb_frame = 1;
         d.frame_timing = {Timing(33, 0)};
       },
       nullptr,
       [](const Kest_Image* r) {
         ASSERT_NE(r->g1.frame_time_vector, nullptr);
         // With one frame there is no interval between frames, so its 33 ms shows up in neither
         // the vector nor the frame time.
         EXPECT_EQ(r->g1.frame_time_vector[0], 0.0f);
         EXPECT_EQ(r->g1.frame_time, 0.0f);
       }},
      {"timing for fewer frames than the clip has: one entry per frame all the same, untimed ones 0",
       [](DSR_Record& d) {
         d.nb_frame = 4;
         d.frame_timing = {Timing(50, 0), Timing(70, 50)};
       },
       nullptr,
       [](const Kest_Image* r) {
         ASSERT_NE(r->g1.frame_time_vector, nullptr);
         EXPECT_EQ(r->g1.frame_time_vector[1], 50.0f);
         // This entry would take the duration of frame 2, which has no timing. The vector must
         // still reach index 3, because its length follows nb_frame = 4 and not the two timings.
         EXPECT_EQ(r->g1.frame_time_vector[3], 0.0f);
         // The last timed frame is the one left out: 50 / 1 = 50. Dividing the sum of both by the
         // three intervals of the clip would give 40.
         EXPECT_EQ(r->g1.frame_time, 50.0f);
       }},
      {"no frame count: no frame time vector",
       [](DSR_Record& d) { d.frame_timing = {Timing(50, 0)}; }, nullptr,
       [](const Kest_Image* r) { EXPECT_EQ(r->g1.frame_time_vector, nullptr); }},
      {"a description with a control character is no study ID; the protocol's study name is",
       [](DSR_Record& d) {
         // The literal is split so that the hex escape ends at 07. Written in one piece, \x071 is
         // a single escape for 0x71, the letter q, and the control character under test would be
         // gone.
         d.application_description = std::string("EXAM\x07" "1");
         d.protocol[0] = "  Stress Echo ";
       },
       nullptr,
       [](const Kest_Image* r) {
         // The study ID keeps the blanks around the name, while the study comment made from the
         // same text is trimmed.
         EXPECT_EQ(Text(r->g1.study_ID), "  Stress Echo ");
         EXPECT_EQ(Text(r->g1.study_comment), "Stress Echo");
       }},
      {"a description of blanks only is no study ID either",
       [](DSR_Record& d) { d.application_description = "   "; }, nullptr,
       [](const Kest_Image* r) { EXPECT_EQ(r->g1.study_ID, nullptr); }},
      {"a usable description is the study ID, before the protocol's name",
       [](DSR_Record& d) {
         // Both sources are filled, so the check shows which one wins and not merely that one was
         // found.
         d.application_description = "Echo 12";
         d.protocol[0] = "Study";
       },
       nullptr, [](const Kest_Image* r) { EXPECT_EQ(Text(r->g1.study_ID), "Echo 12"); }},
      {"a study ID already set stays",
       [](DSR_Record& d) { d.application_description = "Echo 12"; },
       [](Kest_Image* r) { r->g1.study_ID = strdup("KEEP"); },
       [](const Kest_Image* r) { EXPECT_EQ(Text(r->g1.study_ID), "KEEP"); }},
      {"height in inches and weight in tenths of a kilogram",
       [](DSR_Record& d) { d.patient_stats = {0, 0, 70, 0, 1500, 2, 72, 0}; }, nullptr,
       [](const Kest_Image* r) {
         // The third and fourth stats are the height and its unit: 70 with unit 0 is 70 × 0.0254 =
         // 1.778 m.
         EXPECT_NEAR(r->g3.patient_size, 1.778, 1e-5);
         // The fifth and sixth stats are the weight and its unit: 1500 with unit 2 is 1500 / 10 =
         // 150 kg.
         EXPECT_NEAR(r->g3.patient_weight, 150.0, 1e-4);
         EXPECT_EQ(r->g3.heart_rate, 72);
       }},
      {"height in tenths of a millimetre, weight in pounds and in hundredths",
       [](DSR_Record& d) { d.patient_stats = {0, 0, 17500, 3, 100, 0, 0, 0}; }, nullptr,
       [](const Kest_Image* r) {
         // Unit 3 counts tenths of a millimetre: 17500 / 10000 = 1.75 m.
         EXPECT_NEAR(r->g3.patient_size, 1.75, 1e-5);
         // Unit 0 counts pounds: 100 × 0.45359236 = 45.359236 kg.
         EXPECT_NEAR(r->g3.patient_weight, 45.359236, 1e-4);
       }},
      {"an unknown weight unit gives 0 kg; an unknown height unit leaves the height",
       [](DSR_Record& d) { d.patient_stats = {0, 0, 180, 9, 80, 7, 0, 0}; },
       [](Kest_Image* r) {
         // Both fields start with non-zero values so that "set to 0" and "left alone" give
         // different results. The weight goes from 55 to 0, the height stays 1.5.
         r->g3.patient_weight = 55;
         r->g3.patient_size = 1.5f;
       },
       [](const Kest_Image* r) {
         EXPECT_EQ(r->g3.patient_weight, 0.0f);
         EXPECT_EQ(r->g3.patient_size, 1.5f);
       }},
      {"age by its unit; hours only listed",
       [](DSR_Record& d) { d.patient_stats = {7, 1, 0, 0, 0, 0, 0, 5}; }, nullptr,
       [](const Kest_Image* r) {
         // The first two stats are the age and its unit. Unit 1 sends the 7 to the months field,
         // and the years stay 0.
         EXPECT_EQ(r->g3.patient_age_months, 7);
         EXPECT_EQ(r->g3.patient_age_years, 0);
         // The last stat is the gender code; 5 is outside the known codes and gives '?', unlike
         // code 0 in the next case, which leaves the field as it was.
         EXPECT_EQ(r->g3.patient_sex, '?');
       }},
      {"age in hours and gender 0 leave the fields",
       [](DSR_Record& d) { d.patient_stats = {30, 3, 0, 0, 0, 0, 0, 0}; },
       [](Kest_Image* r) { r->g3.patient_sex = 'F'; },
       [](const Kest_Image* r) {
         // 30 hours are not rounded into one day.
         EXPECT_EQ(r->g3.patient_age_days, 0);
         EXPECT_EQ(r->g3.patient_age_years, 0);
         EXPECT_EQ(r->g3.patient_sex, 'F');
       }},
      {"a protocol with only a stage name: a blank before it, the study comment untouched",
       [](DSR_Record& d) { d.protocol[1] = "Peak"; },
       [](Kest_Image* r) { r->g1.study_comment = strdup("Earlier"); },
       [](const Kest_Image* r) {
         // The leading blank is the separator that follows the study name, kept even when that
         // name is empty.
         EXPECT_EQ(Text(r->g4.scan_protocol), " Peak");
         EXPECT_EQ(Text(r->g1.study_comment), "Earlier");
         EXPECT_EQ(Text(r->g1.series_comment), "Peak");
         EXPECT_EQ(r->g1.image_comment, nullptr);
       }},
      {"protocol texts longer than 255 characters are cut, and so is their join",
       [](DSR_Record& d) {
         d.protocol[0] = std::string(300, 'S');
         d.protocol[1] = std::string(300, 'T');
         d.protocol[2] = std::string(300, 'V');
       },
       nullptr,
       [](const Kest_Image* r) {
         // Each text is cut to 255 characters and the join is cut again. The study name already
         // fills all 255, so the separator and the stage name do not appear in the protocol.
         EXPECT_EQ(Text(r->g4.scan_protocol), std::string(255, 'S'));
         EXPECT_EQ(Text(r->g1.series_comment), std::string(255, 'T'));
         EXPECT_EQ(Text(r->g1.image_comment), std::string(255, 'V'));
       }},
      {"patient lines into their fields and names; lines past 10 are not read",
       [](DSR_Record& d) {
         const char* lines[] = {"P-77",  "Doe",    "Jane",      "Q",           "Smith^John", "chest pain",
                                "Ward 3", "note",  "Lee^Ann",   "03/14/1961",  "eleven"};
         // Index 10 is written on purpose: it is the eleventh line, which the reader must ignore.
         for (std::size_t i = 0; i < 11; ++i) d.patient_info[i] = lines[i];
       },
       nullptr,
       [](const Kest_Image* r) {
         EXPECT_EQ(Text(r->g3.patient_ID), "P-77");
         EXPECT_EQ(Text(r->g3.patient_name.family), "Doe");
         EXPECT_EQ(Text(r->g3.patient_name.given), "Jane");
         EXPECT_EQ(Text(r->g3.patient_name.middle), "Q");
         EXPECT_EQ(Text(r->g3.comments[3]), "Smith^John");
         EXPECT_EQ(Text(r->g3.physician_name.family), "Smith");
         EXPECT_EQ(Text(r->g3.comments[4]), "chest pain");
         EXPECT_EQ(Text(r->g3.comments[7]), "Ward 3");
         EXPECT_EQ(Text(r->g3.hospital_name), "Ward 3");
         EXPECT_EQ(Text(r->g3.comments[5]), "note");
         EXPECT_EQ(Text(r->g3.comments[8]), "Lee^Ann");
         EXPECT_EQ(Text(r->g3.radiologist_name.given), "Ann");
         EXPECT_EQ(Text(r->g3.comments[6]), "03/14/1961");
         // The date text is month/day/year; a day of 14 cannot be taken for a month, so a swapped
         // order would show.
         EXPECT_EQ(r->g3.patient_birth_date.year, 1961);
         EXPECT_EQ(r->g3.patient_birth_date.month, 3);
         EXPECT_EQ(r->g3.patient_birth_date.day, 14);
         // Neither the eleventh line nor any other text has landed in the slot after the last one
         // used.
         EXPECT_EQ(r->g3.comments[9], nullptr);
       }},
      {"absent lines leave their fields; an empty line clears its field",
       [](DSR_Record& d) { d.patient_info[0] = ""; },
       [](Kest_Image* r) {
         r->g3.patient_ID = strdup("OLD");
         r->g3.hospital_name = strdup("Clinic");
         (void)Make_Kest_Name_From_Str(&r->g3.patient_name, "Roe^Ray", Name_Mode_Auto);
       },
       [](const Kest_Image* r) {
         EXPECT_EQ(r->g3.patient_ID, nullptr);
         EXPECT_EQ(Text(r->g3.hospital_name), "Clinic");
         EXPECT_EQ(Text(r->g3.patient_name.family), "Roe");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Record r = New_Record();
    if (c.before) c.before(r.get());
    DSR_Record d;
    c.fill(d);
    ASSERT_EQ(TIFF_Read_DSR(nullptr, r.get(), d), 1);
    EXPECT_EQ(r->format, Image_Format_Id::Dsr);
    EXPECT_EQ(r->modality, 0x5553);
    c.check(r.get());
  }
}

TEST(Tiff_Dsr_Header, ListingLines) {
  DSR_Record d;
  d.nb_frame = 2;
  d.frame_timing = {Timing(40, 0), Timing(45, 40)};
  // Gives the first half of "(00000100 ffffffff)". The listing counts this entry as frame[1],
  // whereas the angle line counts its frames from 0.
  d.frame_timing[0].even_offset = 0x100;
  d.screen_format = 9;
  d.patient_info[0] = "P-1";
  // Height unit 1 prints as centimetres. Weight 805 with unit 3 prints as 8050 g, so one step is
  // ten grams.
  d.patient_stats = {0, 0, 170, 1, 805, 3, 0, 0};
  d.study_text = "S-9";
  // 0xFF marks a map byte as absent; with all of them absent the listing must leave out tag 262
  // altogether.
  d.color_map.fill(0xFF);
  // Two equal angles are listed as one run, frames 0 to 1, and a stored 16 prints as 1.00.
  d.angles = {16, 16};
  testkit::Capture_Sink sink;
  Record r = New_Record();
  {
    Thread_Trace_Levels levels(0, Listing);
    ASSERT_EQ(TIFF_Read_DSR(nullptr, r.get(), d), 1);
  }
  const std::vector<std::string> lines = Lines(sink, Listing);
  // Some literals are split after \x02 because the text goes on with A or E, which are hex digits
  // and would be swallowed by the escape. A line starting with t or S needs no split.
  const char* want[] = {
      "\x02------ ------ DSR header ------ ------\x01",
      "\x01(33781) \x02" "Application ID:          \x01 DSR",
      "\x01(33783) \x02timings for frame[1]:    \x01 start:0    msec duration:40   msec (00000100 ffffffff)",
      "\x01(33784) \x02Screen Format:           \x01 INVALID VALUE",
      "\x01(256) \x02Patient Info: ID           \x01 P-1",
      "\x01(257) \x02Patient Stats: Height      \x01 170 cm",
      "\x01(257) \x02Patient Stats: Weight      \x01 8050 g",
      "\x01(263) \x02" "EnConcert Study ID:        \x01 S-9",
      "\x01(265) \x02" "Angle for frame[0 to  1]:        \x01 1.00",
  };
  for (const char* line : want) EXPECT_TRUE(Has_Line(lines, line)) << line;
  // Every colour-map byte is absent: no tag-262 line at all.
  for (const std::string& l : lines) EXPECT_EQ(l.find("(262)"), std::string::npos) << l;
}

// ---------------------------------------------------------------------------
// Calibration.

using testkit::Byte_Writer;

// One calibration attribute: an 8-byte head of id, type and count, then the value bytes. Nothing
// ties `count` to the size of `values`, which lets a case claim four doubles and store one.
struct Attribute {
  uint16_t id, type;
  uint32_t count;
  std::vector<uint8_t> values;  // as stored, padding included
};

// Layout: a 32-bit region count, then for each region a 32-bit attribute count and its attributes.
// `nb_region` is separate from the list so that it can be false: 0xFFFFFFFF with two empty regions
// gives 4 + 4 + 4 = 12 bytes, from which the reader must keep 2 regions.
std::vector<uint8_t> Calibration(uint32_t nb_region, const std::vector<std::vector<Attribute>>& regions) {
  Byte_Writer w;
  w.u32(nb_region);
  for (const auto& region : regions) {
    w.u32(static_cast<uint32_t>(region.size()));
    for (const Attribute& a : region) {
      w.u16(a.id).u16(a.type).u32(a.count);
      w.raw(a.values.data(), a.values.size());
    }
  }
  return w.bytes();
}

// Lets a case table write value bytes in place, inside an initialiser. The caller adds the padding
// itself.
std::vector<uint8_t> Values(const std::function<void(Byte_Writer&)>& write) {
  Byte_Writer w;
  write(w);
  return w.bytes();
}

TEST(Tiff_Dsr_Calibration, RegionsFromTheBlock) {
  const auto rational = [](uint32_t n, uint32_t d) { return Values([&](Byte_Writer& w) { w.u32(n).u32(d); }); };
  struct Case {
    const char* why;
    std::vector<uint8_t> block;
    int nb_region;
    std::function<void(const Kest_US_Region*)> check;
    // Null demands that no warning is given at all; a fragment demands exactly one warning that
    // contains it.
    const char* warning;  // a fragment of the expected warning, or NULL
  };
  const Case cases[] = {
      {"a rational 1/3 in a number field; the same on an integer id gives 0",
       Calibration(1, {{{6, 5, 1, rational(1, 3)}, {0, 5, 1, rational(1, 3)}}}), 1,
       [](const Kest_US_Region* g) {
         EXPECT_NEAR(g[0].physical_delta_x, 0.3333, 1e-4);
         EXPECT_EQ(g[0].region_min_x, 0);
       },
       nullptr},
      {"a type-7 attribute carries no value bytes: the next one starts 8 bytes on",
       Calibration(1, {{{2, 7, 1, {}}, {3, 3, 1, Values([](Byte_Writer& w) { w.u16(9).u16(0); })}}}), 1,
       [](const Kest_US_Region* g) { EXPECT_EQ(g[0].region_max_y, 9); }, nullptr},
      {"three SHORT values: the first is used, the padding skipped, a warning given",
       Calibration(1, {{{4, 3, 3, Values([](Byte_Writer& w) { w.u16(3).u16(4).u16(5).u16(0); })},
                        {12, 3, 1, Values([](Byte_Writer& w) { w.u16(1).u16(0); })}}}),
       1,
       [](const Kest_US_Region* g) {
         EXPECT_EQ(g[0].physical_units_x, 3);
         // Proves the padding was skipped: three SHORTs take 6 bytes and are padded to 8. A reader
         // that moved on by 6 would start this attribute's head two bytes early and miss the 1.
         EXPECT_EQ(g[0].spatial_format, 1);
       },
       "nb data = \x01" "3"},
      {"signed, floating and zero-denominator values; unknown ids skipped; two regions",
       Calibration(2, {{{8, 8, 1, Values([](Byte_Writer& w) { w.i16(-5).u16(0); })},
                        {10, 10, 1, Values([](Byte_Writer& w) { w.i32(-3).i32(2); })},
                        {99, 4, 1, Values([](Byte_Writer& w) { w.u32(1234); })},
                        {11, 12, 1, Values([](Byte_Writer& w) { w.f64(2.5); })}},
                       {{7, 11, 1, Values([](Byte_Writer& w) { w.f32(0.25f); })},
                        {1, 9, 1, Values([](Byte_Writer& w) { w.i32(-7); })},
                        {6, 5, 1, rational(4, 0)}}}),
       2,
       [](const Kest_US_Region* g) {
         EXPECT_EQ(g[0].ref_pixel_x, -5);
         EXPECT_EQ(g[0].ref_value_x, -1.5f);
         // This attribute follows the unknown id 99, so 2.5 arrives only if the unknown one's four
         // value bytes were stepped over.
         EXPECT_EQ(g[0].ref_value_y, 2.5f);
         EXPECT_EQ(g[1].physical_delta_y, 0.25f);
         EXPECT_EQ(g[1].region_min_y, -7);
         // 4/0 gives 0 instead of an infinity.
         EXPECT_EQ(g[1].physical_delta_x, 0.0f);
       },
       nullptr},
      {"the block ends inside the second region's attributes: both regions kept, the first whole",
       [&] {
         std::vector<uint8_t> b = Calibration(2, {{{2, 4, 1, Values([](Byte_Writer& w) { w.u32(640); })}},
                                                  {{3, 4, 1, Values([](Byte_Writer& w) { w.u32(480); })},
                                                   {0, 4, 1, Values([](Byte_Writer& w) { w.u32(1); })}}});
         // The last attribute takes 12 bytes, 8 of head and 4 of value. Cutting 6 removes the
         // value and half of the count, so the block ends inside the head.
         b.resize(b.size() - 6);
         return b;
       }(),
       2,
       [](const Kest_US_Region* g) {
         EXPECT_EQ(g[0].region_max_x, 640);
         EXPECT_EQ(g[1].region_max_y, 480);
         EXPECT_EQ(g[1].region_min_x, 0);
       },
       "ends inside region \x01" "2"},
      {"a value that runs past the block is not read",
       Calibration(1, {{{2, 12, 4, Values([](Byte_Writer& w) { w.f64(1.0); })}}}), 1,
       [](const Kest_US_Region* g) { EXPECT_EQ(g[0].region_max_x, 0); }, "ends inside region \x01" "1"},
      {"four billion regions in twelve bytes: only what the bytes hold is allocated",
       Calibration(0xFFFFFFFFu, {{}, {}}), 2, nullptr, "ends inside region \x01" "3"},
      {"no regions", Calibration(0, {}), 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Capture_Sink sink;
    Record r = New_Record();
    ASSERT_EQ(DSR_Read_Calibration(nullptr, r.get(), c.block), 1);
    // Must stop the test on a mismatch, since the check below indexes the region array by the
    // expected count.
    ASSERT_EQ(r->g4.us.nb_region, c.nb_region);
    EXPECT_EQ(r->g4.us.region == nullptr, c.nb_region == 0);
    if (c.check) c.check(r->g4.us.region);
    const std::vector<std::string> warnings = Lines(sink, Flag_Error_Warning);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty());
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
  }
}

// A block too short for its 4-byte region count still returns 1, warns, and leaves the regions of
// an earlier read in place.
TEST(Tiff_Dsr_Calibration, ShortBlockKeepsTheRegionsHeld) {
  testkit::Capture_Sink sink;
  Record r = New_Record();
  const std::vector<uint8_t> first = Calibration(1, {{{2, 4, 1, Values([](Byte_Writer& w) { w.u32(5); })}}});
  ASSERT_EQ(DSR_Read_Calibration(nullptr, r.get(), first), 1);
  const std::vector<uint8_t> two_bytes = {1, 0};
  ASSERT_EQ(DSR_Read_Calibration(nullptr, r.get(), two_bytes), 1);
  ASSERT_EQ(r->g4.us.nb_region, 1);
  EXPECT_EQ(r->g4.us.region[0].region_max_x, 5);
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "has no region count"));
}

TEST(Tiff_Dsr_Calibration, ReadThroughTheHeader) {
  DSR_Record d;
  d.calibration = Calibration(1, {{{13, 3, 1, Values([](Byte_Writer& w) { w.u16(3).u16(0); })}}});
  testkit::Capture_Sink sink;
  Record r = New_Record();
  {
    // The first level is raised as well, because the "Calibration data present!" message is
    // written at trace level 1 and not in the listing.
    Thread_Trace_Levels levels(Level_Trace_Max, Listing);
    ASSERT_EQ(TIFF_Read_DSR(nullptr, r.get(), d), 1);
  }
  ASSERT_EQ(r->g4.us.nb_region, 1);
  EXPECT_EQ(r->g4.us.region[0].data_type, 3);
  EXPECT_TRUE(sink.contains(Level_Trace_1, "Calibration data present!"));
  const std::vector<std::string> lines = Lines(sink, Listing);
  // The digit stands in its own literal: \x011 would be one escape of value 0x11.
  EXPECT_TRUE(Has_Line(lines, "\x01(266) \x02" "Calibration data for \x01" "1\x02 regions"));
  EXPECT_TRUE(Has_Line(lines, "\t\t\t\x02 attribute[\x01 0\x02] \x01Region Data Type\x02 = \x01" "3\x02"));
}

// ---------------------------------------------------------------------------
// Measurements.

// One graphic block: head, sub-types with points, values with numbers.
struct Graphic {
  int16_t frame, collection;
  std::vector<std::pair<int16_t, std::vector<std::pair<int16_t, int16_t>>>> sub_types;
  struct Value {
    int16_t uid, type;
    // Unsigned, because unit codes from 0x8000 up would turn negative in an int16_t.
    uint16_t unit;
    // Numerator and denominator; a zero denominator is allowed and lists as 0.0000.
    std::vector<std::pair<int32_t, int32_t>> numbers;
  };
  std::vector<Value> values;
};

// Writes the block count, then per block the head, the sub-types with their points and the values.
// The number of values stands early in the head, although the values come last, after the
// sub-types.
std::vector<uint8_t> Measurements(const std::vector<Graphic>& blocks) {
  Byte_Writer w;
  w.u32(static_cast<uint32_t>(blocks.size()));
  for (const Graphic& g : blocks) {
    // The first word is the block's byte size, left at 0. The listing still comes out whole, so
    // the reader must not rely on it.
    w.u32(0).u16(static_cast<uint16_t>(g.values.size())).i16(g.frame).i16(g.collection);
    w.u16(static_cast<uint16_t>(g.sub_types.size()));
    for (const auto& [code, points] : g.sub_types) {
      w.i16(code).u16(static_cast<uint16_t>(points.size()));
      for (const auto& [x, y] : points) w.i16(x).i16(y);
    }
    for (const Graphic::Value& v : g.values) {
      // A value's size counts its own size word: 4 + 2 + 2 + 2 + 2 = 12 bytes of head, plus 8 for
      // each number. One number gives 20.
      w.u32(12 + 8 * static_cast<uint32_t>(v.numbers.size())).i16(v.uid).i16(v.type).u16(v.unit);
      w.u16(static_cast<uint16_t>(v.numbers.size()));
      for (const auto& [n, d] : v.numbers) w.i32(n).i32(d);
    }
  }
  return w.bytes();
}

TEST(Tiff_Dsr_Measurements, Listing) {
  // Traced: 7/2 lists as 3.5000, 60/0 as 0.0000 and 1/4 as 0.2500. Type 77, sub-type 8 and unit
  // 0x9000 (36864) are outside the name tables and appear by number.
  const std::vector<uint8_t> whole =
      Measurements({{2, 2, {{1, {{10, 20}, {30, -4}}}}, {{1, 10, 3, {{7, 2}}}, {2, 77, 0x8005, {{60, 0}}}}},
                    {0, 9, {{8, {{1, 1}}}}, {{3, 5, 0x9000, {{1, 4}}}}}});
  std::vector<uint8_t> cut = whole;
  // The block ends with a 4-byte denominator; taking 3 bytes leaves one, so the final "Velocity"
  // line is lost and the lines before it stay.
  cut.resize(cut.size() - 3);
  struct Case {
    const char* why;
    std::vector<uint8_t> block;
    std::vector<std::string> lines;  // the listing, in order
    bool warned;
  };
  const Case cases[] = {
      {"points and numbers with their names; codes past the tables by number", whole,
       {"Two point [0] (\x01" "10\x02,\x01" "20\x02)", "Two point [1] (\x01" "30\x02,\x01-4\x02)",
        "Length [0] \x01" "3.5000\x02 (cm)", "Unknown (77) [0] \x01" "0.0000\x02 (Beats/Minute)",
        "Unknown (8) [0] (\x01" "1\x02,\x01" "1\x02)", "Velocity [0] \x01" "0.2500\x02 (Unknown (36864))"},
       false},
      {"a block that ends inside a number keeps the lines before it", cut,
       {"Two point [0] (\x01" "10\x02,\x01" "20\x02)", "Two point [1] (\x01" "30\x02,\x01-4\x02)",
        "Length [0] \x01" "3.5000\x02 (cm)", "Unknown (77) [0] \x01" "0.0000\x02 (Beats/Minute)",
        "Unknown (8) [0] (\x01" "1\x02,\x01" "1\x02)"},
       true},
      {"a count of blocks the bytes cannot hold", {0xFF, 0xFF, 0xFF, 0xFF, 1}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Capture_Sink sink;
    Record r = New_Record();
    {
      Thread_Trace_Levels levels(Level_Trace_Max, Listing);
      EXPECT_EQ(DSR_Dump_Measurements(nullptr, r.get(), c.block), 1);
    }
    // The full vectors are compared, so an extra, missing or misplaced line fails the case.
    EXPECT_EQ(Lines(sink, Listing), c.lines);
    EXPECT_EQ(sink.contains(Flag_Error_Warning, "DSR measurement data ends early"), c.warned);
  }
}

TEST(Tiff_Dsr_Measurements, FieldsInTheTrace) {
  testkit::Capture_Sink sink;
  Record r = New_Record();
  {
    // The listing level is 0 here; the fields are looked for among the trace messages instead.
    Thread_Trace_Levels levels(Level_Trace_Max, 0);
    (void)DSR_Dump_Measurements(nullptr, r.get(), Measurements({{4, 3, {}, {}}}));
  }
  const std::vector<std::string> trace = Lines(sink, Level_Trace_1);
  // The size shown is the 0 that Measurements writes in the block's first word.
  EXPECT_TRUE(Has_Line(trace, "\t\t\x02 Block[\x01" "0 \x02] has \x01" "0\x02 bytes"));
  EXPECT_TRUE(Has_Line(trace, "\t\t\x02 Block[\x01" "0 \x02] collection \x01Multi points"));
}

TEST(Tiff_Dsr_Measurements, UnitNames) {
  // The codes form two separate tables, one from 0 and one from 0x8000. The cases sit on their
  // edges: 12 and 0x800B are the last named codes, 13 and 0x800C the first without a name, and
  // 0x7FFF lies just below the second table.
  const std::pair<uint16_t, const char*> cases[] = {
      {0, "None"},        {12, "Degrees (angle)"}, {13, nullptr},   {0x7FFF, nullptr},
      {0x8000, "cm2/s2"}, {0x8004, "mm of Mercury"}, {0x800B, "dB/s2"}, {0x800C, nullptr}};
  for (const auto& [code, name] : cases) {
    SCOPED_TRACE(code);
    const char* got = DSR_Unit_Name(code);
    // Null on either side becomes "(none)", so a missing name compares as text and no string is
    // built from a null pointer.
    EXPECT_EQ(got == nullptr ? std::string("(none)") : got, name == nullptr ? std::string("(none)") : name);
  }
}

}  // namespace

namespace {

// A synthetic DSR file opened the way the program opens a file: the header
// step fills the record from the private tags it decoded.
TEST(Tiff_Dsr_Header, FromASyntheticClip) {
  using namespace tiff_writer;
  tiff_clips::Dsr_Clip clip;
  clip.frames = {{40, 0, true, true}, {60, 40, true, true}, {50, 100, true, true}};
  clip.main_extra = {Ascii(33787, "Echo 7")};
  const std::vector<uint8_t> calibration =
      Calibration(1, {{{2, 4, 1, Values([](Byte_Writer& w) { w.u32(639); })},
                       {6, 5, 1, Values([](Byte_Writer& w) { w.u32(1).u32(4); })}}});
  // Line feeds separate the patient and protocol lines. In the stats, 180 with unit 1 is 1.80 m,
  // 80 with unit 1 is 80 kg, and the final 2 is the gender code expected as 'F'.
  clip.sub = {Ascii(256, "P-9\nDoe\nJane"), Short(257, {0, 0, 180, 1, 80, 1, 0, 2}), Ascii(260, "Stress\nPeak"),
              Byte_Text(266, std::string(calibration.begin(), calibration.end()))};
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  const std::string path = dir.write("clip.tif", tiff_clips::Dsr_File(clip));
  bool seen = false;
  const reader_road::Road_Answer a = reader_road::Read(
      0, path.c_str(),
      [&](Kest_Image** l) {
        // Set before the first check: the checks live in a callback, and if it were not called the
        // test would pass without having compared anything.
        seen = true;
        const Kest_Image* r = l[0];
        // The file is read as plain TIFF, so this format comes from the header step recognising
        // the private tags.
        EXPECT_EQ(r->format, Image_Format_Id::Dsr);
        EXPECT_EQ(r->modality, 0x5553);
        ASSERT_NE(r->g1.frame_time_vector, nullptr);
        // The duration of frame 1, moved on by one place as in RecordIntoFields.
        EXPECT_EQ(r->g1.frame_time_vector[2], 60.0f);
        EXPECT_EQ(r->g1.frame_time, 50.0f);
        // The description from the main directory wins over the protocol's "Stress", which is
        // present too.
        EXPECT_EQ(Text(r->g1.study_ID), "Echo 7");
        EXPECT_EQ(Text(r->g3.patient_ID), "P-9");
        EXPECT_EQ(Text(r->g3.patient_name.family), "Doe");
        EXPECT_NEAR(r->g3.patient_size, 1.8, 1e-5);
        EXPECT_EQ(r->g3.patient_weight, 80.0f);
        EXPECT_EQ(r->g3.patient_sex, 'F');
        EXPECT_EQ(Text(r->g4.scan_protocol), "Stress Peak");
        ASSERT_EQ(r->g4.us.nb_region, 1);
        EXPECT_EQ(r->g4.us.region[0].region_max_x, 639);
        EXPECT_EQ(r->g4.us.region[0].physical_delta_x, 0.25f);
      },
      Image_Format_Id::Tiff);
  EXPECT_TRUE(a.header);
  EXPECT_TRUE(seen);
}

}  // namespace
