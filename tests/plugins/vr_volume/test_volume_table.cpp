// The measuring table under the controller ray: a tool taken from the
// palette and carried until the trigger is let go, a placed tool's delete
// knob, the camera fired, returned and switched off, hidden tools, the
// left-handed table, and the Measure and Camera pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/services/script_engine.h"
#include "tests/plugins/vr_volume/volume_camera_fixture.h"
#include "vr/lib/measure/vr_measures.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_measure.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_steps.h"
#include "vr/modes/volume/volume_tool_pages.h"

namespace {

using volume_camera_test::Camera_Test;

// A room point of a tool: its handle point `p` (tool frame) placed.
Vector_4 Table_Point_Of(const VR_Measures& m, Vector_4 p) {
  p.w = 1.0f;
  return p * m.Placement;
}

class Volume_Table : public Camera_Test {
 protected:
  void SetUp() override {
    Camera_Test::SetUp();
    edit_ = 0;
    ASSERT_EQ(volume_measure::Measure_Palette_Build(handle_), 1);
  }
  // One frame of the pointer on the scene: its pick, then its action.
  float Frame(float trigger, bool click) {
    const float d = volume_measure::Measure_Scene_Pick(trigger);
    EXPECT_EQ(volume_measure::Measure_Scene_Action(&window_, click ? 1 : 0, trigger, 0.0f), 1);
    return d;
  }
  // A placed distance lying at `at`, drawn once so that its knob is known.
  VR_Measures* Place_At(const Vector_4& at) {
    Matrix_4x4 pose;
    (void)pose.translate(at.x, at.y, at.z, COMBINE_REPLACE);
    auto* m = new VR_Distances(handle_, pose);
    volume_measure::Placed().push_back(m);
    (void)m->Draw(&volume_vr::F.volume_to_room, volume_measure::Placed_Colour);
    return m;
  }
};

TEST_F(Volume_Table, APaletteClickGivesAHeldMeasureThatFollowsTheHandUntilRelease) {
  VR_Measures* distance = volume_measure::Palette()[0];
  Hand_Above(Table_Point_Of(*distance, Vector_4()), 0.2f);
  Ray_From_Hand();
  const float d = Frame(0.0f, false);
  ASSERT_LT(d, volume_measure::Miss);
  EXPECT_NE(distance->Flags & VR_MEASURE_HOVER, 0);
  EXPECT_FALSE(volume_measure::Hovered().camera);

  // The click: a new distance, held at 0.044 of the ray, the palette intact.
  (void)Frame(1.0f, true);
  ASSERT_EQ(volume_measure::Placed().size(), 1u);
  VR_Measures* made = volume_measure::Placed()[0];
  EXPECT_EQ(volume_measure::Held(), made);
  EXPECT_STREQ(made->Title_Get(), "Distance");
  EXPECT_FLOAT_EQ(made->Drag_Depth, volume_measure::Grab_Distance);
  EXPECT_FLOAT_EQ(volume_vr::F.pointer_distance, volume_measure::Grab_Distance);
  EXPECT_EQ(volume_measure::Palette().size(), 4u);
  EXPECT_EQ(distance->Flags & VR_MEASURE_HOVER, 0);

  // Held: the pick answers nothing and the measure rides with the hand.
  const double x0 = made->Placement[3][0];
  Matrix_4x4& hand = vr_scene::Hand_Matrix_Right;
  (void)hand.translate(0.1, 0.0, 0.0, COMBINE_POST);
  Ray_From_Hand();
  EXPECT_EQ(Frame(1.0f, false), volume_measure::Miss);
  EXPECT_NEAR(made->Placement[3][0] - x0, 0.1, 1e-5);

  // Let go: nothing held, the measure stays where it was put.
  (void)Frame(0.0f, false);
  EXPECT_EQ(volume_measure::Held(), nullptr);
  const double x1 = made->Placement[3][0];
  (void)hand.translate(0.1, 0.0, 0.0, COMBINE_POST);
  Ray_From_Hand();
  (void)Frame(0.0f, false);
  EXPECT_EQ(made->Placement[3][0], x1);
  EXPECT_EQ(volume_measure::Placed().size(), 1u);
}

TEST_F(Volume_Table, TheDeleteKnobRemovesAMeasureEvenWithTheCameraInHand) {
  VR_Measures* m = Place_At(Vector_4(0.0f, 0.0f, -0.5f, 1.0f));
  Hand_Above(Table_Point_Of(*m, m->Knob), 0.2f);
  Ray_From_Hand();
  volume_camera::Take();
  ASSERT_LT(volume_measure::Measure_Scene_Pick(0.0f), volume_measure::Miss);
  ASSERT_EQ(m->Selected, Vr_Measure_On_Knob);
  EXPECT_EQ(m->Flags & (VR_MEASURE_PICKED | VR_MEASURE_WIRE), VR_MEASURE_PICKED | VR_MEASURE_WIRE);
  EXPECT_EQ(volume_measure::Measure_Scene_Action(&window_, 1, 1.0f, 0.0f), 1);
  EXPECT_TRUE(volume_measure::Placed().empty());
  EXPECT_EQ(volume_measure::Held(), nullptr);
  EXPECT_TRUE(volume_camera::In_Hand()) << "the click did nothing else";
  EXPECT_EQ(Files(), 0) << "and took no picture";
}

TEST_F(Volume_Table, AHeldCameraFiresAtEmptySpaceAndGoesBackAtItsRestSpot) {
  volume_camera::Take();
  // Pointing up into the empty room: the scene still answers, at 100.
  Matrix_4x4& hand = vr_scene::Hand_Matrix_Right;
  (void)hand.rot_x(M_PI / 2.0, COMBINE_REPLACE);
  (void)hand.translate(0.0, 1.0, 0.0, COMBINE_POST);
  Ray_From_Hand();
  EXPECT_FLOAT_EQ(Frame(1.0f, true), 100.0f);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "VR_Camera_000.jpg"));
  EXPECT_TRUE(volume_camera::In_Hand());

  (void)volume_camera::Preview_Frame(&window_);
  ASSERT_NE(volume_camera::Preview_Texture(), 0u);
  Hand_Above(volume_measure::Camera_Rest(), 0.2f);
  Ray_From_Hand();
  (void)Frame(0.0f, false);
  EXPECT_TRUE(volume_measure::Hovered().camera);
  (void)Frame(1.0f, true);
  EXPECT_FALSE(volume_camera::In_Hand());
  EXPECT_EQ(volume_camera::Preview_Texture(), 0u) << "the preview is freed";
  // And taken again from there.
  (void)Frame(0.0f, false);
  (void)Frame(1.0f, true);
  EXPECT_TRUE(volume_camera::In_Hand());
}

