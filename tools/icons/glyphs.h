// The tool's own two letter sets: stroked capitals for the wordmarks (drawn
// at any size, edges smoothed) and 5 × 7 pixel capitals for the 16-pixel
// badges. Only the letters the pictures use exist; others are skipped.
#pragma once

#include "tools/icons/picture.h"

namespace icons {

// Width in cap heights of `text` in stroked capitals, `tracking` (in cap
// heights) between letters, the strokes' own width not counted.
float Stroke_Text_Width(const char* text, float tracking);

// Draws `text` in stroked capitals: the first letter's left edge at x, the
// base line at `baseline`, letters `cap` pixels high, strokes `stroke`
// pixels wide.
void Paint_Stroke_Text(Picture& picture, const char* text, float x, float baseline, float cap, float stroke,
                       float tracking, Colour c);

// Draws `text` in 5 × 7 pixel capitals, top-left corner at (x, y), `gap`
// pixels between letters.
void Draw_Pixel_Text(Picture& picture, const char* text, int x, int y, int gap, Colour c);

// Width in pixels of `text` in pixel capitals.
int Pixel_Text_Width(const char* text, int gap);

}  // namespace icons
