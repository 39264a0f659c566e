// Names of the variables the module in plugins/tools/tool_raster2d registers.
// A part that reads one by name takes it from here, so each name is spelt
// once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char GRID_COLOR[] = "$GRID_COLOR";
inline constexpr char GRID_MIN[] = "$GRID_MIN";
inline constexpr char GRID_ON[] = "$GRID_ON";

}  // namespace var_names
