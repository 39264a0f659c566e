// Every text the region-of-interest mode writes: identity, traces, key
// bindings, the "ROI:" help and usage lines, its warning and the blocks of
// the state script.
#pragma once

#include "support/utilcore/messages.h"

namespace roi_texts {

// Supplies the mode's wording as compile-time constants, declared inline so that the sources
// including them share one copy. Plain words and captions are used as they stand, while the
// traces, the warning and the save blocks are printf-style formats whose conversions fix the
// number and type of arguments a caller must pass. The save blocks write commands in the form the
// usage lines describe.
inline constexpr char Name[] = "ROI";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Sort[] = "Mode Geom, 070";
inline constexpr char Word[] = "ROI";
inline constexpr char Title[] = "------- Volume ROI -------";
inline constexpr char Help_Topic[] = "mode_roi";

inline constexpr char Trace_Init[] = "Mode Cuda ROI: Init";
inline constexpr char Trace_Exit[] = "Mode Cuda ROI: Exit";
inline constexpr char Trace_Enter[] = " " STYLE_BOLD "--- Entering ROI Mode ---" STYLE_NORMAL;
// The conversion needs an unsigned long long, so a 64-bit word should be cast to it; 0x500 prints
// as 0000000000000500.
inline constexpr char Trace_Update[] = "Mode Cuda ROI: Ctrl_Update(flag:%016llx)";
inline constexpr char Trace_Parse[] = "Mode Cuda ROI: Script_Parse(nb_arg=%d)";

inline constexpr const char* Keys[] = {
    "key: \"F5\"  map \"ROI: mode 1\"", "key: \"F6\"  map \"ROI: mode 2\"",
    "key: \"F7\"  map \"ROI: mode 3\"", "key: \"F8\"  map \"ROI: mode 4\""};

inline constexpr char Usage_Min[] = STYLE_BLUE "ROI: min " STYLE_BLACK STYLE_OBLIQUE "x y z";
inline constexpr char Usage_Max[] = STYLE_BLUE "ROI: max " STYLE_BLACK STYLE_OBLIQUE "x y z";
inline constexpr char Usage_Mode[] = STYLE_BLUE "ROI: mode " STYLE_BLACK STYLE_OBLIQUE "(inc|dec|1|2|3|4)";
inline constexpr const char* Help[] = {STYLE_BOLD STYLE_WHITE "------ ROI commands -------------", Usage_Min,
                                       Usage_Max};

// Takes the rejected argument as text, so a word that is no number can be shown as it was typed.
inline constexpr char Invalid_Mode[] = "Invalid ROI mode value (%s) must be \"1\" to \"4\"";

inline constexpr char Save_Mode[] = "; --- Oversampling mode ---\nROI: mode %d\n\n";
// Takes three ints in the order x, y, z; 10, 20 and 30 end the block with "ROI: min 10 20 30" and
// a blank line.
inline constexpr char Save_Min[] = "; --- ROI clip minimum values ---\n; ROI: min x y z\nROI: min %d %d %d\n\n";
inline constexpr char Save_Max[] = "; --- ROI clip maximum values ---\n; ROI: max x y z\nROI: max %d %d %d\n\n";

// The panel's captions and help anchors.
inline constexpr const char* Step_Names[4] = {"Normal", "Fast", "Faster", "Fastest"};
// Indexed by roi_panel::State::direction, so the order here must stay 0, 1, 2 as listed there.
inline constexpr const char* Direction_Names[3] = {"dir X-Y", "dir X-Z", "dir Z-Y"};
inline constexpr char Slider[] = "Demo Frame";
inline constexpr char Anchor_Slice[] = "slice";
inline constexpr char Anchor_Direction[] = "dir";
inline constexpr char Anchor_Step[] = "subsampling";
inline constexpr char Preview_Gl_Failed[] = "Error: in ZGL_CONTEXT_RGB( box_image )";
inline constexpr short Count_Font_Size = 10;

}  // namespace roi_texts
