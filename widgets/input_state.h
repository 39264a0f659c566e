// The state of the mouse buttons and of the Shift, Ctrl and Alt keys, and
// the button mask the window procedures keep.
#pragma once

// [any thread] 1 when `vk` is 1 (left), 2 (right) or 4 (middle) and that
// button is down at this moment; 0 otherwise.
int getbutton(int vk);

// [gui thread] 0x80 when the modifier named by `code` was down as of the
// message being handled, else 0: Shift for 0x10, 0xA0, 0xA1, 0x40; Ctrl for
// 0x11, 0xA2, 0xA3, 0x20; Alt for 0x12, 0xA4, 0xA5. 0 for any other code.
int getkey(int code);

// [gui thread] Sets the mask bit of button n (1: 0x1, 2: 0x4, 3: 0x2);
// other n do nothing.
void BUTTON_PRESS(int n);
// [gui thread] Clears the mask bit of button n as BUTTON_PRESS sets it.
void BUTTON_RELEASE(int n);
// [gui thread] Replaces the button mask.
void STATE_MASK(int mask);
// [any thread] The button mask as the three calls above left it.
int Button_State_Mask();
