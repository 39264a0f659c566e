// The texts the selector level shows: names, help, status, warnings and the
// lines it saves. Styling bytes: 0xF1 bold, 0xF2 oblique, 0xF0 normal; 0x01
// blue, 0x02 black, 0x03 white, 0x05 yellow.
#pragma once

namespace selector {

inline constexpr char Module_Name[] = "class DICOM tree";
inline constexpr char Sort_Key[] = "130 DICOM Tree";
inline constexpr char Version_Text[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Class_Name[] = "DICOM Tree";
inline constexpr char Script_Word[] = "Selector";
inline constexpr char Source_Name[] = "selector";
inline constexpr char Trace_Class[] = "Vorlan_2D_Selector";

inline constexpr char Help_Title[] = "\xF1\x03------ Selector commands -------------";
inline constexpr char Help_Usage[] = "\x01" "Selector: discriminate [select_id] group elem";
// Usage shown by the argument checks (no styling bytes).
inline constexpr char Usage_Plain[] = "Selector: discriminate [select_id] group elem";

inline constexpr char Msg_Missing_Tag[] = "\xF1\x05WARNING:\x02 file %s does not contain tag (%04X,%04X)";
inline constexpr char Msg_Level_Clamped[] =
    "\xF1\x05WARNING:\x02 DICOM Tree level #%d has no choice of its own: choice #%d is used";
inline constexpr char Msg_Not_Ready[] = "\xF1\x05WARNING:\x02 DICOM Tree: the choice table is not set up";
inline constexpr char Msg_Not_Hex[] = "not a hex number of 1 to 4 digits: %.24s";
inline constexpr char Msg_Bad_Panel_Id[] = "\xF1\x05WARNING:\x02 DICOM Tree Controls: no choice #%d";
inline constexpr char Msg_Memory_New[] = "line %-4d of %s \nmemory error in new";

inline constexpr char Status_Title[] = "\xF1 Discriminate on:";
inline constexpr char Status_Pair[] = "->   (\x01%04X\x02,\x01%04X\x02)";
inline constexpr char Status_Name[] = "->   = \xF2\x03%s";

inline constexpr char Missing_Text[] = "----";
inline constexpr char Node_Name[] = "(%04X,%04X) = %s";
inline constexpr char Pair_Text[] = "(%04X,%04X)";

inline constexpr char Save_Comment_1[] = "; --- Define the DICOM tag used to discriminate frames ---\n";
inline constexpr char Save_Comment_2[] = "; selector: discriminate [select_id] group elem\n";
inline constexpr char Save_Line[] = "selector: discriminate %d %04X %04X\n";

inline constexpr char Panel_Title[] = "------- DICOM Tree Controls -------";
inline constexpr char Panel_Button[] = "Update DB";
inline constexpr char Panel_Box[] = "Discriminate on:";
inline constexpr char Panel_Label[] = "= %s";
inline constexpr char Panel_Entering[] = "\xF1 --- Entering DICOM Tree Controls (#%d) ---";
inline constexpr char Help_Topic[] = "class_tree";

}  // namespace selector
