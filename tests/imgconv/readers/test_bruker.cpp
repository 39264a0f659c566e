// The Bruker parameter language and its keywords, one parameter file at a
// time on a list that starts with one record (as the study reader hands
// them over); the study tree itself is read through the fixture table
// (fixtures_bruker.cpp).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fixtures_bruker.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/bruker_parameters.h"
#include "reader_road.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

// The records one parameter file gives, from memory, with `most` records
// allowed.
struct Parsed {
  // Null-terminated array, owned here and released with its records by the destructor.
  Kest_Image** list = nullptr;
  bool failed = false;
  ~Parsed() { Kest_Image_Header_Free_List(nullptr, list); }
  long long size() const {
    long long n = 0;
    while (list[n] != nullptr) ++n;
    return n;
  }
};

// Returns nothing and fills `out` instead, because GoogleTest's ASSERT macros can only be used in
// a function returning void.
void Parse(const std::string& text, long long most, Parsed* out) {
  // Two zeroed slots: the one record the parser starts from and the null that ends the list.
  out->list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  ASSERT_NE(out->list, nullptr);
  out->list[0] = Kest_Image_Header_New(nullptr);
  ASSERT_NE(out->list[0], nullptr);
  Kest_Image file{};
  file.source = Image_Source_Stream;
  // The record's input pointer is not const, hence the cast. The bytes are not copied here, so
  // `text` has to outlive the parse; a temporary passed by the caller does, as it lives to the end
  // of the full call expression.
  file.input = const_cast<char*>(text.data());
  file.file_size = static_cast<uint32_t>(text.size());
  Reader_Input input(nullptr, "test_bruker");
  ASSERT_TRUE(input.Open(&file));
  Bruker_Study study;
  study.list = out->list;
  study.most_records = most;
  Bruker_Parse_File(input, study);
  // The parser can grow the list, which may move the array, so the pointer is taken back from the
  // study. Keeping the old one would leave the destructor with a stale list.
  out->list = study.list;
  out->failed = study.failed;
}

// Looks for a fragment inside each message, so a case can name just the part that matters and
// leave out the wording around it.
bool Said(const testkit::Capture_Sink& sink, const std::string& fragment) {
  for (const testkit::Message& m : sink.messages())
    if (m.text.find(fragment) != std::string::npos) return true;
  return false;
}

// One parameter file and what it should give. An empty `says` makes no demand on the messages, it
// does not require silence; an empty `check` leaves only the record count to be compared.
struct Bruker_Case {
  const char* why;
  std::string text;  // the parameter file
  std::string says;  // a fragment of a message, or ""
  long long records;
  std::function<void(Kest_Image** l)> check;
};

