// Every text the GPU module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace gpu_texts {

inline constexpr char Name[] = "Cuda";
inline constexpr char Word[] = "Cuda";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Cuda: Init";
inline constexpr char Trace_Exit[] = "System Cuda: Exit";
inline constexpr char Trace_Parse[] = "System Cuda: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System Cuda: Variable_Get(%s)";
inline constexpr char Iterator_Label[] = "Sytem Cuda: Update_A";

inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ Cuda -------------",
    STYLE_BLUE "Cuda: color " STYLE_BLUE "name " STYLE_BLACK " red grn blu",
    "with name = preview, select, project, delete, hole, fill, outside or optimize",
};
inline constexpr char Usage_Color[] = STYLE_BLUE "Cuda: color " STYLE_BLUE "name " STYLE_BLACK " red grn blu";

// The state-script block of one colour: its comment, the commented form
// and the line itself.
inline constexpr char Save_Comment[] = "; --- Define the %s color ---\n";
inline constexpr char Save_Form[] = "; cuda: color %s red grn blu\n";
inline constexpr char Save_Line[] = "cuda: color %s %d %d %d\n\n";

inline constexpr char Memory_Error[] = "line %-4d of %s \nmemory error in new";
inline constexpr char Source_Name[] = "cuda";

}  // namespace gpu_texts
