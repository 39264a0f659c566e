// The mouse module's variables and its private state. [gui thread]
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"
#include "core/services/script_types.h"
#include "plugins/common/module_words.h"

class Vorlan_2D;
class Vorlan_Window;

namespace pointer_state {

struct Values {
  std::uint8_t drag_flag = 0;
  Region_2D drag_wnd{SPACE_WINDOW, 0, 0, 0, 0};
  Vorlan_2D* frame_ovr = nullptr;
  Vorlan_2D** frame_cur = nullptr;  // 10 entries while loaded
  std::uint32_t frame_total = 0;
  std::uint32_t* frame_list = nullptr;
  Point_2D mouse_wnd;
  Point_2D mouse_inf;
  Point_2D mouse_frm;
  void* fct_redraw = nullptr;
  std::uint64_t flag_update = 0;
  std::uint64_t flag_redraw = 0;
};
extern Values V;

// Rubber band's press point and the Ctrl panning state.
struct Drag {
  Point_2D press;
  bool panning = false;
  int start_x = 0, start_y = 0;
  float start_h = 0.0f, start_v = 0.0f;
};
extern Drag D;

inline constexpr int Var_Nb = 12;
extern const module_words::Var_Entry Vars[Var_Nb];

// Everything back to zero (load and Exit).
void Reset();
// $FRAME_CUR's ten entries; 0 when the allocation failed (reported).
int Frame_Cur_Create();
void Free_All();
// $FRAME_LIST rebuilt as 1 .. n; 0 when the allocation failed (reported).
int Frame_List_Build(std::uint32_t n);

}  // namespace pointer_state
