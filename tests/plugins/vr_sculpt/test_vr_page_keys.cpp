// The sculpting mode's Keys page, built from its source over a session of
// the simulated headset and binding variables of the test's own: the ray
// resting on a row while a control of the scripted Touch input is pressed
// rebinds the row's action; the labels, their colours and the derived
// right and left arrays follow. Then the same in the mode itself, the ray
// aimed by the controllers' poses.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/opengl/ogl_context.h"
#include "core/view/vorlan_window.h"
#include "platform/headset/headset.h"
#include "platform/headset/headset_sim.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "tests/plugins/vr_sculpt/vr_world.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/modes/common/vr_key_rows.h"
#include "vr/modes/common/vr_keys.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/sculpt/sculpt_page_keys.h"
#include "vr/modes/sculpt/sculpt_pages.h"

namespace {

// The mode's variables and session as the page reaches them.
struct Keys_Mode {
  std::uint8_t handedness = 0, edit = 2;
  std::uint8_t* hand_dominant = nullptr;
  std::uint8_t* hand_second = nullptr;
  std::uint8_t* hand_right = nullptr;
  std::uint8_t* hand_left = nullptr;
  Headset_Session* session = nullptr;
};
Keys_Mode keys_mode;
Headset_Session* Keys_Session() { return keys_mode.session; }

constexpr float Keys_U = 300.0f;
// The middle of row r's box.
constexpr float Keys_Row_V(int r) { return 47.0f + 35.0f * float(r) + 15.0f; }

class Vr_Keys_Page : public ::testing::Test {
 protected:
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    gl_.Register(fake_);
    keys_mode.handedness = 0;
    keys_mode.edit = 2;
    keys_mode.hand_dominant = dominant_;
    keys_mode.hand_second = second_;
    keys_mode.hand_right = right_;
    keys_mode.hand_left = left_;
    fake_.Add("$VR_HANDEDNESS", &keys_mode.handedness);
    fake_.Add("$VR_EDIT", &keys_mode.edit);
    fake_.Add("$VR_HAND_DOMINANT", &keys_mode.hand_dominant);
    fake_.Add("$VR_HAND_SECOND", &keys_mode.hand_second);
    fake_.Add("$VR_HAND_RIGHT", &keys_mode.hand_right);
    fake_.Add("$VR_HAND_LEFT", &keys_mode.hand_left);
    vr_keys::Defaults(0, dominant_, second_);
    setenv("VORLAN_HEADSET", "sim", 1);
    Headset_Sim_Reset();
    ASSERT_EQ(ovr_Initialize(nullptr), HEADSET_SUCCESS);
    ASSERT_EQ(ovr_Create(&keys_mode.session, nullptr), HEADSET_SUCCESS);
    vr_link::Install(vr_link::Mode{&Keys_Session, nullptr, nullptr});
    handle_ = ogltest::Current_Window(layer_, 64, 64);
    ASSERT_NE(handle_, nullptr);
    window_.Draw_Handle = handle_;
    ASSERT_EQ(VR_Page_Keys().layout(&window_, 580), 1);
  }
  void TearDown() override {
    if (handle_ != nullptr) (void)OpenGL_Context_Off(handle_, 1);
    vr_link::Install(vr_link::Mode{});
    ovr_Destroy(keys_mode.session);
    ovr_Shutdown();
    keys_mode = Keys_Mode{};
  }
  // The controllers as the runtime will report them.
  void Input(const Headset_Input& in) {
    Headset_Sim_State state;
    state.input = in;
    Headset_Sim_Set_State(state);
  }
  void Buttons(unsigned buttons) {
    Headset_Input in{};
    in.buttons = buttons;
    in.controller_type = HEADSET_CONTROLLER_TOUCH;
    Input(in);
  }
  // The ray on row r's box, no click.
  int Rest_On(int r) { return VR_Page_Keys().hit(Keys_U, Keys_Row_V(r), VR_Page_Flag_On_Frame, 0.0f, 0.0f); }
  const VR_Labels& Label(int action) const { return sculpt_keys::Now().labels[vr_keys::Action_Row(action)]; }

