// Valuators: a horizontal or vertical slider for a float value, spaced
// linearly or logarithmically along the track, with an optional number box
// at its right end and a lock that freezes the value. The caller's pattern:
// when Select with the event word reports a hit, set Value from Read and
// call Adjust; on a wheel event call Scroll with the negated wheel clicks.
#pragma once

#include <cstdint>

#include "widgets/sliders.h"
#include "widgets/tools.h"

class Valuators : public Tools {
 public:
  float Value = 0.0f;
  float Range_Start = 0.0f;      // value at the left (bottom) end
  float Range_End = 0.0f;        // value at the right (top) end
  const char* Format = nullptr;  // printf format of the number box, one floating conversion; NULL: none
  short Number_W = 0;            // width of the number box; 0 without Format
  short Thumb = 0;               // half of the thumb's length; at least CURSEUR after Init
  float Step = 0.0f;             // one Scroll step in the units of the scale; 0: range / 50
  float Table[4096] = {};        // value at each thumb position
  short Hover = 0;               // 0 nothing painted, 1 hover painted, 2 normal painted
  short Drag = 0;                // drag latch under capture
  short Positions = 0;           // filled Table entries, 1 to 4,096

  Valuators() = default;
  Valuators(const Valuators&) = default;
  Valuators& operator=(const Valuators&) = default;

  // [gui thread] Prepares font, region, hit rectangle and the position table
  // (NULL keeps Window); clamps Value. Paints nothing.
  void Init(Win_Handle window);
  // [gui thread] Paints the whole widget.
  void Draw();
  // [gui thread] Clamps Value and repaints track, thumb and number box.
  void Adjust();
  // [gui thread] Hover painting and drag latch; 1 for a press or drag on it.
  int Select(int event);
  // [gui thread] Clears Drag and removes the hover look.
  void Deselect();
  // [gui thread] The value at the cursor; Value when locked, 0 inactive.
  float Read();
  // [gui thread] Moves Value n steps toward Range_Start (negative n: toward
  // Range_End), repaints, returns the new Value.
  float Scroll(int n);
  // [gui thread] Sizes the thumb in proportion to shown / total.
  void Larg_Adjust(float shown, float total);
  // [gui thread] 1 locks, 0 unlocks, 8 toggles; other values lock.
  void Lock(int bit);

  // [gui thread] Value pulled into the range.
  void Clamp();
  // [gui thread] The bevel width (Border, or BORDER when 0).
  int Bevel() const { return Border != 0 ? Border : BORDER; }
  // [gui thread] Free track length and the thumb's offset along it.
  int Free_Track() const;
  int Posit() const;
  // [gui thread] The number box text of the value (bounded; a Format that is
  // not one floating conversion prints with "%g").
  void Number_Text(char* out, int size) const;

 private:
  void Cursor_Paint();
  void Paint_Look(int selected);
  void Caption();
  // The caption's rectangle and alignment flags so that the thumb never
  // covers a centred caption: it moves aside, next to the thumb. True when
  // there is room on neither side (the caption is then written over it).
  bool Caption_Beside_Thumb(int* x, int* w, std::uint32_t* flags) const;
  void Paint_Thumb_At(int x0, int x1, int y0, int y1, bool vertical, int b);
  int Scale_Kind() const;
};

// [any thread] 1 when `format` is a printf format with exactly one floating
// conversion (f F e E g G a A, optionally with flags, width, precision and
// 'l') and otherwise only text and "%%".
int Valuators_Format_Ok(const char* format);
