// Every text the headset sculpting mode writes, in one place: identity,
// traces, the session's reports, the key bindings, and the "VR:" help and
// usage lines.
#pragma once

#include "support/utilcore/messages.h"

namespace sculpt_texts {

// Being inline, each text is one array shared by all translation units, so a pointer kept in a
// table names the same object everywhere.
inline constexpr char Name[] = "Edit VR";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode VR, 092";
inline constexpr char Word[] = "VR";
// Goes with the Ogl_Errors calls of the frame loop and into the session's text table as its unit.
inline constexpr char Unit_Draw[] = "edit_vr_draw";
inline constexpr char Unit_Module[] = "edit_vr";
inline constexpr char Help_Topic[] = "mode_edit_vr";

// Entry points.
inline constexpr char Trace_Query[] = "Mode Edit VR: Ctrl_Query()";
inline constexpr char Trace_Close[] = "Mode Edit VR: Ctrl_Close()";
inline constexpr char Trace_Show[] = "Mode Edit VR: Ctrl_Show()";
inline constexpr char Trace_Hide[] = "Mode Edit VR: Ctrl_Hide()";
inline constexpr char Trace_Register[] = "Mode Edit VR: Ctrl_Register()";
inline constexpr char Trace_Open[] = "Mode Edit VR: Ctrl_Open(%08x)";
// The style words are string literals joined to the text at compile time, so they add no format
// argument.
inline constexpr char Trace_Enter[] = STYLE_BOLD " --- Entering Edit VR Mode ---";
// Needs an unsigned long long. The update word 0x10 prints as 0000000000000010, with all 16 digits
// kept.
inline constexpr char Trace_Update[] = "Mode Edit VR: Ctrl_Update(flag:%016llx)";
// The %08X fields read 32-bit values. A variadic call converts nothing to fit, so a wider handle
// has to be narrowed by the caller.
inline constexpr char Trace_Ima_Click[] = "Mode Edit: Ima_Click( wnd:%08X, window:%08X up_down:%08X, %dx%d )";
inline constexpr char Trace_Ima_Help[] = "Mode Edit: Ima_Help(key:%04X pos:%dx%d)";
// Takes the line number first, then the file name. The number is left-aligned in four columns, so
// 57 is followed by two spaces of padding.
inline constexpr char Memory_New[] = "line %-4d of %s \nmemory error in new";

// The frame loop.
inline constexpr char Trace_Draw[] = "VR Edit: Draw(flag:%llx)";
inline constexpr char Trace_Setup[] = "VR Edit: edit_vr_draw Variable_Setup()";
// This text and the next are not written by the frame loop itself; it hands them to the shared
// session code through Session_Texts.
inline constexpr char Trace_Buffers_Init[] = "VR Edit: VR_Buffers_Init()";
inline constexpr char Trace_Buffers_Exit[] = "VR Edit: VR_Buffers_Exit()";
inline constexpr char Trace_Cleanup[] = "VR Edit: VR_Draw_Cleanup()";
inline constexpr char Rendering_Failed[] = "VR Edit: Rendering failed";
// The label under which each eye takes its GPU hold.
inline constexpr char Lock_Label[] = "VR Edit: Draw";
inline constexpr char Iterator_Name[] = "Edit_VR: Draw";
// The one %s receives the names of the empty rows, so the text must keep exactly one string
// argument.
inline constexpr char Steps_Missing[] = "Edit VR: not built yet, skipped: %s";

// The session's start.
inline constexpr char Hud_Property[] = "PerfHudMode";

// Keys bound at Init.
inline constexpr const char* Keys[] = {
    "key: \"v\"  map \"VR: mirror inc\"",    "key: \"b\"  map \"VR: anaglyph dec\"", "key: \"n\"  map \"VR: anaglyph inc\"",
    "key: \"c\"  map \"VR: test toggle\"",   "key: \"l\"  map \"VR: box toggle\"",   "key: \"h\"  map \"VR: hud inc\"",
    "key: \"p\"  map \"VR: backface toggle\""};
inline constexpr char Handedness_Line[] = "VR: handedness";
// The %s stands where the usage line has right or left.
inline constexpr char Handedness_Set[] = "VR: handedness %s";

// "VR:" help and usage.
inline constexpr char Trace_Parse[] = "Mode Edit VR: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Variable[] = "Mode Edit: Variable_Get(%s)";
// The argument must be a string literal, because it is pasted between the style literals. It
// leaves the style oblique, so the options written after it are set apart from the command. It is
// undefined after the help table to keep it out of the files that include this header.
#define VR_CMD(text) STYLE_BLUE text STYLE_BLACK STYLE_OBLIQUE
inline constexpr char Usage_Test[] = VR_CMD("VR: test ") "(val|On|Off|Toggle|Inc|Dec)";
inline constexpr char Usage_Backface[] = VR_CMD("VR: backface ") "(val|On|Off|Toggle|Inc|Dec)";
inline constexpr char Usage_Frame[] = VR_CMD("VR: frame ") "(val|On|Off|Toggle|Inc|Dec)";
inline constexpr char Usage_Box[] = VR_CMD("VR: box ") "(val|On|Off|Toggle|Inc|Dec)";
inline constexpr char Usage_Mirror[] = VR_CMD("VR: mirror ") "(val|On|Off|Toggle|Inc|Dec)";
inline constexpr char Usage_Edit[] = VR_CMD("VR: edit ") "(0|1|2)";
inline constexpr char Usage_Anaglyph[] = VR_CMD("VR: anaglyph ") "(val|On|Off|Toggle|Inc|Dec)";
inline constexpr char Usage_Model[] = VR_CMD("VR: model ") "(none|cube|touch)";
inline constexpr char Usage_Haptic[] = VR_CMD("VR: Haptic ") "(Off|1..10)";
inline constexpr char Usage_Hud[] = VR_CMD("VR: HUD ") "(1..5|Off|inc|dec)";
inline constexpr char Usage_Handedness[] = VR_CMD("VR: handedness ") "(right|left)";
// Help lists this array itself, so the usage line and the help row cannot differ.
inline constexpr char Usage_Key[] =
    STYLE_BLUE "VR: key" STYLE_BLACK STYLE_OBLIQUE " dh key action " STYLE_BOLD "(dh=1 for dominant hand)";
// Each comma ends a row; leaving one out would silently join two rows, as adjacent literals merge.
// Apart from the key row the texts are separate from the usage lines above, so a changed command
// word has to be changed in both places.
inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ VR -------------",
    VR_CMD("VR: edit ") "(0|1|2)",
    VR_CMD("VR: anaglyph ") "(val|Inc|Dec)",
    VR_CMD("VR: box ") "(val|On|Off|Toggle)",
    VR_CMD("VR: mirror ") "(Off|Right|Left|Anaglyph|val)",
    VR_CMD("VR: model ") "(none|cube|touch|val)",
    VR_CMD("VR: handedness ") "(right|left|Toggle|val)",
    VR_CMD("VR: backface ") "(On|Off|Toggle|val)",
    VR_CMD("VR: frame ") "(On|Off|Toggle|val)",
    VR_CMD("VR: haptic ") "(Off|1...10)",
    VR_CMD("VR: granularity ") "(8...18)",
    VR_CMD("VR: HUD ") "(1..5|Off|inc|dec)",
    Usage_Key,
};
#undef VR_CMD
// The mode's one-byte variables fit %d here and in the lines below, because a variadic call
// promotes them to int.
inline constexpr char Test_Val[] = "Test val = %d";
inline constexpr char Backface_Val[] = "Backface val = %d";
inline constexpr char Frame_Val[] = "Frame val = %d";
inline constexpr char Box_Val[] = "Box val = %d";
inline constexpr char Mirror_Val[] = "MIrror val = %d";
inline constexpr char Anaglyph_Dip[] = "Anaglyph DIP = %d pixels";
// Takes the name of an eye where the line above takes a number of pixels.
inline constexpr char Anaglyph_Off[] = "Anaglyph OFF (%s eye)";
// The four saved lines carry their own line ends, unlike the messages above, so a writer adds
// none.
inline constexpr char Save_Head[] = "; --- Oculus Key Binding ---\n";
inline constexpr char Save_Usage[] = "; VR: key dh key action (dh=1 for dominant hand, 0 for other)\n";
// Key first, then action, both quoted. The 1 is fixed in the text for the dominant hand and the 0
// below for the other, as the usage comment says, so the caller picks the hand by picking the
// format.
inline constexpr char Save_Dominant[] = "VR: key 1 \"%s\" \"%s\"\n";
inline constexpr char Save_Second[] = "VR: key 0 \"%s\" \"%s\"\n";

