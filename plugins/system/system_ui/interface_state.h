// The interface metrics: the storage of the 36 $INTERFACE_* variables, the
// size table that fills the control sizes, and the change callbacks that
// make the host lay its windows out again. [gui thread] throughout.
#pragma once

#include <cstdint>

#include "core/services/script_types.h"
#include "plugins/common/module_words.h"

namespace interface_state {

// The size setting's columns.
enum Size : std::uint8_t { Size_Small = 0, Size_Medium = 1, Size_Large = 2, Size_4K = 3 };

struct Values {
  std::uint8_t size;
  char anonymous;
  std::uint8_t floating;
  char* help_key;
  char* help_index;
  char* help_name;
  char* help_local;
  char* scroll_lock_key;
  std::uint8_t lock_focus;
  std::uint8_t lock_action;
  char* title_font_name;
  std::int16_t title_font_scale;
  char* title_font_weight;
  char* tool_font_name;
  std::int16_t tool_font_scale;
  char* tool_font_weight;
  std::int16_t button_dim_big, button_dim_sml;
  std::int16_t list_dim_big, list_dim_sml, list_dim_arrow;
  std::int16_t val_dim_big, val_dim_mid, val_dim_sml;
  std::int16_t num_big, num_sml;
  std::int16_t select_dim_big;
  std::int16_t title_dim_big, title_dim_sml;
  std::int16_t space_dim;
  std::int16_t cursor_dim;
  std::int16_t border_dim;
  std::int16_t tool_width;
  std::int16_t progress_height;
  std::int16_t text_height;
  std::int16_t menu_height;
};
extern Values V;

inline constexpr int Var_Nb = 36;
// The variables in registration order, and each one's change callback
// (same index; NULL when none).
extern const module_words::Var_Entry Vars[Var_Nb];
extern const Var_Callback Callbacks[Var_Nb];

// Puts every number back to its start value (the Large column, title
// heights 0); strings are left alone.
void Numbers_Reset();
// Sets the eight strings of the start; 0 (reported) when a copy failed.
int Strings_Create();
// Frees every string variable.
void Strings_Free();

// Change callbacks. Size: clamps to 3, writes the column and broadcasts a
// full update and redraw. Floating: WM_USER+4 to the main window. Relayout:
// WM_SIZE (restored, zero size) to the main window.
int On_Size();
int On_Floating();
int On_Relayout();

}  // namespace interface_state
