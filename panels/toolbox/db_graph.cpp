/*
 * Turns mouse and key input on the graph view into edits of the object tree behind it.
 * DB_Graph_Layout must run first: it gives the drawn items their rows, and DB_Graph_Locate
 * compares a point with those rows to make a hit code. DB_Graph_Click and DB_Graph_Key act on that
 * code; a press stores source indices in one shared drag state, which the release takes back. The
 * edits go through DB_Tree_Dispatch to small function objects that change the model, mark objects
 * as edited and raise the tree update last.
 */
#include "panels/toolbox/db_graph.h"

#include <cstdio>
#include <cstdlib>

#include "core/model/flag_words.h"
#include "core/model/window_record.h"
#include "panels/toolbox/db_rename.h"
#include "panels/toolbox/db_tree_access.h"
#include "panels/toolbox/tool_db_list.h"
#include "panels/toolbox/toolbox_texts.h"
#include "support/utilcore/messages.h"

namespace {

// One drag at a time in the whole program.
struct Graph_Drag {
  int count = 0;
  int sources[DB_GRAPH_SOURCES_MAX] = {};
};
Graph_Drag& Drag() {
  static Graph_Drag drag;
  return drag;
}

bool Valid_Item(int nb, const DB_List* pt, int i) { return pt != nullptr && i >= 0 && i < nb; }

// Hand-edited: the object and every parent carry the mark, in no window.
template <class Node>
void Mark_Edited(Node* changed) {
  changed->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, Window_Code(WINDOW_CODE_NONE), FLAG_EDITED);
}

template <int Base>
void Announce_Tree_Changed() {
  Fct_Update(UPDATE_TREE | DB_Tree<Base>::which, Broadcast_Target::All(), Broadcast_Target::All(), nullptr);
  Fct_Redraw(DB_Tree<Base>::redraw, Broadcast_Target::All(), Broadcast_Target::All(), nullptr);
}

template <class Node>
Node* Root_Of(Node* node) {
  while (node->Parent_Get_Pt() != nullptr) node = node->Parent_Get_Pt();
  return node;
}

// Walks up from node, which itself counts, so dropping an object on itself is refused like
// dropping it on a descendant.
template <class Node>
bool Is_Ancestor_Or_Self(const Node* candidate, Node* node) {
  for (; node != nullptr; node = node->Parent_Get_Pt())
    if (node == candidate) return true;
  return false;
}

struct Move_Op {
  int nb;
  const DB_List* pt;
  const int* sources;
  int source_nb;
  int target;

  template <int B>
  int operator()() const {
    using Node = typename DB_Tree<B>::Node;
    auto* node = static_cast<Node*>(pt[target].object);
    if (node == nullptr) return 1;
    Node* root = Root_Of(node);
    // Checked whole before anything moves: a refused drop changes nothing.
    for (int s = 0; s < source_nb; ++s) {
      // In a mouse drag the source indices date from the press, while nb and pt are those of the
      // drop, so each index is checked again.
      if (!Valid_Item(nb, pt, sources[s])) return 1;
      auto* object = static_cast<Node*>(pt[sources[s]].object);
      if (object == nullptr) return 1;
      if (Is_Ancestor_Or_Self(object, node)) {
        Error_Fct(nullptr, Level_Warning, TOOLBOX_TEXT_MOVE_CYCLE, object->Name_Get());
        return 1;
      }
      if (Root_Of(object) != root) {
        Error_Fct(nullptr, Level_Warning, TOOLBOX_TEXT_MOVE_OTHER_TREE, object->Name_Get());
        return 1;
      }
    }
    bool moved = false;
    for (int s = 0; s < source_nb; ++s) {
      auto* object = static_cast<Node*>(pt[sources[s]].object);
      if (node->Child_Get_Nb() == 1 && node->Child_Get_Pt(0) == object) continue;
      // A source that had no parent at the start was refused above: it is a root, so it is either
      // an ancestor of the target or the root of another tree.
      Node* old = object->Parent_Get_Pt();
      // Added first, so that the old parent's branch, which the model
      // prunes when it empties, can never take the target with it.
      if (node->Child_Add(object) == 0) break;
      const int pos = old->Child_Get_Id(object);
      if (pos >= 0) old->Child_Remove(pos);
      object->Parent_Set_Pt(node);
      moved = true;
    }
    // A failed Child_Add ends the loop but keeps the moves made before it, so one success is
    // enough to mark and announce the tree.
    if (!moved) return 1;
    Mark_Edited(node);
    Announce_Tree_Changed<B>();
    return 2;
  }
};

struct Dissolve_Op {
  const DB_List* pt;
  int item;

