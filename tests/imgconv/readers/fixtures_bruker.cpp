// Bruker study fixtures: JCAMP-DX parameter files and the big-endian pixel
// file "2dseq", laid out in the study's folder tree.
#include "fixtures_bruker.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using F = Image_Format_Id;

// Writes the files of a Bruker study as strings and adds rows that open them through the
// reconstruction folder. The two folder helpers fix where each file lies, the parameter builders
// wrap their bodies in the same title and end lines, and Bruker_Companions gathers the files that
// go with the opened "d3proc". One row reads a whole study of 24 planes and checks each record;
// the other three leave out or shorten a file and expect the message that names what is wrong.
std::string Bruker_Reco_Folder(const std::string& study) { return study + "/3/pdata/1/"; }
std::string Bruker_Scan_Folder(const std::string& study) { return study + "/3/"; }

// `body` must end with a newline, since "##END=" is appended straight after it and has to start a
// line of its own. Lines that begin with "$$" are JCAMP-DX comments.
std::string Bruker_Parameters(const std::string& body) {
  return "##TITLE=Parameter List, ParaVision Version 1.1\n##JCAMPDX=4.24\n##DATATYPE=Parameter Values\n"
         "$$ written for a reader test\n" +
         body + "##END=\n";
}

// The third number of PR_STA grows by 0.2 cm a plane, so the spacing stays the same for any count:
// 4.8 for 24 planes, 0.4 for 2.
std::string Bruker_D3proc(int planes) {
  return Bruker_Parameters("##$DATTYPE=ip_short\n##$IM_SIX=4\n##$IM_SIY=3\n##$IM_SIZ=" + std::to_string(planes) +
                           "\n##$IM_SIT=1\n##$PR_STA=25.6 25.6 " + std::to_string(0.2 * planes) +
                           " 0 0 0 0 0 0 0 0 0 0 0 0 1\n##$NC_PROC=0\n");
}

// The read vector is broken over two lines on purpose of the layout: its three values must be
// collected by their count, not by line. The time <1h2m3s> is 3600 + 120 + 3 = 3723 seconds, which
// the study row checks.
std::string Bruker_Imnd() {
  return Bruker_Parameters(
      "##$IMND_method_display_name=<FLASH>\n##$IMND_echo_time=( 2 )\n5 10\n##$IMND_slicepack_vector=( 3 )\n"
      "0 0 1\n##$IMND_read_vector=( 3 )\n1 0\n0\n##$IMND_slice_orient=Transverse_Left_Right\n"
      "##$IMND_total_time=<1h2m3s>\n");
}

std::string Bruker_Pixels(int count) {
  testkit::Byte_Writer w(testkit::Order::Big);
  for (int i = 0; i < count; ++i) w.u16(static_cast<uint16_t>(i));
  return w.str();
}

// "acqp" gives three echo times where "imnd" gives two, so the checks can tell which file supplied
// them and which set the number of records.
std::vector<std::pair<std::string, std::string>> Bruker_Companions(const std::string& study, int pixels) {
  const std::string scan = Bruker_Scan_Folder(study);
  return {{Bruker_Reco_Folder(study) + "2dseq", Bruker_Pixels(pixels)},
          {scan + "imnd", Bruker_Imnd()},
          {scan + "acqp", Bruker_Parameters("##$ACQ_scan_name=<T1 flash>\n##$ACQ_echo_time=( 3 )\n1 2 3\n"
                                            "##$ACQ_institution=<Vorlan lab>\n")},
          {study + "/subject", Bruker_Parameters("##$SUBJECT_id=<rat_7>\n##$SUBJECT_name_string=<Whiskers>\n"
                                                 "##$SUBJECT_entry=SUBJ_ENTRY_HeadFirst\n")}};
}

