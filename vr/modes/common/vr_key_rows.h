// The rows of the headset menu's "Keys" page as plain data: which action
// each row shows, which actions are fixed, the text and colour of a row's
// binding label, which control a pressed input names, and how pointing at
// a row while pressing a control rebinds the user's arrays. No GL here; the
// page (the sculpting mode's) draws the widgets.
#pragma once

#include <cstdint>

#include "platform/headset/headset.h"
#include "vr/modes/common/vr_keys.h"

namespace vr_keys {

// Fourteen rows, the lowest (row 0) for action 14 "Oculus Home" up to row
// 13 for action 1 "Paint".
inline constexpr int Row_Nb = 14;
inline constexpr int Row_Action(int row) { return 14 - row; }
// The row showing `action`, -1 for the actions not shown (0, 15 to 17).
int Action_Row(int action);
// Paint, Grab, Option Menu and Oculus Home: shown flat, never rebound here.
bool Action_Fixed(int action);

// Label colours (0x00BBGGRR) and texts.
inline constexpr std::uint32_t Colour_Dominant = 50u | (50u << 8);         // (50, 50, 0)
inline constexpr std::uint32_t Colour_Second = 50u | (50u << 16);          // (50, 0, 50)
inline constexpr std::uint32_t Colour_Unmapped = 1u | (1u << 8) | (155u << 16);  // (1, 1, 155)
inline constexpr std::uint32_t Colour_Fixed = 64u | (64u << 8) | (230u << 16);   // (64, 64, 230)
inline constexpr std::uint32_t Colour_Action = 1u | (1u << 8) | (1u << 16);      // (1, 1, 1)
inline constexpr char Text_Dominant[] = "%s (Dominant Hand)";
inline constexpr char Text_Second[] = "%s (Nondominant)";
inline constexpr char Text_Unmapped[] = "Un mapped";

struct Row_Label {
  char text[64];
  std::uint32_t colour;
};
// [any thread] The binding label of `action`: the first control (0 to 7)
// whose dominant entry, then second entry, holds it names the control and
// the hand; none: "Un mapped". A fixed action is coloured as fixed.
Row_Label Binding_Label(int action, const std::uint8_t dominant[Control_Nb], const std::uint8_t second[Control_Nb]);

// [any thread] The control pressed in `input`, as a code: the control's
// number (index + 1) plus 0x100 when it is on the dominant hand (the right
// one for handedness 0). The inputs are tested in a fixed order and the
// last one pressed wins; sticks and hand triggers count from 0.75. 0 when
// `result` (the input read's) is not success, when no Touch controller is
// connected, or when nothing is pressed.
int Pressed_Code(int result, const Headset_Input& input, std::uint8_t handedness);

// What a rebinding did.
struct Rebind_Result {
  bool changed = false;
  // The row of the action the control held before (its label is to be
  // made again), -1 for none.
  int displaced_row = -1;
};
// [any thread] Binds the action of `row` to the control of `code` on the
// code's hand: every entry holding the action is cleared first, so an
// action has one control at most. Nothing for a fixed action, a code that
// names no control, or a control that already holds the action.
Rebind_Result Rebind(std::uint8_t dominant[Control_Nb], std::uint8_t second[Control_Nb], int row, int code);

}  // namespace vr_keys
