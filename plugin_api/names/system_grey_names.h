// Names of the variables the module in plugins/system/system_grey registers. A
// part that reads one by name takes it from here, so each name is spelt once;
// the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char GLI_COLOR_COMPONENT[] = "$GLI_COLOR_COMPONENT";
inline constexpr char GLI_COLOR_DISPLAY[] = "$GLI_COLOR_DISPLAY";
inline constexpr char GLI_HISTO_BINS_MAX[] = "$GLI_HISTO_BINS_MAX";
inline constexpr char GLI_HISTO_BINS_NB[] = "$GLI_HISTO_BINS_NB";

}  // namespace var_names
