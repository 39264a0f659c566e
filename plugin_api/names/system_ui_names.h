// Names of the variables the module in plugins/system/system_ui registers. A
// part that reads one by name takes it from here, so each name is spelt once;
// the text stays the name scripts and state files use.
#pragma once

namespace var_names {

// Compile-time text constants for looking up the interface module's variables, so a mistyped
// identifier stops the build where a mistyped literal would only fail at run time. Each definition
// is inline, so the sources that include the header share one array per name. Compare a name from
// a script by its characters: equal text held elsewhere has another address, and the == operator
// on the arrays compares addresses.
inline constexpr char INTERFACE_ANONYMOUS[] = "$INTERFACE_ANONYMOUS";
inline constexpr char INTERFACE_BORDER_DIM[] = "$INTERFACE_BORDER_DIM";
inline constexpr char INTERFACE_BUTTON_DIM_BIG[] = "$INTERFACE_BUTTON_DIM_BIG";
inline constexpr char INTERFACE_BUTTON_DIM_SML[] = "$INTERFACE_BUTTON_DIM_SML";
inline constexpr char INTERFACE_CURSOR_DIM[] = "$INTERFACE_CURSOR_DIM";
inline constexpr char INTERFACE_FLOATING[] = "$INTERFACE_FLOATING";
inline constexpr char INTERFACE_HELP_INDEX[] = "$INTERFACE_HELP_INDEX";
inline constexpr char INTERFACE_HELP_KEY[] = "$INTERFACE_HELP_KEY";
inline constexpr char INTERFACE_HELP_LOCAL[] = "$INTERFACE_HELP_LOCAL";
inline constexpr char INTERFACE_HELP_NAME[] = "$INTERFACE_HELP_NAME";
// The LIST sizes add an ARROW entry to the usual BIG and SML pair, so the endings are not the same
// from one group to the next.
inline constexpr char INTERFACE_LIST_DIM_ARROW[] = "$INTERFACE_LIST_DIM_ARROW";
inline constexpr char INTERFACE_LIST_DIM_BIG[] = "$INTERFACE_LIST_DIM_BIG";
inline constexpr char INTERFACE_LIST_DIM_SML[] = "$INTERFACE_LIST_DIM_SML";
inline constexpr char INTERFACE_LOCK_ACTION[] = "$INTERFACE_LOCK_ACTION";
inline constexpr char INTERFACE_LOCK_FOCUS[] = "$INTERFACE_LOCK_FOCUS";
inline constexpr char INTERFACE_MENU_HEIGHT[] = "$INTERFACE_MENU_HEIGHT";
inline constexpr char INTERFACE_NUM_BIG[] = "$INTERFACE_NUM_BIG";
inline constexpr char INTERFACE_NUM_SML[] = "$INTERFACE_NUM_SML";
inline constexpr char INTERFACE_PROGRESS_HEIGHT[] = "$INTERFACE_PROGRESS_HEIGHT";
inline constexpr char INTERFACE_SCROLL_LOCK_KEY[] = "$INTERFACE_SCROLL_LOCK_KEY";
// There is no SML partner for this name, unlike the BUTTON, LIST, TITLE and VAL groups.
inline constexpr char INTERFACE_SELECT_DIM_BIG[] = "$INTERFACE_SELECT_DIM_BIG";
inline constexpr char INTERFACE_SIZE[] = "$INTERFACE_SIZE";
inline constexpr char INTERFACE_SPACE_DIM[] = "$INTERFACE_SPACE_DIM";
inline constexpr char INTERFACE_TEXT_HEIGHT[] = "$INTERFACE_TEXT_HEIGHT";
inline constexpr char INTERFACE_TITLE_DIM_BIG[] = "$INTERFACE_TITLE_DIM_BIG";
inline constexpr char INTERFACE_TITLE_DIM_SML[] = "$INTERFACE_TITLE_DIM_SML";
// A font is spread over three variables, NAME, SCALE and WEIGHT, each looked up on its own; the
// TOOL font below repeats the same three endings.
inline constexpr char INTERFACE_TITLE_FONT_NAME[] = "$INTERFACE_TITLE_FONT_NAME";
inline constexpr char INTERFACE_TITLE_FONT_SCALE[] = "$INTERFACE_TITLE_FONT_SCALE";
inline constexpr char INTERFACE_TITLE_FONT_WEIGHT[] = "$INTERFACE_TITLE_FONT_WEIGHT";
inline constexpr char INTERFACE_TOOL_FONT_NAME[] = "$INTERFACE_TOOL_FONT_NAME";
inline constexpr char INTERFACE_TOOL_FONT_SCALE[] = "$INTERFACE_TOOL_FONT_SCALE";
inline constexpr char INTERFACE_TOOL_FONT_WEIGHT[] = "$INTERFACE_TOOL_FONT_WEIGHT";
inline constexpr char INTERFACE_TOOL_WIDTH[] = "$INTERFACE_TOOL_WIDTH";
// This group has a third step, MID, between BIG and SML.
inline constexpr char INTERFACE_VAL_DIM_BIG[] = "$INTERFACE_VAL_DIM_BIG";
inline constexpr char INTERFACE_VAL_DIM_MID[] = "$INTERFACE_VAL_DIM_MID";
inline constexpr char INTERFACE_VAL_DIM_SML[] = "$INTERFACE_VAL_DIM_SML";

}  // namespace var_names
