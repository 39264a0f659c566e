// Private to gpu_dispatch: what the voxel list stage shares with the voxel
// colour and light map stages, which it calls at the end of a non-empty
// rebuild.
#pragma once

#include <cstdint>

// [thread holding the GPU lock] The opacity byte of every work voxel
// (Volume_Wrk_Int), owned by the voxel list stage; NULL before its first run.
const std::uint8_t* Cuda_Volume_Opacity();
// [thread holding the GPU lock] 1 when cut-face voxels are painted with
// their grey levels (Volume_Cut_Grey).
int Cuda_Volume_Cut_Grey();
