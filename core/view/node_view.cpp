// A 2D node's part in the database view: its layout (Resize) and its
// answers to clicks, drags, wheel turns, keys and selections. Frames
// override all of these (frame_view.cpp).
#include <algorithm>

#include "core/model/broadcast.h"
#include "core/model/frame_2d.h"
#include "core/view/cine_loop.h"
#include "core/view/node_geometry.h"
#include "core/view/view_common.h"
#include "core/view/window_changes.h"

namespace {

using namespace view;

// The anchor of Shift selections among nodes; compared, never followed.
Vorlan_2D* node_anchor = nullptr;

// Asks the children in order; the first that takes it ends the walk with 1.
template <class Ask>
int Ask_Children(Vorlan_2D* node, Ask ask) {
  for (int i = 0; i < node->Child_Get_Nb(); ++i) {
    if (ask(node->Child_At(i)) != 0) return 1;
  }
  return 0;
}

// The working area of a layout without one given.
Region_2D Default_Area(const Vorlan_Window* window) {
  const int w = window->Image_W, h = window->Image_H;
  switch (Mode(window)) {
    case WINDOW_MODE_ONE:
      return Region_2D(SPACE_PLANE, 0, 0, w, h);
    case WINDOW_MODE_ALL:
      // min and max keep the limits in order in a tiny window: width 800 gives x from 6 to 800,
      // width 4 gives x from 4 to 6.
      return Region_2D(SPACE_PLANE, std::min(6, w), std::min(6, h), std::max(6, w), std::max(6, h));
    default:
      // View_Resize answers 0 for these modes before it lays anything out, so this region is not
      // used there.
      return Region_2D(SPACE_PLANE);
  }
}

// Only the window's current frame is laid out here; a node flagged current then takes over that
// frame's rectangle, and other nodes lose theirs. Without a current frame the node's rectangle
// stays as it was.
int Resize_One(Vorlan_2D* node, Vorlan_Window* window, Region_2D& r) {
  Vorlan_2D* current = Frame_Cur_Get(window);
  if (current == nullptr) return 0;
  if (!Has_Flag(node, window, FLAG_CURRENT)) {
    node->Inside_Clear(window);
    return 0;
  }
  current->Resize(window, &r);
  const Region_2D rect = current->Inside_Get(window);
  node->Inside_Set(window, rect);
  Vorlan_2D** over = Frame_Over();
  Point_2D* mouse = Mouse_Inf();
  Vorlan_2D_Frame* frame = As_Frame(current);
  // Fills $FRAME_OVR only while it is empty, so a frame already noted there is not replaced by a
  // layout.
  if (over != nullptr && *over == nullptr && mouse != nullptr && frame != nullptr && rect.Inside(*mouse)) {
    *over = current;
    if (Point_2D* mouse_frm = Mouse_Frm()) *mouse_frm = frame->Inf_2_Frm(window, *mouse);
  }
  return 1;
}

// Thumbnails flow in rows: a child that reaches the right limit and is not
// the first of its row starts a new row 8 below the lowest bottom so far.
void Flow_Thumbnails(Vorlan_2D* node, Vorlan_Window* window, Region_2D& r) {
  r.x_min += 16;
  // Taken after the indent, so later rows start under the first thumbnail and not under the node's
  // own row.
  const float row_start = r.x_min;
  const int right = int(r.x_max);
  int lowest = int(r.y_min);
  for (int i = 0; i < node->Child_Get_Nb(); ++i) {
    Vorlan_2D* child = node->Child_At(i);
    child->Resize(window, &r);
    Region_2D rect = child->Inside_Get(window);
    // The test on row_start keeps a child wider than the area in its row; without it such a child
    // would leave an empty row behind. With right = 200 and row_start = 38, a thumbnail from 38 to
    // 138 puts the next at 146; if that one is 100 wide too it reaches 246 and wraps to x = 38.
    if (r.x_min > row_start && rect.x_max >= float(right)) {
      r.x_min = row_start;
      r.y_min = float(lowest + 8);
      // A child's extent is known only after its Resize, so one that wraps is laid out a second
      // time at the new origin.
      child->Resize(window, &r);
      rect = child->Inside_Get(window);
    }
    if (rect.y_max >= float(lowest)) lowest = int(rect.y_max);
    r.x_min = rect.x_max + 8;
    node->Inside_Add(window, rect);
  }
}

}  // namespace

