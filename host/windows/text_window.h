// The text window: the program's console (every line the log sink shows)
// with an input line whose typed lines run as script lines, and the progress
// strip window across its top.
#pragma once

#include "platform/window/win_types.h"
#include "widgets/texts.h"

// The console, host-owned for the life of the program. [gui thread]
extern Texts Main_Text_Console;

// Values of the console's look.
// Both scroll bars and the input line's room; long lines wrap, so that a
// message is read whole in a narrow text window.
inline constexpr std::uint32_t Main_Text_Style = 0x38200000u | Texts_Wrap;
inline constexpr int Main_Progress_Height_Default = 14;
inline constexpr int Main_Text_Font_Scale_Default = 11;

// [gui thread] The procedures of the "TEXT" and "PROG" classes.
Win_Result WndProc_Text(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam);
Win_Result WndProc_Progress(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam);

// [gui thread] Rebuilds the console for a client size (0: the last one) and
// moves the progress strip to the top. A NULL window only remembers the size.
void Main_Text_Layout(Win_Handle window, int width, int height);
// [gui thread] Draws the console and shows the input line again, keeping what
// is typed in it (a closed line opens empty).
void Main_Text_Paint();
// [gui thread] One key for the input line (only while the pointer is over
// the console); a completed non-empty line runs as a typed script line.
void Main_Text_Key(int key);
// [gui thread] A key that reached the menu bar or a drop-down: taken (1)
// while the input line is shown as the one typing goes to, that is while
// the pointer was last seen over the console and no other window took the
// focus since (the menu bar and its drop-downs take it without showing
// anything typed); else 0.
int Main_Text_Key_From_Menu(int key);
// [gui thread] A key message that reached another of the host's windows
// (an image window, a panel, the main window, the menu bar or a drop-down),
// typed with the pointer at `at` on the screen: when the text window was
// the topmost of the program's windows there, drop-downs of the menu bar
// looked through, it is the text window's, handled as its own keys are (a
// key-up does nothing there), and the answer is 1; else 0. The keyboard
// follows the pointer's moves, and none reaches the console when a
// drop-down left open lies over it or when it comes under a pointer that
// stays put. The text window's own keys are typed at their `at` the same
// way.
int Main_Text_Key_Typed_Over(unsigned message, Win_WParam wparam, Win_LParam lparam, Win_Point at);
// [gui thread] Start (non-zero flags) or end a drag at (x, y), y up.
void Main_Text_Button(int flags, int x, int y);
// [gui thread] Hover and drag-scrolling.
void Main_Text_Motion(int flags, int x, int y);
// [gui thread] Repaints the console unhovered.
void Main_Text_Deselect();

// [gui thread] A line written to the console, or written over its last
// line; the window is repainted at the next paint (paints coalesce).
void Main_Text_Write(const char* text);
void Main_Text_Over(const char* text);
// [gui thread] Scrolls by -clicks lines.
void Main_Text_Scroll(int clicks);

// [gui thread] The wheel accumulator, for tests.
int Main_Text_Wheel_Rest();
// [gui thread] Forgets the remembered size, drag and wheel state (tests).
void Main_Text_Reset();
