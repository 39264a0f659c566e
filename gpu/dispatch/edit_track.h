// The voxel under the mouse in a 3D window, for the slice tracking: one ray
// from the window's view through the work volume to the first solid voxel.
#pragma once

class Vorlan_Window;

// [gui thread; takes the GPU lock: the work volume is read on the device]
// The ray through window point (mouse_x, mouse_y) (pixels, y from the
// bottom). 1 with hit[] the voxel of the GPU volume (the work voxel mapped
// through the region of interest's minimum and the sampling, so the slice
// frames of the GPU volume show it); 0 when the ray misses the work box or
// meets no solid voxel, or there is no work volume. A device failure ends
// the program through the fatal path.
int Cuda_Cursor_Voxel(Vorlan_Window* window, float mouse_x, float mouse_y, int hit[3]);
