// Private to gpu_dispatch: what the surface cleanup modules share (the
// search, the colouring and the deletion).
#pragma once

#include <cstdint>

// What the last search numbered: the triangle count it ran on and the
// capacities of the two buffers it keeps (`$CUDA_CLEANUP_SRF_POLY`,
// `$CUDA_CLEANUP_SRF_WORK`). The colouring and the deletion refuse to read
// buffers that no longer fit the surface or the work volume.
struct Cleanup_Kept {
  std::uint32_t polys = 0;
  std::uint64_t poly_capacity = 0;
  std::uint64_t wrk_capacity = 0;
};

// [thread holding the GPU lock]
Cleanup_Kept& Cleanup_State();

// [thread holding the GPU lock] A device copy of the selection
// (`$CUDA_CLEANUP_SEL_LIST`, `$CUDA_CLEANUP_SEL_NB` entries) with its length
// in `*count` (0 when the list is missing); the caller frees it with
// Stage_Free and the label "cudaFree[cuda_selection_id]".
std::uint32_t* Cleanup_Selection(std::uint32_t* count);

// [thread holding no GPU lock] The colouring of the surface's triangles from
// the selection, under the GPU lock named `step`: selected surfaces get
// code 128, the others 10 + number mod 118, or 0 when `plain`. `numbered`
// false when there are no surface numbers (`$CUDA_CLEANUP_SRF_POLY` NULL);
// numbers made for another surface are refused with a warning.
struct Cleanup_Colour_Result {
  bool numbered = false;
  bool surface = false;  // there was a surface to colour
  float ms = 0.0f;
};
Cleanup_Colour_Result Cleanup_Colour(const char* step, bool plain);
