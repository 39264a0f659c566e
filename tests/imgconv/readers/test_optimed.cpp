// The Optimed XA reader beyond the fixture table, each case in a folder of
// its own: raw runs (found by their patient file, or forced), damaged or
// missing patient files, run numbers, frames that end the list.
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures_jpeg.h"
#include "fixtures_optimed.h"
#include "imgconv/core/convert_config.h"
#include "imgconv/core/image_names.h"
#include "reader_road.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using F = Image_Format_Id;
using vendor_fixtures::Optimed_Patient;

// Drives the Optimed XA reader through a table of runs, each written to a fresh temporary folder
// with or without an ARCHIVE.PAT beside it. Each case goes through reader_road::Read, and the
// answer is held against the expected pixel offsets, image read results and messages. The presence
// of a version text in the patient file decides whether the format is detected or forced. A
// separate test sets the global Flag_Watch around one read and compares the list it leaves. Raw
// runs are filled with a byte pattern, so a pixel can be traced back to its place in the run.
std::string Counting(std::size_t n) {
  std::string s(n, '\0');
  // Seven is odd, so 256 bytes in a row all differ before the pattern repeats; byte 24, for
  // example, is 24 * 7 + 1 = 169.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 1) & 0xFF);
  return s;
}

struct Optimed_Case {
  const char* why;
  std::optional<Optimed_Patient> patient;  // none: no ARCHIVE.PAT
  std::string run_name;
  std::string run;
  // Their number is also the expected number of records, and an empty list means the header read
  // must fail.
  std::vector<unsigned> offsets;  // the records' pixel offsets
  // Parts of messages: each must occur in some message, while further messages do not fail the
  // case.
  std::vector<std::string> says = {};
  int pixels = 1;  // what each record's image read answers
  std::function<void(Kest_Image**)> check = {};
};

// Sets only what the cases vary. The other fields keep the fixture's defaults, so the patient ID,
// series and speed that a check expects come from there.
Optimed_Patient Patient(uint16_t width, uint16_t height, std::size_t cut = 0, bool version = true) {
  Optimed_Patient p;
  p.width = width;
  p.height = height;
  p.cut = cut;
  p.version = version;
  return p;
}

