// The Keys page's rows (vr_common): which action a row shows, the control a
// pressed input names, the binding labels and their colours, and a
// rebinding over the default arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/headset/headset.h"
#include "vr/modes/common/vr_key_rows.h"
#include "vr/modes/common/vr_keys.h"

namespace {

// A snapshot with nothing but the given buttons pressed. The controller type has to be set,
// because Pressed_Code names no control without a Touch controller.
Headset_Input Keys_Input(unsigned buttons = 0) {
  Headset_Input in{};
  in.buttons = buttons;
  in.controller_type = HEADSET_CONTROLLER_TOUCH;
  return in;
}

// Row r shows action 14 - r and the mapping is its own inverse: row 0 shows action 14, action 7
// sits in row 7. Numbers outside 1 to 14 have no row and give -1.
TEST(Vr_Key_Rows, RowsShowActionsFromOculusHomeUpToPaint) {
  for (int r = 0; r < vr_keys::Row_Nb; ++r) {
    EXPECT_EQ(vr_keys::Row_Action(r), 14 - r);
    EXPECT_EQ(vr_keys::Action_Row(14 - r), r);
  }
  for (int a : {0, 15, 16, 17}) EXPECT_EQ(vr_keys::Action_Row(a), -1) << a;
  for (int a = 0; a < vr_keys::Action_Nb; ++a)
    EXPECT_EQ(vr_keys::Action_Fixed(a), a == 1 || a == 2 || a == 13 || a == 14) << a;
}

// A code holds the control in its low byte, counted from 1, and 0x100 for the dominant hand; 0
// means nothing was named. Handedness decides which hand is dominant, so X gives 0x001
// right-handed and 0x101 left-handed.
TEST(Vr_Key_Rows, APressedInputNamesItsControlAndHand) {
  struct Case {
    const char* what;
    Headset_Input in;
    std::uint8_t handedness;
    int result, code;
  };
  Headset_Input stick_07 = Keys_Input(), stick_075 = Keys_Input(), stick_left_y = Keys_Input();
  // These two values bracket the threshold: 0.7 itself is no press, while 0.75 is one in either
  // direction, the sign being ignored.
  stick_07.thumbstick[1].x = 0.7f;
  stick_075.thumbstick[1].x = -0.75f;
  stick_left_y.thumbstick[0].y = 0.8f;
  // Three controls at once, with the left trigger pulled harder than the right. The right one
  // still wins, so the table's order decides and not the strength.
  Headset_Input triggers = Keys_Input(HEADSET_BUTTON_A);
  triggers.hand_trigger[0] = 0.9f;
  triggers.hand_trigger[1] = 0.75f;
  Headset_Input no_touch = Keys_Input(HEADSET_BUTTON_A);
  no_touch.controller_type = 0;
  const Case cases[] = {
      {"A, right-handed", Keys_Input(HEADSET_BUTTON_A), 0, HEADSET_SUCCESS, 0x101},
      {"B, right-handed", Keys_Input(HEADSET_BUTTON_B), 0, HEADSET_SUCCESS, 0x102},
      {"X, right-handed", Keys_Input(HEADSET_BUTTON_X), 0, HEADSET_SUCCESS, 0x001},
      {"X, left-handed", Keys_Input(HEADSET_BUTTON_X), 1, HEADSET_SUCCESS, 0x101},
      {"A, left-handed", Keys_Input(HEADSET_BUTTON_A), 1, HEADSET_SUCCESS, 0x001},
      {"left stick press", Keys_Input(HEADSET_BUTTON_LEFT_STICK), 0, HEADSET_SUCCESS, 0x004},
      {"right stick at 0.7 is no press", stick_07, 0, HEADSET_SUCCESS, 0},
      {"right stick at -0.75 is", stick_075, 0, HEADSET_SUCCESS, 0x105},
      {"left stick up", stick_left_y, 0, HEADSET_SUCCESS, 0x006},
      {"the latest in the table wins: the right hand trigger", triggers, 0, HEADSET_SUCCESS, 0x108},
      {"Y and B: B is earlier, Y wins", Keys_Input(HEADSET_BUTTON_B | HEADSET_BUTTON_Y), 0, HEADSET_SUCCESS, 0x002},
      {"the left menu button names nothing", Keys_Input(HEADSET_BUTTON_MENU), 0, HEADSET_SUCCESS, 0},
      {"no Touch controller", no_touch, 0, HEADSET_SUCCESS, 0},
      {"the read failed", Keys_Input(HEADSET_BUTTON_A), 0, HEADSET_ERROR_CONTROLLERS, 0},
  };
  // The read's result takes part too: after a failed read the code is 0 although A is down in the
  // snapshot.
  for (const Case& c : cases) EXPECT_EQ(vr_keys::Pressed_Code(c.result, c.in, c.handedness), c.code) << c.what;
}

TEST(Vr_Key_Rows, BindingLabelsNameTheControlAndHand) {
  std::uint8_t dominant[vr_keys::Control_Nb], second[vr_keys::Control_Nb];
  vr_keys::Defaults(0, dominant, second);
  struct Case {
    int action;
    const char* text;
    std::uint32_t colour;
  };
  // Colours are packed with red in the lowest byte, so 0x9B0101 is red 1, green 1, blue 155. Fixed
  // actions share one colour whichever hand they are on; an action found on neither hand reads "Un
  // mapped".
  const Case cases[] = {
      {3, "A/X (Dominant Hand)", 0x003232},          // Erase: (50, 50, 0)
      {8, "B/Y (Nondominant)", 0x320032},            // Redo: (50, 0, 50)
      {6, "Un mapped", 0x9B0101},                    // Brush Shape: (1, 1, 155)
      {1, "Index Trigger (Dominant Hand)", 0xE64040},  // Paint, fixed: (64, 64, 230)
      {13, "Oculus (Nondominant)", 0xE64040},         // Option Menu, fixed
  };
  for (const Case& c : cases) {
    const vr_keys::Row_Label l = vr_keys::Binding_Label(c.action, dominant, second);
    EXPECT_STREQ(l.text, c.text) << c.action;
    EXPECT_EQ(l.colour, c.colour) << c.action;
  }
}

TEST(Vr_Key_Rows, PointingAtUndoAndPressingBRebinds) {
  std::uint8_t dominant[vr_keys::Control_Nb], second[vr_keys::Control_Nb];
  vr_keys::Defaults(0, dominant, second);
  // Rows are addressed through the action, as Rebind takes a row and not an action: 14 - 7 = 7 for
  // Undo.
  const int undo_row = vr_keys::Action_Row(vr_keys::Action_Undo);
  ASSERT_EQ(undo_row, 7);
  const vr_keys::Rebind_Result r = vr_keys::Rebind(dominant, second, undo_row, 0x102);
  EXPECT_TRUE(r.changed);
  // Code 0x102 is control 2 of the dominant hand, stored at index 2 - 1 = 1. An action keeps a
  // single control, so Undo's old entry is set to 0, and Brush Mode, which held the new place, is
  // reported by its row.
  EXPECT_EQ(dominant[1], vr_keys::Action_Undo);
  EXPECT_EQ(second[0], 0) << "the second hand's A/X lost Undo";
  EXPECT_EQ(r.displaced_row, vr_keys::Action_Row(vr_keys::Action_Brush_Mode));
  EXPECT_STREQ(vr_keys::Binding_Label(vr_keys::Action_Undo, dominant, second).text, "B/Y (Dominant Hand)");
  const vr_keys::Row_Label mode = vr_keys::Binding_Label(vr_keys::Action_Brush_Mode, dominant, second);
  EXPECT_STREQ(mode.text, "Un mapped");
  EXPECT_EQ(mode.colour, vr_keys::Colour_Unmapped);

  // The same press again (a control held over frames) changes nothing.
  std::uint8_t d2[vr_keys::Control_Nb], s2[vr_keys::Control_Nb];
  // Copies taken after the first rebinding, so the comparison shows that the repeated press left
  // both arrays as they were.
  std::memcpy(d2, dominant, sizeof d2);
  std::memcpy(s2, second, sizeof s2);
  EXPECT_FALSE(vr_keys::Rebind(dominant, second, undo_row, 0x102).changed);
  EXPECT_EQ(std::memcmp(d2, dominant, sizeof d2), 0);
  EXPECT_EQ(std::memcmp(s2, second, sizeof s2), 0);
}

TEST(Vr_Key_Rows, FixedActionsAndUnknownControlsAreNotRebound) {
  std::uint8_t dominant[vr_keys::Control_Nb], second[vr_keys::Control_Nb];
  vr_keys::Defaults(1, dominant, second);
  std::uint8_t d0[vr_keys::Control_Nb], s0[vr_keys::Control_Nb];
  std::memcpy(d0, dominant, sizeof d0);
  std::memcpy(s0, second, sizeof s0);
  for (int a : {1, 2, 13, 14})
    EXPECT_FALSE(vr_keys::Rebind(dominant, second, vr_keys::Action_Row(a), 0x101).changed) << a;
  // Codes that name no control: 0 and 0x100 have an empty low byte, 9 and 0x109 lie past the last
  // control, 8.
  for (int code : {0, 0x100, 0x109, 9})
    EXPECT_FALSE(vr_keys::Rebind(dominant, second, vr_keys::Action_Row(9), code).changed) << code;
  EXPECT_FALSE(vr_keys::Rebind(dominant, second, -1, 0x101).changed);
  EXPECT_FALSE(vr_keys::Rebind(dominant, second, vr_keys::Row_Nb, 0x101).changed);
  // Compared before the valid rebinding below, which does change an array.
  EXPECT_EQ(std::memcmp(d0, dominant, sizeof d0), 0);
  EXPECT_EQ(std::memcmp(s0, second, sizeof s0), 0);

  // The second hand's stick, left-handed: Next Frame on the right stick's x.
  const vr_keys::Rebind_Result r = vr_keys::Rebind(dominant, second, vr_keys::Action_Row(10), 0x005);
  // Without the 0x100 bit the code goes to the second hand's array, at index 5 - 1 = 4. A
  // displaced row of -1 means that no other action lost its control.
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(second[4], 10);
  EXPECT_EQ(r.displaced_row, -1);
  EXPECT_STREQ(vr_keys::Binding_Label(10, dominant, second).text, "Thumb Left/Right (Nondominant)");
}

}  // namespace
