// CheckLists: rows of small check boxes with captions, laid out in columns
// inside a framed box. Check mode: any rows ticked, `Value` a 64-bit mask
// (bit i for row i). Radio mode (CheckLists_Radio): exactly one row chosen,
// `Value` its index. The caller owns `Value`: when Select reports a hit and
// Read is not -1, it stores Read's result in Value and calls Adjust.
//
// A mask holds 64 rows: Init keeps the first 64 captions and warns about the
// rest, so no two rows ever share a bit.
#pragma once

#include <cstdint>

#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/tools.h"

// Style bits of a check list, besides those of tools.h.
enum : std::uint32_t {
  CheckLists_One_Column = 0x4,           // every row in a single column
  CheckLists_No_Caption_Line = 0x100,    // the caption takes no line of its own
  CheckLists_Caption_Left = 0x2000,      // caption at the left; columns start after it
  CheckLists_Rows_Bottom = 0x2000000,    // rows start at the bottom of the free area
  CheckLists_Radio = 0x40000000,         // one chosen row; Value is its index
};

// Rows a check list can hold: the bits of its mask.
inline constexpr int CheckLists_Max_Rows = 64;

class CheckLists : public Tools {
 public:
  const char* const* List = nullptr;   // captions, ended by NULL or ""; the caller's
  const std::uint8_t* Active = nullptr;  // one byte per row, 0 inactive; NULL all active
  const std::uint32_t* Item_Colors = nullptr;  // packed colour per row box; NULL grey
  short Row_H = 0;                     // 0: Text_H + 2; negative: its absolute value
  std::uint64_t Value = 0;             // mask, or the chosen row in radio mode
  short* Hover_Rows = nullptr;         // per row: 0 none, 1 hover painted, 2 normal painted (owned)
  short Count = 0;                     // rows (at most CheckLists_Max_Rows)
  std::uint64_t Value_Drawn = 0;       // Value at the last paint
  std::uint32_t Char_W = 0;            // width of "H" in Font
  int Text_H = 0;                      // text height of Font
  Buttons* Check = nullptr;            // check boxes, one per row (owned)
  Buttons* Label = nullptr;            // row rectangles and caption copies (owned, never painted)
  Boxs Box;                            // background, frame and caption

  CheckLists() = default;
  // [owner's thread] Frees the rows, then the box and the Tools part.
  ~CheckLists();
  CheckLists(const CheckLists&) = delete;
  CheckLists& operator=(const CheckLists&) = delete;

  // [gui thread] Measures the font and builds the rows from List (NULL keeps
  // Window). Paints nothing.
  void Init(Win_Handle window);
  // [gui thread] Paints box, captions and check boxes.
  void Draw();
  // [gui thread] Repaints the boxes after the caller changed Value.
  void Adjust();
  // [gui thread] Per-row hover painting; 1 when the cursor is on a row.
  int Select(int event);
  // [gui thread] Repaints hovered rows in the normal look.
  void Deselect();
  // [gui thread] The value a click at the cursor gives, or -1.
  std::int64_t Read();

 private:
  void Free_Rows();
  int Row_Ticked(int i) const;
  int Row_Inactive(int i) const { return (Check[i].Flags & Tools_Outline) != 0; }
  void Paint_Caption(int i, std::uint32_t color);
  void Paint_Mark(int i);
  void Paint_Row_Normal(int i);
};
