/*
 * Runs one input through the readers and discards what they produce. A single heap copy backs
 * detection, the header read and the pixel reads, and it is freed after the record list.
 */
#include "fuzz/fuzz_open_path.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/core/format_detect.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/merge_split.h"
#include "imgconv/core/orientation.h"

void Fuzz_Open_Path(const uint8_t* data, std::size_t size, Image_Format_Id format) {
  // The 1 << 24 ceiling also keeps the cast of size to int in range.
  if (size == 0 || size > (1u << 24)) return;
  auto* file = static_cast<char*>(std::malloc(size));
  if (file == nullptr) return;
  std::memcpy(file, data, size);
  const int length = static_cast<int>(size);

  using F = Image_Format_Id;
  if (format == F::None) format = Kest_Image_Format_Get(nullptr, length, file);
  // A file of an image set without an image is read with detection again,
  // as the read module does.
  Kest_Image** list = format == F::None || format == F::Unknown
                          ? nullptr
                          : Kest_Image_Header_Read(nullptr, length, file,
                                                   format == F::Not_Image ? F::None : format);
  // The first record's format decides for the whole list.
  if (list != nullptr && list[0] != nullptr && !Image_Format_Without_Image(list[0]->format)) {
    for (std::size_t i = 0; list[i] != nullptr; ++i) {
      Kest_Image* record = list[i];
      (void)Kest_Image_Header_Orient(nullptr, record);
      if (Kest_Image_Image_Read(nullptr, record) <= 0) continue;
      // Widening res_z first makes the product a long long; 3 by 2 gives 6 parts.
      const long long images = static_cast<long long>(record->res_z) * record->res_t;
      if (images <= 1) continue;
      // Slots start null because the split's result is ignored, so the loop below frees just those
      // that were filled.
      std::vector<Kest_Image*> parts(static_cast<std::size_t>(images), nullptr);
      (void)Kest_Image_Image_Split(nullptr, record, parts.data());
      for (Kest_Image* part : parts)
        if (part != nullptr) Kest_Image_Header_Free(nullptr, part);
    }
  }
  if (list != nullptr) Kest_Image_Header_Free_List(nullptr, list);
  std::free(file);
}
