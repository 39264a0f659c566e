// Opaque window handle shared by every layer.
//
// The window layer defines `struct Os_Window`; everything below it (utilcore's
// `hwnd`, the owner argument of `Error_Fct`) only passes the pointer along.
#pragma once

struct Os_Window;
using Win_Handle = Os_Window*;
