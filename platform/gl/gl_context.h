// OpenGL rendering contexts, one per window, never sharing display lists
// or textures with another.
//
// On X11 a context draws into the window itself through GLX; without a
// display it draws into an off-screen buffer (EGL, Mesa's surfaceless
// platform) of the window's size, single-buffered, which tests read back
// with glReadPixels. Both give a compatibility-profile context, so the
// fixed-function drawing of the program works unchanged.
//
// A context is current on at most one thread at a time; the layer refuses
// to make it current on a second thread.
#pragma once

#include "platform/gl/gl_types.h"

// [gui thread] Makes a context on the target with the pixel format `number`
// (Gl_Format_Set must accept it). NULL on failure (Gl_Error_Text says why).
// Freed by Gl_Context_Destroy, which must come before the X display is
// closed (a window destroyed first only makes the context's calls fail).
[[nodiscard]] Gl_Context* Gl_Context_Create(const Gl_Target& target, int number);

// [gui thread] Frees a context, releasing it first when it is current on this
// thread. 0 (nothing freed) for an unknown context or one current on
// another thread. NULL is ignored (answers 1).
int Gl_Context_Destroy(Gl_Context* context);

// [any thread] Makes the context current on this thread, releasing the one
// that was. 0 when it is current on another thread, unknown, or the system
// refuses (the window is gone, for instance).
[[nodiscard]] int Gl_Context_Make_Current(Gl_Context* context);

// [any thread] Releases this thread's current context (none: no effect).
void Gl_Context_Release();

// [any thread] The context current on this thread through the layer, or NULL.
Gl_Context* Gl_Context_Current();

// [any thread] Shows the back buffer of a double-buffered context (the
// context must be current on this thread); for a single-buffered one it only
// flushes. 0 when the context is not current here or the swap fails.
int Gl_Context_Swap(Gl_Context* context);

// [gui thread] Follows a new client size: off screen the buffer is made
// anew at this size (its pixels are lost, as on a resized window); on X11
// nothing is needed (the window's size rules). Sizes below 1 count as 1.
// 0 for an unknown context or a size the system cannot give.
int Gl_Context_Resize(Gl_Context* context, int width, int height);

// [any thread] The drawable's size in pixels. 0 for an unknown context.
int Gl_Context_Size(Gl_Context* context, int* width, int* height);

// [any thread] The pixel format number the context was made with (0 for an
// unknown context), and its description.
int Gl_Context_Format(Gl_Context* context, Gl_Format_Info* out);

// [any thread] "glx" or "egl-surfaceless" (static text), "" for an unknown context.
const char* Gl_Context_Backend(Gl_Context* context);

// [gui thread] Closes the off-screen display once no off-screen context is
// left (at program end). Harmless to call more than once.
void Gl_Shutdown();
