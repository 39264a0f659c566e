// The private DSR and DEFF tags of a TIFF file decoded into the records kept
// with the open libtiff handle: the values as stored, cut to the room the
// records have, and bad offsets or counts refused with a message while the
// image directory stays usable.
#include <tiffio.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/tiff_handle.h"
#include "imgconv/readers/tiff_private.h"
#include "support/utilcore/byte_source.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tiff_clips.h"

namespace {

using testkit::Order;
using tiff_clips::Deff_Clip;
using tiff_clips::Dsr_Clip;
using tiff_writer::Bytes;
using tiff_writer::Long;
using tiff_writer::Short;

// A handle opened over bytes that live as long as it does.
struct Opened {
  // The byte source is given a pointer into this string, so the string must not be changed or
  // moved while the handle is open.
  std::string bytes;
  Tiff_Storage* storage = nullptr;
  // The parameter is moved into the member first and the pointer is taken from the member. Taken
  // from b, it could point at storage that ends with the constructor.
  explicit Opened(std::string b) : bytes(std::move(b)) {
    storage = Tiff_Storage_Open(nullptr, Byte_Source::Memory(bytes.data(), bytes.size(), "clip.tif"));
  }
  // The destructor body runs before the members are destroyed, so bytes still exists while the
  // handle is being closed.
  ~Opened() { Tiff_Storage_Close(storage); }
  // A copy would close the same storage a second time, and its handle would still read from the
  // first object's string. Declaring these deleted also rules out the implicit move operations.
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
};

// A plain, case-sensitive substring search over the captured messages. An empty fragment would
// match any message, so Run_Case tests for an empty expected message before it comes here.
bool Tiff_Private_Said(const testkit::Capture_Sink& sink, const std::string& fragment) {
  for (const testkit::Message& m : sink.messages())
    if (m.text.find(fragment) != std::string::npos) return true;
  return false;
}

// Joins n lines without a line feed after the last one: n = 3 gives "line0\nline1\nline2". A final
// line feed would matter, since patient info turns it into one more, empty line.
std::string Tiff_Private_Lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "line" + std::to_string(i) + (i + 1 < n ? "\n" : "");
  return text;
}

// A case: the clip, what its records hold, the message it gives (none when
// empty: then no error at all).
template <typename Clip>
struct Tiff_Private_Case {
  const char* why;
  // May be left empty, in which case the clip keeps its default values.
  std::function<void(Clip*)> build;
  // Has to be set: Run_Case calls it without testing it, and an empty std::function throws.
  std::function<void(const Tiff_Storage&)> check;
  // A fragment of the expected message, not the whole text. Naming one also switches off the test
  // for other errors and warnings in that case.
  const char* message = "";
};

// Builds the clip, has file turn it into bytes, opens them and hands the storage to the case's
// check. Clip is deduced from both arguments, so a table of DSR cases can't be run with the DEFF
// file builder.
template <typename Clip>
void Run_Case(const Tiff_Private_Case<Clip>& c, std::string (*file)(const Clip&)) {
  SCOPED_TRACE(c.why);
  Clip clip;
  if (c.build) c.build(&clip);
  // Declared before the handle so that messages given while opening are captured; the private tags
  // are decoded during that call. It is also destroyed after the handle has been closed.
  testkit::Capture_Sink sink;
  Opened o(file(clip));
  // A failed ASSERT leaves this function and not the calling test, so the remaining cases of the
  // table still run.
  ASSERT_NE(o.storage, nullptr);
  c.check(*o.storage);
  if (*c.message != '\0') {
    EXPECT_TRUE(Tiff_Private_Said(sink, c.message)) << c.message;
  } else {
    EXPECT_FALSE(Tiff_Private_Said(sink, "ERROR")) << "an error";
    // Warnings are looked at one by one so that a failure prints the text of the message that
    // caused it.
    for (const testkit::Message& m : sink.messages()) EXPECT_EQ(m.text.find("WARNING"), std::string::npos) << m.text;
  }
  // Holds for both kinds of case. libtiff gives this warning for a tag it has no definition for,
  // so its absence shows that the private tags were registered before the directory was read.
  EXPECT_FALSE(Tiff_Private_Said(sink, "Unknown field"));
}

