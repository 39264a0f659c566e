// Every text the brush module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace brush_texts {

inline constexpr char Name[] = "brush";
inline constexpr char Word[] = "Brush";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Brush: Init";
inline constexpr char Trace_Exit[] = "System Brush: Exit";
inline constexpr char Trace_Parse[] = "System Brush: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System Brush: Variable_Get(%s)";

inline constexpr char Help_Title[] = STYLE_BOLD STYLE_WHITE "------ Brush commands -------------";
inline constexpr char Help_Current[] = STYLE_BLUE "Brush: " STYLE_BLUE "current " STYLE_BLACK "value (1<=value<=%d)";
inline constexpr char Usage_Current[] = STYLE_BLUE "Brush: " STYLE_BLUE "current " STYLE_BLACK "value";

// The default bindings: F5 to F10 pick brushes 1 to 6.
inline constexpr char Key_Line[] = "key: \"%s\"%smap \"brush: current %d\"";

inline constexpr char Save_Title[] = "; --- Define the curren brush ---\n";
inline constexpr char Save_Comment[] = "; brush: current value (0<=value<$BRUSH_NB) (default=0)\n";
inline constexpr char Save_Line[] = "brush: current %d\n";

// Source and variables named in the report of a failed allocation.
inline constexpr char Source[] = "brush";
inline constexpr char Var_Size[] = "Brush_Size";
inline constexpr char Var_List[] = "Brush_List";
inline constexpr char Var_Masks[] = "Brush_Pt";
inline constexpr char Var_Mask[] = "Brush_Pt[i]";
inline constexpr char Var_Row[] = "Brush_Pt[i][j]";

}  // namespace brush_texts
