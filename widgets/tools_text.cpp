// Text of the widgets: measures, tabbed lines, ampersand escaping and the
// caption of the widget base.
#include <cstring>
#include <string.h>

#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_text.h"
#include "widgets/tools.h"
#include "widgets/tools_internal.h"

namespace {

// Z_DC is read only by the thread that holds the lock, that is, one whose
// bracket is open.
bool In_Bracket() { return Canvas_Current() != nullptr && Canvas_Current() == Z_DC; }

// A failed query yields zeroed metrics, so height and average width come back as 0; Draw_Vertical
// tests for that before stepping by the height.
Canvas_Font_Metrics Metrics_Of(const Canvas_Font* font) {
  Canvas_Font_Metrics m;
  if (!Canvas_Font_Get_Metrics(font, &m)) m = Canvas_Font_Metrics{};
  return m;
}

// Longest vertical caption, in characters.
constexpr int Vertical_Max = 128;

}  // namespace

int Z_Text_Height(const Canvas_Font* font) { return Metrics_Of(font).height; }

int Z_Text_Average_Width(const Canvas_Font* font) { return Metrics_Of(font).average_width; }

// Returns 0 for a null text or a failed measurement, which Valuators::Caption_Beside_Thumb takes
// as nothing to move aside.
int Z_Text_Width(const Canvas_Font* font, const char* text) {
  if (text == nullptr) return 0;
  int w = 0;
  int h = 0;
  if (!Canvas_Text_Extent(font, text, -1, &w, &h)) return 0;
  int tabs = 0;
  for (const char* p = text; *p != '\0'; ++p) tabs += (*p == '\t') ? 1 : 0;
  // Each tab adds three average character widths to the measured extent: with an average width of
  // 7, two tabs add 42.
  return w + 3 * Metrics_Of(font).average_width * tabs;
}

// Draws at most the first 254 characters, with y raised by one text height; outside an open
// bracket it draws nothing and returns 0.
int Z_Text_Tabbed(const Canvas_Font* font, int x, int y, const char* text) {
  if (text == nullptr || !In_Bracket()) return 0;
  char buffer[255];
  std::strncpy(buffer, text, sizeof buffer - 1);
  // strncpy writes no terminator when the text fills the count.
  buffer[sizeof buffer - 1] = '\0';
  return Canvas_Text_Tabbed(Z_DC, font, x, y + Z_Text_Height(font), buffer, -1, Current_Color & 0x00FFFFFFu);
}

// Doubles each ampersand, so "A&B" becomes "A&&B". A null, empty or over 128 character text comes
// back as the same pointer, so the result is either the caller's memory or this thread's buffer,
// which the next escaping call overwrites.
const char* Z_Text_Escape(const char* text) {
  if (text == nullptr) return text;
  const std::size_t length = std::strlen(text);
  if (length == 0 || length > 128) return text;
  // Not a cache: the answer, valid until this thread asks again.
  thread_local char buffer[140];
  std::size_t j = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t need = text[i] == '&' ? 2 : 1;
    // Room is tested for the whole pair, so a cut never leaves half of a doubled ampersand: 128
    // ampersands stop after 69 pairs, at j = 138.
    if (j + need > sizeof buffer - 1) break;
    buffer[j++] = text[i];
    if (need == 2) buffer[j++] = '&';
  }
  buffer[j] = '\0';
  return buffer;
}

int tools_internal::Draw_Line(const Canvas_Font* font, const char* text, int x0, int y0, int x1, int y1,
                              unsigned align, std::uint32_t color) {
  if (!In_Bracket()) return 0;
  const char* shown = Z_Text_Escape(text);
  return Canvas_Text_Rect(Z_DC, font, shown, -1, x0, y0, x1, y1, align | Canvas_Text_Expand_Tabs,
                          color & 0x00FFFFFFu);
}

// Stacks one character per cell from y1 downward, y growing upward. With y0 = 0, y1 = 50 and a
// height of 16 the cells are 50-34, 34-18, 18-2 and a last one cut to 2-0. The text must not be
// null.
int tools_internal::Draw_Vertical(const Canvas_Font* font, const char* text, int x0, int x1, int y0, int y1,
                                  std::uint32_t color) {
  if (!In_Bracket()) return 0;
  const int th = Z_Text_Height(font);
  if (th <= 0) return 0;
  const int length = static_cast<int>(::strnlen(text, Vertical_Max));
  for (int k = 0; k < length; ++k) {
    const int top = y1 - k * th;
    if (top <= y0) break;
    int bottom = top - th;
    if (bottom < y0) bottom = y0;
    // Canvas_Text_No_Prefix has ampersands drawn as they are, so the escaping Draw_Line does is
    // not needed here.
    Canvas_Text_Rect(Z_DC, font, text + k, 1, x0, bottom, x1, top,
                     Canvas_Text_Center | Canvas_Text_Top | Canvas_Text_Expand_Tabs | Canvas_Text_No_Prefix,
                     color & 0x00FFFFFFu);
  }
  return 1;
}

void Tools::Text(const Canvas_Font* font, const char* text, std::uint32_t flags, short x, short y, short w, short h,
                 short margin) {
  if (text == nullptr || text[0] == '\0') return;
  const int m = margin < 2 ? 2 : margin;
  // The side inset is 6 for margins up to 3 and twice the margin above that, so 5 gives 10.
  // Caption_Beside_Thumb repeats this rule and must change with it.
  const int s = m < 3 ? 6 : 2 * m;
  Z_Bracket bracket(*this);
  if (!bracket.ok()) return;
  const int aw = Z_Text_Average_Width(font);
  const int th = Z_Text_Height(font);
  std::uint32_t color = Tools_Color_Black;
  if ((flags & Tools_Outline) != 0) {
    color = Tools_Color_Caption_Blue;
  } else if ((flags & Tools_Text_White) != 0) {
    color = Tools_Color_White;
  }
  if ((flags & Tools_Vertical) == 0) {
    unsigned align = Canvas_Text_Center;
    if ((flags & Tools_Text_Left) != 0) {
      align = Canvas_Text_Left;
    } else if ((flags & Tools_Text_Right) != 0) {
      align = Canvas_Text_Right;
    }
    if ((flags & Tools_Text_Bottom) != 0) {
      align |= Canvas_Text_Bottom;
    } else if ((flags & Tools_Text_Top) != 0) {
      align |= Canvas_Text_Top;
    } else {
      align |= Canvas_Text_VCenter;
    }
    tools_internal::Draw_Line(font, text, x + s, y + m + 1, x + w - s, y + h - m, align, color);
    return;
  }
  const int u = static_cast<int>(::strnlen(text, Canvas_Text_Max)) * th;
  int hx0 = x;
  int hx1 = x + w;
  if ((flags & Tools_Text_Left) != 0) {
    // The column is three average widths wide and placed so that a centred character of average
    // width starts exactly at the inset x + s; the right-hand case mirrors this.
    hx0 = x + s - aw;
    hx1 = x + s + 2 * aw;
  } else if ((flags & Tools_Text_Right) != 0) {
    hx0 = x + w - s - 2 * aw;
    hx1 = x + w - s + aw;
  }
  int vy0 = y + h / 2 - u / 2;
  int vy1 = y + h / 2 + u / 2;
  if ((flags & Tools_Text_Bottom) != 0) {
    vy0 = y + m;
    vy1 = y + m + u;
  } else if ((flags & Tools_Text_Top) != 0) {
    vy0 = y + m;
    vy1 = y + h - m;
  }
  tools_internal::Draw_Vertical(font, text, hx0, hx1, vy0, vy1, color);
}