TEST(Bruker_Parameters, LinesArraysAndKeywords) {
  // A marker put after the parameter under test: res_x of 7 proves that the parser found its place
  // again and read on, while 0 proves that it stopped before this line.
  const std::string six = "##$IM_SIX=7\n";
  const auto six_is = [](int n) { return [n](Kest_Image** l) { EXPECT_EQ(l[0]->res_x, n); }; };
  // In the texts, \x01 and \x02 stand around the values within a message. The literals are split
  // after \x01 because a hex escape takes in every hex digit that follows: "\x015" would be the
  // single character 0x15. An accepted array can set the record count, as three echo times give
  // three records, one value each.
  const Bruker_Case cases[] = {
      // Arrays
      {"array whose elements span two lines", "##$IMND_echo_time=( 3 )\n5 6\n7\n", "", 3,
       [](Kest_Image** l) { EXPECT_FLOAT_EQ(l[2]->g4.mr.TE, 7.0f); }},
      {"array declaring more elements than follow before the next parameter",
       "##$IMND_echo_time=( 5 )\n5 6\n" + six, "declares \x01" "5\x02 elements, \x01" "2\x02 follow", 1,
       six_is(7)},
      {"array declaring more elements than the file holds", "##$IMND_echo_time=( 5 )\n5 6\n",
       "declares \x01" "5\x02 elements, \x01" "2\x02 follow", 1, {}},
      {"parenthesis never closed: no element ends", "##$RECO_size=( 2 )\n(4 3\n" + six, "follow: ignored", 1,
       six_is(7)},
      {"huge dimensions are refused before anything is read", "##$RECO_size=( 100000, 100000, 100000 )\n1 2\n" + six,
       "declares more than \x01" "1000000\x02 elements", 1, six_is(7)},
      {"array value longer than its buffer",
       "##$IMND_echo_time=( 3000 )\n" + [] {
         // Lines of 127 elements within the line limit: 24 of them hold
         // the 3,000 elements in about 6,000 characters.
         std::string line;
         // 127 digits and 126 blanks make 253 characters, so the line limit of 256 is not what
         // ends this case.
         for (int k = 0; k < 127; ++k) line += k == 0 ? "1" : " 1";
         std::string lines;
         // 30 lines hold 3,810 elements, more than the 3,000 declared, so the array does not run
         // short; the character limit is met first.
         for (int l = 0; l < 30; ++l) lines += line + "\n";
         return lines;
       }() + six,
       "holds more than 4096 characters", 1, {}},
      {"size list that cannot be read: the parameter counts 0", "##$IM_SIX=(x)\n", "", 1, six_is(0)},
      {"negative size", "##$IMND_echo_time=( -3 )\n1 2 3\n", "", 1,
       [](Kest_Image** l) { EXPECT_FLOAT_EQ(l[0]->g4.mr.TE, 0.0f); }},
      {"text value after a size list: one line", "##$SUBJECT_id=( 64 )\n<rat_9>\n" + six, "", 1,
       [](Kest_Image** l) {
         // The angle brackets are taken off the text, and the marker shows that just one line was
         // used up.
         EXPECT_STREQ(l[0]->g3.patient_ID, "rat_9");
         EXPECT_EQ(l[0]->res_x, 7);
       }},
      {"text never closed is kept as it is", "##$SUBJECT_id=<rat\n", "", 1,
       [](Kest_Image** l) { EXPECT_STREQ(l[0]->g3.patient_ID, "<rat"); }},
      // Lines
      {"line over 256 characters ends the file", "##$SUBJECT_id=<" + std::string(300, 'x') + ">\n" + six,
       "line too long (>256) in Bruker header", 1, six_is(0)},
      {"comment holding '=' changes nothing", "$$ ##$IM_SIX=9\n", "", 1, six_is(0)},
      {"last line without its line end", "##$IM_SIX=5", "", 1, six_is(5)},
      {"carriage returns dropped, control characters become blanks", "##$IMND_echo_time=( 2 )\r\n5\x01" "10\r\n",
       "", 2, [](Kest_Image** l) { EXPECT_FLOAT_EQ(l[1]->g4.mr.TE, 10.0f); }},
      {"JCAMP-DX labels without '$' are not parameters", "##IM_SIX=9\n", "", 1, six_is(0)},
      // The list
      {"im_siz grows the list to n copies of the first", "##$IM_SIX=4\n##$IM_SIZ=24\n", "", 24,
       [](Kest_Image** l) { EXPECT_EQ(l[23]->res_x, 4); }},
      {"im_siz above what 2dseq can hold is refused", "##$IM_SIZ=1000000\n",
       "asks for \x01" "1000000\x02 images, \"2dseq\" holds room for \x01" "64", 1, {}},
      {"acqp array of another count changes nothing", "##$IM_SIZ=2\n##$ACQ_echo_time=( 3 )\n1 2 3\n", "", 2,
       [](Kest_Image** l) { EXPECT_FLOAT_EQ(l[0]->g4.mr.TE, 0.0f); }},
      {"the same name in imnd grows the list", "##$IM_SIZ=2\n##$ACQ_inversion_time=( 3 )\n1 2 3\n", "", 3,
       [](Kest_Image** l) { EXPECT_FLOAT_EQ(l[2]->g4.mr.TI, 3.0f); }},
      // Keywords
      {"transverse slices, direction word Left", "##$IMND_slice_orient=Transverse_Left\n", "", 1,
       [](Kest_Image** l) {
         EXPECT_EQ(l[0]->image_type, 1);
         EXPECT_EQ(l[0]->g1.orient_col, 1);
       }},
      {"arbitrary slices ignore the direction word", "##$IMND_slice_orient=Arbitrary_Head\n", "", 1,
       [](Kest_Image** l) {
         // The type is set from the first word, but orient_col stays 0, where Transverse_Left made
         // it 1.
         EXPECT_EQ(l[0]->image_type, 8);
         EXPECT_EQ(l[0]->g1.orient_col, 0);
       }},
      {"a direction word not in the table changes nothing", "##$IMND_slice_orient=Coronal_Up\n", "", 1,
       [](Kest_Image** l) { EXPECT_EQ(l[0]->image_type, 0); }},
      {"patient entry and position told by their first characters",
       "##$SUBJECT_entry=SUBJ_ENTRY_FeetFirst\n##$SUBJECT_position=SUBJ_POS_Pro\n", "", 1,
       [](Kest_Image** l) {
         EXPECT_EQ(l[0]->g3.patient_entry, 32);
         EXPECT_EQ(l[0]->g3.patient_posture, 2);
       }},
      {"total time of 1 hour, 2 minutes and 3 seconds", "##$IMND_total_time=<1h2m3s>\n", "", 1,
       [](Kest_Image** l) { EXPECT_FLOAT_EQ(l[0]->g4.scan_time, 3723.0f); }},
      {"nc_proc of 3", "##$NC_PROC=3\n", "", 1, [](Kest_Image** l) { EXPECT_FLOAT_EQ(l[0]->g2.rescale_slope, 8.0f); }},
      {"word type with a leading underscore leaves the bits unset", "##$RECO_wordtype=_16BIT_SGN_INT\n", "", 1,
       [](Kest_Image** l) { EXPECT_EQ(l[0]->g2.pix_store, 0); }},
      {"32-bit signed word type", "##$RECO_wordtype=_32BIT_SGN_INT\n", "", 1,
       [](Kest_Image** l) {
         EXPECT_EQ(l[0]->g2.pix_store, 32);
         EXPECT_EQ(l[0]->g2.pix_signed, 1);
       }},
      {"dattype code not known", "##$DATTYPE=7\n", "Unrecognized value for DATTYPE (=\x01" "7\x02) !", 1,
       [](Kest_Image** l) { EXPECT_EQ(l[0]->g2.pix_store, 0); }},
      {"pr_sta without a count of images leaves the spacing unset",
       "##$PR_STA=25.6 25.6 4.8 0 0 0 0 0 0 0 0 0 0 0 0 1\n", "", 1,
       [](Kest_Image** l) {
         // 25.6 in the file comes out as 256, ten times as much.
         EXPECT_FLOAT_EQ(l[0]->g1.fov.x, 256.0f);
         // Still at or above the unset mark: without a count of images, the third value of 4.8
         // gives no spacing.
         EXPECT_GE(l[0]->g1.dim.z, Kest_Unset);
       }},
      {"the read direction turned about the normal by the slice angle",
       "##$IMND_slice_angle_eq=90\n##$IMND_slicepack_vector=( 3 )\n0 0 1\n##$IMND_read_vector=( 3 )\n1 0 0\n", "",
       1,
       [](Kest_Image** l) {
         // Turning the read direction (1,0,0) by 90 degrees about the normal (0,0,1) gives (0,1,0)
         // for orient_h. The expected orient_v is the normal crossed with it: (0,0,1) x (0,1,0) =
         // (-1,0,0).
         const Kest_Image* r = l[0];
         EXPECT_NEAR(r->g1.orient_h.x, 0.0f, 1e-5f);
         EXPECT_NEAR(r->g1.orient_h.y, 1.0f, 1e-5f);
         EXPECT_NEAR(r->g1.orient_v.x, -1.0f, 1e-5f);
         EXPECT_NEAR(r->g1.orient_v.y, 0.0f, 1e-5f);
       }},
      {"no slice angle in this study: the direction is only negated",
       "##$IMND_slicepack_vector=( 3 )\n0 0 1\n##$IMND_read_vector=( 3 )\n1 0 0\n", "", 1,
       [](Kest_Image** l) {
         // With no angle, (1,0,0) becomes (-1,0,0), and the normal crossed with that gives
         // (0,-1,0). An angle of 0 given in the file is not covered by this case.
         EXPECT_NEAR(l[0]->g1.orient_h.x, -1.0f, 1e-5f);
         EXPECT_NEAR(l[0]->g1.orient_v.y, -1.0f, 1e-5f);
       }},
  };
  for (const Bruker_Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Set up before the parse so that its messages are there to search; a new sink for each case
    // keeps one case's messages from satisfying another.
    testkit::Capture_Sink sink;
    Parsed p;
    // 64 is the limit that the refused im_siz case expects to see in its message; the 24 images of
    // the accepted case fit below it.
    Parse(vendor_fixtures::Bruker_Parameters(c.text), 64, &p);
    if (!c.says.empty()) {
      EXPECT_TRUE(Said(sink, c.says)) << c.says;
    }
    EXPECT_EQ(p.size(), c.records);
    // Calling an empty std::function throws, so cases without a check are skipped.
    if (c.check) c.check(p.list);
  }
}

// Several reads of the same study, as the program opens it, give the same
// records: nothing of one read lives on into the next.
TEST(Bruker_Parameters, ReadingTheStudyTwiceGivesTheSame) {
  // Has to outlive both reads, since the second one opens the same files again.
  testkit::Temp_Dir dir;
  for (const auto& [name, bytes] : vendor_fixtures::Bruker_Companions("twice", 24 * 12))
    (void)dir.write(name, bytes);
  // The companion files are already in place; the path kept here is the one handed to the reader.
  const std::string d3proc = dir.write(vendor_fixtures::Bruker_Reco_Folder("twice") + "d3proc",
                                       vendor_fixtures::Bruker_D3proc(24));
  testkit::Capture_Sink sink;
  // A stream size of 0 makes the second argument a file path.
  const reader_road::Road_Answer first = reader_road::Read(0, d3proc.c_str());
  // Checked before the comparison, as two reads that both gave no records would also be equal.
  ASSERT_EQ(first.records.size(), 24u);
  // Compares the format, the header flag and each record's fields, the pixel checksum among them,
  // so a change in the pixels shows as well as one in the header.
  EXPECT_EQ(reader_road::Read(0, d3proc.c_str()), first);
}

}  // namespace
