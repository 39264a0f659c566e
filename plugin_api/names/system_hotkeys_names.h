// Names of the variables the module in plugins/system/system_hotkeys
// registers. A part that reads one by name takes it from here, so each name is
// spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char KEY_CODE[] = "$KEY_CODE";
inline constexpr char KEY_NAME[] = "$KEY_NAME";

}  // namespace var_names
