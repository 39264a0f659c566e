// The brush panel: the paint brush module's brushes as a row of buttons,
// each showing its brush as a disc in the current label's colour, one of
// them pressed; and the brush masks (a disc of each brush's size in a
// square of 2R + 1 rows of 2R + 1 bytes, R = $BRUSH_RADIUS) it builds into
// $BRUSH_PT whenever the sizes change.
//
// The panel owns at most BRUSH_PANEL_MAX buttons: a $BRUSH_NB above that (or
// above $BRUSH_MAX, the masks the module made) shows and builds only that
// many, and a $BRUSH_NB of 0 shows no button at all.
//
// Threads: the owner's window thread. Not copyable: it owns its buttons.
#pragma once

#include <cstdint>

#include "widgets/boxes.h"
#include "widgets/buttons.h"

inline constexpr int BRUSH_PANEL_MAX = 8;

class Tool_Brush {
 public:
  Tool_Brush() = default;
  ~Tool_Brush() = default;
  Tool_Brush(const Tool_Brush&) = delete;
  Tool_Brush& operator=(const Tool_Brush&) = delete;

  // Lays the buttons out in the owner's area (position, size, border,
  // colour) with the interface space S, builds the masks when the sizes
  // changed, paints the discs for $TAG_CUR and outlines them. 1.
  int Resize(const Boxs& area, int space);
  // The height an owner reserves with its small list height and space.
  int Height(int list_small, int space) const;
  // The box, then the brushes' buttons, the one of $BRUSH_CUR pressed.
  void Draw();
  // A press or release (kit flags): the first button hit becomes the pressed
  // one; 1 when a button was hit, 0 without button flags or a hit. The
  // panel does not write $BRUSH_CUR: the owner reads the choice with Read.
  int Click(int flags);
  // Hover of the buttons. 0.
  int Motion(int flags);
  void Leave();
  int Keyboard(int key) const;
  int Scroll(int steps) const;
  // The brush picked last.
  int Read() const { return brush_cur; }
  // 0x800000 or bit 60: $BRUSH_CUR moves the pressed state; new sizes or a
  // new count rebuild the masks, lay the panel out again and draw it.
  // 0x400000: a new $TAG_CUR repaints the discs. Bit 38 or 60: the discs are
  // repainted in $TAG_CUR's colour. 1.
  int Update(std::uint64_t bits);

  std::uint16_t nb_max = BRUSH_PANEL_MAX;
  std::int32_t brush_cur = 0;
  std::uint32_t tag_cur = 0;
  std::uint16_t brush_nb = 0;
  std::uint16_t brush_size[BRUSH_PANEL_MAX] = {};
  Boxs box_frame;
  Buttons button_brush[BRUSH_PANEL_MAX];

 private:
  // Masks of the brushes shown (their number, bounded as above).
  void Init();
  void Set_Color(int tag);
  void Set_Border();
  // The brushes shown now: $BRUSH_NB bounded by the buttons and the masks.
  int Shown() const;
  bool Sizes_Changed() const;
  // The owner's area as Resize gave it, for a layout of the panel's own.
  struct Area {
    short x = 0, y = 0, w = 0, h = 0, border = 0;
    Colors colour;
    Win_Handle window = nullptr;
  };
  void Layout();
  Area area_;
  int space_ = 0;
};
