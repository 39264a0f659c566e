// Pixel formats: listing, describing, choosing and checking them against a
// window. A format is named by its number (the GLX fbconfig id, or the EGL
// config id off-screen); only formats usable for the target's kind are
// listed: window-capable fbconfigs with an X visual, or off-screen-capable
// OpenGL configs.
#pragma once

#include "platform/gl/gl_types.h"

// [gui thread] Fills up to `capacity` entries of `out` (may be NULL with
// capacity 0) with the usable formats, in increasing number, and answers
// how many there are; -1 when the display cannot be queried (Gl_Error_Text
// says why).
[[nodiscard]] int Gl_Format_List(const Gl_Target& target, Gl_Format_Info* out, int capacity);

// [gui thread] Describes the format `number`. 0 when the number names no
// usable format of the target.
[[nodiscard]] int Gl_Format_Describe(const Gl_Target& target, int number, Gl_Format_Info* out);

// The format number that names no format: what the choosers answer when
// nothing is usable.
inline constexpr int Gl_Format_None = 0;

// [gui thread] The system's choice for a request: the usable format that
// suits the target's window (same X visual) and meets the request best.
// Gl_Format_None when there is none.
[[nodiscard]] int Gl_Format_Choose(const Gl_Target& target, const Gl_Format_Request& request);

// [any thread] The choice rule on its own: the best of `count` formats for
// the request, preferring those whose visual is `visual` when it is not 0.
// 0 when none is usable (not window-capable, not OpenGL or not RGBA).
[[nodiscard]] int Gl_Format_Best(const Gl_Format_Info* formats, int count, const Gl_Format_Request& request,
                                 unsigned long visual);

// [gui thread] Whether the format can be used on the target: on X11 its
// visual must be the window's visual (a window's visual cannot change), off
// screen it must allow off-screen buffers. 1 or 0 (Gl_Error_Text says why).
[[nodiscard]] int Gl_Format_Set(const Gl_Target& target, int number);
