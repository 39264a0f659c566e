// Every text the undo module writes, in one place.
#pragma once

namespace history_texts {

inline constexpr char Name[] = "undo";
inline constexpr char Word[] = "Undo";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Undo: Init";
inline constexpr char Trace_Exit[] = "System Undo: Exit";
inline constexpr char Trace_Parse[] = "System Undo: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System Undo: Variable_Get(%s)";

inline constexpr char Help_Title[] = "\xF1\x03" "------ Undo commands -------------";
inline constexpr char Help_Number[] = "\x01" "Undo: number " "\x01" "value (0<=value<=%d)";
inline constexpr const char* Help_Rest[] = {
    "\x01" "Undo: size\t" "\x01" "value (in Mb)",
    "\x01" "Undo: undo",
    "\x01" "Undo: redo",
};

inline constexpr char Usage_Number[] = "\x01" "Undo: number " "\x01" "value";
inline constexpr char Usage_Size[] = "\x01" "Undo: size " "\x01" "value";
inline constexpr char Usage_Undo[] = "\x01" "Undo: undo";
inline constexpr char Usage_Redo[] = "\x01" "Undo: redo";

// What an argument that is not a usable number is reported as.
inline constexpr char Bad_Number[] = "number of steps 0 to 65535";
inline constexpr char Bad_Size[] = "size 0 to %d Mb";

// The default key bindings: "key:" lines made of the key name and the script.
inline constexpr char Key_Line[] = "key: \"%s\" map \"%s\"";
inline constexpr char Key_Undo[] = "CTRL_Z";
inline constexpr char Script_Undo[] = "undo: undo";
inline constexpr char Key_Redo[] = "CTRL_Y";
inline constexpr char Script_Redo[] = "undo: redo";

}  // namespace history_texts
