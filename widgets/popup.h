// Pop-up message and query: a modal dialog with a coloured background, a
// scrolling text area and a row of up to ten buttons, drawn entirely with
// the kit's own widgets. It answers the index of the pressed button.
//
// Pop-ups are shown on the GUI thread. One asked from a worker thread is
// carried there and the worker waits for the answer; workers take turns, so
// two threads asking at once see their pop-ups one after the other. A
// pop-up asked on the GUI thread while another is on screen (from a handler
// that runs inside its modal loop) opens on top of it. Every call has state
// of its own, so pop-ups never share their texts or widgets.
#pragma once

#include "platform/window/win_types.h"

// The most buttons a pop-up shows; further choices are left out with a warning.
inline constexpr int PopUp_Choices_Max = 10;

// [any thread] Shows `text` under `caption` in a dialog titled `title`
// (its first 50 characters) with one button per choice (a NULL-terminated
// list; NULL gives "No", "Yes"), a client area of width × height pixels
// (0 or less: 300 × 150), modal to the window active at the call. Answers
// the index of the pressed button, or -1 when the dialog was closed
// otherwise, could not be made, or the window layer is not running or
// nobody can answer (Win_Nobody_Answers: it is then not shown). The
// background is yellow for a title beginning "warni", red for "error"
// (any case), else grey. No text is kept after the call.
int PopUp_Querry(const char* title, const char* caption, const char* text, const char* const* choices, short width,
                 short height);

// [any thread] PopUp_Querry with the single choice "OK".
int PopUp_Message(const char* title, const char* caption, const char* text, short width, short height);

// [gui thread] The pop-up on top (the innermost one shown), NULL when none:
// for tests and for callers that must know whether a pop-up is up.
Win_Handle PopUp_Window();
