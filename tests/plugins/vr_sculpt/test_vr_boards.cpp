// The room's boards the headset modes share (vr_common): where a ray meets
// a board, the option panel's button and brush texts, and the undo panel's
// rows, arrows and buttons over the core's real undo ring. The boards are
// laid out on a headless window of their own; rays are aimed at panel
// points through where the room says the boards stand (the option panel on
// the x = 4.95 wall for a right-handed user, the undo panel opposite).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/critical_region.h"
#include "core/model/undo_ring.h"
#include "core/model/tree_2d.h"
#include "core/opengl/ogl_context.h"
#include "core/view/vorlan_window.h"
#include "platform/canvas/canvas_png.h"
#include "plugins/modes/common/mode_frame.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "vr/lib/widgets/vr_tools.h"
#include "vr/modes/common/vr_after_strokes.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_stroke_queue.h"
#include "vr/modes/common/vr_option_panel.h"
#include "vr/modes/common/vr_undo_panel.h"

namespace {

constexpr float Boards_No_Hit = VR_Page_No_Hit;
// One panel unit in room units (0.001 × 4).
constexpr float Boards_Unit = 0.004f;
// The picture of a board: panel units as pixels, 30 of margin.
constexpr int Boards_Picture_W = 600, Boards_Picture_H = 700, Boards_Margin = 30;

// A room point of a board and the room direction its face looks along.
struct Boards_Spot {
  Vector_4 point, facing;
};

// Where panel point (u, v) of each board stands in the room.
Boards_Spot Boards_Option_Right(float u, float v) {
  return {Vector_4(4.95f, -0.49f + Boards_Unit * v, -2.67f + Boards_Unit * u, 1.0f), Vector_4(-1, 0, 0)};
}
Boards_Spot Boards_Option_Left(float u, float v) {
  return {Vector_4(-4.95f, -0.49f + Boards_Unit * v, -0.51f - Boards_Unit * u, 1.0f), Vector_4(1, 0, 0)};
}
Boards_Spot Boards_Undo_Right(float u, float v) {
  return {Vector_4(-4.95f, -0.75f + Boards_Unit * v, -0.51f - Boards_Unit * u, 1.0f), Vector_4(1, 0, 0)};
}

// A ray that starts 3 units in front of the spot and ends 3 behind it: it
// meets the board half-way.
void Boards_Aim(const Boards_Spot& s) {
  VR_Board_Ray_Set(s.point + s.facing * 3.0f, s.point - s.facing * 3.0f);
}

// The boards laid out on a headless window, with the variables they read.
class Vr_Boards : public ::testing::Test {
 protected:
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    vr_scene::Hand_Shown[0] = vr_scene::Hand_Shown[1] = true;  // both controllers tracked
    gl_vars_.Register(fake_);
    fake_.Add("$VR_HANDEDNESS", &handedness_);
    fake_.Add("$VR_MENU_FLAG", &menu_flag_);
    fake_.Add("$VR_EDIT", &edit_);
    fake_.Add("$THRESHOLD_VALUE", &threshold_);
    fake_.Add("$FILTER_RADIUS", &filter_);
    fake_.Add("$CUDA_EDIT_SHAPE", &shape_);
    fake_.Add("$CUDA_EDIT_MODE", &mode_);
    fake_.Add("$CUDA_EDIT_SPEED", &speed_);
    fake_.Add("$CUDA_ROI_SAMPLING", &sampling_);
    fake_.Add("$CUDA_GROUP", &group_);
    fake_.Add("$CUDA_DELETE_COLOR", &delete_colour_);
    fake_.Add("$CUDA_FILL_COLOR", &fill_colour_);
    fake_.Add("$CUDA_PROJECT_COLOR", &project_colour_);
    fake_.Add("$UNDO_NB", &undo_nb_);
    fake_.Add("$COMPUTER_TIMEOUT", &timeout_);
    Access_Create();
    Undo_Create();
    ASSERT_EQ(Undo_Resize(), 1);
    ASSERT_EQ(Undo_Reset(), 1);
    Undo_Appliers appliers;
    appliers.pixel_3d = appliers.voxel_tag = appliers.voxel_gli = [](std::uint8_t, void*) { return 1; };
    Undo_Appliers_Install(appliers);