  template <int B>
  int operator()() const {
    using Node = typename DB_Tree<B>::Node;
    auto* object = static_cast<Node*>(pt[item].object);
    if (object == nullptr) return 0;
    Node* parent = object->Parent_Get_Pt();
    if (parent == nullptr) return 0;
    const int p = parent->Child_Get_Id(object);
    if (p < 0) return 0;
    // Without its parent link the object does not prune itself when its
    // last child leaves.
    object->Parent_Set_Pt(nullptr);
    // Last child first, each inserted just behind the object, which keeps their order. With p = 2
    // and children A, B, C: C goes to 3, B to 3 pushing C to 4, A to 3 pushing both on; removing
    // slot 2 then leaves A, B, C at 2, 3, 4.
    for (int k = object->Child_Get_Nb() - 1; k >= 0; --k) {
      Node* child = object->Child_Remove(k);
      if (child == nullptr) continue;
      if (parent->Child_Insert(p + 1, child) == 0) {
        // Out of memory: the child goes back, the level stays.
        (void)object->Child_Insert(k, child);
        object->Parent_Set_Pt(parent);
        return 1;
      }
    }
    // Marked before the removal: a parent left empty prunes itself.
    Mark_Edited(parent);
    parent->Child_Remove(p);
    Announce_Tree_Changed<B>();
    return 1;
  }
};

struct Rename_Op {
  const DB_List* pt;
  int item;
  const char* name;

  template <int B>
  int operator()() const {
    using Node = typename DB_Tree<B>::Node;
    auto* object = static_cast<Node*>(pt[item].object);
    // The name goes through "%s" because Name_Set takes a format: a percent sign typed by the user
    // stays plain text.
    if (object == nullptr || object->Name_Set("%s", name) == 0) return 1;
    Mark_Edited(object);
    Announce_Tree_Changed<B>();
    return 2;
  }
};

// The object's name as the dialog's buffer holds it (cut to 255 bytes).
struct Name_Of {
  const DB_List* pt;
  int item;
  char* out;

  template <int B>
  int operator()() const {
    const auto* object = static_cast<const typename DB_Tree<B>::Node*>(pt[item].object);
    if (object == nullptr) return 0;
    (void)std::snprintf(out, DB_GRAPH_NAME_SIZE, "%s", object->Name_Get());
    return 1;
  }
};

int Rename_By_Dialog(int base, int nb, const DB_List* pt, int item) {
  char name[DB_GRAPH_NAME_SIZE] = {};
  if (!Valid_Item(nb, pt, item) || DB_Tree_Dispatch(base, Name_Of{pt, item, name}, 0) == 0) return 1;
  if (DB_Rename_Dialog(name, sizeof name) != DB_RENAME_SAVE) return 1;
  return DB_Graph_Rename(base, nb, pt, item, name);
}

}  // namespace

// Relies on the array listing each parent before its branch, with the first child at parent + 1
// and nb_total counting all descendants. A hidden item is skipped with its whole branch. With
// levels 0, 1, 2, 1 under an expanded root, the first three items share row 0 and the last gets
// row 1.
int DB_Graph_Layout(int nb, DB_List* pt, int* deepest) {
  if (deepest != nullptr) *deepest = 0;
  if (pt == nullptr || nb <= 0) return 0;
  for (int i = 0; i < nb; ++i) pt[i].row = -1;
  int row = 0, previous = -1, deep = 0;
  bool any = false;
  for (int i = 0; i < nb;) {
    const DB_List& item = pt[i];
    const int parent = item.parent < nb ? item.parent : 0;
    const bool drawn = item.level == 0 || i == parent + 1 || (pt[parent].state & DB_STATE_EXPANDED) != 0;
    if (!drawn) {
      i += int(item.nb_total) + 1;
      continue;
    }
    if (any && int(item.level) <= previous) ++row;
    // The row is stored in 16 bits; items past that limit keep -1 and are not drawn.
    if (row > INT16_MAX) break;
    pt[i].row = std::int16_t(row);
    previous = item.level;
    if (item.level > deep) deep = item.level;
    any = true;
    ++i;
  }
  if (deepest != nullptr) *deepest = deep;
  return any ? row + 1 : 0;
}

