#include "widgets/keys.h"

#include <cstdint>

#include "platform/window/win_keys.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "widgets/input_state.h"

namespace {

// Set by a key-down whose code is already reported, so the character
// message that follows it is not reported a second time.
bool g_swallow = false;

Key_Code Modifiers() {
  Key_Code m = 0;
  if (getkey(0x10)) m |= Key_Shift;
  if (getkey(0x11)) m |= Key_Ctrl;
  if (getkey(0x12)) m |= Key_Alt;
  return m;
}

unsigned Scan_Word(Win_LParam data) { return (static_cast<std::uint32_t>(data) >> 16) & 0xFFFFu; }

bool Extended(Win_LParam data) { return (static_cast<std::uint32_t>(data) & WIN_KEY_EXTENDED) != 0; }

bool Is_Navigation(unsigned key) { return (key >= 0x21 && key <= 0x28) || key == 0x2D || key == 0x2E; }

bool Is_Keypad_Operator(unsigned key) {
  return key == 0x6A || key == 0x6B || key == 0x6D || key == 0x6E || key == 0x6F;
}

void Post_Close(Win_Handle window) {
  // A window that is gone or a full queue loses the close; nothing to undo.
  if (!Win_Post_Message(window, WM_CLOSE, 0, 0)) return;
}

// The keypad digit under a keypad navigation key typed with Num Lock off.
Key_Code Keypad_Digit_Of(unsigned key) {
  switch (key) {
    case 0x21: return 0x1069;  // Page Up: 9
    case 0x22: return 0x1063;  // Page Down: 3
    case 0x23: return 0x1061;  // End: 1
    case 0x24: return 0x1067;  // Home: 7
    case 0x25: return 0x1064;  // Left: 4
    case 0x26: return 0x1068;  // Up: 8
    case 0x27: return 0x1066;  // Right: 6
    case 0x28: return 0x1062;  // Down: 2
    case 0x2D: return 0x1060;  // Insert: 0
    default: return 0;
  }
}

Key_Code Key_Down(unsigned key, Win_LParam data) {
  Key_Code mods = Modifiers();
  // A character message follows its key-down at once. A flag still set at
  // the next key-down belongs to a key that typed nothing (Ctrl+digit,
  // keypad Delete), and would otherwise eat the next real character.
  g_swallow = false;
  bool ext = Extended(data);
  // Keypad 5 with Num Lock off has no virtual key of its own; only its scan
  // word tells it. With Num Lock on the same scan word comes with 0x65,
  // which is a keypad digit like the others.
  if (Scan_Word(data) == 0x4C && key != 0x65) return 0x1065 | mods;
  if (ext) {
    if (key == 0x0D || Is_Keypad_Operator(key)) {
      g_swallow = true;
      return (0x1000 + static_cast<Key_Code>(key)) | mods;
    }
    if (Is_Navigation(key)) return (0x800 + static_cast<Key_Code>(key)) | mods;
    return mods;
  }
  if (key == 0x08 || key == 0x09 || key == 0x0D) {
    g_swallow = true;
    return static_cast<Key_Code>(key) | mods;
  }
  if (key == 0x10 || key == 0x11) return static_cast<Key_Code>(key);
  if (Key_Code digit = Keypad_Digit_Of(key)) return digit | mods;
  if (key == 0x2E || Is_Keypad_Operator(key)) {
    g_swallow = true;
    return (0x1000 + static_cast<Key_Code>(key)) | mods;
  }
  if (key >= 0x60 && key <= 0x69) return (0x2000 + static_cast<Key_Code>(key)) | mods;
  if ((key >= 0x70 && key <= 0x7B) || key == 0x91) return (0x800 + static_cast<Key_Code>(key)) | mods;
  if (key >= 0x30 && key <= 0x39) {
    if (mods & Key_Ctrl) g_swallow = true;
    return static_cast<Key_Code>(key) | mods;
  }
  if (key >= 0x41 && key <= 0x5A && (mods & Key_Ctrl)) {
    g_swallow = true;
    return static_cast<Key_Code>(key) | mods;
  }
  return mods;
}

Key_Code Key_Up(unsigned key) {
  Key_Code mods = Modifiers();
  if (key == 0x2A || key == 0x2C) return 0x82A | mods;
  return 0;
}

Key_Code Character(Win_Handle window, unsigned ch) {
  Key_Code mods = Modifiers();
  if (ch == 27) {
    Post_Close(window);
    return 0;
  }
  if (g_swallow) {
    g_swallow = false;
    return 0;
  }
  if (ch >= '0' && ch <= '9') return 0;
  // Only one byte of character fits below the flag bits.
  if (ch > 0xFF) return 0;
  return static_cast<Key_Code>(ch) | (mods & (Key_Alt | Key_Ctrl));
}

Key_Code Alt_Keypad(unsigned scan_word) {
  struct Row {
    unsigned scan;
    Key_Code code;
  };
  static constexpr Row kRows[] = {
      {0x2037, 0x146A}, {0x2047, 0x1467}, {0x2048, 0x1468}, {0x2049, 0x1469}, {0x204A, 0x146D},
      {0x204B, 0x1464}, {0x204C, 0x1465}, {0x204D, 0x1466}, {0x204E, 0x146B}, {0x204F, 0x1461},
      {0x2050, 0x1462}, {0x2051, 0x1463}, {0x2052, 0x1460}, {0x2053, 0x146E}, {0x2135, 0x146F},
  };
  for (const Row& r : kRows) {
    if (r.scan == scan_word) return r.code;
  }
  return 0;
}

Key_Code Sys_Key_Down(unsigned key, Win_LParam data) {
  Key_Code mods = Modifiers();
  if (Key_Code pad = Alt_Keypad(Scan_Word(data))) return pad;
  if (key == 0x0D || key == 0x6C) return (Extended(data) ? 0x100D : 0x0D) | mods;
  if (key == 0x12) return 0x12;
  if (Is_Navigation(key) || (key >= 0x70 && key <= 0x7B)) return (0x800 + static_cast<Key_Code>(key)) | mods;
  return static_cast<Key_Code>(key) | mods;
}

}  // namespace

