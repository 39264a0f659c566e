// Drawing of the graph mode: one box per drawn node in its level's column,
// the connectors, the expand markers and the lines joining parents and
// children.
#include <algorithm>
#include <cstdio>

#include "core/model/vorlan_base.h"
#include "panels/toolbox/db_graph.h"
#include "panels/toolbox/db_tree_access.h"
#include "platform/canvas/canvas_draw.h"
#include "widgets/boxes.h"

namespace {

constexpr Canvas_Color Black = Canvas_Rgb(0, 0, 0);
constexpr Canvas_Color Red = Canvas_Rgb(255, 0, 0);
constexpr Canvas_Color Blue = Canvas_Rgb(0, 0, 255);
constexpr Canvas_Color Name_Colour = Canvas_Rgb(100, 100, 0);
constexpr int Radius = 8;

enum class Marker { Plus, Minus, Cross, Plain };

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

}  // namespace

namespace {

void Node_Draw(Boxs& box, int base, const DB_List& item, int x, int bottom) {
  Boxs node;
  node.X = short(x);
  node.Y = short(bottom);
  node.W = DB_GRAPH_BOX_W;
  node.H = DB_GRAPH_BOX_H;
  node.Flags = Tools_Text_Left | Tools_Text_Top;
  node.Border = box.Border;
  node.Clip_X = box.X;
  node.Clip_Y = box.Y;
  node.Clip_W = box.W;
  node.Clip_H = box.H;
  const int class_id = DB_Tree_Dispatch(base, Class_Of{item.object}, 0) & 0xFFF;
  node.Color = class_id < 64 || class_id == 0xFFF ? Colors(170, 170, 170, 0) : Colors(130, 180, 180, 0);
  (void)node.Set_Name("  %s", item.title != nullptr ? item.title : "");
  node.Init(box.Window);
  node.Draw();
  if (item.name == nullptr) return;
  const int inset = std::max(2 * int(box.Border_Width()), 6);
  Labels name;
  name.X = short(x + inset);
  name.Y = short(bottom + inset);
  name.W = short(DB_GRAPH_BOX_W - 2 * inset);
  name.H = short(DB_GRAPH_BOX_H / 2 - inset);
  name.Flags = Tools_Text_Left | Tools_Text_Bottom;
  name.Clip_X = box.X;
  name.Clip_Y = box.Y;
  name.Clip_W = box.W;
  name.Clip_H = box.H;
  name.Set_Color(Name_Colour);
  (void)name.Set_Name("  %s", item.name);
  name.Init(box.Window);
  name.Draw();
}

// The node's marks and the lines to its parent, inside a bracket.
void Links_Draw(int nb, const DB_List* pt, int i, int x, int line, Canvas_Color background, int* level_line) {
  const DB_List& item = pt[i];
  const int level = std::min<int>(item.level, DB_LIST_LEVELS - 1);
  if ((item.state & DB_STATE_NO_ACCESS) != 0) {
    Line(x + DB_GRAPH_BOX_W, line, x + DB_GRAPH_BOX_W + 32, line, Black);
    Circle(x + DB_GRAPH_BOX_W + 40, line, background, Marker::Cross);
  }
  level_line[level] = line;
  if (i == 0 || level == 0) return;
  const DB_List& parent = pt[item.parent < nb ? item.parent : 0];
  if (parent.row == item.row) {
    Circle(x - DB_GRAPH_COLUMN + DB_GRAPH_BOX_W, line, background, Marker::Plain);
    if (parent.nb_child == 1) {
      Line(x - 48, line, x - 32, line, Black);
    } else {
      const Marker sign = (parent.state & DB_STATE_NO_ACCESS) != 0   ? Marker::Cross
                          : (parent.state & DB_STATE_EXPANDED) != 0 ? Marker::Minus
                                                                    : Marker::Plus;
      Circle(x - 40, line, background, sign);
    }
    Line(x - 72, line, x - 48, line, Black);
    Line(x - 32, line, x - 8, line, Black);
    level_line[level - 1] = line - 8;
  } else {
    // A later sibling: down from the level's previous line end.
    Line(x - 40, level_line[level - 1], x - 40, line, Black);
    Line(x - 40, line, x - 8, line, Black);
    level_line[level - 1] = line;
  }
  Circle(x, line, background, Marker::Plain);
}

}  // namespace

int DB_Graph_Draw(Boxs& box, const DB_View& view, int base, int nb, DB_List* pt, DB_Content* content) {
  if (pt == nullptr || nb <= 0) return 0;
  int deepest = 0;
  const int rows = DB_Graph_Layout(nb, pt, &deepest);
  content->height = 2 * view.space + DB_GRAPH_ROW * rows + DB_GRAPH_ROW;
  content->width = 2 * view.space + DB_GRAPH_COLUMN * deepest + DB_GRAPH_BOX_W;
  const Canvas_Color background = box.Color.get();
  {
    Z_Bracket bracket(box.Window);
    if (!bracket.ok()) return 0;
    (void)Z_Fill_Color(box.X - 1, box.Y - 1, box.X + box.W + 1, box.Y + box.H + 1, background);
  }
  const int left = view.x + view.space - view.pos_h;
  auto x_of = [&](const DB_List& item) { return left + DB_GRAPH_COLUMN * std::min<int>(item.level, DB_LIST_LEVELS - 1); };
  auto bottom_of = [&](const DB_List& item) { return view.Top() - DB_GRAPH_ROW * item.row - DB_GRAPH_ROW; };
  for (int i = 0; i < nb; ++i)
    if (pt[i].row >= 0) Node_Draw(box, base, pt[i], x_of(pt[i]), bottom_of(pt[i]));
  Z_Bracket bracket(box.Window);
  if (!bracket.ok()) return 0;
  (void)Z_Clip_Set(box.X, box.Y, box.W, box.H);
  int level_line[DB_LIST_LEVELS] = {};
  for (int i = 0; i < nb; ++i)
    if (pt[i].row >= 0) Links_Draw(nb, pt, i, x_of(pt[i]), bottom_of(pt[i]) + 20, background, level_line);
  (void)Z_Clip_Reset();
  return 1;
}