TEST(Tiff_Private_Dsr, TagsIntoTheRecord) {
  using C = Tiff_Private_Case<Dsr_Clip>;
  const std::string twenty = Tiff_Private_Lines(20);
  const C cases[] = {
      {"frames, their times and field offsets",
       [](Dsr_Clip* c) {
         // The values of a frame are its duration, its start, and whether it has an even and an
         // odd field. The second one here lasts 33, starts at 40 and has both.
         c->frames = {{40, 0, true, true}, {33, 40, true, true}};
         c->map_type = 5;
       },
       [](const Tiff_Storage& s) {
         ASSERT_TRUE(s.dsr);
         const DSR_Record& d = *s.dsr;
         // The check doesn't see the clip that build filled, so the same frames are set again here
         // to work out the expected field offsets. A change to the frames above has to be repeated
         // here.
         Dsr_Clip c;
         c.frames = {{40, 0, true, true}, {33, 40, true, true}};
         EXPECT_EQ(d.application_id, 1);
         EXPECT_EQ(d.nb_frame, 2);
         EXPECT_EQ(d.image_map_type, 5);
         // Compared as a whole, so an additional flag bit would fail the case as well.
         EXPECT_EQ(d.flags, DSR_Flag_Has_Application);
         // Guards the indexing below. Inside a lambda a failed ASSERT returns from the lambda
         // alone.
         ASSERT_EQ(d.frame_timing.size(), 2u);
         EXPECT_EQ(d.frame_timing[1].duration, 33);
         EXPECT_EQ(d.frame_timing[1].start, 40);
         EXPECT_EQ(d.frame_timing[1].even_offset, tiff_clips::Dsr_Field_Offset(c, 1, 0));
         EXPECT_EQ(d.frame_timing[1].odd_offset, tiff_clips::Dsr_Field_Offset(c, 1, 1));
         EXPECT_FALSE(s.deff);
       }},
      {"a frame with only its odd field",
       [](Dsr_Clip* c) { c->frames = {{40, 0, false, true}}; },
       [](const Tiff_Storage& s) {
         ASSERT_EQ(s.dsr->frame_timing.size(), 1u);
         // A missing field is marked by DSR_No_Field and not by offset 0; the odd field that is
         // there starts right at the pixel block.
         EXPECT_EQ(s.dsr->frame_timing[0].even_offset, DSR_No_Field);
         EXPECT_EQ(s.dsr->frame_timing[0].odd_offset, tiff_writer::Pixels_At);
       }},
      {"SamplesPerPixel 2 with tag 33781 reads as one sample",
       [](Dsr_Clip* c) { c->samples = 2; },
       [](const Tiff_Storage& s) {
         // TIFFGetField takes its outputs as variable arguments, so the compiler can't check their
         // types. This tag needs a uint16_t, whereas the image width further down needs a
         // uint32_t.
         uint16_t samples = 0;
         ASSERT_EQ(TIFFGetField(s.handle, TIFFTAG_SAMPLESPERPIXEL, &samples), 1);
         EXPECT_EQ(samples, 1);
         // The tag now reads 1, so this flag is what still tells that the file had announced two
         // samples.
         EXPECT_EQ(s.dsr->flags, DSR_Flag_Has_Application | DSR_Flag_Two_Samples);
         // Starts at 9 so that the expected 0 must have been written by the call. The tag returns
         // a count and a pointer to the list, and both outputs have to be passed.
         uint16_t extra = 9;
         uint16_t* kinds = nullptr;
         ASSERT_EQ(TIFFGetField(s.handle, TIFFTAG_EXTRASAMPLES, &extra, &kinds), 1);
         EXPECT_EQ(extra, 0);
       },
       // libtiff's own word on two grey samples without ExtraSamples.
       "Defining non-color channels as ExtraSamples"},
      {"SamplesPerPixel 2 without tag 33781 stays 2",
       [](Dsr_Clip* c) {
         c->samples = 2;
         c->application = false;
       },
       [](const Tiff_Storage& s) {
         uint16_t samples = 0;
         ASSERT_EQ(TIFFGetField(s.handle, TIFFTAG_SAMPLESPERPIXEL, &samples), 1);
         EXPECT_EQ(samples, 2);
         EXPECT_EQ(s.dsr->flags & DSR_Flag_Has_Application, 0);
       },
       "Defining non-color channels as ExtraSamples"},
      {"no frames: frame timing empty",
       [](Dsr_Clip* c) { c->nb_frame = 0; },
       [](const Tiff_Storage& s) { EXPECT_TRUE(s.dsr->frame_timing.empty()); }},
      {"timing for fewer frames than announced: the others without fields",
       [](Dsr_Clip* c) { c->nb_frame = 3; },
       [](const Tiff_Storage& s) {
         // The announced count sets the size, not the timing tag. With 3 announced and 1 stored,
         // slot 0 is filled and slot 2 keeps DSR_No_Field for both fields.
         ASSERT_EQ(s.dsr->frame_timing.size(), 3u);
         EXPECT_EQ(s.dsr->frame_timing[0].even_offset, tiff_writer::Pixels_At);
         EXPECT_EQ(s.dsr->frame_timing[2].even_offset, DSR_No_Field);
         EXPECT_EQ(s.dsr->frame_timing[2].odd_offset, DSR_No_Field);
       },
       "Frame timing (Tag:33783) holds 1 frames, should be 3"},
      {"description of count 1 is absent; colour map of 4 bytes keeps 0xFF after them",
       [](Dsr_Clip* c) {
         // A raw entry: tag, field type, values, text and the count to write. Type 2 is ASCII,
         // whose count includes the closing NUL, so a count of 1 means a text without characters.
         c->main_extra = {{33787, 2, {}, "", 1}};
         c->color_map = {7, 1, 2, 3};
       },
       [](const Tiff_Storage& s) {
         EXPECT_FALSE(s.dsr->application_description);
         // Four stored bytes and seven of 0xFF make up the 11 the record has room for.
         const std::array<uint8_t, 11> want = {7, 1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
         EXPECT_EQ(s.dsr->color_map, want);
       }},
      {"description, baseline, data type; a colour map of 14 bytes is cut at 11",
       [](Dsr_Clip* c) {
         // 70000 doesn't fit in 16 bits; a baseline narrowed on its way to the record would come
         // out as 4464.
         c->main_extra = {tiff_writer::Ascii(33787, "Cardiac"), Long(33790, {70000}), Short(33791, {4})};
         c->color_map = std::vector<uint32_t>(14, 9);
       },
       [](const Tiff_Storage& s) {
         EXPECT_EQ(s.dsr->application_description.value_or("-"), "Cardiac");
         EXPECT_EQ(s.dsr->color_baseline, 70000u);
         EXPECT_EQ(s.dsr->data_type, 4);
         // Index 10 is the last of the 11 places, so the cut map fills the record to its end.
         EXPECT_EQ(s.dsr->color_map[10], 9);
       }},
      {"sub-directory colour map overwrites the bytes it carries",
       [](Dsr_Clip* c) {
         c->color_map = {7, 1, 2, 3};
         // Tag numbers mean something else inside the sub-directory: 262 is the colour map here
         // and the photometric interpretation in the image directory. Two bytes laid over 7, 1, 2,
         // 3 give 8, 8, 2, 3, and the 0xFF after them stay.
         c->sub = {Bytes(262, {8, 8})};
       },
       [](const Tiff_Storage& s) {
         EXPECT_EQ(s.dsr->color_map[0], 8);
         EXPECT_EQ(s.dsr->color_map[1], 8);
         EXPECT_EQ(s.dsr->color_map[2], 2);
         EXPECT_EQ(s.dsr->color_map[4], 0xFF);
       }},
      {"patient info of two lines without a final line feed",
       [](Dsr_Clip* c) { c->sub = {tiff_writer::Ascii(256, "ID7\nDOE")}; },
       [](const Tiff_Storage& s) {
         // The lines are optionals, and "-" stands in for an absent one. This keeps an absent line
         // apart from one that is present but empty, which gives "".
         EXPECT_EQ(s.dsr->patient_info[0].value_or("-"), "ID7");
         EXPECT_EQ(s.dsr->patient_info[1].value_or("-"), "DOE");
         EXPECT_FALSE(s.dsr->patient_info[2]);
       }},
      {"patient info with a final line feed: a third, empty line",
       [](Dsr_Clip* c) { c->sub = {tiff_writer::Ascii(256, "ID7\nDOE\n")}; },
       [](const Tiff_Storage& s) { EXPECT_EQ(s.dsr->patient_info[2].value_or("-"), ""); }},
      {"patient info of 20 lines keeps 15; a line is cut at 1023 characters",
       [twenty](Dsr_Clip* c) { c->sub = {tiff_writer::Ascii(256, std::string(2000, 'x') + "\n" + twenty)}; },
       [](const Tiff_Storage& s) {
         // The long line takes slot 0 and pushes the others up by one, so slot k holds "line"
         // followed by k - 1. The last of the 15 slots, 14, therefore holds line13.
         EXPECT_EQ(s.dsr->patient_info[0].value_or("").size(), 1023u);
         EXPECT_EQ(s.dsr->patient_info[14].value_or("-"), "line13");
       }},
      {"stats, protocol and its numbers, cut to the record's room",
       [](Dsr_Clip* c) {
         // Ten stats go into 8 places and five numbers into 4. The blank line in the protocol text
         // takes no slot, so "Rest" follows "Echo" directly, unlike the empty last line that
         // patient info keeps.
         c->sub = {Short(257, {30, 1, 170, 2, 65, 3, 72, 1, 99, 99}), tiff_writer::Ascii(260, "Echo\n\nRest\nApical\nMore"),
                   Short(261, {3, 1, 4, 2, 99})};
       },
       [](const Tiff_Storage& s) {
         const std::array<int16_t, 8> stats = {30, 1, 170, 2, 65, 3, 72, 1};
         EXPECT_EQ(s.dsr->patient_stats, stats);
         EXPECT_EQ(s.dsr->protocol[0].value_or("-"), "Echo");
         EXPECT_EQ(s.dsr->protocol[1].value_or("-"), "Rest");
         EXPECT_EQ(s.dsr->protocol[2].value_or("-"), "Apical");
         const std::array<int16_t, 4> numbers = {3, 1, 4, 2};
         EXPECT_EQ(s.dsr->protocol_numbers, numbers);
       }},
      {"timers fill their slots; study text, measurements and calibration as stored",
       [](Dsr_Clip* c) {
         // Three slots are announced, but the text has two entries that aren't blank. "T2" moves
         // up to slot 1 and slot 2 stays absent.
         c->sub = {Long(258, {3}), tiff_writer::Ascii(259, "T1\n\nT2"), tiff_writer::Ascii(263, "note"),
                   tiff_writer::Byte_Text(264, std::string("\x01\x00\x02", 3)), tiff_writer::Byte_Text(266, "CAL!")};
       },
       [](const Tiff_Storage& s) {
         EXPECT_EQ(s.dsr->nb_timer, 3u);
         ASSERT_EQ(s.dsr->timers.size(), 3u);
         EXPECT_EQ(s.dsr->timers[1].value_or("-"), "T2");
         EXPECT_FALSE(s.dsr->timers[2]);
         EXPECT_EQ(s.dsr->study_text.value_or("-"), "note");
         EXPECT_EQ(s.dsr->measurements, (std::vector<uint8_t>{1, 0, 2}));
         EXPECT_EQ(s.dsr->calibration, (std::vector<uint8_t>{'C', 'A', 'L', '!'}));
       }},
      {"more timer texts than timers: later entries stay unread",
       [](Dsr_Clip* c) {
         // Two texts for one timer end the reading of the sub-directory at tag 259. Tags 260 and
         // 266 come after it and so leave nothing in the record, although they are well formed.
         c->sub = {Long(258, {1}), tiff_writer::Ascii(259, "T1\nT2"), tiff_writer::Ascii(260, "Echo"),
                   tiff_writer::Byte_Text(266, "CAL!")};
       },
       [](const Tiff_Storage& s) {
         EXPECT_EQ(s.dsr->timers.size(), 1u);
         EXPECT_FALSE(s.dsr->protocol[0]);
         EXPECT_FALSE(s.dsr->calibration);
       },
       "Timers (Tag:259) hold more than 1 texts"},
      {"a huge timer count makes no more slots than the text could fill",
       [](Dsr_Clip* c) { c->sub = {Long(258, {0xFFFFFFFF}), tiff_writer::Ascii(259, "T1")}; },
       [](const Tiff_Storage& s) {
         // The count comes from the file and can be any 32-bit number. Sizing the vector by it
         // would ask for over four billion slots for a text of two characters.
         EXPECT_LE(s.dsr->timers.size(), 2u);
         EXPECT_EQ(s.dsr->timers[0].value_or("-"), "T1");
       }},
      {"one angle for 12 frames gives 12 equal angles",
       [](Dsr_Clip* c) {
         // The clip still carries timing for one frame, hence the frame timing message expected
         // below. The single angle is repeated for the 12 announced frames.
         c->nb_frame = 12;
         c->sub = {Short(265, {32})};
       },
       [](const Tiff_Storage& s) { EXPECT_EQ(s.dsr->angles, std::vector<int16_t>(12, 32)); },
       "Frame timing (Tag:33783)"},
      {"angles beyond the frames are cut",
       [](Dsr_Clip* c) { c->sub = {Short(265, {16, 48, 64})}; },
       [](const Tiff_Storage& s) { EXPECT_EQ(s.dsr->angles, std::vector<int16_t>{16}); }},
      {"angles with no frames are ignored",
       [](Dsr_Clip* c) {
         // No message is listed, so the angle has to be dropped without an error or a warning.
         c->nb_frame = 0;
         c->sub = {Short(265, {32})};
       },
       [](const Tiff_Storage& s) { EXPECT_TRUE(s.dsr->angles.empty()); }},
  };
  for (const C& c : cases) Run_Case(c, &tiff_clips::Dsr_File);
}

// Makes the stored values of one region. The first 15 count up from first, and places not set
// below stay 0. The stride must be at least 31, because index 30 is written; at 32 the last value
// is a zero of padding.
std::vector<uint32_t> Region_Values(uint32_t first, int stride) {
  std::vector<uint32_t> v(static_cast<std::size_t>(stride));
  for (int k = 0; k < 15; ++k) v[k] = first + k;
  // ref_value_x 3/2, delta_x with denominator 0.
  v[15] = 3, v[16] = 2, v[21] = 5, v[22] = 0;
  // The frequency is stored as 3500000 and expected as 3500 in the record, a division by 1000,
  // while 4000 is kept as it is. The last pair is a fraction: 1 / 4 = 0.25.
  v[27] = 3500000, v[28] = 4000, v[29] = 1, v[30] = 4;
  return v;
}

// Region i counts up from 100 * (i + 1), so the first value tells which region was read: 100, 200,
// 300 and so on.
std::vector<uint32_t> Regions(int n, int stride) {
  std::vector<uint32_t> v;
  for (int i = 0; i < n; ++i) {
    const std::vector<uint32_t> one = Region_Values(100 * (i + 1), stride);
    v.insert(v.end(), one.begin(), one.end());
  }
  return v;
}

// The counterpart of Region_Values. Testing the first and the last of the 15 counted values, first
// and first + 14, shows a shift by even one place.
void Expect_Region(const DEFF_Region& g, uint32_t first) {
  EXPECT_EQ(g.spatial_format, first);
  EXPECT_EQ(g.units_z, first + 14);
  EXPECT_FLOAT_EQ(g.ref_value_x, 1.5f);
  // The stored fraction is 5 / 0; a zero denominator gives 0 and not infinity.
  EXPECT_EQ(g.delta_x, 0.0f);
  EXPECT_EQ(g.transducer_frequency, 3500u);
  EXPECT_EQ(g.pulse_repetition_frequency, 4000u);
  EXPECT_FLOAT_EQ(g.region_data, 0.25f);
}

TEST(Tiff_Private_Deff, SubDirectoryIntoTheRecord) {
  using C = Tiff_Private_Case<Deff_Clip>;
  const C cases[] = {
      {"strips, texts cut at their width, machines and patient",
       [](Deff_Clip* c) {
         c->interlaced = true;
         c->sub_extra = {tiff_clips::Deff_Exam_Info({"P01", std::string(70, 'L'), "Ann"}),
                         tiff_clips::Deff_Machine(0x400E, {"Maker", "M1", "2.0"}),
                         tiff_clips::Deff_Machine(0x6002, {"Other"}), Long(0x401C, {3}), Short(0x401D, {2}),
                         Long(0x401F, {41, 80, 180, 7})};
       },
       [](const Tiff_Storage& s) {
         ASSERT_TRUE(s.deff);
         const DEFF_Record& d = *s.deff;
         EXPECT_EQ(d.interlaced, 1);
         EXPECT_EQ(d.nb_strip_entry, 8);  // 2 frames, 2 fields, a pair each
         ASSERT_EQ(d.strip_table.size(), 8u);
         // The table is made of pairs, an offset and then a byte count. The second field's pair
         // starts at index 2, 8 bytes further on.
         EXPECT_EQ(d.strip_table[0], tiff_writer::Pixels_At);
         EXPECT_EQ(d.strip_table[1], 8u);
         EXPECT_EQ(d.strip_table[2], tiff_writer::Pixels_At + 8);
         EXPECT_EQ(d.exam_info[0], "P01");
         // Of the 70 letters 63 are kept, and the text after them is still found at its own place.
         EXPECT_EQ(d.exam_info[1], std::string(63, 'L'));
         EXPECT_EQ(d.exam_info[2], "Ann");
         EXPECT_EQ(d.original_machine[2], "2.0");
         EXPECT_EQ(d.source_machine[0], "Other");
         EXPECT_EQ(d.version, 3u);
         EXPECT_EQ(d.subclass, 1u);
         EXPECT_EQ(d.image_subclass, 2);
         // The third of the four values stored under 0x401F.
         EXPECT_EQ(d.patient_height, 180u);
         EXPECT_FALSE(s.dsr);
       }},
      {"exam information of 440 bytes ends the sub-directory",
       [](Deff_Clip* c) {
         c->sub_extra = {tiff_writer::Byte_Text(0x400A, std::string(440, 'x')), Long(0x401C, {3})};
       },
       [](const Tiff_Storage& s) {
         ASSERT_TRUE(s.deff);
         // Entry 0x401C holds 3 but comes after the refused one, so it is never read and the
         // version stays 0.
         EXPECT_EQ(s.deff->version, 0u);
         EXPECT_EQ(s.deff->interlaced, 0);
       },
       "Exam Information (Tag:0x400A) should has 440 bytes, should be 448"},
      {"original machine of 90 bytes",
       [](Deff_Clip* c) { c->sub_extra = {tiff_writer::Byte_Text(0x400E, std::string(90, 'x'))}; },
       [](const Tiff_Storage&) {}, "Original Machine (Tag:0x400E) should has 90 bytes, should be 96"},
      {"62 values and no region count: 2 regions of 31 values",
       [](Deff_Clip* c) { c->sub_extra = {Long(0x9002, Regions(2, 31))}; },
       [](const Tiff_Storage& s) {
         // Without tag 0x400C the count follows from the length: 62 / 31 = 2.
         ASSERT_EQ(s.deff->nb_region, 2);
         ASSERT_EQ(s.deff->regions.size(), 2u);
         Expect_Region(s.deff->regions[0], 100);
         Expect_Region(s.deff->regions[1], 200);
       }},
      {"regions laid out 32 values apart",
       [](Deff_Clip* c) { c->sub_extra = {Short(0x400C, {3}), Long(0x9002, Regions(3, 32))}; },
       [](const Tiff_Storage& s) {
         // 96 values for 3 regions give a stride of 32, so the third starts at index 64. With a
         // stride of 31 it would be read from index 62, which holds the 4 of the region before it.
         ASSERT_EQ(s.deff->regions.size(), 3u);
         Expect_Region(s.deff->regions[2], 300);
       }},
      {"seven regions of 31 values: the last read from the array's end",
       [](Deff_Clip* c) { c->sub_extra = {Long(0x9002, Regions(7, 31))}; },
       [](const Tiff_Storage& s) {
         // The 217 values put the seventh region at indices 186 to 216, right up to the end. A
         // stride of 32 would need 224 values.
         ASSERT_EQ(s.deff->regions.size(), 7u);
         Expect_Region(s.deff->regions[6], 700);
       }},
      {"a region count that disagrees with the values",
       [](Deff_Clip* c) { c->sub_extra = {Short(0x400C, {3}), Long(0x9002, Regions(2, 31))}; },
       [](const Tiff_Storage& s) {
         // Three regions would need 93 or 96 values, and there are 62. The announced count stays
         // in the record while the vector is empty, so a loop over regions must go by the vector's
         // size.
         EXPECT_EQ(s.deff->nb_region, 3);
         EXPECT_TRUE(s.deff->regions.empty());
       },
       "Spatial calibration (Tag:0x9002) bad number of regions"},
  };
  for (const C& c : cases) Run_Case(c, &tiff_clips::Deff_File);
}

// Offsets and counts that point past the data: a message, the image
// directory still opens, the records keep what came before.
TEST(Tiff_Private_Bounds, BadOffsetsAndCounts) {
  struct Bad {
    const char* why;
    std::string bytes;
    const char* message;
    // Left empty where the message and the image width are all there is to test; the loop below
    // asks before calling it.
    std::function<void(const Tiff_Storage&)> check;
  };
  Dsr_Clip far;
  // Tag 33799 holds the offset of the sub-directory, here set by hand to a place far beyond the
  // end of this small file.
  far.main_extra = {Long(33799, {0x7FFFFFF0})};
  far.sub = {};
  std::string far_file = tiff_clips::Dsr_File(far);
  Dsr_Clip huge;
  // Type 1 is BYTE, so the entry claims 0x40000000 bytes, 1 GiB. The two raw entries below claim
  // the same size with wider types: 0x20000000 values of 2 bytes and 0x10000000 values of 4.
  huge.sub = {{264, 1, {}, "", 0x40000000}};
  Dsr_Clip long_timing;
  long_timing.main_extra = {{33783, 3, {1, 2}, "", 0x20000000}};
  Deff_Clip strips;
  strips.sub_extra = {{0x9000, 4, {8, 8}, "", 0x10000000}};
  // A sub-directory that claims more entries than the file holds.
  Dsr_Clip many;
  many.sub = {tiff_writer::Ascii(263, "note")};
  std::string many_file = tiff_clips::Dsr_File(many);
  // Finds the sub-directory's entry by its first 8 bytes in little-endian order: tag 0x8407
  // (33799), type 4 (LONG), count 1. The length is given because the pattern contains zero bytes.
  const std::size_t entry = many_file.find(std::string("\x07\x84\x04\x00\x01\x00\x00\x00", 8));
  ASSERT_NE(entry, std::string::npos);
  // The entry's value, the sub-directory's offset, follows those 8 bytes. Two of its four bytes
  // are read, enough while the offset is below 65536. The casts keep a byte above 0x7F from being
  // extended as a negative number.
  const uint32_t sub_at = static_cast<uint8_t>(many_file[entry + 8]) | static_cast<uint8_t>(many_file[entry + 9]) << 8;
  // A directory starts with its number of entries in two bytes. FF 7F makes that 32767, which at
  // 12 bytes each would take 393204 bytes.
  many_file[sub_at] = '\xFF';
  many_file[sub_at + 1] = '\x7F';
  const Bad cases[] = {
      {"sub-directory offset past the end", far_file, "Seek error accessing TIFF directory", {}},
      {"sub-directory entries past the end", many_file, "Can not read TIFF directory",
       [](const Tiff_Storage& s) { EXPECT_FALSE(s.dsr->study_text); }},
      {"measurements longer than the file", tiff_clips::Dsr_File(huge), "Can not read data of tag 264", {}},
      {"frame timing longer than the file", tiff_clips::Dsr_File(long_timing), "Can not read data of tag 33783",
       [](const Tiff_Storage& s) { EXPECT_EQ(s.dsr->nb_frame, 1); }},
      {"strip table longer than the file", tiff_clips::Deff_File(strips), "Can not read data of tag 36864",
       [](const Tiff_Storage& s) {
         EXPECT_EQ(s.deff->strip_table.size(), 4u);  // the table before it stays
         EXPECT_EQ(s.deff->interlaced, 0);           // entries after it are not read
       }},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Capture_Sink sink;
    Opened o(c.bytes);
    ASSERT_NE(o.storage, nullptr);
    EXPECT_TRUE(Tiff_Private_Said(sink, c.message)) << c.message;
    uint32_t width = 0;
    // Whatever the private tags did, the ordinary tags of the image directory must still be
    // readable through the same handle.
    EXPECT_EQ(TIFFGetField(o.storage->handle, TIFFTAG_IMAGEWIDTH, &width), 1);
    EXPECT_EQ(width, 4u);
    if (c.check) c.check(*o.storage);
  }
}

// A clip whose private tags are in the second directory is read as that
// directory.
TEST(Tiff_Private_Directory, LaterDirectoryBecomesCurrent) {
  // A plain picture of 3 x 2, then the clip's directory of 4 x 2 (its strip
  // at the same pixel block).
  tiff_writer::Directory clip = {Short(256, {4}), Short(257, {2}), Short(258, {8}), Short(259, {1}),
                                 Short(262, {1}), Long(273, {tiff_writer::Pixels_At}), Short(277, {1}),
                                 Short(278, {2}), Long(279, {8}), Short(33781, {1}), Short(33782, {5}),
                                 tiff_writer::Sub_Directory(33799, {})};
  // Both directories use the same 8 pixel bytes: the clip's 4 x 2 picture all of them, the 3 x 2
  // picture the first 6.
  const std::string file = tiff_writer::File(Order::Little, std::string(8, '\x05'),
                                            {tiff_writer::Grey_8(3, 2, tiff_writer::Pixels_At), clip});
  testkit::Capture_Sink sink;
  Opened o(file);
  ASSERT_NE(o.storage, nullptr);
  // libtiff counts directories from 0, so 1 is the second. The width of 4 instead of 3 confirms it
  // below.
  EXPECT_EQ(TIFFCurrentDirectory(o.storage->handle), 1);
  uint32_t width = 0;
  ASSERT_EQ(TIFFGetField(o.storage->handle, TIFFTAG_IMAGEWIDTH, &width), 1);
  EXPECT_EQ(width, 4u);
  ASSERT_TRUE(o.storage->dsr);
  EXPECT_EQ(o.storage->dsr->nb_frame, 5);
}

// The header steps that follow from the records, read through the program's
// road as a plain TIFF (the header of every TIFF-based format goes through
// the same read).
TEST(Tiff_Private_Header, RecordsIntoTheImageRecord) {
  struct Header_Case {
    const char* why;
    const char* file;  // relative to a temporary folder
    std::string bytes;
    std::function<void(const Kest_Image*)> check;
  };
  Dsr_Clip both;
  both.frames = {{40, 0, true, true}, {33, 40, true, true}};
  // The two frames differ on purpose: the field layout expected for the image is that of the first
  // frame, although the second has both fields.
  Dsr_Clip odd;
  odd.frames = {{40, 0, false, true}, {40, 40, true, true}};
  Dsr_Clip even;
  even.frames = {{40, 0, true, false}};
  Dsr_Clip colour;
  colour.map_type = 5;
  Dsr_Clip no_frames;
  no_frames.nb_frame = 0;
  // Three frames of two fields with a pair each make 12 table entries, from which the frame count
  // of 3 has to come back.
  Deff_Clip interlaced;
  interlaced.frames = 3;
  interlaced.interlaced = true;
  // Planar configuration 2 stores each sample in a plane of its own. Two frames of three planes
  // also make 12 entries, but they must count as 2 frames and not 6.
  Deff_Clip planes;
  planes.samples = 3;
  planes.planar = 2;
  const Header_Case cases[] = {
      {"DSR frames of two fields: frame count, times, two fields a frame", "s7/CLIP12.tif",
       tiff_clips::Dsr_File(both),
       [](const Kest_Image* r) {
         EXPECT_EQ(r->res_t, 2);
         // The low four bits of compression hold the field layout. The cases expect 2 for both
         // fields, 4 for a first frame with its odd field alone, 5 for the even field alone and 1
         // where no fields apply.
         EXPECT_EQ(r->g2.compression & 0xF, 2);
         EXPECT_EQ(r->res_y, 4);
         ASSERT_NE(r->g1.org_vect, nullptr);
         ASSERT_NE(r->g1.dim_vect, nullptr);
         // The record keeps milliseconds and the image vectors seconds: start 40 becomes 0.040 in
         // org_vect and duration 33 becomes 0.033 in dim_vect.
         EXPECT_FLOAT_EQ(r->g1.org_vect[1].w, 0.040f);
         EXPECT_FLOAT_EQ(r->g1.dim_vect[1].w, 0.033f);
         // Made from the path: the folder's last digit, 7, counts hundreds and the name's 12 is
         // added, 7 * 100 + 12.
         EXPECT_EQ(r->g1.series_num, 712);
         EXPECT_EQ(r->g2.pix_samples, 1);
       }},
      // In a folder of its own: the folder's last digit would count too.
      {"DSR first frame with only its odd field", "sx/X1B.tif", tiff_clips::Dsr_File(odd),
       [](const Kest_Image* r) {
         EXPECT_EQ(r->g2.compression & 0xF, 4);
         EXPECT_EQ(r->res_y, 4);
         EXPECT_EQ(r->g1.series_num, 21);
       }},
      {"DSR first frame with only its even field", "even.tif", tiff_clips::Dsr_File(even),
       [](const Kest_Image* r) { EXPECT_EQ(r->g2.compression & 0xF, 5); }},
      {"DSR colour map: four 8-bit samples", "colour.tif", tiff_clips::Dsr_File(colour),
       [](const Kest_Image* r) {
         EXPECT_EQ(r->g2.pix_samples, 4);
         EXPECT_EQ(r->g2.pix_store, 8);
       }},
      {"DSR without frames keeps one frame and no frame vectors", "none.tif", tiff_clips::Dsr_File(no_frames),
       [](const Kest_Image* r) {
         EXPECT_EQ(r->res_t, 1);
         // The vector stays null, so code that wants frame times has to test the pointer first.
         EXPECT_EQ(r->g1.dim_vect, nullptr);
         EXPECT_EQ(r->g2.compression & 0xF, 1);
       }},
      {"DEFF interlaced: frames from the strip table, two fields a frame, series from the name", "AB.tif",
       tiff_clips::Deff_File(interlaced),
       [](const Kest_Image* r) {
         EXPECT_EQ(r->res_t, 3);
         EXPECT_EQ(r->g2.compression & 0xF, 2);
         EXPECT_EQ(r->res_y, 4);
         // Two letters count in base 26 from A = 0, plus 1: AB gives 1 + 0 * 26 + 1 = 2. The ZZ
         // case below spells out the same sum.
         EXPECT_EQ(r->g1.series_num, 2);
       }},
      {"DEFF with separate planes: a strip pair per plane", "ZZ.tif", tiff_clips::Deff_File(planes),
       [](const Kest_Image* r) {
         EXPECT_EQ(r->res_t, 2);
         EXPECT_EQ(r->g2.compression & 0xF, 1);
         EXPECT_EQ(r->g1.series_num, 1 + 25 * 26 + 25);
       }},
  };
  for (const Header_Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Capture_Sink sink;
    // A new folder for each case, because folder names take part in the series number.
    testkit::Temp_Dir dir;
    const std::string path = dir.write(c.file, c.bytes);
    // The header alone: the pixel read goes on to describe the frames it
    // read (each frame's layout, palette indices).
    Kest_Image** l = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::Tiff);
    // This ASSERT stands in the test body, so a failure ends the whole test and the later cases
    // don't run.
    ASSERT_NE(l, nullptr);
    c.check(l[0]);
    // A failed ASSERT inside check leaves just the lambda, so the list is still freed here. The
    // check must not keep pointers into the record.
    Kest_Image_Header_Free_List(nullptr, l);
  }
}

}  // namespace
