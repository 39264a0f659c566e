/*
 * Loads the coded bytes of a record and allocates the zeroed picture they decode into, with two
 * checks for the decoder around it. The check on the picture's sides helps only before the
 * allocation, the one on the pixel count only after decoding.
 */
#include "imgconv/readers/reader_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "imgconv/readers/reader_texts.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

bool Reader_Coded_Pixels(Reader_Input& input, const Kest_Image* r, uint64_t end, std::vector<uint8_t>* code,
                         void** pixels) {
  *pixels = nullptr;
  if (!input.Open(r)) return false;
  // The range is cut to the input, then measured from the pixel offset: offset 512, end 2000 and a
  // 1500-byte input give 988 bytes. An offset at or past the end gives 0 instead of wrapping.
  end = std::min<uint64_t>(end, input.size());
  const uint64_t n = end > r->pixel_offset ? end - r->pixel_offset : 0;
  Error_Fct(input.window(), Level_Trace_2, "--> compressed: %d bytes image:%dx%d", static_cast<int>(n), r->res_x,
            r->res_y);
  if (!input.Seek(r->pixel_offset)) return false;
  try {
    code->resize(n);
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_CALLOC("buffer", n, 1);
    return false;
  }
  if (!input.Read(code->data(), code->size())) return false;
  // The cast widens the product before it is formed. An empty picture still asks for one element,
  // since calloc may answer null for zero size and that would look like a memory failure.
  const std::size_t count = static_cast<std::size_t>(r->res_x) * r->res_y;
  *pixels = std::calloc(count > 0 ? count : 1, sizeof(uint16_t));
  if (*pixels == nullptr) {
    MEMORY_ERROR_CALLOC("ima->data", count, sizeof(uint16_t));
    return false;
  }
  return true;
}

bool Reader_Code_Whole(Message_Owner window, const char* name, uint64_t decoded, uint64_t wanted) {
  if (decoded >= wanted) return true;
  Error_Fct(window, Flag_Error_Error, reader_text::Code_Ends, name, static_cast<unsigned long long>(decoded),
            static_cast<unsigned long long>(wanted));
  return false;
}

bool Reader_Picture_Within(Message_Owner window, const Kest_Image* r, int most, const char* name) {
  if (r->res_x <= most && r->res_y <= most) return true;
  Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " %s image too large (%d x %d)", name, r->res_x, r->res_y);
  return false;
}
