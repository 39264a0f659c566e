// Collects the pixels of lines and outlines so that each is painted once:
// with XOR a pixel reached twice (a wide pen, a shared vertex) would
// otherwise flip back. Private to the canvas layer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/canvas/canvas_internal.h"

namespace canvas_detail {

class Stroke {
 public:
  Stroke(Canvas& canvas, const Canvas_Pen& pen);

  // The device pixel (x, y) under the pen (a square for a wide pen).
  void Add(long long x, long long y);
  // A device line from (x0, y0) to (x1, y1), end pixel excluded.
  void Add_Line(long long x0, long long y0, long long x1, long long y1);
  // Paints what was collected (XOR needs it; Copy paints at once).
  void Finish();

 private:
  Canvas& c_;
  std::uint32_t pixel_;
  Canvas_Mix mix_;
  int width_;
  int lead_;  // pixels the square starts left of and above its pixel
  std::vector<std::uint64_t> pending_;
};

// 1 when the pen's width is acceptable, else 0 with the error set.
int Check_Pen(const Canvas_Pen& pen);

}  // namespace canvas_detail
