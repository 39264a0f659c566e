// Names of the variables the VR modes register. Those modes are not built
// yet; the configuration pages read and write them and take a missing one
// for the mode not loaded. A part that reads one by name takes it from
// here, so each name is spelt once; the text stays the name scripts and
// state files use.
#pragma once

namespace var_names {

inline constexpr char VR_BACKFACE[] = "$VR_BACKFACE";
inline constexpr char VR_BOX[] = "$VR_BOX";
inline constexpr char VR_FRAME[] = "$VR_FRAME";
inline constexpr char VR_HAND_MODEL[] = "$VR_HAND_MODEL";
inline constexpr char VR_HANDEDNESS[] = "$VR_HANDEDNESS";
inline constexpr char VR_HAPTIC[] = "$VR_HAPTIC";
inline constexpr char VR_MIRROR[] = "$VR_MIRROR";

}  // namespace var_names
