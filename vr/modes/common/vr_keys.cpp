/*
 * Translates binding names to numbers and back, and builds the per-hand arrays from the user's
 * dominant and second ones. Defaults and Derive work only on the arrays they are given;
 * VR_Keys_Default and VR_Keys_Apply feed them from the registered variables. Derive writes only
 * the right and left arrays, so bindings dropped at a low editing level stay in the user's arrays
 * and return when the level rises and Derive runs again.
 */
#include "vr/modes/common/vr_keys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "vr/modes/common/vr_vars.h"

namespace vr_keys {

const char* const Control_Names[Control_Nb] = {"A/X",         "B/Y",         "Oculus",        "Thumb Press", "Thumb Left/Right",
                                               "Thumb Up/Down", "Index Trigger", "Hand Trigger"};
// The position is the Action value, so the order must follow the enum.
const char* const Action_Names[Action_Nb] = {"",           "Paint",       "Grab",        "Erase",     "Brush Size",
                                             "Brush Mode", "Brush Shape", "Undo",        "Redo",      "Geom. Scale",
                                             "Next Frame", "Prev. Frame", "Smart",       "Option Menu", "Oculus Home",
                                             "Load",       "Grouping",    "Grab"};

namespace {

int Find(const char* const* table, int count, const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < count; ++i)
    if (strcasecmp(table[i], name) == 0) return i;
  return -1;
}

}  // namespace

int Control_Find(const char* name) { return Find(Control_Names, Control_Nb, name); }

int Action_Find(const char* name) {
  // Names are tried before numbers. An empty string matches entry 0 and returns 0 without reaching
  // the number parser.
  const int found = Find(Action_Names, Action_Nb, name);
  if (found >= 0 || name == nullptr || name[0] == '\0') return found;
  char* end = nullptr;
  const long n = std::strtol(name, &end, 10);
  // The whole text must be a number: "17" gives 17, while "17x" and "18" give -1.
  if (*end != '\0' || n < 0 || n >= Action_Nb) return -1;
  return int(n);
}

const char* Action_Save_Name(std::uint8_t action, char (&buffer)[8]) {
  if (action >= Action_Nb) {
    std::snprintf(buffer, sizeof buffer, "%u", unsigned(action));
    return buffer;
  }
  // The name is used only if looking it up leads back to the same action. "Grab" finds 2, so
  // action 2 is saved as "Grab" and action 17 as "17". The result may point into the caller's
  // buffer and then lives only as long as it does.
  if (Find(Action_Names, Action_Nb, Action_Names[action]) == action) return Action_Names[action];
  std::snprintf(buffer, sizeof buffer, "%u", unsigned(action));
  return buffer;
}

void Defaults(std::uint8_t handedness, std::uint8_t dominant[Control_Nb], std::uint8_t second[Control_Nb]) {
  const bool left_handed = handedness != 0;
  // Control 2 swaps with handedness so that, once Derive has assigned the sides, Home is on the
  // right and Menu on the left, as Derive itself enforces.
  const std::uint8_t d[Control_Nb] = {Action_Erase, Action_Brush_Mode, left_handed ? Action_Menu : Action_Home,
                                      Action_None,  Action_Brush_Size, Action_None,
                                      Action_Paint, Action_Smart};
  const std::uint8_t s[Control_Nb] = {Action_Undo, Action_Redo, left_handed ? Action_Home : Action_Menu,
                                      Action_None, Action_None, Action_None,
                                      left_handed ? Action_Grab_Right : Action_Grab_Left, Action_None};
  std::memcpy(dominant, d, Control_Nb);
  std::memcpy(second, s, Control_Nb);
}

void Derive(std::uint8_t handedness, std::uint8_t edit, const std::uint8_t dominant[Control_Nb],
            const std::uint8_t second[Control_Nb], std::uint8_t right[Control_Nb], std::uint8_t left[Control_Nb]) {
  // Only the editing level: the Keys page's mark beside it must not read as
  // another level.
  edit &= vr_vars::Edit_Level;
  // The right array is written before the left one's source is read, so it must not overlap that
  // source.
  std::memmove(right, handedness == 0 ? dominant : second, Control_Nb);
  std::memmove(left, handedness == 0 ? second : dominant, Control_Nb);
  for (std::uint8_t* side : {right, left})
    for (int i = 0; i < Control_Nb; ++i) {
      const std::uint8_t a = side[i];
      const bool basic = a == Action_Smart || a == Action_Brush_Mode || a == Action_Brush_Shape;
      const bool full = a == Action_Erase || a == Action_Brush_Size || a == Action_Undo || a == Action_Redo;
      // Level 2 keeps everything. At level 0 both groups go, while Paint, the grabs and the frame
      // steps pass at every level.
      if (edit == 2) continue;
      if (basic || (edit != 1 && full)) side[i] = Action_None;
    }
  // Written after the copy so that nothing in the user's arrays can replace these two.
  right[2] = Action_Home;
  left[2] = Action_Menu;
}

int VR_Keys_Default(std::uint8_t dominant[Control_Nb], std::uint8_t second[Control_Nb]) {
  const std::uint8_t* handedness = vr_vars::handedness.Get();
  if (handedness == nullptr) return 0;
  Defaults(*handedness, dominant, second);
  return 1;
}

int VR_Keys_Apply() {
  const std::uint8_t* handedness = vr_vars::handedness.Get();
  const std::uint8_t* edit = vr_vars::edit.Get();
  std::uint8_t* right = vr_vars::hand_right.Value();
  std::uint8_t* left = vr_vars::hand_left.Value();
  const std::uint8_t* dominant = vr_vars::hand_dominant.Value();
  const std::uint8_t* second = vr_vars::hand_second.Value();
  // All six are checked before Derive runs, so a missing variable leaves both output arrays
  // untouched.
  if (handedness == nullptr || edit == nullptr || right == nullptr || left == nullptr || dominant == nullptr ||
      second == nullptr)
    return 0;
  Derive(*handedness, *edit, dominant, second, right, left);
  return 1;
}

}  // namespace vr_keys
