// The lines of the 2D text overlay's groups for a CT and an MR record, with
// a font of fixed measures (6 pixels a character, lines 12 high, descent 3)
// in a frame box of 512 x 512 window pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "plugins/tools/tool_annot2d/text/overlay_text.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

using overlay::Line;

// Checks the text, position and colour of overlay lines without a window or a real font. A fixed
// font makes each width the character count times 6, so positions can be worked out by hand.
// Fill_Ct supplies the record and Axial the frame geometry; Run passes both to one group function,
// which appends its lines to a list and moves the shared cursor. Tests that run a second group
// reset that cursor first, since the next group would otherwise start where the last one ended.
overlay::Font Fixed() {
  overlay::Font f;
  f.points = 12;
  f.height = 12;
  f.descent = 3;
  f.average = 6;
  f.extent = [](const std::string& s) { return int(s.size()) * 6; };
  return f;
}

// A record built the way the readers leave one, freed with the reader's call.
struct Record {
  Kest_Image* im = Kest_Image_Header_New(nullptr);
  // The record owns its header, so a copied Record would free the same header twice.
  ~Record() { Kest_Image_Header_Free(nullptr, im); }
};

// Gives the record its own heap copy, so that no field points at a string literal.
char* Text(const char* s) { return strdup(s); }

void Fill_Ct(Kest_Image* im) {
  im->modality = 0x4354;
  (void)Make_Kest_Name(&im->g3.patient_name, "Doe", "Jane", nullptr, nullptr, nullptr);
  (void)Make_Kest_Name(&im->g3.physician_name, "House", "Greg", nullptr, nullptr, nullptr);
  // The spaces on both sides are there to be trimmed; the name group must show "General".
  im->g3.hospital_name = Text("  General  ");
  im->g3.patient_ID = Text("P-17");
  im->g3.patient_sex = 'F';
  im->g3.patient_age_years = 41;
  im->g3.patient_age_months = 3;
  im->g3.patient_weight = 72.8f;
  im->g1.study_num = 3;
  im->g1.series_num = 4;
  im->g1.image_num = 12;
  im->g2.pix_min = 0;
  im->g2.pix_max = 4095;
  im->g2.rescale_intercept = -1024.0f;
  im->g2.rescale_slope = 1.0f;
  // With this position and a height and tilt of zero, the technical group is expected to have no
  // table or tilt line.
  im->g4.table_pos = 1.0e21f;
  im->g4.table_height = 0.0f;
  im->g4.gantry_tilt = 0.0f;
  im->g4.kvp = 120.0f;
  im->g4.tube_current = 250.5f;
  im->g4.filter = Text("B30f");
}

// An axial frame: rows run along +x and columns along +y. At 0.5 a pixel, 512 pixels span 256, so
// an origin of -128 centres the frame in x and y. The third voxel size, 2, is the depth that the
// spacing and thickness lines show.
overlay::Frame_Facts Axial(const Kest_Image* im) {
  overlay::Frame_Facts f;
  f.record = im;
  f.name = "demo.dcm";
  f.h = Vector_4(1, 0, 0, 0);
  f.v = Vector_4(0, 1, 0, 0);
  f.spacing_row = f.spacing_col = 0.5f;
  f.columns = f.rows = 512;
  f.voxel = Vector_4(0.5f, 0.5f, 2.0f, 0);
  f.origin.Set(-128.0f, -128.0f, 40.0f, 0.0f);
  return f;
}

