// The file module: geometry and rescale edits of every record of the matched
// files, zero keeping a field, the tree rebuilt; lines that are not its own.
#include "tests/plugins/system_filesel/filesel_world.h"

namespace filesel_test {
namespace {

// Fixture with two open files and the 2D tree built from them. The tests send File lines, then
// read the records through scan1_ and scan2_, so a line meant for one file can be checked against
// the other. Records made with defaults start with dim (1, 1, 2), origin (1, 2, 3), slope 2 and
// intercept -10, the values that an edit must change or keep.
class File_Module : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    Start_World(false);
    scan1_ = Open("/data/scan1.dcm", {Record(), Record(0, 100, 0, 0, 3)});
    scan2_ = Open("/data/scan2.dcm", {Record()});
    // The tree is built from the files already open, so this comes after both Open calls. It
    // yields one frame per slice: 1 + 3 from scan1 and 1 from scan2, the five frames counted
    // below.
    ASSERT_EQ(Database_2D_Tree_Generate(), 1);
  }
  Vorlan_2D_File* scan1_ = nullptr;
  Vorlan_2D_File* scan2_ = nullptr;
};

// Compares w too, so an edit of x, y and z that spills into the fourth component is caught.
void Expect_Vec(const Vector_4& v, float x, float y, float z, float w) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
  EXPECT_FLOAT_EQ(v.w, w);
}

TEST_F(File_Module, DimSetsXAndYOfEveryRecordAndKeepsZ) {
  EXPECT_EQ(Line("File: * dim 0.5 0.5 0"), 1);
  for (Vorlan_2D_File* file : {scan1_, scan2_})
    for (int k = 0; k < file->Record_Nb; ++k) Expect_Vec(file->Records[k]->g1.dim, 0.5f, 0.5f, 2.0f, 0.0f);
  // The tree was rebuilt from the edited records, and the records convert
  // with the new spacing.
  const std::vector<Vorlan_2D_Frame*> frames = Frames();
  ASSERT_EQ(frames.size(), 5u);
  for (Vorlan_2D_Frame* frame : frames) EXPECT_FLOAT_EQ(frame->Inc.x, 0.5f);
  // Voxel (2, 2, 1) with spacing (0.5, 0.5, 2) lies (1, 1, 2) from the origin (1, 2, 3), which
  // gives (2, 3, 5). The w of 1 brings in the translation of the matrix.
  const Vector_4 p = Vector_4(2, 2, 1, 1) * scan2_->Records[0]->g1.matrix;
  Expect_Vec(p, 1 + 1.0f, 2 + 1.0f, 3 + 2.0f, 1.0f);
}

