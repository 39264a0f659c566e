// Selects: an option selector that shows its current option between two
// arrows. A press on an arrow steps to the previous or next option (wrapping,
// skipping inactive options); the wheel does the same through Scroll. The
// caller's pattern: Grow, captions, Init, Draw; on a press, when Select
// reports a hit, Adjust shows the new option and Read gives it.
#pragma once

#include <cstdint>

#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/lists.h"
#include "widgets/tools.h"

// Style bits of a selector, besides those of tools.h.
enum : std::uint32_t {
  Selects_Vertical = 0x4,        // arrows at the bottom and the top
  Selects_No_Box = 0x8,          // no background box is painted
  Selects_Caption_Left = 0x2000,   // caption left of the value area
  Selects_Caption_Right = 0x4000,  // caption right of the value area
};

class Selects : public Tools {
 public:
  short Current = 0;          // shown option
  short Arrow_Size = 0;       // length of each arrow zone; 0: computed by Init
  short Value_W = 0;          // width of the value area at the right end; 0: computed
  Buttons** Item = nullptr;   // NULL-terminated; array and options owned
  short Count = 0;            // options
  short Hover = 0;            // 0 nothing painted, 1 hover painted, 2 normal painted
  short Current_Drawn = 0;    // Current at the last paint
  Boxs Box;                   // background, frame and caption
  Boxs Value_Box;             // geometry of the value area only

  Selects() = default;
  // [owner's thread] Deletes the options and the array.
  ~Selects();
  Selects(const Selects&) = delete;
  Selects& operator=(const Selects&) = delete;

  // [gui thread] Makes Item hold exactly n options (item_flags 0: Flags &
  // Lists_Item_Bits), each with 0x400000 added. 1, or 0 after a memory
  // failure (the selector is then empty).
  int Grow(int n, int item_flags = 0);
  // [gui thread] Lays out the value area and the options (NULL keeps Window).
  void Init(Win_Handle window);
  // [gui thread] Paints box, caption, arrows and the current option.
  void Draw();
  // [gui thread] Shows the current option after a change.
  void Adjust();
  // [gui thread] Hover painting; a press on an arrow steps Current. 1 when
  // the cursor is on the selector.
  int Select(int event);
  // [gui thread] Removes the hover look.
  void Deselect();
  // [gui thread] Current, or -1 when inactive.
  int Read();
  // [gui thread] Steps n options back (wrapping, skipping inactive ones),
  // repaints, returns the new Current.
  int Scroll(int n);

 private:
  int Option_Inactive(int i) const { return (Item[i]->Flags & Tools_Disabled) != 0 ? 1 : 0; }
  void Make_Valid();
  void Step(int direction);
  void Caption();
  void Update();
  void Paint_Look(int selected);
};
