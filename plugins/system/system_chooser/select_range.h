// The grey-level range of the frames shown in the current window, as the
// histogram and the grey-level tools want it: widened for display when the
// frames span fewer than 255 levels, and, for wider spans, the display range
// the colour scheme's black and white points move to.
#pragma once

namespace select_range {

// The frames gathered so far.
struct Grey_Span {
  float low = 10000000.0f;
  float high = -10000000.0f;
  float display_low = 10000000.0f;
  float display_high = -10000000.0f;
  unsigned count = 0;

  // [any thread] One frame's grey and display minimum and maximum.
  void Add(float grey_min, float grey_max, float display_min, float display_max);
};

// What a span gives.
struct Grey_Range {
  float min = 0.0f;
  float max = 256.0f;
  bool scheme = false;      // move the colour scheme's black and white points
  float black = 0.0f;       // to these
  float white = 0.0f;
};

// [any thread] No frame: 0 .. 256. A span under 255 levels: 0 .. 255 when
// it lies inside 0 .. 255, else widened by half its width on each side.
// Otherwise the span itself, and the scheme moves to the display range when
// that range is not empty.
Grey_Range Range_Of(const Grey_Span& span);

}  // namespace select_range
