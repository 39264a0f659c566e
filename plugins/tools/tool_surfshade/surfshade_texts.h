// Every text the 3D shading tool writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace surfshade_texts {

inline constexpr char Name[] = "3D Shading";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Title[] = "------- 3D Shading Control -------";

inline constexpr char Trace_Init[] = "Tool 3D Shading: Init";
// The exit line has always carried the light tool's words; logs are compared by it.
inline constexpr char Trace_Exit[] = "Tool Light: Exit";
inline constexpr char Trace_Update[] = "Tool 3D Shading: Ctrl_Update(flag:%016llx)";
inline constexpr char Trace_Click[] = "Tool 3D Shading: Ctrl_Click(up_down:%04X pos:%dx%d)";
inline constexpr char Trace_Motion[] = "Tool 3D Shading: Ctrl_Motion(flag:%04X pos:%dx%d)";
inline constexpr char Walk_Name[] = "Tool 3D Shading: Shading_Adjust_List_Geom";
inline constexpr char Gpu_Lock_Name[] = "Menu_Light_Hit";

// The shading list, in the order of a geometry's display mode (0 to 3).
inline constexpr const char* Modes[] = {"Off", "Line", "Flat", "Smooth"};

inline constexpr char Help_Topic[] = "tool_surfshade";
inline constexpr char Help_List[] = "list";
inline constexpr char Help_Shading[] = "shading";
inline constexpr char Help_Color[] = "color";

}  // namespace surfshade_texts
