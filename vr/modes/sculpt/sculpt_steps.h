// The steps of the headset frame that other parts of the mode carry out:
// the controller handler, the menu and its pages, the room's panels, the
// brush, the overlays, and the bodies of the two workers. The frame loop
// calls each through this one table; a row that is still empty is skipped,
// and the rows that are empty are named once in the console, so that no
// step stands in silently for one that is missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/modes/common/mode_frame.h"

class Vorlan_Window;

namespace sculpt_steps {

struct Table {
  // Before the eyes: the controllers (the request word is the workers'),
  // then the ray against the menu and panels, and the enter of a page shown
  // anew (it may dispatch: never under the eyes' GPU lock).
  int (*touch)(Vorlan_Window* window, double display_time, mode_frame::Workers& request) = nullptr;
  int (*ray_pick)(Vorlan_Window* window, std::uint16_t* menu_flag, std::uint8_t* click, float on,
                  float* scroll) = nullptr;
  // Once per session, before the first frame buffer: the panels' layouts.
  int (*menu_layout)() = nullptr;
  int (*option_layout)() = nullptr;
  int (*undo_layout)() = nullptr;
  int (*loading_layout)() = nullptr;
  int (*processing_layout)() = nullptr;
  // In each eye, in the room's frame.
  int (*box_draw)() = nullptr;
  int (*option_draw)() = nullptr;
  int (*undo_draw)() = nullptr;
  int (*loading_draw)() = nullptr;
  int (*processing_draw)() = nullptr;
  int (*menu_draw)() = nullptr;
  int (*overlay_draw)(std::uint8_t overlay) = nullptr;
  int (*tool_draw)(int eye, double display_time) = nullptr;
  int (*ray_draw)() = nullptr;
  // When the session's GL objects go: the brush's textures.
  void (*brush_cleanup)() = nullptr;
  // The desktop configuration window (the panel's "Config" button).
  int (*config_open)() = nullptr;
  int (*config_close)() = nullptr;
  bool (*config_exists)() = nullptr;
  // The workers: the edit thread and the refresh thread.
  mode_frame::Workers::Body edit_thread = nullptr;
  mode_frame::Workers::Body refresh_thread = nullptr;
};

// [any thread] The mode's table (rows are filled where the steps are built).
const Table& Steps();

// [any thread] The names of the rows still empty, in table order.
std::vector<std::string> Empty_Rows();

// [gui thread] Writes the empty rows once per process (nothing when none).
void Report_Empty_Once();

}  // namespace sculpt_steps
