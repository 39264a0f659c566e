// Boxs: a bevelled rectangle with a caption and a background that lights up
// under the cursor; panels use it as a group frame, a clickable area and a
// drawing area. Labels: a caption without frame or background, drawn in its
// `Color`. Both follow the widget protocol of tools.h.
#pragma once

#include <cstdint>

#include "widgets/tools.h"

class Boxs : public Tools {
 public:
  short Hover = 0;                             // 0 nothing painted, 1 hover painted, 2 normal painted
  std::uint32_t* Own_Graph_Normal = nullptr;   // shaded normal bitmap made by Init; owned
  std::uint32_t* Own_Graph_Select = nullptr;   // hover bitmap made by Init; owned

  Boxs() = default;
  // [owner's thread] Frees the own bitmaps, then the Tools part.
  ~Boxs();
  Boxs(const Boxs&) = default;
  Boxs& operator=(const Boxs&) = default;

  // [gui thread] Binds the box to `window` (NULL keeps Window) and builds
  // region, hit rectangle, font and bitmaps. Paints nothing.
  void Init(Win_Handle window);
  // [gui thread] Repaints the inside for the current cursor position.
  void Adjust();
  // [gui thread] Paints frame, caption and inside.
  void Draw();
  // [gui thread] Hit test and hover painting; 1 when the cursor is on the box.
  int Select(int event);
  // [gui thread] Repaints the normal look when the hover look is showing.
  void Deselect();
  // [gui thread] Always 0.
  int Read();

  // [gui thread] The inside rectangle and its inset.
  void Inside(short* x0, short* x1, short* y0, short* y1, short* inset) const;

 private:
  void Caption();
  void Paint_Inside(int selected);
};

class Labels : public Tools {
 public:
  Labels() = default;
  Labels(const Labels&) = default;
  Labels& operator=(const Labels&) = default;

  // [gui thread] Binds the label to `window` (NULL keeps Window); a black
  // Color becomes white; always remakes the font. Paints nothing.
  void Init(Win_Handle window);
  // [gui thread] Draws Name in Color.
  void Draw();
};
