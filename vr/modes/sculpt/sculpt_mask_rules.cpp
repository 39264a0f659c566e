/*
 * Recolours label tables by looking up, for each label, first the mask that decides and then that
 * mask's packed colour; the geometry button rule stands apart and only reads two words.
 */
#include "vr/modes/sculpt/sculpt_mask_rules.h"

#include <initializer_list>

#include "core/model/pipeline_words.h"

namespace sculpt_mask {

std::uint8_t Colour_Bit(unsigned label) {
  // The list order is the precedence: label 0x22 carries hole and optimize and answers 0x20.
  for (std::uint8_t bit : {Mask_Optimize, Mask_Project, Mask_Hole, Mask_Delete, Mask_Fill, Mask_Outside})
    if ((label & bit) != 0) return bit;
  return 0;
}

std::uint32_t Colour_Of(const Mask_Colours& colours, std::uint8_t bit) {
  switch (bit) {
    case Mask_Outside: return colours.outside;
    case Mask_Optimize: return colours.optimize;
    case Mask_Hole: return colours.hole;
    case Mask_Project: return colours.project;
    case Mask_Fill: return colours.fill;
    case Mask_Delete: return colours.del;
    default: return 0;
  }
}

int Label_Colours(int tag_max, const Mask_Colours& colours, std::uint16_t* red, std::uint16_t* green,
                  std::uint16_t* blue) {
  if (tag_max < 2 || red == nullptr || green == nullptr || blue == nullptr) return 0;
  int rewritten = 0;
  for (int i = 1; i < tag_max; ++i) {
    const std::uint8_t bit = Colour_Bit(unsigned(i));
    if (bit == 0) continue;
    const std::uint32_t c = Colour_Of(colours, bit);
    // Multiplying by 257 repeats the byte in both halves of the 16-bit entry, so 0 stays 0 and 255
    // reaches 65535.
    red[i] = std::uint16_t((c & 0xFF) * 257u);
    green[i] = std::uint16_t(((c >> 8) & 0xFF) * 257u);
    blue[i] = std::uint16_t(((c >> 16) & 0xFF) * 257u);
    ++rewritten;
  }
  return rewritten;
}

int Geometry_Button(std::uint16_t display, std::uint32_t cuda_flag) {
  if ((display & 0x100) == 0) return 0;
  return (cuda_flag & CUDA_FLAG_STATE_COLORS.bits) != 0 ? 2 : 1;
}

}  // namespace sculpt_mask
