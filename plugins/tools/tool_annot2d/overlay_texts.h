// Every text the 2D text overlay tool writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace overlay_texts {

inline constexpr char Name[] = "2D Overlay";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Word[] = "Overlay";
// One script line for each group, in the same order as Group_Captions, so a new group needs a line
// here as well.
inline constexpr const char* Key_Lines[] = {
    "key: \"SHIFT_F5\"  map \"overlay: file toggle\"",
    "key: \"SHIFT_F6\"  map \"overlay: name toggle\"",
    "key: \"SHIFT_F7\"  map \"overlay: patient toggle\"",
    "key: \"SHIFT_F8\"  map \"overlay: technical toggle\"",
};

inline constexpr char Trace_Init[] = "Tool Overlay: Init";
inline constexpr char Trace_Parse[] = "Tool Overlay: Script_Parse(nb_arg=%d)";
// The %016llx prints all 64 bits of the word, so the argument must be passed as unsigned long
// long.
inline constexpr char Trace_Draw[] = "Tool Overlay: Overlay_Draw_Text(flag:%016llx)";
inline constexpr char Trace_Variable[] = "Variable_Update_Overlay";
inline constexpr char Trace_Update[] = "Tool Overlay: Ctrl_Update(flag:%016llx)";
inline constexpr char Register_Routine[] = "Overlay_Callback_Register";
inline constexpr char Reset_Routine[] = "Overlay_Callback_Reset";
inline constexpr char Gl_Source[] = "overlay_callback_stencil";
inline constexpr char Gl_Scissor[] = "Overlay scissor";

// The panel: title, the group buttons in bit order and their help anchors.
inline constexpr char Title[] = "------- Text Overlay -------";
// The index is the bit number: bit 1, value 0x02, is the "Name" button. Anchors below must keep
// the same order.
inline constexpr const char* Group_Captions[4] = {"File", "Name", " Patient", "Tech."};
inline constexpr const char* Anchors[4] = {"file", "name", "patient", "technical"};
inline constexpr char Help_Topic[] = "tool_annot2d";

inline constexpr char Font_Face[] = "arial";
inline constexpr char Font_Weight[] = "font";

// Works by joining adjacent literals, so the argument must be a string literal. It is undefined
// again after its last use and does not leak into including files.
#define OVERLAY_CMD(text) STYLE_BLUE text STYLE_BLACK
inline constexpr const char* Help[] = {
    STYLE_BOLD "------ Overlay 2D -------------" STYLE_NORMAL,
    OVERLAY_CMD("Overlay:") " 2D " STYLE_OBLIQUE "bit_field" STYLE_NORMAL,
    OVERLAY_CMD("Overlay:") " file|name|patient|technical on|off|toggle",
};
inline constexpr char Usage_2D[] = OVERLAY_CMD("Overlay:") " 2D " STYLE_OBLIQUE "bit_field" STYLE_NORMAL;
inline constexpr char Usage_Group[] = OVERLAY_CMD("Overlay:") " file|name|patient|technical on|off|toggle";
#undef OVERLAY_CMD

// Takes the mask as one unsigned int: 10 gives "overlay: 2D 0A". The 0x02 in the remark is plain
// text and does not follow a changed default.
inline constexpr char Save[] =
    "; --- Define the default 2D overlays ---\n; overlay: 2D bit_field (default=0x02)\noverlay: 2D %02X\n\n";

}  // namespace overlay_texts
