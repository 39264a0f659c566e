// Inside the codecs: the element source of the readers that gather their
// compressed bytes from private groups (SPI, PMSCT, RICE): the record's file
// (the slice's shared source) or its memory stream, as one Byte_Source
// positioned at the record's pixel position and read by dicomlib's element
// calls.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"
#include "support/utilcore/byte_source.h"

namespace codec {

class Element_Source {
 public:
  Element_Source() = default;
  Element_Source(const Element_Source&) = delete;
  Element_Source& operator=(const Element_Source&) = delete;
  ~Element_Source();

  // Opens the record's source at `pixel_offset` (messages name `who`). false after a message.
  bool Open(Message_Owner window, const Kest_Image* image, const char* who);
  // The next element header; false when none could be read.
  bool Next(uint16_t* group, uint16_t* element, int32_t* length);
  // Appends the value to `bytes`; false when it is not all there.
  bool Append(int32_t length, std::vector<uint8_t>* bytes);
  bool Skip(int32_t length);
  bool Read_UShort(int32_t length, uint16_t* value);
  bool Read_Text(int32_t length, char* text, std::size_t size);

 private:
  Message_Owner window_ = nullptr;
  std::shared_ptr<Byte_Source> bytes_;  // the file or the stream
  int mode_ = 0;
};

// "EXPLICIT_VR" / "IMPLICIT_VR" and "BIG_ENDIAN" / "LITTLE_ENDIAN" of a transfer mode.
inline const char* Vr_Text(int mode) { return (mode & 0x08) ? "EXPLICIT_VR" : "IMPLICIT_VR"; }
inline const char* Endian_Text(int mode) { return (mode & 0x01) ? "BIG_ENDIAN" : "LITTLE_ENDIAN"; }

// Gives the record a new pixel buffer (the old one released).
void Set_Pixels(Kest_Image* image, void* pixels);

}  // namespace codec
