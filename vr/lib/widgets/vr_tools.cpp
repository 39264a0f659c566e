// The base of the headset widgets: names, colours, the name texture, and
// what the destructor releases.
#include "vr/lib/widgets/vr_tools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "vr/lib/widgets/vr_common.h"
#include "vr/lib/widgets/vr_text.h"
#include "vr/lib/widgets/vr_texts.h"
#include "widgets/tools.h"

namespace {

// Name textures: 16 to 1024 texels wide, 16 to 128 high, with one texel of
// room on either side of the text.
constexpr int Tex_W_Min = 16, Tex_W_Max = 1024, Tex_H_Min = 16, Tex_H_Max = 128;

// Name may point at a caller's own string, so it is deleted only when bit 0x04 marks it as owned.
// Clearing the bit with the pointer keeps a second drop from deleting again.
void Drop_Name(VR_Tools& t) {
  if ((t.State & 0x04u) != 0) delete[] t.Name;
  t.Name = nullptr;
  t.State = static_cast<std::uint8_t>(t.State & ~0x04u);
}

}  // namespace

VR_Tools::~VR_Tools() {
  Drop_Name(*this);
  std::free(Text_Bitmap);
  std::free(Image);
  std::free(Vertices);
  std::free(Normals);
  std::free(Vertex_Colors);
  std::free(Text_Quad);
  std::free(Text_Coords);
  Text_Bitmap = nullptr;
  Image = nullptr;
  Vertices = Normals = Text_Quad = nullptr;
  Vertex_Colors = nullptr;
  Text_Coords = nullptr;
  // From here on the GL context must be current if the widget made any textures or buffers.
  vr_common::Delete_Texture(&Text_Texture);
  vr_common::Delete_Texture(&Image_Texture);
  vr_common::Delete_Buffer(&Buffer_Vertices);
  vr_common::Delete_Buffer(&Buffer_Normals);
  vr_common::Delete_Buffer(&Buffer_Colors);
  vr_common::Delete_Buffer(&Buffer_Text_Quad);
  vr_common::Delete_Buffer(&Buffer_Text_Coords);
  Z_Delete_Font(Window, Font);
  Font = nullptr;
  // Cleared last, because Drop_Name above needs bit 0x04 to know whether to delete the name.
  State = 0;
}

int VR_Tools::Set_Name(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = Set_Name_V(format, args);
  va_end(args);
  return r;
}

int VR_Tools::Set_Name_V(const char* format, va_list args) {
  if (format == nullptr) {
    // With State 0 a name the caller assigned directly stays in place. With any bit set, such a
    // name is forgotten but not deleted.
    if (State == 0) return 0;
    Drop_Name(*this);
    return 0;
  }
  // Formatted before the old name goes: the arguments may point into it.
  char buffer[1024];
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  // The old name goes even when formatting has failed, so a return of 0 from here on leaves the
  // widget without a name.
  Drop_Name(*this);
  if (n < 0) return 0;
  // Measured in the buffer, not taken from n, which counts the uncut text: for 2,000 characters n
  // is 2000 while the buffer holds 1,023.
  const std::size_t length = std::strlen(buffer);
  char* copy = new (std::nothrow) char[length + 1];
  if (copy == nullptr) {
    MEMORY_ERROR_NEW();
    return 0;
  }
  std::memcpy(copy, buffer, length + 1);
  Name = copy;
  State = static_cast<std::uint8_t>(State | 0x04u);
  return 1;
}

void VR_Tools::Set_Color(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { Color = Colors(red, green, blue); }

void VR_Tools::Set_Color(std::uint32_t packed) { Color.set(packed); }

void VR_Tools::Set_Color(const Colors& c) { Color.set(c); }

void* VR_Tools::Free(void* array) {
  delete[] static_cast<char*>(array);
  return nullptr;
}

int VR_Tools::Text(const char* text, std::uint8_t** bitmap, const char* face, const char* weight, std::int16_t size,
                   int* tex_w, int* tex_h, int* text_w, int* text_h) {
  *tex_w = *tex_h = 0;
  if (text_w != nullptr) *text_w = 0;
  if (text_h != nullptr) *text_h = 0;
  if (text == nullptr || text[0] == '\0') return 0;
  // The font is made once. Later calls ignore face, weight and size, so changing the widget's font
  // fields after its first text has no effect here.
  if (Font == nullptr) Font = Z_Create_Font(Window, face, weight, nullptr, size);
  int width = 0, height = 0;
  if (!Vr_Text_Measure(Font, text, &width, &height, nullptr)) {
    Error_Fct(hwnd, Level_Trace, vr_texts::File_Line, __FILE__, __LINE__);
    Error_Fct(hwnd, Level_Warning, "%s", vr_texts::No_Bitmap);
    return 0;
  }
  if (text_w != nullptr) *text_w = width;
  if (text_h != nullptr) *text_h = height;
  *tex_w = Vr_Texture_Side(width + 2, Tex_W_Min, Tex_W_Max);
  *tex_h = Vr_Texture_Side(height + 2, Tex_H_Min, Tex_H_Max);
  // A text 100 wide and 15 high needs 102 by 17 and gets 128 by 32 texels. It is placed at (0, 0),
  // so the spare texels lie to its right and below, and text wider than 1024 is cut off at the
  // right.
  if (!Vr_Text_Alpha(Font, text, *tex_w, *tex_h, 0, 0, bitmap)) return 0;
  // Goes into whatever texture is bound, so the caller must bind its own before calling Text.
  Vr_Texture_Upload_Alpha(*bitmap, *tex_w, *tex_h);
  return 1;
}

const char* Get_Version_VR_Tools(const char* version) {
  // Each successful call writes the same text here, so a pointer returned earlier stays valid.
  static char banner[64];
  if (version != nullptr && std::strcmp(version, vr_texts::Version) != 0) return nullptr;
  std::snprintf(banner, sizeof banner, vr_texts::Banner, vr_texts::Version, vr_texts::Revision);
  return banner;
}

void VR_Tools_Lib_Cleanup() {}
