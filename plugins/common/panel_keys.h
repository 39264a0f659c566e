// The keys that step the widget under the cursor in every panel, as the
// widget kit's keyboard parser codes them (a virtual-key code + 0x800).
#pragma once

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

}  // namespace panel_keys
