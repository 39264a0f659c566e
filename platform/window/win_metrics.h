// System metrics: fixed numbers, the same on every machine, so that the
// placement arithmetic of the general windows gives the same rectangles
// whatever the display or window manager. The screen size is the nominal
// screen of the layer (the size `make run` gives its Xvfb), not the real one.
#pragma once

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_DIGITIZER = 94;

// The values.
inline constexpr int WIN_SCREEN_WIDTH = 1280;
inline constexpr int WIN_SCREEN_HEIGHT = 1024;
inline constexpr int WIN_CAPTION_HEIGHT = 22;
inline constexpr int WIN_SMALL_CAPTION_HEIGHT = 16;
inline constexpr int WIN_BORDER = 1;
inline constexpr int WIN_FIXED_FRAME = 3;
inline constexpr int WIN_SIZING_FRAME = 4;
inline constexpr int WIN_EDGE = 2;
inline constexpr int WIN_CURSOR_SIZE = 32;
inline constexpr int WIN_DOUBLE_CLICK_BOX = 4;      // pixels, the whole box
inline constexpr unsigned WIN_DOUBLE_CLICK_MS = 500;
// No pen or touch digitizer: bit 0x80 (ready) is never set.
inline constexpr int WIN_DIGITIZER = 0;
// What the pointer services report where there is no pen or touch input.
inline constexpr const char* WIN_NO_PEN_TOUCH_TEXT = "System does not support pen or touch.";

// [any thread] The metric of that index; 0 for indices the layer does not know.
int Win_System_Metric(int index);
