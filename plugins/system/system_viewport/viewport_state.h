// The window layout: the $WINDOW_* storage, the four image windows around
// the split point, their frame layout and refresh. [gui thread] throughout,
// except the variable table, which the script thread reads.
#pragma once

#include <cstdint>

#include "core/model/change_words.h"
#include "core/view/vorlan_window.h"
#include "core/services/script_types.h"
#include "platform/os/os_handle.h"
#include "plugins/common/module_words.h"
#include "widgets/buttons.h"

namespace viewport {

// Layout modes of $WINDOW_SPLIT_MODE; 0 to 3 are drawn from the split point.
inline constexpr int Mode_Split = 3;
inline constexpr int Mode_Floating = 4;
inline constexpr int Mode_Free = 5;

inline constexpr int Windows_Made = 4;
inline constexpr int Bar_Thick = 8;


struct Values {
  std::int32_t list[WINDOW_SLOTS];  // in place, as the model reads arrays
  std::uint32_t max = WINDOW_SLOTS;
  std::uint32_t nb;
  Vorlan_Window* cur;
  Vorlan_Window* ovr;
  Vorlan_Window* pt[WINDOW_SLOTS];  // in place
  std::int32_t split_mode;
  std::int32_t split_vert;
  std::int32_t split_horiz;  // from the bottom
  std::int32_t ima_dim_x, ima_dim_y;
  std::uint32_t main_pos_x, main_pos_y, main_dim_x, main_dim_y;
  std::uint32_t text_pos_x, text_pos_y, text_dim_x, text_dim_y;
  std::uint32_t tool_pos_x, tool_pos_y, tool_dim_x, tool_dim_y;
  std::uint32_t mode_pos_x, mode_pos_y, mode_dim_x, mode_dim_y;
};
extern Values V;

// What else the module remembers between calls.
struct Area {
  Win_Handle window = nullptr;
  bool sized = false;
  bool over = false;
  bool drag_vert = false;
  bool drag_horiz = false;
  Buttons bar_horiz;
  Buttons bar_vert;
};
extern Area A;

inline constexpr int Var_Nb = 27;
extern const module_words::Var_Entry Vars[Var_Nb];
// The change callback of each variable (same index; NULL when none).
extern const Var_Callback Callbacks[Var_Nb];

// Every value back to its start; no window.
void Reset();
// The first creation of the area: four windows in the area `area`. 0 when
// a window cannot be made (reported).
int Windows_Create(Win_Handle area);
// Destroys every window and its child windows.
void Windows_Destroy();

// Clamps the split point, places the bars and moves the four frame windows.
void Split_Apply();
// A resize of the area (first one: the split point becomes (0, height)).
void Area_Resize(int width, int height);
// The frame layout of one window (update bit 0x10000).
void Frame_Layout(Vorlan_Window* window);
// The refresh of one window (update bits 0x20000 and 0x100000000).
void Window_Refresh(Vorlan_Window* window, std::uint64_t mask);
// Records the outer size of a window's frame window.
void Outer_Set(Vorlan_Window* window, int width, int height);
// Moves the frame window of `window` to the area rectangle (top-left origin).
void Frame_Move(Vorlan_Window* window, int left, int top, int width, int height);
// The window with this frame or inner handle, NULL when none.
Vorlan_Window* Window_Of(Win_Handle handle);

// Background colour of a window (kept in its inner box).
inline const Colors& Background(const Vorlan_Window* w) { return w->Image_Box.Color; }

}  // namespace viewport
