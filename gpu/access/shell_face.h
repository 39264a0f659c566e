// The surface face table: which triangles the marching-cubes surface puts in
// a cube of each of the 256 cases. Written out by
// tools/shell_face/gen_shell_face.py (the table's properties and how its
// ambiguous faces are settled are told there).
//
// Entry of case k: bits 15-12 of word 0 the triangle count n (0 to 5);
// triangle t < 4 in bits 11-0 of word t, first vertex in bits 11-8, second
// in 7-4, third in 3-0; a fifth triangle's vertices in bits 15-12 of words
// 1, 2 and 3. A vertex is an edge code: bits 3-2 the axis (1 x, 2 y, 3 z),
// bit 0 and bit 1 the offsets along the other two axes in order.
#pragma once

#include <cstdint>

inline constexpr int Shell_Face_Cases = 256;

// The table in host memory.
extern const std::uint16_t Shell_Face_Table[Shell_Face_Cases][4];

// Edge code of vertex v (0..2) of triangle t (0..4) of an entry.
constexpr unsigned Shell_Face_Vertex(const std::uint16_t* entry, unsigned t, unsigned v) {
  return t < 4 ? (entry[t] >> (8 - 4 * v)) & 0xFu : (entry[v + 1] >> 12) & 0xFu;
}

// [thread holding the GPU lock] The device copy, uploaded on first use and
// kept until Shell_Face_Device_Free; device failures take the fatal path
// ("cudaMalloc[Cuda_Shell_Face]", "cudaMemcpy[Cuda_Shell_Face]").
const std::uint16_t* Shell_Face_Device();
// [thread holding the GPU lock] Frees the device copy ("cudaFree[Cuda_Shell_Face]").
void Shell_Face_Device_Free();
