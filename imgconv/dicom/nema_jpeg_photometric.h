// Inside the JPEG-family decoders: the photometric text of a record that a
// decoder turns into R, G, B.
#pragma once

#include <cstdlib>
#include <cstring>

#include "imgconv/core/kest_image.h"

namespace jpeg_family {

// Replaces the record's photometric text (left as it was when memory fails).
inline void Set_Photometric(Kest_Image* image, const char* text) {
  char* copy = strdup(text);
  if (copy == nullptr) return;
  std::free(image->g2.pix_photometric);
  image->g2.pix_photometric = copy;
}

// The luminance / chrominance texts that colour decoders turn into "RGB".
inline bool Is_Ybr(const char* p) {
  return p && (!std::strcmp(p, "YBR_FULL") || !std::strcmp(p, "YBR_FULL_422") || !std::strcmp(p, "YBR_PARTIAL_422"));
}

}  // namespace jpeg_family
