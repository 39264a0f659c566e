// The colours of DSR clips: the composition of one decoded frame (a grey
// tissue plane and a second plane of colour indices or chroma) and the
// palettes of a clip kept as palette indices. The maps come from
// dsr_colormaps.h; the frame loop of the TIFF image reader calls these.
//
// Nothing here keeps state between calls or writes the record: the caller
// stores the result and sets the record's pixel description from the code.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imgconv/core/kest_image.h"
#include "imgconv/readers/tiff_private.h"
#include "platform/os/os_handle.h"

// What a composed frame holds, one 32-bit word per pixel.
enum DSR_Frame_Code : int {
  DSR_Frame_Index_8 = 178,   // palette indices in the low byte (grey levels)
  DSR_Frame_Index_16 = 180,  // palette indices in the low 16 bits (grey, colour index << 8)
  DSR_Frame_Words = 194,     // red, green, blue, alpha in bytes 0 to 3
};

enum class DSR_Compose : uint8_t {
  Unchanged,  // black-and-white map: the frame stays as decoded
  Composed,   // `out` holds the frame's words, `code` what they are
  Failed,     // reported (memory, or a frame shorter than its two planes): the frame stays zero
};

// [any thread] Composes one frame of `r` (res_x × res_y pixels; g2.pix_samples
// is only traced) after the DSR record's map type: `frame` holds the grey
// plane, then the second plane of as many bytes. Colour overlays use the map
// of byte 0 of dsr.color_map, the background pixels Flag_Colormap's choice of
// palette indices or system-map colours. `code` is written only when the
// result is Composed.
[[nodiscard]] DSR_Compose TIFF_Read_Image_DSR(Message_Owner window, std::span<const uint8_t> frame,
                                              const Kest_Image& r, const DSR_Record& dsr, std::vector<uint32_t>& out,
                                              int& code);

// [any thread] Fills the palettes of a clip kept as palette indices, each
// map byte in both halves of a 16-bit entry: for code 178, 256 entries of the
// system map; for code 180, 65536 entries, those below 256 from the system
// map and those whose high byte h is 1 to 255 from entry h of the colour map
// `map_code`. The caller owns the tables; false, with nothing written, for
// another code or tables of another size.
[[nodiscard]] bool DSR_Palette_Fill(Message_Owner window, int code, uint8_t map_code, std::span<uint16_t> red,
                                    std::span<uint16_t> grn, std::span<uint16_t> blu);
