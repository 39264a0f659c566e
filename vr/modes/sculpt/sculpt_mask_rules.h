// The Mask page's arithmetic, apart from its widgets and OpenGL: which mask
// colour a label value takes in the label colour tables, the rewriting of
// those tables, and which of the three geometry buttons shows pressed.
//
// Threads: none of its own; the page calls it on the drawing thread.
#pragma once

#include <cstdint>

namespace sculpt_mask {

// The six mask bits of the GPU label byte.
inline constexpr std::uint8_t Mask_Hole = 0x02, Mask_Fill = 0x04, Mask_Project = 0x08, Mask_Delete = 0x10,
                              Mask_Optimize = 0x20, Mask_Outside = 0x40;

// The packed colours (red in the low byte) of the six masks.
struct Mask_Colours {
  std::uint32_t outside = 0, optimize = 0, hole = 0, project = 0, fill = 0, del = 0;
};

// The mask bit a label value takes its colour from: the first of optimize,
// projection, hole, delete, fill and outside it carries; 0 for none.
std::uint8_t Colour_Bit(unsigned label);
// The colour of a mask bit.
std::uint32_t Colour_Of(const Mask_Colours& colours, std::uint8_t bit);

// Label values 1 to tag_max - 1 that carry a mask bit take that mask's
// colour, each byte times 257 (200 becomes 51400); the others keep theirs.
// Nothing with tag_max below 2 or a table missing. Answers the labels
// rewritten.
int Label_Colours(int tag_max, const Mask_Colours& colours, std::uint16_t* red, std::uint16_t* green,
                  std::uint16_t* blue);

// The geometry button that shows pressed: 0 "Hide" when the display word
// lacks 0x100, else 2 "Show + Mask colors" when the flag word has the
// state colours bit, else 1 "Show + def. color".
int Geometry_Button(std::uint16_t display, std::uint32_t cuda_flag);

}  // namespace sculpt_mask
