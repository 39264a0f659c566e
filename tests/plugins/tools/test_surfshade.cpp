// The 3D shading tool in a headless tool window over real geometry files:
// picking a geometry shows its colour, each shading item sets its display
// mode, dragging the colour editor recolours it (and, for a label's
// surface, the label's GPU colour), the list follows the geometries the
// current window shows, and a panel too narrow for its lists still lays out.
// The swatch is found by reading the window's pixels back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "core/geometry/geom_3d.h"
#include "core/geometry/tree_3d.h"
#include "core/model/change_words.h"
#include "core/model/flag_words.h"
#include "platform/canvas/canvas.h"
#include "platform/window/win_surface.h"
#include "tests/core/geometry/mesh_fixture.h"
#include "tests/plugins/tools/tool_world.h"

namespace {

constexpr int Surfshade_Width = 300;
using plugin_test::Press_Left;
constexpr int Drag_Left = 0x11;
constexpr int Files = 3;
constexpr std::uint32_t Colours[Files] = {0x2060C0, 0x10A050, 0xC03070};

class Surfshade : public tool_test::Tool_World {
 protected:
  void Add_More() override {
    Add(Category_System, "system_label");
    Add(Category_System, "system_gpu");
    Add(Category_Tool, "tool_surfshade");
  }
  void SetUp() override {
    Tool_World::SetUp();
    if (HasFatalFailure()) return;
    tool_ = Find(Category_Tool, "3D Shading");
    ASSERT_NE(tool_, nullptr);
    panel_ = plugin_test::Open_Panel(tool_, "IMA", Surfshade_Width, 300, &height_);
    ASSERT_NE(panel_, nullptr);
    s_ = Metric("$INTERFACE_SPACE_DIM");
    const int b = Metric("$INTERFACE_BORDER_DIM");
    colour_h_ = 2 * b + 3 * Metric("$INTERFACE_VAL_DIM_SML") + 8;
    list_w_ = (Surfshade_Width - 2 - 3 * s_) / 2;
    list_bottom_ = 1 + 2 * s_ + colour_h_;
    list_top_ = list_bottom_ + 2 * b + 4 * Metric("$INTERFACE_BUTTON_DIM_SML") + 16;
  }
  void TearDown() override {
    if (tool_ != nullptr) (void)tool_->Ctrl_Close();
    Tool_World::TearDown();
  }
  int Metric(const char* name) { return int(*Var<std::uint16_t>(name)); }

  // Three one-mesh geometry files as the read module lists them, the tree
  // built, each geometry in its own colour and shown in window 1.
  void Open_Geometries() {
    auto** list = static_cast<Vorlan_3D_File**>(std::calloc(Files, sizeof(Vorlan_3D_File*)));
    const char* paths[Files] = {"/data/skin.stl", "/data/bone.stl", "/data/vessel.stl"};
    for (int f = 0; f < Files; ++f) {
      auto** meshes = static_cast<void**>(std::calloc(1, sizeof(void*)));
      meshes[0] = geomtest::Make_Mesh({{{0, 0, 0}, {1, 0, float(f)}, {0, 1, 0}}});
      list[f] = new Vorlan_3D_File(paths[f], 1, meshes);
    }
    *Var<Vorlan_3D_File**>("$DB_3D_FILE_PT") = list;
    *Var<std::uint32_t>("$DB_3D_FILE_NB") = Files;
    ASSERT_EQ(Line("3D: update"), 1);
    Vorlan_3D* root = *Var<Vorlan_3D*>("$DB_3D_ROOT_PT");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->Child_Get_Nb(), Files);
    for (int f = 0; f < Files; ++f) {
      geoms_[f] = dynamic_cast<Vorlan_3D_Geom*>(root->Child_At(f));
      ASSERT_NE(geoms_[f], nullptr);
      geoms_[f]->Color_Set(Colours[f]);
      Show(f, true);
    }
    Tell_Tree_Changed();
  }
  void Show(int f, bool on) {
    if (on)
      geoms_[f]->Flag_Set_On(FLAG_MODE_SELF, W(1), FLAG_SELECTED);
    else
      geoms_[f]->Flag_Set_Off(FLAG_MODE_SELF, W(1), FLAG_SELECTED);
  }
  void Tell_Tree_Changed() { EXPECT_EQ(tool_->Update_A(UPDATE_TREE_3D.bits), 1); }

