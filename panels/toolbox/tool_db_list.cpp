#include "panels/toolbox/tool_db_list.h"

#include "core/model/model_variables.h"
#include "core/model/tree_2d.h"
#include "core/model/window_record.h"
#include "panels/toolbox/db_graph.h"
#include "panels/toolbox/toolbox_texts.h"
#include "support/utilcore/messages.h"

namespace {

// The tree view's drag: one at a time in the whole program.
struct Tree_Drag {
  bool active = false;
  int press_row = 0;
};
Tree_Drag& Drag() {
  static Tree_Drag drag;
  return drag;
}

int Graph_Message_Index = 0;

constexpr int MOUSE_BUTTONS = 0x70 | DB_MOUSE_HELD;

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

int Tool_DB_List::Height(std::uint16_t rows, int button, int border, int space) const {
  Error_Fct(nullptr, Level_Trace_4, "%s", TOOLBOX_TRACE_HEIGHT);
  return button + 2 * border + 2 * space + DB_ROW_HEIGHT * int(rows);
}

const char* Tool_DB_List::Graph_Message_Next() {
  Graph_Message_Index ^= 1;
  return Graph_Message_Index != 0 ? TOOLBOX_TEXT_MESSAGE_A : TOOLBOX_TEXT_MESSAGE_B;
}

bool Tool_DB_List::Drag_Active() { return Drag().active || DB_Graph_Drag_Count() > 0; }

int Tool_DB_List::Click(int flags, int x, int y, unsigned keys) {
  Error_Fct(nullptr, Level_Trace_4, TOOLBOX_TRACE_CLICK, unsigned(flags));
  if (!view.Inside(x, y)) return 0;
  if (Graph()) {
    DB_Graph_Layout(list_nb, list_pt, nullptr);
    if (DB_Graph_Click(Database(), list_nb, list_pt, flags, view.Content_X(x), view.Content_Y(y)) == 2)
      Update(DB_UPDATE_SELECT | DB_UPDATE_TREE | Database_Bit(Database()));
    return 1;
  }
  Error_Fct(nullptr, Level_Trace_4, TOOLBOX_TRACE_VIEW_CLICK, unsigned(flags));
  Tree_Drag& drag = Drag();
  DB_List_Rows(list_nb, list_pt);
  const int row = view.Row_At(y);
  if ((flags & DB_MOUSE_PRESS) != 0) {
    if (row >= 0 && row < list_nb) {
      const int item = DB_List_Item_On_Row(list_nb, list_pt, row);
      if (item < 0) return 0;
      if (list_pt[item].nb_child > 0 && view.Column_At(x) == list_pt[item].level) {
        list_pt[item].state ^= DB_STATE_EXPANDED;
        return 0;
      }
    }
    drag.active = true;
    if ((keys & DB_KEY_SHIFT) == 0) drag.press_row = row;
    return 0;
  }
  if (!drag.active) return 0;
  drag.active = false;
  DB_List_Apply_Selection(list_nb, list_pt, &anchor, DB_Drag_Rows{drag.press_row, row, keys});
  List_Select_To_DB(list_nb, list_pt);
  return 1;
}

int Tool_DB_List::Motion(int flags, int x, int y) {
  if ((flags & MOUSE_BUTTONS) == 0) {
    // A button released elsewhere: the drag ends without a selection.
    Drag().active = false;
    DB_Graph_Drag_Cancel();
    return 0;
  }
  return Drag_Active() && view.Inside(x, y) ? 1 : 0;
}

int Tool_DB_List::Keyboard(int key, int x, int y) {
  Error_Fct(nullptr, Level_Trace_4, TOOLBOX_TRACE_KEYBOARD, unsigned(key));
  if (!Graph() || key != DB_KEY_DELETE || !view.Inside(x, y)) return 0;
  DB_Graph_Layout(list_nb, list_pt, nullptr);
  if (DB_Graph_Key(Database(), list_nb, list_pt, key, view.Content_X(x), view.Content_Y(y)) != 0)
    Update(DB_UPDATE_SELECT | DB_UPDATE_TREE | Database_Bit(Database()));
  return 0;
}

void Tool_DB_List::Rebuild() {
  List_Free(this);
  view.pos_h = 0;
  view.pos_v = 0;
  (void)List_Create_From_DB(&list_nb, &list_pt, 0, 0, nullptr);
  DB_List_State_Update(list_nb, list_pt);
}

int Tool_DB_List::Update(std::uint64_t bits) {
  if ((bits & (DB_UPDATE_REBUILD | DB_UPDATE_TREE)) != 0) Rebuild();
  if ((bits & DB_UPDATE_WINDOW) != 0) {
    if (Window_List_Current() == nullptr) return 1;
    List_Select_From_DB(list_nb, list_pt);
    DB_List_State_Update(list_nb, list_pt);
  }
  if ((bits & DB_UPDATE_SELECT) != 0 && (bits & 0x2) != 0) {
    List_Select_From_DB(list_nb, list_pt);
    DB_List_State_Update(list_nb, list_pt);
  }
  return 1;
}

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
  auto*** held = static_cast<Vorlan_2D***>(Model_Variable_Address("$FRAME_CUR"));
  if (held == nullptr || *held == nullptr) return;
  for (int w = 0; w < Window_List_Count(); ++w) (*held)[w] = nullptr;
}
