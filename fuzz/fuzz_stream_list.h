// The record list the DICOM targets hand the header reader: one record that
// reads the fuzzer's bytes from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imgconv/core/image_record.h"

// A NULL-ended list of one record reading `size` bytes at `bytes` (borrowed:
// the caller keeps them alive and frees them) as `format`; NULL when out of
// memory. Released with Kest_Image_Header_Free_List.
inline Kest_Image** Fuzz_Stream_List(char* bytes, std::size_t size, Image_Format_Id format) {
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  if (list == nullptr) return nullptr;
  list[0] = Kest_Image_Header_New(nullptr);
  if (list[0] == nullptr) {
    std::free(list);
    return nullptr;
  }
  Kest_Image* r = list[0];
  r->source = Image_Source_Stream;
  r->input = bytes;
  r->file_size = static_cast<uint32_t>(size);
  r->format = format;
  return list;
}
