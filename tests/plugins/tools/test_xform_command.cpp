// The "Transform:" command, the tool's variables and its lines in the state
// script, on the real window-layout module's windows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/utilcore/messages.h"
#include "tests/plugins/tools/tool_world.h"
#include "tests/testkit/temp_dir.h"

namespace {

using tool_test::Near;

// These tests type "Transform:" lines through the base fixture's Line and check the windows'
// fields, the reported messages and the saved script. The fixture adds only a way to capture that
// script as text.
class Xform_Command : public tool_test::Tool_World {
 protected:
  // Script_Save writes to a C FILE, so the text makes a detour through a scratch file. Opening
  // with "w" empties the file, so a second call in the same test does not see the first call's
  // text. The tool's return value goes out through `result`.
  std::string Saved(int* result) {
    const std::string path = scratch_.dir() + "saved.scp";
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    *result = xform_->Script_Save(f);
    // Closing flushes the buffered output; reading the path before this could give an empty or cut
    // text.
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  testkit::Temp_Dir scratch_;
};

TEST_F(Xform_Command, RegistrationTexts) {
  EXPECT_STREQ(xform_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_STREQ(camera_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_STREQ(xform_->Script_Register(), "Transform");
  // Bits 57 and 42: the tool is called for two draw passes, the glyphs and the modelview, while
  // the camera below asks for bit 36 alone.
  EXPECT_EQ(xform_->Draw_Register(), 0x0200040000000000ull);
  EXPECT_EQ(camera_->Draw_Register(), 0x0000001000000000ull);
  // Bits 60, 20, 14 and 0. The camera shares only bits 60 and 20 with it.
  EXPECT_EQ(xform_->Update_Register(), 0x1000000000104001ull);
  EXPECT_EQ(camera_->Update_Register(), 0x1000000000100000ull);
  EXPECT_EQ(camera_->Script_Register, nullptr);
  EXPECT_EQ(camera_->Ctrl_Register, nullptr);
  int kind = 0;
  // The height is put together from the interface metrics, so the expected value is summed from
  // the same variables and not written as a fixed number.
  const int h = xform_->Ctrl_Register(&kind);
  EXPECT_EQ(kind, 0x520);
  auto metric = [&](const char* name) { return int(*Var<std::uint16_t>(name)); };
  EXPECT_EQ(h, metric("$INTERFACE_TITLE_DIM_BIG") + 4 * metric("$INTERFACE_SPACE_DIM") +
                   2 * metric("$INTERFACE_BORDER_DIM") + metric("$INTERFACE_BUTTON_DIM_SML") +
                   3 * metric("$INTERFACE_VAL_DIM_MID") + 2 * metric("$INTERFACE_LIST_DIM_SML") + 2);
}

// The order of the names is part of the check: names[i], expected[i] and types[i] are matched by
// index.
TEST_F(Xform_Command, VariablesInOrderAndOnlyByTheirWholeName) {
  char** names = nullptr;
  ASSERT_EQ(xform_->Variable_Register(&names), 5);
  const char* const expected[] = {"$TRANSFO_INTERFACE", "$TRANSFO_FEEDBACK", "$TRANSFO_POS", "$TRANSFO_ROT",
                                  "$TRANSFO_DST"};
  const Var_Type types[] = {0x8020, 0x8020, 0x2000, 0x2000, 0x80};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(names[i], expected[i]);
    int count = 0;
    Var_Type type = 0;
    EXPECT_NE(xform_->Variable_Get(expected[i], &count, &type, nullptr), nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(type, types[i]) << expected[i];
  }
  EXPECT_EQ(*Var<std::uint16_t>("$TRANSFO_INTERFACE"), 1);
  // Names that share the letter the tool's own names differ by.
  for (const char* foreign : {"$OTHER_VAR", "$GRID_DIMS", "$TRANSFO_POSX", "$XXXXXXXXI", "$TRANSFO_"})
    EXPECT_EQ(xform_->Variable_Get(foreign, nullptr, nullptr, nullptr), nullptr) << foreign;
}

// The left view then the stool print a −90° turn about x followed by a −90°
// turn about y.
TEST_F(Xform_Command, LeftViewPrintsItsMatrix) {
  // The view replaces the rotation the window already had, so the expected matrix starts from
  // identity.
  ASSERT_EQ(Line("Transform: 1 view left"), 1);
  Matrix_4x4 expected;
  (void)expected.rot_x(-M_PI / 2, COMBINE_POST);
  (void)expected.rot_y(-M_PI / 2, COMBINE_POST);
  EXPECT_TRUE(Near(W(1)->View_Rotation, expected));
  // Remembers how many messages exist, so that only those of the stool command are looked at.
  const std::size_t from = sink_.messages().size();
  ASSERT_EQ(Line("Transform: 1 stool"), 1);
  const auto lines = Texts(Level_Report, from);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], STYLE_BOLD "--- Window: 1 ---" STYLE_NORMAL);
  // Each row is where an axis ends up, as points are row vectors here. The turn about x leaves x
  // alone and sends y to -z and z to y; the turn about y then sends x to z and -z to x. So x gives
  // 0 0 1, y gives 1 0 0 and z gives 0 1 0.
  const double rows[4][4] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r) {
    double v[4];
    ASSERT_EQ(std::sscanf(lines[r + 1].c_str(), "\t%lf\t%lf\t%lf\t%lf", &v[0], &v[1], &v[2], &v[3]), 4);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(v[c], rows[r][c], 0.005) << r << "," << c;
    // A tab and seven characters make 8 per value, 32 per row. Two printed decimals are also why
    // the values are compared within 0.005.
    EXPECT_EQ(lines[r + 1].size(), 4u * 8u) << "\\t%7.2f four times";
  }
}

TEST_F(Xform_Command, NamedViews) {
  const double h = M_PI / 2;
  struct Case {
    const char* name;
    double x1, y, z, x2;  // rot_x, rot_y, rot_z, then rot_x
  } cases[] = {
      {"ap", -h, 0, 0, 0},       {"front", -h, 0, 0, 0}, {"coronal", -h, 0, 0, 0},   {"PA", -h, M_PI, 0, 0},
      {"back", -h, M_PI, 0, 0},  {"up", 0, 0, M_PI, 0},  {"head", 0, 0, M_PI, 0},     {"feet", 0, 0, 0, M_PI},
      {"down", 0, 0, 0, M_PI},   {"left", -h, -h, 0, 0}, {"right", -h, h, 0, 0},     {"sagittal", -h, h, 0, 0},
  };
  // The cases run on one window without a restore between them, so a view that combined with the
  // previous one would fail from the second case on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Line(std::string("Transform: 1 view ") + c.name), 1);
    Matrix_4x4 m;
    (void)m.rot_x(c.x1, COMBINE_POST);
    (void)m.rot_y(c.y, COMBINE_POST);
    (void)m.rot_z(c.z, COMBINE_POST);
    (void)m.rot_x(c.x2, COMBINE_POST);
    // Unused turns in the table are zero and leave the matrix as it is, so one formula serves
    // every name.
    EXPECT_TRUE(Near(W(1)->View_Rotation, m));
  }
  // A name that is none is refused before any window changes.
  ASSERT_EQ(Line("Transform: 1 rot 10 0 0"), 1);
  const Matrix_4x4 before = W(1)->View_Rotation;
  EXPECT_EQ(Line("Transform: 1 view sideways"), 0);
  EXPECT_TRUE(Said(Level_Thread, "sideways is not recognized"));
  EXPECT_TRUE(Near(W(1)->View_Rotation, before, 0.0));
}

