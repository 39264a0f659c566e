// The program-wide key code and the two keyboard parsers that make it from
// the window layer's key messages (Windows virtual-key codes, lparam with
// the scan word in bits 16-31 and the extended-key bit 24).
//
// `Parse_Keyboard` serves windows that receive character messages: letters
// and punctuation are reported from the character message (they carry the
// case and the layout), keys that type nothing from the key-down message.
// `Parse_Dialog` serves windows that only look at key-down messages and
// translates keys to characters itself with a US layout.
#pragma once

#include "platform/window/win_types.h"

// Bits 0-7 hold a character code or a virtual-key code; 0 means nothing to
// report.
using Key_Code = int;

inline constexpr Key_Code Key_Shift = 0x100;     // Shift was down (never on character codes)
inline constexpr Key_Code Key_Ctrl = 0x200;      // Ctrl was down
inline constexpr Key_Code Key_Alt = 0x400;       // Alt was down
inline constexpr Key_Code Key_Function = 0x800;  // navigation or function key
inline constexpr Key_Code Key_Keypad = 0x1000;   // key of the numeric keypad
inline constexpr Key_Code Key_Num_Lock = 0x2000; // keypad digit typed with Num Lock on

// [gui thread] The key code of a WM_KEYDOWN, WM_KEYUP, WM_CHAR or
// WM_SYSKEYDOWN message; 0 for every other message. Posts WM_CLOSE to
// `window` when Escape is typed. Modifiers are read as of the message.
Key_Code Parse_Keyboard(Win_Handle window, unsigned message, Win_WParam key, Win_LParam data);

// [gui thread] The key code of a WM_KEYDOWN message, translated to a
// character on a US layout where the key types one; 0 for other messages.
// Posts WM_CLOSE to `window` when Escape is pressed.
Key_Code Parse_Dialog(Win_Handle window, unsigned message, Win_WParam key, Win_LParam data);
