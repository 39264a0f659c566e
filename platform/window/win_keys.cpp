// Key symbols to virtual-key codes. The scan codes are those of set 1, which
// the key messages carry; modifier and navigation keys of the separate block
// have the extended bit, their keypad twins do not.
#include "platform/window/win_keys.h"

namespace {

// Turns X key symbols into virtual-key codes and scan codes, works out the character a symbol
// types, and packs a key into a message's lparam. The functions share the constant tables below
// and keep no state between calls. Win_Key_From_Keysym handles letters, the digit row and F1 to
// F12 by arithmetic and looks up the rest in kTable; the Win_Key it fills is what Win_Key_LParam
// packs. Win_Key_Char works from the symbol and modifiers alone, so support for a new symbol that
// types something has to be considered in both places.
struct Entry {
  std::uint32_t keysym;
  unsigned vk;
  unsigned vk_side;
  unsigned scan;
  bool extended;
};

// Searched from the top, and the first match wins, so a second row for the same symbol would have
// no effect. Several symbols may name one key: ';' and ':' both give VK_OEM_1 with scan code 0x27.
// Letters, digit-row characters and F1 to F12 are answered before the search, so rows for them
// would not be reached.
constexpr Entry kTable[] = {
    {0xff08, VK_BACK, VK_BACK, 0x0E, false},
    {0xff09, VK_TAB, VK_TAB, 0x0F, false},
    {0xfe20, VK_TAB, VK_TAB, 0x0F, false},  // ISO_Left_Tab (Shift+Tab)
    {0xff0d, VK_RETURN, VK_RETURN, 0x1C, false},
    {0xff13, VK_PAUSE, VK_PAUSE, 0x45, false},
    {0xff14, VK_SCROLL, VK_SCROLL, 0x46, false},
    {0xff1b, VK_ESCAPE, VK_ESCAPE, 0x01, false},
    {0x0020, VK_SPACE, VK_SPACE, 0x39, false},
    // The navigation block.
    {0xff50, VK_HOME, VK_HOME, 0x47, true},
    {0xff51, VK_LEFT, VK_LEFT, 0x4B, true},
    {0xff52, VK_UP, VK_UP, 0x48, true},
    {0xff53, VK_RIGHT, VK_RIGHT, 0x4D, true},
    {0xff54, VK_DOWN, VK_DOWN, 0x50, true},
    {0xff55, VK_PRIOR, VK_PRIOR, 0x49, true},
    {0xff56, VK_NEXT, VK_NEXT, 0x51, true},
    {0xff57, VK_END, VK_END, 0x4F, true},
    {0xff61, VK_SNAPSHOT, VK_SNAPSHOT, 0x37, true},
    {0xff63, VK_INSERT, VK_INSERT, 0x52, true},
    {0xffff, VK_DELETE, VK_DELETE, 0x53, true},
    {0xff67, VK_APPS, VK_APPS, 0x5D, true},
    {0xff7f, VK_NUMLOCK, VK_NUMLOCK, 0x45, true},
    // Keypad with Num Lock on.
    {0xffb0, 0x60, 0x60, 0x52, false},
    {0xffb1, 0x61, 0x61, 0x4F, false},
    {0xffb2, 0x62, 0x62, 0x50, false},
    {0xffb3, 0x63, 0x63, 0x51, false},
    {0xffb4, 0x64, 0x64, 0x4B, false},
    {0xffb5, 0x65, 0x65, 0x4C, false},
    {0xffb6, 0x66, 0x66, 0x4D, false},
    {0xffb7, 0x67, 0x67, 0x47, false},
    {0xffb8, 0x68, 0x68, 0x48, false},
    {0xffb9, 0x69, 0x69, 0x49, false},
    {0xffae, VK_DECIMAL, VK_DECIMAL, 0x53, false},
    // Keypad with Num Lock off: the navigation codes without the extended bit.
    {0xff95, VK_HOME, VK_HOME, 0x47, false},
    {0xff96, VK_LEFT, VK_LEFT, 0x4B, false},
    {0xff97, VK_UP, VK_UP, 0x48, false},
    {0xff98, VK_RIGHT, VK_RIGHT, 0x4D, false},
    {0xff99, VK_DOWN, VK_DOWN, 0x50, false},
    {0xff9a, VK_PRIOR, VK_PRIOR, 0x49, false},
    {0xff9b, VK_NEXT, VK_NEXT, 0x51, false},
    {0xff9c, VK_END, VK_END, 0x4F, false},
    {0xff9d, VK_CLEAR, VK_CLEAR, 0x4C, false},
    {0xff9e, VK_INSERT, VK_INSERT, 0x52, false},
    {0xff9f, VK_DELETE, VK_DELETE, 0x53, false},
    // Keypad operators.
    {0xffaa, VK_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {0xffab, VK_ADD, VK_ADD, 0x4E, false},
    {0xffac, VK_SEPARATOR, VK_SEPARATOR, 0x53, false},
    {0xffad, VK_SUBTRACT, VK_SUBTRACT, 0x4A, false},
    {0xffaf, VK_DIVIDE, VK_DIVIDE, 0x35, true},
    {0xff8d, VK_RETURN, VK_RETURN, 0x1C, true},
    // Modifiers.
    {0xffe1, VK_SHIFT, VK_LSHIFT, 0x2A, false},
    {0xffe2, VK_SHIFT, VK_RSHIFT, 0x36, false},
    {0xffe3, VK_CONTROL, VK_LCONTROL, 0x1D, false},
    {0xffe4, VK_CONTROL, VK_RCONTROL, 0x1D, true},
    {0xffe9, VK_MENU, VK_LMENU, 0x38, false},
    {0xffe7, VK_MENU, VK_LMENU, 0x38, false},  // Meta_L
    {0xffea, VK_MENU, VK_RMENU, 0x38, true},
    {0xfe03, VK_MENU, VK_RMENU, 0x38, true},  // ISO_Level3_Shift (AltGr)
    {0xffe5, VK_CAPITAL, VK_CAPITAL, 0x3A, false},
    {0xffeb, VK_LWIN, VK_LWIN, 0x5B, true},
    {0xffec, VK_RWIN, VK_RWIN, 0x5C, true},
    // Punctuation of a US layout, unshifted and shifted.
    {';', VK_OEM_1, VK_OEM_1, 0x27, false},
    {':', VK_OEM_1, VK_OEM_1, 0x27, false},
    {'=', VK_OEM_PLUS, VK_OEM_PLUS, 0x0D, false},
    {'+', VK_OEM_PLUS, VK_OEM_PLUS, 0x0D, false},
    {',', VK_OEM_COMMA, VK_OEM_COMMA, 0x33, false},
    {'<', VK_OEM_COMMA, VK_OEM_COMMA, 0x33, false},
    {'-', VK_OEM_MINUS, VK_OEM_MINUS, 0x0C, false},
    {'_', VK_OEM_MINUS, VK_OEM_MINUS, 0x0C, false},
    {'.', VK_OEM_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {'>', VK_OEM_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {'/', VK_OEM_2, VK_OEM_2, 0x35, false},
    {'?', VK_OEM_2, VK_OEM_2, 0x35, false},
    {'`', VK_OEM_3, VK_OEM_3, 0x29, false},
    {'~', VK_OEM_3, VK_OEM_3, 0x29, false},
    {'[', VK_OEM_4, VK_OEM_4, 0x1A, false},
    {'{', VK_OEM_4, VK_OEM_4, 0x1A, false},
    {'\\', VK_OEM_5, VK_OEM_5, 0x2B, false},
    {'|', VK_OEM_5, VK_OEM_5, 0x2B, false},
    {']', VK_OEM_6, VK_OEM_6, 0x1B, false},
    {'}', VK_OEM_6, VK_OEM_6, 0x1B, false},
    {'\'', VK_OEM_7, VK_OEM_7, 0x28, false},
    {'"', VK_OEM_7, VK_OEM_7, 0x28, false},
};

// Scan codes of the letters a-z and of the digit row 0-9.
constexpr unsigned char kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Indexed by the digit's value, not by its place on the keyboard: 0 comes first with 0x0B, then 1
// to 9 run from 0x02 to 0x0A.
constexpr unsigned char kDigitScan[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
// The shifted characters of the digit row, "0" first.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";
// Unshifted and shifted punctuation of a US layout.
constexpr char kPunctPlain[] = ";=,-./`[\\]'";
// Pairs with kPunctPlain by index, so both need the same length and order: index 3 holds '-' there
// and '_' here. Win_Key_Char looks for the end in kPunctPlain only, and a shorter string here
// would be read past its end.
constexpr char kPunctShift[] = ":+<_>?~{|}\"";

}  // namespace

Win_Key Win_Key_From_Keysym(std::uint32_t keysym) {
  Win_Key key;
  // Folds case first, so 'a' (0x61) and 'A' (0x41) both give vk 0x41 and scan code 0x1E.
  if (keysym >= 'a' && keysym <= 'z') keysym -= 'a' - 'A';
  if (keysym >= 'A' && keysym <= 'Z') {
    key.vk = key.vk_side = keysym;
    key.scan = kLetterScan[keysym - 'A'];
    return key;
  }
  for (unsigned d = 0; d < 10; ++d) {
    // Matches the digit or its shifted character, as both sit on one key: '1' and '!' give vk 0x31
    // and scan code 0x02. Keypad digits have symbols of their own and fall through to kTable,
    // which gives them codes from 0x60 up.
    if (keysym == '0' + d || keysym == static_cast<unsigned char>(kShiftedDigits[d])) {
      key.vk = key.vk_side = '0' + d;
      key.scan = kDigitScan[d];
      return key;
    }
  }
  if (keysym >= 0xffbe && keysym <= 0xffc9) {  // F1..F12
    unsigned n = keysym - 0xffbe;
    key.vk = key.vk_side = VK_F1 + n;
    // Scan codes run on from F1 to F10 (0x3B to 0x44), then jump to 0x57 for F11. Symbol 0xffc8
    // gives n = 10, hence vk 0x7A and scan code 0x57.
    key.scan = n < 10 ? 0x3B + n : 0x57 + (n - 10);
    return key;
  }
  for (const Entry& e : kTable) {
    if (e.keysym == keysym) {
      key.vk = e.vk;
      key.vk_side = e.vk_side;
      key.scan = e.scan;
      key.extended = e.extended;
      return key;
    }
  }
  return key;
}

// Brings the symbol back to its key before applying the modifiers, so for letters, digits and
// paired punctuation `shift` decides and not the form of the symbol: 'A' without shift types 'a'.
unsigned Win_Key_Char(std::uint32_t keysym, bool shift, bool ctrl) {
  if (keysym >= 'A' && keysym <= 'Z') keysym += 'a' - 'A';
  if (keysym >= 'a' && keysym <= 'z') {
    // Ctrl is tested before Shift, so Ctrl+C and Ctrl+Shift+C both give 3 (0x63 - 0x61 + 1).
    if (ctrl) return keysym - 'a' + 1;
    return shift ? keysym - ('a' - 'A') : keysym;
  }
  if (keysym >= '0' && keysym <= '9') {
    if (ctrl) return 0;
    return shift ? static_cast<unsigned char>(kShiftedDigits[keysym - '0']) : keysym;
  }
  for (unsigned i = 0; kPunctPlain[i] != '\0'; ++i) {
    // Either symbol of a pair finds the key, then `shift` picks the character: ':' without shift
    // gives ';'.
    if (keysym == static_cast<unsigned char>(kPunctPlain[i]) || keysym == static_cast<unsigned char>(kPunctShift[i])) {
      if (ctrl) return 0;
      return static_cast<unsigned char>(shift ? kPunctShift[i] : kPunctPlain[i]);
    }
  }
  // Only the space and the shifted digit-row symbols get this far, since the branches above took
  // the other printable ASCII. They are returned as they came, whatever `shift` says: '!' stays
  // '!'.
  if (keysym >= 0x20 && keysym < 0x7f) return ctrl ? 0 : keysym;  // shifted symbols given as such
  // Latin-1 key symbols have the same numbers as their characters, so no table is needed.
  if (keysym >= 0xa0 && keysym <= 0xff) return ctrl ? 0 : keysym;  // Latin-1
  // Ctrl and Shift have no effect on keypad digits: 0xffb5 gives '5' even with Ctrl held.
  if (keysym >= 0xffb0 && keysym <= 0xffb9) return '0' + (keysym - 0xffb0);
  // Modifiers are ignored here too, so Ctrl+Backspace still gives 0x08. Arrows, function keys and
  // the modifiers themselves end in the default and type nothing.
  switch (keysym) {
    case 0xff08: return 0x08;
    case 0xff09: case 0xfe20: return 0x09;
    case 0xff0d: case 0xff8d: return 0x0D;
    case 0xff1b: return 0x1B;
    case 0xffaa: return '*';
    case 0xffab: return '+';
    case 0xffad: return '-';
    case 0xffae: return '.';
    case 0xffaf: return '/';
    default: return 0;
  }
}

std::uint32_t Win_Key_LParam(const Win_Key& key, bool released, bool previous_down, bool alt_context) {
  // The repeat count is fixed at 1. The mask keeps the scan code within bits 16 to 23, so that a
  // larger value cannot spill into the extended bit. Releasing right Ctrl (scan code 0x1D,
  // extended, previously down) gives 0xC11D0001.
  std::uint32_t v = 1u | ((key.scan & 0xFFu) << 16);
  if (key.extended) v |= WIN_KEY_EXTENDED;
  if (alt_context) v |= WIN_KEY_ALT_CONTEXT;
  if (previous_down) v |= WIN_KEY_PREVIOUS_DOWN;
  if (released) v |= WIN_KEY_RELEASED;
  return v;
}
