/*
 * Lays out, hit-tests and selects the items of a browser tree by recursive walks.
 * Browse_Tree_Layout has to run first, and again after an expansion changes, since clicks, bands
 * and lookups read the boxes it leaves in the items. A selection change marks whole subtrees,
 * recomputes the groups, writes the leaves to the shared file records and lets the given trees
 * read them back. Keys alter just the expansion flags.
 */
#include "panels/browser/browse_tree_view.h"

#include <algorithm>

namespace {

bool Has_Children(const Browse_Tree& item) { return !item.children.empty(); }
bool Expanded(const Browse_Tree& item) { return Has_Children(item) && (item.flags & BROWSE_TREE_EXPANDED) != 0; }
uint8_t Selection(const Browse_Tree& item) { return item.state & BROWSE_SELECT_MASK; }
void Set_Selection(Browse_Tree* item, uint8_t s) {
  // Replaces the two selection bits alone, so a highlight on the item survives a new selection.
  item->state = static_cast<uint8_t>((item->state & ~BROWSE_SELECT_MASK) | s);
}

void Set_Subtree(Browse_Tree* item, uint8_t s) {
  Set_Selection(item, s);
  for (auto& c : item->children) Set_Subtree(c.get(), s);
}

int Cell(const Browse_Tree_Metrics& m) { return m.side + 6; }

// Lays out `item` at depth `depth` with its row at `y`; the y after it.
int Layout(Browse_Tree* item, int depth, int y, const Browse_Tree_Metrics& m) {
  const int x = m.left + BROWSE_TREE_INDENT * depth;
  item->x = x;
  item->y = y;
  int next = y + m.row_height;
  if (Expanded(*item)) {
    const int start = x + BROWSE_TREE_INDENT;
    int cx = start, cy = next;
    bool in_line = false;  // a line of cells is open
    for (auto& c : item->children) {
      if (!Browse_Tree_Is_Cell(*c, m)) {
        // A text row after cells must start below their last line; next has not moved while the
        // cells were placed.
        if (in_line) next = cy + Cell(m);
        in_line = false;
        next = Layout(c.get(), depth + 1, next, m);
        continue;
      }
      if (!in_line) {
        cx = start;
        cy = next;
        in_line = true;
      } else if (cx + Cell(m) > m.right && cx > start) {
        // With side 64, start 20 and right 300, cells begin at 20, 90, 160 and 230; a fifth would
        // end at 370, so it wraps. Testing cx > start keeps a cell on each line when the area is
        // narrower than one.
        cx = start;
        cy += Cell(m);
      }
      c->x = cx + 3;
      c->y = cy + 3;
      c->width = c->height = m.side;
      cx += Cell(m);
    }
    if (in_line) next = cy + Cell(m);
  }
  item->width = std::max(1, m.right - x);
  // The height spans the visible subtree, which lets Hit discard a whole branch with one box test.
  item->height = next - y;
  return next;
}

Browse_Tree* Root_Of(Browse_Tree* item) {
  while (item->parent != nullptr) item = item->parent;
  return item;
}

// Works from the leaves up, so a group sees the final state of its children: all selected gives
// all, 0 or none throughout gives none, and a mix gives part. A leaf is left unchanged.
void Recompute(Browse_Tree* item) {
  if (item->children.empty()) return;
  bool all = true, none = true;
  for (auto& c : item->children) {
    Recompute(c.get());
    const uint8_t s = Selection(*c);
    all = all && s == BROWSE_SELECT_ALL;
    none = none && (s == BROWSE_SELECT_NONE || s == 0);
  }
  Set_Selection(item, all ? BROWSE_SELECT_ALL : none ? BROWSE_SELECT_NONE : BROWSE_SELECT_PART);
}

// Sets leaves alone, so groups are out of date until Recompute runs; a leaf without a file keeps
// its state.
void Take_Files(Browse_Tree* item) {
  if (item->children.empty()) {
    if (item->file != nullptr)
      Set_Selection(item, item->file->select.load() == 2 ? BROWSE_SELECT_ALL : BROWSE_SELECT_NONE);
    return;
  }
  for (auto& c : item->children) Take_Files(c.get());
}

void Give_Files(const Browse_Tree* item) {
  if (item->children.empty()) {
    if (item->file != nullptr) item->file->select = Selection(*item) == BROWSE_SELECT_ALL ? 2 : 1;
    return;
  }
  for (const auto& c : item->children) Give_Files(c.get());
}

// The item hit by a press: *toggle tells a press on an expander.
Browse_Tree* Hit(Browse_Tree* item, int x, int y, const Browse_Tree_Metrics& m, bool* toggle) {
  if (Browse_Tree_Is_Cell(*item, m)) return Browse_Tree_Label(*item, m).Contains(x, y) ? item : nullptr;
  const Browse_Box whole{item->x, item->y, item->width, item->height};
  if (!whole.Contains(x, y)) return nullptr;
  // The expander is the first 20 pixels of the row; the label starts where it ends, so the two do
  // not overlap.
  if (Has_Children(*item) && y < item->y + m.row_height && x < item->x + BROWSE_TREE_INDENT) {
    *toggle = true;
    return item;
  }
  if (Browse_Tree_Label(*item, m).Contains(x, y)) return item;
  // Layout skips the children of a collapsed item, so their boxes may be old and must not be
  // tested.
  if (Expanded(*item))
    for (auto& c : item->children)
      if (Browse_Tree* r = Hit(c.get(), x, y, m, toggle)) return r;
  return nullptr;
}

void Band(Browse_Tree* item, const Browse_Box& band, const Browse_Tree_Metrics& m) {
  if (Browse_Tree_Label(*item, m).Meets(band)) {
    Set_Subtree(item, BROWSE_SELECT_ALL);
    return;
  }
  if (Expanded(*item))
    for (auto& c : item->children) Band(c.get(), band, m);
}

struct Placed {
  Browse_Tree* item;
  int depth;
  bool visible;
};
// Collapsed subtrees are listed too, with visible false, because a digit key acts on its depth
// whether or not it shows.
void Walk_Depth(Browse_Tree* item, int depth, bool visible, std::vector<Placed>* out) {
  out->push_back({item, depth, visible});
  for (auto& c : item->children) Walk_Depth(c.get(), depth + 1, visible && Expanded(*item), out);
}

void Highlight_Clear(Browse_Tree* item) {
  item->state = static_cast<uint8_t>(item->state & ~BROWSE_HIGHLIGHT);
  for (auto& c : item->children) Highlight_Clear(c.get());
}

}  // namespace

