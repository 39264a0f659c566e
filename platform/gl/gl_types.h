// Plain types of the OpenGL context layer: what a context is made on, what a
// pixel format offers and what a caller asks of one.
//
// A context is drawn on a target: an X11 window (GLX), or, without an X
// display, an off-screen buffer of the window's size (EGL on Mesa's
// surfaceless platform). Native handles travel as opaque values so that no
// caller needs an X, GLX or EGL header.
#pragma once

struct Gl_Context;

// Where a context draws.
struct Gl_Target {
  void* x11_display = nullptr;    // the X connection (Display*); NULL: off-screen (headless)
  unsigned long x11_window = 0;   // the X window; 0 with a display: formats of the default screen only
  int width = 1;                  // off-screen: the window's client size in pixels
  int height = 1;
};

// What one pixel format offers. Its `number` is the name callers store and
// show: the GLX fbconfig id, or the EGL config id off-screen.
struct Gl_Format_Info {
  int number = 0;
  int draw_to_window = 0;  // usable for this kind of target (X window, or off-screen buffer)
  int opengl = 0;          // renders with OpenGL
  int rgba = 0;            // integer RGBA pixels (no colour index, no floating point)
  int double_buffer = 0;
  int stereo = 0;
  int color_bits = 0;  // red + green + blue + alpha, as the pixel holds them
  int red_bits = 0, green_bits = 0, blue_bits = 0, alpha_bits = 0;
  int red_shift = 0, green_shift = 0, blue_shift = 0, alpha_shift = 0;
  int accum_bits = 0;
  int depth_bits = 0;
  int stencil_bits = 0;
  int samples = 0;         // multisampling; 0 for none
  int caveat = 0;          // 1 for a slow or non-conformant format
  int overlay = 0;         // overlay and underlay planes (always 0 here)
  unsigned long visual = 0;  // X visual id (GLX), 0 off-screen
};

// What a caller asks for. Formats below the request are taken only when
// nothing better exists; the numbers given are minimums, not exact values.
struct Gl_Format_Request {
  int double_buffer = 1;
  int color_bits = 24;   // red + green + blue
  int alpha_bits = 8;
  int depth_bits = 24;
  int stencil_bits = 8;
};