  coretest::Fake_Variables fake_;
  ogltest::Variables gl_;
  ogltest::Layer layer_{"headless"};
  Win_Handle handle_ = nullptr;
  Vorlan_Window window_;
  std::uint8_t dominant_[vr_keys::Control_Nb] = {}, second_[vr_keys::Control_Nb] = {};
  std::uint8_t right_[vr_keys::Control_Nb] = {}, left_[vr_keys::Control_Nb] = {};
};

TEST_F(Vr_Keys_Page, LaidOutWithTheBindingsOfEachRow) {
  const sculpt_keys::View v = sculpt_keys::Now();
  ASSERT_NE(v.labels, nullptr);
  EXPECT_STREQ(v.restore->Name, "Restore default bindings");
  EXPECT_STREQ(v.bindings->Name, "Oculus Touch Bindings");
  EXPECT_EQ(v.bindings->H, 519);
  for (int r = 0; r < vr_keys::Row_Nb; ++r) {
    const int a = 14 - r;
    const bool fixed = a == 1 || a == 2 || a == 13 || a == 14;
    EXPECT_EQ(v.rows[r].Y, 47 + 35 * r);
    EXPECT_EQ(v.rows[r].Style, fixed ? TOOL_FLAT : 0) << a;
    EXPECT_EQ(v.actions[r].W, 183);
    EXPECT_EQ(v.labels[r].X, 195);
    EXPECT_EQ(v.labels[r].W, 377);
    EXPECT_EQ(std::string(v.actions[r].Name), std::string(vr_keys::Action_Names[a]) + " :");
    EXPECT_EQ(v.actions[r].Color.get() & 0xFFFFFFu, fixed ? vr_keys::Colour_Fixed : vr_keys::Colour_Action) << a;
  }
  EXPECT_STREQ(Label(vr_keys::Action_Erase).Name, "A/X (Dominant Hand)");
  EXPECT_EQ(Label(vr_keys::Action_Erase).Color.get() & 0xFFFFFFu, vr_keys::Colour_Dominant);
  EXPECT_STREQ(Label(vr_keys::Action_Undo).Name, "A/X (Nondominant)");
  EXPECT_EQ(Label(vr_keys::Action_Undo).Color.get() & 0xFFFFFFu, vr_keys::Colour_Second);
  EXPECT_STREQ(Label(vr_keys::Action_Brush_Shape).Name, "Un mapped");
  EXPECT_EQ(Label(vr_keys::Action_Brush_Shape).Color.get() & 0xFFFFFFu, vr_keys::Colour_Unmapped);
  EXPECT_EQ(Label(vr_keys::Action_Paint).Color.get() & 0xFFFFFFu, vr_keys::Colour_Fixed);
  EXPECT_EQ(VR_Page_Keys().height(), 559);
  EXPECT_EQ(VR_Page_Keys().ray_distance(0, 0.0f, 0.0f), VR_Page_No_Hit);
}

