// Names of the variables the rotate mode registers. Its module is not built
// yet; the GPU stages already read them and take a missing one for the module
// not loaded. A part that reads one by name takes it from here, so each name
// is spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char ROTATE_FLT_MATRIX[] = "$ROTATE_FLT_MATRIX";

}  // namespace var_names