TEST_F(Xform_Command, SubCommandsChangeTheNamedWindows) {
  // Three values are given, but the extent takes the first: 2 of 2 3 4.
  ASSERT_EQ(Line("Transform: all scale 2 3 4"), 1);
  for (int id = 1; id <= 4; ++id) EXPECT_FLOAT_EQ(W(id)->View_Extent, 2.0f) << id;
  ASSERT_EQ(Line("Transform: 2 center 10 20 30"), 1);
  EXPECT_FLOAT_EQ(W(2)->View_Centre.y, 20.0f);
  EXPECT_FLOAT_EQ(W(1)->View_Centre.y, 0.0f);
  // "cur" means window 1 here. Zero is an accepted field of view and selects the orthographic
  // projection; 180 is refused and the stored 0 stays.
  ASSERT_EQ(Line("Transform: cur FOV 0"), 1);
  EXPECT_FLOAT_EQ(W(1)->FOV, 0.0f);
  EXPECT_EQ(Line("Transform: cur FOV 180"), 0);
  EXPECT_TRUE(Said(Level_Thread, "0.0 < FOV < 179"));
  EXPECT_FLOAT_EQ(W(1)->FOV, 0.0f);
  // The eye is stored as a unit vector, so 0 0 2 becomes 0 0 1. The camera multiplies the eye by
  // the extent, and a longer vector would move it away.
  ASSERT_EQ(Line("Transform: 1 camera 0 0 2"), 1);
  EXPECT_FLOAT_EQ(W(1)->Eye.z, 1.0f);
  // The sixteen values fill the matrix row by row: the seventh, i = 6, lands in row 1, column 2.
  ASSERT_EQ(Line("Transform: 3 matrix 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"), 1);
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(W(3)->View_Rotation[i / 4][i % 4], i + 1.0);
  // Restore gives identity, not the half turn about x that a new window starts with. It is
  // repeated below so each command is compared on its own.
  ASSERT_EQ(Line("Transform: 4 restore"), 1);
  EXPECT_TRUE(Near(W(4)->View_Rotation, Matrix_4x4(), 0.0));
  ASSERT_EQ(Line("Transform: 4 trans 1 2 3"), 1);
  // The shift sits in the last row, which goes with row vectors.
  EXPECT_DOUBLE_EQ(W(4)->View_Rotation[3][2], 3.0);
  ASSERT_EQ(Line("Transform: 4 restore"), 1);
  ASSERT_EQ(Line("Transform: 4 rot 90 0 0"), 1);
  Matrix_4x4 quarter;
  (void)quarter.rot_x(90 * 0.017453292f, COMBINE_POST);
  EXPECT_TRUE(Near(W(4)->View_Rotation, quarter));
  ASSERT_EQ(Line("Transform: 4 restore"), 1);
  // The angle comes first, in degrees, then the axis: 90 about 0 0 1 equals a quarter turn about
  // z.
  ASSERT_EQ(Line("Transform: 4 pivot 90 0 0 1"), 1);
  Matrix_4x4 about_z;
  (void)about_z.rot_z(90 * 0.017453292f, COMBINE_POST);
  EXPECT_TRUE(Near(W(4)->View_Rotation, about_z));
  // A value that is not a number changes nothing.
  const Matrix_4x4 before = W(4)->View_Rotation;
  // The first value is valid, so this also shows that nothing is applied before all three have
  // been read.
  EXPECT_EQ(Line("Transform: 4 trans 1 x 3"), 0);
  EXPECT_TRUE(Near(W(4)->View_Rotation, before, 0.0));
}

