// OpenGL drawing passes: every pass of the program (host, modes, tools and
// the core) opens with OpenGL_Context_On on a window and closes with
// OpenGL_Context_Off. Between the two the window's context is current, the
// fixed-function switches earlier passes may have left on are off, and the
// stencil is off, writing a mark, or masking by it.
//
// Each window gets one context (platform/gl) at its first pass, made with
// the pixel format OpenGL_PixelFormat_RGB chose once for the run. A slot
// belongs to the window object: it is freed with its context when the
// window is destroyed, so a later window that happens to get the same
// handle value never inherits a stale context.
//
// Threads: the pass state is process-wide and unlocked; passes run on one
// thread at a time (the GUI thread in the program).
#pragma once

#include <cstdint>

#include "platform/os/os_handle.h"

struct Gl_Context;

// Number of window and context slots.
inline constexpr int OGL_CONTEXT_SLOTS = 512;

// Flags of OpenGL_Context_On.
enum : std::uint8_t {
  OGL_PASS_BACK_BUFFER = 0x04,    // draw into the back buffer and swap at the end
  OGL_PASS_STENCIL_WRITE = 0x08,  // every pixel drawn marks the stencil with 255
  OGL_PASS_STENCIL_MASK = 0x10,   // draw only where the stencil is 0
};

// Bits of $OPENGL_STATE (what the chosen pixel format offers).
enum : std::uint32_t {
  OGL_STATE_DOUBLE_BUFFER = 0x01,
  OGL_STATE_LAYER_SWAP = 0x02,  // no layer planes here: read, never set
  OGL_STATE_ALPHA = 0x08,
  OGL_STATE_STENCIL = 0x10,
  OGL_STATE_STENCIL_8 = 0x20,
  OGL_STATE_STEREO = 0x40,
};

// Bit of $OPENGL_FLAG asking for a single-buffered format.
inline constexpr std::uint32_t OGL_FLAG_SINGLE_BUFFER = 0x2;

// Window and context of each slot; a slot is free while its window is NULL.
// [gui thread] The host deletes every non-NULL context of both tables
// (Gl_Context_Destroy) at shutdown and nulls the entries; nothing in the
// core fills the overlay tables.
extern Win_Handle Old_RGBA_Wnd[OGL_CONTEXT_SLOTS];
extern Gl_Context* Old_RGBA_Ctx[OGL_CONTEXT_SLOTS];
extern Win_Handle Old_Overlay_Wnd[OGL_CONTEXT_SLOTS];
extern Gl_Context* Old_Overlay_Ctx[OGL_CONTEXT_SLOTS];
// The context last made current through OpenGL_Context_On (the host nulls
// it when it releases the context itself), and the one found or made for
// the window being switched to.
extern Gl_Context* Flag_Context;
extern Gl_Context* Temp_Context;

// [drawing thread] Reads glGetError until it answers 0; while tracing, each
// error gives the three level-11 lines "file:%s line:%d", "OpenGL Error %d in
// %s" and the code's text. Drawing goes on.
void Ogl_Errors(const char* unit, int line, const char* step);
#define OGL_ERRORS(unit, step) Ogl_Errors((unit), __LINE__, (step))

// [drawing thread] A number that names the current context for as long as
// the process runs and is never given to another one, so per-window
// textures, display lists and buffers made in a context that is gone are
// never taken for live ones. 0 without a current context.
std::uint64_t Ogl_Context_Key();

// [drawing thread] Opens a pass on `window` (flags above; other bits are
// ignored, 1 is a plain front-buffer pass). A second call before
// OpenGL_Context_Off only changes the stencil mode. 1, or 0 when the
// context cannot be made current or the extension library fails to load
// (reported); the caller then skips its drawing.
int OpenGL_Context_On(Win_Handle window, std::uint8_t flags);

// [drawing thread] Closes the pass: stencil off, swap or flush, finish. The
// context stays current. Both arguments are ignored; always 1.
int OpenGL_Context_Off(Win_Handle window, std::uint8_t flags);

// [drawing thread, pass open] From now on every pixel drawn gets the stencil
// value `reference` (clamped to what the stencil holds). Nothing without
// stencil bits in the format.
void OpenGL_Stencil_On(int reference);

// [drawing thread, pass open] From now on pixels are drawn only where the
// stencil value is 0; the stencil is kept. Nothing without stencil bits.
void OpenGL_Stencil_Off();

// [gui thread] Chooses (once per run) and checks the pixel format for the
// window, honouring a number in $OPENGL_CONTEXT, and writes the number in
// use back into $OPENGL_CONTEXT. 1 when the format can be used on the
// window, else 0 (reported in a box). The host stops the program when its
// main window's call fails.
int OpenGL_PixelFormat_RGB(Win_Handle window);
