// Lists: a framed column or row of Buttons items with a scroll bar when they
// do not fit; the current item is drawn pressed. The caller's pattern: Grow
// (n), set each item's Name, Init, Draw; on a press, when Select reports a
// hit, Current := Read and Adjust; on a wheel event, Scroll.
//
// Item arrays (Lists, Selects, Tabs) are NULL-terminated arrays of owned
// item pointers resized by Items_Grow below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "support/utilcore/memory_error.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/sliders.h"
#include "widgets/tools.h"

// Style bits of a list, besides those of tools.h.
enum : std::uint32_t {
  Lists_Vertical = 0x4,                 // one column; else one row
  Lists_Item_Bits = 0xF107750,          // bits items take from the list (default item flags; transparent lists)
};

// [test hook] The resize used by Items_Grow; std::realloc unless a test
// replaces it to see a failure.
extern void* (*Items_Realloc)(void* block, std::size_t bytes);

// [owner's thread] Makes `items` hold exactly n items (n < 0 counts as 0):
// deletes the items from n on, or creates zeroed new ones with `flags` and
// the owner's clip rectangle. Returns 1, or 0 after a failed resize (reported
// at level 1 for "this->Item"), which deletes every item and leaves `items`
// NULL, so nothing is leaked.
template <class Item>
int Items_Grow(Item**& items, int n, std::uint32_t flags, const Tools& owner) {
  if (n < 0) n = 0;
  int count = 0;
  while (items != nullptr && items[count] != nullptr) ++count;
  if (items != nullptr && count == n) return 1;
  for (int i = n; i < count; ++i) {
    delete items[i];
    items[i] = nullptr;
  }
  const int kept = count < n ? count : n;
  void* grown = Items_Realloc(items, static_cast<std::size_t>(n + 1) * sizeof(Item*));
  if (grown == nullptr) {
    MEMORY_ERROR_REALLOC("this->Item", n + 1, 8);
    for (int i = 0; i < kept; ++i) delete items[i];
    std::free(items);
    items = nullptr;
    return 0;
  }
  items = static_cast<Item**>(grown);
  for (int i = kept; i < n; ++i) {
    Item* item = new (std::nothrow) Item();
    if (item == nullptr) {
      MEMORY_ERROR_NEW();
      for (int j = 0; j < i; ++j) delete items[j];
      std::free(items);
      items = nullptr;
      return 0;
    }
    item->Flags = flags;
    item->Clip_X = owner.Clip_X;
    item->Clip_Y = owner.Clip_Y;
    item->Clip_W = owner.Clip_W;
    item->Clip_H = owner.Clip_H;
    items[i] = item;
  }
  items[n] = nullptr;
  return 1;
}

// [owner's thread] Deletes every item and the array; `items` becomes NULL.
template <class Item>
void Items_Free(Item**& items) {
  for (int i = 0; items != nullptr && items[i] != nullptr; ++i) delete items[i];
  std::free(items);
  items = nullptr;
}

// [any thread] Items before the terminating NULL.
template <class Item>
short Items_Count(Item* const* items) {
  int count = 0;
  while (items != nullptr && items[count] != nullptr && count < 32767) ++count;
  return static_cast<short>(count);
}

class Lists : public Tools {
 public:
  short Current = 0;         // current item; out of range: none
  short Item_H = 0;          // item height of a vertical list; 0: BUT_LIST; negative: its absolute value
  short Bar_W = 0;           // scroll bar thickness; 0: CURSEUR; negative: its absolute value
  Buttons** Item = nullptr;  // NULL-terminated; array and items owned
  short Current_Drawn = 0;   // Current at the last paint
  short Count = 0;           // items before the NULL
  short Item_X = 0, Item_Y = 0;  // position of the first item
  short Step_X = 0, Step_Y = 0;  // offset from one item to the next
  Boxs Box;                  // background, frame and caption
  Sliders Bar;               // scroll bar; W 0 while none is needed

  Lists() = default;
  // [owner's thread] Deletes the items and the array.
  ~Lists();
  Lists(const Lists&) = delete;
  Lists& operator=(const Lists&) = delete;

  // [gui thread] Makes Item hold exactly n items (item_flags 0: Flags &
  // Lists_Item_Bits), each with 0x400000 added. 1, or 0 after a memory
  // failure (the list is then empty).
  int Grow(int n, int item_flags = 0);
  // [gui thread] Lays out items and scroll bar (NULL keeps Window).
  void Init(Win_Handle window);
  // [gui thread] Paints box, scroll bar and the visible items.
  void Draw();
  // [gui thread] Repaints the old and the new current item.
  void Adjust();
  // [gui thread] Hover painting and the scroll bar; 1 when an item is hit.
  int Select(int event);
  // [gui thread] Removes the hover looks.
  void Deselect();
  // [gui thread] Index of the item under the cursor, or -1.
  int Read();
  // [gui thread] Scrolls by n bar steps when the cursor is on the list.
  void Scroll(int n);

  // [gui thread] 1 while the scroll bar is in use.
  int Bar_Used() const { return Bar.W != 0 ? 1 : 0; }

 private:
  short Text_Offset() const;
  void Inner(short* x0, short* x1, short* y0, short* y1) const;
  void Place(int i);
  void Update();
  void Clear_Bar();
};
