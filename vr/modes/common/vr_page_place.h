// Where a widget of a headset menu page stands on its panel, and the face
// every page writes in (bold, 16 points unless a widget asks for less room).
// Units are panel units (vr_page.h).
#pragma once

#include <cstdint>

#include "vr/lib/widgets/vr_tools.h"

inline void VR_Page_Font(VR_Tools* t, int size = 16) {
  t->Font_Face = "Arial";
  t->Font_Weight = "bold";
  t->Font_Size = std::int16_t(size);
}

inline void VR_Page_Place(VR_Tools* t, int x, int y, int w, int h, int bevel, std::int32_t style, int font = 16) {
  t->X = std::int16_t(x);
  t->Y = std::int16_t(y);
  t->W = std::int16_t(w);
  t->H = std::int16_t(h);
  t->Bevel = std::int16_t(bevel);
  t->Style = style;
  VR_Page_Font(t, font);
}