// The hand reaching into the camera lying on the table: the ray starts
// inside its box and meets it there, at 0, which the pointer takes (a
// negative answer is no hit to it, and the camera could not be taken).
TEST_F(Volume_Table, ARayStartingInsideTheCameraMeetsItAtItsStart) {
  // The ray's origin, 0.035 below the hand, 5 mm above the rest spot's
  // middle: inside the box, which is 1 cm either side of it.
  Hand_Above(volume_measure::Camera_Rest(), 0.04f);
  Ray_From_Hand();
  const float d = Frame(0.0f, false);
  EXPECT_EQ(d, 0.0f);
  EXPECT_TRUE(volume_measure::Hovered().camera);
  const float t[1] = {d};
  EXPECT_EQ(VR_Ray_Nearest(t, 1), 0) << "the pointer takes the scene";
  (void)Frame(1.0f, true);
  EXPECT_TRUE(volume_camera::In_Hand());
}

// The "VR:" lines the table runs, as the dispatcher receives them.
std::vector<std::string> table_lines;
int Table_Record_Line(char* key, int* argc, char*** argv) {
  std::string line = key;
  for (int i = 0; i < *argc; ++i) line += std::string(" ") + (*argv)[i];
  table_lines.push_back(line);
  return 1;
}

TEST_F(Volume_Table, TheSpinningSphereSwitchesEditingThroughTheScript) {
  table_lines.clear();
  struct Table_Dispatch_Guard {
    Table_Dispatch_Guard() { Fct_Script_Dispatch = &Table_Record_Line; }
    ~Table_Dispatch_Guard() {
      Fct_Script_Dispatch = nullptr;
      Script_Cleanup();
    }
  } dispatch;
  volume_camera::Take();
  Hand_Above(volume_measure::Sphere_Centre(), 0.2f);
  Ray_From_Hand();
  struct Sphere_Case {
    std::uint8_t editing;
    std::uint16_t level;
    const char* line;
  };
  for (const Sphere_Case& c : {Sphere_Case{0, 2, "vr: edit 2"}, Sphere_Case{0, 1, "vr: edit 1"},
                               Sphere_Case{1, 2, "vr: edit 0"}}) {
    edit_ = c.editing;
    volume_vr::Set.edit_level = c.level;
    table_lines.clear();
    (void)Frame(0.0f, false);
    ASSERT_TRUE(volume_measure::Hovered().sphere);
    (void)Frame(1.0f, true);
    ASSERT_EQ(table_lines.size(), 1u) << c.line;
    EXPECT_EQ(table_lines[0], c.line);
  }
  EXPECT_FALSE(volume_camera::In_Hand()) << "the sphere puts the camera down";
  // Taking a tool from the palette while editing switches editing off.
  edit_ = 1;
  table_lines.clear();
  VR_Measures* ruler = volume_measure::Palette()[1];
  Hand_Above(Table_Point_Of(*ruler, Vector_4()), 0.2f);
  Ray_From_Hand();
  (void)Frame(0.0f, false);
  ASSERT_NE(ruler->Flags & VR_MEASURE_HOVER, 0) << "the palette is hit while editing";
  (void)Frame(1.0f, true);
  ASSERT_EQ(table_lines.size(), 1u);
  EXPECT_EQ(table_lines[0], "vr: edit 0");
  ASSERT_EQ(volume_measure::Placed().size(), 1u);
  EXPECT_STREQ(volume_measure::Placed()[0]->Title_Get(), "Ruler");
}

