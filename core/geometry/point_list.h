// The list of user points shared by the 2D and 3D point operations (internal
// to core/geometry).
#pragma once

#include <cstdint>

#include "core/geometry/user_point.h"
#include "core/model/change_words.h"

// The three list variables; all NULL when any of them is not registered.
struct Point_List {
  Vorlan_Point*** pt = nullptr;
  std::uint32_t* nb = nullptr;
  Vorlan_Point** cur = nullptr;
  explicit operator bool() const { return pt != nullptr && nb != nullptr && cur != nullptr; }
};

// [gui thread] The list variables.
Point_List Point_List_Get();
// [gui thread] Appends a new point of the kind and id, which becomes current;
// NULL after the realloc report naming `unit` when the list cannot grow.
Vorlan_Point* Point_List_Grow(const Point_List& list, std::uint16_t kind, int id, const char* unit);
// [gui thread] Name ("Point_%d" without one), size (0: 10), colour (0: a
// random saturated hue), the creation report and updates 0x2001, 0x2002.
void Point_Finish(Vorlan_Point* point, int id, const char* name, float size, std::uint32_t colour);
// [gui thread] Destroys entry `index` and closes the gap; the array is freed
// at 0 entries. 0 (reported, the larger block kept) when it cannot shrink.
int Point_List_Remove(const Point_List& list, std::uint32_t index, const char* unit);
// [gui thread] $POINT_CUR := point, then Fct_Update(UPDATE_POINT_CURRENT) and,
// when `identity`, Fct_Update(UPDATE_POINT_LIST).
void Point_Current_Set(const Point_List& list, Vorlan_Point* point, bool identity);
// [any thread] Fct_Update / Fct_Redraw of `mask` with no window, object or region.
void Point_Update(Update_Word mask);
void Point_Redraw(Redraw_Word mask);

