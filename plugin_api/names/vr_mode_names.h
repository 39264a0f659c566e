// Names of the variables the headset sculpting mode registers (the
// configuration pages read and write some of them and take a missing one for
// the mode not loaded). A part that reads one by name takes it from here, so
// each name is spelt once; the text stays the name scripts and state files
// use.
#pragma once

namespace var_names {

inline constexpr char VR_ANAGLYPH[] = "$VR_ANAGLYPH";
inline constexpr char VR_BACKFACE[] = "$VR_BACKFACE";
inline constexpr char VR_BOX[] = "$VR_BOX";
inline constexpr char VR_EDIT[] = "$VR_EDIT";
inline constexpr char VR_FRAME[] = "$VR_FRAME";
inline constexpr char VR_HANDEDNESS[] = "$VR_HANDEDNESS";
inline constexpr char VR_HAND_MODEL[] = "$VR_HAND_MODEL";
inline constexpr char VR_HAND_RIGHT[] = "$VR_HAND_RIGHT";
inline constexpr char VR_HAND_LEFT[] = "$VR_HAND_LEFT";
inline constexpr char VR_HAND_DOMINANT[] = "$VR_HAND_DOMINANT";
inline constexpr char VR_HAND_SECOND[] = "$VR_HAND_SECOND";
inline constexpr char VR_HAPTIC[] = "$VR_HAPTIC";
inline constexpr char VR_HUD[] = "$VR_HUD";
inline constexpr char VR_MENU_CLICK[] = "$VR_MENU_CLICK";
inline constexpr char VR_MENU_FLAG[] = "$VR_MENU_FLAG";
inline constexpr char VR_MENU_ON[] = "$VR_MENU_ON";
inline constexpr char VR_MENU_SCROLL[] = "$VR_MENU_SCROLL";
inline constexpr char VR_MOTION_ON[] = "$VR_MOTION_ON";
inline constexpr char VR_MIRROR[] = "$VR_MIRROR";
inline constexpr char VR_OVERLAY[] = "$VR_OVERLAY";
inline constexpr char VR_TEST[] = "$VR_TEST";

}  // namespace var_names
