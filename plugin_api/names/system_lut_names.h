// Names of the variables the module in plugins/system/system_lut registers. A
// part that reads one by name takes it from here, so each name is spelt once;
// the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char COLORMAP_GLI_CUR[] = "$COLORMAP_GLI_CUR";
inline constexpr char COLORMAP_GLI_FILL[] = "$COLORMAP_GLI_FILL";
inline constexpr char COLORMAP_GLI_INVALID[] = "$COLORMAP_GLI_INVALID";
inline constexpr char COLORMAP_GLI_NB[] = "$COLORMAP_GLI_NB";
inline constexpr char COLORMAP_GLI_PT[] = "$COLORMAP_GLI_PT";
inline constexpr char COLORMAP_GLI_SIZE[] = "$COLORMAP_GLI_SIZE";

}  // namespace var_names
