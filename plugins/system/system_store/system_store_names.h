// Names of the variables the module in plugins/system/system_store registers.
// A part that reads one by name takes it from here, so each name is spelt
// once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char WRITE_HEADER[] = "$WRITE_HEADER";

}  // namespace var_names
