/*
 * Keeps the module's variables in one static block, V, and publishes them by name through Vars,
 * whose entries hold addresses inside V. The two arrays in V are heap memory owned here:
 * Frame_Cur_Create and Frame_List_Build free the old one before allocating, and Free_All releases
 * both. Reset assigns V and D in place, so the addresses in the table stay valid.
 */
#include "plugins/system/system_pointer/pointer_state.h"

#include <cstdlib>

#include "plugin_api/names/system_pointer_names.h"
#include "plugins/system/system_pointer/pointer_texts.h"
#include "support/utilcore/messages.h"

namespace pointer_state {

Values V;
Drag D;

const module_words::Var_Entry Vars[Var_Nb] = {
    {var_names::DRAG_FLAG, &V.drag_flag, Var_Unsigned | Var_Char | Var_Hidden, 1},
    {var_names::DRAG_WND, &V.drag_wnd, Var_Pointer | Var_Hidden, 1},
    {var_names::FRAME_OVR, &V.frame_ovr, Var_Pointer, 1},
    {var_names::FRAME_CUR, &V.frame_cur, Var_Pointer, 1},
    {var_names::FRAME_TOTAL, &V.frame_total, Var_Unsigned | Var_Int, 1},
    {var_names::FRAME_LIST, &V.frame_list, Var_Unsigned | Var_Array | Var_Int | Var_Read_Only, 0, &V.frame_total},
    {var_names::MOUSE_WND, &V.mouse_wnd, Var_Pointer, 1},
    {var_names::MOUSE_INF, &V.mouse_inf, Var_Pointer, 1},
    {var_names::MOUSE_FRM, &V.mouse_frm, Var_Pointer, 1},
    {var_names::FCT_REDRAW, &V.fct_redraw, Var_Pointer | Var_Hidden, 1},
    {var_names::FLAG_UPDATE, &V.flag_update, Var_Unsigned | Var_Long, 1},
    {var_names::FLAG_REDRAW, &V.flag_redraw, Var_Unsigned | Var_Long, 1},
};

void Free_All() {
  std::free(V.frame_cur);
  V.frame_cur = nullptr;
  std::free(V.frame_list);
  V.frame_list = nullptr;
  V.frame_total = 0;
}

void Reset() {
  // Must come first: the next line overwrites both pointers and would leak their arrays.
  Free_All();
  V = Values{};
  D = Drag{};
}

int Frame_Cur_Create() {
  std::free(V.frame_cur);
  // calloc leaves all ten entries null; the array owns only the pointers, not what they point at.
  V.frame_cur = static_cast<Vorlan_2D**>(std::calloc(10, sizeof(Vorlan_2D*)));
  if (V.frame_cur != nullptr) return 1;
  Error_Fct(hwnd, Level_Error, "%s", pointer_texts::No_Memory);
  return 0;
}

// Success leaves V.frame_total alone, so it has to equal n for $FRAME_LIST to report the right
// length.
int Frame_List_Build(std::uint32_t n) {
  std::free(V.frame_list);
  V.frame_list = nullptr;
  if (n == 0) return 1;
  V.frame_list = static_cast<std::uint32_t*>(std::malloc(n * sizeof(std::uint32_t)));
  if (V.frame_list == nullptr) {
    V.frame_total = 0;
    Error_Fct(hwnd, Level_Error, "%s", pointer_texts::No_Memory);
    return 0;
  }
  for (std::uint32_t i = 0; i < n; ++i) V.frame_list[i] = i + 1;
  return 1;
}

}  // namespace pointer_state
