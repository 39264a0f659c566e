// Drawing of the graph mode: one box per drawn node in its level's column,
// the connectors, the expand markers and the lines joining parents and
// children; then, between full draws, the hover form of the element under
// the cursor and the XOR lines of a drag.
#include <algorithm>
#include <cstdio>

#include "core/model/vorlan_base.h"
#include "panels/toolbox/db_graph.h"
#include "panels/toolbox/db_tree_access.h"
#include "panels/toolbox/toolbox_texts.h"
#include "platform/canvas/canvas_draw.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/icons.h"

namespace {

constexpr Canvas_Color Black = Canvas_Rgb(0, 0, 0);
constexpr Canvas_Color Red = Canvas_Rgb(255, 0, 0);
constexpr Canvas_Color Blue = Canvas_Rgb(0, 0, 255);
constexpr Canvas_Color Yellow = Canvas_Rgb(255, 255, 0);
constexpr Canvas_Color Hover = Canvas_Rgb(230, 100, 100);
constexpr Canvas_Color Line_Colour = Canvas_Rgb(128, 128, 0);
constexpr Canvas_Color Name_Colour = Canvas_Rgb(100, 100, 0);
// Used for every circle. Links_Draw and DB_Graph_Locate carry the same 8 as a plain number, so
// they must change with it.
constexpr int Radius = 8;
constexpr int Middle = 20;  // the connector line, above a box's bottom
constexpr int Buttons_Held = 0x70;

enum class Marker { Plus, Minus, Cross, Plain };

// What stays on screen between two motions: the hovered element and the
// drag lines, which a full draw erases (so it forgets them).
struct Graph_Screen {
  int hovered = 0;
  // Whether lines with the points kept below are on screen. Lines_Xor cannot tell drawing from
  // erasing, so a wrong value here would leave stray lines.
  bool lines = false;
  Win_Handle window = nullptr;
  int end_x = 0, end_y = 0;
  int start_nb = 0;
  // Window coordinates fixed when the lines are drawn: erasing must repeat exactly these points,
  // even if the drag or the scroll position has changed since.
  Canvas_Point starts[DB_GRAPH_SOURCES_MAX] = {};
};
Graph_Screen& Screen() {
  static Graph_Screen screen;
  return screen;
}

struct Class_Of {
  const void* object;
  template <int B>
  int operator()() const {
    const auto* node = static_cast<const typename DB_Tree<B>::Node*>(object);
    return node != nullptr ? node->Class_A_Get() : 0;
  }
};

void Line(int x0, int y0, int x1, int y1, Canvas_Color colour, int width = 1) {
  (void)Canvas_Line(Z_DC, x0, y0, x1, y1, Canvas_Pen{colour, width, Canvas_Mix::Copy});
}

// A circle of radius 8 centred on (x, y) filled with `fill`, and its sign.
void Circle(int x, int y, Canvas_Color fill, Marker sign) {
  const Canvas_Pen outline{sign == Marker::Cross ? Red : Black, 1, Canvas_Mix::Copy};
  const Canvas_Brush brush{fill, Canvas_Mix::Copy};
  (void)Canvas_Ellipse(Z_DC, x - Radius, y - Radius, x + Radius, y + Radius, &outline, &brush);
  switch (sign) {
    case Marker::Minus:
      (void)Canvas_Fill_Rect(Z_DC, x - 6, y - 1, x + 6, y + 1, Canvas_Brush{Blue, Canvas_Mix::Copy});
      break;
    case Marker::Plus:
      (void)Canvas_Fill_Rect(Z_DC, x - 6, y - 1, x + 6, y + 1, Canvas_Brush{Blue, Canvas_Mix::Copy});
      (void)Canvas_Fill_Rect(Z_DC, x - 1, y - 6, x + 1, y + 6, Canvas_Brush{Blue, Canvas_Mix::Copy});
      break;
    case Marker::Cross:
      Line(x - 5, y - 5, x + 5, y + 5, Red, 2);
      break;
    case Marker::Plain:
      break;
  }
}

Marker Sign_Of(const DB_List& item) {
  if ((item.state & DB_STATE_NO_ACCESS) != 0) return Marker::Cross;
  return (item.state & DB_STATE_EXPANDED) != 0 ? Marker::Minus : Marker::Plus;
}

// Where a node lies in the window: its box's left and bottom edges.
struct Place {
  int x, bottom;
  int line() const { return bottom + Middle; }
};
// Turns level and row into window coordinates, where y grows upwards. With view.x = 0, space = 10,
// pos_h = 0 and Top() = 500, an item at level 2 and row 1 gets x = 10 + 660 = 670 and bottom = 500
// - 50 - 50 = 400; its box reaches up to 440 and its connector line runs at 420.
Place Place_Of(const DB_View& view, const DB_List& item) {
  const int left = view.x + view.space - view.pos_h;
  return {left + DB_GRAPH_COLUMN * std::min<int>(item.level, DB_LIST_LEVELS - 1),
          view.Top() - DB_GRAPH_ROW * item.row - DB_GRAPH_ROW};
}

bool Is_Source(int item) {
  const int* sources = DB_Graph_Drag_Sources();
  const int count = DB_Graph_Drag_Count();
  return std::find(sources, sources + count, item) != sources + count;
}

// A source's in-connector stays yellow: it is never hovered.
bool Is_Source_Code(int code) { return code % 10 == DB_PART_IN && Is_Source(code / 10); }

void Clip_To(const Boxs& list, Tools& t) {
  t.Clip_X = list.X;
  t.Clip_Y = list.Y;
  t.Clip_W = list.W;
  t.Clip_H = list.H;
}

// The node's box: caption, class picture on the face (plain when the icon
// folder has none for its title), name. `hover` draws the hover form.
void Node_Draw(Boxs& list, int base, const DB_List& item, Place at, bool hover) {
  Boxs node;
  node.X = short(at.x);
  node.Y = short(at.bottom);
  node.W = DB_GRAPH_BOX_W;
  node.H = DB_GRAPH_BOX_H;
  node.Flags = Tools_Text_Left | Tools_Text_Top;
  node.Border = list.Border;
  Clip_To(list, node);
  const int class_id = DB_Tree_Dispatch(base, Class_Of{item.object}, 0) & 0xFFF;
  node.Color = hover                                   ? Colors(230, 100, 100, 0)
               : class_id < 64 || class_id == 0xFFF ? Colors(170, 170, 170, 0)
                                                     : Colors(130, 180, 180, 0);
  const char* title = item.title != nullptr ? item.title : "";
  char file[DB_LIST_TEXT_MAX + 16];
  (void)std::snprintf(file, sizeof file, TOOLBOX_ICON_CLASS, title);
  node.Graph_Normal = node.Icon(Icon_Folder_Path(), file, node.Color, Tools_Icon_Right);
  (void)node.Set_Name("  %s", title);
  node.Init(list.Window);
  node.Draw();
  if (item.name == nullptr) return;
  // Twice the border, but at least 6: a border of 2 gives 6, one of 4 gives 8. With 6, the name
  // label is 20 - 6 = 14 high and stays in the lower half of the box.
  const int inset = std::max(2 * int(list.Border_Width()), 6);
  Labels name;
  name.X = short(at.x + inset);
  name.Y = short(at.bottom + inset);
  name.W = short(DB_GRAPH_BOX_W - 2 * inset);
  name.H = short(DB_GRAPH_BOX_H / 2 - inset);
  name.Flags = Tools_Text_Left | Tools_Text_Bottom;
  Clip_To(list, name);
  name.Set_Color(Name_Colour);
  (void)name.Set_Name("  %s", item.name);
  name.Init(list.Window);
  name.Draw();
}

// The node's marks and the lines to its parent, inside a bracket.
void Links_Draw(int nb, const DB_List* pt, int i, int x, int line, Canvas_Color background, int* level_line) {
  const DB_List& item = pt[i];
  // Clamped because level_line has DB_LIST_LEVELS entries; Place_Of limits the column in the same
  // way.
  const int level = std::min<int>(item.level, DB_LIST_LEVELS - 1);
  if ((item.state & DB_STATE_NO_ACCESS) != 0) {
    Line(x + DB_GRAPH_BOX_W, line, x + DB_GRAPH_BOX_W + 32, line, Black);
    Circle(x + DB_GRAPH_BOX_W + 40, line, background, Marker::Cross);
  }
  level_line[level] = line;
  if (i == 0 || level == 0) return;
  const DB_List& parent = pt[item.parent < nb ? item.parent : 0];
  // Sharing the parent's row means being its first child, because DB_Graph_Layout starts a new row
  // for every later one. The first child also draws the parent's out-connector and marker.
  if (parent.row == item.row) {
    Circle(x - DB_GRAPH_COLUMN + DB_GRAPH_BOX_W, line, background, Marker::Plain);
    // A single child gets a plain line without a marker, in step with DB_Graph_Locate, which
    // reports a marker from two children on.
    if (parent.nb_child == 1) {
      Line(x - 48, line, x - 32, line, Black);
    } else {
      Circle(x - 40, line, background, Sign_Of(parent));
    }
    // The ends touch the circles without entering them: x - 72 is the out-connector's right edge
    // (x - 80 + 8), x - 48 and x - 32 are the marker's edges, and x - 8 is the in-connector's left
    // edge.
    Line(x - 72, line, x - 48, line, Black);
    Line(x - 32, line, x - 8, line, Black);
    level_line[level - 1] = line - 8;
  } else {
    // A later sibling: down from the level's previous line end.
    Line(x - 40, level_line[level - 1], x - 40, line, Black);
    Line(x - 40, line, x - 8, line, Black);
    level_line[level - 1] = line;
  }
  Circle(x, line, Is_Source(i) ? Yellow : background, Marker::Plain);
}

// One element of a hit code drawn again, in its normal or hover form.
void Element_Draw(Boxs& list, const DB_View& view, int base, int nb, const DB_List* pt, int code, bool hover) {
  const int i = code / 10;
  // The code may be older than the list, so an index out of range or an item no longer drawn is
  // dropped.
  if (i < 0 || i >= nb || pt[i].row < 0) return;
  const DB_List& item = pt[i];
  const Place at = Place_Of(view, item);
  const Canvas_Color background = list.Color.get();
  const Canvas_Color in_fill = Is_Source(i) ? Yellow : background;
  const int part = code % 10;
  // The box goes first: repainting it covers the inner halves of its connectors, which the box
  // case below then puts back.
  if (part == DB_PART_BOX) Node_Draw(list, base, item, at, hover);
  Z_Bracket bracket(list.Window);
  if (!bracket.ok()) return;
  (void)Z_Clip_Set(list.X, list.Y, list.W, list.H);
  switch (part) {
    case DB_PART_BOX:
      if (i != 0) Circle(at.x, at.line(), in_fill, Marker::Plain);
      if (item.nb_child > 0) Circle(at.x + DB_GRAPH_BOX_W, at.line(), background, Marker::Plain);
      break;
    case DB_PART_IN:
      Circle(at.x, at.line(), hover ? Hover : in_fill, Marker::Plain);
      break;
    case DB_PART_OUT:
      Circle(at.x + DB_GRAPH_BOX_W, at.line(), hover ? Hover : background, Marker::Plain);
      break;
    case DB_PART_MARKER:
      Circle(at.x + DB_GRAPH_BOX_W + 40, at.line(), hover ? Hover : background, Sign_Of(item));
      break;
    default:
      break;
  }
  (void)Z_Clip_Reset();
}

// The drag lines, XOR-drawn: a second call with the same points erases them.
void Lines_Xor(const Graph_Screen& s, const DB_View& view) {
  Z_Bracket bracket(s.window);
  if (!bracket.ok()) return;
  (void)Z_Clip_Set(view.x, view.y, view.w, view.h);
  const Canvas_Pen pen{Line_Colour, 1, Canvas_Mix::Xor};
  for (int k = 0; k < s.start_nb; ++k) (void)Canvas_Line(Z_DC, s.starts[k].x, s.starts[k].y, s.end_x, s.end_y, pen);
  (void)Z_Clip_Reset();
}

}  // namespace

