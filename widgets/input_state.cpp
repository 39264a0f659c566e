/*
 * Reports whether a mouse button or modifier key is down by asking the window layer at each call,
 * and separately keeps a button mask that only BUTTON_PRESS, BUTTON_RELEASE and STATE_MASK change.
 * Neither feeds the other, so getbutton and Button_State_Mask may disagree.
 */
#include "widgets/input_state.h"

#include <atomic>

#include "platform/window/win_input.h"
#include "platform/window/win_keys.h"

namespace {

std::atomic<unsigned> g_button_mask{0};

unsigned Button_Bit(int n) {
  switch (n) {
    case 1: return 0x1;
    case 2: return 0x4;
    case 3: return 0x2;
    default: return 0;
  }
}

}  // namespace

int getbutton(int vk) {
  if (vk != static_cast<int>(VK_LBUTTON) && vk != static_cast<int>(VK_RBUTTON) &&
      vk != static_cast<int>(VK_MBUTTON)) {
    return 0;
  }
  return Win_Key_Down_Now(static_cast<unsigned>(vk)) ? 1 : 0;
}

int getkey(int code) {
  unsigned vk = 0;
  switch (code) {
    case 0x10: case 0xA0: case 0xA1: case 0x40: vk = VK_SHIFT; break;
    case 0x11: case 0xA2: case 0xA3: case 0x20: vk = VK_CONTROL; break;
    case 0x12: case 0xA4: case 0xA5: vk = VK_MENU; break;
    default: return 0;
  }
  // The toggle bit means nothing for these keys; only "down" is reported.
  return Win_Key_State(vk) & 0xFE;
}

void BUTTON_PRESS(int n) { g_button_mask.fetch_or(Button_Bit(n)); }

// For an unknown n the bit is 0, and its complement leaves the mask whole.
void BUTTON_RELEASE(int n) { g_button_mask.fetch_and(~Button_Bit(n)); }

void STATE_MASK(int mask) { g_button_mask.store(static_cast<unsigned>(mask)); }

int Button_State_Mask() { return static_cast<int>(g_button_mask.load()); }
