// Fonts for canvas text, made with FreeType from the Liberation fonts.
//
// A font is chosen by face, size in points at 96 pixels per inch, weight and
// slant. The size gives the em height in pixels, truncated: 12 pt → 16 px,
// 10 pt → 13 px. Faces are matched without regard to case: "Arial",
// "Helvetica" and "Liberation Sans" give Liberation Sans (metric-compatible
// with the face the system was drawn with); "Times New Roman", "Times" and
// "Liberation Serif" give Liberation Serif; "Courier New", "Courier" and
// "Liberation Mono" give Liberation Mono. Any other face fails. Weights of
// 600 and more take the bold face, the rest the regular one.
//
// The stock system font stands for "no font made": Liberation Sans Bold at
// 16 pixels. Glyphs are rendered without anti-aliasing, so every pixel is
// either ink or not and pixel tests stay exact.
//
// A font never changes once made: any thread may use it at the same time.
#pragma once

struct Canvas_Font;

// Measures of a font in pixels, as text layout needs them.
struct Canvas_Font_Metrics {
  int height = 0;            // character cell height: ascent + descent
  int ascent = 0;            // cell top to baseline
  int descent = 0;           // baseline to cell bottom
  int internal_leading = 0;  // height − em
  int em = 0;                // the em height asked for
  int average_width = 0;     // average character width
  int max_width = 0;         // widest advance of the characters 0 to 255
  int weight = 0;            // 400 or 700
  int italic = 0;            // 1 for the italic face
};

// [any thread] Pixels of a size in points at 96 pixels per inch, truncated.
int Canvas_Points_To_Pixels(int points);

// [any thread] A font of the face (NULL: "Arial") at `points` (1 to 720),
// weight (0: regular; 1 to 1000) and italic flag. NULL for an unknown face, a
// size or weight out of range, a font file that cannot be read, or a memory
// failure (Canvas_Error_Text says which). Freed by Canvas_Font_Destroy.
[[nodiscard]] Canvas_Font* Canvas_Font_Create(const char* face, int points, int weight, int italic);

// [any thread] Frees a font. NULL and the stock font are ignored.
void Canvas_Font_Destroy(Canvas_Font* font);

// [any thread] The stock system font; made on first use, never freed. NULL
// only when its font file cannot be read.
const Canvas_Font* Canvas_Font_Stock();

// [any thread] The font's measures (NULL: the stock font). 0 when there is
// no font.
[[nodiscard]] int Canvas_Font_Get_Metrics(const Canvas_Font* font, Canvas_Font_Metrics* out);
