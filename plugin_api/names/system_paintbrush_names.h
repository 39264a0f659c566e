// Names of the variables the module in plugins/system/system_paintbrush
// registers. A part that reads one by name takes it from here, so each name is
// spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char BRUSH_BIG[] = "$BRUSH_BIG";
inline constexpr char BRUSH_CUR[] = "$BRUSH_CUR";
inline constexpr char BRUSH_LIST[] = "$BRUSH_LIST";
inline constexpr char BRUSH_MAX[] = "$BRUSH_MAX";
inline constexpr char BRUSH_NB[] = "$BRUSH_NB";
inline constexpr char BRUSH_PT[] = "$BRUSH_PT";
inline constexpr char BRUSH_RADIUS[] = "$BRUSH_RADIUS";
inline constexpr char BRUSH_SIZE[] = "$BRUSH_SIZE";

}  // namespace var_names
