// Hue_Edit: the small colour picker, one hue slider and a swatch; the
// colour keeps its light and saturation. Same colour word and caller's
// pattern as Color_Edit (color_edit.h).
#pragma once

#include <cstdint>

#include "widgets/boxes.h"
#include "widgets/tools.h"
#include "widgets/valuators.h"

class Hue_Edit : public Tools {
 public:
  std::uint32_t Value = 0;        // the colour word; 0 becomes pure red at Init
  std::uint32_t Value_Drawn = 0;  // Value as last shown
  Boxs Box_Frame;
  Boxs Box_Color;
  Valuators Val_Hue;

  Hue_Edit() = default;
  Hue_Edit(const Hue_Edit&) = default;
  Hue_Edit& operator=(const Hue_Edit&) = default;

  // [gui thread] Lays out and prepares the parts on `window` (NULL keeps
  // Window). Paints nothing.
  void Init(Win_Handle window);
  // [gui thread] Paints frame, slider and swatch.
  void Draw();
  // [gui thread] Brings slider and swatch up to Value.
  void Adjust();
  // [gui thread] 1 when the hue slider is hit.
  int Select(int event);
  // [gui thread] The colour with the hue at the cursor; Value unchanged.
  unsigned long Read();
  // [gui thread] Moves the hue by `steps` when the cursor is on the slider;
  // stores and answers the new Value.
  unsigned long Scroll(int steps);
  // [gui thread] Removes the slider's hover look.
  void Deselect();
};
