// The whole open path over arbitrary bytes held in memory, in the order the
// workstation opens a file: the format probe, the header read (follow-on
// data sets, post-processing, identity keys), then for every record the
// orientation, the pixel read and, for a record of several images, the
// split into one record per image. The input is the file itself, with no
// selector bytes, so real files seed it as they are.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/format_detect.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/merge_split.h"
#include "imgconv/core/orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size == 0 || size > (1u << 24)) return 0;
  // The file in a buffer of its own exact size, so that any read past it shows.
  auto* file = static_cast<char*>(std::malloc(size));
  if (file == nullptr) return 0;
  std::memcpy(file, data, size);
  const int length = static_cast<int>(size);

  using F = Image_Format_Id;
  const F format = Kest_Image_Format_Get(nullptr, length, file);
  // A file of an image set without an image is read with detection again,
  // as the read module does.
  Kest_Image** list = format == F::None || format == F::Unknown
                          ? nullptr
                          : Kest_Image_Header_Read(nullptr, length, file,
                                                   format == F::Not_Image ? F::None : format);
  if (list != nullptr && list[0] != nullptr && !Image_Format_Without_Image(list[0]->format)) {
    for (std::size_t i = 0; list[i] != nullptr; ++i) {
      Kest_Image* record = list[i];
      (void)Kest_Image_Header_Orient(nullptr, record);
      if (Kest_Image_Image_Read(nullptr, record) <= 0) continue;
      const long long images = static_cast<long long>(record->res_z) * record->res_t;
      if (images <= 1) continue;
      std::vector<Kest_Image*> parts(static_cast<std::size_t>(images), nullptr);
      (void)Kest_Image_Image_Split(nullptr, record, parts.data());
      for (Kest_Image* part : parts)
        if (part != nullptr) Kest_Image_Header_Free(nullptr, part);
    }
  }
  if (list != nullptr) Kest_Image_Header_Free_List(nullptr, list);
  std::free(file);
  return 0;
}
