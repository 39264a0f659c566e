// Colour conversion between red-green-blue and hue-lightness-saturation.
//
// Every component lies in 0..1; hue 0 is red, 1/3 green, 2/3 blue, and it
// wraps (hue 1 is red again). Inputs outside 0..1 are clamped (hue wrapped);
// NULL outputs are skipped.
#pragma once

// [any thread] Hue, lightness and saturation of a colour. A grey (all three
// channels equal) has saturation 0 and hue 0.
void RGB_to_HLS(float red, float green, float blue, float* hue, float* lightness,
                float* saturation);

// [any thread] The colour of a hue, lightness and saturation. Saturation 0
// gives the grey of that lightness whatever the hue.
void HLS_to_RGB(float hue, float lightness, float saturation, float* red, float* green,
                float* blue);
