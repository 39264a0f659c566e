// Drawing of the GPU data: the surface of the current group with its
// colour codes and the eight mask surfaces, the voxel list, the centring of
// window 0's view on the volume, and the copy of the surface into a mesh.
//
// The drawers expand the device lists into GL buffers with kernels (on the
// CPU device the buffers are mapped GL storage) only when stages raised the
// refresh bits of $CUDA_FLAG, and draw with client arrays. Buffers belong to
// the GL context that draws them (see draw_buffers.h).
#pragma once

#include <cstdint>

class Vorlan_3D;
class Vorlan_Window;
struct Movie_Objs;

// [drawing thread, GL context current] The draw function of the GPU
// geometry object (draw slot 0 of $CUDA_GEOM): flat shading, the object's
// lock and matrix around Cuda_Geom_Draw with its class B as the show
// value. The word and the two ints are not read. Returns 1.
int Class_Geom_Draw_Cuda(Vorlan_3D* object, std::uint64_t word, Vorlan_Window* window, int a, int b);

// [drawing thread, GL context current; takes the GPU lock, which may
// already be held] Refreshes the buffers the stages marked, then draws the
// main surface (bit 8 of $CUDA_DISPLAY) and the masks shown (bits 0 to 7).
// A show value of 0 does nothing. Returns 1.
int Cuda_Geom_Draw(Vorlan_Window* window, std::uint16_t show);

// [drawing thread, GL context current, GPU lock held] The refreshes
// Cuda_Geom_Draw runs; each returns 1.
int Cuda_Geom_Create_Vertex();
int Cuda_Geom_Create_Normal();
int Cuda_Geom_Create_Color();
int Cuda_Mask_Create_Vertex(int mask);
int Cuda_Mask_Create_Normal(int mask);

// [dispatching thread] Centres `window` (window 0 when NULL) on the middle
// of the Car volume and sets its view extent to the volume's diagonal.
void Cuda_Geom_Center(Vorlan_Window* window = nullptr);

// [gui thread; takes the GPU lock and waits while a stage rewrites the
// lists] Copies the surface into `mesh` (a zeroed record the caller frees
// with Movie_Free): nodes at (p + 0.5) × inc + org of the work volume, or,
// with $GEOM_FLAG_CENTER, in Car voxels about the middle of the Car volume.
// 1 on success or when there is no surface; 0 after a memory error, a
// failed copy or a wait that timed out (reported).
int Cuda_Geom_2_MOVIE(Movie_Objs* mesh);

// [drawing thread, GL context current; GPU lock held by the caller, taken
// again] Refreshes the voxel buffers when marked and draws the voxels as
// points or, with $VOXEL_SIZE 0, as the three faces towards the viewer.
// 1 when it drew or there was nothing to draw; 0 when a buffer has never
// been made (nothing is drawn).
int Cuda_Volume_Draw(Vorlan_Window* window);
int Cuda_Volume_Create_Vertex();
int Cuda_Volume_Create_Normal();
int Cuda_Volume_Create_Color();

// The hue entries 10 to 127 of the colour-code table for a selection
// colour word: hues (30 k mod 255) / 255 for k = 1, 2, ..., lightness 0.5,
// saturation 1, as red << 16 | green << 8 | blue, each skipped when its
// summed byte distance to `select` is 100 or less. Exposed for tests.
void Cuda_Geom_Hue_Fill(std::uint32_t select, std::uint32_t table[128]);
