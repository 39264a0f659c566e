// Every text the threshold mode writes: identity, traces, key bindings, the
// "Threshold:" help and usage lines and its blocks of the state script.
#pragma once

#include "support/utilcore/messages.h"

namespace cutoff_texts {

inline constexpr char Name[] = "Threshold";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode Geom, 050";
inline constexpr char Word[] = "Threshold";
inline constexpr char Title[] = "------- Thresholding -------";
inline constexpr char Slider[] = "Threshold";
inline constexpr char Help_Topic[] = "mode_threshold";
inline constexpr char Help_Anchor[] = "threshold";

inline constexpr char Trace_Init[] = "TAG Threshold: Init";
inline constexpr char Trace_Enter[] = " " STYLE_BOLD "--- Entering Threshold Mode ---" STYLE_NORMAL;
// The conversion reads an unsigned long long, so a 64-bit update word has to be cast to that type
// when it is passed.
inline constexpr char Trace_Update[] = "Mode Threshold: Ctrl_Update(flag:%016llx)";
inline constexpr char Trace_Scroll[] = "Mode Cuda Threshold: Ima_Scroll( wnd:%08X, window:%08X, count:%d )";
inline constexpr char Trace_Parse[] = "Mode Cuda Threshold: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Variable[] = "Mode Threshold: Variable_Get(%s)";

// The array's length comes from its entries. The commas matter, because two literals without one
// between them join into a single entry.
inline constexpr const char* Keys[] = {
    "key: \"a\"  map \"Threshold: dec 1.0\"", "key: \"A\"  map \"Threshold: dec 10.0\"",
    "key: \"s\"  map \"Threshold: inc 1.0\"", "key: \"S\"  map \"Threshold: inc 10.0\""};

// The pieces join as adjacent literals, so text must be a string literal and not a variable. The
// result ends in the oblique style; Usage_Lock therefore puts STYLE_NORMAL before its remark.
#define CUTOFF_CMD(text) STYLE_BLUE text STYLE_BLACK STYLE_OBLIQUE "val"

// Each command word is padded to six characters ("lock" plus two spaces, "inc" plus three), so
// that "val" starts at the same place on the four usage lines.
inline constexpr char Usage_Lock[] = CUTOFF_CMD("Threshold: lock  ") STYLE_NORMAL STYLE_WHITE " (val=lock|unlock|toggle)";
inline constexpr char Usage_Value[] = CUTOFF_CMD("Threshold: value ");
inline constexpr char Usage_Inc[] = CUTOFF_CMD("Threshold: inc   ");
inline constexpr char Usage_Dec[] = CUTOFF_CMD("Threshold: dec   ");
inline constexpr const char* Help[] = {STYLE_BOLD STYLE_WHITE "------ Threshold commands -------------", Usage_Lock,
                                       Usage_Value, Usage_Inc, Usage_Dec};

#undef CUTOFF_CMD

inline constexpr char Locked[] = STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_NORMAL STYLE_BLACK " Threshold slider is locked!";

// Takes one floating-point value and keeps two decimals: 12.5 is written as "Threshold: value
// 12.50".
inline constexpr char Save_Value[] = "; --- Fix the Threshol values ---\n; Threshold: value val \nThreshold: value %.2f\n\n";
// Unlike Save_Value, these lines carry no line ends, so whatever writes them has to add them. With
// the size fixed at 3, a dropped line would leave a null pointer at the end.
inline constexpr const char* Save_Lock[3] = {"; --- The Threshold sliders can be locked ---",
                                             "; Threshold: lock value (value=lock|unlock|toggle)",
                                             "Threshold: lock lock"};

}  // namespace cutoff_texts
