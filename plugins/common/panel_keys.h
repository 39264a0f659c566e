// The keys that step the widget under the cursor in every panel, as the
// widget kit's keyboard parser codes them (a virtual-key code + 0x800), and
// the wheel's step by the buttons and modifier keys held with it.
#pragma once

#include "widgets/input_state.h"

namespace panel_keys {

// Page Up and Right +1, Page Down and Left -1, Home +10, End -10, Insert
// +100, Delete -100; 0 for any other key.
inline int Step(int key) {
  switch (key) {
    case 0x821:
    case 0x827: return 1;
    case 0x822:
    case 0x825: return -1;
    case 0x824: return 10;
    case 0x823: return -10;
    case 0x82D: return 100;
    case 0x82E: return -100;
    default: return 0;
  }
}

// [gui thread] The wheel's step: 1, 10 with the left button; with the
// middle button 10, 100 with the left too; then ten times for each of the
// right button, Control, Alt and Shift held.
inline int Wheel_Step() {
  const bool left = getbutton(1) != 0;
  int step = getbutton(4) != 0 ? (left ? 100 : 10) : (left ? 10 : 1);
  if (getbutton(2) != 0) step *= 10;
  if (getkey(0x11) != 0) step *= 10;
  if (getkey(0x12) != 0) step *= 10;
  if (getkey(0x10) != 0) step *= 10;
  return step;
}

}  // namespace panel_keys