// Levels rise strictly along a row, so row and column single out one item. For (580, 80): c = 588
// / 330 = 1 and r = 75 / 50 = 1, leaving dx = 250 and dy = 20, the middle of the out-connector; if
// item 7 lies there and has a child, the code is 72.
int DB_Graph_Locate(int nb, const DB_List* pt, int x_c, int y_c) {
  if (pt == nullptr) return 0;
  // The added 8 puts the left half of an in-connector, which sticks out of its box, into that
  // box's column: x_c = 322 gives column 1 with dx = -8.
  const int c = (x_c + 8) / DB_GRAPH_COLUMN;
  const int r = (y_c - 5) / DB_GRAPH_ROW;
  int i = 0;
  while (i < nb && !(pt[i].row == r && pt[i].level == c)) ++i;
  if (i == nb) return 0;
  const int dx = x_c - DB_GRAPH_COLUMN * c;
  const int dy = y_c - DB_GRAPH_ROW * r - 10;
  // Connectors are tested before the box because they overlap its edges; one that the item does
  // not have falls through to the box test.
  if (std::abs(dy - 20) <= 10) {
    if (dx >= -10 && dx <= 10 && i != 0) return 10 * i + DB_PART_IN;
    if (dx >= 240 && dx <= 260 && pt[i].nb_child > 0) return 10 * i + DB_PART_OUT;
    if (dx >= 280 && dx <= 300) return pt[i].nb_child >= 2 ? 10 * i + DB_PART_MARKER : 0;
  }
  if (dy <= DB_GRAPH_BOX_H && dx <= DB_GRAPH_BOX_W) return 10 * i + DB_PART_BOX;
  return 0;
}

int DB_Graph_Sources(int nb, const DB_List* pt, int code, int* sources) {
  const int i = code / 10;
  if (!Valid_Item(nb, pt, i)) return 0;
  switch (code % 10) {
    case DB_PART_IN:
      sources[0] = i;
      return 1;
    case DB_PART_OUT: {
      const int end = i + int(pt[i].nb_total);
      int count = 0;
      for (int j = i + 1; j <= end && j < nb; ++j) {
        if (pt[j].level != pt[i].level + 1) continue;
        if (count == DB_GRAPH_SOURCES_MAX) {
          Error_Fct(nullptr, Level_Warning, TOOLBOX_TEXT_TOO_MANY_SOURCES, int(pt[i].nb_child),
                    DB_GRAPH_SOURCES_MAX);
          return 0;
        }
        sources[count++] = j;
      }
      return count;
    }
    default:
      return 0;
  }
}

int DB_Graph_Move(int base, int nb, const DB_List* pt, const int* sources, int source_nb, int target) {
  if (!Valid_Item(nb, pt, target) || source_nb <= 0) return 1;
  return DB_Tree_Dispatch(base, Move_Op{nb, pt, sources, source_nb, target}, 1);
}

int DB_Graph_Rename(int base, int nb, const DB_List* pt, int item, const char* name) {
  if (!Valid_Item(nb, pt, item) || name == nullptr) return 1;
  return DB_Tree_Dispatch(base, Rename_Op{pt, item, name}, 1);
}

int DB_Graph_Dissolve(int base, int nb, const DB_List* pt, int item) {
  if (!Valid_Item(nb, pt, item)) return 0;
  return DB_Tree_Dispatch(base, Dissolve_Op{pt, item}, 0);
}

int DB_Graph_Click(int base, int nb, DB_List* pt, int flags, int x_c, int y_c) {
  Error_Fct(nullptr, Level_Trace_4, TOOLBOX_TRACE_EDIT_CLICK, unsigned(flags));
  Graph_Drag& drag = Drag();
  const int code = DB_Graph_Locate(nb, pt, x_c, y_c);
  const int i = code / 10;
  if ((flags & DB_MOUSE_PRESS) != 0) {
    if (code == 0) return 1;
    // Compared as a whole and not by bit, so a right press with any other flag set does not open
    // the dialog.
    if (flags == DB_MOUSE_RIGHT_PRESS && code % 10 == DB_PART_BOX) return Rename_By_Dialog(base, nb, pt, i);
    switch (code % 10) {
      case DB_PART_IN:
      case DB_PART_OUT:
        drag.count = DB_Graph_Sources(nb, pt, code, drag.sources);
        break;
      case DB_PART_MARKER:
        pt[i].state ^= DB_STATE_EXPANDED;
        break;
      default:
        break;
    }
    return 1;
  }
  const int count = drag.count;
  // Cleared before the drop is judged, so a release anywhere ends the drag even when nothing is
  // moved.
  drag.count = 0;
  if (count == 0 || code == 0 || code % 10 != DB_PART_OUT) return 1;
  (void)DB_Graph_Move(base, nb, pt, drag.sources, count, i);
  return 2;
}

int DB_Graph_Key(int base, int nb, DB_List* pt, int key, int x_c, int y_c) {
  Error_Fct(nullptr, Level_Trace_4, TOOLBOX_TRACE_EDIT_KEY, unsigned(key));
  const int code = DB_Graph_Locate(nb, pt, x_c, y_c);
  if (key != DB_KEY_DELETE || code == 0 || code % 10 != DB_PART_BOX) return 1;
  return DB_Graph_Dissolve(base, nb, pt, code / 10);
}

int DB_Graph_Drag_Count() { return Drag().count; }

// Points into the shared state: a later press on a connector overwrites it, and only the first
// DB_Graph_Drag_Count() entries are valid.
const int* DB_Graph_Drag_Sources() { return Drag().sources; }

void DB_Graph_Drag_Cancel() { Drag().count = 0; }