class Overlay_Text : public ::testing::Test {
 protected:
  std::vector<Line> Run(int (*group)(const overlay::Frame_Facts&, overlay::Group&), const overlay::Frame_Facts& f,
                        bool anonymous) {
    std::vector<Line> out;
    // The group works on the fixture's own cursor and on this list, so at_ keeps its new position
    // after Run returns.
    overlay::Group g{font_, box_, at_, anonymous, out};
    EXPECT_EQ(group(f, g), 1);
    return out;
  }
  // The texts of the lines, in order.
  static std::vector<std::string> Texts(const std::vector<Line>& lines) {
    std::vector<std::string> out;
    for (const Line& l : lines) out.push_back(l.text);
    return out;
  }
  // Label and value pairs of a labelled group.
  static std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<Line>& lines) {
    std::vector<std::pair<std::string, std::string>> out;
    // Labels and values must alternate from the first line. A warning line in front would shift
    // the pairs, and an odd last line is dropped, so the CT test also checks the line count.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) out.emplace_back(lines[i].text, lines[i + 1].text);
    return out;
  }
  overlay::Font font_ = Fixed();
  overlay::Box box_{0, 0, 511, 511};
  // Starts one line height below the top of the box, 511 - 12 = 499, and one character in from the
  // left. Later lines have smaller y values.
  overlay::Cursor at_{499, 6, false};
  Record ct_;
};

TEST_F(Overlay_Text, TechnicalLinesOfACtRecord) {
  Fill_Ct(ct_.im);
  const std::vector<Line> lines = Run(overlay::Text_Technical, Axial(ct_.im), false);
  using P = std::pair<std::string, std::string>;
  // The stored range 0..4095 is shown after rescaling: 0 × 1 - 1024 = -1024 and 4095 × 1 - 1024 =
  // 3071.
  const std::vector<P> expected = {
      {"Format:", Kest_Image_Get_Str_Format(ct_.im->format)},
      {"modality:", Kest_Image_Get_Str_Modality(ct_.im->modality)},
      {"scan type:", Kest_Image_Get_Str_Image_Type(ct_.im->image_type)},
      {"image res:", "horiz.:512 vert.:512"},
      {"pixel spacing:", "horiz.:0.5000 vert.:0.5000 prof.:2.0000"},
      {"slice thickness:", "2.0000 mm"},
      {"image pos:", "x:-128.0000 y:-128.0000 z:40.0000 t:0.0000"},
      {"pixel offset/scale:", "-1024.0000 / 1.0000"},
      {"pixel min/max:", "-1024 / 3071"},
      {"tube voltage:", "120.00 kV"},
      {"tube current:", "250.50 mA"},
      {"filter:", "B30f"},
  };
  EXPECT_EQ(Pairs(lines), expected);
  ASSERT_EQ(lines.size(), expected.size() * 2);
  // An empty line above the group, then one line height each; the value
  // column 18 widths of "h" right of the labels; all in the group's blue.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].y, 499 - 12 - 12 * int(i / 2)) << i;
    EXPECT_EQ(lines[i].x, i % 2 == 0 ? 6 : 6 + 18 * 6) << i;
    EXPECT_EQ(lines[i].rgb, overlay::Technical_Blue);
  }
}

TEST_F(Overlay_Text, TechnicalLinesOfAnMrRecord) {
  Kest_Image* im = ct_.im;
  im->modality = 0x4D52;
  im->g2.rescale_slope = 1.0f;
  im->g4.table_pos = 1.0e21f;
  im->g4.scanning_sequence = Text("SE");
  im->g4.mr.TR = 500.0f;
  // The number of averages is cut to a whole number, not rounded, so 2.7 is shown as 2.
  im->g4.mr.nex = 2.7f;
  im->g4.mr.echo_num = 1;
  im->g4.mr.field_strength = 1.5f;
  im->g4.mr.receiving_coil = Text("HEAD");
  const std::vector<Line> lines = Run(overlay::Text_Technical, Axial(im), false);
  const auto pairs = Pairs(lines);
  using P = std::pair<std::string, std::string>;
  // The first nine pairs, from the format to the pixel range, come before the modality's own
  // lines. TI and TE are not set in this test and still get a line, with 0.0000.
  const std::vector<P> tail(pairs.begin() + 9, pairs.end());
  const std::vector<P> expected = {
      {"scanning sequence:", "SE"},          {"TR (Repetition):", "500.0000 msec"},
      {"TI (Inversion):", "0.0000 msec"},    {"TE (Echo):", "0.0000 msec"},
      {"number of averages:", "2"},          {"echo number:", "1"},
      {"field strength:", "1.5000 tesla"},   {"receiving coil:", "HEAD"},
  };
  EXPECT_EQ(tail, expected);
  // The lines marked wide put their value 24 widths of "h" right.
  EXPECT_EQ(lines[2 * 9 + 1].x, 6 + 24 * 6);
  // The wider column holds for its own line only: the scanning sequence value is at 6 + 144 = 150,
  // the next value is back at 6 + 108 = 114.
  EXPECT_EQ(lines[2 * 10 + 1].x, 6 + 18 * 6);
}

