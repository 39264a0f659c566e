#include "imgconv/dicom/nema_landing_totals.h"

#include <algorithm>
#include <cstring>

#include "imgconv/core/image_read.h"
#include "imgconv/dicom/nema_pixel.h"

namespace {

// Bytes of one value when it is one grey sample of whole bytes as stored
// (8 or 16 bits), 0 otherwise.
uint64_t Value_Bytes(const Kest_Image* r) {
  const int size = Kest_Image_Element_Size(r->g2.pix_type);
  return (size == 1 || size == 2) && r->g2.pix_store == 8 * size ? uint64_t(size) : 0;
}

// The photometric conversion after the read leaves these pixels as they are.
bool Kept_Grey(const char* photometric) {
  return photometric == nullptr || std::strcmp(photometric, "MONOCHROME1") == 0 ||
         std::strcmp(photometric, "MONOCHROME2") == 0;
}

}  // namespace

Nema_Landing_Totals::Shape Nema_Landing_Totals::Shape_Of(const Kest_Image* r) {
  Shape s;
  s.pix_type = r->g2.pix_type, s.pix_store = r->g2.pix_store, s.pix_size = r->g2.pix_size;
  s.pix_high_bit = r->g2.pix_high_bit, s.fill = r->g2.pix_fill;
  s.values = Kest_Image_Pixel_Totals_Count(r);
  return s;
}

Nema_Landing_Totals::Nema_Landing_Totals(const Kest_Image* r, uint32_t pieces, int32_t lead) : record_(r) {
  if (r == nullptr || pieces != 1 || lead != 0 || r->ima_offset != 0) return;
  // Big-endian data is swapped in place after the read, 4:2:2 data
  // widened, swapped layouts reordered: the bytes measured would not stay.
  if ((r->NEMA_transfert & 1) != 0 || r->g2.pix_swap != 0 || r->g2.pix_samples != 1 || NEMA_Plain_422(r)) return;
  if (!Kept_Grey(r->g2.pix_photometric)) return;
  value_bytes_ = Value_Bytes(r);
  const uint64_t values = Kest_Image_Pixel_Totals_Count(r);
  if (value_bytes_ == 0 || values == 0) return;
  wanted_ = values * value_bytes_;
  shape_ = Shape_Of(r);
  active_ = true;
}

void Nema_Landing_Totals::Landed(const uint8_t* bytes, uint64_t at, uint64_t n) {
  if (!active_) return;
  // Parts out of order, or a value cut between two parts, are not measured.
  if (at != measured_ || (n % value_bytes_ != 0 && measured_ + n < wanted_)) {
    active_ = false;
    return;
  }
  const uint64_t take = measured_ < wanted_ ? std::min(n, wanted_ - measured_) : 0;
  if (take != 0) {
    Kest_Pixel_Totals part;
    if (!Kest_Image_Pixel_Totals_Part(record_, bytes, take / value_bytes_, &part)) {
      active_ = false;
      return;
    }
    Kest_Pixel_Totals_Merge(&totals_, part);
  }
  measured_ += n;
}

void Nema_Landing_Totals::Offer(const Kest_Image* r, const void* buffer) const {
  if (!active_ || r != record_ || r->data == nullptr || r->data != buffer || measured_ < wanted_) return;
  if (!(Shape_Of(r) == shape_)) return;
  Image_Image_Totals_Offer(r, totals_);
}
