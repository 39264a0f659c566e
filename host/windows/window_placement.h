// Placement of the general windows: the main window's client layout (menu
// bar, image area) and the right-hand column of the text, mode and tool
// windows, docked inside the main window's right edge or floating as three
// small-caption windows. The arithmetic is a pure function of the inputs and
// the layer's fixed metrics, so the same rectangles come out on every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/win_types.h"

// The open tools, filled by the Tools menu (index i in sorted order).
// Tool_Order: 0 closed, 1 topmost, 2, 3 ... further down. Tool_Window: index
// into Main_Tool_Panels. Host-owned.
extern std::uint16_t Tool_Nb;
extern std::uint16_t* Tool_Category;
extern std::uint16_t* Tool_Index;
extern std::int16_t* Tool_Window;
extern std::uint8_t* Tool_Available;
extern std::uint16_t* Tool_Order;

// The layer's metrics as the placement uses them.
struct Placement_Metrics {
  int fx = 0, fy = 0;  // frame + 4
  int cap = 0;         // caption height
  int b = 0;           // small caption + 2 fy: frame and caption of a floating window
  int screen_h = 0;
};
// [any thread] From Win_System_Metric.
Placement_Metrics Main_Placement_Metrics();

// One open, available tool: its order (1 topmost) and panel height.
struct Placement_Tool {
  int order = 0;
  int height = 0;
};

struct Placement_Input {
  bool floating = false;
  bool was_floating = false;  // at the previous placement
  int W = 0, T = 0, M = 0;    // tool width, text height, menu height
  Win_Rect main;              // the main window, screen coordinates
  int hm = 0;                 // the current module's panel height
  std::vector<Placement_Tool> tools;  // ascending order
  Win_Rect text, mode, tool;  // the windows now (used when already floating)
};

struct Placement_Result {
  Win_Rect text, mode, tool;
  int ht = 0;               // height of the tools that fit
  bool warn_top = false;    // the topmost tool does not fit: warn (once)
};

// [any thread] The column's rectangles. `warn_armed` is the once-only flag
// of the topmost tool's warning: re-armed when it fits, disarmed on warning.
Placement_Result Main_Column_Rects(const Placement_Input& in, const Placement_Metrics& m, bool* warn_armed);

// [gui thread] The menu bar and the image area for the main window's client
// size (*width, *height); 0 reuses the last size, which is written back.
void Main_Place_Frame(int* width, int* height);
// [gui thread] The text, mode and tool windows; 0 when there is no current
// window or it has no module, else 1.
int Main_Tool_Place();
// [gui thread] Floating only: moves the windows to their stored positions. 1.
int Main_Window_Positions();
// [gui thread] The mode window's resize: the current panel fills it.
int Main_Mode_Fit(int width, int height);
// [gui thread] Floating only: keeps the text window at least its minimum size. 1.
int Main_Text_Fit(int width, int height);
// [gui thread] Stacks the open tools' panels inside the tool window. 1; 0
// after a memory error.
int Main_Tool_Layout(int width, int height);

// [gui thread] Forgets the remembered state (tests, a new run).
void Main_Placement_Reset();
