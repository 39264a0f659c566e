// Names of the variables the 3D background tool registers. A part that reads
// one by name takes it from here, so each name is spelt once; the text stays
// the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char BACKGROUND_CORNER[] = "$BACKGROUND_CORNER";

}  // namespace var_names