  void Cursor(int x, int y) { plugin_test::Panel_Cursor(panel_, height_, x, y); }
  void Click(int x, int y) {
    Cursor(x, y);
    EXPECT_EQ(tool_->Ctrl_Click(panel_, Press_Left, x, y), 1);
    EXPECT_EQ(tool_->Ctrl_Click(panel_, 0, x, y), 1);
  }
  std::uint32_t Pixel(int x, int y) { return Canvas_Get_Pixel(Win_Canvas(panel_), x, height_ - 1 - y); }
  // The colour editor's swatch shows `colour` somewhere in the editor.
  bool Editor_Shows(std::uint32_t colour) {
    for (int y = 1 + s_; y < 1 + s_ + colour_h_; ++y)
      for (int x = 1 + s_; x < Surfshade_Width - 1 - s_; ++x)
        if ((Pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
  }
  int Geoms_X() const { return 1 + s_ + list_w_ / 2; }
  int Modes_X() const { return 1 + 2 * s_ + list_w_ + list_w_ / 2; }
  // Clicks down the geometry list until the editor shows geometry f's colour.
  bool Pick_Geometry(int f) {
    for (int y = list_top_ - 2; y > list_bottom_; y -= 2) {
      Click(Geoms_X(), y);
      if (Editor_Shows(geoms_[f]->Color_Get())) return true;
    }
    return false;
  }
  // Clicks down the shading list until geometry f shows mode m.
  bool Pick_Mode(int f, int m) {
    geoms_[f]->Class_B_Set(99);
    for (int y = list_top_ - 2; y > list_bottom_; y -= 2) {
      Click(Modes_X(), y);
      if (geoms_[f]->Class_B_Get() == m) return true;
    }
    return false;
  }

  Module_Functions* tool_ = nullptr;
  Win_Handle panel_ = nullptr;
  int height_ = 0, s_ = 0, colour_h_ = 0, list_w_ = 0, list_top_ = 0, list_bottom_ = 0;
  Vorlan_3D_Geom* geoms_[Files] = {};
};

TEST_F(Surfshade, RegistersAsAPanelOfThe3DGroupWithoutWordsOrVariables) {
  EXPECT_STREQ(tool_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_EQ(tool_->Sort, nullptr);
  EXPECT_EQ(tool_->Script_Register, nullptr);
  EXPECT_EQ(tool_->Script_Save, nullptr);
  EXPECT_EQ(tool_->Variable_Register, nullptr);
  ASSERT_NE(tool_->Ctrl_Scroll, nullptr);
  int kind = 0;
  const int expected = Metric("$INTERFACE_TITLE_DIM_BIG") + 4 * Metric("$INTERFACE_BUTTON_DIM_SML") +
                       4 * Metric("$INTERFACE_BORDER_DIM") + 2 * s_ + 3 * Metric("$INTERFACE_VAL_DIM_SML") + 27;
  EXPECT_EQ(tool_->Ctrl_Register(&kind), expected);
  EXPECT_EQ(kind, 0x520);
  EXPECT_EQ(tool_->Update_Register(), 0x1000000000000500ull);
}

TEST_F(Surfshade, EachShadingItemSetsTheDisplayModeOfThePickedGeometryOnly) {
  Open_Geometries();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Pick_Geometry(1));
  for (const int m : {3, 0, 1, 2}) {
    SCOPED_TRACE(m);
    ASSERT_TRUE(Pick_Mode(1, m));
    EXPECT_EQ(geoms_[0]->Class_B_Get(), 2);
    EXPECT_EQ(geoms_[2]->Class_B_Get(), 2);
  }
}

// A press on one of the editor's sliders and a drag along it recolour the
// geometry at each step; a geometry standing for a label also gives the
// current label's GPU material the colour and asks for the surfaces'
// colours to be made again.
TEST_F(Surfshade, DraggingTheEditorRecoloursThePickedGeometryAtEachStep) {
  Open_Geometries();
  ASSERT_FALSE(HasFatalFailure());
  std::uint32_t* flag = Var<std::uint32_t>("$CUDA_FLAG");
  std::uint32_t* diffuse = *Var<std::uint32_t*>("$TAG_DIFFUSE");
  const std::uint16_t cur = *Var<std::uint16_t>("$TAG_CUR");
  ASSERT_NE(flag, nullptr);
  ASSERT_NE(diffuse, nullptr);
  const int x0 = 1 + s_ + 20;
  for (const int tag : {0, 1}) {
    SCOPED_TRACE(tag);
    geoms_[2]->TAG_Set(std::uint16_t(tag));
    ASSERT_TRUE(Pick_Geometry(2));
    // The lowest row where a press at the editor's left recolours: a slider.
    int row = -1;
    for (int y = 1 + s_; y < 1 + s_ + colour_h_ && row < 0; ++y) {
      const std::uint32_t before = geoms_[2]->Colour;
      Click(x0, y);
      if (geoms_[2]->Colour != before) row = y;
    }
    ASSERT_GE(row, 0);
    Cursor(x0, row);
    EXPECT_EQ(tool_->Ctrl_Click(panel_, Press_Left, x0, row), 1);
    std::set<std::uint32_t> seen;
    for (int x = x0 + 30; x < x0 + 200; x += 40) {
      *flag = 0;
      diffuse[cur] = 0;
      const std::uint32_t before = geoms_[2]->Colour;
      Cursor(x, row);
      EXPECT_EQ(tool_->Ctrl_Motion(panel_, Drag_Left, x, row), 1);
      EXPECT_NE(geoms_[2]->Colour, before) << x;
      seen.insert(geoms_[2]->Colour);
      EXPECT_EQ((*flag & 0x400u) != 0, tag != 0);
      EXPECT_EQ(diffuse[cur] == (geoms_[2]->Colour & 0xFFFFFF), tag != 0);
      EXPECT_TRUE(Editor_Shows(geoms_[2]->Colour));
    }
    EXPECT_EQ(tool_->Ctrl_Click(panel_, 0, x0 + 200, row), 1);
    EXPECT_GE(seen.size(), 4u);
    EXPECT_EQ(geoms_[0]->Colour, Colours[0]);
  }
}

// Geometries the window stops showing leave the list; a selection past its
// end moves to the last one, and with none left the shading items and the
// colour editor no longer act.
TEST_F(Surfshade, TheListFollowsTheGeometriesTheCurrentWindowShows) {
  Open_Geometries();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Pick_Geometry(2));
  Show(1, false);
  Show(2, false);
  Tell_Tree_Changed();
  EXPECT_TRUE(Editor_Shows(Colours[0]));
  ASSERT_TRUE(Pick_Mode(0, 1));
  Show(0, false);
  Tell_Tree_Changed();
  EXPECT_FALSE(Pick_Mode(0, 3));
  EXPECT_EQ(geoms_[0]->Class_B_Get(), 99);
}

TEST_F(Surfshade, HelpNamesTheWidgetUnderThePointer) {
  plugin_test::Help_Record help;
  Open_Geometries();
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    int x, y;
    const char* anchor;
  };
  const int list_y = (list_top_ + list_bottom_) / 2;
  for (const Case c : {Case{Geoms_X(), list_y, "list"}, Case{Modes_X(), list_y, "shading"},
                       Case{Surfshade_Width / 2, 1 + s_ + colour_h_ / 2, "color"}}) {
    SCOPED_TRACE(c.anchor);
    help.Addresses().clear();
    Cursor(c.x, c.y);
    EXPECT_EQ(tool_->Ctrl_Help(panel_, 0, c.x, c.y), 1);
    ASSERT_EQ(help.Addresses().size(), 1u);
    EXPECT_NE(help.Addresses()[0].find("tool_surfshade"), std::string::npos);
    EXPECT_NE(help.Addresses()[0].find(c.anchor), std::string::npos) << help.Addresses()[0];
  }
}

// A panel narrower than its spacing leaves the lists no width: the layout
// holds sizes at zero instead of handing the widgets negative ones.
TEST_F(Surfshade, APanelTooNarrowForItsListsStillLaysOutAndAnswers) {
  Open_Geometries();
  ASSERT_FALSE(HasFatalFailure());
  for (const int width : {0, 4, 3 * s_}) {
    SCOPED_TRACE(width);
    EXPECT_EQ(tool_->Ctrl_Resize(panel_, width, height_), 1);
    EXPECT_EQ(tool_->Ctrl_Draw(panel_), 1);
    Click(1, height_ / 2);
    EXPECT_EQ(tool_->Ctrl_Scroll(panel_, 2, 1, height_ / 2), 1);
  }
}

}  // namespace
