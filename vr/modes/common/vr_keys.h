// The controller bindings the headset modes share: the eight controls and
// the 18 actions by name, the default bindings of each hand, and how the
// right and left arrays the controller handler reads follow from the
// user's dominant and second arrays.
//
// The arrays are the storage of `$VR_HAND_DOMINANT`, `$VR_HAND_SECOND`,
// `$VR_HAND_RIGHT` and `$VR_HAND_LEFT`: 8 bytes, one action per control.
#pragma once

#include <cstdint>

namespace vr_keys {

inline constexpr int Control_Nb = 8;
inline constexpr int Action_Nb = 18;

// Actions the bindings name.
enum Action : std::uint8_t {
  Action_None = 0,
  Action_Paint = 1,
  Action_Grab_Left = 2,
  Action_Erase = 3,
  Action_Brush_Size = 4,
  Action_Brush_Mode = 5,
  Action_Brush_Shape = 6,
  Action_Undo = 7,
  Action_Redo = 8,
  Action_Geom_Scale = 9,
  Action_Next_Frame = 10,
  Action_Prev_Frame = 11,
  Action_Smart = 12,
  Action_Menu = 13,
  Action_Home = 14,
  Action_Load = 15,
  Action_Grouping = 16,
  Action_Grab_Right = 17,
};

// [any thread] Names as the user sees them ("A/X" ... "Hand Trigger"; ""
// ... "Grab"). Two actions share the name "Grab".
extern const char* const Control_Names[Control_Nb];
extern const char* const Action_Names[Action_Nb];

// [any thread] The control or action a name gives, without regard to case,
// the first in table order (so "Grab" is always action 2); -1 for none. An
// action may also be given by its number ("17"), which is how a binding
// whose name another action shares is written into a state script.
int Control_Find(const char* name);
int Action_Find(const char* name);
// [any thread] How a binding is written back: its name, or its number when
// an earlier action has the same name (so it reads back as itself).
const char* Action_Save_Name(std::uint8_t action, char (&buffer)[8]);

// [any thread] The default dominant and second arrays for a handedness
// (0 right-handed, 1 left-handed). The second hand's index trigger grabs
// with that hand's own pose: the left controller's for a right-handed user
// (action 2), the right controller's for a left-handed one (action 17).
void Defaults(std::uint8_t handedness, std::uint8_t dominant[Control_Nb], std::uint8_t second[Control_Nb]);

// [any thread] The right and left arrays: the dominant hand's side takes the
// dominant array, the other side the second one; editing level 1 drops
// Smart, Brush Mode and Brush Shape, a level other than 1 or 2 also drops
// Erase, Brush Size, Undo and Redo; the "Oculus" control is the runtime's
// home on the right and the menu on the left whatever was bound.
void Derive(std::uint8_t handedness, std::uint8_t edit, const std::uint8_t dominant[Control_Nb],
            const std::uint8_t second[Control_Nb], std::uint8_t right[Control_Nb], std::uint8_t left[Control_Nb]);

// [gui thread] The same over the registered variables: Defaults into the
// given arrays for the current `$VR_HANDEDNESS`, and Derive from the user's
// arrays into the right and left ones. 0 while the variables are missing.
int VR_Keys_Default(std::uint8_t dominant[Control_Nb], std::uint8_t second[Control_Nb]);
int VR_Keys_Apply();

}  // namespace vr_keys
