// A new record with its allocation defaults, and the stored-pixel-type code.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "imgconv/core/image_record.h"
#include "imgconv/core/image_record_internal.h"
#include "support/utilcore/memory_error.h"

namespace {

// Under the address checker every block goes back to the allocator, so that
// a record used after its release is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr int Blocks_Kept = 0;
#else
constexpr int Blocks_Kept = Kest_Record_Blocks_Kept;
#endif

struct Record_Blocks {
  std::mutex mutex;
  int count = 0;
  Kest_Image* block[Kest_Record_Blocks_Kept > 0 ? Kest_Record_Blocks_Kept : 1] = {};
};

// Never destroyed: records may be released while the process ends.
Record_Blocks& Blocks() {
  static Record_Blocks* blocks = new Record_Blocks;
  return *blocks;
}

}  // namespace

Kest_Image* Kest_Record_Block_Take() {
  Kest_Image* kept = nullptr;
  if (Blocks_Kept > 0) {
    Record_Blocks& b = Blocks();
    std::lock_guard lock(b.mutex);
    if (b.count > 0) kept = b.block[--b.count];
  }
  if (kept == nullptr) return static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
  std::memset(static_cast<void*>(kept), 0, sizeof(Kest_Image));
  return kept;
}

void Kest_Record_Block_Give(Kest_Image* block) {
  if (block == nullptr) return;
  if (Blocks_Kept > 0) {
    Record_Blocks& b = Blocks();
    std::lock_guard lock(b.mutex);
    if (b.count < Blocks_Kept) {
      b.block[b.count++] = block;
      return;
    }
  }
  std::free(block);
}

Kest_Image* Kest_Image_Header_New(Message_Owner window) {
  // The record is an aggregate of plain values: a zeroed block is a record.
  auto* record = Kest_Record_Block_Take();
  if (record == nullptr) {
    MEMORY_ERROR_CALLOC("record", 1, sizeof(Kest_Image));
    return nullptr;
  }
  if (Kest_Image_Header_Defaults(window, record) == 0) {
    Kest_Record_Block_Give(record);
    return nullptr;
  }
  return record;
}

int Kest_Image_Header_Defaults(Message_Owner /*window*/, Kest_Image* record) {
  if (record == nullptr) return 0;
  record->res_z = 1;
  record->res_t = 1;
  record->g2.pix_samples = 1;
  record->g2.pix_fill = Kest_No_Fill;
  record->g2.pix_store = 0;
  record->g2.pix_size = 0;
  record->g2.rescale_intercept = 0.0f;
  record->g2.rescale_slope = 1.0f;
  record->g4.slice_location = Kest_Unset;
  record->g4.table_pos = Kest_Unset;
  record->g4.table_height = Kest_Unset;
  record->g4.recon_diameter = Kest_Unset;
  record->g4.pixel_aspect = 1.0f;
  record->g1.fov = Vector_4(Kest_Unset);
  record->g1.dim = Vector_4(Kest_Unset);
  record->g1.thick = Vector_4(Kest_Unset);
  std::free(record->g2.pix_photometric);
  record->g2.pix_photometric = strdup("MONOCHROME2");
  if (record->g2.pix_photometric == nullptr) {
    MEMORY_ERROR_STRDUP("record->g2.pix_photometric");
    return 0;
  }
  return 1;
}

namespace {

// Code of one or two samples of `bits` bits, 0 when unsupported.
uint8_t Grey_Code(const Kest_Image_G2& g2) {
  const uint8_t sign = g2.pix_signed ? 1 : 0;
  switch (g2.pix_store) {
    case 1:
    case 2:
    case 4:
    case 8:
      return static_cast<uint8_t>(Image_Data_UChar + sign);
    case 12:
    case 16:
      return static_cast<uint8_t>(Image_Data_UShort + sign);
    case 32:
      switch (g2.pix_config) {
        case 0: return static_cast<uint8_t>(Image_Data_UInt + sign);
        case 1: return Image_Data_Float;
        case 2: return Image_Data_Float_2;
        case 3: return Image_Data_Float_VAX;
        default: return Image_Data_None;
      }
    default:
      return Image_Data_None;
  }
}

// Code of three or four samples; `base` is the three- or four-sample mark.
uint8_t Colour_Code(uint16_t bits, uint8_t base) {
  switch (bits) {
    case 8: return static_cast<uint8_t>(base | 2);
    case 16: return static_cast<uint8_t>(base | 4);
    case 32: return static_cast<uint8_t>(base | 8);
    default: return Image_Data_None;
  }
}

}  // namespace

int Image_Header_DataType(Message_Owner /*window*/, Kest_Image* record) {
  if (record == nullptr) return 1;
  Kest_Image_G2& g2 = record->g2;
  if (g2.pix_type != 0) return 1;  // the reader knew better
  switch (g2.pix_samples) {
    case 1:
    case 2:
      g2.pix_type = Grey_Code(g2);
      break;
    case 3:
      g2.pix_type = Colour_Code(g2.pix_store, 0x80);
      if (g2.pix_type != 0) g2.pix_fill = 0;
      break;
    case 4:
      g2.pix_type = Colour_Code(g2.pix_store, 0xC0);
      if (g2.pix_type != 0) g2.pix_fill = 0;
      break;
    default:
      break;
  }
  return 1;
}