TEST_F(Overlay_Text, DoubtMarksTheSpacingAndThicknessLabels) {
  // Flag 0x8 puts the red star on both labels, 0x4 on the thickness alone.
  const struct {
    std::uint32_t flags;
    const char* spacing;
    const char* thickness;
  } cases[] = {
      {0x8, "pixel spacing:" STYLE_RED "*", "slice thickness:" STYLE_RED "*"},
      {0x4, "pixel spacing:", "slice thickness:" STYLE_RED "*"},
  };
  for (const auto& c : cases) {
    overlay::Frame_Facts f = Axial(ct_.im);
    f.flags = c.flags;
    at_ = {499, 6, false};
    const auto lines = Run(overlay::Text_Technical, f, false);
    ASSERT_GT(lines.size(), 12u);
    EXPECT_EQ(overlay::Plain(lines[0].text), "Warning! Do not trust values with *");
    // The warning takes the line that otherwise stays empty above the group.
    EXPECT_EQ(lines[0].y, 499);
    EXPECT_EQ(lines[1 + 2 * 4].text, c.spacing);
    EXPECT_EQ(lines[1 + 2 * 5].text, c.thickness);
  }
}

TEST_F(Overlay_Text, PatientLinesNamedAndAnonymous) {
  Fill_Ct(ct_.im);
  using P = std::pair<std::string, std::string>;
  // Years and months get a line each, and a weight of 72.8 is cut to 72.
  const std::vector<P> named = {{"patient sex:", "F"},      {"patient age:", "41 years"},
                                {"patient age:", "3 months"}, {"patient weight:", "72"},
                                {"physician:  ", "House, Greg"}};
  EXPECT_EQ(Pairs(Run(overlay::Text_Patient, Axial(ct_.im), false)), named);
  // Sex, both age numbers and the physician are masked, but the lines stay and the weight is still
  // shown.
  const std::vector<P> anonymous = {{"patient sex:", "x"},      {"patient age:", "x years"},
                                    {"patient age:", "x months"}, {"patient weight:", "72"},
                                    {"physician:  ", "anonymous"}};
  // The first run moved the cursor down; without this reset the height checked below would be
  // wrong.
  at_ = {499, 6, false};
  const auto lines = Run(overlay::Text_Patient, Axial(ct_.im), true);
  EXPECT_EQ(Pairs(lines), anonymous);
  EXPECT_EQ(lines[0].y, 499 - 12);
  EXPECT_EQ(lines[0].rgb, overlay::Patient_Green);
}

TEST_F(Overlay_Text, NameGroupNamedAndAnonymous) {
  Fill_Ct(ct_.im);
  const auto named = Run(overlay::Text_Name, Axial(ct_.im), false);
  const std::vector<std::string> first = {" Doe, Jane", "General", " ID: P-17", " Study:3, Serie:4, Image:12"};
  const std::vector<std::string> texts = Texts(named);
  ASSERT_GE(texts.size(), first.size());
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4), first);
  // Seven characters of 6 plus a margin of 2 make 44, so the text starts at 511 - 44 = 467.
  EXPECT_EQ(named[1].x, 511 - (7 * 6 + 2));  // the hospital right-aligned, trimmed
  EXPECT_EQ(named[3].y, 0 + 3 + 1);           // the bottom line above the descent
  at_ = {499, 6, false};
  const auto anonymous = Texts(Run(overlay::Text_Name, Axial(ct_.im), true));
  ASSERT_GE(anonymous.size(), 2u);
  EXPECT_EQ(anonymous[0], " anonymous");
  // The hospital and ID lines are left out altogether, which moves the study line from fourth
  // place to second.
  EXPECT_EQ(anonymous[1], " Study:3, Serie:4, Image:12");
  EXPECT_EQ(at_.line_x, 6 + 6 + 2);
}

