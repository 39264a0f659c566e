// The graph mode of the database list panel: the class tree as boxes in one
// column per level, and the editing of the tree it offers (moving objects
// under another parent by dragging connectors, dissolving a grouping level).
//
// Every change is made on the data-model objects at once, then the panel
// rebuilds its list. Two edits are refused rather than done, since either
// would break the model: moving an object under itself or one of its own
// descendants (a cycle that detaches the branch from the root), and moving
// objects of another database. A drag holds at most DB_GRAPH_SOURCES_MAX
// objects; a larger one is refused whole.
//
// Threads: the owner's window thread. The drag state is shared by all panels.
#pragma once

#include <cstdint>

#include "panels/toolbox/db_list.h"

inline constexpr int DB_GRAPH_SOURCES_MAX = 1020;
inline constexpr int DB_GRAPH_BOX_W = 250;
inline constexpr int DB_GRAPH_BOX_H = 40;
inline constexpr int DB_GRAPH_COLUMN = 330;
inline constexpr int DB_GRAPH_ROW = 50;
// The rename dialog's name buffer, terminator included.
inline constexpr int DB_GRAPH_NAME_SIZE = 256;

// Parts of a hit code (10 × item + part); code 0 also means nothing.
enum DB_Graph_Part { DB_PART_BOX = 0, DB_PART_IN = 1, DB_PART_OUT = 2, DB_PART_MARKER = 3 };

// Graph rows: every row −1, then the items drawn (level 0, a first child, or
// a child of an expanded parent) numbered; an item at a level not deeper
// than the previous drawn one starts a new row. The number of rows, and the
// deepest level in *deepest when it is not NULL.
int DB_Graph_Layout(int nb, DB_List* pt, int* deepest);

// The hit code at the content point (x_c, y_c) after DB_Graph_Layout.
int DB_Graph_Locate(int nb, const DB_List* pt, int x_c, int y_c);

// The objects a press on `code` would drag (in-connector: the node; out-
// connector: its children in array order), as item indices in `sources`
// (room for DB_GRAPH_SOURCES_MAX). Their count; 0 for any other part, and 0
// with a warning when there would be more than DB_GRAPH_SOURCES_MAX.
int DB_Graph_Sources(int nb, const DB_List* pt, int code, int* sources);

// Moves the objects of the source items under the object of item `target`
// of a tree of database `base` (1, 2 or 3). An object that already is the
// target's only child stays. Refused whole, with a warning naming the
// object, when any source is the target or one of its ancestors, or belongs
// to another tree. 2 when the tree changed (FLAG_EDITED set on the target
// and its parents, the tree update and redraw raised), 1 when nothing moved.
int DB_Graph_Move(int base, int nb, const DB_List* pt, const int* sources, int source_nb, int target);

// Gives the object of item `item` the name `name` (the model cuts it to its
// own limit) and marks it and its parents hand-edited, with the tree update
// and redraw raised. 2 when renamed, 1 when there is no object or the name
// cannot be set.
int DB_Graph_Rename(int base, int nb, const DB_List* pt, int item, const char* name);

// Dissolves the level of item `item`: its children take its place in its
// parent, in order, and the object leaves the tree (it stays allocated: no
// one may still hold it, so it is kept, not deleted). 0 when the object has
// no parent (the root), else 1.
int DB_Graph_Dissolve(int base, int nb, const DB_List* pt, int item);

// The drag of the graph mode: a press on a connector starts it, a release
// on an out-connector drops it. Both answer as DB_Edit_Click_DB: 2 when a
// drop changed a tree, else 1. A press on a marker toggles the expansion.
// A right-button press alone (flags 0x42) on a box opens the "Class Rename"
// dialog with the object's name; after "Save" the object takes the edited
// name and the answer is 2 as well, so that the panel shows it at once.
int DB_Graph_Click(int base, int nb, DB_List* pt, int flags, int x_c, int y_c);
// Delete (DB_KEY_DELETE) over a box dissolves its level: 0 when the node has
// no parent, else 1.
int DB_Graph_Key(int base, int nb, DB_List* pt, int key, int x_c, int y_c);
class Boxs;
// Draws the graph of database `base` into `box`, the list box, at the
// view's scroll positions (laying the rows out first); the content size
// goes to *content. The in-connectors of a drag's sources are yellow. 1
// when drawn, 0 without an item array.
int DB_Graph_Draw(Boxs& box, const DB_View& view, int base, int nb, DB_List* pt, DB_Content* content);

// The motion of the graph mode at the window point (x, y): with a button
// held during a drag, the XOR lines from each source's in-connector follow
// the cursor (the previous ones erased first); the element under the cursor
// is drawn in its hover form and the one hovered before in its normal form.
// Drag sources keep their yellow in-connectors and are never hovered. 1.
int DB_Graph_Motion(Boxs& box, const DB_View& view, int base, int nb, DB_List* pt, int flags, int x, int y);
// Erases the drag lines on screen, if any, and forgets them.
void DB_Graph_Lines_Erase(const DB_View& view);

// The number of sources of the drag in progress (0: none), and their items.
int DB_Graph_Drag_Count();
const int* DB_Graph_Drag_Sources();
// Ends a drag without dropping (a motion without a button).
void DB_Graph_Drag_Cancel();