TEST_F(Vr_Keys_Page, RestingOnUndoWhilePressingBRebindsIt) {
  Buttons(HEADSET_BUTTON_B);
  EXPECT_EQ(Rest_On(vr_keys::Action_Row(vr_keys::Action_Undo)), 1);
  EXPECT_EQ(dominant_[1], vr_keys::Action_Undo);
  EXPECT_EQ(second_[0], 0);
  EXPECT_EQ(right_[1], vr_keys::Action_Undo) << "the arrays were applied to the hands";
  EXPECT_EQ(keys_mode.edit & 0x10, 0x10);
  EXPECT_STREQ(Label(vr_keys::Action_Undo).Name, "B/Y (Dominant Hand)");
  EXPECT_EQ(Label(vr_keys::Action_Undo).Color.get() & 0xFFFFFFu, vr_keys::Colour_Dominant);
  EXPECT_STREQ(Label(vr_keys::Action_Brush_Mode).Name, "Un mapped");
  EXPECT_EQ(Label(vr_keys::Action_Brush_Mode).Color.get() & 0xFFFFFFu, vr_keys::Colour_Unmapped);

  // Restored: the defaults again, every label with them, and the bit.
  keys_mode.edit = 2;
  Buttons(0);
  EXPECT_EQ(VR_Page_Keys().hit(Keys_U, 15.0f, VR_Page_Flag_On_Frame, 0.0f, 0.0f), 1);
  EXPECT_EQ(dominant_[1], vr_keys::Action_Undo) << "no click, no restore";
  EXPECT_EQ(VR_Page_Keys().hit(Keys_U, 15.0f, VR_Page_Flag_On_Frame | VR_Page_Flag_Click, 1.0f, 0.0f), 1);
  std::uint8_t d[vr_keys::Control_Nb], s[vr_keys::Control_Nb];
  vr_keys::Defaults(0, d, s);
  EXPECT_EQ(std::memcmp(dominant_, d, sizeof d), 0);
  EXPECT_EQ(std::memcmp(second_, s, sizeof s), 0);
  EXPECT_EQ(keys_mode.edit & 0x10, 0x10);
  EXPECT_STREQ(Label(vr_keys::Action_Undo).Name, "A/X (Nondominant)");
  EXPECT_STREQ(Label(vr_keys::Action_Brush_Mode).Name, "B/Y (Dominant Hand)");
}

TEST_F(Vr_Keys_Page, OnlyARealPressOnARowThatMayChangeRebinds) {
  std::uint8_t d0[vr_keys::Control_Nb], s0[vr_keys::Control_Nb];
  std::memcpy(d0, dominant_, sizeof d0);
  std::memcpy(s0, second_, sizeof s0);
  const auto unchanged = [&] {
    return std::memcmp(dominant_, d0, sizeof d0) == 0 && std::memcmp(second_, s0, sizeof s0) == 0 &&
           (keys_mode.edit & 0x10) == 0;
  };
  // A fixed row is passed over: nothing under the ray.
  Buttons(HEADSET_BUTTON_A);
  for (int a : {1, 2, 13, 14}) EXPECT_EQ(Rest_On(vr_keys::Action_Row(a)), 0) << a;
  EXPECT_TRUE(unchanged());
  // Off the menu's frame: not taken.
  EXPECT_EQ(VR_Page_Keys().hit(Keys_U, Keys_Row_V(5), 0, 0.0f, 0.0f), 0);
  EXPECT_TRUE(unchanged());
  // A stick at 0.7 is no press; without Touch controllers nothing binds.
  Headset_Input stick{};
  stick.controller_type = HEADSET_CONTROLLER_TOUCH;
  stick.thumbstick[1].x = 0.7f;
  Input(stick);
  EXPECT_EQ(Rest_On(vr_keys::Action_Row(9)), 1);
  Headset_Input gone{};
  gone.buttons = HEADSET_BUTTON_A;
  Input(gone);
  EXPECT_EQ(Rest_On(vr_keys::Action_Row(9)), 1);
  EXPECT_TRUE(unchanged());
  // At 0.75 it is: Geom. Scale to the dominant stick's x, Brush Size off it.
  stick.thumbstick[1].x = 0.75f;
  Input(stick);
  EXPECT_EQ(Rest_On(vr_keys::Action_Row(9)), 1);
  EXPECT_EQ(dominant_[4], 9);
  EXPECT_STREQ(Label(9).Name, "Thumb Left/Right (Dominant Hand)");
  EXPECT_STREQ(Label(vr_keys::Action_Brush_Size).Name, "Un mapped");
}

