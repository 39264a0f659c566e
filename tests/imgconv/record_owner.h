// A record made by a test, released with Kest_Image_Header_Free when its
// owner goes.
#pragma once

#include <memory>

#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"

namespace record_owner {

struct Record_Free {
  void operator()(Kest_Image* r) const { Kest_Image_Header_Free(nullptr, r); }
};
using Record = std::unique_ptr<Kest_Image, Record_Free>;

}  // namespace record_owner
