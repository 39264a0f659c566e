// Names of the variables the module in plugins/system/system_locale registers.
// A part that reads one by name takes it from here, so each name is spelt
// once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char REGIONAL_FILLER[] = "$REGIONAL_FILLER";
inline constexpr char REGIONAL_FRACTION[] = "$REGIONAL_FRACTION";
inline constexpr char REGIONAL_SEPARATOR[] = "$REGIONAL_SEPARATOR";

}  // namespace var_names
