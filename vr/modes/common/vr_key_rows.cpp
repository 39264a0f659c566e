/*
 * Turns a pressed control into a change of the user's two binding arrays, and those arrays into
 * row labels. Pressed_Code packs control and hand into one integer, which Rebind unpacks to pick
 * the array and entry. Rebind reports the row that lost its control so its label can be made again
 * with Binding_Label. No state is kept here; the caller owns both arrays.
 */
#include "vr/modes/common/vr_key_rows.h"

#include <cmath>
#include <cstdio>

namespace vr_keys {

namespace {

constexpr float Press_Level = 0.75f;
constexpr int Dominant_Bit = 0x100;

}  // namespace

int Action_Row(int action) { return action >= 1 && action <= 14 ? 14 - action : -1; }

bool Action_Fixed(int action) {
  return action == Action_Paint || action == Action_Grab_Left || action == Action_Menu || action == Action_Home;
}

Row_Label Binding_Label(int action, const std::uint8_t dominant[Control_Nb], const std::uint8_t second[Control_Nb]) {
  Row_Label label{};
  label.colour = Colour_Unmapped;
  std::snprintf(label.text, sizeof label.text, "%s", Text_Unmapped);
  // The lowest matching control wins, and at one control the dominant entry is tested first.
  // Action 0 would match the first empty entry.
  for (int j = 0; j < Control_Nb; ++j) {
    if (dominant[j] == action) {
      std::snprintf(label.text, sizeof label.text, Text_Dominant, Control_Names[j]);
      label.colour = Colour_Dominant;
      break;
    }
    if (second[j] == action) {
      std::snprintf(label.text, sizeof label.text, Text_Second, Control_Names[j]);
      label.colour = Colour_Second;
      break;
    }
  }
  // Comes last so that it replaces the hand's colour but keeps the text.
  if (Action_Fixed(action)) label.colour = Colour_Fixed;
  return label;
}

int Pressed_Code(int result, const Headset_Input& in, std::uint8_t handedness) {
  if (result != HEADSET_SUCCESS || (in.controller_type & HEADSET_CONTROLLER_TOUCH) == 0) return 0;
  enum Hand { Left, Right };
  int control = 0;
  Hand hand = Right;
  // Each pressed input overwrites the one before: A held with the right stick's x at 0.8 gives 1,
  // then 5, so 0x105 for a right-handed user. No test yields 3 or 7.
  const auto test = [&](bool pressed, int c, Hand h) {
    if (!pressed) return;
    control = c;
    hand = h;
  };
  const unsigned b = in.buttons;
  test((b & HEADSET_BUTTON_A) != 0, 1, Right);
  test((b & HEADSET_BUTTON_B) != 0, 2, Right);
  test((b & HEADSET_BUTTON_X) != 0, 1, Left);
  test((b & HEADSET_BUTTON_Y) != 0, 2, Left);
  test((b & HEADSET_BUTTON_RIGHT_STICK) != 0, 4, Right);
  test((b & HEADSET_BUTTON_LEFT_STICK) != 0, 4, Left);
  test(std::fabs(in.thumbstick[Left].x) >= Press_Level, 5, Left);
  test(std::fabs(in.thumbstick[Left].y) >= Press_Level, 6, Left);
  test(std::fabs(in.thumbstick[Right].x) >= Press_Level, 5, Right);
  test(std::fabs(in.thumbstick[Right].y) >= Press_Level, 6, Right);
  test(in.hand_trigger[Left] >= Press_Level, 8, Left);
  test(in.hand_trigger[Right] >= Press_Level, 8, Right);
  if (control == 0) return 0;
  const Hand dominant = handedness == 0 ? Right : Left;
  return control + (hand == dominant ? Dominant_Bit : 0);
}

Rebind_Result Rebind(std::uint8_t dominant[Control_Nb], std::uint8_t second[Control_Nb], int row, int code) {
  Rebind_Result r;
  if (row < 0 || row >= Row_Nb) return r;
  const int a = Row_Action(row);
  // Code 0x105 gives k = 4 in the dominant array; code 0 gives -1 and is refused.
  const int k = (code & 0xFF) - 1;
  if (Action_Fixed(a) || k < 0 || k >= Control_Nb) return r;
  std::uint8_t* array = (code & Dominant_Bit) != 0 ? dominant : second;
  if (array[k] == a) return r;
  // Must be read before array[k] is overwritten below.
  const int b = array[k];
  if (b != 0) r.displaced_row = Action_Row(b);
  for (int j = 0; j < Control_Nb; ++j) {
    if (dominant[j] == a) dominant[j] = 0;
    if (second[j] == a) second[j] = 0;
  }
  array[k] = std::uint8_t(a);
  r.changed = true;
  return r;
}

}  // namespace vr_keys
