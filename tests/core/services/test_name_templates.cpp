/*
 * Checks how a pattern, be it a number, a text with wildcards, "all" or "cur", selects windows,
 * labels, markers, lights, ids, frames, files, geometries and points. The fixtures register their
 * own members as named variables, so a test sets up its data by changing those members or
 * registering more variables before the call. The matchers take the pattern, the room in the
 * output array and the array itself, and return how many entries they wrote. The capture sink
 * shows which of them also report an overfull or empty result. Fct_Tag_Enable is tested here as
 * well, since it works on the same frames and variables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/geometry/database_3d.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/tree_3d.h"
#include "core/geometry/user_point.h"
#include "core/services/name_templates.h"
#include "tests/core/model/frame_cache_fixture.h"
#include "tests/core/model/tree_fixture.h"
#include "tests/testkit/capture_sink.h"
#include "typed_vars.h"

namespace {

// Fixture with four windows, four labels and twelve markers. The registered variables point at its
// members, so a test that changes a member changes what the matchers see.
class Templates : public ::testing::Test {
 protected:
  void SetUp() override {
    vars_.Add("$TAG_NB", Var_Short, &tag_nb_);
    vars_.Add("$TAG_CUR", Var_Short, &tag_cur_);
    // The variable holds the address of the array pointer, not of the array, which is why
    // tag_label_pt_ exists as a separate member.
    vars_.Add("$TAG_LABEL", Var_Array | Var_String, &tag_label_pt_, 4);
    vars_.Add("$MARKER_NB", Var_Int, &marker_nb_);
    vars_.Add("$MARKER_CUR", Var_Int, &marker_cur_);
  }
  // Returns just the entries written, so a comparison checks the count and the values together.
  // The buffer has 16 entries; max must not exceed that.
  std::vector<int> Tags(const char* pattern, int max) {
    std::uint16_t out[16] = {};
    const int n = Fct_Match_Template_TAG(pattern, max, out);
    return std::vector<int>(out, out + n);
  }

  coretest::Model_Env env_{4};
  c8test::Typed_Vars vars_;
  testkit::Capture_Sink sink_;
  std::int16_t tag_nb_ = 4, tag_cur_ = 2;
  const char* tag_label_[4] = {"background", "liver", "lung left", "lung right"};
  const char** tag_label_pt_ = tag_label_;
  std::int32_t marker_nb_ = 12, marker_cur_ = 5;
};

// Window numbers in a pattern count from 1, so "2" selects Window(1). That leaves "0" free to mean
// the current window, like "cur" and "Current"; the words are matched without regard to case.
TEST_F(Templates, Windows) {
  env_.Set_Current(env_.Window(2));
  Vorlan_Window* out[10] = {};
  EXPECT_EQ(Fct_Match_Template_Window("all", 10, out), 4);
  EXPECT_EQ(out[3], env_.Window(3));
  EXPECT_EQ(Fct_Match_Template_Window("2", 10, out), 1);
  EXPECT_EQ(out[0], env_.Window(1));
  for (const char* cur : {"cur", "0", "Current"}) {
    // Cleared before each spelling, so that a result left by the previous one cannot pass for a
    // match.
    out[0] = nullptr;
    EXPECT_EQ(Fct_Match_Template_Window(cur, 10, out), 1);
    EXPECT_EQ(out[0], env_.Window(2));
  }
  EXPECT_EQ(Fct_Match_Template_Window("ALL", 3, out), 3);
  EXPECT_TRUE(sink_.contains(2, " To many windows"));
  EXPECT_TRUE(sink_.contains(2, " We can only act on 3 window at once"));
  EXPECT_EQ(Fct_Match_Template_Window("9", 10, out), 0);
  EXPECT_TRUE(sink_.contains(2, " Unable to locate any windows!"));
  // The literal is split because a hex escape takes every hex digit that follows: "\x019" would be
  // one character instead of \x01 and the digit 9.
  EXPECT_TRUE(sink_.contains(2, " with: \x01" "9"));
}

TEST_F(Templates, LabelsByNumberTextAndCurrent) {
  EXPECT_EQ(Tags("cur", 10), (std::vector<int>{2}));
  EXPECT_EQ(Tags("all", 10), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Tags("lung*", 10), (std::vector<int>{2, 3}));
  // Label numbers count from 0, unlike window numbers: "1" is entry 1, "liver".
  EXPECT_EQ(Tags("1", 10), (std::vector<int>{1}));
  EXPECT_EQ(Tags("all", 2), (std::vector<int>{0, 1}));
  EXPECT_TRUE(sink_.contains(2, " To many tags"));
  EXPECT_TRUE(Tags("kidney", 10).empty());
  EXPECT_TRUE(sink_.contains(2, " Unable to locate any tag!"));
}

TEST_F(Templates, TwelveMarkersWithRoomForTenGiveTheFirstTen) {
  std::uint16_t out[12] = {};
  EXPECT_EQ(Fct_Match_Template_Marker("*", 10, out), 10);
  EXPECT_EQ(out[9], 9);
  EXPECT_TRUE(sink_.contains(2, " To many markers"));
  EXPECT_TRUE(sink_.contains(2, " We can only act on 10 marker at once"));
  EXPECT_EQ(Fct_Match_Template_Marker("cur", 10, out), 1);
  // The output holds marker indices counted from 0, so the current marker is marker_cur_ itself.
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(Fct_Match_Template_Marker("1?", 10, out), 2);  // 10 and 11
}

TEST_F(Templates, LightsAndIds) {
  std::uint16_t out[8] = {};
  // The ambient light is entry 0, which makes "1" select light 1 without a shift. For ids below,
  // "1" gives 0, so those numbers do count from 1.
  for (const char* amb : {"ambient", "AMB"}) {
    EXPECT_EQ(Fct_Match_Template_Light(amb, 4, out), 1);
    EXPECT_EQ(out[0], 0);
  }
  EXPECT_EQ(Fct_Match_Template_Light("1", 4, out), 1);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(Fct_Match_Template_Light("all", 4, out), 4);
  EXPECT_EQ(Fct_Match_Template_Id("1", 4, out), 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(Fct_Match_Template_Id("all", 3, out), 3);
  EXPECT_EQ(Fct_Match_Template_Id("7", 3, out), 0);
  EXPECT_TRUE(sink_.messages().empty());  // no messages for lights and ids
}

// Frames of one record below the root, shown in window 0.
class FrameTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.world.windows[0] = &window_;
    world_.world.window_nb = 1;
    world_.world.window_cur = &window_;
    world_.world.root = world_.world.root;
    root_ = world_.world.root;
    vars_.Add("$TAG_NB", Var_Short, &tag_nb_);
    vars_.Add("$TAG_ENABLE", Var_Array | Var_Char | Var_Unsigned, &enable_pt_, 8);
    vars_.Add("$DB_2D_FILE_NB", Var_Int, &world_.world.file_nb);
  }
  // window_ is declared after world_ and is therefore destroyed before it; clearing the entry
  // keeps the world from holding a pointer to a dead window.
  void TearDown() override { world_.world.windows[0] = nullptr; }

  coretest::Frame_World world_{6, 5, 4};
  Vorlan_Window window_;
  Vorlan_2D* root_ = nullptr;
  c8test::Typed_Vars vars_;
  testkit::Capture_Sink sink_;
  std::int16_t tag_nb_ = 8;
  // Starts with every label enabled, so the zeros expected later prove that Fct_Tag_Enable also
  // switches labels off.
  std::uint8_t enable_[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  std::uint8_t* enable_pt_ = enable_;
};

TEST_F(FrameTemplates, AllNumberCurrentAndTheMaximumHonoured) {
  Vorlan_2D_Frame* out[8] = {};
  EXPECT_EQ(Fct_Match_Template_Frame("all", 8, out), 4);
  EXPECT_EQ(out[3], world_.frames[3]);
  EXPECT_EQ(Fct_Match_Template_Frame("*", 8, out), 4);
  EXPECT_EQ(Fct_Match_Template_Frame("2", 8, out), 1);
  EXPECT_EQ(out[0], world_.frames[1]);
  EXPECT_EQ(Fct_Match_Template_Frame("cur", 8, out), 0);  // no current frame: nothing, no message
  EXPECT_FALSE(sink_.contains(2, "Unable"));
  // Entry 0 belongs to window 0, the current window, so this makes frames[2] the current frame
  // that "0" refers to, while "2" means frames[1].
  world_.world.frame_cur[0] = world_.frames[2];
  EXPECT_EQ(Fct_Match_Template_Frame("0", 8, out), 1);
  EXPECT_EQ(out[0], world_.frames[2]);
  // Room for two: two written, never more.
  Vorlan_2D_Frame* small[3] = {nullptr, nullptr, nullptr};
  EXPECT_EQ(Fct_Match_Template_Frame("all", 2, small), 2);
  EXPECT_EQ(small[2], nullptr);
  EXPECT_TRUE(sink_.contains(2, " To many frames"));
}

TEST_F(FrameTemplates, FilesByName) {
  Vorlan_2D_File* out[4] = {};
  EXPECT_EQ(Fct_Match_Template_File("*", 4, out), 1);
  EXPECT_EQ(out[0], world_.file);
  EXPECT_EQ(Fct_Match_Template_File("nothing*", 4, out), 0);
  EXPECT_TRUE(sink_.contains(2, " Unable to locate any files!"));
}

TEST_F(FrameTemplates, TagEnableCountsSelectedFramesAgainstTheThreshold) {
  // Label 3 on 4 pixels of frame 0, label 5 on 1 pixel of frame 1, label 6
  // on 9 pixels of frame 3, which is not selected.
  for (int i = 0; i < 4; ++i) world_.Label(i, 0, 0) = 3;
  world_.Label(2, 2, 1) = 5;
  // The slices are 6 pixels wide, so the nine pixels fill row 0 and the first three of row 1.
  for (int i = 0; i < 9; ++i) world_.Label(i % 6, i / 6, 3) = 6;
  for (int f : {0, 1, 2}) world_.frames[std::size_t(f)]->Flag_Set_On(0x10, &window_, FLAG_SELECTED);
  // With threshold 2 only label 3 qualifies, with its 4 pixels. Threshold 1 also admits label 5
  // with its single pixel, so the count rises to 2.
  EXPECT_EQ(Fct_Tag_Enable(2), 1);
  EXPECT_EQ(enable_[0], 0);
  EXPECT_EQ(enable_[3], 1);
  EXPECT_EQ(enable_[5], 0);  // present in fewer pixels than the threshold
  EXPECT_EQ(enable_[6], 0);  // only in a frame that is not selected
  EXPECT_EQ(Fct_Tag_Enable(1), 2);
  EXPECT_EQ(enable_[5], 1);
}

}  // namespace

namespace {

TEST_F(Templates, TwelveGeometriesWithRoomForTenGiveTheFirstTen) {
  auto* root = new Vorlan_3D_Root();
  Vorlan_3D_File file("/g/organs.obj", 12, nullptr);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(root->Child_Add(new Vorlan_3D_Geom(root, &file, i)), 1);
  Vorlan_3D* root_pt = root;
  vars_.Add("$DB_3D_ROOT_PT", Var_Pointer, &root_pt);
  Model_3D_Store().root = root;
  Vorlan_3D_Geom* out[12] = {};
  EXPECT_EQ(Fct_Match_Template_Geom("all", 12, out), 12);
  EXPECT_EQ(Fct_Match_Template_Geom("*", 10, out), 10);
  EXPECT_EQ(out[9], root->Child_At(9));
  EXPECT_TRUE(sink_.contains(2, " To many geometries"));
  EXPECT_TRUE(sink_.contains(2, " We can only act on 10 geometries at once"));
  // A full name without wildcards selects one geometry, although all twelve come from the same
  // file.
  EXPECT_EQ(Fct_Match_Template_Geom(out[3]->Name_Get(), 10, out), 1);
  EXPECT_EQ(out[0], root->Child_At(3));
  // The store must let go of the root before the tree is deleted, or it would keep a dangling
  // pointer for later tests. The file is a local declared after the root pointer and outlives this
  // delete.
  Model_3D_Store().root = nullptr;
  delete root;
}

TEST_F(Templates, PointsByNameAndAll) {
  Vorlan_Point a, b;
  a.Name_Set("apex");
  b.Name_Set("base");
  Vorlan_Point* table[3] = {&a, nullptr, &b};
  Vorlan_Point** table_pt = table;
  Vorlan_Point* out[3] = {};
  EXPECT_EQ(Fct_Match_Template_Point("all", 3, out), 0);  // not registered: no points
  vars_.Add("$POINT_PT", Var_Array | Var_Pointer, &table_pt, 3);
  // "all" copies the table as it stands, so a caller must expect null among the results. A name
  // pattern such as "b*" below skips the empty entry.
  EXPECT_EQ(Fct_Match_Template_Point("all", 3, out), 3);
  EXPECT_EQ(out[1], nullptr);  // empty entries included
  EXPECT_EQ(Fct_Match_Template_Point("b*", 3, out), 1);
  EXPECT_EQ(out[0], &b);
}

}  // namespace