// Works on a copy of `area`, so the caller's region is not moved. The node's own row comes first,
// then the children as the expansion state asks. Answers 0 when the window is null, a code or in
// another mode, and in one-image mode also for nodes that are not current.
int Vorlan_2D::View_Resize(Vorlan_Window* window, Region_2D* area) {
  if (window == nullptr || Window_Is_Code(window)) return 0;
  Region_2D r = area != nullptr ? *area : Default_Area(window);
  const std::uint16_t mode = Mode(window);
  if (mode == WINDOW_MODE_ONE) return Resize_One(this, window, r);
  if (mode != WINDOW_MODE_ALL) return 0;

  // Set before the children are laid out, since their rectangles are added to this one. An area
  // starting at (6, 6) gives a row up to (106, 16) and children from (28, 28).
  Inside_Set(window, Region_2D(SPACE_PLANE, r.x_min, r.y_min, r.x_min + 100.0f, r.y_min + 10.0f));
  r.x_min += 22;
  r.y_min += 22;
  std::uint64_t state = Expand_State(this, window);
  // `state` is not read again after the stop, so the childless loop still enters the branch below
  // and is turned into FLAG_EXPAND_ALL.
  if (state == FLAG_EXPAND_LOOP && Child_Get_Nb() == 0) Fct_Loop_Stop(window, this, 0);
  if (state == FLAG_EXPAND_LOOP || state == FLAG_EXPAND_ONE) {
    if (Child_Get_Nb() == 0) {
      Expand_Set(this, window, FLAG_EXPAND_ALL);
      return 1;
    }
    // The same indent of 16 as in Flow_Thumbnails, so a single frame starts where the first
    // thumbnail would.
    if (Is_Frame(Child_At(Child_Get_Cur(window)))) r.x_min += 16;
    // This loop does not advance `r`: the children are stacked in one place, not side by side.
    for (int i = 0; i < Child_Get_Nb(); ++i) {
      Child_At(i)->Resize(window, &r);
      Inside_Add(window, Child_At(i)->Inside_Get(window));
    }
    return 1;
  }
  // A closed or childless node keeps just its own row.
  if (state != FLAG_EXPAND_ALL || Child_Get_Nb() == 0) return 1;
  // The first child's class decides the layout for all of them.
  if (Child_At(0)->Class_A_Get() == CLASS_2D_FRAME) {
    Flow_Thumbnails(this, window, r);
    return 1;
  }
  for (int i = 0; i < Child_Get_Nb(); ++i) {
    Vorlan_2D* child = Child_At(i);
    child->Resize(window, &r);
    const Region_2D rect = child->Inside_Get(window);
    // A child's rectangle takes in its own expanded children, so the next sibling starts 8 below
    // the whole subtree.
    r.y_min = rect.y_max + 8;
    Inside_Add(window, rect);
  }
  return 1;
}

namespace {

// The slider's answer to a press or drag at plane x `px` (states 2 and 4).
void Slider_Pick(Vorlan_2D* node, Vorlan_Window* window, float px) {
  const Node_Row row(node, window);
  const int x = int(px);
  if (Expand_State(node, window) == FLAG_EXPAND_LOOP) {
    // The 120 pixels make 30 steps of 4 pixels, shifted by 2. A press at x0 + 45 gives -0.5, cut
    // to step 0 and speed 1; x0 + 51 gives step 1; x0 + 164 gives 29.25, so step 29 and speed 30.
    const int step = std::clamp(int(float(x - (row.x0 + 45) - 2) * 0.25f), 0, 29);
    node->Loop_Speed_Set(window, std::uint16_t(step + 1));
    Fct_Loop_Start(window, node, 0);
    Fct_Redraw(REDRAW_2D_FRAMES, window, node, nullptr);
    return;
  }
  const int count = node->Child_Get_Nb();
  // Guards the division below and the clamp, whose upper limit would fall under its lower one.
  if (count == 0) return;
  const float w = 120.0f / float(count);
  // Shifted by half a child's width, so each index is centred on its mark. With 4 children w is
  // 30: a press at x0 + 100 gives 40 / 30, index 1, and one at x0 + 164 gives 104 / 30, index 3.
  const int index = std::clamp(int(float(x - int(w * 0.5f) - (row.x0 + 45)) / w), 0, count - 1);
  Fct_Change_Child(window, node->Child_At(index), nullptr);
}

bool Slider_Shown(Vorlan_2D* node, Vorlan_Window* window) {
  const std::uint64_t state = Expand_State(node, window);
  return state == FLAG_EXPAND_LOOP || state == FLAG_EXPAND_ONE;
}

}  // namespace

