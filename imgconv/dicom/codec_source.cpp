/*
 * Reads the data elements that carry a record's compressed pixels, from a memory block or from a
 * named file. Open picks the source from the record and moves it to the pixel position. It must
 * succeed before any other call, since the rest use the byte source without a check. From there
 * Next yields a header, and the caller must consume that element's value with Append, Skip or one
 * of the Read calls before asking for the next. Set_Pixels then hands the decoded result to the
 * record.
 */
#include "imgconv/dicom/codec_source.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace codec {

Element_Source::~Element_Source() = default;

bool Element_Source::Open(Message_Owner window, const Kest_Image* image, const char* who) {
  window_ = window;
  mode_ = image->NEMA_transfert;
  if (image->source == Image_Source_Stream) {
    if (image->input == nullptr || image->pixel_offset > image->file_size) {
      Error_Fct(window, Level_Trace, "file:%s line:%d", who, __LINE__);
      Error_Fct(window, Level_Warning, STYLE_ERROR " while seeking pos %ld", static_cast<long>(image->pixel_offset));
      return false;
    }
    bytes_ = Byte_Source::Memory(image->input, image->file_size);
    return bytes_->Seek(image->pixel_offset);
  }
  const char* path = image->input;
  // Stands in as the reason when the record has no path, because Byte_Source_Open is not called
  // then and sets no error.
  int err = EINVAL;
  bytes_ = path ? Byte_Source_Open(path, &err) : nullptr;
  if (bytes_ == nullptr) {
    Error_Fct(window, Level_Trace, "file:%s line:%d", who, __LINE__);
    Error_Fct(window, Level_Warning, STYLE_ERROR " Unable to open file");
    Error_Fct(window, Level_Warning, "%s", std::strerror(err));
    Error_Fct(window, Level_Warning, "file: (%s)", path ? path : "(null)");
    return false;
  }
  // An offset past the file's end is refused here; nothing there can be read.
  if (!bytes_->Seek(image->pixel_offset)) {
    Error_Fct(window, Level_Trace, "file:%s line:%d", who, __LINE__);
    Error_Fct(window, Level_Warning, STYLE_ERROR " while seeking pos %ld", static_cast<long>(image->pixel_offset));
    Error_Fct(window, Level_Warning, "%s", std::strerror(EINVAL));
    Error_Fct(window, Level_Warning, "file: (%s)", path);
    return false;
  }
  return true;
}

bool Element_Source::Next(uint16_t* group, uint16_t* element, int32_t* length) {
  uint16_t vr = 0;
  // A negative length counts as no element, so callers can pass the length on without testing its
  // sign. The VR is read but dropped.
  return NEMA_Get_Data_Element(window_, *bytes_, mode_, group, element, &vr, length, 0) != 0 && *length >= 0;
}

bool Element_Source::Append(int32_t length, std::vector<uint8_t>* bytes) {
  uint8_t* b = NEMA_Read_Buffer(window_, *bytes_, mode_, length);
  if (b == nullptr) return false;
  // Values are joined end to end, so an element may stop anywhere in the compressed stream. On a
  // failed read the vector is left as it was.
  bytes->insert(bytes->end(), b, b + length);
  std::free(b);
  return true;
}

bool Element_Source::Skip(int32_t length) { return NEMA_Skip(window_, *bytes_, length) != 0; }

bool Element_Source::Read_UShort(int32_t length, uint16_t* value) {
  return NEMA_Read_UShort(window_, *bytes_, mode_, length, value) != 0;
}

bool Element_Source::Read_Text(int32_t length, char* text, std::size_t size) {
  return NEMA_Read_Str(window_, *bytes_, length, text, size) != 0;
}

// The record takes over the buffer. Passing the one it already holds would leave it pointing at
// freed memory.
void Set_Pixels(Kest_Image* image, void* pixels) {
  Pixel_Free(image->data);
  image->data = pixels;
}

}  // namespace codec
