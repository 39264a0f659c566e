// Text rendered into a small bitmap and handed back as luminance-alpha
// texels, for the label textures.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/opengl/ogl_internal.h"
#include "core/opengl/ogl_text.h"
#include "core/opengl/opengl_texts.h"
#include "platform/canvas/canvas_font.h"
#include "platform/canvas/canvas_text.h"
#include "platform/canvas/canvas_text_bitmap.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "widgets/tools.h"

namespace {

constexpr const char* kUnit = "ogl_text";
// The depth of a bitmap compatible with the windows' canvases.
constexpr int kBitsPerPixel = 32;

struct Font_Slot {
  int size = 0;
  Canvas_Font* font = nullptr;
  bool used = false;
};

std::mutex slots_m;
Font_Slot slots[4];

// The font of a size: a cached one, or one made into the first free slot;
// with every slot taken by other sizes a font made for this call only
// (`*own` then says the caller frees it). NULL means the stock font.
Canvas_Font* Font_For(Win_Handle window, const char* name, int size, bool* own) {
  *own = false;
  std::lock_guard lock(slots_m);
  for (const Font_Slot& s : slots)
    if (s.used && s.size == size) return s.font;
  Canvas_Font* font = Z_Create_Font(window, name, nullptr, nullptr, static_cast<short>(size - 4));
  for (Font_Slot& s : slots) {
    if (s.used) continue;
    s.used = true;
    s.size = size;
    s.font = font;
    return font;
  }
  *own = font != nullptr;
  return font;
}

}  // namespace

std::uint16_t* OpenGL_Text_To_Bitmap(Win_Handle window, const char* text, const char* font_name, int size,
                                     int width, int height) {
  if (width < 1 || height < 1 || width > 4096 || height > 4096) {
    if (Ogl_Trace_On()) Error_Fct(hwnd, Level_Trace, opengl_texts::File_Line, kUnit, __LINE__);
    Error_Fct(hwnd, Level_Warning, opengl_texts::Unable_To_Create_Compatible_Bitmap);
    return nullptr;
  }
  if (text == nullptr) text = "";
  if (size < -32000 || size > 32000) size = 0;
  bool own = false;
  Canvas_Font* font = Font_For(window, font_name, size, &own);
  Canvas_Font_Metrics m;
  int text_width = 0;
  const int length = static_cast<int>(std::strlen(text) < 4096 ? std::strlen(text) : 4096);
  if (!Canvas_Font_Get_Metrics(font, &m) || !Canvas_Text_Tabbed_Extent(font, text, length, &text_width)) {
    m = Canvas_Font_Metrics{};
    text_width = 0;
  }
  const int x = width - text_width;
  const int y = -((m.internal_leading + 4 + height - m.ascent) / 2);
  const std::size_t bytes = static_cast<std::size_t>(width) * height * (kBitsPerPixel / 8);
  unsigned char* bits = Canvas_Text_To_Bitmap(font, text, length, width, height, x, y, kBitsPerPixel);
  if (own) Canvas_Font_Destroy(font);
  if (bits == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, kUnit, "data", static_cast<long long>(bytes), 1);
    return nullptr;
  }
  const std::size_t count = static_cast<std::size_t>(width) * height;
  auto* pixels = static_cast<std::uint16_t*>(std::malloc(count * sizeof(std::uint16_t)));
  if (pixels == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, kUnit, "text_bitmap", static_cast<long long>(count), 2);
    Canvas_Free(bits);
    return nullptr;
  }
  for (std::size_t j = 0; j < count; ++j) {
    std::uint32_t word;
    std::memcpy(&word, bits + j * 4, 4);
    pixels[j] = word != 0 ? 0xFFFF : 0;
  }
  Canvas_Free(bits);
  return pixels;
}
