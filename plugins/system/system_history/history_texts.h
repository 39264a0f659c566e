// Every text the undo module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace history_texts {

inline constexpr char Name[] = "undo";
inline constexpr char Word[] = "Undo";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Undo: Init";
inline constexpr char Trace_Exit[] = "System Undo: Exit";
inline constexpr char Trace_Parse[] = "System Undo: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System Undo: Variable_Get(%s)";

inline constexpr char Help_Title[] = STYLE_BOLD STYLE_WHITE "------ Undo commands -------------";
inline constexpr char Help_Number[] = STYLE_BLUE "Undo: number " STYLE_BLUE "value (0<=value<=%d)";
inline constexpr const char* Help_Rest[] = {
    STYLE_BLUE "Undo: size\t" STYLE_BLUE "value (in Mb)",
    STYLE_BLUE "Undo: undo",
    STYLE_BLUE "Undo: redo",
};

inline constexpr char Usage_Number[] = STYLE_BLUE "Undo: number " STYLE_BLUE "value";
inline constexpr char Usage_Size[] = STYLE_BLUE "Undo: size " STYLE_BLUE "value";
inline constexpr char Usage_Undo[] = STYLE_BLUE "Undo: undo";
inline constexpr char Usage_Redo[] = STYLE_BLUE "Undo: redo";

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
