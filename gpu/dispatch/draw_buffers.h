// Private to gpu_dispatch: what the surface and the voxel drawers share.
//
// GL buffers that device code rewrites (grown in whole steps, never shrunk,
// registered write-discard), and the drawers' state kept per GL context:
// the program's contexts share no objects, so a buffer name made in one
// window's context means nothing in another's. Each context that draws the
// GPU data gets a slot with its own buffers and its own pending refresh
// bits.
//
// Refresh bits: stages raise 0x100, 0x200, 0x400 (lists rewritten) and
// 0x2000 (mask lists) in $CUDA_FLAG. The first drawer that runs with
// CUDA_FLAG_LISTS_BUSY clear moves them into the pending words of every
// drawer of every slot and clears them in $CUDA_FLAG, so editing threads
// that wait on those bits see the change taken, and each drawer of each
// context still refreshes its own buffers once at its next draw (a single
// set of bits consumed by whichever drawer ran first left the others stale).
//
// Threads: everything here runs on a drawing thread with its GL context
// current and the GPU lock held.
#pragma once

// GLEW first: the device's GL interop header brings in <GL/gl.h> under nvcc.
#include <GL/glew.h>

#include <cstdint>

#include "platform/device/device_gl.h"
#include "platform/device/device_runtime.h"

class Vorlan_Window;

// Refresh bits of $CUDA_FLAG the drawers consume.
inline constexpr std::uint32_t DRAW_REFRESH_LISTS = 0x700;
inline constexpr std::uint32_t DRAW_REFRESH_ALL = 0x2700;

// Vertices a buffer grows by, at least.
inline constexpr std::uint64_t DRAW_CAPACITY_STEP = 32768;

// per × B × ceil(n / B), rounded up to a multiple of 32768 (B 0 reads as 64).
std::uint64_t Draw_Capacity(std::uint64_t n, unsigned per, unsigned block);
// Threads per block of the drawers' kernels: Cuda_Thread_Block, 64 when 0.
int Draw_Threads();

struct Draw_Buffer {
  const char* label = "";                    // in messages: cuda_vbo_vertex ...
  unsigned name = 0;                         // GL buffer name; 0 before the first refresh
  cudaGraphicsResource* resource = nullptr;  // registered on `name`
  std::uint64_t capacity = 0;                // vertices
  bool created = false;
};

// [GPU lock held, context current] Makes `b` hold at least `vertices`
// vertices of `bytes` each: a new buffer, or one too small, gets the new
// size with no data (dynamic draw) and is registered again; it never
// shrinks. `grow_text` (with %d from and %d to), when not NULL, is written at
// level 11 on each growth. Device refusals take the fatal path under
// `module`. False, with nothing changed, when the size cannot be addressed.
bool Draw_Buffer_Fit(Draw_Buffer& b, std::uint64_t vertices, unsigned bytes, const char* grow_text,
                     const char* module);

// Fills a mapped buffer: answers the launch's error; `wait` names the
// kernel waited for ("Array_Vertex"), NULL when nothing was launched.
using Draw_Fill_Fct = cudaError_t (*)(void* context, void* device);
// [GPU lock held, context current] Maps `b`, hands its device pointer to
// `fill`, waits for the device and unmaps. Every refusal takes the fatal
// path under `module` with "call[label]" (or "cudaDeviceSynchronize[wait]").
// At trace level 2 and above the whole is timed and traced at level 12
// under `timed` (the refresh function's name).
void Draw_Buffer_Fill(Draw_Buffer& b, Draw_Fill_Fct fill, void* context, const char* wait, const char* module,
                      const char* timed);

// [GPU lock held] Unregisters `b` and forgets its name (the GL name is
// deleted only when `delete_name` and its context is current).
void Draw_Buffer_Release(Draw_Buffer& b, bool delete_name);

// The surface drawer's state in one context.
struct Draw_Surface_State {
  Draw_Buffer vertex, normal, color;
  Draw_Buffer mask_vertex[8], mask_normal[8];
  std::uint32_t pending = DRAW_REFRESH_ALL;
  std::uint32_t count = 0;         // main triangles as of the last refresh
  std::uint32_t mask_count[8] = {};
  float org[3] = {0, 0, 0}, inc[3] = {1, 1, 1};
};

// The voxel drawer's state in one context.
struct Draw_Volume_State {
  Draw_Buffer vertex, normal, color;
  std::uint32_t pending = DRAW_REFRESH_LISTS;
  std::uint32_t count = 0;          // voxels as of the last refresh
  std::uint8_t mode = 4;            // $VOXEL_SIZE as of the last refresh (0 face mode)
  bool sampled = false;             // a refresh has sampled count and mode
  std::uint32_t flag = 0;           // $CUDA_FLAG as of the last refresh
  float org[3] = {0, 0, 0}, inc[3] = {1, 1, 1};
};

struct Draw_Slot {
  std::uint64_t key = 0;  // Ogl_Context_Key of its context; 0 free
  std::uint64_t used = 0;
  Draw_Surface_State surface;
  Draw_Volume_State volume;
};

// [GPU lock held, context current] The slot of the current context, made
// (all refresh bits pending) on its first use; the least recently used
// slot is given up when all are taken. NULL without a current context.
Draw_Slot* Draw_Slot_Current();

// [GPU lock held] Moves the refresh bits of `*flag` into every slot's
// pending words (both drawers) and clears them in `*flag`. Does nothing
// while CUDA_FLAG_LISTS_BUSY is set; answers whether the lists may be read.
bool Draw_Refresh_Take(std::uint32_t* flag);

// [gui thread, shutdown or tests; GPU lock free] Releases every slot's
// registrations and deletes the buffers of the current context's slot.
void Draw_Slots_Release();

// A colour word's red, green and blue bytes as floats in 0..1, alpha 1.
void Draw_Colour_Floats(std::uint32_t word, float out[4]);

// [drawing thread, context current] Multiplies the model-view matrix by
// the placement of work-voxel positions in `window`'s view: the pending
// rotation of $ROTATE_FLT_MATRIX about the view centre, then org and inc
// of the work volume, then half a voxel when `half_voxel`.
void Draw_Placement(Vorlan_Window* window, const float org[3], const float inc[3], bool half_voxel);
