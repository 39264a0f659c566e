// The in-headset menu of the volume mode and its controller ray: the table
// of its six pages, the ray's targets beyond the common panels (the clip
// plane, the measuring-table scene), and the frame's steps that run them
// (volume_steps.h names them).
//
// Threads: the frame loop's thread, the mode's GL context current.
#pragma once

#include <cstdint>

#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_ray.h"

class Vorlan_Window;

namespace volume_menu {

inline constexpr int Pages = 6;
// A ray parameter below this puts the ray on a panel or object.
inline constexpr float On_Object_Below = 100.0f;

// [any thread] The page table, in tab order "VR", "Volume", "Light",
// "Clip", "Measure", "Camera".
const VR_Page_Table& Table();
// [any thread] The ray's panels and the mode's scene targets.
const VR_Ray_Panels& Panels();

// [drawing thread] The steps of the frame.
int Menu_Build(Vorlan_Window* window);
int Menu_Draw();
int Pointer(Vorlan_Window* window, std::uint16_t* menu_flag, std::uint8_t* click, float held, float* scroll);
int Pointer_Draw();
int Clip_Draw();

}  // namespace volume_menu
