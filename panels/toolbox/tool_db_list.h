// The database list panels: Tool_DB_List shows one object database (1D, 2D
// or 3D) as a tree of items; its subclasses decide what the tree holds and
// how a selection reaches the objects.
//
// Threads: a panel is called on its owner's window thread only. The drag
// state (one drag at a time in the whole program) is shared by all panels.
// Ownership: the panel owns its item array (`list_pt`, freed by List_Free
// and the destructor); owners read `list_nb` and `list_pt` directly.
#pragma once

#include <cstdint>

#include "core/model/change_words.h"
#include "panels/toolbox/db_list.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/sliders.h"

// Mode word: bits 0-3 the database (1, 2 or 3), bit 4 the graph mode.
inline constexpr std::uint32_t DB_MODE_BASE_MASK = 0xF;
inline constexpr std::uint32_t DB_MODE_GRAPH = 0x10;

// Update bits the panel reacts to.
inline constexpr std::uint64_t DB_UPDATE_SELECT = UPDATE_SELECTION.bits;
inline constexpr std::uint64_t DB_UPDATE_REBUILD = UPDATE_FILES.bits;
inline constexpr std::uint64_t DB_UPDATE_TREE = UPDATE_TREE.bits;
inline constexpr std::uint64_t DB_UPDATE_WINDOW = UPDATE_WINDOW_CUR.bits;

// Mouse flags of the widget kit: 2 pressed, 0x10/0x20/0x40 the button, 1 a
// move with a button held.
inline constexpr int DB_MOUSE_PRESS = 0x2;
inline constexpr int DB_MOUSE_HELD = 0x1;
// A right-button press and nothing else held.
inline constexpr int DB_MOUSE_RIGHT_PRESS = 0x42;
inline constexpr int DB_KEY_DELETE = 0x82E;

class Tool_DB_List {
 public:
  Tool_DB_List() = default;
  virtual ~Tool_DB_List();
  // A panel owns its array: copying one would free it twice.
  Tool_DB_List(const Tool_DB_List&) = delete;
  Tool_DB_List& operator=(const Tool_DB_List&) = delete;

  // Appends the items of `object` (the database root when NULL) and its
  // subtree; the number of items appended, 0 when nothing or on failure.
  virtual std::uint16_t List_Create_From_DB(int* nb, DB_List** pt, int level, int parent, void* object) = 0;
  // Items' `select` from the objects' selection in the current window.
  virtual void List_Select_From_DB(int nb, DB_List* pt) = 0;
  // The items' selection back to the objects, with the update bits after.
  virtual void List_Select_To_DB(int nb, DB_List* pt) = 0;

  // The list box (logical coordinates) and the interface space S, for an
  // owner that lays nothing out (no widgets are placed).
  void List_Area_Set(int x, int y, int w, int h, int space);
  // Lays the panel's widgets out in the owner's area (its position, size,
  // border, colour and font are passed on) with the interface space S, the
  // small valuator size V and the small button height B the owner read;
  // `Init` binds them to the area's window. Returns 1.
  int Resize(const Boxs& area, int space, int val, int button);
  // Draws the frame, the buttons (or the graph's two labels), the tree or
  // the graph, and the scroll bars. Nothing before the first Resize.
  void Draw();
  // Wheel steps (positive away from the user) with the cursor at (x, y):
  // 1 when a scroll bar moved.
  int Scroll(int steps, int x, int y);
  // The cursor left the owner's window: buttons and bars lose their hover.
  void Leave();
  // The height an owner reserves for `rows` rows with its metrics.
  int Height(std::uint16_t rows, int button, int border, int space) const;
  // A press or release (kit flags) at (x, y) with DB_KEY_* modifiers; 1
  // when the panel used it. Presses are never used (the owner may offer
  // them on); a release that ends a drag applies the selection.
  int Click(int flags, int x, int y, unsigned keys);
  // Cursor moved: 1 when the rubber band (or the graph drag) followed.
  int Motion(int flags, int x, int y);
  // Graph mode only, Delete over a box dissolves that level. Always 0.
  int Keyboard(int key, int x, int y);
  // Rebuild (0x200, 0x400), window change (0x100000), selection (0x100|0x2).
  int Update(std::uint64_t bits);
  // "Select All" and "Select None".
  void Select_All();
  void Select_None();
  // Frees the item array of `panel` and sets its count to 0.
  void List_Free(Tool_DB_List* panel);

  // The graph-mode message of the next draw (alternates between the two).
  static const char* Graph_Message_Next();
  // True while a drag (rubber band or graph connector) is in progress.
  static bool Drag_Active();

  Boxs box_frame, box_list;
  // Edge zones that scroll the list while a drag is held over them.
  Boxs box_top, box_bottom, box_left, box_right;
  Labels label_warning, label_message;
  Sliders slider_v, slider_h;
  Buttons button_all, button_none;

  int list_nb = 0;
  DB_List* list_pt = nullptr;
  std::uint32_t mode = 0;
  std::int32_t anchor = 0;
  DB_View view{};

 protected:
  explicit Tool_DB_List(std::uint32_t mode_word) : mode(mode_word) {}
  int Database() const { return int(mode & DB_MODE_BASE_MASK); }
  bool Graph() const { return (mode & DB_MODE_GRAPH) != 0; }
  void Rebuild();
  // Redraws the list box (tree or graph) when the panel has a window.
  void Draw_View();
  // A press on a scroll bar or one of the two buttons; 1 when taken.
  int Bar_Click(int flags);
  int Button_Click(int flags);
  // While a drag is held over an edge zone: the bars step (3 units, 12 in
  // graph mode); 1 when one moved.
  int Edge_Scroll();
  // The rubber band between the press point and (x, y), XOR-drawn after the
  // previous one is erased; forgotten when a redraw erased it.
  void Band_Follow(int x, int y);
  static void Drag_Forget_Band();
  // The scroll bars' positions into the view, and back after a fit.
  void Positions_From_Bars();
  bool Laid_Out() const { return box_list.Window != nullptr; }
};
