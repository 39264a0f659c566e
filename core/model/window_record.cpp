// The model's record of a window: construction, the plane/pixel conversions
// and the window list of the window module.
#include "core/model/window_record.h"

#include <atomic>

#include "core/model/model_texts.h"
#include "core/model/model_variables.h"
#include "plugin_api/names/system_viewport_names.h"
#include "support/utilcore/messages.h"

namespace {

// Converts points and regions between the scrolled plane and a window's pixels, and reads the
// window list through three cached variables. A record is reached through the function held in
// record_of, which has to be installed first; until then a lookup gives NULL. Window_List_Get
// takes its upper bound from Window_List_Count, so both agree on which entries exist.
Model_Variable window_nb(var_names::WINDOW_NB);
Model_Variable window_pt(var_names::WINDOW_PT);
Model_Variable window_cur(var_names::WINDOW_CUR);

std::atomic<Window_Record_Fct> record_of{nullptr};

}  // namespace

Window_Record::Window_Record() {
  Class_Magic = MAGIC_WINDOW;
  Class_A = WINDOW_MODE_ONE;
  Class_B = 0;
  View_Rotation.init();
  View_Rotation.rot_x(3.1415927, COMBINE_POST);
}

void Window_Record_Install(Window_Record_Fct record) { record_of.store(record); }

Window_Record* Window_Record_Of(Vorlan_Window* window) {
  // A code is a small integer in a pointer's place, so it must not reach the installed function.
  if (window == nullptr || Window_Is_Code(window)) return nullptr;
  // No window exists before its constructor installed this.
  const Window_Record_Fct record = record_of.load();
  return record != nullptr ? record(window) : nullptr;
}

const Window_Record* Window_Record_Of(const Vorlan_Window* window) {
  return Window_Record_Of(const_cast<Vorlan_Window*>(window));
}

// The y formula is its own inverse, so Wnd_2_Inf repeats it. With Image_H 100 and scroll (10, 20),
// plane (30, 50) gives pixel (20, 70), which converts back to (30, 50).
Point_2D Window_Record::Inf_2_Wnd(const Point_2D& p) const {
  const float hs = float(Scroll_X()), vs = float(Scroll_Y());
  return Point_2D(SPACE_WINDOW, p.x - hs, float(Image_H) - (p.y - vs));
}

Point_2D Window_Record::Wnd_2_Inf(const Point_2D& p) const {
  const float hs = float(Scroll_X()), vs = float(Scroll_Y());
  return Point_2D(SPACE_PLANE, p.x + hs, float(Image_H) - (p.y - vs));
}

Region_2D Window_Record::Inf_2_Wnd(const Region_2D& r) const {
  const Point_2D a = Inf_2_Wnd(Point_2D(r.tag, r.x_min, r.y_min));
  const Point_2D b = Inf_2_Wnd(Point_2D(r.tag, r.x_max, r.y_max));
  // The flip makes y_min the larger value: with Image_H 100 and no scroll, 20 to 50 becomes 80 to
  // 50.
  return Region_2D(SPACE_WINDOW, a.x, a.y, b.x, b.y);
}

Region_2D Window_Record::Wnd_2_Inf(const Region_2D& r) const {
  const Point_2D a = Wnd_2_Inf(Point_2D(r.tag, r.x_min, r.y_min));
  const Point_2D b = Wnd_2_Inf(Point_2D(r.tag, r.x_max, r.y_max));
  return Region_2D(SPACE_PLANE, a.x, a.y, b.x, b.y);
}

int Window_List_Count() {
  const auto* nb = window_nb.As<std::int32_t>();
  if (nb == nullptr || window_pt.Get() == nullptr || *nb <= 0) return 0;
  return *nb < WINDOW_SLOTS ? int(*nb) : WINDOW_SLOTS;
}

Vorlan_Window* Window_List_Get(int i) {
  // The variable's address is the array itself, while that of window_cur holds a single pointer.
  auto** list = window_pt.As<Vorlan_Window*>();
  if (list == nullptr || i < 0 || i >= Window_List_Count()) return nullptr;
  return list[i];
}

Vorlan_Window* Window_List_Current() {
  auto** current = window_cur.As<Vorlan_Window*>();
  return current != nullptr ? *current : nullptr;
}

int Window_Slot(const Vorlan_Window* window) {
  // Code 4 gives slot 0 too; the current window is not looked up here.
  if (window == nullptr || Window_Is_Code(window)) return 0;
  const int index = Window_Record_Of(window)->Class_B_Get();
  if (index < WINDOW_SLOTS) return index;
  Error_Fct(hwnd, Level_Warning, model_texts::Invalid_Window_Index_Window, index, Window_Record_Of(window)->Name_Get());
  return 0;
}
