// The headset modes' `$VR_` variables, bound in this one place. The
// sculpting mode "Edit VR" owns them: their storage and the names scripts
// and state files use, in its variable table (sculpt_script.cpp). Both
// modes, the code they share and their pages read and set them through the
// typed handles below, never by name, so no reader takes a variable as
// another type than its row states. Volume VR opens only with the sculpting
// mode loaded; a handle answers NULL while it is not.
//
// The bits of the words among them are named here as well, one name a bit.
#pragma once

#include <cstdint>

#include "core/model/model_variables.h"
#include "plugin_api/names/vr_mode_names.h"

// Every variable: X(handle, name in var_names, storage type).
#define VORLAN_VR_VARIABLES(X)                                                                         \
  X(anaglyph, VR_ANAGLYPH, std::uint16_t)          /* the anaglyph mirror's eye offset, pixels */      \
  X(backface, VR_BACKFACE, std::uint8_t)           /* back faces culled */                             \
  X(box, VR_BOX, std::uint8_t)                     /* the room box with its panels shown */            \
  X(edit, VR_EDIT, std::uint8_t)                   /* Edit_ bits */                                    \
  X(frame, VR_FRAME, std::uint8_t)                 /* Frame_ bits */                                   \
  X(handedness, VR_HANDEDNESS, std::uint8_t)       /* 0 right-handed, else left-handed */              \
  X(hand_model, VR_HAND_MODEL, std::uint8_t)       /* the hands drawn: 0 none */                       \
  X(hand_right, VR_HAND_RIGHT, std::uint8_t*)      /* the action of each control (vr_keys.h) */        \
  X(hand_left, VR_HAND_LEFT, std::uint8_t*)                                                            \
  X(hand_dominant, VR_HAND_DOMINANT, std::uint8_t*)                                                    \
  X(hand_second, VR_HAND_SECOND, std::uint8_t*)                                                        \
  X(haptic, VR_HAPTIC, std::uint8_t)               /* vibration strength, 0 to 10 */                   \
  X(hud, VR_HUD, std::uint8_t)                     /* the runtime's performance display */             \
  X(menu_click, VR_MENU_CLICK, std::uint8_t)       /* 1 in the frame the trigger crosses 0.75 */       \
  X(menu_flag, VR_MENU_FLAG, std::uint16_t)        /* Menu_ bits */                                    \
  X(menu_on, VR_MENU_ON, std::uint8_t)             /* the trigger above 0.5 */                         \
  X(menu_scroll, VR_MENU_SCROLL, float)            /* the dominant stick's x, -1 to 1 */               \
  X(motion_on, VR_MOTION_ON, std::uint8_t)         /* Motion_ bits */                                  \
  X(mirror, VR_MIRROR, std::uint8_t)               /* Mirror_ bits */                                  \
  X(overlay, VR_OVERLAY, std::uint8_t)             /* Overlay_ bits */                                 \
  X(test, VR_TEST, std::uint8_t)                   /* Volume VR: the light map in place of colours */

namespace vr_vars {

// One handle a variable, the same in every file of a plug-in.
#define VORLAN_VR_VARIABLE_HANDLE(handle, name, type) inline constinit Typed_Variable<type> handle(var_names::name);
VORLAN_VR_VARIABLES(VORLAN_VR_VARIABLE_HANDLE)
#undef VORLAN_VR_VARIABLE_HANDLE

// `$VR_MENU_FLAG`.
inline constexpr std::uint16_t Menu_Page = 0x000F;        // the open page, 1 to 9; 0 the menu closed
inline constexpr std::uint16_t Menu_Page_Count = 0x00F0;  // how many pages the mode has
// The menu busy: no stroke starts, the edit worker pauses and the brush is
// not drawn.
inline constexpr std::uint16_t Menu_Busy = 0x0100;
inline constexpr std::uint16_t Menu_Frame_Byte = 0xFF00;  // cleared by every frame before the ray pick
// The word of a closed menu of `pages` pages, and the count a word holds.
constexpr std::uint16_t Menu_Closed(int pages) { return std::uint16_t((pages << 4) & Menu_Page_Count); }
constexpr int Menu_Count(std::uint16_t word) { return (word & Menu_Page_Count) >> 4; }

// `$VR_EDIT`.
inline constexpr std::uint8_t Edit_Level = 0x0F;  // 0 editing off, 1 the basic tools, 2 all of them
// The Keys page changed the bindings: the room's instruction panels are
// made again. It stays set for a frame and never reads as a level.
inline constexpr std::uint8_t Edit_Instructions = 0x10;

// `$VR_FRAME`.
inline constexpr std::uint8_t Frame_Step = 0x01;  // the controllers step through the frames of a series

// `$VR_MOTION_ON`: set in every frame of a grab and by a moved clip plane;
// Volume VR's pointer takes it to tell the voxel stage.
inline constexpr std::uint8_t Motion_Moved = 0x01;

// `$VR_MIRROR`: the eyes the desktop mirror shows; both is the anaglyph.
inline constexpr std::uint8_t Mirror_Right = 0x01;
inline constexpr std::uint8_t Mirror_Left = 0x02;
inline constexpr std::uint8_t Mirror_Anaglyph = Mirror_Right | Mirror_Left;

// `$VR_OVERLAY`: the scene's wire-frame overlays; the low four bits are
// those shown, the high four those held back.
inline constexpr std::uint8_t Overlay_Shown = 0x0F;
inline constexpr std::uint8_t Overlay_Clip = 0x01;          // the clip lines
inline constexpr std::uint8_t Overlay_Outside = 0x02;       // the outside lines
inline constexpr std::uint8_t Overlay_Hide_Clip = 0x10;     // the clip lines held back (a page shown)
inline constexpr std::uint8_t Overlay_Hide_Outside = 0x20;  // the outside lines suppressed (the grid turned)
// The two a page's toggles switch, in the toggles' order.
inline constexpr std::uint8_t Overlay_Lines[2] = {Overlay_Clip, Overlay_Outside};

}  // namespace vr_vars
