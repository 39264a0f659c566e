// Names of the variables the cleanup mode registers. Its module is not built
// yet; the GPU stages already read them and take a missing one for the module
// not loaded. A part that reads one by name takes it from here, so each name
// is spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char CUDA_CLEANUP_SEL_LIST[] = "$CUDA_CLEANUP_SEL_LIST";
inline constexpr char CUDA_CLEANUP_SEL_MODE[] = "$CUDA_CLEANUP_SEL_MODE";
inline constexpr char CUDA_CLEANUP_SEL_NB[] = "$CUDA_CLEANUP_SEL_NB";
inline constexpr char CUDA_CLEANUP_SRF_NB[] = "$CUDA_CLEANUP_SRF_NB";
inline constexpr char CUDA_CLEANUP_SRF_POLY[] = "$CUDA_CLEANUP_SRF_POLY";
inline constexpr char CUDA_CLEANUP_SRF_WORK[] = "$CUDA_CLEANUP_SRF_WORK";

}  // namespace var_names
