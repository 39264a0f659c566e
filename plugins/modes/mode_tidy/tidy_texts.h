// The cleanup mode's texts, exact as users and help pages see them.
#pragma once

#include "support/utilcore/messages.h"

namespace tidy_texts {

inline constexpr char Name[] = "Cleanup";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode Geom, 100";
inline constexpr char Title[] = "------- Cleanup -------";
// Filled with the surfaces found minus those picked, as an int.
inline constexpr char Delete_Caption[] = "Delete %d unselected surfaces";
// Passed as an argument to a "%s" format, so a percent sign here would print as it is. It also
// labels the colour row.
inline constexpr char Colour_On[] = "Color";
inline constexpr char Colour_Off[] = "OFF";
inline constexpr char Selection_Colour[] = "Selection Color";
inline constexpr char Help_Topic[] = "mode_cleanup";
// Ctrl_Help sends this for the delete button, and the next one for both the colouring button and
// the hue editor.
inline constexpr char Anchor_Compute[] = "compute";
inline constexpr char Anchor_Color[] = "color";
inline constexpr char Warning_Title[] = "WARNING!";
inline constexpr char Warning_Caption[] = "No surface selected";
inline constexpr char Warning_Text[] =
    "Removing ALL surfaces is pointless!\nYou must select the surfaces you\nwant to keep.";
// The placeholder takes the size of the undo record, already turned into text by Int_2_Byte.
inline constexpr char Undo_Text[] = "Cleanup: Delete " STYLE_BLUE "(%s)";
inline constexpr char Enter[] = " " STYLE_BOLD "--- Entering Cleanup Mode ---" STYLE_NORMAL;
inline constexpr char Source[] = "cleanup_work";
inline constexpr char List_Name[] = "Cleanup_Sel_List";

inline constexpr char Trace_Destroy[] = "Mode Cleanup: Ctrl_Destroy";
inline constexpr char Trace_Exit[] = "Mode Cleanup: Exit";
inline constexpr char Trace_Update[] = "Mode Cleanup: Ctrl_Update(flag:%016llx)";
// Flags print as at least four hex digits and the position as a pair: 0x10 at 120, 45 gives 0010
// and 120x45.
inline constexpr char Trace_Click[] = "Mode Cleanup: Ima_Click(up_down:%04X pos:%dx%d)";
inline constexpr char Trace_Help[] = "Mode Cleanup: Ima_Help";
inline constexpr char Trace_Motion[] = "Mode Cleanup: Ctrl_Motion(up_down:%04X pos:%dx%d)";

}  // namespace tidy_texts
