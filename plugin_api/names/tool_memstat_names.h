// Names of the variables the module in plugins/tools/tool_memstat registers. A
// part that reads one by name takes it from here, so each name is spelt once;
// the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char MEMORY_CUDA_AVAILABLE[] = "$MEMORY_CUDA_AVAILABLE";
inline constexpr char MEMORY_CUDA_USAGE[] = "$MEMORY_CUDA_USAGE";

}  // namespace var_names
