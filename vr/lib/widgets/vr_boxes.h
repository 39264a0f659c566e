// The passive headset widgets: boxes (a recessed face in a bevel ring, with
// a title), frames (a slab behind a panel), labels (a line of text) and
// progress bars (a box whose face shows moving stripes).
//
// [drawing thread] for every method; see vr_tools.h.
#pragma once

#include <cstdint>

#include "vr/lib/widgets/vr_tools.h"

class VR_Boxs : public VR_Tools {
 public:
  std::int16_t Value = 0;  // not read by boxes
  std::int16_t Hover = 0;  // 1 while the ray is on the box

  // Builds the 13 body quads and the title (left margin Bevel + 4, at z 0).
  void Init(Win_Handle window);
  // Lifted by Z: the body (its face left out with TOOL_NO_FACE, drawn again
  // unlit with TOOL_FACE_UNLIT), the picture while not hovered, the title
  // in black 2 up (1 with TOOL_NO_FACE); the ring and title alone when flat.
  void Draw();
  // The hit test; a change of hover colours the face (unless TOOL_NO_FACE
  // or TOOL_FLAT). Answers Hover; with TOOL_INERT only answers it.
  int Select(int event, float u, float v);
  // Hover off and the face back to Color.
  void Deselect();
};

class VR_Frames : public VR_Tools {
 public:
  std::int16_t Thickness = 0;  // depth of the slab behind the panel plane

  // Builds the 6 quads of the slab in Color ((110, 110, 110) shows as
  // (216, 216, 216); an uncoloured frame is black).
  void Init(Win_Handle window);
  // The slab, lit, with a dark fixed material.
  void Draw();
  // 1 when X < u <= X + W and Y < v <= Y + H + 30; no state, no warning.
  int Select(int event, float u, float v) const;
};

class VR_Labels : public VR_Tools {
 public:
  // Renders the name (its font made anew from the font fields) and places
  // it (left margin Bevel, at z 0). An uncoloured label is white.
  void Init(Win_Handle window);
  // The name in Color, 1.5 up. TOOL_HIDDEN is not looked at.
  void Draw();
};

class VR_Progress : public VR_Tools {
 public:
  std::int16_t Value = 0;  // not read by progress bars
  std::int16_t Phase = 0;  // the stripes' animation, 0..1024

  // Builds a box body with a black face and the stripe quad over the face
  // (the 64 x 32 stripe texture in Text_Texture, repeated five times).
  void Init(Win_Handle window);
  // The body and the yellow stripes moved by Phase / 256 of the texture;
  // each such draw moves Phase on by 1, back to 0 past 1024.
  void Draw();
};
