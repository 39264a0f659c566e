// Marching squares over a label plane: for each label the boundary nodes of
// its regions on a sampling grid (step sx, sy), refined back onto the
// boundary pixels when the grid is coarser than the pixels, and (flag 8) the
// closed loops through them. The frame-level service (contours.h) keeps the
// results in the frame's contour buffer; this part knows no frame.
#pragma once

#include <cstdint>
#include <vector>

// Flag bits of a computation.
inline constexpr unsigned CONTOUR_GREATER = 0x1;  // corners with a label >= the traced one are inside
inline constexpr unsigned CONTOUR_LESS = 0x2;     // corners with a label <= the traced one are inside
inline constexpr unsigned CONTOUR_BORDER = 0x4;   // the grid reaches one step beyond every edge
inline constexpr unsigned CONTOUR_EXACT = 0x8;    // only the traced label is inside; loops are built
inline constexpr unsigned CONTOUR_FIRST_GROUP = 0x10;  // Fct_Contour_Compute: only the first selected group

// The label at (x, y): 0 to 255 inside the plane, -1 outside.
using Contour_Label_Fct = int (*)(void* context, int x, int y);

struct Contour_Input {
  int width = 0, height = 0;  // pixels
  int step_x = 1, step_y = 1;  // 1 or more
  unsigned flags = 0;          // low four bits
  int label_nb = 0;            // labels 0 to label_nb - 1 (at most 256)
  Contour_Label_Fct label = nullptr;
  void* context = nullptr;
  // Labels to rebuild (label_nb entries, non-zero: rebuild); NULL: all.
  // Label 0, the background, is never traced.
  const std::uint8_t* rebuild = nullptr;
};

struct Contour_Point {
  float x, y;  // pixel column and row of a boundary node
};

struct Contour_Label {
  bool rebuilt = false;
  std::vector<Contour_Point> points;
  std::vector<std::vector<std::uint32_t>> loops;  // point indices, closing back to the first
};

enum class Contour_Status {
  Done,
  No_Memory,   // a work table could not be allocated (reported by the caller)
  Open_Loop,   // a loop could not be closed
  Bad_Input,
};

// [any thread] Traces the labels; `out` gets label_nb entries. Tables are
// sized from the grid actually walked (border included); a grid too large
// for memory answers No_Memory.
[[nodiscard]] Contour_Status Contour_Trace(const Contour_Input& in, std::vector<Contour_Label>& out);