TEST_F(Volume_Table, HiddenToolsAreNotHitButStayListed) {
  VR_Measures* placed = Place_At(Vector_4(0.0f, 0.0f, -0.5f, 1.0f));
  VR_Measures* distance = volume_measure::Palette()[0];
  for (VR_Measures* target : {distance, placed}) {
    // On the palette tool's bar, the placed one's knob: hit while shown,
    // not once hidden.
    Hand_Above(Table_Point_Of(*target, target == placed ? placed->Knob : Vector_4(-0.05f, 0.0f, 0.0f, 0.0f)), 0.2f);
    Ray_From_Hand();
    volume_vr::Set.measure_flags = 1;
    (void)volume_measure::Measure_Scene_Pick(0.0f);
    EXPECT_NE(target->Flags & (VR_MEASURE_HOVER | VR_MEASURE_PICKED), 0) << "shown";
    volume_vr::Set.measure_flags = 0;
    (void)Frame(0.0f, false);
    EXPECT_EQ(target->Flags & (VR_MEASURE_HOVER | VR_MEASURE_PICKED), 0);
    (void)Frame(1.0f, true);
  }
  EXPECT_EQ(volume_measure::Placed().size(), 1u);
  EXPECT_EQ(volume_measure::Held(), nullptr);
  EXPECT_EQ(volume_measure::Palette().size(), 4u);
}

