// Drawing primitives and clipping, in logical units with y up.
//
// Each call needs the calling thread's bracket to be open on the canvas
// (canvas_bracket.h); otherwise it fails with 0 and draws nothing.
//
// Edge rules (device pixel (x, h−1−y) for logical (x, y)):
// - a filled rectangle with the corners (x0, y0) and (x1, y1) covers the
//   pixels x0 ≤ x < x1 and y0 < y ≤ y1 (the corners may come in any order);
//   the clip rectangle follows the same rule;
// - a line covers its start pixel and not its end pixel; a polyline is its
//   segments one after the other, so its last point is not drawn;
// - a filled polygon covers the pixels whose centres lie inside it (even-odd
//   rule), with vertex (x, y) standing for the top-left corner of its pixel:
//   the rectangle as a polygon covers what the filled rectangle covers; its
//   outline, when a pen is given, is the closed polyline through every
//   vertex;
// - an ellipse fills the pixels of its bounding rectangle (the rectangle
//   rule) whose centres lie inside it; its outline is the filled pixels with
//   a neighbour outside.
// Everything is cut to the clip rectangle and the canvas. A zero-length line
// or an empty rectangle draws nothing and succeeds.
#pragma once

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_types.h"

// [bracket's thread] Clips further drawing to the rectangle with the corners
// (x, y) and (x + w, y + h) (cut to the canvas). Negative w or h flip it.
[[nodiscard]] int Canvas_Clip_Set(Canvas* canvas, int x, int y, int w, int h);
// [bracket's thread] Narrows the clip to its overlap with that rectangle.
[[nodiscard]] int Canvas_Clip_Intersect(Canvas* canvas, int x, int y, int w, int h);
// [bracket's thread] Clips to the whole canvas again.
int Canvas_Clip_Reset(Canvas* canvas);

// [bracket's thread] Sets one pixel (subject to clipping).
int Canvas_Pixel(Canvas* canvas, int x, int y, const Canvas_Pen& pen);

// [bracket's thread] A line from (x0, y0) to (x1, y1), end pixel excluded.
int Canvas_Line(Canvas* canvas, int x0, int y0, int x1, int y1, const Canvas_Pen& pen);

// [bracket's thread] Lines through `count` points (count ≥ 0; fewer than two
// draw nothing). With Xor every pixel is flipped once per call, even where
// segments of a wide pen overlap. 0 for a NULL point list with count > 0.
int Canvas_Polyline(Canvas* canvas, const Canvas_Point* points, int count, const Canvas_Pen& pen);

// [bracket's thread] Fills the rectangle with the corners (x0, y0), (x1, y1).
int Canvas_Fill_Rect(Canvas* canvas, int x0, int y0, int x1, int y1, const Canvas_Brush& brush);

// [bracket's thread] A polygon of `count` vertices (at most 65,536): filled
// with `brush` when it is not NULL, then outlined with `pen` when that is not
// NULL.
int Canvas_Polygon(Canvas* canvas, const Canvas_Point* points, int count, const Canvas_Pen* pen,
                   const Canvas_Brush* brush);

// [bracket's thread] The ellipse inside the bounding rectangle with the
// corners (x0, y0), (x1, y1): filled with `brush` and outlined (one pixel
// wide) with `pen`, either of which may be NULL.
int Canvas_Ellipse(Canvas* canvas, int x0, int y0, int x1, int y1, const Canvas_Pen* pen,
                   const Canvas_Brush* brush);

// [bracket's thread] Copies part of a 32-bit bitmap (alpha ignored) into
// the canvas without scaling. The destination is `w` × `h` pixels whose
// top-left pixel is logical (x, y); rows go down from there. (src_x, src_y)
// is the lower-left corner of the copied part in the bitmap, counted from
// the bitmap's bottom-left pixel with y up, as for device-independent
// bitmaps: destination row r (0 at the top) shows bitmap row
// src_y + h − 1 − r counted from the bottom. Only bitmap rows start_scan to
// start_scan + scan_lines − 1 (counted from the bottom) are drawn; parts
// outside the bitmap are left as they are. 0 for negative sizes or scan
// values, or a bitmap whose `count` is below width × height.
int Canvas_Blit(Canvas* canvas, int x, int y, int w, int h, const Canvas_Bitmap& bitmap, int src_x,
                int src_y, int start_scan, int scan_lines);
