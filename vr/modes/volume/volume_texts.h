// Every text the headset volume mode writes, in one place: identity,
// traces, the frame's texts, the panel and the "VR:" help and state lines.
#pragma once

#include "support/utilcore/messages.h"

namespace volume_texts {

inline constexpr char Name[] = "Volume VR";
#ifdef VORLAN_VR_VOLUME_B
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 15 2018)";
#else
// The build switch changes only the date in this text; the revision is the same in both branches.
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
#endif
inline constexpr char Sort[] = "Mode VR, 091";
inline constexpr char Word[] = "VR";
inline constexpr char Unit_Module[] = "volume_vr";
inline constexpr char Unit_Draw[] = "volume_vr_draw";
inline constexpr char Help_Topic[] = "mode_volume_vr";
inline constexpr char Anchor_Preview[] = "preview";
// Takes an int and then a string, in that order; the number is left-aligned in four columns.
inline constexpr char Memory_New[] = "line %-4d of %s \nmemory error in new";

// Entry points.
inline constexpr char Trace_Init[] = "Mode Volume VR: Init()";
inline constexpr char Trace_Exit[] = "Mode Volume VR: Exit()";
inline constexpr char Trace_Query[] = "Mode Volume VR: Ctrl_Query()";
inline constexpr char Trace_Open[] = "Mode Volume VR: Ctrl_Open(%08x)";
inline constexpr char Trace_Close[] = "Mode Volume VR: Ctrl_Close()";
// The style macros are joined to the text as adjacent literals, so they have to expand to string
// literals themselves.
inline constexpr char Trace_Enter[] = STYLE_BOLD "--- Entering Volume VR Mode ---";
// The format needs an unsigned long long, which is why Ctrl_Update casts its 64-bit word before
// passing it. Leading zeros are kept: 0x10 prints as 0000000000000010.
inline constexpr char Trace_Update[] = "Mode Volume VR: Ctrl_Update(flag:%016llx)";
inline constexpr char Trace_Register[] = "Mode Volume VR: Ctrl_Register()";
// The %08x reads an unsigned int, so a 64-bit window pointer cannot be passed as it is.
inline constexpr char Trace_Create[] = "Mode Volume VR: Ctrl_Create(wind=%08x,dim=%dx%d)";
inline constexpr char Trace_Resize[] = "Mode Volume VR: Ctrl_Resize(wind=%08x,dim=%dx%d)";
inline constexpr char Trace_Destroy[] = "Mode Volume VR: Ctrl_Destroy()";
inline constexpr char Trace_Show[] = "Mode Volume VR: Ctrl_Show()";
inline constexpr char Trace_Hide[] = "Mode Volume VR: Ctrl_Hide()";
inline constexpr char Trace_Ctrl_Draw[] = "Mode Volume VR: Ctrl_Draw()";
// Four digits is a minimum: 0x1 prints as 0001, and a value above FFFF prints in full.
inline constexpr char Trace_Ctrl_Click[] = "Mode Volume VR: Ctrl_Click(up_down:%04X pos:%dx%d)";
inline constexpr char Trace_Motion[] = "Mode Volume VR: Ctrl_Motion(up_down:%04X pos:%dx%d)";
inline constexpr char Trace_Scroll[] = "Mode Volume VR: Ctrl_Scroll(val=%d)";
inline constexpr char Trace_Leave[] = "Mode Volume VR: Ctrl_Leave()";
inline constexpr char Trace_Key[] = "Mode Volume VR: Ctrl_Key(key:%04X pos:%dx%d)";
inline constexpr char Trace_Help[] = "Mode Volume VR: Ctrl_Help(key:%04X pos:%dx%d)";
inline constexpr char Trace_Ima_Click[] = "Mode Edit: Ima_Click( wnd:%08X, window:%08X up_down:%08X, %dx%d )";
inline constexpr char Trace_Ima_Help[] = "Mode Edit: Ima_Help(key:%04X pos:%dx%d)";
// Variable_Get writes this only while Flag_Trace is above 7.
inline constexpr char Trace_Variable[] = "Mode Edit: Variable_Get(%s)";
// Script_Parse writes this before it looks at the words, so help lines and lines it leaves to
// others are traced too.
inline constexpr char Trace_Parse[] = "Mode Volume VR: Script_Parse(nb_arg=%d)";
inline constexpr char Vr_Missing[] =
    STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " Volume VR needs the Edit VR mode (its $VR_ variables are missing)";