bool Browse_Tree_Is_Cell(const Browse_Tree& item, const Browse_Tree_Metrics& m) {
  return m.thumbnails && item.children.empty() && item.file != nullptr && item.parent != nullptr;
}

Browse_Box Browse_Tree_Label(const Browse_Tree& item, const Browse_Tree_Metrics& m) {
  if (Browse_Tree_Is_Cell(item, m)) return {item.x, item.y, item.width, item.height};
  return {item.x + BROWSE_TREE_INDENT, item.y, std::max(1, item.width - BROWSE_TREE_INDENT), m.row_height};
}

int Browse_Tree_Layout(Browse_Tree* root, const Browse_Tree_Metrics& m) {
  if (root == nullptr) return 0;
  // Taking top off again removes the scroll shift, leaving the plain content height.
  return Layout(root, 0, m.top, m) - m.top;
}

void Browse_Tree_Pull(Browse_Tree* root) {
  if (root == nullptr) return;
  Take_Files(root);
  Recompute(root);
}

void Browse_Tree_Push(const Browse_Tree* root, const std::vector<Browse_Tree*>& trees) {
  if (root != nullptr) Give_Files(root);
  for (Browse_Tree* t : trees) Browse_Tree_Pull(t);
}

void Browse_Tree_Walk(Browse_Tree* root, std::vector<Browse_Tree*>* out) {
  if (root == nullptr) return;
  out->push_back(root);
  for (auto& c : root->children) Browse_Tree_Walk(c.get(), out);
}