TEST_F(Xform_Command, ModeAndHelpAndUnknownWords) {
  ASSERT_EQ(Line("Transform: mode off"), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$TRANSFO_INTERFACE"), 0);
  ASSERT_EQ(Line("Transform: MODE Patient"), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$TRANSFO_INTERFACE"), 3);
  // Unlike an unknown view, an unknown mode counts as handled: the line returns 1 and the mode
  // stays 3.
  ASSERT_EQ(Line("Transform: mode sideways"), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$TRANSFO_INTERFACE"), 3);
  // Script_Parse takes writable strings, hence the char arrays. Help returns 0 although it prints
  // its text.
  char help[] = "help";
  char* args[] = {help};
  EXPECT_EQ(xform_->Script_Parse(1, args), 0);
  EXPECT_TRUE(Said(Level_Thread, "------ Transform commands -------------"));
  EXPECT_TRUE(Said(Level_Thread, "Transform: t_window view"));
  char one[] = "1", odd[] = "sideways";
  char* unknown[] = {one, odd};
  EXPECT_EQ(xform_->Script_Parse(2, unknown), 0);
  char* alone[] = {one};
  EXPECT_EQ(xform_->Script_Parse(1, alone), 0);
}

// A wrong argument count is reported and flagged; the line still counts as
// handled and changes nothing.
TEST_F(Xform_Command, WrongCountIsFlaggedAndHandled) {
  struct Case {
    const char* line;
    const char* usage;
  } cases[] = {
      {"Transform: all scale", "Transform: t_window scale"},
      {"Transform: 1 rot 1 2", "Transform: t_window rot"},
      {"Transform: 1 matrix 1 2 3", "Transform: t_window matrix"},
      {"Transform: mode", "Transform: mode "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Matrix_4x4 before = W(1)->View_Rotation;
    EXPECT_EQ(Line(c.line), 1);
    EXPECT_TRUE(Said(Level_Warning, "wrong number of arguments"));
    EXPECT_TRUE(Said(Level_Warning, c.usage));
    EXPECT_TRUE(Near(W(1)->View_Rotation, before, 0.0));
    // Covers the "all scale" case, which would change the extent and not the rotation.
    EXPECT_FLOAT_EQ(W(1)->View_Extent, 1.0f);
  }
}

TEST_F(Xform_Command, SavedMatricesReadBack) {
  int result = 0;
  // New windows (a half turn about x) and half sizes do not count.
  EXPECT_EQ(Saved(&result), "");
  EXPECT_EQ(result, -1);
  ASSERT_EQ(Line("Transform: 2 matrix 0.5 0 0 0 0 0.5 0 0 0 0 0.5 0 0 0 0 1"), 1);
  // A null file asks whether there is anything to save without writing: -1 for no, 1 for yes.
  EXPECT_EQ(xform_->Script_Save(nullptr), -1);
  ASSERT_EQ(Line("Transform: 2 rot 10 20 30"), 1);
  ASSERT_EQ(Line("Transform: 2 trans 1.5 -2 3"), 1);
  EXPECT_EQ(xform_->Script_Save(nullptr), 1);
  const std::string text = Saved(&result);
  EXPECT_EQ(result, 1);
  // Searching backwards from position 0 can only match at the start, so this is a prefix check.
  // Window 1 was never changed, yet its half turn is written once window 2 has something to save.
  EXPECT_EQ(text.rfind("; --- Define the current 3D transformation matrix ---\n"
                       "; transform: window_id matrix a11 a12 ... a44\n"
                       "transform: 1 matrix 1.0000 0.0000 0.0000 0.0000  0.0000 -1.0000",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("   0.0000 "), std::string::npos) << "three spaces before the third row";
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
  const Matrix_4x4 saved = W(2)->View_Rotation;
  // Clears every window first, so the matrices compared below can only come from the saved lines.
  ASSERT_EQ(Line("Transform: all restore"), 1);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty() && line[0] != ';') {
      ASSERT_EQ(Line(line), 1) << line;
    }
  // The script keeps four decimals, so a value may come back off by up to 0.00005.
  EXPECT_TRUE(Near(W(2)->View_Rotation, saved, 1e-4));
  Matrix_4x4 half_turn;
  (void)half_turn.rot_x(3.1415927, COMBINE_POST);
  EXPECT_TRUE(Near(W(1)->View_Rotation, half_turn, 1e-4));
}

}  // namespace
