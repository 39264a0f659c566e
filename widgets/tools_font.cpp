// Fonts of the widgets, made by the canvas layer at 96 pixels per inch.
#include <atomic>
#include <cstring>

#include "platform/canvas/canvas_font.h"
#include "support/utilcore/messages.h"
#include "widgets/tools.h"

namespace {

// Only the first failure of the process is written.
std::atomic<bool> font_failure_written{false};

}  // namespace

// Creates and destroys widget fonts through the canvas layer, filling in defaults for missing
// attributes and logging only the first failure. Null comes back when nothing was asked for or
// creation failed.
Canvas_Font* Z_Create_Font(Win_Handle /*window*/, const char* face, const char* weight, const char* style,
                           short size) {
  if (face == nullptr && weight == nullptr && style == nullptr && size == 0) return nullptr;
  // Size 0 reaches this line only if a name, weight or style was given.
  const int points = size <= 0 ? 12 : size;
  const int font_weight = (weight != nullptr && std::strcmp(weight, "bold") == 0) ? 700 : 0;
  const int italic = (style != nullptr && (std::strcmp(style, "i") == 0 || std::strcmp(style, "o") == 0)) ? 1 : 0;
  Canvas_Font* font = Canvas_Font_Create(face != nullptr ? face : "Arial", points, font_weight, italic);
  // The exchange runs only after a failure, and one thread alone sees false, so the message is
  // written once.
  if (font == nullptr && !font_failure_written.exchange(true)) {
    Error_Fct(hwnd, Level_Errlog, "%s", "WARNING: in Z_Create_Font()");
    Error_Fct(hwnd, Level_Errlog, "Unable to allocate font:(name:%s height:%d weight:%d )",
              face != nullptr ? face : "(null)", -Canvas_Points_To_Pixels(points), font_weight);
  }
  return font;
}

void Z_Delete_Font(Win_Handle /*window*/, Canvas_Font* font) {
  // The stock font may be passed in and is left alone.
  if (font == nullptr || font == Canvas_Font_Stock()) return;
  Canvas_Font_Destroy(font);
}
