// The steps of the volume mode's headset frame that other parts of the mode
// carry out: the in-headset menu and its pointer, the clip plane, the
// measuring table, the camera, the desktop configuration tabs of its own
// pages, and the bodies of the two workers. The frame loop, the pointer and
// the configuration window call each through this one table; a row still
// empty is skipped, and the empty rows are named once in the console, so
// that no step stands in silently for one that is missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/modes/common/mode_frame.h"

class Vorlan_Window;
struct Edit_Config_Page;

namespace volume_steps {

struct Table {
  // Menu frame, page table and pointer.
  int (*menu_build)(Vorlan_Window* window) = nullptr;  // first frame of a session
  int (*menu_draw)() = nullptr;                        // each eye, a page open
  int (*pointer)(Vorlan_Window* window, std::uint16_t* menu_flag, std::uint8_t* click, float held,
                 float* scroll) = nullptr;             // once a frame
  int (*pointer_draw)() = nullptr;                     // each eye
  // Clip plane gizmo (each eye, clipping on).
  int (*clip_draw)() = nullptr;
  // Measuring table: drawing (each eye, and in the camera's pictures), the
  // pointer's scene candidate (ray parameter or 2^39) and its action.
  int (*measure_draw)(Vorlan_Window* window) = nullptr;
  float (*measure_pick)(float trigger) = nullptr;
  int (*measure_action)(Vorlan_Window* window, std::uint8_t buttons, float trigger, float stick) = nullptr;
  // Camera: the live preview before the eyes, and whether it is in the hand.
  int (*camera_preview)(Vorlan_Window* window) = nullptr;
  bool (*camera_held)() = nullptr;
  // The desktop configuration window's own tabs of this mode.
  const Edit_Config_Page& (*config_volume_tab)() = nullptr;
  const Edit_Config_Page& (*config_camera_tab)() = nullptr;
  // The workers: the edit thread and the refresh thread.
  mode_frame::Workers::Body edit_thread = nullptr;
  mode_frame::Workers::Body refresh_thread = nullptr;
  // The clip planes taken into work-volume voxels before a refresh while
  // the clip rejection is on (the refresh worker).
  void (*clip_to_voxels)() = nullptr;
};

// [any thread] The mode's table (rows are filled where the steps are built).
const Table& Steps();

// [any thread] The names of the rows still empty, in table order.
std::vector<std::string> Empty_Rows();

// [gui thread] Writes the empty rows once per process (nothing when none).
void Report_Empty_Once();

}  // namespace volume_steps
