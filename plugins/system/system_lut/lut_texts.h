// Every text the colour map module writes, in one place.
#pragma once

namespace lut_texts {

inline constexpr char Name[] = "colormap";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Color_Map: Init";
inline constexpr char Trace_Exit[] = "System Color_Map: Exit";
inline constexpr char Trace_Var_Get[] = "Tool 2D Color_Map: Variable_Get(%s)";

// Source and variables named in the report of a failed allocation.
inline constexpr char Source[] = "colormap";
inline constexpr char Var_Table[] = "ColorMap_GLI";
inline constexpr char Var_Map[] = "ColorMap_GLI[k]";

}  // namespace lut_texts
