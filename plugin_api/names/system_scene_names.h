// Names of the variables the module in plugins/system/system_scene registers.
// A part that reads one by name takes it from here, so each name is spelt
// once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char DB_3D_FILE_NB[] = "$DB_3D_FILE_NB";
inline constexpr char DB_3D_FILE_PT[] = "$DB_3D_FILE_PT";
inline constexpr char DB_3D_INDEX[] = "$DB_3D_INDEX";
inline constexpr char DB_3D_ROOT_PT[] = "$DB_3D_ROOT_PT";
inline constexpr char DB_3D_TAG_NB[] = "$DB_3D_TAG_NB";
inline constexpr char DB_3D_TAG_PT[] = "$DB_3D_TAG_PT";
inline constexpr char DB_3D_TREE_PT[] = "$DB_3D_TREE_PT";

}  // namespace var_names
