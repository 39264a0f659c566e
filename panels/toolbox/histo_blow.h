// The enlarged histogram window, "Histogram Graph": one per process, made
// by a histogram panel's "Blow" and showing that panel's histogram large,
// with plotlib's axes, the TAG bands, the fitted peaks, a cursor line, zoom
// by a dragged rectangle and by the wheel (histo_zoom.h), "Reset Zoom" and
// "Export" (the table file through a save dialog).
//
// The window's state lives here, shared by every panel; the three selects
// keep their values for the life of the process.
//
// Threads: the GUI thread (the window procedure and the panels' calls).
#pragma once

#include "panels/toolbox/histo_zoom.h"
#include "platform/window/win_types.h"

class Tool_Histo;

inline constexpr char HISTO_BLOW_CLASS[] = "Histogram";
inline constexpr char HISTO_BLOW_TITLE[] = "Histogram Graph";
inline constexpr int HISTO_BLOW_WIDTH = 800;
inline constexpr int HISTO_BLOW_HEIGHT = 400;

// Messages the panels post: replot, and move the cursor line.
inline constexpr unsigned HISTO_BLOW_REPLOT = 0x0400;      // WM_USER
inline constexpr unsigned HISTO_BLOW_CURSOR = 0x0400 + 1;  // WM_USER + 1

// [gui thread] Registers the window class once per window layer.
void Histo_Blow_Register();
// [gui thread] Shows the open window again (raised, top-most), whichever
// panel it shows; else creates it for `panel` with the zoom off. The
// window, NULL when it could not be made.
Win_Handle Histo_Blow_Open(Tool_Histo* panel);
// [gui thread] The window, NULL while none is open.
Win_Handle Histo_Blow_Window();
// [gui thread] The panel it shows, NULL while none is open.
Tool_Histo* Histo_Blow_Panel();
// [gui thread] Closes the window when it is open.
void Histo_Blow_Close();
// [gui thread] Posts a message to the open window; nothing while none is.
void Histo_Blow_Post(unsigned message);

// For tests and the owner: the view (zoom state), the data box of the last
// plot and the ranges it plotted.
const Histo_View& Histo_Blow_View();
Histo_Box Histo_Blow_Data_Box();
Histo_Range Histo_Blow_Ranges();
// The three selects' values: peaks (0 off, 1 composite, 2 individual),
// TAG bands and cursor (0 off, 1 on).
void Histo_Blow_Selects(int* peaks, int* tags, int* cursor);