void Bruker_Rows(std::vector<Fixture>* t) {
  const std::string multi_part = "Multi-part file format!";
  // A plane is 4 x 3 = 12 pixels, or 24 bytes. The last row stores one plane and asks for two,
  // hence its message of 24 bytes held and 48 needed.
  const int planes = 24, plane = 12;
  t->push_back({Bruker_Reco_Folder("bruker") + "d3proc",
                "Bruker study tree: d3proc asks for 24 planes, imnd arrays grow the list, acqp's other count "
                "does not; pixels in 2dseq, one plane each",
                Bruker_D3proc(planes), Bruker_Companions("bruker", planes * plane), F::Bruker,
                {}, "", false,
                [](Kest_Image** l, bool) {
                  for (int i = 0; i < 24; ++i) {
                    SCOPED_TRACE(i);
                    const Kest_Image* r = l[i];
                    ASSERT_NE(r, nullptr);
                    EXPECT_EQ(r->g1.image_num, i + 1);
                    // The two echo times alternate over the planes: 5 for images 1, 3, 5 and 10
                    // for images 2, 4, 6.
                    EXPECT_FLOAT_EQ(r->g4.mr.TE, i % 2 == 0 ? 5.0f : 10.0f);  // imnd, not acqp's 1 2 3
                    EXPECT_EQ(r->image_type, 1);
                    EXPECT_EQ(r->g1.orient_col, 1);
                    EXPECT_FLOAT_EQ(r->g4.scan_time, 3723.0f);
                    EXPECT_STREQ(r->g3.patient_ID, "rat_7");
                    EXPECT_STREQ(r->g1.series_comment, "T1 flash");
                    EXPECT_STREQ(r->g3.hospital_name, "Vorlan lab");
                    EXPECT_STREQ(r->g4.manufacturer, "Bruker");
                    EXPECT_EQ(r->g3.patient_entry, 16);
                    EXPECT_EQ(r->g2.series_smallest, 0);
                    // The range covers the whole series and is the same in each record; plane 0
                    // alone would end at 11, not 287.
                    EXPECT_EQ(r->g2.series_largest, 24 * 12 - 1);
                    // The rows of each plane are stored last row first.
                    ASSERT_NE(r->data, nullptr);
                    // Row 2, the last, starts at pixel 8 of its plane and comes first in memory.
                    // For plane 5 the first value is therefore 12 x 5 + 8 = 68.
                    EXPECT_EQ(static_cast<const int16_t*>(r->data)[0], 12 * i + 8);
                    if (i == 0) continue;
                    // 2 mm along the normal from the plane before.
                    const Vector_4 step = r->g1.org - l[i - 1]->g1.org;
                    // The absolute value leaves the direction of stacking open. Together with the
                    // length below, also 2, it shows that the step has no part within the plane.
                    EXPECT_NEAR(std::fabs(step * r->g1.normal), 2.0f, 1e-4f);
                    EXPECT_NEAR(step.norm(), 2.0f, 1e-4f);
                  }
                  // The list ends right after 24 records, so the three echo times of "acqp" added
                  // none.
                  EXPECT_EQ(l[24], nullptr);
                },
                multi_part});
  // Fills the empty record list of the row just pushed, so it must run before the next push_back
  // changes what back() is. Plane i starts at byte 24 x i of "2dseq", not of the file opened.
  for (int i = 0; i < planes; ++i) t->back().records.push_back({4, 3, 1, 1, 16, 1, static_cast<unsigned>(i * 24)});

  // Only the pixel file beside the file opened.
  t->push_back({"bruker_alone/3/pdata/1/meta", "Bruker reconstruction folder without reco, d3proc or procs",
                Bruker_Parameters("##$RECO_size=( 2 )\n4 3\n"),
                {{"bruker_alone/3/pdata/1/2dseq", Bruker_Pixels(12)}},
                F::Bruker, {}, "missing files \"d3proc\", \"procs\", \"reco\" or \"acq\"", false, {}, multi_part});

  // No companions are given, so "d3proc" is found and valid but its pixel file is absent.
  t->push_back({Bruker_Reco_Folder("bruker_nopix") + "d3proc", "Bruker reconstruction folder without 2dseq",
                Bruker_D3proc(2), {}, F::Bruker, {}, "missing file \"2dseq\"", false, {}, multi_part});

  // Two planes asked, one in the file.
  t->push_back({Bruker_Reco_Folder("bruker_cut") + "d3proc", "Bruker 2dseq shorter than the planes need",
                Bruker_D3proc(2), {{Bruker_Reco_Folder("bruker_cut") + "2dseq", Bruker_Pixels(plane)}},
                F::Bruker, {}, "\"2dseq\" holds \x01" "24\x02 bytes, the images up to \x01" "2\x02 need \x01" "48", false, {}, multi_part});
}

}  // namespace vendor_fixtures
