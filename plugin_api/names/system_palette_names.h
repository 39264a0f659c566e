// Names of the variables the module in plugins/system/system_palette
// registers. A part that reads one by name takes it from here, so each name is
// spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char COLOR_CLASIC[] = "$COLOR_CLASIC";
inline constexpr char COLOR_SCHEME[] = "$COLOR_SCHEME";
inline constexpr char COLOR_VAL_MAX[] = "$COLOR_VAL_MAX";
inline constexpr char COLOR_VAL_MIN[] = "$COLOR_VAL_MIN";

}  // namespace var_names
