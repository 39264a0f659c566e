/*
 * Holds the interface settings in one struct, V, and publishes its fields to the script engine
 * through a table of pointers. A change of size copies one column of a constant table into the
 * metrics and then broadcasts an update and a redraw, while the other callbacks post a message to
 * the main window. The strings are heap copies owned by V: Strings_Create replaces them and
 * Strings_Free releases them. Vars and Callbacks are matched by position, so they must be edited
 * together.
 */
#include "plugins/system/system_ui/interface_state.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/model/broadcast.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugins/system/system_ui/interface_texts.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace interface_state {

// Value-initialised, so the string pointers start null and the first free in Set has no effect.
Values V{};

namespace {

// What a size change raises: everything, and bit 60, on which modules
// resize their panels.

struct Size_Row {
  // A pointer to member, so one loop can write different fields of V.
  std::int16_t Values::*field;
  std::int16_t column[4];  // Small, Medium, Large, 4K
};

// One row for each metric that follows the size, with its four values in the order of the Size
// enum. For button_dim_big, Medium is column 1 and gives 20. The progress and text heights have no
// row, so a size change leaves them alone.
const Size_Row kSize_Table[] = {
    {&Values::title_font_scale, {9, 10, 14, 24}}, {&Values::tool_font_scale, {7, 9, 11, 20}},
    {&Values::button_dim_big, {15, 20, 25, 45}},  {&Values::button_dim_sml, {12, 16, 19, 39}},
    {&Values::select_dim_big, {21, 23, 25, 45}},  {&Values::list_dim_big, {31, 44, 56, 100}},
    {&Values::list_dim_sml, {18, 22, 26, 55}},    {&Values::list_dim_arrow, {9, 14, 17, 30}},
    {&Values::val_dim_big, {16, 20, 25, 45}},     {&Values::val_dim_mid, {18, 20, 23, 38}},
    {&Values::val_dim_sml, {10, 12, 16, 30}},     {&Values::num_big, {30, 40, 48, 90}},
    {&Values::num_sml, {24, 32, 36, 70}},         {&Values::title_dim_big, {16, 17, 22, 37}},
    {&Values::title_dim_sml, {12, 17, 18, 32}},   {&Values::space_dim, {3, 4, 6, 10}},
    {&Values::cursor_dim, {10, 12, 16, 28}},      {&Values::border_dim, {1, 1, 1, 2}},
    {&Values::menu_height, {20, 26, 26, 38}},     {&Values::tool_width, {220, 250, 350, 650}},
};

// Copies one column into V. The column indexes a four-element array without a check, so callers
// must pass 0 to 3; On_Size clamps first and Numbers_Reset passes a constant. With title_heights
// false the two title rows are skipped and keep their values.
void Apply_Column(int column, bool title_heights) {
  for (const Size_Row& row : kSize_Table) {
    const bool title = row.field == &Values::title_dim_big || row.field == &Values::title_dim_sml;
    if (title && !title_heights) continue;
    V.*row.field = row.column[column];
  }
}

// Posts and returns without waiting, so the window handles the message later, from its queue, and
// not inside the callback that raised it.
void Post_To_Main(unsigned message, Win_WParam wparam) {
  // Without a main window there is nobody to lay out (a NULL window would
  // make a thread message of it).
  if (hwnd != nullptr) (void)Win_Post_Message(hwnd, message, wparam, 0);
}

// One string of the start: a heap copy, reported under `label` on failure.
bool Set(char*& slot, const char* text, const char* label) {
  // The old copy is freed before the new one is made, so text must not point into the slot itself.
  // If strdup fails the slot is left null, not dangling.
  std::free(slot);
  slot = strdup(text);
  if (slot != nullptr) return true;
  Error_Memory(Memory_Call::Strdup, __LINE__, interface_texts::Source, label, 0, 0);
  return false;
}

}  // namespace

using module_words::Var_Entry;