int Browse_Tree_Click(Browse_Tree* root, const std::vector<Browse_Tree*>& trees, int x, int y, unsigned modifiers,
                      const Browse_Tree_Metrics& m, Browse_Selection* selection) {
  if (root == nullptr) return BROWSE_CLICK_NONE;
  bool toggle = false;
  Browse_Tree* item = Hit(root, x, y, m, &toggle);
  if (item == nullptr) return BROWSE_CLICK_NONE;
  if (toggle) {
    // Expanded still sees the old flags here. Both bits are cleared before one is set, so an item
    // is not left marked as expanded and collapsed at once.
    item->flags = static_cast<uint16_t>((item->flags & ~(BROWSE_TREE_EXPANDED | BROWSE_TREE_COLLAPSED)) |
                                        (Expanded(*item) ? BROWSE_TREE_COLLAPSED : BROWSE_TREE_EXPANDED));
    return BROWSE_CLICK_TOGGLED;
  }
  if (modifiers & BROWSE_MOD_CTRL) {
    // A partly selected group becomes wholly selected; it takes a wholly selected item to clear.
    Set_Subtree(item, Selection(*item) == BROWSE_SELECT_ALL ? BROWSE_SELECT_NONE : BROWSE_SELECT_ALL);
  } else if (modifiers & BROWSE_MOD_SHIFT) {
    std::vector<Browse_Tree*> order;
    Browse_Tree_Walk(root, &order);
    const auto at = std::find(order.begin(), order.end(), item);
    const auto anchor = std::find(order.begin(), order.end(), selection->anchor);
    // Without an anchor in this tree the range runs to the end of the tree.
    const auto first = anchor == order.end() ? at : std::min(at, anchor);
    const auto last = anchor == order.end() ? order.end() - 1 : std::max(at, anchor);
    // Items in between count one by one (a group in the range without its
    // files is not a choice of them); the two ends with their subtrees.
    Set_Subtree(root, BROWSE_SELECT_NONE);
    // For the order root, A, a1, a2, B, b1 with anchor a2 and a press on B, the loop marks a2 and
    // B, and B's subtree then adds b1. Recompute later makes A part, because a1 is not selected.
    for (auto i = first; i <= last; ++i) Set_Selection(*i, BROWSE_SELECT_ALL);
    Set_Subtree(item, BROWSE_SELECT_ALL);
    if (anchor != order.end()) Set_Subtree(*anchor, BROWSE_SELECT_ALL);
  } else {
    Set_Subtree(root, BROWSE_SELECT_NONE);
    Set_Subtree(item, BROWSE_SELECT_ALL);
  }
  Recompute(Root_Of(item));
  Browse_Tree_Push(root, trees);
  // Shift alone keeps the anchor, so the next Shift click measures from the same start. With both
  // keys held the Ctrl branch ran, and the anchor moves.
  if (!(modifiers & BROWSE_MOD_SHIFT) || (modifiers & BROWSE_MOD_CTRL)) selection->anchor = item;
  return BROWSE_CLICK_SELECTED;
}

void Browse_Tree_Band(Browse_Tree* root, const std::vector<Browse_Tree*>& trees, const Browse_Box& band,
                      unsigned modifiers, const Browse_Tree_Metrics& m) {
  if (root == nullptr) return;
  if (!(modifiers & BROWSE_MOD_CTRL)) Set_Subtree(root, BROWSE_SELECT_NONE);
  Highlight_Clear(root);
  Band(root, band, m);
  Recompute(root);
  Browse_Tree_Push(root, trees);
}

bool Browse_Tree_Key(Browse_Tree* root, int key) {
  if (root == nullptr) return false;
  std::vector<Placed> all;
  Walk_Depth(root, 0, true, &all);
  auto set = [](Browse_Tree* item, bool expand) {
    item->flags = static_cast<uint16_t>((item->flags & ~(BROWSE_TREE_EXPANDED | BROWSE_TREE_COLLAPSED)) |
                                        (expand ? BROWSE_TREE_EXPANDED : BROWSE_TREE_COLLAPSED));
  };
  // Stays -1 when nothing is expanded: collapsing then matches no item and expanding opens depth
  // 0. With just the root expanded it is 0, and expanding opens depth 1.
  int deepest = -1;
  for (const Placed& p : all)
    if (p.visible && Expanded(*p.item)) deepest = std::max(deepest, p.depth);
  bool changed = false;
  if (key == ',' || key == '<' || key == '[' || key == 'L') {
    for (const Placed& p : all)
      if (p.visible && p.depth == deepest && Expanded(*p.item)) set(p.item, false), changed = true;
  } else if (key == '.' || key == '>' || key == ']' || key == 'R') {
    for (const Placed& p : all)
      if (p.visible && p.depth == deepest + 1 && Has_Children(*p.item) && !Expanded(*p.item))
        set(p.item, true), changed = true;
  } else if (key >= '0' && key <= '9') {
    // Each item flips on its own, so a level in mixed state stays mixed; '2' means depth 2,
    // counting the root as 0.
    for (const Placed& p : all)
      if (p.depth == key - '0' && Has_Children(*p.item)) set(p.item, !Expanded(*p.item)), changed = true;
  }
  return changed;
}

void Browse_Tree_Highlight(Browse_Tree* item, bool on) {
  if (item == nullptr) return;
  if (!on) {
    Highlight_Clear(item);
    return;
  }
  if (item->children.empty()) item->state |= BROWSE_HIGHLIGHT;
  for (auto& c : item->children) Browse_Tree_Highlight(c.get(), true);
}

Browse_Tree* Browse_Tree_At(Browse_Tree* root, int x, int y, const Browse_Tree_Metrics& m) {
  if (root == nullptr) return nullptr;
  bool toggle = false;
  Browse_Tree* item = Hit(root, x, y, m, &toggle);
  // A point on an expander counts as no item, since it lies outside the label.
  return toggle ? nullptr : item;
}
