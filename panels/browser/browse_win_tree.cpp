// The list window (the sort tables' trees, with thumbnails) and the script
// window (the script files' tree): drawing a tree, clicks, rubber bands,
// the slider, the keys and the list window's message area.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "panels/browser/browse_info.h"
#include "panels/browser/browse_texts.h"
#include "panels/browser/browse_tree_view.h"
#include "panels/browser/browse_win.h"
#include "panels/browser/browse_win_internal.h"
#include "panels/browser/browse_work.h"
#include "panels/browser/browse_work_sort.h"
#include "platform/canvas/canvas_draw.h"
#include "platform/window/win_surface.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/icons.h"
#include "widgets/lists.h"
#include "widgets/sliders.h"
#include "widgets/tools.h"

namespace {

// Draws the browser's sort trees and script tree and turns mouse, wheel and key input into
// selections and scrolling. One class serves both the list and the script window; script_ switches
// off the tabs, thumbnails, help and keys. Drawing runs from a paint or an update through
// Draw_Area, which picks message, help or tree, to Draw_Tree, which lays the items out and draws
// them one by one. Input handlers change the scroll position, the table or the items' state and
// then redraw, holding Browse_Read_Guard while they use the tree. Mouse and item positions are y
// down, widgets and canvas calls y up.
constexpr uint32_t Blue = BROWSE_BLUE;
constexpr uint32_t Cell_Red = Tools_Rgb(230, 100, 100);
constexpr uint32_t Frame_Grey = Tools_Rgb(170, 170, 170);
constexpr uint32_t Frame_Green = Tools_Rgb(0, 160, 0);
constexpr uint32_t Frame_Yellow = BROWSE_YELLOW;
constexpr uint32_t Area_Colour = BROWSE_TEXT_AREA;

// Half-open to the right and bottom: with x 10 and width 100, x 109 is inside and 110 is not.
// Width and height stay at 1 or more, or the upper bounds in Clamp_To_Area would fall below the
// lower ones.
struct Area {
  int x = 0, y = 0, width = 1, height = 1;  // client pixels, y down
  [[nodiscard]] bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

class Tree_Window : public Browse_Child {
 public:
  Tree_Window(bool script)
      : Browse_Child(script ? BROWSE_CLASS_SCRIPT : BROWSE_CLASS_LIST,
                     script ? "Browse_Lib_Script_Create" : "Browse_Lib_List_Create"),
        script_(script) {}

  void Layout() override;
  void Paint() override;
  void Press(int event, int x, int y, unsigned modifiers) override;
  void Release(int event, int x, int y, unsigned modifiers) override;
  void Move(int event, int x, int y) override;
  void Scroll(int steps, int x, int y) override;
  void Key(Key_Code code) override;
  // Ends whatever the mouse was holding. The band is drawn once more to remove it, and with
  // dragging_ cleared the next move does not count as part of the old drag.
  void Release_Widgets() override {
    slider_.Deselect();
    if (!script_) tables_.Deselect();
    dragging_ = false;
    Band_Erase();
  }
  // band_shown_ is cleared without drawing, since the window is going. The next Draw_Tree makes a
  // new font, and a window created later opens on the first table, unscrolled.
  void Destroyed() override {
    Z_Delete_Font(window_, font_);
    font_ = nullptr;
    dragging_ = band_shown_ = false;
    message_ = false;
    table_ = 0;
    scroll_ = 0;
  }

  // The tree on show, NULL when there is none (store reader lock held).
  [[nodiscard]] Browse_Tree* Tree() const;
  [[nodiscard]] std::vector<Browse_Tree*> All_Trees() const;
  // Draws the tree, or the help labels or message, and sets the slider.
  void Draw_Area();
  int Message(const std::string& text);
  [[nodiscard]] std::vector<std::string> Message_Shown() const {
    return message_ ? shown_ : std::vector<std::string>{};
  }
  // A message stays up until this runs or the window is destroyed.
  void Show_Tree() {
    message_ = false;
    Draw_Area();
  }

 private:
  void Draw_Tree(Browse_Tree* root);
  void Draw_Item(Browse_Tree* item, int depth, int client_height);
  void Draw_Cell(Browse_Tree* item, int client_height, bool highlight_only);
  // Draws the band from the start to the end point, or takes it away again.
  void Band_Xor();
  void Band_Erase();
  // Redraws the frames of the visible cells (their highlight).
  void Redraw_Frames(Browse_Tree* root);
  void Set_Slider(int total);
  void Place_Lines();
  // Holds a drag that leaves the area at its edge: with x 10 and width 200, a mouse at x 250
  // becomes 209, the last pixel inside.
  void Clamp_To_Area(int* x, int* y) const {
    *x = std::clamp(*x, area_.x, area_.x + area_.width - 1);
    *y = std::clamp(*y, area_.y, area_.y + area_.height - 1);
  }
  [[nodiscard]] Browse_Tree_Metrics Metrics() const;
  [[nodiscard]] bool Thumbnails() const {
    const Browse_Library* lib = Browse_Lib();
    return !script_ && lib != nullptr && (lib->flags & BROWSE_ICONS) != 0;
  }

