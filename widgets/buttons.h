// Buttons: the push and toggle button. A bevelled rectangle with a caption,
// an optional state light at its left end and a hover look. The caller owns
// `Value`: on a press it asks Select whether the cursor is on the button,
// sets Value and calls Adjust; on release it asks Select(Mouse_Hit_Test).
#pragma once

#include <cstdint>

#include "widgets/tools.h"

// Style bits of a button, besides those of tools.h.
enum : std::uint32_t {
  Buttons_State_Light = 0x100000,   // state light at the left end; caption moved 8 right
  Buttons_Light_Color = 0x200000,   // light colour chosen by `Light`
};

class Buttons : public Tools {
 public:
  short Value = 0;   // 0 off (raised), non-zero on (sunken, white caption)
  short Light = 0;   // colour of the state light
  short Shown = 0;   // kept by an owning list: 1 while the item is visible
  short Hover = 0;   // 0 nothing painted, 1 hover painted, 2 normal painted
  std::uint32_t* Graph_Off = nullptr;        // normal bitmap while Value is 0 (a view)
  std::uint32_t* Graph_On = nullptr;         // normal bitmap while Value is non-zero (a view)
  std::uint32_t* Graph_Off_Hover = nullptr;  // hover bitmap while Value is 0 (a view)
  std::uint32_t* Graph_On_Hover = nullptr;   // hover bitmap while Value is non-zero (a view)
  std::uint32_t* Own_Off = nullptr;          // shaded from Color; owned
  std::uint32_t* Own_On = nullptr;           // shaded from Color lowered by 40; owned
  std::uint32_t* Own_Off_Hover = nullptr;    // shaded from (230, 100, 100); owned
  std::uint32_t* Own_On_Hover = nullptr;     // shaded from (190, 60, 60); owned
  short Value_Drawn = 0;                     // Value at the last Draw or Adjust

  Buttons() = default;
  // [owner's thread] Frees the four owned bitmaps, then the Tools part.
  ~Buttons();
  Buttons(const Buttons&) = default;
  Buttons& operator=(const Buttons&) = default;

  // [gui thread] Prepares font, region, hit rectangle and bitmaps (NULL
  // keeps Window). Paints nothing.
  void Init(Win_Handle window);
  // [gui thread] Paints the whole button.
  void Draw();
  // [gui thread] Repaints after the caller changed Value.
  void Adjust();
  // [gui thread] Hover painting and hit test: 1 when the cursor is on it.
  int Select(int event);
  // [gui thread] Removes the hover look.
  void Deselect();
  // [gui thread] Value.
  int Read();

  // [gui thread] The bevel width: |Border|, or BORDER when it is 0.
  short Bevel() const { return Border_Width(); }

 private:
  void Paint_Light();
  void Paint_Caption();
  void Use_Bitmaps_Of_Value();
  void Paint_Frame_To_Inside();
};
