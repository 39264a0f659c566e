// Sliders: a scroll bar. A track with an arrow at each end and a thumb, a
// linear range and a fixed step. Lists embed one as their scroll bar. The
// caller's pattern: when Select with the event word reports a hit, set Value
// from Read and call Adjust; on a wheel event call Scroll with the negated
// wheel clicks. Scroll and the arrows change Value themselves.
#pragma once

#include <cstdint>

#include "widgets/tools.h"

// Style bits of valuators and sliders, besides those of tools.h.
enum : std::uint32_t {
  Valuators_Locked = 0x100000,      // valuators: value frozen, padlock thumb
  Valuators_Log10 = 0x1000000,      // valuators: positions spaced by log10
  Valuators_Ln = 0x2000000,         // valuators: positions spaced by ln (without Log10)
  Valuators_Descending = 0x4000000, // both: Range_Start is the upper bound
  Valuators_Capture = 0x8000000,    // both: a press keeps reporting hits until a release
};

class Sliders : public Tools {
 public:
  float Value = 0.0f;
  float Range_Start = 0.0f;  // value at the left (bottom) end
  float Range_End = 0.0f;    // value at the right (top) end
  short Thumb = 0;           // half of the thumb's length, at least CURSEUR/2
  short Arrow_Size = 0;      // length of each end arrow; 0: computed
  float Step = 0.0f;         // one arrow press or scroll step; 0 becomes 1 at Init
  float Table[4097] = {};    // value at each thumb position (at most 4,096 filled)
  short Hover = 0;           // 0 nothing painted, 1 hover painted, 2 normal painted
  short Drag = 0;            // drag latch under capture
  short Positions = 0;       // filled Table entries

  Sliders() = default;
  Sliders(const Sliders&) = default;
  Sliders& operator=(const Sliders&) = default;

  // [gui thread] Prepares region, hit rectangle and the position table (NULL
  // keeps Window); clamps Value. Paints nothing.
  void Init(Win_Handle window);
  // [gui thread] Paints the whole slider.
  void Draw();
  // [gui thread] Clamps Value and repaints track and thumb.
  void Adjust();
  // [gui thread] Hover painting, drag latch, arrow steps; 1 for a hit.
  int Select(int event);
  // [gui thread] Clears Drag and removes the hover look.
  void Deselect();
  // [gui thread] The value at the cursor (Value on an arrow; 0 inactive).
  float Read();
  // [gui thread] Moves Value n steps toward Range_Start (n <= 0: -n toward
  // Range_End), repaints, returns the new Value.
  float Scroll(int n);
  // [gui thread] Sizes the thumb in proportion to shown / total.
  void Larg_Adjust(float shown, float total);

  // [gui thread] Value pulled into the range.
  void Clamp();
  // [gui thread] Length along the track, cross size and arrow length.
  int Length() const { return (Flags & Tools_Vertical) != 0 ? H : W; }
  int Cross() const { return (Flags & Tools_Vertical) != 0 ? W : H; }
  int Arrow_Length() const;
  // [gui thread] Free track length and the thumb's offset along it.
  int Free_Track() const { return Length() - 2 * Cross() - 2 * Thumb - 2 * Border; }
  int Posit() const;

 private:
  void Cursor_Paint();
  void Paint_Look(int selected);
};
