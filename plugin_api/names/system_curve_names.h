// Names of the variables the module in plugins/system/system_curve registers.
// A part that reads one by name takes it from here, so each name is spelt
// once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char DB_1D_FILE_NB[] = "$DB_1D_FILE_NB";
inline constexpr char DB_1D_FILE_PT[] = "$DB_1D_FILE_PT";
inline constexpr char DB_1D_INDEX[] = "$DB_1D_INDEX";
inline constexpr char DB_1D_ROOT_PT[] = "$DB_1D_ROOT_PT";
inline constexpr char DB_1D_TREE_PT[] = "$DB_1D_TREE_PT";

}  // namespace var_names
