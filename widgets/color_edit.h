// Color_Edit: a colour picker of three sliders, either red, green and blue
// or hue, light and saturation, a swatch of the colour and, with the style
// bit Color_Edit_Mode_Button, a button that switches between the two models.
// The colour is one word: red in bits 0-7, green 8-15, blue 16-23, alpha
// 24-31 (the order of Colors::get); every word Read and Scroll produce has
// alpha 255. Sliders run from 0 to 0.99, so a channel set through a slider
// is at most 252.
//
// Caller's pattern (tools.h): on a press or drag, when Select reports a hit,
// set Value from Read and call Adjust; on a wheel event call Scroll, which
// stores the new Value itself.
#pragma once

#include <cstdint>

#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/tools.h"
#include "widgets/valuators.h"

// Style bits of the colour editors, besides those of the base.
enum : std::uint32_t {
  Color_Edit_HLS = 0x80,           // hue-light-saturation model (clear: red-green-blue)
  Color_Edit_Mode_Button = 0x800,  // the model switch button
};

// Highest slider value: a slider never reaches 1.
inline constexpr float Color_Edit_Range_End = 0.99f;

class Color_Edit : public Tools {
 public:
  std::uint32_t Value = 0;        // the colour word
  std::uint32_t Value_Drawn = 0;  // Value as last shown
  Boxs Box_Frame;                 // frame with the caption
  Boxs Box_Color;                 // swatch
  Buttons Button_Mode;            // model switch (Color_Edit_Mode_Button)
  Valuators Val_1;                // red or hue (top)
  Valuators Val_2;                // green or light (middle)
  Valuators Val_3;                // blue or saturation (bottom)

  Color_Edit() = default;
  Color_Edit(const Color_Edit&) = default;
  Color_Edit& operator=(const Color_Edit&) = default;

  // [gui thread] Lays out and prepares the parts on `window` (NULL keeps
  // Window). Paints nothing.
  void Init(Win_Handle window);
  // [gui thread] Paints frame, sliders, swatch and button.
  void Draw();
  // [gui thread] Brings sliders and swatch up to Value.
  void Adjust();
  // [gui thread] 1 when a slider is hit; a press on the model button
  // switches the model and repaints (0).
  int Select(int event);
  // [gui thread] The colour with the slider under the cursor at the cursor;
  // Value is not changed.
  unsigned long Read();
  // [gui thread] Moves the channel under the cursor by `steps`, stores and
  // answers the new Value (unchanged when no slider is under the cursor).
  unsigned long Scroll(int steps);
  // [gui thread] Removes the hover look of sliders and button.
  void Deselect();
};

namespace color_edit_detail {

// [any thread] The three slider values of a colour word: channels (v + 0.5)
// / 255, or their hue, light and saturation.
void Split(std::uint32_t value, bool hls, float out[3]);
// [any thread] The word of three slider values, bytes f x 255 truncated,
// alpha 255.
std::uint32_t Join(const float in[3], bool hls);
// [any thread] A colour word in the bitmap pixel order (red and blue swapped).
std::uint32_t Bitmap_Order(std::uint32_t value);
// [gui thread] Fills a slider's track bitmap (made when missing or when
// `resized`) with `color_of(k, w)` per column and uses it for both looks.
void Gradient(Valuators& slider, bool resized, std::uint32_t (*color_of)(int k, int w));
// [any thread] Column k of w of the hue gradient, bitmap order.
std::uint32_t Hue_Column(int k, int w);
// [gui thread] Repaints the swatch with `value` unless it shows it already.
void Update(const Tools& owner, std::uint32_t value, Boxs& swatch);

}  // namespace color_edit_detail
