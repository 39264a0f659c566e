// The ray-cast preview: one ray per picture pixel through the work volume
// of the update pipeline, as seen from a 3D window, giving a finished 32-bit
// picture in host memory. The surface picture stops each ray at the first
// threshold crossing inside labelled cells (or in the middle of a forced
// voxel) and shades it with the scene's lights in the GPU geometry's colour;
// the volume picture composites every grey voxel front to back with an
// opacity ramp `transparency` wide around the threshold. A ray that misses
// the work box shows the 3D background's gradient.
//
// Inputs: the work volume ($CUDA_WRK_*), $THRESHOLD_VALUE, the geometry's
// colour ($CUDA_GEOM), $BACKGROUND_CORNER and the lights ($LIGHT_*). Either
// tool may be missing: the background is then black and the scene lit by a
// white ambient light.
#pragma once

#include <cstdint>

class Vorlan_Window;

// [gui thread; takes the GPU lock, so the work volume cannot be freed or
// rebuilt by a dispatch or a worker thread while the rays read it] Renders
// `width` × `height` pixels (blue in the low byte, first row at the top)
// into `out`. 1 when the picture is there; 0 when nothing was rendered (no
// work volume, a zero size, or the light array could not be made) and out
// is unchanged. A device failure ends the program through the fatal path.
int Cuda_Ray_Surface(Vorlan_Window* window, int width, int height, std::uint32_t* out);
int Cuda_Ray_Volume(Vorlan_Window* window, int width, int height, std::uint32_t* out, float transparency);
