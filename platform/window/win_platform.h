// Starting and stopping the window layer, and its clock.
//
// The thread that calls Win_Init becomes the GUI thread: it alone runs window
// procedures. Window calls made on other threads are carried to the GUI
// thread and wait there for their answer, so the GUI thread must keep taking
// messages while workers use windows.
#pragma once

#include <cstdint>

// [any thread, once] Opens the backend: `platform` "x11" or "headless"; NULL
// or "" reads VORLAN_PLATFORM, and without it takes x11 when DISPLAY is set,
// else headless. 1 on success; 0 for an unknown name, an X server that
// cannot be opened (or has no 24-bit true-colour visual), or when already
// open.
[[nodiscard]] int Win_Init(const char* platform);

// [any thread] Why the last Win_Init failed, naming the platform or the
// display it was asked to open; "" after a success. Owned by the layer,
// valid until the next Win_Init.
const char* Win_Init_Why();

// [any thread] 1 once the connection to the display is lost (its server
// went away), else 0. From then on the layer draws nothing, every dialog
// answers as if closed at once, and a quit is posted so that every message
// loop ends: the program shuts down in order without a screen.
int Win_Display_Lost();
// [any thread] Ends the program where nobody may be asked (it was told to
// end by a signal): posts the quit `code` as Win_Post_Quit_Message does, and
// from then on every dialog answers as if closed at once, as after a lost
// display, so that nothing the shutdown meets waits for a person.
void Win_End_Unattended(int code);
// [any thread] 1 when no person can answer a dialog now: the display is
// lost, or the end is unattended (Win_End_Unattended); else 0.
int Win_Nobody_Answers();
// [any thread] How long nobody has been able to answer, in milliseconds of
// the monotonic clock (never the manual clock): since the end was made
// unattended or the display was lost, whichever came first. -1 while a
// person can answer.
long long Win_Nobody_Answers_For_Ms();
// [any thread] The display the layer opened (":1"; "" for headless).
const char* Win_Display_Name();

// [gui thread] Destroys every window, fails every call still waiting for the
// GUI thread and closes the backend. Harmless when not open.
void Win_Shutdown();

// [any thread] "x11", "headless", or "" when the layer is not open. Static text.
const char* Win_Backend_Name();

// [any thread] 1 when the calling thread is the GUI thread.
int Win_Is_Gui_Thread();

// [any thread] The layer's clock in milliseconds (message times, timers,
// double clicks): monotonic, or the manual clock while one is set.
std::uint64_t Win_Clock_Ms();

// [any thread] Replaces the clock with a manual one that starts at `ms` and
// moves only by Win_Clock_Advance (tests). Stays until Win_Shutdown.
void Win_Clock_Set_Manual(std::uint64_t ms);

// [any thread] Moves the manual clock forward and wakes a waiting GUI
// thread. 0 when no manual clock is set.
int Win_Clock_Advance(std::uint64_t ms);
