// The headset menu's Light page (vr_common): the direction and enable
// rules without GL, then the page itself in the menu frame on a headless
// window, over variables of its own: its controls against the variables
// they change, and a light marker grabbed and dragged by the ray over the
// unit sphere.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/model/geometry_types.h"
#include "core/model/pipeline_words.h"
#include "core/opengl/ogl_context.h"
#include "core/view/vorlan_window.h"
#include "platform/canvas/canvas_png.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_colors.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/vr_light_rules.h"
#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_page_light.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_scene.h"

namespace {

// ------------------------------------------------------------- no GL

TEST(Vr_Light_Rules, DirectionsShowAsAnglesAndAnglesGiveDirections) {
  Point_3D d(2, 0.0f, 0.0f, 2.0f);
  bool ok = false;
  const vr_light::Angles a = vr_light::Show_Direction(d, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(d.tag, 2);
  EXPECT_FLOAT_EQ(d.z, 1.0f) << "written back normalised";
  EXPECT_NEAR(a.azimuth, 0.0f, 1e-4f);
  EXPECT_NEAR(a.elevation, 90.0f, 1e-4f);

  struct Case {
    float elevation, azimuth, x, y, z;
  };
  for (const Case& c : {Case{90, 90, 1, 0, 0}, Case{0, 0, 0, -1, 0}, Case{180, 0, 0, 1, 0}, Case{90, -90, -1, 0, 0},
                        Case{90, 0, 0, 0, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.elevation << "/" << c.azimuth);
    Point_3D p(7, 9.0f, 9.0f, 9.0f);
    vr_light::From_Angles(c.elevation, c.azimuth, p);
    EXPECT_EQ(p.tag, 7) << "the tag byte stays";
    EXPECT_NEAR(p.x, c.x, 1e-5f);
    EXPECT_NEAR(p.y, c.y, 1e-5f);
    EXPECT_NEAR(p.z, c.z, 1e-5f);
    // And back: the same angles (the azimuth of a vertical light is 0).
    const vr_light::Angles back = vr_light::Show_Direction(p, &ok);
    EXPECT_NEAR(back.elevation, c.elevation, 1e-3f);
    if (c.elevation > 0 && c.elevation < 180) {
      EXPECT_NEAR(back.azimuth, c.azimuth, 1e-3f);
    }
  }
  // Straight behind is +180, never -180.
  Point_3D behind(2, 0.0f, 0.0f, -1.0f);
  EXPECT_FLOAT_EQ(vr_light::Show_Direction(behind, &ok).azimuth, 180.0f);
}

TEST(Vr_Light_Rules, ADirectionOfNoLengthIsLeftAsItIs) {
  for (Point_3D d : {Point_3D(2, 0.0f, 0.0f, 0.0f), Point_3D(2, NAN, 0.0f, 1.0f)}) {
    bool ok = true;
    const Point_3D before = d;
    (void)vr_light::Show_Direction(d, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
  }
}

TEST(Vr_Light_Rules, EnableRule) {
  struct Case {
    int selected;
    bool on;
    vr_light::Enables e;
  };
  for (const Case& c : {Case{0, true, {false, false, true}}, Case{0, false, {false, false, true}},
                        Case{3, true, {true, true, true}}, Case{3, false, {true, false, false}}}) {
    const vr_light::Enables e = vr_light::Enable_Rule(c.selected, c.on);
    EXPECT_EQ(e.on_off, c.e.on_off) << c.selected << c.on;
    EXPECT_EQ(e.direction, c.e.direction) << c.selected << c.on;
    EXPECT_EQ(e.colour, c.e.colour) << c.selected << c.on;
  }
}

// ------------------------------------------------------ the page, with GL

constexpr int Light_Tags = 8, Light_Lights = 5;
constexpr int Light_Page_No = 3;
constexpr float Light_Held = 1.0f;

// The material of each label and the lights, as the label module and the
// light tool would hold them.
struct Light_Vars {
  std::uint16_t tag_nb = Light_Tags, tag_cur = 1, light_nb = Light_Lights;
  std::uint32_t specular[Light_Tags], diffuse[Light_Tags], ambient[Light_Tags];
  std::uint8_t shininess[Light_Tags];
  std::uint32_t light_color[Light_Lights] = {0x202020, 0xFFFFFF, 0x00FF00, 0xFF0000, 0x0000FF};
  std::uint8_t light_state[Light_Lights] = {1, 1, 0, 1, 0};
  Point_3D light_dir[Light_Lights] = {Point_3D(2, 0.0f, 0.0f, 1.0f), Point_3D(2, 0.0f, 0.0f, 1.0f),
                                      Point_3D(2, 0.0f, 0.0f, 0.0f), Point_3D(2, 0.0f, -2.0f, 0.0f),
                                      Point_3D(2, 0.0f, 1.0f, 0.0f)};
  // What the variables hold (the arrays' addresses).
  std::uint32_t* p_specular = specular;
  std::uint32_t* p_diffuse = diffuse;
  std::uint32_t* p_ambient = ambient;
  std::uint8_t* p_shininess = shininess;
  std::uint32_t* p_light_color = light_color;
  std::uint8_t* p_light_state = light_state;
  Point_3D* p_light_dir = light_dir;
  void* geom = nullptr;
  std::uint32_t cuda_flag = 0;
  Light_Vars() {
    for (int i = 0; i < Light_Tags; ++i) {
      specular[i] = 0x101010u * std::uint32_t(i + 1);
      diffuse[i] = 0x000010u * std::uint32_t(i + 1);
      ambient[i] = 0x001000u * std::uint32_t(i + 1);
      shininess[i] = std::uint8_t(10 * i);
    }
  }
};

// A table of one page: the Light page in its column.
VR_Page_Table Light_Table() {
  VR_Page_Table t;
  for (int i = 0; i < 9; ++i) t.missing[i] = "other";
  t.missing[Light_Page_No - 1] = nullptr;
  t.column[Light_Page_No - 1] = VR_Page_Light();
  return t;
}

// What the page asked of the mode: repaints of the dialog and request bits.
int light_repaints = 0;
std::uint32_t light_request = 0;
int Light_Count_Update(std::uint64_t bits) { return light_repaints += bits == vr_link::Config_Changed, 1; }
void Light_Record_Request(std::uint32_t request, std::uint32_t) { light_request |= request; }

class Vr_Light_Page : public ::testing::Test {
 protected:
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    vr_scene::Hand_Shown[0] = vr_scene::Hand_Shown[1] = true;  // both controllers tracked
    gl_.Register(fake_);
    fake_.Add("$VR_MENU_FLAG", &flag_);
    fake_.Add("$VR_HANDEDNESS", &handedness_);
    fake_.Add("$VR_BOX", &zero_);
    fake_.Add("$VR_EDIT", &zero_);
    fake_.Add("$CUDA_FLAG", &v_.cuda_flag);
    fake_.Add("$CUDA_GEOM", &v_.geom);
    fake_.Add("$TAG_NB", &v_.tag_nb);
    fake_.Add("$TAG_CUR", &v_.tag_cur);
    fake_.Add("$TAG_SPECULAR", &v_.p_specular);
    fake_.Add("$TAG_DIFFUSE", &v_.p_diffuse);
    fake_.Add("$TAG_AMBIENT", &v_.p_ambient);
    fake_.Add("$TAG_SHININESS", &v_.p_shininess);
    fake_.Add("$LIGHT_NB", &v_.light_nb);
    fake_.Add("$LIGHT_COLOR", &v_.p_light_color);
    fake_.Add("$LIGHT_STATE", &v_.p_light_state);
    fake_.Add("$LIGHT_DIR", &v_.p_light_dir);
    handle_ = ogltest::Current_Window(layer_, 64, 64);
    ASSERT_NE(handle_, nullptr);
    window_.Draw_Handle = handle_;
    light_repaints = 0;
    light_request = 0;
    vr_link::Install(vr_link::Mode{nullptr, &Light_Record_Request, &Light_Count_Update});
    vr_light::Selected_Light = 0;
    vr_scene::Hand_Matrix_Left.init();
    vr_scene::Hand_Matrix_Right.init();
    VR_Menu_Use(&table_);
    VR_Ray_Use(nullptr);
    VR_Ray_Reset();
    ASSERT_EQ(VR_Menu_Layout(&window_), 1);
    flag_ = 0x90 | Light_Page_No;
    ASSERT_EQ(VR_Menu_Draw(), 1);
  }
  void TearDown() override {
    vr_link::Install(vr_link::Mode{});
    VR_Menu_Use(nullptr);
    if (handle_ != nullptr) (void)OpenGL_Context_Off(handle_, 1);
  }

  const VR_Page& Page() const { return VR_Page_Light(); }
  // A press (a click on the panel) at panel point (u, v), then the frame
  // drawn as the menu draws it.
  int Press(float u, float v) {
    const int taken = Page().hit(u, v, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, Light_Held, 0.0f);
    (void)VR_Menu_Draw();
    return taken;
  }
  void Release() {
    (void)Page().hit(0.0f, 0.0f, 0, 0.0f, 0.0f);
    (void)VR_Menu_Draw();
  }
  // Light changed since the last ask.
  bool Light_Changed() {
    const bool changed = (light_request & vr_link::Request_Light) != 0;
    light_request = 0;
    return changed;
  }
  // The ray from the dominant (right) hand at `x`, `y`, 3 in front of the
  // room's origin, looking down -z.
  void Hand_At(float x, float y) { (void)vr_scene::Hand_Matrix_Right.translate(x, y, 3.0, COMBINE_REPLACE); }
  int Frame(float held, int click) {
    const int taken = VR_Ray_Pick(&window_, flag_, click, held, 0.0f);
    (void)VR_Menu_Draw();
    return taken;
  }

  coretest::Fake_Variables fake_;
  ogltest::Variables gl_;
  ogltest::Layer layer_{"headless"};
  Win_Handle handle_ = nullptr;
  Vorlan_Window window_;
  Light_Vars v_;
  std::uint16_t flag_ = 0x90;
  std::uint8_t handedness_ = 0, zero_ = 0;
  const VR_Page_Table table_ = Light_Table();
};

// Panel points of the widgets (page width 580): in the middle of each.
constexpr float Light_Preset_U(int i) { return 7.0f + float(i) * 70.125f + 30.0f; }
constexpr float Light_Button_U(int i) { return 7.0f + float(i) * 113.6f + 50.0f; }
constexpr float Light_Preset_V = 350.0f, Light_Button_V = 520.0f;
constexpr float Light_On_Off_U = 40.0f, Light_On_Off_V = 485.0f;

TEST_F(Vr_Light_Page, LaidOutAsTheTablesSay) {
  const vr_light::Headset_View w = vr_light::Headset_Now();
  ASSERT_EQ(w.preset_nb, Light_Tags);
  ASSERT_EQ(w.light_nb, Light_Lights);
  const int preset_x[Light_Tags] = {7, 77, 147, 217, 287, 357, 427, 497};
  for (int i = 0; i < Light_Tags; ++i) {
    EXPECT_EQ(w.presets[i].X, preset_x[i]);
    EXPECT_EQ(w.presets[i].W, 65);
    EXPECT_EQ(w.presets[i].Value, i == 1 ? 1 : 0) << "the current label pressed";
  }
  const int light_x[Light_Lights] = {7, 120, 234, 347, 461};
  for (int i = 0; i < Light_Lights; ++i) {
    EXPECT_EQ(w.lights[i].X, light_x[i]);
    EXPECT_EQ(w.lights[i].W, 111);
    EXPECT_STREQ(w.lights[i].Name, i == 0 ? "Ambient" : std::to_string(i).c_str());
  }
  EXPECT_EQ(w.specular->Value, v_.specular[1]);
  EXPECT_EQ(w.light_colour->Value, v_.light_color[0]);
  EXPECT_EQ(w.azimuth->Style, 0x201100 | TOOL_INERT | TOOL_FLAT) << "Ambient selected: directions inactive";
  EXPECT_NE(w.on_off->Style & TOOL_INERT, 0);
  EXPECT_EQ(w.light_colour->Style & TOOL_INERT, 0);
  EXPECT_EQ(Page().height(), 559);
  EXPECT_STREQ(Page().name(), "Light");
}

TEST_F(Vr_Light_Page, ControlsChangeTheirVariables) {
  // A preset: the current label, the surface's colours to refresh, light changed.
  ASSERT_EQ(Press(Light_Preset_U(2), Light_Preset_V), 1);
  EXPECT_EQ(v_.tag_cur, 2);
  EXPECT_NE(v_.cuda_flag & CUDA_FLAG_VBO_COLOR.bits, 0u);
  EXPECT_TRUE(Light_Changed());
  EXPECT_EQ(light_repaints, 1);
  EXPECT_EQ(vr_light::Headset_Now().specular->Value, v_.specular[2]) << "the pickers follow the label";
  Release();

  // Light 3 chosen: its state and direction shown ((0, -2, 0) written back
  // as (0, -1, 0): straight down, elevation 0); choosing raises nothing.
  ASSERT_EQ(Press(Light_Button_U(3), Light_Button_V), 1);
  EXPECT_EQ(vr_light::Selected_Light, 3);
  EXPECT_FALSE(Light_Changed());
  vr_light::Headset_View w = vr_light::Headset_Now();
  EXPECT_STREQ(w.on_off->Name, "On");
  EXPECT_FLOAT_EQ(v_.light_dir[3].y, -1.0f);
  EXPECT_NEAR(w.azimuth->Value, 0.0f, 1e-4f);
  EXPECT_NEAR(w.elevation->Value, 0.0f, 1e-4f);
  EXPECT_EQ(w.azimuth->Style & TOOL_INERT, 0);
  Release();

  // Off: the state, the caption, the check light and the inactive
  // direction and colour; light changed.
  ASSERT_EQ(Press(Light_On_Off_U, Light_On_Off_V), 1);
  EXPECT_EQ(v_.light_state[3], 0);
  EXPECT_TRUE(Light_Changed());
  w = vr_light::Headset_Now();
  EXPECT_STREQ(w.on_off->Name, "Off");
  EXPECT_EQ(w.lights[3].Light, 0);
  EXPECT_NE(w.elevation->Style & TOOL_INERT, 0);
  EXPECT_NE(w.light_colour->Style & TOOL_INERT, 0);
  Release();
  // An inactive slider is not read: the light keeps its direction.
  const Point_3D kept = v_.light_dir[3];
  EXPECT_EQ(Press(300.0f, 494.0f), 1);
  EXPECT_EQ(std::memcmp(&v_.light_dir[3], &kept, sizeof kept), 0);
  Release();
  ASSERT_EQ(Press(Light_On_Off_U, Light_On_Off_V), 1);
  EXPECT_EQ(v_.light_state[3], 1);
  Release();

  // The elevation slider of a light that is on: the direction follows
  // both sliders on the unit sphere.
  ASSERT_EQ(Press(500.0f, 494.0f), 1);
  w = vr_light::Headset_Now();
  const float e = w.elevation->Value * 0.017453292f;
  EXPECT_GT(w.elevation->Value, 90.0f);
  EXPECT_NEAR(v_.light_dir[3].y, -std::cos(e), 1e-5f);
  EXPECT_NEAR(v_.light_dir[3].z, std::sin(e), 1e-5f);
  EXPECT_TRUE(Light_Changed());
  Release();

  // The shininess slider near its right end: the value truncated.
  ASSERT_EQ(Press(560.0f, 76.0f), 1);
  w = vr_light::Headset_Now();
  EXPECT_GT(w.shininess->Value, 100.0f);
  EXPECT_EQ(v_.shininess[2], std::uint8_t(w.shininess->Value));
  EXPECT_FALSE(Light_Changed()) << "a material press alone";
  Release();

  // "Ambient": the On/Off button does nothing, the light colour picker
  // writes entry 0 and raises light changed.
  ASSERT_EQ(Press(Light_Button_U(0), Light_Button_V), 1);
  Release();
  EXPECT_EQ(vr_light::Selected_Light, 0);
  ASSERT_EQ(Press(Light_On_Off_U, Light_On_Off_V), 1);
  EXPECT_EQ(v_.light_state[0], 1);
  Release();
  const std::uint32_t before = v_.light_color[0];
  ASSERT_EQ(Press(300.0f, 455.0f), 1);
  EXPECT_NE(v_.light_color[0], before);
  EXPECT_EQ(v_.light_color[0], vr_light::Headset_Now().light_colour->Value);
  EXPECT_TRUE(Light_Changed());
  Release();
}

TEST_F(Vr_Light_Page, APickerPressStoresAndItsDragRaisesLightChanged) {
  ASSERT_EQ(Press(300.0f, 55.0f), 1);
  const std::uint32_t specular = v_.specular[1];
  EXPECT_NE(specular, 0x101010u * 2u);
  EXPECT_EQ(specular, vr_light::Headset_Now().specular->Value);
  EXPECT_FALSE(Light_Changed());
  EXPECT_EQ(light_repaints, 1);
  // The next frame of the same press: the grabbed picker follows the ray.
  EXPECT_TRUE(vr_light::Headset_Now().editor_drag);
  EXPECT_EQ(Page().hit(200.0f, 55.0f, VR_Page_Flag_On_Frame, Light_Held, 0.0f), 1);
  EXPECT_NE(v_.specular[1], specular);
  EXPECT_TRUE(Light_Changed());
  Release();
  EXPECT_FALSE(vr_light::Headset_Now().editor_drag);
}

TEST_F(Vr_Light_Page, AMarkerIsGrabbedAndDraggedOverTheUnitSphere) {
  // Light 1 stands at (0, 0, 1); the ray down -z through it.
  Hand_At(0.0f, 0.0f);
  EXPECT_EQ(Frame(0.0f, 0), 1);
  EXPECT_EQ(vr_light::Headset_Now().hovered_light, 1);
  EXPECT_LT(VR_Ray_Now().distance, 1.0f);
  EXPECT_EQ(Frame(Light_Held, 1), 1);
  EXPECT_EQ(vr_light::Selected_Light, 1);
  EXPECT_EQ(vr_light::Headset_Now().light_drag, 1);

  // Moved: the light follows the ray onto the unit sphere.
  Hand_At(0.6f, 0.0f);
  (void)Frame(Light_Held, 0);
  EXPECT_NEAR(v_.light_dir[1].x, 0.6f, 1e-4f);
  EXPECT_NEAR(v_.light_dir[1].y, 0.0f, 1e-4f);
  EXPECT_NEAR(v_.light_dir[1].z, 0.8f, 1e-4f);
  EXPECT_EQ(v_.light_dir[1].tag, 2);
  EXPECT_TRUE(Light_Changed());
  // The sliders follow at the refresh.
  EXPECT_NEAR(vr_light::Headset_Now().azimuth->Value, std::atan2(0.6f, 0.8f) * 57.295776f, 1e-3f);

  // A ray that misses the sphere leaves the light where it is.
  Hand_At(3.0f, 0.0f);
  (void)Frame(Light_Held, 0);
  EXPECT_NEAR(v_.light_dir[1].x, 0.6f, 1e-4f);

  // Below 0.5 the drag ends; the light no longer follows.
  (void)Frame(0.4f, 0);
  EXPECT_EQ(vr_light::Headset_Now().light_drag, 0);
  Hand_At(0.0f, 0.6f);
  (void)Frame(Light_Held, 0);
  EXPECT_NEAR(v_.light_dir[1].x, 0.6f, 1e-4f);
}

TEST_F(Vr_Light_Page, ALightSwitchedOffLosesItsMarker) {
  Hand_At(0.0f, 0.0f);
  (void)Frame(0.0f, 0);
  ASSERT_EQ(vr_light::Headset_Now().hovered_light, 1);
  v_.light_state[1] = 0;
  (void)Frame(0.0f, 0);
  EXPECT_EQ(vr_light::Headset_Now().hovered_light, 0);
  EXPECT_FLOAT_EQ(VR_Ray_Now().distance, 3.0f) << "Ambient selected, no marker";
}

TEST_F(Vr_Light_Page, AZeroDirectionAndAnOutOfRangeLabelAreHarmless) {
  // Light 2 has no direction: choosing it keeps the sliders as they are.
  vr_light::Headset_View w = vr_light::Headset_Now();
  const float azimuth = w.azimuth->Value, elevation = w.elevation->Value;
  ASSERT_EQ(Press(Light_Button_U(2), Light_Button_V), 1);
  Release();
  w = vr_light::Headset_Now();
  EXPECT_EQ(w.azimuth->Value, azimuth);
  EXPECT_EQ(w.elevation->Value, elevation);
  EXPECT_EQ(v_.light_dir[2].x, 0.0f);
  EXPECT_FALSE(std::isnan(v_.light_dir[2].y));

  // A current label past the arrays: nothing read or written there.
  Light_Vars copy = v_;
  v_.tag_cur = Light_Tags + 3;
  EXPECT_EQ(Page().layout(&window_, 580), 1);
  (void)VR_Menu_Draw();
  (void)Press(300.0f, 55.0f);
  Release();
  (void)Press(300.0f, 160.0f);
  Release();
  EXPECT_EQ(std::memcmp(v_.specular, copy.specular, sizeof copy.specular), 0);
  EXPECT_EQ(std::memcmp(v_.diffuse, copy.diffuse, sizeof copy.diffuse), 0);
  EXPECT_EQ(std::memcmp(v_.shininess, copy.shininess, sizeof copy.shininess), 0);
}

// The page drawn as the menu draws it, with the selected light's marker,
// rays and great circles in the room; kept as vr_light/vr_light_page.png.
TEST_F(Vr_Light_Page, DrawsThePageAndTheSelectedLightInTheRoom) {
  constexpr int W = 360, H = 340;
  constexpr float X0 = -0.2f, X1 = 0.7f, Y0 = -0.3f, Y1 = 0.55f;
  Win_Handle big = layer_.Window(W, H);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(OpenGL_PixelFormat_RGB(big), 1);
  (void)OpenGL_Context_Off(handle_, 1);
  handle_ = big;
  ASSERT_EQ(OpenGL_Context_On(handle_, 1), 1);
  window_.Draw_Handle = handle_;
  ASSERT_EQ(VR_Menu_Layout(&window_), 1);
  ASSERT_EQ(VR_Menu_Draw(), 1);
  ASSERT_EQ(Press(Light_Button_U(1), Light_Button_V), 1);
  Release();
  ASSERT_EQ(vr_light::Selected_Light, 1);

  glViewport(0, 0, W, H);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(X0, X1, Y0, Y1, -3.0, 3.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat light_dir[4] = {0.0f, 0.0f, 1.0f, 0.0f}, white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light_dir);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  ASSERT_EQ(VR_Menu_Draw(), 1);
  glFinish();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const auto px = [&](float x, float y) { return int((x - X0) / (X1 - X0) * W) + W * int((y - Y0) / (Y1 - Y0) * H); };
  const std::vector<std::uint32_t> pixels = ogltest::Pixels(W, H);
  // Light 1 at (0, 0, 1): a yellow sphere in front of the menu (pixels
  // read as 0x00RRGGBB).
  const std::uint32_t marker = pixels[std::size_t(px(0.0f, 0.0f))];
  EXPECT_GT(marker >> 16 & 0xFFu, 200u);
  EXPECT_GT(marker >> 8 & 0xFFu, 200u);
  EXPECT_LT(marker & 0xFFu, 60u);
  // Its meridian, seen edge on: a green line along x = 0 above the sphere.
  bool green = false;
  for (int dx = -3; dx <= 3; ++dx) {
    const std::uint32_t c = pixels[std::size_t(px(0.0f, 0.4f) + dx)];
    green = green || ((c >> 8 & 0xFFu) > 100u && (c >> 16 & 0xFFu) < 60u && (c & 0xFFu) < 60u);
  }
  EXPECT_TRUE(green) << "the selected light's great circle";
  EXPECT_NE(pixels[std::size_t(px(0.34f, 0.1f))], 0u) << "the page";

  std::vector<std::uint32_t> top_down(pixels.size());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) top_down[std::size_t(H - 1 - y) * W + x] = pixels[std::size_t(y) * W + x];
  const std::string folder = std::string(VORLAN_VR_ARTEFACTS) + "vr_light/";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(Canvas_Write_Png_Pixels(top_down.data(), top_down.size(), W, H, (folder + "vr_light_page.png").c_str()),
            1);
}

}  // namespace
