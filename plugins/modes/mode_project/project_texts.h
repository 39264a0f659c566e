// Every text the projection mode writes, in one place: identity, traces,
// the names its mutex holds go by, the undo commands, the panel and the
// "Sculpt:" heading.
#pragma once

#include "support/utilcore/messages.h"

namespace project::texts {

inline constexpr char Name[] = "Projection";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode Geom, 120";
inline constexpr char Word[] = "Sculpt";
inline constexpr char Title[] = "------- Projection -------";
inline constexpr char Help_Topic[] = "mode_projection";

inline constexpr char Trace_Enter[] = " " STYLE_BOLD "--- Entering Projection Mode ---" STYLE_NORMAL;
inline constexpr char Trace_Open[] = "Mode Projection Ctrl_Open(%08x)";
inline constexpr char Trace_Close[] = "Mode Projection Ctrl_Close()";
inline constexpr char Trace_Update[] = "Mode Projection Ctrl_Update(flag:%016llx)";
inline constexpr char Trace_Ctrl_Click[] = "Mode Projection Ctrl_Click()";
inline constexpr char Trace_Ctrl_Scroll[] = "Mode Projection Ctrl_Scroll(val=%d)";
inline constexpr char Trace_Ctrl_Key[] = "Mode Projection Ctrl_Key(key:%04X)";
inline constexpr char Trace_Click[] = "Mode Projection Ima_Click( window:%08X up_down:%08X, %dx%d )";
inline constexpr char Trace_Help[] = "Mode Cuda Projection: Ima_Help(key:%04X pos:%dx%d)";
inline constexpr char Trace_Draw[] = "Mode Cuda Projection: Draw(flag:%llx)";
inline constexpr char Trace_Parse[] = "Mode Cuda Projection: Script_Parse(nb_arg=%d)";
inline constexpr char Draw_Unit[] = "projection_draw";
inline constexpr char Draw_Step[] = "Mode Cuda Projection: Draw";

// Callers' names in the mutex's messages.
inline constexpr char Region_Click[] = "Projection: Ima_Click_3D";
inline constexpr char Region_Motion[] = "Projection: Ima_Motion_3D";

inline constexpr char Undo_Stroke[] = "Projection: " STYLE_BLUE "(%s)";
inline constexpr char Undo_Clear[] = "Delete projections: " STYLE_BLUE "(%s)";

inline constexpr char Clear[] = "Clear all Projections";
inline constexpr char Size[] = "Brush Size";
inline constexpr char Size_Format[] = "%.1f";
inline constexpr char Anchor_Size[] = "size";
inline constexpr char Anchor_Preview[] = "preview";
inline constexpr char Anchor_Clear[] = "clear";

// The mode shares the "Sculpt:" word: it shows its heading for a help
// request and leaves every line to the sculpt mode.
inline constexpr const char* Help[] = {STYLE_BOLD STYLE_WHITE "------ Sculpt -------------"};

}  // namespace project::texts