    handle_ = ogltest::Current_Window(layer_, Boards_Picture_W, Boards_Picture_H);
    ASSERT_NE(handle_, nullptr);
    window_.Draw_Handle = handle_;
    ASSERT_EQ(VR_Option_Layout(&window_), 1);
    ASSERT_EQ(VR_Undo_Layout(&window_), 1);
    const char* none[1] = {nullptr};
    const mode_frame::Workers::Body bodies[1] = {nullptr};
    ASSERT_EQ(request_.Start(none, bodies, 0), 0);
    VR_Undo_Bind(&pending_, &request_);
  }
  void TearDown() override {
    EXPECT_FALSE(sink_.contains(Level_Trace, "OpenGL Error"));
    EXPECT_FALSE(sink_.contains(Level_Trace, "Tools: WARNING"));
    VR_Undo_Bind(nullptr, nullptr);
    VR_Option_Release();
    VR_Undo_Release();
    request_.Stop();
    if (handle_ != nullptr) (void)OpenGL_Context_Off(handle_, 1);
    Undo_Appliers_Install(Undo_Appliers{});
    Undo_Cleanup();
    Access_Cleanup();
    delete parent_;
  }

  // The option panel's button, clicked or only pointed at; the hit's answer.
  int Option_Button(int flags) {
    Boards_Aim(Boards_Option_Right(270, 55));
    EXPECT_NEAR(VR_Option_Distance(flags, 1.0f, 0.0f), 0.5f, 1e-4f);
    return VR_Option_Hit(&window_, flags, 1.0f, 0.0f);
  }
  // A grey-level, label or geometry entry with this detail.
  void Save(std::uint8_t kind, const char* name, int detail) {
    void* payload = std::calloc(1, 16);
    ASSERT_EQ(Undo_Save_Command(kind, payload, "%s: \x01(%d)", name, detail), 1);
  }
  // The undo panel is drawn once a pick has placed it.
  int Undo_Pick_And_Draw() {
    Boards_Aim(Boards_Undo_Right(270, 300));
    EXPECT_NEAR(VR_Undo_Distance(0, 0.0f, 0.0f), 0.5f, 1e-4f);
    return VR_Undo_Draw();
  }
  int Undo_Click(float u) {
    Boards_Aim(Boards_Undo_Right(u, 55));
    EXPECT_NEAR(VR_Undo_Distance(VR_Page_Flag_Click, 1.0f, 0.0f), 0.5f, 1e-4f);
    return VR_Undo_Hit(&window_, VR_Page_Flag_Click, 1.0f, 0.0f);
  }
  // The eye in front of the board placed by `to_room`, panel units as
  // pixels, lit from the viewer.
  static void Face_On(const Matrix_4x4& to_room) {
    glViewport(0, 0, Boards_Picture_W, Boards_Picture_H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-Boards_Margin, Boards_Picture_W - Boards_Margin, -Boards_Margin, Boards_Picture_H - Boards_Margin, -200,
            200);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_NORMALIZE);
    const GLfloat white[4] = {1, 1, 1, 1}, towards_viewer[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, towards_viewer);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    float m[16];
    glLoadMatrixf((!to_room).to_float(m));
    glClearColor(0.2f, 0.2f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Pixel of panel point (u, v), 0x00RRGGBB.
  static std::uint32_t At(int u, int v) { return ogltest::Pixel(u + Boards_Margin, v + Boards_Margin); }
  static void Keep(const char* name) {
    std::vector<std::uint32_t> top_down(std::size_t(Boards_Picture_W) * Boards_Picture_H);
    for (int y = 0; y < Boards_Picture_H; ++y)
      for (int x = 0; x < Boards_Picture_W; ++x)
        top_down[std::size_t(Boards_Picture_H - 1 - y) * Boards_Picture_W + x] = ogltest::Pixel(x, y);
    const std::filesystem::path dir = std::filesystem::path(VORLAN_TEST_ARTEFACTS) / "vr_menu";
    std::filesystem::create_directories(dir);
    EXPECT_EQ(Canvas_Write_Png_Pixels(top_down.data(), top_down.size(), Boards_Picture_W, Boards_Picture_H,
                                      (dir / name).c_str()),
              1);
  }
  static float Row_Centre(int j) { return 107.0f + 25.0f * float(j) + 12.5f; }

  coretest::Fake_Variables fake_;
  ogltest::Variables gl_vars_;
  ogltest::Layer layer_{"headless"};
  testkit::Capture_Sink sink_;
  Win_Handle handle_ = nullptr;
  Vorlan_Window window_;
  mode_frame::Workers request_;
  std::uint32_t pending_ = 0;
  Vorlan_2D* parent_ = nullptr;

  std::uint8_t handedness_ = 0, edit_ = 2, shape_ = 1, sampling_ = 1;
  std::uint16_t menu_flag_ = 0x90, mode_ = 1, undo_nb_ = 20;
  std::uint32_t timeout_ = 30;
  float threshold_ = 600.4f, filter_ = 1.5f, speed_ = 0.25f;
  Vorlan_2D* group_ = nullptr;
  std::uint32_t delete_colour_ = 0x0000FF, fill_colour_ = 0x00FF00, project_colour_ = 0xFF00FF;
};

TEST_F(Vr_Boards, OptionPanelStandsOnTheDominantSideAndMissesOffItsFrame) {
  Boards_Aim(Boards_Option_Right(100, 300));
  EXPECT_NEAR(VR_Option_Distance(0, 0.0f, 0.0f), 0.5f, 1e-4f);
  // Beside the frame (it is 540 wide): no hit, and the hit answers 0.
  Boards_Aim(Boards_Option_Right(560, 300));
  EXPECT_EQ(VR_Option_Distance(VR_Page_Flag_Click, 1.0f, 0.0f), Boards_No_Hit);
  EXPECT_EQ(VR_Option_Hit(&window_, VR_Page_Flag_Click, 1.0f, 0.0f), 0);
  EXPECT_EQ(menu_flag_, 0x90);
  // Left-handed, the panel moves to the other wall at the next pick.
  handedness_ = 1;
  Boards_Aim(Boards_Option_Right(100, 300));
  EXPECT_EQ(VR_Option_Distance(0, 0.0f, 0.0f), Boards_No_Hit);
  Boards_Aim(Boards_Option_Left(100, 300));
  EXPECT_NEAR(VR_Option_Distance(0, 0.0f, 0.0f), 0.5f, 1e-4f);
  // A ray along the wall never meets it.
  const Boards_Spot s = Boards_Option_Left(100, 300);
  VR_Board_Ray_Set(s.point + Vector_4(0, 0, 3), s.point - Vector_4(0, 0, 3));
  EXPECT_EQ(VR_Option_Distance(0, 0.0f, 0.0f), Boards_No_Hit);
}

TEST_F(Vr_Boards, OptionButtonOpensTheMenuOnPageOneAndClosesIt) {
  EXPECT_EQ(Option_Button(0), 1);  // pointed at only
  EXPECT_EQ(menu_flag_, 0x90);
  EXPECT_EQ(Option_Button(VR_Page_Flag_Click), 1);
  EXPECT_EQ(menu_flag_, 0x91);
  ASSERT_EQ(VR_Option_Draw(), 1);
  EXPECT_STREQ(VR_Option_Button_Text(), "Close Option Menu");
  EXPECT_EQ(VR_Option_Button_Value(), 1);
  // With the menu on page 3 (busy bit set) a click closes it, the rest of
  // the word kept; the next opens page 1 again.
  menu_flag_ = 0x193;
  EXPECT_EQ(Option_Button(VR_Page_Flag_Click), 1);
  EXPECT_EQ(menu_flag_, 0x190);
  ASSERT_EQ(VR_Option_Draw(), 1);
  EXPECT_STREQ(VR_Option_Button_Text(), "Open Option Menu");
  EXPECT_EQ(VR_Option_Button_Value(), 0);
  EXPECT_EQ(Option_Button(VR_Page_Flag_Click), 1);
  EXPECT_EQ(menu_flag_, 0x191);
  // A click on the frame beside the button leaves the menu alone.
  Boards_Aim(Boards_Option_Right(270, 200));
  EXPECT_LT(VR_Option_Distance(VR_Page_Flag_Click, 1.0f, 0.0f), 1.0f);
  EXPECT_EQ(VR_Option_Hit(&window_, VR_Page_Flag_Click, 1.0f, 0.0f), 1);
  EXPECT_EQ(menu_flag_, 0x191);
}

TEST_F(Vr_Boards, OptionTextsFollowTheBrushAndTheSeries) {
  parent_ = new Vorlan_2D;
  Vorlan_2D* children[5];
  for (Vorlan_2D*& c : children) {
    c = new Vorlan_2D;
    ASSERT_EQ(parent_->Child_Add(c), 1);
  }
  group_ = children[2];
  shape_ = 2;
  mode_ = 0x1004;
  sampling_ = 2;
  ASSERT_EQ(VR_Option_Draw(), 1);
  const std::string shown[7] = {" Disk", "Smart -  ", "2x2x2", "0.25", "600", "1.50", "3 of 5"};
  for (int row = 0; row < 7; ++row) EXPECT_STREQ(VR_Option_Value_Text(row), shown[row].c_str()) << row;
  EXPECT_EQ(VR_Option_Value_Color(1), Vr_Rgb(255, 128, 64));

  // No brush tool: both brush rows read "Off", the mode in the value colour;
  // no volume: "0 of 0"; a first volume after none counts again.
  edit_ = 0;
  sampling_ = 1;
  group_ = nullptr;
  ASSERT_EQ(VR_Option_Draw(), 1);
  EXPECT_STREQ(VR_Option_Value_Text(0), "Off");
  EXPECT_STREQ(VR_Option_Value_Text(1), "Off");
  EXPECT_EQ(VR_Option_Value_Color(1), Vr_Rgb(0, 0, 140));
  EXPECT_STREQ(VR_Option_Value_Text(2), "None");
  EXPECT_STREQ(VR_Option_Value_Text(6), "0 of 0");
  group_ = children[0];
  ASSERT_EQ(VR_Option_Draw(), 1);
  EXPECT_STREQ(VR_Option_Value_Text(6), "1 of 5");

  // Editing again: the shape and mode come back; a shape the panel has no
  // text for keeps the last one.
  edit_ = 2;
  shape_ = 3;
  mode_ = 1;
  ASSERT_EQ(VR_Option_Draw(), 1);
  EXPECT_STREQ(VR_Option_Value_Text(0), " Tube");
  EXPECT_STREQ(VR_Option_Value_Text(1), "Mask -  ");
  EXPECT_EQ(VR_Option_Value_Color(1), delete_colour_);
  shape_ = 7;
  mode_ = 16;
  ASSERT_EQ(VR_Option_Draw(), 1);
  EXPECT_STREQ(VR_Option_Value_Text(0), " Tube");
  EXPECT_STREQ(VR_Option_Value_Text(1), "Project");
  EXPECT_EQ(VR_Option_Value_Color(1), project_colour_);
}

TEST_F(Vr_Boards, UndoPanelIsDrawnOnlyOnceAPickPlacedIt) {
  EXPECT_EQ(VR_Undo_Draw(), 0);
  // Right-handed, it stands on the x = -4.95 wall, opposite the option panel.
  Boards_Aim(Boards_Option_Right(270, 300));
  EXPECT_EQ(VR_Undo_Distance(0, 0.0f, 0.0f), Boards_No_Hit);
  EXPECT_EQ(VR_Undo_Hit(&window_, VR_Page_Flag_Click, 1.0f, 0.0f), 0);
  EXPECT_EQ(VR_Undo_Draw(), 1);
}

TEST_F(Vr_Boards, UndoRowsListTheRingWithArrowsAtTheNextUndoAndRedo) {
  Save(UNDO_KIND_CUDA_GLI, "Edit VR GLI", 100);
  Save(UNDO_KIND_CUDA_TAG, "Edit VR Mask", 200);
  void* plain = std::calloc(1, 16);
  ASSERT_EQ(Undo_Save_Command(UNDO_KIND_PIXEL_3D, plain, "%s", "Moved without a detail"), 1);
  ASSERT_EQ(Undo_Undo_Command(), 3);
  ASSERT_EQ(Undo_Pick_And_Draw(), 1);
  // a = 2, b = 1: rows 0-2 shown, oldest at the bottom; row 1 (the next
  // undo) bold black, row 2 (the next redo) bold in (0, 0, 160).
  const struct {
    const char *entry, *detail;
    bool bold;
    std::uint32_t colour;
  } rows[3] = {{"Edit VR GLI:", "(100)", false, Vr_Rgb(0, 0, 1)},
               {"Edit VR Mask:", "(200)", true, Vr_Rgb(0, 0, 1)},
               {"Moved without a detail", "", true, Vr_Rgb(0, 0, 160)}};
  for (int j = 0; j < 3; ++j) {
    const VR_Undo_Row_View r = VR_Undo_Row(j);
    EXPECT_TRUE(r.shown) << j;
    EXPECT_STREQ(r.entry, rows[j].entry) << j;
    EXPECT_STREQ(r.detail, rows[j].detail) << j;
    EXPECT_EQ(r.bold, rows[j].bold) << j;
    EXPECT_EQ(r.entry_color, rows[j].colour) << j;
  }
  for (int j = 3; j < VR_Undo_Rows; ++j) EXPECT_FALSE(VR_Undo_Row(j).shown) << j;
  // The arrows end at the middle of the rows they name, each from its own
  // button's outer edge.
  const VR_Undo_Arrow undo = VR_Undo_Arrow_Outline(false, 2), redo = VR_Undo_Arrow_Outline(true, 2);
  EXPECT_NEAR(undo.y[0], Row_Centre(1), 0.5f);
  EXPECT_NEAR(redo.y[0], Row_Centre(2), 0.5f);
  EXPECT_EQ(undo.x[5], 40.0f);
  EXPECT_EQ(redo.x[5], 500.0f);
  EXPECT_EQ(VR_Undo_Button_Style(false) & TOOL_FLAT, 0);
  EXPECT_EQ(VR_Undo_Button_Style(true) & TOOL_FLAT, 0);
}

TEST_F(Vr_Boards, UndoAndRedoButtonsHandTheRecomputationToTheWorker) {
  Save(UNDO_KIND_CUDA_TAG, "Edit VR Mask", 10);
  Save(UNDO_KIND_CUDA_GLI, "Edit VR GLI", 20);
  void* plain = std::calloc(1, 16);
  ASSERT_EQ(Undo_Save_Command(UNDO_KIND_PIXEL_3D, plain, "%s", "Geometry: \x01(30)"), 1);
  ASSERT_EQ(Undo_Pick_And_Draw(), 1);
  constexpr float Undo_X = 150.0f, Redo_X = 390.0f;
  struct Step {
    const char* what;
    float u;
    int flags;
    std::uint32_t pending, request;
  } steps[] = {
      {"pointing at Undo does nothing", Undo_X, 0, 0, 0},
      {"undo of geometry hands nothing on", Undo_X, VR_Page_Flag_Click, 0, 0},
      {"undo of grey levels: clip, filter and threshold again", Undo_X, VR_Page_Flag_Click, 0x200008C, 0x100},
      {"undo of labels: clip the labels again", Undo_X, VR_Page_Flag_Click, 0x2000040, 0x100},
      {"nothing left to undo", Undo_X, VR_Page_Flag_Click, 0, 0},
      {"redo of labels", Redo_X, VR_Page_Flag_Click, 0x2000040, 0x100},
  };
  for (const Step& s : steps) {
    pending_ = 0;
    request_.Clear(0x100);
    Boards_Aim(Boards_Undo_Right(s.u, 55));
    EXPECT_NEAR(VR_Undo_Distance(s.flags, 1.0f, 0.0f), 0.5f, 1e-4f) << s.what;
    EXPECT_EQ(VR_Undo_Hit(&window_, s.flags, 1.0f, 0.0f), 1) << s.what;
    EXPECT_EQ(pending_, s.pending) << s.what;
    EXPECT_EQ(request_.Word() & 0x100, s.request) << s.what;
  }
  EXPECT_EQ(Undo_Undo_Enable(), 1);
  EXPECT_EQ(Undo_Redo_Enable(), 2);
  // With nothing to undo the Undo button is greyed; Redo is not.
  ASSERT_EQ(Undo_Undo_Command(), 1);
  ASSERT_EQ(VR_Undo_Draw(), 1);
  EXPECT_NE(VR_Undo_Button_Style(false) & TOOL_FLAT, 0);
  EXPECT_EQ(VR_Undo_Button_Style(true) & TOOL_FLAT, 0);
  EXPECT_TRUE(VR_Undo_Row(0).bold);  // the next redo
  EXPECT_EQ(VR_Undo_Row(0).entry_color, Vr_Rgb(0, 0, 160));
}

// Undo clicked while the edit worker still brushes the stroke just drawn
// (its record not yet saved): the click waits for that stroke, and then
// takes it back, not the one before.
TEST_F(Vr_Boards, UndoOnTheBoardWaitsForTheStrokeStillBeingBrushed) {
  Save(UNDO_KIND_CUDA_TAG, "Edit VR Mask", 10);
  ASSERT_EQ(Undo_Pick_And_Draw(), 1);
  vr_scene::Stroke_Queue& marks = vr_scene::Stroke_Marks();
  marks.Clear();
  vr_scene::After_Strokes_Clear();
  const vr_scene::Stroke_Queue::Taker worker(marks);
  vr_scene::Stroke_Mark m;
  m.what = vr_scene::Stroke_Mark::What::Start;
  ASSERT_TRUE(marks.Push(m));
  m.what = vr_scene::Stroke_Mark::What::End;
  ASSERT_TRUE(marks.Push(m));
  pending_ = 0;
  EXPECT_EQ(Undo_Click(150.0f), 1);
  EXPECT_EQ(Undo_Undo_Enable(), 1) << "nothing undone while the stroke is queued";
  EXPECT_EQ(pending_, 0u);
  EXPECT_EQ(vr_scene::After_Strokes_Waiting(), 1);
  // The worker brushes the stroke and saves its record; the next frame
  // finds the strokes settled.
  marks.Pop(2);
  Save(UNDO_KIND_CUDA_TAG, "Edit VR Mask", 20);
  EXPECT_EQ(vr_scene::After_Strokes_Run(), 1);
  EXPECT_EQ(Undo_Undo_Enable(), 1) << "the stroke just drawn undone";
  EXPECT_EQ(Undo_Redo_Enable(), 1) << "and redoable: undone before its record was saved, the save drops the redo";
  EXPECT_EQ(pending_, 0x2000040u);
}

TEST_F(Vr_Boards, UndoRowsFollowAFullRingAndNeverPassRowThirtyNine) {
  // A full ring that drops its oldest entry keeps both counts: the new
  // entry shows all the same, though every detail reads alike.
  undo_nb_ = 3;
  for (const char* name : {"A", "B", "C"}) Save(UNDO_KIND_CUDA_TAG, name, 8);
  ASSERT_EQ(Undo_Pick_And_Draw(), 1);
  EXPECT_STREQ(VR_Undo_Row(2).entry, "C:");
  Save(UNDO_KIND_CUDA_TAG, "D", 8);
  ASSERT_EQ(VR_Undo_Draw(), 1);
  EXPECT_STREQ(VR_Undo_Row(0).entry, "B:");
  EXPECT_STREQ(VR_Undo_Row(2).entry, "D:");

  // Undo off: nothing listed.
  undo_nb_ = 0;
  ASSERT_EQ(VR_Undo_Draw(), 1);
  for (int j = 0; j < VR_Undo_Rows; ++j) EXPECT_FALSE(VR_Undo_Row(j).shown) << j;

  // A capacity set past the rows the panel has lists 40 entries at most.
  undo_nb_ = 60;
  for (int k = 0; k < 45; ++k) Save(UNDO_KIND_CUDA_TAG, "E", k);
  ASSERT_EQ(VR_Undo_Draw(), 1);
  EXPECT_TRUE(VR_Undo_Row(39).shown);
  EXPECT_STREQ(VR_Undo_Row(39).detail, "(44)");
  EXPECT_STREQ(VR_Undo_Row(0).detail, "(5)");
}

// A new session lays the boards out again: the ring, unchanged since the
// last one, is listed at its first drawing.
TEST_F(Vr_Boards, UndoRowsShowAgainAfterASecondLayout) {
  Save(UNDO_KIND_CUDA_TAG, "Edit VR Mask", 64);
  ASSERT_EQ(Undo_Pick_And_Draw(), 1);
  ASSERT_TRUE(VR_Undo_Row(0).shown);
  ASSERT_EQ(VR_Undo_Layout(&window_), 1);
  EXPECT_FALSE(VR_Undo_Row(0).shown);
  ASSERT_EQ(Undo_Pick_And_Draw(), 1);
  EXPECT_TRUE(VR_Undo_Row(0).shown);
  EXPECT_STREQ(VR_Undo_Row(0).detail, "(64)");
}

// Through the controller ray: the dominant hand points at a board's button,
// the target is chosen while the trigger is up and clicked with it down.
TEST_F(Vr_Boards, TheRayPickClicksTheBoardsButtons) {
  std::uint8_t box = 1;
  std::uint32_t cuda_flag = 0;
  fake_.Add("$VR_BOX", &box);
  fake_.Add("$CUDA_FLAG", &cuda_flag);
  static const VR_Ray_Panels panels{{"option panel", VR_Option_Distance, VR_Option_Hit, VR_Option_Deselect},
                                    {"undo panel", VR_Undo_Distance, VR_Undo_Hit, VR_Undo_Deselect}};
  VR_Ray_Use(&panels);
  VR_Ray_Reset();
  const auto point = [](double turn, double x, double y, double z) {
    Matrix_4x4& hand = vr_scene::Hand_Matrix_Right;
    (void)hand.rot_y(turn, COMBINE_REPLACE);
    (void)hand.translate(x, y, z, COMBINE_POST);
  };
  // The option button, 3 units in front of the x = 4.95 wall.
  point(-1.5707963267948966, 1.95, -0.27, -1.59);
  EXPECT_EQ(VR_Ray_Pick(&window_, menu_flag_, 0, 0.0f, 0.0f), 1);
  EXPECT_EQ(VR_Ray_Now().target, VR_Ray_Option);
  EXPECT_EQ(menu_flag_, 0x90);
  EXPECT_EQ(VR_Ray_Pick(&window_, menu_flag_, 1, 1.0f, 0.0f), 1);
  EXPECT_EQ(menu_flag_, 0x91);
  // The Undo button, 3 units in front of the x = -4.95 wall.
  Save(UNDO_KIND_CUDA_GLI, "Edit VR GLI", 1);
  point(1.5707963267948966, -1.95, -0.53, -1.11);
  EXPECT_EQ(VR_Ray_Pick(&window_, 0x90, 0, 0.0f, 0.0f), 1);
  EXPECT_EQ(VR_Ray_Now().target, VR_Ray_Undo);
  EXPECT_EQ(VR_Ray_Pick(&window_, 0x90, 1, 1.0f, 0.0f), 1);
  EXPECT_EQ(Undo_Redo_Enable(), 1);
  EXPECT_EQ(pending_, 0x200008Cu);
  VR_Ray_Use(nullptr);
  VR_Ray_Reset();
  vr_scene::Hand_Matrix_Right.init();
}

TEST_F(Vr_Boards, BoardsDrawTheirWidgetsTextsAndArrows) {
  Save(UNDO_KIND_CUDA_GLI, "Edit VR GLI", 4096);
  Save(UNDO_KIND_CUDA_TAG, "Edit VR Mask", 512);
  Save(UNDO_KIND_CUDA_TAG, "Edit VR Mask", 2048);
  ASSERT_EQ(Undo_Undo_Command(), 1);
  Boards_Aim(Boards_Undo_Right(270, 300));
  ASSERT_LT(VR_Undo_Distance(0, 0.0f, 0.0f), 1.0f);
  Face_On(VR_Board_Placement(1.5707963267948966, -4.95, -0.75, -0.51).to_room);
  ASSERT_EQ(VR_Undo_Draw(), 1);
  // The arrows' bars run up the frame's edges in yellow, unlit.
  EXPECT_EQ(At(14, 100), 0xFFFF00u);
  EXPECT_EQ(At(540 - 14, 100), 0xFFFF00u);
  EXPECT_NE(At(14, 300), 0xFFFF00u);  // past the rows they point at
  Keep("undo_panel.png");

  Boards_Aim(Boards_Option_Right(270, 300));
  ASSERT_LT(VR_Option_Distance(0, 0.0f, 0.0f), 1.0f);
  Face_On(VR_Board_Placement(-1.5707963267948966, 4.95, -0.49, -2.67).to_room);
  ASSERT_EQ(VR_Option_Draw(), 1);
  EXPECT_NE(At(270, 25), At(270, 300));  // the button on the frame
  Keep("option_panel.png");
}

}  // namespace
