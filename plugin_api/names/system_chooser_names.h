// Names of the variables the module in plugins/system/system_chooser
// registers. A part that reads one by name takes it from here, so each name is
// spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char SELECT_FRM_NB[] = "$SELECT_FRM_NB";
inline constexpr char SELECT_GLI_MAX[] = "$SELECT_GLI_MAX";
inline constexpr char SELECT_GLI_MIN[] = "$SELECT_GLI_MIN";

}  // namespace var_names
