// Every text the 3D background tool writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace backdrop_texts {

inline constexpr char Name[] = "3D Background";
// Text only: nothing in the tool compares or parses it.
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Word[] = "Background";
// Serves as the label for both the argument count check and the error on an unknown corner.
inline constexpr char Usage[] = "Background:";
inline constexpr char Source[] = "background";

inline constexpr char Trace_Init[] = "Tool 3D Background: Init";
inline constexpr char Trace_Exit[] = "Tool 3D Background: Exit";
// The flag needs an unsigned long long, to which Draw casts the 64-bit word; bit 44 prints as
// 100000000000.
inline constexpr char Trace_Draw[] = "Tool 3D Background: Draw(flag:%llx)";
inline constexpr char Trace_Parse[] = "Tool 3D Background: Script_Parse(nb_arg=%d)";

// The script accepts the two position words in either order, although the help shows the vertical
// one first.
inline constexpr const char* Help_Lines[] = {
    STYLE_BOLD STYLE_WHITE "------ background commands -------------",
    STYLE_BLUE "Background: (top|bottom) (left|right) " STYLE_BLACK STYLE_OBLIQUE "R G B",
};

// Written once before the four corner lines; the second line repeats the command syntax for
// whoever edits the state script.
inline constexpr char Save_Head[] = "; --- 3D background colors ---\n; Background: (top|bottom) (left|right) R G B\n";
// Corner 0 to 3; "rigth" is what state scripts carry (read back on three letters).
inline constexpr const char* Save_Lines[] = {
    "background: top left %d %d %d \n",
    "background: top rigth %d %d %d \n",
    "background: bottom left %d %d %d \n",
    "background: bottom right %d %d %d \n",
};

inline constexpr char Title[] = "------- 3D Background Color -------";
inline constexpr char Help_Topic[] = "tool_backdrop";
// Ctrl_Help picks one of these two anchors by what lies under the pointer, within the Help_Topic
// page.
inline constexpr char Anchor_Corner[] = "corner";
inline constexpr char Anchor_Color[] = "color";

// Takes a line number, then Source. The number is left-aligned in four columns, so 85 is followed
// by two padding spaces.
inline constexpr char Memory_New[] = "line %-4d of %s \nmemory error in new";

}  // namespace backdrop_texts
