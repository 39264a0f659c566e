// The rotate mode's texts, exact as users, help pages and state scripts see
// them.
#pragma once

#include "support/utilcore/messages.h"

namespace spin_texts {

inline constexpr char Name[] = "Rotate";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode Geom, 110";
inline constexpr char Word[] = "Rotate";
inline constexpr char Title[] = "------- Rotation -------";
inline constexpr char Apply[] = "Apply transformation";
// Each entry is one letter plus its terminator, in the order X, Y, Z, so index 0 is X and index 2
// is Z.
inline constexpr char Axis[3][2] = {"X", "Y", "Z"};
// Six characters plus the terminator fill the seven places exactly; a longer caption does not
// compile until the size is raised.
inline constexpr char Quarter[3][7] = {"X + 90", "Y + 90", "Z + 90"};
inline constexpr char Reset[] = "Reset";
inline constexpr char Help_Topic[] = "mode_cuda_rotate";
inline constexpr char Enter[] = STYLE_BOLD " --- Entering Rotate Mode ---";
inline constexpr char Source[] = "rotate";
inline constexpr char Memory_New[] = "line %-4d of %s \nmemory error in new";

// A macro, because string literals are joined at compile time: Usage and the last help line come
// from one text and cannot drift apart.
#define SPIN_USAGE STYLE_BLUE "Rotate: matrix a11 a12 ... a44"
inline constexpr char Usage[] = SPIN_USAGE;
inline constexpr const char* Help_Lines[] = {STYLE_BOLD STYLE_WHITE "------ Rotate commands -------------", SPIN_USAGE};
#undef SPIN_USAGE
inline constexpr char Save_Head[] = "; --- Rotation matrix ---\n; Rotate: matrix a11 ... a44 \n";
// Takes sixteen floating-point values in the order a11 to a44. Four decimals are kept, so
// 0.70710678 is written as 0.7071.
inline constexpr char Save_Line[] =
    "Rotate: matrix %.4f %.4f %.4f %.4f  %.4f %.4f %.4f %.4f  %.4f %.4f %.4f %.4f  %.4f %.4f %.4f %.4f\n\n";

inline constexpr char Trace_Init[] = "Mode Rotate: Init";
inline constexpr char Trace_Exit[] = "Mode Rotate: Exit";
// Needs an unsigned long long; 0xA0 prints as 00000000000000a0.
inline constexpr char Trace_Update[] = "Mode Cuda Rotate: Ctrl_Update(flag:%016llx)";
inline constexpr char Trace_Parse[] = "Class Vorlan_2D_Oblique: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Key[] = "Mode Cuda Rotate: Ctrl_Key(key:%d)";
inline constexpr char Trace_Draw[] = "Mode Cuda Rotate: Draw(flag:%llx)";

}  // namespace spin_texts
