// Video frames stored as fields: interleaving two stored halves, doubling a
// single field and re-estimating the lines it lacks.
#include <cstring>
#include <vector>

#include "imgconv/readers/tiff_frames.h"
#include "imgconv/readers/tiff_private.h"

uint8_t TIFF_DSR_Frame_Layout(uint32_t even_offset, uint32_t odd_offset, uint8_t unchanged) {
  // Two stored fields give Interlaced whichever offset is lower; Swapped is not derived here.
  const bool even = even_offset != DSR_No_Field, odd = odd_offset != DSR_No_Field;
  if (even && odd) return Tiff_Layout_Interlaced;
  if (odd) return Tiff_Layout_Odd_Only;
  if (even) return Tiff_Layout_Even_Only;
  return unchanged;
}

// The frame must hold rows × line bytes on entry, since the copies trust those two numbers and not
// the vector's size. The result is built in a second buffer and swapped in, because writing in
// place would overwrite lines still to be read.
void TIFF_Rebuild_Fields(uint8_t layout, std::size_t line, uint32_t rows, std::vector<uint8_t>* frame) {
  const uint8_t* in = frame->data();
  std::vector<uint8_t> out;
  switch (layout & 0xF) {
    case Tiff_Layout_Interlaced:
    case Tiff_Layout_Swapped: {
      out.assign(frame->size(), 0);
      const uint32_t half = rows / 2;
      const bool swapped = (layout & 0xF) == Tiff_Layout_Swapped;
      for (uint32_t i = 0; i < half; ++i) {
        // With 4 rows, the stored lines come out in the order 0, 2, 1, 3, or 2, 0, 3, 1 when
        // swapped.
        const uint8_t* first = in + static_cast<std::size_t>(swapped ? half + i : i) * line;
        const uint8_t* second = in + static_cast<std::size_t>(swapped ? i : half + i) * line;
        std::memcpy(out.data() + 2 * i * line, first, line);
        std::memcpy(out.data() + (2 * i + 1) * line, second, line);
      }
      break;
    }
    case Tiff_Layout_Odd_Only:
    case Tiff_Layout_Even_Only:
      out.assign(2 * static_cast<std::size_t>(rows) * line, 0);
      for (uint32_t i = 0; i < rows; ++i) {
        std::memcpy(out.data() + 2 * i * line, in + i * line, line);
        std::memcpy(out.data() + (2 * i + 1) * line, in + i * line, line);
      }
      break;
    default: return;
  }
  frame->swap(out);
}

void TIFF_Estimate_Missing_Lines(uint8_t layout, uint8_t* grey, uint32_t width, uint32_t height) {
  uint32_t first = 0;
  if ((layout & 0xF) == Tiff_Layout_Even_Only) first = 1;
  else if ((layout & 0xF) == Tiff_Layout_Odd_Only) first = 2;
  else return;
  for (uint32_t i = first; i + 1 < height; i += 2) {
    const uint8_t* above = grey + static_cast<std::size_t>(i - 1) * width;
    const uint8_t* below = grey + static_cast<std::size_t>(i + 1) * width;
    uint8_t* here = grey + static_cast<std::size_t>(i) * width;
    for (uint32_t x = 0; x < width; ++x)
      if (above[x] < 200 && below[x] < 200) here[x] = static_cast<uint8_t>((above[x] + below[x]) / 2);
  }
}
