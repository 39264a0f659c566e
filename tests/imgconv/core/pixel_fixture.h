// Small records with pixels for the pixel tests: built in the test, released
// with the record.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "tests/imgconv/record_owner.h"

namespace pixel_test {

using record_owner::Record;

// A record of X×Y×Z×T voxels of `type` with `store` bits allocated; the
// stored bits and high bit follow the allocation.
inline Record Make(uint16_t x, uint16_t y, uint8_t type, uint16_t store, uint16_t z = 1,
                   uint16_t t = 1) {
  Record r(Kest_Image_Header_New(nullptr));
  r->res_x = x;
  r->res_y = y;
  r->res_z = z;
  r->res_t = t;
  r->g2.pix_type = type;
  r->g2.pix_store = store;
  r->g2.pix_size = store;
  r->g2.pix_high_bit = static_cast<uint8_t>(store ? store - 1 : 0);
  r->g2.pix_signed = type & 1;
  return r;
}

// Gives the record a copy of `bytes` as its pixels.
template <typename T>
void Set_Data(Kest_Image* r, const std::vector<T>& values) {
  std::free(r->data);
  r->data = std::malloc(values.size() * sizeof(T) + 1);
  std::memcpy(r->data, values.data(), values.size() * sizeof(T));
}

template <typename T>
std::vector<T> Data_Of(const Kest_Image* r, std::size_t count) {
  std::vector<T> out(count);
  std::memcpy(out.data(), r->data, count * sizeof(T));
  return out;
}

}  // namespace pixel_test