// Axial frames carry RIGHT and LEFT down the sides (one letter a line) and
// POSTERIOR / ANTERIOR at the bottom and top; a mirrored row swaps the
// sides; an oblique frame has none; doubt adds a red "*".
TEST_F(Overlay_Text, DirectionWords) {
  // The texts after the anonymous first line and the bottom line.
  const auto words = [&](const overlay::Frame_Facts& f) {
    at_ = {499, 6, false};
    const auto t = Texts(Run(overlay::Text_Name, f, true));
    std::string s;
    for (std::size_t i = 2; i < t.size(); ++i) s += t[i] + "|";
    return s;
  };
  overlay::Frame_Facts f = Axial(ct_.im);
  EXPECT_EQ(words(f), "R|I|G|H|T|L|E|F|T|POSTERIOR|ANTERIOR|");
  // A negative row spacing mirrors the image left to right, so only the side words change places.
  f.spacing_row = -0.5f;
  EXPECT_EQ(words(f), "L|E|F|T|R|I|G|H|T|POSTERIOR|ANTERIOR|");
  // Both directions now lie midway between x and y, so no axis is clear enough to name a side.
  f.h = Vector_4(0.7f, 0.7f, 0, 0);
  f.v = Vector_4(0.7f, -0.7f, 0, 0);
  EXPECT_EQ(words(f), "");
  // Starts again from a plain axial frame, dropping the mirrored spacing and the oblique
  // directions set above.
  f = Axial(ct_.im);
  f.flags = overlay::Doubt_Orientation;
  at_ = {499, 6, false};
  const auto t = Texts(Run(overlay::Text_Name, f, true));
  ASSERT_GT(t.size(), 8u);
  EXPECT_EQ(t[0], STYLE_RED "Warning!" STYLE_WHITE " Do not trust values with " STYLE_RED "*");
  // The warning, the anonymous name and the bottom line are entries 0 to 2 and the letters of
  // RIGHT are 3 to 7, so the star is entry 8.
  EXPECT_EQ(t[8], STYLE_RED "*");  // after R, I, G, H, T
}

TEST_F(Overlay_Text, FileLineAndFontChoice) {
  overlay::Frame_Facts f = Axial(ct_.im);
  EXPECT_EQ(Texts(Run(overlay::Text_File, f, false)), std::vector<std::string>{" demo.dcm"});
  box_ = {0, 0, 40, 40};
  f.z = 7;
  at_ = {499, 6, false};
  // " demo.dcm" is 9 × 6 = 54 pixels wide and does not fit this box, but " z=7" needs only 24 and
  // takes its place.
  EXPECT_EQ(Texts(Run(overlay::Text_File, f, false)), std::vector<std::string>{" z=7"});
  f.z = 0;
  at_ = {499, 6, false};
  EXPECT_TRUE(Run(overlay::Text_File, f, false).empty());
  // The cursor moves down one line even when nothing was written, so the next group's position
  // does not depend on whether the file line fitted.
  EXPECT_EQ(at_.line_y, 499 - 12);
  // 18 × 6 + 23 × 6 + 25 = 271 must be less than the width.
  std::vector<overlay::Font> fonts(8, Fixed());
  // All eight fonts are the same and fit, so the answer 7 shows that the highest fitting index
  // wins. The box counts both its edges: 0 to 271 is 272 wide and passes, while 0 to 270 is
  // exactly 271 and gives -1.
  EXPECT_EQ(overlay::Choose_Font(fonts, {0, 0, 271, 10}), 7);
  EXPECT_EQ(overlay::Choose_Font(fonts, {0, 0, 270, 10}), -1);
}

}  // namespace
