// What the list and script windows do with a tree, apart from drawing it:
// where every item lies (its row or thumbnail cell, and the box of it and
// its visible subtree), what a click, a rubber band or a key does to the
// selection and the expanded levels, and how a selection made in one tree
// shows in the others.
//
// The selection lives in the file records (Browse_File::select, 2 selected,
// 1 not); a tree item shows its file's state, a group item the state its
// children make (all, none or part). Pushing the selection of the tree just
// clicked writes the files, then every other tree takes its leaves' states
// from the files and recomputes its groups, so a tree that was not clicked
// never shows a group as wholly selected while some of its files are not.
//
// Coordinates are client pixels, y down. Threads: the user-interface thread,
// under the store's reader lock (the trees and records must stay alive).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "panels/browser/browse_records.h"

// Indentation step and the width of a row's lead glyph and icons.
inline constexpr int BROWSE_TREE_INDENT = 20;
// A drag shorter than this in both directions is a click.
inline constexpr int BROWSE_DRAG_MIN = 10;

struct Browse_Tree_Metrics {
  int left = 0;            // area left + SPACE
  int top = 0;             // area top shifted by the scroll position
  int right = 0;           // area right edge (thumbnail lines wrap before it)
  int row_height = 18;
  bool thumbnails = false;
  int side = 64;           // thumbnail side S; a cell is S + 6
};

// Modifier keys held during a click or drag.
enum : unsigned { BROWSE_MOD_SHIFT = 1, BROWSE_MOD_CTRL = 2 };

// [gui thread] Lays the visible items out from metrics.top down (children
// only under expanded items); rows outside the area take their place too.
// Each item gets the box of itself and its visible subtree; thumbnail cells
// (thumbnail mode, leaves with a file) get their square. The height used.
int Browse_Tree_Layout(Browse_Tree* root, const Browse_Tree_Metrics& m);

// A thumbnail leaf is drawn as a cell, everything else as a text row.
[[nodiscard]] bool Browse_Tree_Is_Cell(const Browse_Tree& item, const Browse_Tree_Metrics& m);
// The label rectangle of a laid-out item: its row from 20 pixels right of
// its left edge (groups and text leaves), or its cell square.
struct Browse_Box {
  int x = 0, y = 0, width = 0, height = 0;
  [[nodiscard]] bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  [[nodiscard]] bool Meets(const Browse_Box& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
};
[[nodiscard]] Browse_Box Browse_Tree_Label(const Browse_Tree& item, const Browse_Tree_Metrics& m);

// The selection state of the library: the last item clicked (Shift's
// anchor), forgotten whenever the trees are replaced.
struct Browse_Selection {
  const Browse_Tree* anchor = nullptr;
};

// Results of a click in a tree.
enum : int { BROWSE_CLICK_NONE = 0, BROWSE_CLICK_TOGGLED = 1, BROWSE_CLICK_SELECTED = 2 };

// [gui thread] A press at (x, y) on the laid-out tree `root` (one of
// `trees`): toggles an item's expansion (1), changes the selection and
// pushes it to the files and every tree (2), or nothing (0).
int Browse_Tree_Click(Browse_Tree* root, const std::vector<Browse_Tree*>& trees, int x, int y, unsigned modifiers,
                      const Browse_Tree_Metrics& m, Browse_Selection* selection);

// [gui thread] Selects every item whose label meets `band` (with its
// subtree), after deselecting everything unless Ctrl is held; clears the
// highlights; pushes the selection.
void Browse_Tree_Band(Browse_Tree* root, const std::vector<Browse_Tree*>& trees, const Browse_Box& band,
                      unsigned modifiers, const Browse_Tree_Metrics& m);

// [gui thread] Writes the selection of `root`'s leaves into their files,
// then gives every tree of `trees` its files' states.
void Browse_Tree_Push(const Browse_Tree* root, const std::vector<Browse_Tree*>& trees);
// [gui thread] One tree takes its files' states; groups follow their children.
void Browse_Tree_Pull(Browse_Tree* root);

// [gui thread] The expansion keys of the list window: ",", "<", "[", left
// arrow collapse the deepest expanded level; ".", ">", "]", right arrow
// expand the first collapsed level; a digit toggles that depth. `key` is the
// character (or 'L' / 'R' for the arrows). True when the tree changed.
bool Browse_Tree_Key(Browse_Tree* root, int key);

// [gui thread] Thumbnail highlights: set on every leaf of `item`'s subtree,
// or cleared throughout `root`.
void Browse_Tree_Highlight(Browse_Tree* item, bool on);

// [gui thread] Items in display order (depth first, collapsed subtrees
// included), for walking and tests.
void Browse_Tree_Walk(Browse_Tree* root, std::vector<Browse_Tree*>* out);
// [gui thread] The item of `root` whose label holds (x, y), visible items only.
[[nodiscard]] Browse_Tree* Browse_Tree_At(Browse_Tree* root, int x, int y, const Browse_Tree_Metrics& m);
