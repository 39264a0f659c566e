// Names of the variables the module in plugins/system/system_planar registers.
// A part that reads one by name takes it from here, so each name is spelt
// once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char DB_2D_FILE_NB[] = "$DB_2D_FILE_NB";
inline constexpr char DB_2D_FILE_PT[] = "$DB_2D_FILE_PT";
inline constexpr char DB_2D_GLOBAL_REFRESH[] = "$DB_2D_GLOBAL_REFRESH";
inline constexpr char DB_2D_ROOT_PT[] = "$DB_2D_ROOT_PT";

}  // namespace var_names
