// Names of the variables the module in plugins/system/system_label registers.
// A part that reads one by name takes it from here, so each name is spelt
// once; the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char TAG_ALPHA[] = "$TAG_ALPHA";
inline constexpr char TAG_AMBIENT[] = "$TAG_AMBIENT";
inline constexpr char TAG_AUTOSAVE[] = "$TAG_AUTOSAVE";
inline constexpr char TAG_BLU[] = "$TAG_BLU";
inline constexpr char TAG_CUR[] = "$TAG_CUR";
inline constexpr char TAG_DIFFUSE[] = "$TAG_DIFFUSE";
inline constexpr char TAG_ENABLE[] = "$TAG_ENABLE";
inline constexpr char TAG_GRN[] = "$TAG_GRN";
inline constexpr char TAG_LABEL[] = "$TAG_LABEL";
inline constexpr char TAG_MAX[] = "$TAG_MAX";
inline constexpr char TAG_MIX[] = "$TAG_MIX";
inline constexpr char TAG_NB[] = "$TAG_NB";
inline constexpr char TAG_RED[] = "$TAG_RED";
inline constexpr char TAG_SELECT[] = "$TAG_SELECT";
inline constexpr char TAG_SHININESS[] = "$TAG_SHININESS";
inline constexpr char TAG_SPECULAR[] = "$TAG_SPECULAR";

}  // namespace var_names
