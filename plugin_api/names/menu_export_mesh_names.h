// Names of the variables the module in plugins/menu/menu_export_mesh
// registers. A part that reads one by name takes it from here, so each name is
// spelt once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char GEOM_FLAG_CENTER[] = "$GEOM_FLAG_CENTER";

}  // namespace var_names