TEST_F(Volume_Table, HiddenToolsAreNotDrawn) {
  // Pictures looking down on the palette with a placed distance beside it:
  // shown, hidden, and with no tools at all.
  const Vector_4 at = Table_Point_Of(*volume_measure::Palette()[0], Vector_4());
  (void)Place_At(at + Vector_4(0.0f, 0.03f, -0.05f, 0.0f));
  Hand_Above(at, 0.35f);
  volume_vr::Set.camera_width = 1024;
  volume_vr::Set.camera_height = 768;
  volume_vr::Set.camera_format = 2;
  auto shoot = [&](int n) {
    EXPECT_EQ(volume_camera::VR_Camera_Snapshot(&window_), 1);
    char name[32];
    std::snprintf(name, sizeof name, "VR_Camera_%03d.png", n);
    return volume_camera_test::Read_Png(dir_ + name);
  };
  const volume_camera_test::Picture shown = shoot(0);
  volume_vr::Set.measure_flags = 0;
  const volume_camera_test::Picture hidden = shoot(1);
  volume_measure::Measure_Free();
  volume_vr::Set.measure_flags = 1;
  const volume_camera_test::Picture none = shoot(2);
  ASSERT_EQ(shown.rgb.size(), hidden.rgb.size());
  ASSERT_EQ(none.rgb.size(), hidden.rgb.size());
  EXPECT_NE(shown.rgb, hidden.rgb) << "the tools are in the first picture";
  EXPECT_EQ(hidden.rgb, none.rgb) << "hidden tools leave no trace";
}

// The scene as an eye sees it: the camera lying at its rest spot, drawn in
// the palette's green, and in the tools' highlight once the ray is on it.
TEST_F(Volume_Table, TheCameraLiesAtItsRestSpotInItsHoverColour) {
  constexpr int W = 400, H = 300;
  GLuint frame = 0, colour = 0, depth = 0;
  glGenFramebuffers(1, &frame);
  glBindFramebuffer(GL_FRAMEBUFFER, frame);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  ASSERT_EQ(volume_camera::VR_Camera_FBO_Check(), 1);
  const Vector_4 rest = volume_measure::Camera_Rest();
  Hand_Above(rest, 0.3f);
  const Matrix_4x4 view = volume_camera::View_Projection(vr_scene::Hand_Matrix_Right, 45.0f, float(W) / H);
  // A point of the body's face away from the lens, and where it lands.
  Vector_4 face(0.0f, -0.045f, -0.006f, 1.0f);
  face = face * volume_camera::Rest_Frame(rest) * view;
  const int px = int((face.x / face.w + 1.0f) * 0.5f * W), py = int((face.y / face.w + 1.0f) * 0.5f * H);
  ASSERT_TRUE(px > 0 && px < W && py > 0 && py < H);
  auto draw = [&] {
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    float m[16];
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(view.to_float(m));
    (void)volume_measure::Measure_Scene_Draw(&window_);
    glFinish();
    return ogltest::Pixel(px, py);
  };
  const std::uint32_t rest_colour = draw();
  const int r = int(rest_colour >> 16), g = int((rest_colour >> 8) & 0xFF), b = int(rest_colour & 0xFF);
  EXPECT_TRUE(g > r + 20 && g > b + 20) << std::hex << rest_colour << ": green at rest";
  Ray_From_Hand();
  (void)volume_measure::Measure_Scene_Pick(0.0f);
  ASSERT_TRUE(volume_measure::Hovered().camera);
  const std::uint32_t hover_colour = draw();
  const int hr = int(hover_colour >> 16), hg = int((hover_colour >> 8) & 0xFF), hb = int(hover_colour & 0xFF);
  EXPECT_TRUE(hr > hb + 40 && hg > hb + 40) << std::hex << hover_colour << ": the tools' yellow under the ray";
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &colour);
  glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(1, &frame);
}

