// The view maths of the enlarged histogram: full ranges, the plotted ranges
// of the zoomed or full view, and the three ways of zooming (a dragged
// rectangle, the wheel at the cursor, a touch gesture). Pure functions on a
// Histo_View so the window only draws.
//
// Positions are window pixels with y up; scales are grey values and counts
// per pixel of the data box.
#pragma once

struct Histo_Box {
  int x = 0, y = 0, w = 0, h = 0;
};

struct Histo_Range {
  double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
};

struct Histo_View {
  int zoomed = 0;
  double x_scale = 1.0, y_scale = 1.0;
  double x_origin = 0.0, y_origin = 0.0;
  // The unzoomed view, kept by every unzoomed plot.
  double full_x_scale = 1.0, full_y_scale = 1.0;
  Histo_Range full;
};

// [any thread] The full ranges of a histogram of n bins of `width` from
// `min` whose highest count is `max`: x from min to the last bin's edge
// widened by 5 % on each side, y from 0 to max widened by 10 % on each side.
Histo_Range Histo_Full_Range(float min, float width, int n, double max);

// [any thread] The ranges to plot in the data box: unzoomed, `full` itself,
// with the view's scales, full view and origins taken from it; zoomed, `full`
// narrowed to the origins and the data box at the view's scales. A data box
// without width or height counts as one pixel.
Histo_Range Histo_View_Ranges(Histo_View* view, const Histo_Box& data, const Histo_Range& full);

// [any thread] Zoom to the dragged rectangle from (ax, ay) to (bx, by).
// 1 zoomed; 0 (view unchanged) when it spans 9 pixels or less in x or y.
int Histo_Zoom_Rect(Histo_View* view, const Histo_Box& data, int ax, int ay, int bx, int by);

// [any thread] The wheel: each step forward widens both scales by 10 %,
// each step back narrows them, keeping the value under (x, y) in place;
// never wider than the full view. The factor never falls below that of 9
// steps back (0.1), so a burst of wheel steps can never give a scale of 0
// or below. 1.
int Histo_Zoom_Wheel(Histo_View* view, const Histo_Box& data, int steps, int x, int y);

// [any thread] A touch gesture: pan by (dx, dy) pixels and divide the scales
// by (sx, sy). 0 (ignored) when sx or sy lies outside 0.09 to 1.1; else 1.
int Histo_Zoom_Touch(Histo_View* view, const Histo_Box& data, double dx, double dy, double sx, double sy);
