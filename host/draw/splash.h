// The splash of empty image windows: a white square with a black frame,
// centred in the window, with the title image at the top, the logo at the
// bottom and between them a red "WARNING:", the research-use notice and a
// yellow box naming the help key. Drawn with OpenGL into the window's
// current context; texts are measured with the widget kit's fonts.
//
// Threads: [gui thread] only, inside a draw pass (context current).
#pragma once

struct Canvas_Font;
class Vorlan_Window;

inline constexpr int Splash_Font_Nb = 11;

// [gui thread, pass open] Draws the splash; 1 when drawn, 0 when
// $WINDOW_MAX is 0 or missing, $DEFAULT_ICON_PATH has no value or an image
// file cannot be read (reported at level 2).
int Main_Add_Splash(Vorlan_Window* window);

// [gui thread] Makes every missing font of the table (sizes 6 to 48).
void Main_Splash_Fonts(Vorlan_Window* window, Canvas_Font** fonts);

// [gui thread, pass open] Frame, warning, notice and help-key box in the
// square of side s (origin at its lower left corner). Always 1.
int Main_Splash_Text(Vorlan_Window* window, int s);

// [gui thread, shutdown] Frees the images, the texture-name tables and the
// fonts; the next splash reads the files again.
void Main_Splash_Free();
