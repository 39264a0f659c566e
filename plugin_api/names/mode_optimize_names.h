// Names of the variables the optimize mode registers. Its module is not built
// yet; the GPU stages already read them and take a missing one for the module
// not loaded. A part that reads one by name takes it from here, so each name
// is spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char OPTIMIZE_MODE[] = "$OPTIMIZE_MODE";
inline constexpr char OPTIMIZE_SIZE[] = "$OPTIMIZE_SIZE";
inline constexpr char OPTIMIZE_SUPPORT[] = "$OPTIMIZE_SUPPORT";
inline constexpr char OPTIMIZE_THICKNESS[] = "$OPTIMIZE_THICKNESS";

}  // namespace var_names
