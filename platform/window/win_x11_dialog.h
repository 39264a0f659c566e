// The X11 backend's own modal dialog: a caption, lines of text, an optional
// line to type a path into, and a row of buttons, drawn with the server's
// core font. Not a public header.
#pragma once

#include <X11/Xlib.h>

#include "platform/window/win_dialogs.h"

struct Win_X11_Dialog;

// [gui thread] Shows a message box and runs a modal loop until it is
// answered; `slot` receives the open dialog so the backend can route its
// events. Answers IDOK, IDCANCEL, IDYES or IDNO.
int Win_X11_Run_Box(Display* d, Window owner, const char* text, const char* caption, unsigned flags,
                    Win_X11_Dialog** slot);

// [gui thread] A file or folder dialog: the user types or edits the path
// (several paths separated by ';' when the request allows more than one).
Win_File_Answer Win_X11_Run_File_Dialog(Display* d, Window owner, const Win_File_Request& request,
                                        Win_X11_Dialog** slot);

// [gui thread] Handles `e` when it belongs to the dialog: 1, else 0.
bool Win_X11_Dialog_Event(Win_X11_Dialog* dialog, XEvent& e);
