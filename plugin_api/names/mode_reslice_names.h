// Names of the variables the reslice mode registers. Its module is not built
// yet; the GPU stages already read them and take a missing one for the module
// not loaded. A part that reads one by name takes it from here, so each name
// is spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char RESLICE_CLIP[] = "$RESLICE_CLIP";
inline constexpr char RESLICE_VOXEL_CUDA[] = "$RESLICE_VOXEL_CUDA";

}  // namespace var_names
