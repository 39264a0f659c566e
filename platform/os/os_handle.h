// Opaque window handle shared by every layer.
//
// The window layer defines `struct Os_Window`; everything below it (utilcore's
// `hwnd`, the owner argument of `Error_Fct`) only passes the pointer along.
#pragma once

struct Os_Window;
using Win_Handle = Os_Window*;

// What the readers, codecs and DICOM library take first: not a window they
// draw in but the owner of the messages they report through Error_Fct (the
// window a message box belongs to; NULL for the main window).
using Message_Owner = Win_Handle;
