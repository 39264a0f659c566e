// The configuration window's "Light" tab on a headless window, driven by
// scripted mouse input through a window procedure that stores the cursor as
// the dialog's does: its controls against the variables they change, over
// the same rules and selected light as the headset page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/model/geometry_types.h"
#include "core/model/pipeline_words.h"
#include "tests/core/model/fake_variables.h"
#include "tests/widgets/tools_fixture.h"
#include "vr/modes/common/edit_config.h"
#include "vr/modes/common/edit_config_light.h"
#include "vr/modes/common/vr_light_rules.h"
#include "vr/modes/common/vr_mode_link.h"
#include "widgets/buttons.h"
#include "widgets/color_edit.h"
#include "widgets/valuators.h"

namespace {

constexpr int Desk_W = 600, Desk_H = 900, Desk_X = 10;
constexpr int Desk_Tags = 6, Desk_Lights = 4;

struct Desk_Vars {
  std::uint16_t tag_nb = Desk_Tags, tag_cur = 0, light_nb = Desk_Lights;
  std::uint32_t specular[Desk_Tags] = {}, diffuse[Desk_Tags] = {}, ambient[Desk_Tags] = {};
  std::uint8_t shininess[Desk_Tags] = {};
  std::uint32_t light_color[Desk_Lights] = {0x303030, 0xFFFFFF, 0x00FF00, 0x0000FF};
  std::uint8_t light_state[Desk_Lights] = {1, 1, 1, 0};
  Point_3D light_dir[Desk_Lights] = {Point_3D(2, 0.0f, 0.0f, 1.0f), Point_3D(2, 3.0f, 0.0f, 0.0f),
                                     Point_3D(2, 0.0f, 1.0f, 0.0f), Point_3D(2, 0.0f, 0.0f, 1.0f)};
  std::uint32_t* p_specular = specular;
  std::uint32_t* p_diffuse = diffuse;
  std::uint32_t* p_ambient = ambient;
  std::uint8_t* p_shininess = shininess;
  std::uint32_t* p_light_color = light_color;
  std::uint8_t* p_light_state = light_state;
  Point_3D* p_light_dir = light_dir;
  std::uint32_t cuda_flag = 0;
};

std::uint32_t desk_request = 0;

class Edit_Config_Light_Tab : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.Add("$CUDA_FLAG", &v_.cuda_flag);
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
    desk_request = 0;
    vr_link::Mode links;
    links.request = [](std::uint32_t request, std::uint32_t) { desk_request |= request; };
    vr_link::Install(links);
    vr_light::Selected_Light = 0;
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "EDIT_CONFIG_LIGHT";
    cls.proc = wtest::Panel_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    win_ = Win_Create_Window("EDIT_CONFIG_LIGHT", "light", WS_POPUP | WS_VISIBLE, 0, 0, 0, Desk_W, Desk_H, nullptr,
                             0, nullptr);
    ASSERT_NE(win_, nullptr);
    Pump();
    // As the dialog hands them on: a press to the click handler, moves and
    // releases to the motion handler.
    wtest::Handler() = [this](int event) {
      if ((event & Mouse_Event_Mask) == Mouse_Press)
        (void)Edit_Config_Light().click(win_, event, 0, 0);
      else
        (void)Edit_Config_Light().motion(win_, event, 0, 0);
    };
    ASSERT_EQ(Edit_Config_Light().layout(win_, Desk_X, 40, Desk_W - 2 * Desk_X, 800, Colors()), 1);
    ASSERT_EQ(Edit_Config_Light().draw(win_), 1);
  }
  void TearDown() override {
    wtest::Handler() = nullptr;
    vr_link::Install({});
    Win_Shutdown();
  }
  void Pump() {
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
  }
  // A left click at `at` along a widget's width, in its middle, y up.
  void Click(const Tools& t, float at = 0.5f) {
    const int x = t.X + int(float(t.W) * at), y = Desk_H - 1 - (t.Y + t.H / 2);
    Win_Synth_Mouse_Move(win_, x, y);
    Win_Synth_Mouse_Button(win_, Win_Button::Left, true, x, y);
    Win_Synth_Mouse_Button(win_, Win_Button::Left, false, x, y);
    Pump();
    (void)Edit_Config_Light().draw(win_);
  }
  bool Light_Changed() {
    const bool changed = (desk_request & vr_link::Request_Light) != 0;
    desk_request = 0;
    return changed;
  }

  coretest::Fake_Variables fake_;
  Desk_Vars v_;
  Win_Handle win_ = nullptr;
};

TEST_F(Edit_Config_Light_Tab, ControlsChangeTheSameVariablesAsTheHeadsetPage) {
  edit_config_light::View w = edit_config_light::Now();
  ASSERT_EQ(w.preset_nb, Desk_Tags);
  ASSERT_EQ(w.light_nb, Desk_Lights);
  EXPECT_STREQ(w.lights[0].Name, "Ambient");
  EXPECT_EQ(w.azimuth->Flags & 0x23, 0x23u) << "Ambient: directions inactive";

  // A preset.
  Click(w.presets[3]);
  EXPECT_EQ(v_.tag_cur, 3);
  EXPECT_NE(v_.cuda_flag & CUDA_FLAG_VBO_COLOR.bits, 0u);
  EXPECT_TRUE(Light_Changed());

  // The specular colour: stored, light changed not raised on the desktop.
  Click(w.specular->Val_1, 0.6f);
  EXPECT_NE(v_.specular[3], 0u);
  EXPECT_EQ(v_.specular[3], w.specular->Value & 0xFFFFFFu);
  EXPECT_FALSE(Light_Changed());

  // Light 1: its direction (3, 0, 0) shown as (1, 0, 0), azimuth 90.
  Click(w.lights[1]);
  EXPECT_EQ(vr_light::Selected_Light, 1);
  EXPECT_FLOAT_EQ(v_.light_dir[1].x, 1.0f);
  EXPECT_NEAR(w.azimuth->Value, 90.0f, 1e-3f);
  EXPECT_NEAR(w.elevation->Value, 90.0f, 1e-3f);
  EXPECT_EQ(w.azimuth->Flags & 0x23, 0u);
  EXPECT_FALSE(Light_Changed());

  // The elevation slider: a direction on the unit sphere.
  Click(*w.elevation, 0.25f);
  const float e = w.elevation->Value * 0.017453292f;
  EXPECT_NEAR(v_.light_dir[1].y, -std::cos(e), 1e-5f);
  EXPECT_NEAR(v_.light_dir[1].x, std::sin(e), 1e-5f);
  EXPECT_TRUE(Light_Changed());

  // Off, then its colour editor is inactive and takes no click.
  Click(*w.on_off);
  EXPECT_EQ(v_.light_state[1], 0);
  EXPECT_STREQ(w.on_off->Name, "Off");
  EXPECT_TRUE(Light_Changed());
  const std::uint32_t colour = v_.light_color[1];
  Click(w.light_colour->Val_1, 0.3f);
  EXPECT_EQ(v_.light_color[1], colour);
  Click(*w.on_off);
  EXPECT_EQ(v_.light_state[1], 1);
  (void)Light_Changed();
  Click(w.light_colour->Val_1, 0.3f);
  EXPECT_NE(v_.light_color[1], colour);
  EXPECT_TRUE(Light_Changed());
}

}  // namespace
