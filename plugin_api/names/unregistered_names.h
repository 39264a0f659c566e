// Names of the variables the core reads that no module of the system
// registers: the user points, the unit formatting, the label locks and the
// merge count of the morphology tools. A module that comes to own one moves
// its name into that module's header. A part that reads one by name takes it
// from here, so each name is spelt once; the text stays the name scripts and
// state files use.
#pragma once

namespace var_names {

inline constexpr char MORPHO_MERGE_NB[] = "$MORPHO_MERGE_NB";
// The 3D overlays the configuration offers by default.
inline constexpr char OVERLAY_3D[] = "$OVERLAY_3D";
inline constexpr char POINT_CUR[] = "$POINT_CUR";
inline constexpr char POINT_LABEL[] = "$POINT_LABEL";
inline constexpr char POINT_NB[] = "$POINT_NB";
inline constexpr char POINT_PT[] = "$POINT_PT";
inline constexpr char TAG_LOCK[] = "$TAG_LOCK";
inline constexpr char UNITS_DIST[] = "$UNITS_DIST";
inline constexpr char UNITS_FACTOR[] = "$UNITS_FACTOR";
inline constexpr char UNITS_LABEL[] = "$UNITS_LABEL";
inline constexpr char UNITS_POWER[] = "$UNITS_POWER";
inline constexpr char UNITS_SURF[] = "$UNITS_SURF";
inline constexpr char UNITS_VOL[] = "$UNITS_VOL";

}  // namespace var_names
