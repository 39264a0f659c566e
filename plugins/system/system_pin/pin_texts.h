// Every text the marker table module writes, in one place.
#pragma once

namespace pin_texts {

inline constexpr char Name[] = "Marker";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Marker: Init";
inline constexpr char Trace_Exit[] = "System Marker: Exit";
inline constexpr char Trace_Parse[] = "System Marker: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System Marker: Variable_Get(%s)";

// Sources and variables named by the memory reports.
inline constexpr char Source[] = "marker";
inline constexpr char Var_Label[] = "Marker_Label[i]";
inline constexpr char Var_Label_List[] = "Marker_Label[list_pt[i]]";
inline constexpr char Var_Colours[] = "col";

// A marker's start name.
inline constexpr char Default_Label[] = "Ref-%-2d";

inline constexpr char Help_Title[] = "\xF1\x03" "------ Marker -------------";
inline constexpr char Help_Current[] = "\x01" "Marker: " "\x01" "current " "\x02" "value (0<=value<=%d)";
inline constexpr char Help_Number[] = "\x01" "Marker: " "\x01" "number " "\x02" "value (16<=value<=%d)";
inline constexpr const char* Help_Rest[] = {
    "\x01" "Marker: " "\x01" "size " "\x02" "value",
    "\x01" "Marker: " "\x02\xF2" "t_marker" "\xF0" " " "\x01" "color" "\x02\xF2" " R G B" "\xF0" " " "\x03"
    "(0<=RGB<256)",
    "\x01" "Marker: " "\x02\xF2" "t_marker" "\xF0" " " "\x01" "delete",
    "\x01" "Marker: " "\x02\xF2" "t_marker" "\xF0" " " "\x01" "label" "\x02\xF2" " label_string",
};

inline constexpr char Usage_Current[] = "\x01" "Marker: " "\x01" "current " "\x02" "value";
inline constexpr char Usage_Size[] = "\x01" "Marker: " "\x01" "size " "\x02" "value";
inline constexpr char Usage_Number[] = "\x01" "Marker: number " "\x02" "value";
inline constexpr char Usage_Color[] = "\x01" "Marker: " "\x02\xF2" "t_marker" "\xF0" " " "\x01" "color" "\x02\xF2"
    " R G B";
inline constexpr char Usage_Delete[] = "\x01" "Marker:" "\x02\xF2" " t_marker" "\x01" " delete";
inline constexpr char Usage_Label[] = "\x01" "Marker: " "\x02\xF2" "t_marker" "\xF0" " " "\x01" "label" "\x02\xF2"
    " label_string";

inline constexpr char Save_Size[] = "Marker: size %.2f\n";
inline constexpr char Save_Label[] = "Marker: %d label \"%s\"\n";
inline constexpr char Save_Color[] = "Marker: %d color %d %d %d\n";

}  // namespace pin_texts
