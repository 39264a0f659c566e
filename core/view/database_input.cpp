// Input routing of the database view: client pixels into the window plane,
// then the root's Interface_ slots.
#include "core/model/tree_2d.h"
#include "core/view/database_view.h"
#include "core/view/view_common.h"
#include "core/view/view_texts.h"
#include "support/utilcore/messages.h"

namespace {

// Turns window pixel positions into plane points and hands them to the root of the 2D tree. Click,
// key, motion and scroll share Route, which makes the checks, converts the point and calls the
// slot passed in as a lambda; selection repeats those steps itself because it converts a region.
// With no root, no window or a Window_Is_Code window the answer is 0 and no slot runs. Otherwise
// the root's own result goes back unchanged.
template <class Slot>
int Route(const char* name, Vorlan_Window* window, short x, short y, Slot slot) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, "%s()", name);
  Vorlan_2D* root = view::Root();
  if (root == nullptr || window == nullptr || Window_Is_Code(window)) return 0;
  // The point is a local, so the pointer a slot receives is good only until the slot returns.
  Point_2D point = window->Wnd_2_Inf(Point_2D(SPACE_WINDOW, int(x), int(y)));
  return slot(root, &point);
}

}  // namespace

int Database_2D_Click(Vorlan_Window* window, int button, short x, short y) {
  return Route("Database_2D_Click", window, x, y,
               [&](Vorlan_2D* root, Point_2D* p) { return root->Interface_Click(window, button, p); });
}

int Database_2D_Key(Vorlan_Window* window, int key, short x, short y) {
  return Route("Database_2D_Key", window, x, y,
               [&](Vorlan_2D* root, Point_2D* p) { return root->Interface_Key(window, key, p); });
}

int Database_2D_Motion(Vorlan_Window* window, int button, short x, short y) {
  return Route("Database_2D_Motion", window, x, y,
               [&](Vorlan_2D* root, Point_2D* p) { return root->Interface_Motion(window, button, p); });
}

int Database_2D_Scroll(Vorlan_Window* window, int count, short x, short y) {
  return Route("Database_2D_Scroll", window, x, y,
               [&](Vorlan_2D* root, Point_2D* p) { return root->Interface_Scroll(window, count, p); });
}

int Database_2D_Select(Vorlan_Window* window, Region_2D* region) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, view_texts::Database_2D_Select);
  Vorlan_2D* root = view::Root();
  if (root == nullptr || window == nullptr || Window_Is_Code(window) || region == nullptr) return 0;
  Region_2D plane = window->Wnd_2_Inf(*region);
  return root->Interface_Select(window, &plane);
}