// Script_Save compares the camera name with this text and writes a name line only when they
// differ. Settings starts with an empty name, which counts as different, so this default has to be
// copied in before a save can leave the line out.
inline constexpr char Camera_Name[] = "VR_Camera";
inline constexpr char Hud_Property[] = "PerfHudMode";
inline constexpr char Edit_Off_Line[] = "VR: edit 0";
inline constexpr char Edit_Set[] = "VR: edit %d";
inline constexpr char Handedness_Line[] = "VR: handedness";
inline constexpr char Handedness_Set[] = "VR: handedness %s";

// The frame.
inline constexpr char Trace_Draw[] = "VR Volume: Draw(flag:%llx)";
inline constexpr char Trace_Target[] = "VR Volume: VR_Buffers_Init()";
inline constexpr char Trace_Detach[] = "VR Volume: VR_Buffers_Exit()";
inline constexpr char Trace_Cleanup[] = "VR Volume: VR_Draw_Cleanup()";
inline constexpr char Rendering_Failed[] = "VR Volume: Rendering failed";
inline constexpr char Lock_Eye[] = "VR Volume: Draw (eye)";
inline constexpr char Lock_Volume_To_Room[] = "Volume VR: volume to room";
inline constexpr char Pixel_Store[] = "VR Volume: Draw: glPixelStore";

// The desktop panel.
inline constexpr char Title[] = "------- Volume VR -------";
inline constexpr char Recenter[] = "Re-center";
inline constexpr char Config[] = "Config";
inline constexpr char Edition_Tools[] = "Edition Tools:";
inline constexpr char Dominant_Hand[] = "Dominant hand:";
// The order follows the edit level values: Edit_Disable 0, Edit_Basic 1, Edit_All 2. A new level
// needs its name at the same position.
inline constexpr const char* Edit_Names[] = {"None", "Basic", "All"};
inline constexpr const char* Hand_Names[] = {"Right", "Left"};

// The configuration window.
inline constexpr char Config_Class[] = "Volume_Config";
inline constexpr char Config_Title[] = "---- Edit VR Configuration ----";

// "VR:" help and state lines.
#define VOLUME_CMD(text) STYLE_BLUE text STYLE_BLACK STYLE_OBLIQUE
// VOLUME_CMD sets the command in blue and leaves the style black and oblique, so the arguments
// after it stand out. The comma ending each entry matters: without it the compiler joins two
// neighbouring lines into one. The words shown here are matched separately in Script_Parse and
// Volume_Script_Camera, so a renamed command has to change in both places.
inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ VR -------------",
    VOLUME_CMD("VR: measure ") "(on|off)",
    VOLUME_CMD("VR: camera ") "(on|off)",
    VOLUME_CMD("VR: camera path") " dir_name",
    VOLUME_CMD("VR: camera name") " file_name",
    VOLUME_CMD("VR: camera fov") " value",
    VOLUME_CMD("VR: camera resolution") " x y",
    VOLUME_CMD("VR: camera room ") "(on|off)",
    VOLUME_CMD("VR: camera tools ") "(on|off)",
};
#undef VOLUME_CMD
// The number is Camera_Dir_Size - 1, that is 259, since the field's last byte holds the
// terminating zero.
inline constexpr char Camera_Dir_Long[] = "VR: camera path: the folder is longer than %d characters";
// The limit printed is 127: a name of 127 characters fits the 128-byte field with its zero, and
// one of 128 is refused and leaves the old name in place.
inline constexpr char Camera_Name_Long[] = "VR: camera name: the name is longer than %d characters";
// Written when either number is missing. Both sizes then keep their values, and the line still
// answers 1, so the host does not report it as unknown as well.
inline constexpr char Camera_Res_Short[] = "VR: camera resolution: two numbers expected (x y)";

}  // namespace volume_texts