TEST_F(File_Module, OrgChangesOnlyTheGivenComponentsOfTheMatchedFile) {
  struct Case {
    const char* line;
    Vector_4 expected;
  };
  // The rows build on each other and must stay in this order: the third one expects the z of 12.5
  // and the t of 3 that the lines before it left behind.
  const Case cases[] = {
      {"File: scan1 org 0 0 12.5", Vector_4(1, 2, 12.5f, 0)},
      {"File: scan1 org 0 0 12.5 3", Vector_4(1, 2, 12.5f, 3)},
      {"File: \"scan1\" org 7 0 0 0", Vector_4(7, 2, 12.5f, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Line(c.line), 1);
    // The second record is read, to show that the edit goes past the first one.
    const Kest_Image* r = scan1_->Records[1];
    Expect_Vec(r->g1.org, c.expected.x, c.expected.y, c.expected.z, c.expected.w);
    // The origin is where voxel 0 lands, and the position along the normal follows.
    const Vector_4 p = Vector_4(0, 0, 0, 1) * r->g1.matrix;
    Expect_Vec(p, c.expected.x, c.expected.y, c.expected.z, 1.0f);
    // With H along x and V along y the normal is the z axis, so the position along it equals the z
    // of the origin.
    EXPECT_FLOAT_EQ(r->g1.pos_d, c.expected.z);
  }
  Expect_Vec(scan2_->Records[0]->g1.org, 1, 2, 3, 0);
}

TEST_F(File_Module, DirectionsRebuildTheNormal) {
  EXPECT_EQ(Line("File: scan2 d_h 0 1 0"), 1);  // zeros keep: (1, 1, 0)
  EXPECT_EQ(Line("File: scan2 d_h -1 0 0"), 1);
  EXPECT_EQ(Line("File: scan2 d_v 0 0 -1"), 1);  // (0, 1, -1)
  const Kest_Image* r = scan2_->Records[0];
  Expect_Vec(r->g1.orient_h, -1, 1, 0, 0);
  Expect_Vec(r->g1.orient_v, 0, 1, -1, 0);
  // H = (-1, 1, 0) and V = (0, 1, -1) give (1·-1 - 0·1, 0·0 - -1·-1, -1·1 - 1·0) = (-1, -1, -1).
  // The result is not scaled to unit length.
  EXPECT_FLOAT_EQ(r->g1.normal.x, -1.0f);  // H x V
  EXPECT_FLOAT_EQ(r->g1.normal.y, -1.0f);
  EXPECT_FLOAT_EQ(r->g1.normal.z, -1.0f);
}

TEST_F(File_Module, RescaleKeepsAZeroSlopeAndAlwaysSetsTheIntercept) {
  EXPECT_EQ(Line("File: scan1 rescale 0 -1024"), 1);
  EXPECT_FLOAT_EQ(scan1_->Records[0]->g2.rescale_slope, 2.0f);
  EXPECT_FLOAT_EQ(scan1_->Records[0]->g2.rescale_intercept, -1024.0f);
  EXPECT_EQ(Line("File: scan1 RESCALE 1.5 0"), 1);
  EXPECT_FLOAT_EQ(scan1_->Records[1]->g2.rescale_slope, 1.5f);
  // An intercept of 0 is a real value, so it replaces the -1024 of the line before, whereas a
  // slope of 0 means keep.
  EXPECT_FLOAT_EQ(scan1_->Records[1]->g2.rescale_intercept, 0.0f);
  EXPECT_FLOAT_EQ(scan2_->Records[0]->g2.rescale_intercept, -10.0f);
}

TEST_F(File_Module, RefusedLinesAnswerZeroAndChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    int level;             // of the message expected, 0 none
    const char* fragment;
  };
  // Argument numbers in the messages count from 1 and include the file template: in "* dim 1 x1 1"
  // the bad word is number 4. 1e39 is refused because it exceeds the range of a float.
  const Case cases[] = {
      {{"nomatch", "dim", "1", "1", "1"}, 0, nullptr},
      {{"radius", "3"}, 0, nullptr},  // a "Filter:" line goes on to the filter mode
      {{"*"}, 0, nullptr},
      {{"*", "size", "1", "1", "1"}, 0, nullptr},
      {{"*", "dim", "1", "1"}, Level_Thread, "bad number of arguments"},
      {{"*", "org", "1", "1", "1", "1", "1"}, Level_Thread, "bad number of arguments"},
      {{"*", "rescale", "1"}, Level_Thread, "bad number of arguments"},
      {{"*", "dim", "1", "x1", "1"}, Level_Thread, "argument \x01" "4"},
      {{"*", "org", "1", "1", "1", "nan"}, Level_Thread, "argument \x01" "6"},
      {{"*", "dim", "1e39", "1", "1"}, Level_Thread, "argument \x01" "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    sink_.clear();
    EXPECT_EQ(Parse("file", c.args), 0);
    if (c.fragment != nullptr) {
      EXPECT_TRUE(Said(c.level, c.fragment));
    } else {
      EXPECT_FALSE(Said(Level_Thread, "ERROR"));
    }
  }
  // The refused "org 1 1 1 nan" has three good numbers before the bad one, so an origin still at
  // (1, 2, 3) shows that nothing is written until the whole line has parsed.
  Expect_Vec(scan1_->Records[0]->g1.dim, 1, 1, 2, 0);
  Expect_Vec(scan1_->Records[0]->g1.org, 1, 2, 3, 0);
}

TEST_F(File_Module, HelpListsTheFiveFormsAndAnswersZero) {
  // The first element spells out its type, from which the other two braced lists take theirs.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"help"}, {"?"}}) {
    sink_.clear();
    EXPECT_EQ(Parse("file", args), 0);
    EXPECT_TRUE(Said(Level_Thread, "------ File commands -------------"));
    EXPECT_TRUE(Said(Level_Thread, "t_file\xF0 org\xF2\x02 x y z [t]"));
    EXPECT_TRUE(Said(Level_Thread, "t_file\xF0 rescale\xF2\x02 slope intercept"));
  }
}

}  // namespace
}  // namespace filesel_test