// The desktop panel.
inline constexpr char Title[] = "------- Edit VR -------";
inline constexpr char Recenter[] = "Re-center";
inline constexpr char Config[] = "Config";
inline constexpr char On[] = "ON";
inline constexpr char Off[] = "OFF";
inline constexpr char Preview[] = "Preview";
inline constexpr char Dominant_Hand[] = "Dominant hand:";
inline constexpr char Right[] = "Right";
inline constexpr char Left[] = "Left";
// Separate from the Preview label, so rewording the button leaves this lower-case word alone.
inline constexpr char Anchor_Preview[] = "preview";
inline constexpr char Trace_Create[] = "Mode Edit VR: Ctrl_Create(wind=%08x,dim=%dx%d)";
inline constexpr char Trace_Resize[] = "Mode Edit VR: Ctrl_Resize(wind=%08x,dim=%dx%d)";
inline constexpr char Trace_Ctrl_Draw[] = "Mode Edit VR: Ctrl_Draw()";
inline constexpr char Trace_Ctrl_Click[] = "Mode Edit VR: Ctrl_Click()";
inline constexpr char Trace_Motion[] = "Mode Edit VR: Ctrl_Motion(up_down:%04X pos:%dx%d)";
inline constexpr char Trace_Scroll[] = "Mode Edit VR: Ctrl_Scroll(val=%d)";
// The key is padded to four hex digits, so 27 prints as 001B; the position follows as two ints.
inline constexpr char Trace_Key[] = "Mode Edit VR: Ctrl_Key(key:%04X pos:%dx%d)";
inline constexpr char Trace_Help[] = "Mode Edit VR: Ctrl_Help(key:%04X pos:%dx%d)";
inline constexpr char Trace_Destroy[] = "Mode Edit VR: Ctrl_Destroy()";
inline constexpr char Trace_Config[] = "Mode Edit VR: Ctrl_Click(in but_config)";

}  // namespace sculpt_texts