TEST_F(Volume_Table, ALeftHandedTableStandsOnTheOtherSide) {
  // A ray straight down through x 0.8: the left-handed table's top only.
  const Vector_4 start(0.8f, 0.0f, 0.9f, 1.0f), end(0.8f, -6.0f, 0.9f, 1.0f);
  EXPECT_EQ(volume_measure::Measure_Table_Hit(start, end), volume_measure::Miss);
  handedness_ = 1;
  EXPECT_FLOAT_EQ(volume_measure::Table_Corner().x, 0.6f);
  EXPECT_FLOAT_EQ(volume_measure::Camera_Rest().x, 0.8f);
  EXPECT_NEAR(volume_measure::Measure_Table_Hit(start, end), 0.4f / 6.0f, 1e-5f);
  // A leg is hit below the top's edge, from the side.
  const Vector_4 side(0.0f, -0.7f, 0.52f, 1.0f), far(6.0f, -0.7f, 0.52f, 1.0f);
  EXPECT_NEAR(volume_measure::Measure_Table_Hit(side, far), 0.6f / 6.0f, 1e-5f);
}

TEST_F(Volume_Table, TheTableMeshIsTwentyOneQuadsInsideItsBox) {
  std::int16_t p[3 * 84], n[3 * 84];
  ASSERT_EQ(volume_measure::Measure_Table_Mesh(850, 400, 600, p, n), 84);
  for (int i = 0; i < 84; ++i) {
    EXPECT_TRUE(p[3 * i] >= 0 && p[3 * i] <= 400 && p[3 * i + 1] >= 0 && p[3 * i + 1] <= 600 && p[3 * i + 2] >= 0 &&
                p[3 * i + 2] <= 850)
        << i;
    EXPECT_EQ(std::abs(n[3 * i]) + std::abs(n[3 * i + 1]) + std::abs(n[3 * i + 2]), 1000) << i;
  }
}

TEST_F(Volume_Table, OpeningTheMeasurePageTenTimesKeepsFourPaletteTools) {
  const VR_Page& page = VR_Page_Measure();
  EXPECT_STREQ(page.name(), "Measure");
  for (int i = 0; i < 10; ++i) ASSERT_EQ(page.layout(&window_, 580), 1);
  EXPECT_EQ(volume_measure::Palette().size(), 4u);
  EXPECT_EQ(page.height(), 88) << "no placed measures";
  (void)Place_At(Vector_4(0.0f, 0.0f, -0.5f, 1.0f));
  EXPECT_EQ(page.height(), 118);
  ASSERT_EQ(page.draw(), 1);
  const volume_pages::Measure_Page_View v = volume_pages::Measure_Now();
  ASSERT_EQ(v.rows, 1);
  const std::string row = v.names[0].Name;
  EXPECT_EQ(row.rfind("Distance (", 0), 0u) << row;
  EXPECT_EQ(row.substr(row.size() - 2), "):") << row;
  // "Disable" hides the tools, "On" shows them.
  const float off_u = float(v.off->X + v.off->W / 2), on_u = float(v.on->X + v.on->W / 2), button_v = 20.0f;
  EXPECT_EQ(page.hit(off_u, button_v, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f), 1);
  EXPECT_FALSE(volume_measure::Tools_Shown());
  EXPECT_EQ(page.hit(on_u, button_v, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f), 1);
  EXPECT_EQ(volume_vr::Set.measure_flags & 0xF, 0xF);
}

