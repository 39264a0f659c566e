// Drawing of the tree view: the visible rows of the item array as an
// indented tree (leads, icons, check marks, "title: name" texts) in the
// panel's list box, and the content size the scroll bars are fitted to.
//
// Threads: the owner's window thread (the widget kit's drawing bracket).
#pragma once

#include "panels/toolbox/db_list.h"

class Boxs;
struct Canvas_Font;

// The two fonts of the tree texts, shared by every panel and made by the
// first draw: `bold` for names, `plain` for titles. Never freed.
struct DB_Tree_Fonts {
  Canvas_Font* bold = nullptr;
  Canvas_Font* plain = nullptr;
};
DB_Tree_Fonts& DB_Tree_Fonts_Get(Boxs& box);

// The content width: for every item 2S + 20 × level + 60 plus its "title: "
// and name; the extra columns (at most DB_LIST_COLUMNS) aligned after the
// widest item that has some, each item's `column_x` filled. Inside a
// drawing bracket (texts are measured with the tree fonts).
int DB_Tree_Width(int nb, DB_List* pt, int space, const DB_Tree_Fonts& fonts);

// Draws the rows the view shows (numbering every row first) into `box`, the
// list box, at the view's scroll positions, inside one bracket clipped to
// the box. Nothing at all without an item array. The content size goes to
// *content; 1 when drawn, 0 when there was nothing to draw.
int DB_Tree_Draw(Boxs& box, const DB_View& view, int nb, DB_List* pt, DB_Content* content);