TEST_F(Vr_Keys_Page, ALeftHandedUsersXIsTheDominantHand) {
  keys_mode.handedness = 1;
  vr_keys::Defaults(1, dominant_, second_);
  Buttons(HEADSET_BUTTON_X);
  EXPECT_EQ(Rest_On(vr_keys::Action_Row(vr_keys::Action_Brush_Shape)), 1);
  EXPECT_EQ(dominant_[0], vr_keys::Action_Brush_Shape);
  EXPECT_EQ(left_[0], vr_keys::Action_Brush_Shape) << "the dominant hand is the left one";
  Buttons(HEADSET_BUTTON_A);
  EXPECT_EQ(Rest_On(vr_keys::Action_Row(vr_keys::Action_Redo)), 1);
  EXPECT_EQ(second_[0], vr_keys::Action_Redo);
  EXPECT_EQ(second_[1], 0) << "Redo left the second hand's B/Y";
}

// In the mode itself, through the simulated headset's Touch input: the
// menu open on the Keys page, the right (dominant) controller pointing at
// the Undo row while B is held.
class Vr_Keys_Session : public vrtest::Vr_World {
 protected:
  // Both controllers level; the right one half a metre in front of panel
  // point (u, v) of the menu on the left one, pointing at it.
  Headset_Sim_State Pointing(float u, float v, unsigned buttons, unsigned connected) {
    Headset_Sim_State state;
    const Headset_Vector3 left = state.hand[0].position;
    state.hand[0].orientation = {0, 0, 0, 1};
    state.hand[1].orientation = {0, 0, 0, 1};
    state.hand[1].position = {left.x + 0.001f * (u + 50.0f), left.y + 0.001f * (v + 400.0f - 559.0f),
                              left.z + 0.001f * -100.0f + 0.5f};
    state.input.buttons = buttons;
    state.input.controller_type = connected;
    return state;
  }
  std::uint8_t* Array(const char* name) {
    std::uint8_t** a = Var<std::uint8_t*>(name);
    return a != nullptr ? *a : nullptr;
  }
};

TEST_F(Vr_Keys_Session, PointingAtUndoAndPressingBBindsIt) {
  // The desktop sculpting mode owns variables the controller handler needs.
  Start_Vr("mode_vrsculpt", VORLAN_PLUGIN_BIN, {"mode_paint"});
  ASSERT_NE(vr_, nullptr);
  *Var<std::uint8_t>("$VR_EDIT") = 2;
  ASSERT_EQ(Line("VR: handedness right"), 1);
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  const float u = 300.0f, v = Keys_Row_V(vr_keys::Action_Row(vr_keys::Action_Undo));
  // The ray on the Undo row, nothing pressed.
  Headset_Sim_Set_State(Pointing(u, v, 0, HEADSET_CONTROLLER_TOUCH));
  ASSERT_EQ(Frame(), 1);
  std::uint16_t* flag = Var<std::uint16_t>("$VR_MENU_FLAG");
  ASSERT_NE(flag, nullptr);
  Store<std::uint16_t>("$VR_MENU_FLAG", std::uint16_t((*flag & ~0xF) | 2));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 1);
  // B without Touch controllers (the ray stays where it was): nothing binds.
  Headset_Sim_Set_State(Pointing(u, v, HEADSET_BUTTON_B, 0));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Frame(), 1);
  const std::uint8_t* dominant = Array("$VR_HAND_DOMINANT");
  const std::uint8_t* second = Array("$VR_HAND_SECOND");
  ASSERT_NE(dominant, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(dominant[1], vr_keys::Action_Brush_Mode);
  EXPECT_EQ(second[0], vr_keys::Action_Undo);

  Headset_Sim_Set_State(Pointing(u, v, HEADSET_BUTTON_B, HEADSET_CONTROLLER_TOUCH));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(dominant[1], vr_keys::Action_Undo);
  EXPECT_EQ(second[0], 0) << "the second hand's A/X lost Undo";
  const std::uint8_t* right = Array("$VR_HAND_RIGHT");
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right[1], vr_keys::Action_Undo) << "applied to the hands";
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
}

}  // namespace