TEST_F(Volume_Table, TheCameraPageSwitchesTheCameraOffAndPutsItDown) {
  const VR_Page& page = VR_Page_Camera();
  EXPECT_EQ(page.height(), 315);
  ASSERT_EQ(page.layout(&window_, 580), 1);
  const volume_pages::Camera_Page_View v = volume_pages::Camera_Now();
  EXPECT_STREQ(v.format[2].Name, "PNG") << "the label says what is written";
  EXPECT_EQ(v.size[1].Value, 1) << "1536 wide is the size in use";
  auto press = [&](const VR_Tools& t) {
    return page.hit(float(t.X + t.W / 2), float(t.Y + t.H / 2), VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f,
                    0.0f);
  };
  EXPECT_EQ(press(v.size[0]), 1);
  EXPECT_EQ(volume_vr::Set.camera_width, 1024);
  EXPECT_EQ(volume_vr::Set.camera_height, 768);
  EXPECT_EQ(press(v.format[1]), 1);
  EXPECT_EQ(volume_vr::Set.camera_format, 1);
  EXPECT_EQ(press(*v.room), 1);
  EXPECT_EQ(volume_vr::Set.camera_flags & volume_vr::Camera_Room, 0);
  volume_camera::Take();
  EXPECT_EQ(press(*v.off), 1);
  EXPECT_FALSE(volume_camera::In_Hand());
  EXPECT_EQ(volume_vr::Set.camera_flags & volume_vr::Camera_On, 0);
  ASSERT_EQ(page.draw(), 1);
  EXPECT_EQ(v.off->Value, 1);
  EXPECT_EQ(v.on->Value, 0);
  EXPECT_EQ(press(*v.on), 1);
  EXPECT_NE(volume_vr::Set.camera_flags & volume_vr::Camera_On, 0);
}

TEST_F(Volume_Table, TheZoomFollowsAPressAndTheStickAndShowsChangesMadeElsewhere) {
  const VR_Page& page = VR_Page_Camera();
  ASSERT_EQ(page.layout(&window_, 580), 1);
  const volume_pages::Camera_Page_View v = volume_pages::Camera_Now();
  const float zoom_v = float(v.zoom->Y + v.zoom->H / 2);
  // A press three quarters along the slider.
  EXPECT_EQ(page.hit(float(v.zoom->X) + 0.75f * float(v.zoom->W), zoom_v, VR_Page_Flag_Click | VR_Page_Flag_On_Frame,
                     1.0f, 0.0f),
            1);
  const float pressed = volume_vr::Set.camera_fov;
  EXPECT_GT(pressed, 80.0f);
  EXPECT_LT(pressed, 110.0f);
  // Still held, off the panel: the drag keeps the slider.
  EXPECT_EQ(page.hit(float(v.zoom->X) + 0.25f * float(v.zoom->W), zoom_v, 0, 1.0f, 0.0f), 1);
  EXPECT_LT(volume_vr::Set.camera_fov, pressed);
  // Let go with the stick centred: the drag ends; then the stick alone on
  // the slider starts one.
  (void)page.hit(0.0f, 0.0f, 0, 0.0f, 0.0f);
  const float before = volume_vr::Set.camera_fov;
  EXPECT_EQ(page.hit(float(v.zoom->X) + 0.5f * float(v.zoom->W), zoom_v, VR_Page_Flag_On_Frame, 0.0f, 1.0f), 1);
  EXPECT_NE(volume_vr::Set.camera_fov, before);
  // A change made elsewhere (the thumbstick zoom, a script) is shown.
  volume_vr::Set.camera_fov = 33.0f;
  ASSERT_EQ(page.draw(), 1);
  EXPECT_FLOAT_EQ(v.zoom->Value, 33.0f);
}

TEST_F(Volume_Table, TheFrameReachesTheTableAndTheCameraThroughTheStepTable) {
  const volume_steps::Table& steps = volume_steps::Steps();
  EXPECT_EQ(steps.measure_pick, &volume_measure::Measure_Scene_Pick);
  EXPECT_EQ(steps.measure_action, &volume_measure::Measure_Scene_Action);
  EXPECT_EQ(steps.measure_draw, &volume_measure::Measure_Scene_Draw);
  EXPECT_EQ(steps.camera_preview, &volume_camera::Preview_Frame);
  EXPECT_EQ(steps.camera_held, &volume_camera::In_Hand);
  // And every other row is built: the frame skips none.
  EXPECT_TRUE(volume_steps::Empty_Rows().empty());
}

}  // namespace