  bool script_;
  Lists tables_;
  Boxs frame_;
  Sliders slider_;
  Labels help_[2];
  std::vector<Labels> lines_;       // the message area, first line at the top
  std::vector<std::string> shown_;  // the texts of lines_
  Area area_;
  Canvas_Font* font_ = nullptr;
  // Used until Draw_Tree has measured the font.
  int row_height_ = 18;
  int table_ = 0;
  // Pixels the tree is moved up, from 0 at the top to range_. The slider counts the other way, so
  // its value is range_ - scroll_: with range_ 300 and scroll_ 40 it stands at 260.
  int scroll_ = 0, range_ = 0;
  bool slider_shown_ = false;
  bool message_ = false;
  bool dragging_ = false;
  bool band_shown_ = false;  // the band of start_ and end_ is on screen
  // Per depth, while a tree is drawn: whether the item last drawn there has
  // siblings below (its line goes on), where that line stands (y up), and
  // where the connector of its next line of cells starts.
  struct Lead {
    bool more = false;
    int from = 0;
    int cells = 0;
  };
  // Items nested deeper share the last entry, since Draw_Item limits its index to it.
  static constexpr int Lead_Depths = 1000;
  std::vector<Lead> leads_;
  int start_x_ = 0, start_y_ = 0, end_x_ = 0, end_y_ = 0;
  // Only compared with the item now under the mouse, not dereferenced.
  Browse_Tree* hover_ = nullptr;
};

// Both objects live as long as the program while their windows come and go, so Destroyed has to
// bring the state back for the next Create.
Tree_Window List(false), Script(true);

// Works from the top down in y-up coordinates: tabs first, then the frame in what is left, then
// area_ and slider_ inside the frame. In a script window 400 tall, top is 399 and the frame spans
// y 1 to 399, so area_.y, turned to y down, is 400 - 399 + b. Sizes are held at 1 or more for
// windows too small for the borders.
void Tree_Window::Layout() {
  const int b = BORDER;
  int top = height_ - 1;
  if (!script_) {
    const Browse_Library* lib = Browse_Lib();
    const int n = lib != nullptr ? static_cast<int>(lib->tables.sorts.size()) : 0;
    if (tables_.Grow(n))
      for (int i = 0; i < n; ++i) (void)tables_.Item[i]->Set_Name("%s", lib->tables.sorts[std::size_t(i)].name.c_str());
    tables_.H = static_cast<short>(2 * SPACE + BUT_DIM);
    tables_.X = 1;
    tables_.W = static_cast<short>(std::max(1, width_ - 2));
    tables_.Y = static_cast<short>(height_ - 1 - tables_.H);
    tables_.Current = static_cast<short>(table_);
    tables_.Init(window_);
    top = tables_.Y - 2;
  }
  frame_.X = 1;
  frame_.Y = 1;
  frame_.W = static_cast<short>(std::max(1, width_ - 2));
  frame_.H = static_cast<short>(std::max(1, top - 1));
  frame_.Set_Color(Area_Colour);
  frame_.Init(window_);
  area_.x = 1 + b;
  area_.y = height_ - (frame_.Y + frame_.H) + b;
  area_.width = std::max(1, frame_.W - 2 * b - CURSEUR);
  area_.height = std::max(1, frame_.H - 2 * b);
  slider_.Flags |= Tools_Vertical;
  slider_.X = static_cast<short>(area_.x + area_.width);
  slider_.Y = static_cast<short>(frame_.Y + b);
  slider_.W = CURSEUR;
  slider_.H = static_cast<short>(area_.height);
  slider_.Init(window_);
  const int bottom_up = height_ - area_.y - area_.height;  // area bottom, y up
  for (int i = 0; i < 2; ++i) {
    help_[i].Name = i == 0 ? BROWSE_HELP_SIZE : BROWSE_HELP_NETWORK;
    help_[i].X = static_cast<short>(area_.x);
    help_[i].W = static_cast<short>(area_.width);
    help_[i].H = static_cast<short>(area_.height / 2);
    help_[i].Y = static_cast<short>(bottom_up + (i == 0 ? area_.height / 2 : 0));
    help_[i].Set_Color(0, 0, 127);
    help_[i].Init(window_);
  }
  Place_Lines();
}

// Has to run whenever the area or shown_ changes. Each label keeps a pointer into its string in
// shown_, so lines_ and shown_ must have the same length and the strings must stay where they are.
void Tree_Window::Place_Lines() {
  // The block of lines is centred on the middle of the area; with one or two
  // lines the first stands just above the middle.
  const int n = static_cast<int>(lines_.size());
  const int middle = height_ - area_.y - area_.height + area_.height / 2;  // y up
  for (int i = 0; i < n; ++i) {
    Labels& l = lines_[std::size_t(i)];
    l.Name = shown_[std::size_t(i)].c_str();
    l.X = static_cast<short>(area_.x);
    l.W = static_cast<short>(area_.width);
    l.H = BUT_DIM;
    // Y is the bottom of a line and falls as i grows: for three lines the factors are 1, 0 and -1,
    // so the second one stands on the middle.
    l.Y = static_cast<short>(middle + ((n + 1) / 2 - 1 - i) * BUT_DIM);
    l.Set_Color(0, 0, 127);
    l.Init(window_);
  }
}

// An index beyond the existing trees gives NULL; Draw_Area then shows the help in the list window
// and an empty frame in the script window.
Browse_Tree* Tree_Window::Tree() const {
  const Browse_Library* lib = Browse_Lib();
  if (lib == nullptr) return nullptr;
  const auto& trees = lib->store.Trees();
  const std::size_t i = script_ ? 0 : std::size_t(table_);
  return i < trees.size() ? trees[i].get() : nullptr;
}

std::vector<Browse_Tree*> Tree_Window::All_Trees() const {
  std::vector<Browse_Tree*> out;
  if (const Browse_Library* lib = Browse_Lib())
    for (const auto& t : lib->store.Trees()) out.push_back(t.get());
  return out;
}

// Layout, drawing and hit tests all take their numbers from here, so they agree on where an item
// is. Scrolling works through top alone: with area_.y 30 and scroll_ 50 the tree starts at -20.
Browse_Tree_Metrics Tree_Window::Metrics() const {
  Browse_Tree_Metrics m;
  m.left = area_.x + SPACE;
  m.top = area_.y - scroll_;
  m.right = area_.x + area_.width;
  m.row_height = row_height_;
  m.thumbnails = Thumbnails();
  m.side = Browse_Icon_Size();
  return m;
}

void Tree_Window::Paint() {
  if (!script_) tables_.Draw();
  Draw_Area();
}

// Paints, slider moves and updates all come through here, and an update can come before there is a
// window. The reader lock is kept until the return because Draw_Tree reads the items throughout.
void Tree_Window::Draw_Area() {
  if (window_ == nullptr) return;
  frame_.Draw();
  const Browse_Library* lib = Browse_Lib();
  if (lib == nullptr) return;
  const Browse_Read_Guard reader(lib->store);
  Browse_Tree* tree = message_ ? nullptr : Tree();
  if (tree != nullptr) {
    Draw_Tree(tree);
    return;
  }
  Set_Slider(0);
  if (message_) {
    for (Labels& l : lines_) l.Draw();
  } else if (!script_) {
    for (Labels& l : help_) l.Draw();
  }
}

// When the slider is needed, range_ comes out above 4 * BORDER + 6, so the bounds of the clamp are
// in order. The clamp pulls scroll_ back when the tree has become shorter, say from 500 to a new
// range_ of 300; Draw_Tree watches for that change.
void Tree_Window::Set_Slider(int total) {
  if (total > area_.height - 2 * BORDER + 6) {
    range_ = total + 6 * BORDER - area_.height;
    scroll_ = std::clamp(scroll_, 0, range_);
    slider_shown_ = true;
    slider_.Range_Start = 0;
    slider_.Range_End = static_cast<float>(range_);
    slider_.Step = static_cast<float>(row_height_);
    slider_.Value = static_cast<float>(range_ - scroll_);
    slider_.Init(window_);
    slider_.Draw();
  } else {
    range_ = scroll_ = 0;
    slider_shown_ = false;
  }
}

// Lays the tree out, then draws the visible items in walk order. Draw_Item relies on that order
// running down the window, since leads_ hands the end of each connecting line from one row to the
// next.
void Tree_Window::Draw_Tree(Browse_Tree* root) {
  int total = 0;
  {
    Z_Bracket bracket(window_);
    if (!bracket.ok()) return;
    if (font_ == nullptr) font_ = Z_Create_Font(window_, "Arial", nullptr, nullptr, 10);
    // Measured before Metrics() is called, which copies row_height_ into the layout.
    row_height_ = Z_Text_Height(font_) + 4;
    total = Browse_Tree_Layout(root, Metrics());
    const int up = height_ - area_.y - area_.height;
    (void)Z_Clip_Set(area_.x, up, area_.width, area_.height);
    (void)Z_Fill_Color(area_.x, up - 1, area_.x + area_.width, up + area_.height, Area_Colour);
    // The fill has wiped the band, so the next Band_Xor has to count as drawing it, not as
    // removing it.
    band_shown_ = false;
    std::vector<Browse_Tree*> order;
    Browse_Tree_Walk(root, &order);
    leads_.assign(Lead_Depths, Lead{});
    for (Browse_Tree* item : order) {
      bool shown = true;
      int depth = 0;
      // One closed ancestor, however far up, hides the item. The root has no parent, so it is
      // shown at depth 0.
      for (const Browse_Tree* p = item->parent; p != nullptr; p = p->parent) {
        shown = shown && (p->flags & BROWSE_TREE_EXPANDED) != 0;
        ++depth;
      }
      if (shown) Draw_Item(item, depth, height_);
    }
    (void)Z_Clip_Reset();
  }
  // Moving the slider redraws the tree: it is set after the drawing.
  const int before = scroll_;
  Set_Slider(total);
  // The clamp in Set_Slider moved the tree, so the items just drawn stand in the wrong place. The
  // second pass starts with scroll_ inside the range and ends the recursion as long as the total
  // height is the same.
  if (scroll_ != before) Draw_Tree(root);
}

// Draws one row or cell and carries the connecting lines on. A line is drawn in pieces: a row
// notes in leads_ where its line starts, and the rows below extend it when their turn comes. If
// rows above the area were left out of this, lines that enter the area from there would be
// missing.
void Tree_Window::Draw_Item(Browse_Tree* item, int depth, int client_height) {
  const Browse_Tree_Metrics m = Metrics();
  const bool cell = Browse_Tree_Is_Cell(*item, m);
  const int h = cell ? item->width : m.row_height;
  const int bottom = Browse_Up(client_height, item->y, h);
  const int top = bottom + h;  // the row is [bottom, top), y up
  const int d = std::min(depth, Lead_Depths - 1);
  // Lines of shallower items with siblings below run past this row; the
  // line of this depth runs down to the row, where its lead glyph goes on.
  // Rows outside the area take their place here too.
  Current_Color = Blue;
  // For i below d the line passes the whole row; for i equal to d it ends at the row's top. Take
  // sibling rows 18 tall at y 100 and 118 in a window 400 tall: the first has its bottom at 282
  // and leaves from at 287; the second has its top at 282, so the piece runs from 286 to 281 and
  // from becomes 282.
  for (int i = 0; i < (cell ? d : d + 1); ++i) {
    Lead& l = leads_[std::size_t(i)];
    const int to = i < d ? bottom : top;
    if (!l.more || l.from <= to) continue;
    const int lx = area_.x + SPACE + 7 + BROWSE_TREE_INDENT * i;
    (void)Z_Line(lx, l.from - 1, lx, to - 1);
    l.from = to;
  }
  if (cell) {
    leads_[std::size_t(d)] = Lead{};
    // The first cell of a line hangs from its parent's line, which stands
    // 13 pixels left of the cell (3 more to its square).
    Lead& parent = leads_[std::size_t(std::max(0, d - 1))];
    const int middle = bottom + h / 2;
    // The test on x finds the first cell of a line, so it must match where the layout puts that
    // cell. Storing middle in parent.cells lets the next line of cells go on from here instead of
    // from the parent's row.
    if (item->x == area_.x + SPACE + BROWSE_TREE_INDENT * depth + 3 && parent.cells > middle) {
      const int lx = item->x - 16;
      (void)Z_Line(lx, parent.cells - 1, lx, middle);
      (void)Z_Line(lx, middle, lx + 7, middle);
      parent.cells = middle;
    }
    Draw_Cell(item, client_height, false);
    return;
  }
  const int middle = bottom + h / 2;
  const int y0 = middle - 4;  // bottom of the expander box
  // False for the root, which has no siblings, and for a last child, below which the line must
  // stop.
  const bool more = item->parent != nullptr && item->parent->children.back().get() != item;
  leads_[std::size_t(d)] = Lead{more, y0, y0};
  if (d + 1 < Lead_Depths) leads_[std::size_t(d) + 1] = Lead{};
  // Rows outside the area may be skipped only from here on, after leads_ has been brought up to
  // date.
  if (item->y + h < area_.y || item->y > area_.y + area_.height) return;
  const auto x = static_cast<short>(item->x);
  const uint8_t state = item->state & BROWSE_SELECT_MASK;
  const bool selected = state == BROWSE_SELECT_ALL || state == BROWSE_SELECT_PART;
  if (item->parent == nullptr) Icon_Draw_Image(&frame_, x, static_cast<short>(bottom + 1), "Browse_Tree", "icon anchor.tga");
  const auto x1 = static_cast<short>(x + 17), sy0 = static_cast<short>(y0), sy1 = static_cast<short>(top);
  const auto ix = static_cast<short>(x + BROWSE_TREE_INDENT), iy = static_cast<short>(bottom + 1);
  // A leaf keeps its second icon column for the selection mark, so its text starts at 3 indents;
  // items with children have one icon column and start at 2.
  if (item->children.empty()) {
    Icon_Lead_Leaf(&frame_, more ? 1 : 0, x, x1, sy0, sy1);
    Icon_Draw_Image(&frame_, ix, iy, Prog_Name,
                    item->kind == BROWSE_ITEM_SCRIPT ? "icon_file_scp.rgb" : "icon_type_axial.rgb");
    if (selected)
      Icon_Draw_Image(&frame_, static_cast<short>(ix + BROWSE_TREE_INDENT), iy, "Browse_Tree",
                      state == BROWSE_SELECT_ALL ? "icon_copy_yes.rgb" : "icon_copy_part.rgb");
  } else {
    const bool open = (item->flags & BROWSE_TREE_EXPANDED) != 0;
    if (open) Icon_Lead_Expand(&frame_, 0, x, x1, sy0, sy1);
    else Icon_Lead_Collapse(&frame_, 0, x, x1, sy0, sy1);
    if (item->kind == BROWSE_ITEM_ROOT || item->kind == BROWSE_ITEM_GROUP || item->kind == BROWSE_ITEM_FOLDER) {
      if (open) Icon_Dir_Open(&frame_, ix, static_cast<short>(bottom + 2), selected);
      else Icon_Dir_Close(&frame_, ix, static_cast<short>(bottom + 2), selected);
    } else if (item->kind == BROWSE_ITEM_FILE) {
      Icon_Draw_Image(&frame_, ix, iy, Prog_Name, "icon_type_axial.rgb");
    }
  }
  std::string text = item->title;
  if (!item->name.empty()) text += " = " + item->name;
  Current_Color = state == BROWSE_SELECT_ALL ? Blue : Tools_Color_Black;
  (void)Z_Text_Tabbed(font_, x + (item->children.empty() ? 3 : 2) * BROWSE_TREE_INDENT, bottom + 2, text.c_str());
}

// Paints from back to front: the outlines of further frames, the red square with its cross, then
// the thumbnail over it if there is one. Cells outside the area return first and so ask for no
// thumbnail. A visible cell without one asks again at each full drawing, so Request gets the same
// item repeatedly.
void Tree_Window::Draw_Cell(Browse_Tree* item, int client_height, bool highlight_only) {
  const int s = item->width;
  if (item->y + s < area_.y || item->y > area_.y + area_.height) return;
  const int bottom = Browse_Up(client_height, item->y, s);
  const int x = item->x;
  if (!highlight_only) {
    // A file of several frames shows a smaller picture with the outlines of
    // its further frames stacked behind it; its thumbnail is made smaller
    // to match, so the outlines stay in sight once it is painted.
    const bool stack = item->file != nullptr && Browse_File_Frames(*item->file) >= 2;
    // Three outlines 3 pixels apart need this room: for s 100 the front is 90 wide, and the third
    // outline runs from x + 9 to x + 98, still inside the cell.
    const int front = stack ? s - 10 : s;
    (void)Z_Fill_Color(x, bottom - 1, x + s, bottom + s - 1, Area_Colour);
    Current_Color = Blue;
    for (int k = stack ? 3 : 0; k >= 1; --k)
      (void)Z_Rectangle_Outline(x + 3 * k, bottom + 3 * k, x + 3 * k + front - 1, bottom + 3 * k + front - 1);
    (void)Z_Fill_Color(x, bottom - 1, x + front, bottom + front - 1, Cell_Red);
    Current_Color = Tools_Color_Black;
    (void)Z_Line(x, bottom, x + front, bottom + front);
    (void)Z_Line(x, bottom + front - 1, x + front, bottom - 1);
    // Holding the shared pointer keeps the pixels alive during the blit even if the header is
    // given another thumbnail meanwhile. Only the first header's thumbnail stands for the file.
    const std::shared_ptr<const Browse_Thumbnail> thumb =
        item->file != nullptr && !item->file->headers.empty() ? item->file->headers[0].thumbnail.load() : nullptr;
    const int tw = thumb ? std::min<int>(thumb->width, s) : 0, th = thumb ? std::min<int>(thumb->height, s) : 0;
    // The blit is told only width and height, so pixels must hold at least their product; a
    // shorter buffer counts as no thumbnail.
    if (thumb && tw > 0 && th > 0 && thumb->pixels.size() >= std::size_t(thumb->width) * thumb->height) {
      (void)Z_Blit(thumb->pixels.data(), thumb->width, thumb->height, x, bottom + th - 1, tw, th, 0,
                   thumb->height - th, 0, thumb->height);
    } else {
      const Browse_Library* lib = Browse_Lib();
      if (lib != nullptr && lib->icons && item->file != nullptr) (void)lib->icons->Request(item->file, item);
    }
  }
  const bool selected = (item->state & BROWSE_SELECT_MASK) == BROWSE_SELECT_ALL;
  // The highlight wins over the selection, and a partly selected item gets the same grey frame as
  // an unselected one.
  Current_Color = (item->state & BROWSE_HIGHLIGHT) ? Frame_Yellow : selected ? Frame_Green : Frame_Grey;
  // Highlighting only changes the colour of the inner frame.
  for (int k = 1; k <= (highlight_only ? 1 : 3); ++k)
    (void)Z_Rectangle_Outline(x - k, bottom - k, x + s - 1 + k, bottom + s - 1 + k);
  Current_Color = Blue;
  (void)Z_Line(x - 7 - 3, bottom + s / 2, x - 3, bottom + s / 2);
}

// Each call flips band_shown_, so removing a band needs the same start and end points it was drawn
// with. Turned to y up, a band from y 100 to 150 in a window 400 tall spans 249 to 299. The flag
// stays as it was when the bracket fails, since nothing was drawn.
void Tree_Window::Band_Xor() {
  Z_Bracket bracket(window_);
  if (!bracket.ok()) return;
  // Exclusive-or: drawing the same band again restores what lay under it,
  // so moving it never redraws the tree.
  const int x0 = std::min(start_x_, end_x_), x1 = std::max(start_x_, end_x_);
  const int y0 = height_ - 1 - std::max(start_y_, end_y_), y1 = height_ - 1 - std::min(start_y_, end_y_);
  (void)Z_Clip_Set(area_.x, height_ - area_.y - area_.height, area_.width, area_.height);
  const Canvas_Point corners[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  (void)Canvas_Polyline(Z_DC, corners, 5, Canvas_Pen{Frame_Yellow, 1, Canvas_Mix::Xor});
  (void)Z_Clip_Reset();
  band_shown_ = !band_shown_;
}

void Tree_Window::Band_Erase() {
  if (band_shown_) Band_Xor();
}

// The band has to be off the screen while this runs: frames drawn over it would change pixels that
// the second exclusive-or is meant to restore. Items stay where the last layout put them.
void Tree_Window::Redraw_Frames(Browse_Tree* root) {
  Z_Bracket bracket(window_);
  if (!bracket.ok()) return;
  (void)Z_Clip_Set(area_.x, height_ - area_.y - area_.height, area_.width, area_.height);
  const Browse_Tree_Metrics m = Metrics();
  std::vector<Browse_Tree*> order;
  Browse_Tree_Walk(root, &order);
  for (Browse_Tree* item : order) {
    bool shown = true;
    for (const Browse_Tree* p = item->parent; p != nullptr && shown; p = p->parent)
      shown = (p->flags & BROWSE_TREE_EXPANDED) != 0;
    if (shown && Browse_Tree_Is_Cell(*item, m)) Draw_Cell(item, height_, true);
  }
  (void)Z_Clip_Reset();
}

// The slider is asked first, then the tabs, then the tree, and the first to take the event ends
// the handling.
void Tree_Window::Press(int event, int x, int y, unsigned modifiers) {
  if (!script_) Error_Fct(hwnd, Level_Trace_6, BROWSE_TRACE_LIST_CLICK);
  else Error_Fct(hwnd, Level_Trace_6, BROWSE_TRACE_SCRIPT_CLICK);
  if (slider_shown_ && slider_.Select(event)) {
    scroll_ = range_ - static_cast<int>(slider_.Read());
    Draw_Area();
    return;
  }
  if (!script_ && tables_.Select(event)) {
    const int i = tables_.Read();
    if (i >= 0) {
      table_ = i;
      tables_.Current = static_cast<short>(i);
      tables_.Adjust();
      scroll_ = 0;
      // The remembered item belongs to the tree of the table just left.
      hover_ = nullptr;
      Show_Tree();
    }
    return;
  }
  if (!area_.Contains(x, y)) return;
  Browse_Library* lib = Browse_Lib();
  if (lib == nullptr) return;
  {
    // Held across Browse_Selection_Changed as well: the windows it updates read records too, and
    // their guards nest in this one without locking again.
    const Browse_Read_Guard reader(lib->store);
    Browse_Tree* tree = message_ ? nullptr : Tree();
    const int r = Browse_Tree_Click(tree, All_Trees(), x, y, modifiers, Metrics(), &Browse_Anchor());
    // Returning here means that opening or closing an item cannot turn into a rubber band.
    if (r == BROWSE_CLICK_TOGGLED) {
      Draw_Tree(tree);
      return;
    }
    if (r == BROWSE_CLICK_SELECTED) {
      Draw_Tree(tree);
      Browse_Selection_Changed(tree, script_);
    }
  }
  // Set after a selecting click as well as after one that hit nothing; Release decides by the
  // distance whether it was a drag.
  dragging_ = true;
  start_x_ = end_x_ = x;
  start_y_ = end_y_ = y;
}

void Tree_Window::Release(int, int x, int y, unsigned modifiers) {
  if (!dragging_) return;
  dragging_ = false;
  Band_Erase();
  Browse_Library* lib = Browse_Lib();
  if (lib == nullptr) return;
  const Browse_Read_Guard reader(lib->store);
  Browse_Tree* tree = message_ ? nullptr : Tree();
  if (tree == nullptr) return;
  // The movement is a click only if it is short in both directions, so a long, flat band still
  // counts. Letting go outside the area cancels the band. Either way the selection made by Press
  // stands.
  if ((std::abs(x - start_x_) < BROWSE_DRAG_MIN && std::abs(y - start_y_) < BROWSE_DRAG_MIN) || !area_.Contains(x, y)) {
    Draw_Tree(tree);  // erases the band
    return;
  }
  Clamp_To_Area(&x, &y);
  // Both end pixels count: from x 100 to 140 the band is 41 wide, and one drawn straight down is
  // still 1 wide.
  const Browse_Box band{std::min(x, start_x_), std::min(y, start_y_), std::abs(x - start_x_) + 1,
                        std::abs(y - start_y_) + 1};
  Browse_Tree_Band(tree, All_Trees(), band, modifiers, Metrics());
  Draw_Tree(tree);
  Browse_Selection_Changed(tree, script_);
}

void Tree_Window::Move(int event, int x, int y) {
  // Without the test of dragging_, a rubber band pulled across the slider would start to move it.
  if ((event & Mouse_Drag) && slider_shown_ && !dragging_ && slider_.Select(event)) {
    scroll_ = range_ - static_cast<int>(slider_.Read());
    Draw_Area();
    return;
  }
  if (slider_shown_) (void)slider_.Select(event);
  if (!script_) (void)tables_.Select(event);
  Browse_Library* lib = Browse_Lib();
  if (lib == nullptr || message_) return;
  const Browse_Read_Guard reader(lib->store);
  Browse_Tree* tree = Tree();
  if (tree == nullptr) return;
  if (dragging_ && (event & Mouse_Drag)) {
    Clamp_To_Area(&x, &y);
    // Has to come before the end point changes, since Band_Xor can remove the band only where it
    // was drawn.
    Band_Erase();
    end_x_ = x;
    end_y_ = y;
    if (Thumbnails()) {
      // The marks are set afresh on each move, so cells the band no longer touches lose theirs.
      Browse_Tree_Highlight(tree, false);
      std::vector<Browse_Tree*> order;
      Browse_Tree_Walk(tree, &order);
      const Browse_Box band{std::min(x, start_x_), std::min(y, start_y_), std::abs(x - start_x_) + 1,
                            std::abs(y - start_y_) + 1};
      for (Browse_Tree* item : order)
        if (Browse_Tree_Is_Cell(*item, Metrics()) && Browse_Tree_Label(*item, Metrics()).Meets(band))
          Browse_Tree_Highlight(item, true);
      Redraw_Frames(tree);
    }
    Band_Xor();
    return;
  }
  // dragging_ is set but this event is no drag, so no release came for it. The band goes without
  // selecting anything.
  if (dragging_) {
    dragging_ = false;
    Band_Erase();
  }
  if (!Thumbnails()) return;
  Browse_Tree* under = area_.Contains(x, y) ? Browse_Tree_At(tree, x, y, Metrics()) : nullptr;
  // A change of item redraws the whole tree, so moves within one cell must stop here. Leaving the
  // cells gives NULL, which differs from hover_ once and clears the last highlight.
  if (under == hover_) return;
  hover_ = under;
  Browse_Tree_Highlight(tree, false);
  if (under != nullptr) Browse_Tree_Highlight(under, true);
  Draw_Tree(tree);
}

void Tree_Window::Scroll(int steps, int, int) {
  if (!script_) Error_Fct(hwnd, Level_Trace_6, BROWSE_TRACE_LIST_SCROLL);
  if (!slider_shown_) return;
  // A positive step goes towards the top: with rows 18 tall, one step takes scroll_ from 54 to 36.
  scroll_ = std::clamp(scroll_ - steps * row_height_, 0, range_);
  Draw_Area();
}

// The size keys are passed on before the reader lock is taken, and Browse_Icon_Key sees to the
// redrawing. The arrows become L and R, so Browse_Tree_Key cannot tell an arrow from that capital
// letter typed.
void Tree_Window::Key(Key_Code code) {
  if (script_) return;
  Error_Fct(hwnd, Level_Trace_6, BROWSE_TRACE_LIST_KEY);
  int ch = 0;
  switch (Browse_Key_Action(code, &ch)) {
    case Browse_Key::Bigger: Browse_Icon_Key(true); return;
    case Browse_Key::Smaller: Browse_Icon_Key(false); return;
    case Browse_Key::Left: ch = 'L'; break;
    case Browse_Key::Right: ch = 'R'; break;
    case Browse_Key::Char: break;
    default: return;
  }
  Browse_Library* lib = Browse_Lib();
  if (lib == nullptr || message_) return;
  const Browse_Read_Guard reader(lib->store);
  Browse_Tree* tree = Tree();
  if (Browse_Tree_Key(tree, ch)) Draw_Tree(tree);
}

// Splits the text at its newlines and returns the length of the last line. An empty text gives one
// empty line; a text that ends in a newline has an empty last line, so 0 is returned.
int Tree_Window::Message(const std::string& text) {
  message_ = true;
  scroll_ = 0;
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    const std::size_t stop = text.find('\n', at);
    // Without another newline stop is npos and the difference is huge, so the limit of 1023
    // applies and substr stops at the end of the text.
    lines.push_back(text.substr(at, std::min<std::size_t>(stop - at, 1023)));
    if (stop == std::string::npos) break;
    at = stop + 1;
  }
  const int last = static_cast<int>(lines.back().size());
  // Lines the area cannot hold are left out from the middle: the first says
  // where, the last what happens now.
  const std::size_t room = std::max<std::size_t>(2, std::size_t(std::max(0, area_.height / BUT_DIM)));
  // With room for 4 of 6 lines, the fourth and fifth go and the sixth moves up. room is at least
  // 2, so the first and last remain at any height.
  if (lines.size() > room) lines.erase(lines.begin() + std::ptrdiff_t(room - 1), lines.end() - 1);
  shown_ = std::move(lines);
  lines_.assign(shown_.size(), Labels{});
  // shown_ must have its final content by now, because the labels point into its strings.
  Place_Lines();
  Draw_Area();
  return last;
}

}  // namespace

Browse_Child& Browse_List_Child() { return List; }
std::vector<std::string> Browse_List_Message_Shown() { return List.Message_Shown(); }
Browse_Child& Browse_Script_Child() { return Script; }

// A formatted text longer than 5119 characters is cut. The result is the length of the last line,
// and also 0 when the window is missing.
int Browse_List_Message(const char* format, ...) {
  if (!List.Exists("Browse_List_Message")) return 0;
  char text[5120];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const int n = List.Message(text);
  (void)Win_Flush_Surface(List.window_);
  return n;
}

// Takes a message off as well, since Show_Tree leaves message mode.
void Browse_List_Update() {
  if (!List.Exists("Browse_List_Update")) return;
  List.Show_Tree();
  (void)Win_Flush_Surface(List.window_);
}

void Browse_Script_Update() {
  if (!Script.Exists("Browse_Script_Update")) return;
  Script.Show_Tree();
  (void)Win_Flush_Surface(Script.window_);
}

// While a message is up, the selection still comes from the tree of the current table behind it.
std::vector<Browse_File*> Browse_List_Get_Select() { return Browse_Tree_Selection(List.Tree()); }

std::vector<Browse_File*> Browse_Script_Get_Select() {
  if (!Script.Exists("Browse_Script_Get_Select")) return {};
  return Browse_Tree_Selection(Script.Tree());
}
