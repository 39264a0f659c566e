// Plain pixels measured while they land in their final buffer. The range
// and checksum of a slice are one more pass over its pixels; made after the
// read, that pass takes the whole image from memory again, since a slice of
// half a megabyte has left the cache by then. Measured part by part as the
// file read fills the buffer, each part is still in the cache.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "imgconv/core/pixel_access.h"

// The bytes of one file read in a part: small enough that the cache still
// holds the part when it is measured.
constexpr uint64_t Nema_Landing_Part_Bytes = uint64_t{256} << 10;

class Nema_Landing_Totals {
 public:
  // Measures only data the record keeps byte for byte as the file holds it
  // (one piece at the buffer's start, host byte order, no frame gap, one
  // grey sample of whole bytes, a grey photometric that nothing converts).
  Nema_Landing_Totals(const Kest_Image* r, uint32_t pieces, int32_t lead);

  [[nodiscard]] bool Active() const { return active_; }

  // The buffer's bytes [at, at + n) have landed at `bytes`; parts come in
  // order from the buffer's start.
  void Landed(const uint8_t* bytes, uint64_t at, uint64_t n);

  // The bytes measured are no longer those the record will keep.
  void Drop() { active_ = false; }

  // Once `buffer` holds the record's pixels (r->data): offers the totals to
  // the pixel read when every value was measured there.
  void Offer(const Kest_Image* r, const void* buffer) const;

 private:
  // What the measure of a value depends on, as it was measured.
  struct Shape {
    int pix_type = 0, pix_store = 0, pix_size = 0, pix_high_bit = 0;
    int32_t fill = 0;
    uint64_t values = 0;
    bool operator==(const Shape&) const = default;
  };
  static Shape Shape_Of(const Kest_Image* r);

  const Kest_Image* record_;
  Shape shape_;
  bool active_ = false;
  uint64_t value_bytes_ = 0;  // of one value
  uint64_t wanted_ = 0;       // bytes of every value
  uint64_t measured_ = 0;
  Kest_Pixel_Totals totals_;
};
