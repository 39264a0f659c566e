/*
 * Turns mouse, key and update events of a database panel into changes of its rows, in a tree view
 * or a graph view as Graph() tells. In the tree, a press starts a drag, motion stretches a band
 * and scrolls at the edges, and the release applies the rows and passes them to the subclass
 * through List_Select_To_DB. Graph events go to the DB_Graph functions, and a changed tree comes
 * back through Update, which rebuilds the list with the subclass's List_Create_From_DB. Handlers
 * refresh the rows or the layout before they look up what lies under the mouse.
 */
#include "panels/toolbox/tool_db_list.h"

#include "core/model/model_variables.h"
#include "core/model/tree_2d.h"
#include "core/model/class_ids.h"
#include "core/model/window_record.h"
#include "core/view/vorlan_window.h"
#include "platform/canvas/canvas_draw.h"
#include "panels/toolbox/db_graph.h"
#include "panels/toolbox/toolbox_texts.h"
#include "plugin_api/names/system_pointer_names.h"
#include "support/utilcore/messages.h"

namespace {

// The tree view's drag: one at a time in the whole program.
struct Tree_Drag {
  bool active = false;
  // Outlives the drag, so that a later Shift press can extend from it.
  int press_row = 0;
  // Kept relative to the content, so scrolling during the drag doesn't shift the start of the
  // band.
  int press_x = 0, press_y = 0;  // content point of the press
  bool band = false;             // a rubber band is on screen
  Win_Handle band_window = nullptr;
  int band_x0 = 0, band_y0 = 0, band_x1 = 0, band_y1 = 0;  // its corners, logical
};
Tree_Drag& Drag() {
  static Tree_Drag drag;
  return drag;
}

int Graph_Message_Index = 0;

constexpr int MOUSE_BUTTONS = 0x70 | DB_MOUSE_HELD;
constexpr Canvas_Color Band_Colour = Canvas_Rgb(128, 128, 0);
constexpr int Edge_Step = 3;
constexpr int Edge_Step_Graph = 12;

// Drawing the same corners twice restores the pixels, so this both shows and erases the band. The
// caller must keep the corners and window of the last call. The fifth point repeats the first to
// close the outline.
void Band_Xor(Win_Handle window, int x0, int y0, int x1, int y1, const DB_View& view) {
  Z_Bracket bracket(window);
  if (!bracket.ok()) return;
  (void)Z_Clip_Set(view.x, view.y, view.w, view.h);
  const Canvas_Point corners[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  (void)Canvas_Polyline(Z_DC, corners, 5, Canvas_Pen{Band_Colour, 1, Canvas_Mix::Xor});
  (void)Z_Clip_Reset();
}

// One bit per database: 1 gives 1, 2 gives 2, 3 gives 4, anything else 0.
std::uint64_t Database_Bit(int base) { return base >= 1 && base <= 3 ? std::uint64_t(1) << (base - 1) : 0; }

}  // namespace

Tool_DB_List::~Tool_DB_List() { List_Free(this); }

void Tool_DB_List::List_Free(Tool_DB_List* panel) {
  if (panel != nullptr) DB_List_Free(&panel->list_nb, &panel->list_pt);
}

void Tool_DB_List::List_Area_Set(int x, int y, int w, int h, int space) {
  view.x = x;
  view.y = y;
  view.w = w;
  view.h = h;
  view.space = space;
}

// With a button of 20, a border of 2 and a space of 4 the fixed part is 20 + 4 + 8 = 32; each row
// adds DB_ROW_HEIGHT.
int Tool_DB_List::Height(std::uint16_t rows, int button, int border, int space) const {
  Error_Fct(nullptr, Level_Trace_4, "%s", TOOLBOX_TRACE_HEIGHT);
  return button + 2 * border + 2 * space + DB_ROW_HEIGHT * int(rows);
}

// The index flips between 0 and 1, so the first call returns message A, the next B, then A again.
const char* Tool_DB_List::Graph_Message_Next() {
  Graph_Message_Index ^= 1;
  return Graph_Message_Index != 0 ? TOOLBOX_TEXT_MESSAGE_A : TOOLBOX_TEXT_MESSAGE_B;
}

bool Tool_DB_List::Drag_Active() { return Drag().active || DB_Graph_Drag_Count() > 0; }

int Tool_DB_List::Click(int flags, int x, int y, unsigned keys) {
  Error_Fct(nullptr, Level_Trace_4, TOOLBOX_TRACE_CLICK, unsigned(flags));
  if (!view.Inside(x, y)) {
    if (Bar_Click(flags) != 0) return 1;
    return Graph() ? 0 : Button_Click(flags);
  }
  if (Graph()) {
    DB_Graph_Layout(list_nb, list_pt, nullptr);
    const bool release = (flags & DB_MOUSE_PRESS) == 0;
    // Read before DB_Graph_Click, which may end the drag.
    const bool dragging = DB_Graph_Drag_Count() > 0;
    if (release) DB_Graph_Lines_Erase(view);
    const int result = DB_Graph_Click(Database(), list_nb, list_pt, flags, view.Content_X(x), view.Content_Y(y));
    // A result of 2 is handled as a changed tree: Update rebuilds the rows and, for database 2,
    // reads the selection back into them.
    if (result == 2) {
      Update(DB_UPDATE_SELECT | DB_UPDATE_TREE | Database_Bit(Database()));
    } else if (!release || dragging) {
      // A marker may have opened or closed a node, a press made sources
      // yellow, a drop that moved nothing leaves them plain again.
      Draw_View();
    }
    return 1;
  }
  Error_Fct(nullptr, Level_Trace_4, TOOLBOX_TRACE_VIEW_CLICK, unsigned(flags));
  Tree_Drag& drag = Drag();
  // Opening or closing a node shifts the rows below it, so they are numbered again before the
  // mouse position is turned into an item.
  DB_List_Rows(list_nb, list_pt);
  const int row = view.Row_At(y);
  if ((flags & DB_MOUSE_PRESS) != 0) {
    if (row >= 0 && row < list_nb) {
      const int item = DB_List_Item_On_Row(list_nb, list_pt, row);
      if (item < 0) return 0;
      // The open/close marker sits in the column equal to the item's level. A hit there starts no
      // drag, so the release that follows finds none active and leaves the selection alone.
      if (list_pt[item].nb_child > 0 && view.Column_At(x) == list_pt[item].level) {
        list_pt[item].state ^= DB_STATE_EXPANDED;
        Draw_View();
        return 0;
      }
    }
    drag.active = true;
    drag.band = false;
    drag.press_x = view.Content_X(x);
    drag.press_y = view.Content_Y(y);
    // A Shift press keeps the earlier row: a plain press on row 3, then a Shift press and release
    // on row 8, hands over rows 3 and 8.
    if ((keys & DB_KEY_SHIFT) == 0) drag.press_row = row;
    return 0;
  }
  if (!drag.active) return 0;
  // The second XOR removes the band before its corners are given up.
  if (drag.band) Band_Xor(drag.band_window, drag.band_x0, drag.band_y0, drag.band_x1, drag.band_y1, view);
  drag.active = false;
  drag.band = false;
  DB_List_Apply_Selection(list_nb, list_pt, &anchor, DB_Drag_Rows{drag.press_row, row, keys});
  List_Select_To_DB(list_nb, list_pt);
  Draw_View();
  return 1;
}

// For use when the view has been painted over: the band is gone from the screen, and another XOR
// would draw it instead of erasing it.
void Tool_DB_List::Drag_Forget_Band() { Drag().band = false; }

void Tool_DB_List::Band_Follow(int x, int y) {
  Tree_Drag& drag = Drag();
  if (!drag.active || !Laid_Out()) return;
  if (drag.band) Band_Xor(drag.band_window, drag.band_x0, drag.band_y0, drag.band_x1, drag.band_y1, view);
  // The press point where the content now lies (the bars may have moved).
  drag.band_x0 = view.x + view.space - view.pos_h + drag.press_x;
  // Horizontally, view.x 10, space 4 and press_x 50 give 64 unscrolled and 34 once pos_h is 30.
  // press_y counts down from Top(), so it is subtracted.
  drag.band_y0 = view.Top() - drag.press_y;
  drag.band_x1 = x;
  drag.band_y1 = y;
  drag.band_window = box_list.Window;
  Band_Xor(drag.band_window, drag.band_x0, drag.band_y0, drag.band_x1, drag.band_y1, view);
  drag.band = true;
}

int Tool_DB_List::Edge_Scroll() {
  const int step = Graph() ? Edge_Step_Graph : Edge_Step;
  bool moved = false;
  auto shift = [&](Sliders& bar, Boxs& zone, int amount) {
    // A zone scrolls only while the mouse is over it and its bar is enabled.
    if ((bar.Flags & Tools_Disabled) != 0 || zone.Select(Mouse_Hit_Test) == 0) return;
    const float before = bar.Value;
    bar.Value += float(amount);
    bar.Clamp();
    // At the end of its range the clamp puts the old value back, and no redraw is needed.
    if (bar.Value == before) return;
    bar.Adjust();
    moved = true;
  };
  shift(slider_h, box_right, step);
  shift(slider_h, box_left, -step);
  shift(slider_v, box_bottom, step);
  shift(slider_v, box_top, -step);
  if (!moved) return 0;
  // The view takes its offsets from the bars, so this must come before drawing.
  Positions_From_Bars();
  Draw_View();
  return 1;
}

int Tool_DB_List::Motion(int flags, int x, int y) {
  if (Drag_Active()) {
    if ((flags & MOUSE_BUTTONS) == 0) {
      // A button released elsewhere: the drag ends without a selection.
      Drag().active = false;
      DB_Graph_Drag_Cancel();
      Draw_View();
      return 0;
    }
    // The band or the graph's drag follows after the scroll, because its start point depends on
    // the new offsets.
    if (Laid_Out() && Edge_Scroll() != 0) {
      if (Graph()) {
        (void)DB_Graph_Motion(box_list, view, Database(), list_nb, list_pt, flags, x, y);
      } else {
        Band_Follow(x, y);
      }
      return 1;
    }
  }
  // Also outside the list box, where the element hovered last turns normal.
  if (Graph() && Laid_Out()) (void)DB_Graph_Motion(box_list, view, Database(), list_nb, list_pt, flags, x, y);
  if (view.Inside(x, y)) {
    if (Drag_Active() && (flags & MOUSE_BUTTONS) != 0 && !Graph()) Band_Follow(x, y);
    return 1;
  }
  if (!Laid_Out()) return 0;
  // The first bar that reacts ends the search; its value has to reach the view's offsets before
  // the content is drawn.
  for (Sliders* bar : {&slider_v, &slider_h}) {
    if (bar->Select(flags & Mouse_Event_Mask) == 0) continue;
    bar->Value = bar->Read();
    bar->Adjust();
    Positions_From_Bars();
    Draw_View();
    return 1;
  }
  if (!Graph()) {
    (void)button_all.Select(Mouse_Move);
    (void)button_none.Select(Mouse_Move);
  }
  return 0;
}

int Tool_DB_List::Keyboard(int key, int x, int y) {
  Error_Fct(nullptr, Level_Trace_4, TOOLBOX_TRACE_KEYBOARD, unsigned(key));
  // Only the delete key acts, and only in the graph with the mouse inside the view, since the
  // position tells what it applies to.
  if (!Graph() || key != DB_KEY_DELETE || !view.Inside(x, y)) return 0;
  DB_Graph_Layout(list_nb, list_pt, nullptr);
  if (DB_Graph_Key(Database(), list_nb, list_pt, key, view.Content_X(x), view.Content_Y(y)) != 0)
    Update(DB_UPDATE_SELECT | DB_UPDATE_TREE | Database_Bit(Database()));
  return 0;
}

// Offsets go back to 0 because old ones may lie beyond the new content. The null object makes the
// object panel start at its root.
void Tool_DB_List::Rebuild() {
  List_Free(this);
  view.pos_h = 0;
  view.pos_v = 0;
  (void)List_Create_From_DB(&list_nb, &list_pt, 0, 0, nullptr);
  DB_List_State_Update(list_nb, list_pt);
}

int Tool_DB_List::Update(std::uint64_t bits) {
  // Handled first, so that the selection steps below fill the new rows and not freed ones.
  if ((bits & (DB_UPDATE_REBUILD | DB_UPDATE_TREE)) != 0) {
    Rebuild();
    if (Laid_Out()) {
      // Matches the zero offsets that Rebuild has just set.
      slider_v.Value = slider_h.Value = 0.0f;
      Draw_View();
      slider_v.Draw();
      slider_h.Draw();
    }
  }
  if ((bits & DB_UPDATE_WINDOW) != 0) {
    Vorlan_Window* window = Window_List_Current();
    if (window == nullptr) return 1;
    List_Select_From_DB(list_nb, list_pt);
    DB_List_State_Update(list_nb, list_pt);
    // A window that shows one child at a time has no use for a group choice.
    const bool one_child = (window->Class_A_Get() & WINDOW_MODE_ONE) != 0;
    for (Buttons* button : {&button_all, &button_none})
      button->Flags = one_child ? (Tools_No_Frame | Tools_Disabled | Tools_Outline) : 0;
    // The whole panel is drawn, as the two buttons may have changed state along with the rows.
    Draw();
  }
  // Needs the bit Database_Bit gives for database 2 as well, so a selection change in the 1D or 3D
  // database alone is ignored.
  if ((bits & DB_UPDATE_SELECT) != 0 && (bits & 0x2) != 0) {
    List_Select_From_DB(list_nb, list_pt);
    DB_List_State_Update(list_nb, list_pt);
    Draw_View();
  }
  return 1;
}

// Replaces the two low select bits in each row, folders included, and keeps the higher ones. The
// model is written before the row states are brought up to date.
void Tool_DB_List::Select_All() {
  for (int i = 0; i < list_nb; ++i)
    list_pt[i].select = std::uint16_t((list_pt[i].select & ~std::uint16_t(0x3)) | DB_SELECT_FULL);
  List_Select_To_DB(list_nb, list_pt);
  DB_List_State_Update(list_nb, list_pt);
}

void Tool_DB_List::Select_None() {
  for (int i = 0; i < list_nb; ++i) list_pt[i].select &= ~std::uint16_t(0x3);
  List_Select_To_DB(list_nb, list_pt);
  DB_List_State_Update(list_nb, list_pt);
  // The variable holds a pointer to the pointer module's array of frames.
  auto*** held = static_cast<Vorlan_2D***>(Model_Variable_Address(var_names::FRAME_CUR));
  if (held == nullptr || *held == nullptr) return;
  // One entry for each window in the list, so the array must hold at least Window_List_Count()
  // pointers.
  for (int w = 0; w < Window_List_Count(); ++w) (*held)[w] = nullptr;
}