Key_Code Parse_Keyboard(Win_Handle window, unsigned message, Win_WParam key, Win_LParam data) {
  unsigned k = static_cast<unsigned>(key);
  switch (message) {
    case WM_KEYDOWN: return Key_Down(k & 0xFF, data);
    case WM_KEYUP: return Key_Up(k & 0xFF);
    case WM_CHAR: return Character(window, k);
    case WM_SYSKEYDOWN: return Sys_Key_Down(k & 0xFF, data);
    default: return 0;
  }
}

Key_Code Parse_Dialog(Win_Handle window, unsigned message, Win_WParam key, Win_LParam /*data*/) {
  if (message != WM_KEYDOWN) return 0;
  bool shift = getkey(0x10) != 0;
  Key_Code other = (getkey(0x12) ? Key_Alt : 0) | (getkey(0x11) ? Key_Ctrl : 0);
  unsigned k = static_cast<unsigned>(key) & 0xFF;
  if (k == 0x1B) {
    Post_Close(window);
    return 0;
  }
  if (Is_Navigation(k)) return 0x800 + static_cast<Key_Code>(k);
  if (k >= 0x30 && k <= 0x39) {
    static constexpr char kShifted[] = ")!@#$%^&*(";
    return shift ? static_cast<unsigned char>(kShifted[k - 0x30]) : static_cast<Key_Code>(k);
  }
  if (k >= 0x60 && k <= 0x69) return '0' + static_cast<Key_Code>(k - 0x60);
  if (k == 0xBB) return shift ? '+' : '=';
  if (k == 0xBD) return shift ? '_' : '-';
  if (k == 0xDC) return shift ? '|' : '\\';
  if (k >= 0x41 && k <= 0x5A) return (shift ? static_cast<Key_Code>(k) : static_cast<Key_Code>(k + 0x20)) | other;
  return static_cast<Key_Code>(k) | other;
}
