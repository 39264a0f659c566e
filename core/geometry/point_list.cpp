// The list of user points: growing, naming, removing and the notifications.
#include "core/geometry/point_list.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/geometry/geometry_texts.h"
#include "core/model/broadcast.h"
#include "core/model/model_variables.h"
#include "core/model/random_numbers.h"
#include "plugin_api/names/unregistered_names.h"
#include "support/utilcore/colour.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Manages the array of user points through three registered variables that hold the array, its
// count and the current point. A new point takes two steps: Point_List_Grow appends it and makes
// it current without telling anyone, then the caller fills in its place and Point_Finish sends the
// updates. Removal sends no updates and does not look at the current point, so the caller clears
// that beforehand and notifies afterwards. The array and its points belong to the list, and the
// array is resized with realloc and free.
Model_Variable g_point_pt(var_names::POINT_PT);
Model_Variable g_point_nb(var_names::POINT_NB);
Model_Variable g_point_cur(var_names::POINT_CUR);

}  // namespace

Point_List Point_List_Get() {
  Point_List list;
  list.pt = g_point_pt.As<Vorlan_Point**>();
  list.nb = g_point_nb.As<std::uint32_t>();
  list.cur = g_point_cur.As<Vorlan_Point*>();
  // A partly registered set is reset to all NULL, so callers need only one test.
  if (!list) list = Point_List();
  return list;
}

void Point_Update(Update_Word mask) {
  Fct_Update(mask, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
}

void Point_Redraw(Redraw_Word mask) {
  Fct_Redraw(mask, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
}

Vorlan_Point* Point_List_Grow(const Point_List& list, std::uint16_t kind, int id, const char* unit) {
  const std::uint32_t n = *list.nb;
  // The result goes into a local first: when realloc fails, the old block is still valid and stays
  // in the list.
  void* grown = std::realloc(*list.pt, sizeof(Vorlan_Point*) * (std::size_t(n) + 1));
  if (grown == nullptr) {
    Error_Fct(hwnd, Level_Error, Msg_Memory_Realloc, __LINE__, unit, "*Point_Pt", int(n + 1), 8);
    return nullptr;
  }
  *list.pt = static_cast<Vorlan_Point**>(grown);
  auto* point = new (std::nothrow) Vorlan_Point();
  // The array already has its spare slot here, but the count is unchanged, so the list still reads
  // correctly and the next growth resizes it again.
  if (point == nullptr) {
    Error_Fct(hwnd, Level_Error, Msg_Memory_New, __LINE__, unit);
    return nullptr;
  }
  (*list.pt)[n] = point;
  *list.cur = point;
  *list.nb = n + 1;
  point->Class_A_Set(kind);
  // Only the low 16 bits of the id are kept: 65537 is stored as 1.
  point->Class_B_Set(std::uint16_t(id));
  return point;
}

void Point_Finish(Vorlan_Point* point, int id, const char* name, float size, std::uint32_t colour) {
  if (name != nullptr) {
    point->Name_Set("%s", name);
  } else {
    point->Name_Set("Point_%d", id);
  }
  // 0 is the request for the default, so a point cannot be given size 0 here.
  point->Size_Set(size == 0.0f ? POINT_SIZE_DEFAULT : size);
  if (colour == 0) {
    // Maps a random value from -1..1 onto a hue from 0..1: -0.5 gives 0.25.
    const float hue = (Fct_Random_Float() + 1.0f) * 0.5f;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    HLS_to_RGB(hue, 0.5f, 1.0f, &r, &g, &b);
    point->Color_Set(std::uint8_t(r * 255.0f), std::uint8_t(g * 255.0f), std::uint8_t(b * 255.0f));
  } else {
    point->Color_Set(colour);
  }
  Error_Fct(hwnd, Level_Report, geometry_texts::Point_Create_Point_At, point->Name_Get(),
            double(point->Position.x), double(point->Position.y), double(point->Position.z));
  Point_Update(UPDATE_POINT_CURRENT);
  Point_Update(UPDATE_POINT_LIST);
}

int Point_List_Remove(const Point_List& list, std::uint32_t index, const char* unit) {
  const std::uint32_t n = *list.nb;
  // Also covers an empty list, where n is 0 and no index is valid.
  if (index >= n) return 0;
  delete (*list.pt)[index];
  // With n = 5 and index = 1, the three pointers from slot 2 on move down to slot 1.
  std::memmove(*list.pt + index, *list.pt + index + 1, sizeof(Vorlan_Point*) * std::size_t(n - index - 1));
  *list.nb = n - 1;
  // The last entry is handled apart because realloc to size 0 has no portable result.
  if (n - 1 == 0) {
    std::free(*list.pt);
    *list.pt = nullptr;
    return 1;
  }
  void* shrunk = std::realloc(*list.pt, sizeof(Vorlan_Point*) * std::size_t(n - 1));
  if (shrunk == nullptr) {
    Error_Fct(hwnd, Level_Error, Msg_Memory_Realloc, __LINE__, unit, "*Point_Pt", int(n - 1), 8);
    // The entry is already gone and the count lowered at this point; 0 reports only that the block
    // could not shrink.
    return 0;
  }
  *list.pt = static_cast<Vorlan_Point**>(shrunk);
  return 1;
}

void Point_Current_Set(const Point_List& list, Vorlan_Point* point, bool identity) {
  *list.cur = point;
  // Sent after the pointer is stored, so a receiver that reads the variable finds the new value.
  Point_Update(UPDATE_POINT_CURRENT);
  if (identity) Point_Update(UPDATE_POINT_LIST);
}