// Paints in three passes: background, boxes, then links. The links come last because their circles
// lie over the box edges.
int DB_Graph_Draw(Boxs& box, const DB_View& view, int base, int nb, DB_List* pt, DB_Content* content) {
  if (pt == nullptr || nb <= 0) return 0;
  int deepest = 0;
  const int rows = DB_Graph_Layout(nb, pt, &deepest);
  // With space = 10, three rows and a deepest level of 2, the height is 20 + 150 + 50 = 220 and
  // the width 20 + 660 + 250 = 930.
  content->height = 2 * view.space + DB_GRAPH_ROW * rows + DB_GRAPH_ROW;
  content->width = 2 * view.space + DB_GRAPH_COLUMN * deepest + DB_GRAPH_BOX_W;
  const Canvas_Color background = box.Color.get();
  {
    Z_Bracket bracket(box.Window);
    if (!bracket.ok()) return 0;
    (void)Z_Fill_Color(box.X - 1, box.Y - 1, box.X + box.W + 1, box.Y + box.H + 1, background);
  }
  for (int i = 0; i < nb; ++i)
    if (pt[i].row >= 0) Node_Draw(box, base, pt[i], Place_Of(view, pt[i]), false);
  Graph_Screen& screen = Screen();
  // Everything was just painted in its normal form, so the next motion must highlight again even
  // if the cursor is still on the same element.
  screen.hovered = 0;
  // The background fill has wiped the lines; another XOR pass would bring them back instead of
  // removing them.
  screen.lines = false;
  Z_Bracket bracket(box.Window);
  if (!bracket.ok()) return 0;
  (void)Z_Clip_Set(box.X, box.Y, box.W, box.H);
  int level_line[DB_LIST_LEVELS] = {};
  for (int i = 0; i < nb; ++i) {
    if (pt[i].row < 0) continue;
    const Place at = Place_Of(view, pt[i]);
    Links_Draw(nb, pt, i, at.x, at.line(), background, level_line);
  }
  (void)Z_Clip_Reset();
  return 1;
}

