// Virtual-key codes and the translation of X key symbols into them.
//
// Key messages carry a virtual-key code in wparam and, in lparam, the repeat
// count (bits 0-15), the scan code (16-23), the extended-key bit (24), the
// Alt context bit (29), the previous state (30) and the transition bit (31).
// Key symbols are the X11 keysym numbers (a public standard), passed as plain
// integers so that no caller needs an X header.
#pragma once

#include <cstdint>

inline constexpr unsigned VK_LBUTTON = 0x01;
inline constexpr unsigned VK_RBUTTON = 0x02;
inline constexpr unsigned VK_MBUTTON = 0x04;
inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_CLEAR = 0x0C;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_SHIFT = 0x10;
inline constexpr unsigned VK_CONTROL = 0x11;
inline constexpr unsigned VK_MENU = 0x12;
inline constexpr unsigned VK_PAUSE = 0x13;
inline constexpr unsigned VK_CAPITAL = 0x14;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_SPACE = 0x20;
inline constexpr unsigned VK_PRIOR = 0x21;
inline constexpr unsigned VK_NEXT = 0x22;
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_SNAPSHOT = 0x2C;
inline constexpr unsigned VK_INSERT = 0x2D;
inline constexpr unsigned VK_DELETE = 0x2E;
inline constexpr unsigned VK_LWIN = 0x5B;
inline constexpr unsigned VK_RWIN = 0x5C;
inline constexpr unsigned VK_APPS = 0x5D;
inline constexpr unsigned VK_NUMPAD0 = 0x60;
inline constexpr unsigned VK_MULTIPLY = 0x6A;
inline constexpr unsigned VK_ADD = 0x6B;
inline constexpr unsigned VK_SEPARATOR = 0x6C;
inline constexpr unsigned VK_SUBTRACT = 0x6D;
inline constexpr unsigned VK_DECIMAL = 0x6E;
inline constexpr unsigned VK_DIVIDE = 0x6F;
inline constexpr unsigned VK_F1 = 0x70;
inline constexpr unsigned VK_F10 = 0x79;
inline constexpr unsigned VK_F12 = 0x7B;
inline constexpr unsigned VK_NUMLOCK = 0x90;
inline constexpr unsigned VK_SCROLL = 0x91;
inline constexpr unsigned VK_LSHIFT = 0xA0;
inline constexpr unsigned VK_RSHIFT = 0xA1;
inline constexpr unsigned VK_LCONTROL = 0xA2;
inline constexpr unsigned VK_RCONTROL = 0xA3;
inline constexpr unsigned VK_LMENU = 0xA4;
inline constexpr unsigned VK_RMENU = 0xA5;
inline constexpr unsigned VK_OEM_1 = 0xBA;       // ;:
inline constexpr unsigned VK_OEM_PLUS = 0xBB;    // =+
inline constexpr unsigned VK_OEM_COMMA = 0xBC;   // ,<
inline constexpr unsigned VK_OEM_MINUS = 0xBD;   // -_
inline constexpr unsigned VK_OEM_PERIOD = 0xBE;  // .>
inline constexpr unsigned VK_OEM_2 = 0xBF;       // /?
inline constexpr unsigned VK_OEM_3 = 0xC0;       // `~
inline constexpr unsigned VK_OEM_4 = 0xDB;       // [{
inline constexpr unsigned VK_OEM_5 = 0xDC;       // \|
inline constexpr unsigned VK_OEM_6 = 0xDD;       // ]}
inline constexpr unsigned VK_OEM_7 = 0xDE;       // '"

// Bits of a key message's lparam.
inline constexpr std::uint32_t WIN_KEY_EXTENDED = 1u << 24;
inline constexpr std::uint32_t WIN_KEY_ALT_CONTEXT = 1u << 29;
inline constexpr std::uint32_t WIN_KEY_PREVIOUS_DOWN = 1u << 30;
inline constexpr std::uint32_t WIN_KEY_RELEASED = 1u << 31;

// A physical key as the key messages describe it.
struct Win_Key {
  unsigned vk = 0;        // message code; 0 when the key symbol is not known
  unsigned vk_side = 0;   // VK_LSHIFT ... VK_RMENU for the modifiers, else == vk
  unsigned scan = 0;      // set-1 scan code (8 bits)
  bool extended = false;  // the extended-key bit
};

// [any thread] The key of an X key symbol (either case for letters; keypad
// symbols tell Num Lock on (KP_7) from off (KP_Home)). vk 0 when unknown.
Win_Key Win_Key_From_Keysym(std::uint32_t keysym);

// [any thread] The character a key symbol types on a US layout with the
// given modifiers, as a character message carries it (Ctrl+letter gives the
// control code, Escape 27, Enter 13); 0 when the key types nothing.
unsigned Win_Key_Char(std::uint32_t keysym, bool shift, bool ctrl);

// [any thread] The lparam of a key message for `key`.
std::uint32_t Win_Key_LParam(const Win_Key& key, bool released, bool previous_down, bool alt_context);
