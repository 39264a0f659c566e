// Image-type bits and their words.
#include <cstring>

#include "imgconv/core/image_names.h"
#include "support/utilcore/bounded_text.h"

namespace {

struct Type_Word {
  uint16_t bit;
  const char* word;
};

// The order of both the lookup and the text.
constexpr Type_Word Type_Words[] = {
    {Image_Type_Screen_Save, "SCRN SAVE"}, {Image_Type_Derived, "DERIVED"},
    {Image_Type_Scout, "SCOUT"},           {Image_Type_Axial, "AXIAL"},
    {Image_Type_Coronal, "CORONAL"},       {Image_Type_Sagittal, "SAGITTAL"},
    {Image_Type_Oblique, "OBLIQUE"},
};

}  // namespace

uint16_t Kest_Image_From_Image_Type_Str(const char* text) {
  if (text == nullptr) return 0;
  for (const Type_Word& entry : Type_Words) {
    if (std::strncmp(text, entry.word, 4) == 0) return entry.bit;
  }
  return 0;
}

const char* Kest_Image_Get_Str_Image_Type(uint16_t image_type) {
  // One text per thread: the file browser names images on several threads.
  // Not a cache: the answer, valid until this thread asks again.
  thread_local char buffer[64];
  // The words one blank apart (the slices of a read name their type for
  // every series key).
  Bounded_Text text(buffer, sizeof buffer);
  bool any = false;
  for (const Type_Word& entry : Type_Words) {
    if ((image_type & entry.bit) == 0) continue;
    if (any) text.Char(' ');
    text.Text(entry.word);
    any = true;
  }
  if (!any) text.Char('?');
  return buffer;
}
