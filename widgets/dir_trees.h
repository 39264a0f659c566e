// DirTrees: the kit's folder picker. A framed panel shows the computer, its
// file systems and their folders as a tree with expander signs and lead
// lines, scroll bars when the tree is larger than the panel, a "Refresh"
// button, and the current folder's name in its title. Folders are scanned
// lazily: when first expanded, or along the path given to Set.
//
// On this system the computer lists "/" and the mount points of the mount
// table (pseudo file systems left out) where drive letters would be; every
// folder path ends with '/'. Paths are compared byte for byte, as the file
// system does. The caller's pattern: Set (start folder), Init, Draw; every
// mouse event to Select, which answers 2 when the current folder changed
// (then Read gives it); wheel steps to Scroll.
#pragma once

#include <cstdint>

#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/sliders.h"
#include "widgets/tools.h"

// Bits of Dir_Tree::flags.
enum : std::int16_t {
  Dir_Tree_Collapsed = 0x1,    // has sub-folders and is closed
  Dir_Tree_Expanded = 0x2,     // children listed and shown
  Dir_Tree_Leaf = 0x4,         // no sub-folders
  Dir_Tree_No_Access = 0x8,    // listing failed (or a linked folder, not followed)
  Dir_Tree_Last = 0x10,        // last child of its parent
  Dir_Tree_Current_Bit = 0x80, // the current folder
  Dir_Tree_Removable = 0x100,  // removable medium (mounted under /media or /run/media)
  Dir_Tree_Fixed = 0x200,      // fixed file system
  Dir_Tree_Remote = 0x400,     // network file system
  Dir_Tree_CDROM = 0x800,      // optical disc
  Dir_Tree_Computer = 0x1000,  // the root of the tree
};

// A node, kept by value in its parent's child array.
struct Dir_Tree {
  std::int16_t flags;  // bits above
  char* name;          // text of the row (owned)
  char* path;          // folder path ending with '/' (owned); NULL for the computer
  Dir_Tree* child;     // children, ended by an entry whose name is NULL; NULL until scanned
};
static_assert(sizeof(Dir_Tree) == 32, "tree nodes are 32-byte records");

// A visible row: its depth and its node.
struct Dir_Tree_Row {
  short depth;
  Dir_Tree* node;
};

// Limits: folder paths (255 characters), the path given to Set (2,047),
// depth drawn, row height and indent, file systems listed.
inline constexpr int Dir_Trees_Path_Max = 256;
inline constexpr int Dir_Trees_Set_Max = 2048;
inline constexpr int Dir_Trees_Depth_Max = 100;
inline constexpr int Dir_Trees_Row_H = 18;
inline constexpr int Dir_Trees_Drives_Max = 24;

class DirTrees : public Tools {
 public:
  Boxs Box_Title;          // outer frame; caption: Name and the current folder
  Boxs Box_Panel;          // inner panel; receives the clicks
  Boxs Box_Tree;           // drawing area of the rows
  Buttons Button_Refresh;  // "Refresh"
  Sliders Slider_V;        // vertical scroll bar
  Sliders Slider_H;        // horizontal scroll bar
  Dir_Tree* Current = nullptr;  // current folder, or NULL
  Dir_Tree* Tree = nullptr;     // the computer, or NULL before Set
  Dir_Tree_Row* List = nullptr; // visible rows in display order (owned)
  int List_Nb = 0;              // entries of List
  const char* Mounts = nullptr; // mount table read by Set; NULL: "/proc/mounts" (the caller's text)

  DirTrees() = default;
  // [owner's thread] Frees the tree, the rows and the parts.
  ~DirTrees();
  DirTrees(const DirTrees&) = delete;
  DirTrees& operator=(const DirTrees&) = delete;

  // [gui thread] Lays out and initialises the parts on `window`.
  void Init(Win_Handle window);
  // [gui thread] A new tree opened along `path` (NULL: the computer and its
  // file systems only), whose folder becomes current when found. Returns 1.
  int Set(const char* path);
  // [gui thread] Paints everything and rebuilds the rows.
  void Draw();
  // [gui thread] 0 when W or H is not positive, 2 when the current folder
  // changed (a click or "Refresh"), else 1.
  int Select(int event);
  // [gui thread] Scrolls by wheel steps.
  void Scroll(int steps);
  // [gui thread] Path of the current folder, or NULL; the widget keeps it.
  const char* Read() const;

 private:
  int Dir_Tree_Start(const char* path);
  Dir_Tree* Dir_Tree_Current(Dir_Tree* node, const char* path);
  int Dir_Tree_Expand(short row, short column);
  Dir_Tree* Dir_Tree_Select(short row, short column, Dir_Tree* old);
  int Dir_Tree_Update2(Boxs* box, Sliders* vertical, Sliders* horizontal);
  void Dir_Tree_Draw2(Boxs* box, Sliders* vertical, Sliders* horizontal);
  int Scan(Dir_Tree* node, const char* target);
  Dir_Tree* Refresh(Dir_Tree* node);
  void Row_Font();
  void Title_Caption(const char* folder);
};
