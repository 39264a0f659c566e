// A record made by a test, released with Kest_Image_Header_Free when its
// owner goes.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"

namespace record_owner {

struct Record_Free {
  void operator()(Kest_Image* r) const { Kest_Image_Header_Free(nullptr, r); }
};
using Record = std::unique_ptr<Kest_Image, Record_Free>;

// A fresh record; the test fails when none can be had.
inline Record New_Record() {
  Record r(Kest_Image_Header_New(nullptr));
  EXPECT_NE(r, nullptr);
  return r;
}

}  // namespace record_owner