TEST(Optimed_Reader, RunsAndPatientFiles) {
  const std::string frame = vendor_fixtures::Lossless_Grey_8(8, 4, 0);
  std::string cut_short = vendor_fixtures::Optimed_Jpeg_Run({frame, frame});
  cut_short.resize(cut_short.size() - 2);  // the last frame's size still fits, its data does not
  // Four frames of 512 x 512 at one byte a pixel: 4 * 262144 = 1048576.
  const std::string million = Counting(1048576);
  const std::vector<Optimed_Case> cases = {
      {"raw run without a patient file: 512 x 512 frames from the first byte", std::nullopt, "XA01.raw", million,
       {0, 262144, 524288, 786432}, {}, 1,
       [&](Kest_Image** l) {
         // A failed ASSERT leaves only this lambda, which is enough to keep the next line from
         // reading through a null pointer.
         ASSERT_NE(l[1]->data, nullptr);
         // Byte 3 of the second frame, which starts at 262144.
         EXPECT_EQ(static_cast<const uint8_t*>(l[1]->data)[3], static_cast<uint8_t>(million[262147]));
         EXPECT_EQ(l[3]->g1.image_num, 4);
         EXPECT_EQ(l[3]->g2.compression, 0);
       }},
      {"raw run of the patient file's matrix: no more records than the run's images", Patient(4, 3), "XA03.raw",
       Counting(7 * 12), {0, 12, 24, 36, 48}, {}, 1,
       [](Kest_Image** l) {
         EXPECT_EQ(l[0]->image_type & Image_Type_Coronal, Image_Type_Coronal);
         EXPECT_FLOAT_EQ(l[0]->g1.frame_time, 0.0f);  // a speed of 0 gives no frame time
         // The 84 bytes would hold seven 4 x 3 frames, yet the list stops at five; positions count
         // from 1.
         EXPECT_EQ(l[4]->g1.temporal_pos, 5);
         ASSERT_NE(l[2]->data, nullptr);
         // The third frame starts at 2 * 12 = 24, so its first byte is the pattern's value there.
         EXPECT_EQ(static_cast<const uint8_t*>(l[2]->data)[0], static_cast<uint8_t>(24 * 7 + 1));
       }},
      {"raw run shorter than one frame gives no record", Patient(4, 3), "XA03.raw", Counting(10), {}},
      {"a width of 0 in the patient file leaves no frame to count", Patient(0, 3), "XA03.raw", Counting(64), {},
       {"Invalid image resolution (x:\x01" "0\x02,y:\x01" "3\x02) in ARCHIVE.PAT"}},
      {"patient file shorter than its record", Patient(8, 4, 600), "XA01.run",
       vendor_fixtures::Optimed_Jpeg_Run({frame}), {},
       {"End of File while reading: (600 /vs/ 670)", "Error reading ARCHIVE.PAT"}},
      {"patient file without a version text: its record from the first byte", Patient(8, 4, 0, false), "XA01.run",
       vendor_fixtures::Optimed_Jpeg_Run({frame}), {8}, {}, 1,
       [](Kest_Image** l) {
         EXPECT_STREQ(l[0]->g3.patient_ID, "OPT-17");
         EXPECT_EQ(l[0]->g1.series_num, 2);
         // A speed of 12 gives 1000 / 12, about 83.33.
         EXPECT_FLOAT_EQ(l[0]->g1.frame_time, 1000.0f / 12.0f);
       }},
      {"a name too short for a run number gives run 0", Patient(8, 4), "XA.run",
       vendor_fixtures::Optimed_Jpeg_Run({frame}), {}, {"Injection number out of range (0 /vs/ 1 to 3)"}},
      {"a first frame that is not lossless JPEG leaves no frame: the read fails", Patient(8, 4),
       "XA01.run", vendor_fixtures::Optimed_Jpeg_Run({vendor_fixtures::Dc_Jpeg(0xC0, 8, 8, 4, 1, {}), frame}), {},
       {"Bad JPEG image for frame #1"}},
      {"a refused frame after the first leaves the first one its own matrix", Patient(8, 4), "XA01.run",
       vendor_fixtures::Optimed_Jpeg_Run({frame, vendor_fixtures::Dc_Jpeg(0xC0, 8, 16, 8, 1, {})}), {8},
       {"Bad JPEG image for frame #2"}},
      {"frames of two matrices: each record has its own", Patient(8, 4), "XA01.run",
       vendor_fixtures::Optimed_Jpeg_Run({frame, vendor_fixtures::Lossless_Grey_8(16, 2, 9)}),
       {8, static_cast<unsigned>(8 + 4 + frame.size())}, {}, 1,
       [](Kest_Image** l) {
         EXPECT_EQ(l[0]->res_x, 8);
         // The patient file says 8 x 4, so a 16 x 2 record must have taken its size from the
         // frame.
         EXPECT_EQ(l[1]->res_x, 16);
         EXPECT_EQ(l[1]->res_y, 2);
       }},
      {"a frame whose data passes the end of the run ends the list before it", Patient(8, 4), "XA02.run",
       cut_short, {8}, {"Bad frame size for frame #2"}},
  };
  for (const Optimed_Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A folder for each case keeps one case's ARCHIVE.PAT from being found by the next.
    testkit::Temp_Dir dir;
    if (c.patient) dir.write("ARCHIVE.PAT", vendor_fixtures::Optimed_Archive(*c.patient));
    const std::string path = dir.write(c.run_name, c.run);
    // Must exist before the read, whose messages it collects.
    testkit::Capture_Sink sink;
    // A patient file with its version text makes the run known by its name.
    const F forced = c.patient && c.patient->version ? F::None : F::Optimed_Xa;
    // The size of 0 goes with a path; a read from memory passes the byte count instead.
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), c.check, forced);
    EXPECT_EQ(a.format, F::Optimed_Xa);
    EXPECT_EQ(a.header, !c.offsets.empty());
    // Stops the whole test on a mismatch, because the loop below indexes the records by the
    // expected count.
    ASSERT_EQ(a.records.size(), c.offsets.size());
    for (std::size_t k = 0; k < c.offsets.size(); ++k) {
      EXPECT_EQ(a.records[k].pixel_offset, c.offsets[k]) << k;
      EXPECT_EQ(a.records[k].pixels, c.pixels) << k;
    }
    for (const std::string& s : c.says) {
      bool said = false;
      for (const testkit::Message& m : sink.messages()) said = said || m.text.find(s) != std::string::npos;
      EXPECT_TRUE(said) << s;
    }
  }
}

// The patient file is a file the read used: it joins the watch list after
// the run.
TEST(Optimed_Reader, PatientFileJoinsTheWatchList) {
  testkit::Temp_Dir dir;
  dir.write("ARCHIVE.PAT", vendor_fixtures::Optimed_Archive({}));
  const std::string run =
      dir.write("XA01.run", vendor_fixtures::Optimed_Jpeg_Run({vendor_fixtures::Lossless_Grey_8(8, 4, 0)}));
  std::string watch = dir.dir() + "watch.txt";
  // Flag_Watch points into this string's own buffer, so the string must outlive the read and stay
  // unchanged meanwhile.
  Flag_Watch = watch.data();
  const reader_road::Road_Answer a = reader_road::Read(0, run.c_str());
  // Cleared before the string goes out of scope, or later reads would follow a dangling pointer.
  Flag_Watch = nullptr;
  EXPECT_EQ(a.records.size(), 1u);
  std::ifstream in(watch);
  const std::string listed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compares the whole text, so order, line ends and the absence of further entries all count.
  EXPECT_EQ(listed, run + "\n" + dir.dir() + "ARCHIVE.PAT\n");
}

}  // namespace
