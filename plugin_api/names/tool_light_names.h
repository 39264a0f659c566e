// Names of the variables the light tool registers. Its module is not built
// yet; the GPU stages already read them and take a missing one for the module
// not loaded. A part that reads one by name takes it from here, so each name
// is spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char LIGHT_COLOR[] = "$LIGHT_COLOR";
inline constexpr char LIGHT_DIR[] = "$LIGHT_DIR";
inline constexpr char LIGHT_NB[] = "$LIGHT_NB";
inline constexpr char LIGHT_STATE[] = "$LIGHT_STATE";

}  // namespace var_names