// Entries point straight at the fields of V, so a write through the registry changes the setting
// itself and the callback has to run afterwards. The position in this table picks the callback:
// index 0 is the size with On_Size, index 2 the floating flag with On_Floating, and index 10, the
// title font name, is the first with On_Relayout. An entry inserted here needs one at the same
// place in Callbacks.
const Var_Entry Vars[Var_Nb] = {
    {var_names::INTERFACE_SIZE, &V.size, 0x8010, 1},
    {var_names::INTERFACE_ANONYMOUS, &V.anonymous, 0x0011, 1},
    {var_names::INTERFACE_FLOATING, &V.floating, 0x8010, 1},
    {var_names::INTERFACE_HELP_KEY, &V.help_key, 0x1000, 1},
    {var_names::INTERFACE_HELP_INDEX, &V.help_index, 0x1000, 1},
    {var_names::INTERFACE_HELP_NAME, &V.help_name, 0x1000, 1},
    {var_names::INTERFACE_HELP_LOCAL, &V.help_local, 0x1000, 1},
    {var_names::INTERFACE_SCROLL_LOCK_KEY, &V.scroll_lock_key, 0x1000, 1},
    {var_names::INTERFACE_LOCK_FOCUS, &V.lock_focus, 0x8010, 1},
    {var_names::INTERFACE_LOCK_ACTION, &V.lock_action, 0x8010, 1},
    {var_names::INTERFACE_TITLE_FONT_NAME, &V.title_font_name, 0x1000, 1},
    {var_names::INTERFACE_TITLE_FONT_SCALE, &V.title_font_scale, 0x0020, 1},
    {var_names::INTERFACE_TITLE_FONT_WEIGHT, &V.title_font_weight, 0x1000, 1},
    {var_names::INTERFACE_TOOL_FONT_NAME, &V.tool_font_name, 0x1000, 1},
    {var_names::INTERFACE_TOOL_FONT_SCALE, &V.tool_font_scale, 0x0020, 1},
    {var_names::INTERFACE_TOOL_FONT_WEIGHT, &V.tool_font_weight, 0x1000, 1},
    {var_names::INTERFACE_BUTTON_DIM_BIG, &V.button_dim_big, 0x0021, 1},
    {var_names::INTERFACE_BUTTON_DIM_SML, &V.button_dim_sml, 0x0021, 1},
    {var_names::INTERFACE_LIST_DIM_BIG, &V.list_dim_big, 0x0021, 1},
    {var_names::INTERFACE_LIST_DIM_SML, &V.list_dim_sml, 0x0021, 1},
    {var_names::INTERFACE_LIST_DIM_ARROW, &V.list_dim_arrow, 0x0021, 1},
    {var_names::INTERFACE_VAL_DIM_BIG, &V.val_dim_big, 0x0021, 1},
    {var_names::INTERFACE_VAL_DIM_MID, &V.val_dim_mid, 0x0021, 1},
    {var_names::INTERFACE_VAL_DIM_SML, &V.val_dim_sml, 0x0021, 1},
    {var_names::INTERFACE_NUM_BIG, &V.num_big, 0x0021, 1},
    {var_names::INTERFACE_NUM_SML, &V.num_sml, 0x0021, 1},
    {var_names::INTERFACE_SELECT_DIM_BIG, &V.select_dim_big, 0x0021, 1},
    {var_names::INTERFACE_TITLE_DIM_BIG, &V.title_dim_big, 0x0021, 1},
    {var_names::INTERFACE_TITLE_DIM_SML, &V.title_dim_sml, 0x0021, 1},
    {var_names::INTERFACE_SPACE_DIM, &V.space_dim, 0x0021, 1},
    {var_names::INTERFACE_CURSOR_DIM, &V.cursor_dim, 0x0021, 1},
    {var_names::INTERFACE_BORDER_DIM, &V.border_dim, 0x0021, 1},
    {var_names::INTERFACE_TOOL_WIDTH, &V.tool_width, 0x0020, 1},
    {var_names::INTERFACE_PROGRESS_HEIGHT, &V.progress_height, 0x0020, 1},
    {var_names::INTERFACE_TEXT_HEIGHT, &V.text_height, 0x0020, 1},
    {var_names::INTERFACE_MENU_HEIGHT, &V.menu_height, 0x0020, 1},
};