// The node's own row is tried before its children: glyph, colour box, then slider. An invisible
// node answers 0 without asking its children.
int Vorlan_2D::View_Click(Vorlan_Window* window, int button, Point_2D* point) {
  if (window == nullptr || point == nullptr || !Has_Flag(this, window, FLAG_VISIBLE)) return 0;
  auto to_children = [&] {
    return Ask_Children(this, [&](Vorlan_2D* c) { return c->Interface_Click(window, button, point); });
  };
  // Button 0 passes the node's own row by and goes straight to the children.
  if (button == 0) return to_children();
  const Node_Row row(this, window);
  if (row.In_Glyph(*point)) {
    const std::uint64_t state = Expand_State(this, window);
    // Clicks on the glyph lead from closed to all, one, loop and back to closed. With fewer than
    // two children, all goes straight to closed.
    if (state == FLAG_EXPAND_ALL) {
      Expand_Set(this, window, Child_Get_Nb() > 1 ? FLAG_EXPAND_ONE : 0);
    } else if (state == FLAG_EXPAND_LOOP) {
      Expand_Set(this, window, 0);
      Fct_Loop_Stop(window, this, 0);
    } else if (state == FLAG_EXPAND_ONE) {
      Expand_Set(this, window, FLAG_EXPAND_LOOP);
      Fct_Loop_Start(window, this, 0);
    } else {
      // A closed node has state 0 and gets FLAG_EXPAND_ALL alone; another mix of bits keeps what
      // it had.
      Expand_Set(this, window, state | FLAG_EXPAND_ALL);
    }
    Fct_Update(UPDATE_CONTENT, window, nullptr, nullptr);
    Fct_Redraw(REDRAW_2D_WINDOWS, window, nullptr, nullptr);
    return 1;
  }
  if (row.In_Colour_Box(*point)) {
    // A region of no size still passes Meets_Colour_Box, because that test counts the region's own
    // edges as part of it.
    Region_2D region(*point, *point);
    Interface_Select(window, &region);
    return 1;
  }
  if (Slider_Shown(this, window) && row.In_Slider(*point)) {
    Slider_Pick(this, window, point->x);
    return 1;
  }
  return to_children();
}

// Each position inside the slider picks anew, so the value follows the pointer; elsewhere the
// children are asked.
int Vorlan_2D::View_Motion(Vorlan_Window* window, int button, Point_2D* point) {
  if (window == nullptr || point == nullptr || !Has_Flag(this, window, FLAG_VISIBLE)) return 0;
  if (Slider_Shown(this, window) && Node_Row(this, window).In_Slider(*point)) {
    Slider_Pick(this, window, point->x);
    return 1;
  }
  return Ask_Children(this, [&](Vorlan_2D* c) { return c->Interface_Motion(window, button, point); });
}

int Vorlan_2D::View_Scroll(Vorlan_Window* window, int count, Point_2D* point) {
  if (window == nullptr || point == nullptr || !Has_Flag(this, window, FLAG_VISIBLE)) return 0;
  const std::uint64_t state = Expand_State(this, window);
  if (Slider_Shown(this, window) && Node_Row(this, window).In_Slider(*point)) {
    if (state == FLAG_EXPAND_LOOP) {
      // Computed as int, so a negative count cannot wrap the 16-bit speed. The limits are those of
      // Slider_Pick: speed 29 and count 3 give 30.
      const int speed = std::clamp(int(Loop_Speed_Get(window)) + count, 1, 30);
      Loop_Speed_Set(window, std::uint16_t(speed));
      Fct_Loop_Start(window, this, 0);
      Fct_Redraw(REDRAW_2D_FRAMES, window, this, nullptr);
    } else if (Child_Get_Nb() > 0) {
      // Stops at either end without wrapping round: at index 4 of 5 children, a count of 1 stays
      // at 4.
      const int index = std::clamp(Child_Get_Cur(window) + count, 0, Child_Get_Nb() - 1);
      Fct_Change_Child(window, Child_At(index), nullptr);
    }
    return 1;
  }
  return Ask_Children(this, [&](Vorlan_2D* c) { return c->Interface_Scroll(window, count, point); });
}

// Unlike the mouse methods this one accepts a null point and hands it to the children as it came.
int Vorlan_2D::View_Key(Vorlan_Window* window, int key, Point_2D* point) {
  if (window == nullptr || !Has_Flag(this, window, FLAG_VISIBLE)) return 0;
  return Ask_Children(this, [&](Vorlan_2D* c) { return c->Interface_Key(window, key, point); });
}

// A hit on the node's colour box settles the answer, and its children are not asked.
int Vorlan_2D::View_Select(Vorlan_Window* window, Region_2D* region) {
  if (window == nullptr || region == nullptr || !Has_Flag(this, window, FLAG_VISIBLE)) return 0;
  if (Node_Row(this, window).Meets_Colour_Box(*region)) {
    if (!Key_Down(16)) {
      node_anchor = this;
      Redraw_Word mask = REDRAW_2D_FRAMES;
      if (Key_Down(17)) {
        Flag_Toggle(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, window, FLAG_SELECTED);
        mask = DRAW_CLEAR | REDRAW_2D_FRAMES;
      } else {
        // A plain selection includes the parents; the Ctrl toggle above leaves them out.
        Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_SUBTREE | FLAG_MODE_PARENTS, window, FLAG_SELECTED);
      }
      Fct_Update(UPDATE_SELECTION_2D, window, nullptr, nullptr);
      Fct_Redraw(mask, window, nullptr, nullptr);
      return 1;
    }
    // Shift leaves the anchor in place, so repeated Shift selections extend from the same node. An
    // anchor under another parent selects nothing, yet the answer is still 1.
    Select_Siblings(node_anchor, this, window, FLAG_MODE_SELF | FLAG_MODE_SUBTREE);
    return 1;
  }
  int taken = 0;
  // No early end as in Ask_Children: a region can meet several nodes, so every child is asked and
  // the answers are summed.
  for (int i = 0; i < Child_Get_Nb(); ++i) taken += Child_At(i)->Interface_Select(window, region);
  return taken;
}