void DB_Graph_Lines_Erase(const DB_View& view) {
  Graph_Screen& screen = Screen();
  if (screen.lines) Lines_Xor(screen, view);
  screen.lines = false;
}

int DB_Graph_Motion(Boxs& box, const DB_View& view, int base, int nb, DB_List* pt, int flags, int x, int y) {
  Error_Fct(nullptr, Level_Trace_4, TOOLBOX_TRACE_EDIT_MOTION, unsigned(flags));
  Graph_Screen& screen = Screen();
  if (pt == nullptr) return 1;
  if ((flags & Buttons_Held) == 0) {
    screen.lines = false;
  } else if (DB_Graph_Drag_Count() > 0) {
    // Must come before the start and end points are overwritten, since erasing needs the old ones.
    DB_Graph_Lines_Erase(view);
    const int* sources = DB_Graph_Drag_Sources();
    screen.start_nb = 0;
    for (int k = 0; k < DB_Graph_Drag_Count(); ++k) {
      // Sources inside a collapsed branch have row -1 and so no place on screen; they stay in the
      // drag but get no line.
      if (sources[k] < 0 || sources[k] >= nb || pt[sources[k]].row < 0) continue;
      const Place at = Place_Of(view, pt[sources[k]]);
      screen.starts[screen.start_nb++] = Canvas_Point{at.x, at.line()};
    }
    screen.window = box.Window;
    screen.end_x = x;
    screen.end_y = y;
    Lines_Xor(screen, view);
    screen.lines = true;
  }
  // Leaving the view gives code 0, which takes the hover form off the last element.
  const int code = view.Inside(x, y) ? DB_Graph_Locate(nb, pt, view.Content_X(x), view.Content_Y(y)) : 0;
  if (code == screen.hovered) return 1;
  // Redrawn under the lines: take them off first, put them back after.
  const bool lines = screen.lines;
  if (lines) Lines_Xor(screen, view);
  if (screen.hovered != 0 && !Is_Source_Code(screen.hovered))
    Element_Draw(box, view, base, nb, pt, screen.hovered, false);
  if (code != 0 && !Is_Source_Code(code)) Element_Draw(box, view, base, nb, pt, code, true);
  // Stored even when the code belongs to a drag source and nothing was highlighted; the test on
  // the old code above then skips it again when the cursor leaves.
  screen.hovered = code;
  if (lines) Lines_Xor(screen, view);
  return 1;
}