// The first ten have their own callbacks or none; every metric after them
// relays the windows out.
const Var_Callback Callbacks[Var_Nb] = {
    &On_Size,     nullptr,      &On_Floating, nullptr,      nullptr,      nullptr,      nullptr,
    nullptr,      nullptr,      nullptr,      &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout,
    &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout,
    &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout,
    &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout, &On_Relayout,
    &On_Relayout,
};

// Writes the start values without a broadcast or a message, so windows are not told of them from
// here.
void Numbers_Reset() {
  V.size = Size_Large;
  V.anonymous = 0;
  V.floating = 0;
  V.lock_focus = 0;
  V.lock_action = 0;
  // Passing false keeps the title rows out, and the two lines below set those heights to 0. They
  // stay 0 until On_Size runs or a script sets them; at Large, On_Size gives 22 and 18.
  Apply_Column(Size_Large, false);
  V.title_dim_big = 0;
  V.title_dim_sml = 0;
  V.progress_height = 14;
  V.text_height = 150;
}

// The copies are chained with &&, so the first failure stops the rest: earlier slots hold their
// new text and later ones are untouched. help_local is not set here and stays null until something
// else fills it.
int Strings_Create() {
  // Compares just the first four characters, with case, so a program name that begins with "Pomu"
  // selects that edition's help folder and help name.
  const bool pomu = std::strncmp(Prog_Name, interface_texts::Edition_Pomu, 4) == 0;
  // A local string is enough, because Set makes its own heap copy.
  const std::string index =
      std::string(interface_texts::Help_Site) + (pomu ? interface_texts::Help_Path_Pomu : interface_texts::Help_Path);
  return Set(V.title_font_name, "Arial", "Title_Font_Name") && Set(V.title_font_weight, "bold", "Title_Font_Weight") &&
                 Set(V.tool_font_name, "Arial", "Tools_Font_Name") &&
                 Set(V.tool_font_weight, "bold", "Tools_Font_Weight") &&
                 Set(V.help_key, "F12", "Interface_Help_Key") &&
                 Set(V.scroll_lock_key, "SCROLL_LOCK", "Interface_ScrollLock_Key") &&
                 Set(V.help_name, pomu ? interface_texts::Help_Name_Pomu : interface_texts::Help_Name,
                     "Interface_Help_Name") &&
                 Set(V.help_index, index.c_str(), "Interface_Help_Index")
             ? 1
             : 0;
}

// Covers nine pointers, the eight set at the start and help_local. free accepts null, so slots
// never filled do no harm, but whatever is stored in one must come from the malloc family.
void Strings_Free() {
  for (char** s : {&V.help_key, &V.help_index, &V.help_name, &V.help_local, &V.scroll_lock_key, &V.title_font_name,
                   &V.title_font_weight, &V.tool_font_name, &V.tool_font_weight}) {
    std::free(*s);
    *s = nullptr;
  }
}

// The registry hands out the raw byte, so a script may have stored a value beyond the last column.
// Clamping before Apply_Column keeps the index inside the row: a stored 7 becomes 3, the 4K
// column. The byte is unsigned, so there is no lower limit to check.
int On_Size() {
  if (V.size > Size_4K) V.size = Size_4K;
  // True includes the title heights, which the start values leave at 0.
  Apply_Column(V.size, true);
  (void)Fct_Update(UPDATE_ALL, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_ALL, nullptr, nullptr, nullptr);
  return 1;
}

// The message does not carry the new state, just the fact that the flag was written.
int On_Floating() {
  Post_To_Main(WM_VORLAN_FLOAT, 0);
  return 1;
}

// Both message parameters are constants, so the message acts as a request to lay out again and
// gives no real size. Setting several metrics in a row posts one message for each.
int On_Relayout() {
  Post_To_Main(WM_SIZE, SIZE_RESTORED);
  return 1;
}

}  // namespace interface_state
