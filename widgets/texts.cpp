// The console's lines: set-up, painting, writing and the scroll bars.
#include "widgets/texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"
#include "platform/canvas/canvas_text.h"
#include "widgets/texts_internal.h"

using texts_internal::Bevel;

namespace {

// Tested as a whole wherever one bar alone is enough reason to run Rescale_Cursor.
constexpr std::uint32_t Bars = Texts_Bar_V | Texts_Bar_H;

// Bits of the console's Flags that mean the same to a scroll bar; the
// console's own high bits (filters, bars, modes) would read as slider
// options (descending range, drag capture) and are kept away from it.
constexpr std::uint32_t Bar_Flags_Mask = 0x00FFFFFFu;

// Destroys the slider and builds a new one in the same storage, so the bar is back at its default
// members without being assigned over. Init uses it for each bar whose flag is not set.
void Reset_Bar(Sliders& bar) {
  bar.~Sliders();
  new (&bar) Sliders();
}

}  // namespace

// Returns -1 for a byte that carries no colour, and the terminating 0 is one of these, so
// Draw_Line has to test for the end of the text separately.
long texts_internal::Style_Color(unsigned char byte) {
  switch (byte) {
    case 0x01: return static_cast<long>(Tools_Rgb(0, 0, 255));
    case 0x02: return static_cast<long>(Tools_Rgb(0, 0, 0));
    case 0x03: return static_cast<long>(Tools_Rgb(255, 255, 255));
    case 0x04: return static_cast<long>(Tools_Rgb(255, 0, 0));
    case 0x05: return static_cast<long>(Tools_Rgb(255, 255, 0));
    case 0x06: return static_cast<long>(Tools_Rgb(0, 160, 0));
    default: return -1;
  }
}

// The result is an index into the fonts array of Draw_Line, whose order (normal, bold, oblique)
// must match these numbers; -1 means the byte switches no font.
int texts_internal::Style_Font(unsigned char byte) {
  switch (byte) {
    case 0xF0: return 0;
    case 0xF1: return 1;
    case 0xF2: return 2;
    default: return -1;
  }
}

// Adds three average character widths per tab to the measured extent: an extent of 70 with two
// tabs and an average of 8 gives 70 + 48 = 118. Empty input and a failed measurement both give 0.
// Styling bytes are not sorted out here; the caller passes a run of one font.
int texts_internal::Run_Width(const Canvas_Font* font, const char* text, int length) {
  if (text == nullptr || length <= 0) return 0;
  int w = 0;
  int h = 0;
  if (!Canvas_Text_Extent(font, text, length, &w, &h)) return 0;
  int tabs = 0;
  for (int i = 0; i < length; ++i) tabs += text[i] == '\t' ? 1 : 0;
  return w + 3 * Z_Text_Average_Width(font) * tabs;
}

// Sets the clip to the given rectangle, then narrows it by the widget's own clip, where a Clip_W
// of 0 means there is none. On a 0 result the caller must not draw, since the clip it asked for is
// not in force.
int texts_internal::Clip_To(const Tools& widget, int x, int y, int w, int h) {
  if (Z_DC == nullptr) return 0;
  if (!Canvas_Clip_Set(Z_DC, x, y, w, h)) return 0;
  if (widget.Clip_W != 0 &&
      !Canvas_Clip_Intersect(Z_DC, widget.Clip_X, widget.Clip_Y, widget.Clip_W, widget.Clip_H)) {
    return 0;
  }
  return 1;
}

Texts::~Texts() {
  Cleanup_Buffers();
  Z_Delete_Font(Window, Font_Bold);
  Z_Delete_Font(Window, Font_Oblique);
  Font_Bold = Font_Oblique = nullptr;
}

// Each pointer is set to NULL once freed, so a second call does nothing and the next Scroll_1 or
// Scroll_2 allocates afresh. Both the destructor and Cleanup rely on that.
void Texts::Cleanup_Buffers() {
  if (Lines != nullptr) {
    for (int i = 0; i < Texts_Lines_Max; ++i) std::free(Lines[i]);
    std::free(Lines);
    Lines = nullptr;
  }
  std::free(Line_W);
  Line_W = nullptr;
  if (History != nullptr) {
    for (int i = 0; i < Texts_History_Max; ++i) std::free(History[i]);
    std::free(History);
    History = nullptr;
  }
}

void Texts::Init(Win_Handle window) {
  // Marked ahead of the size and window checks, so the bit is set even when Init returns early;
  // Write and OverWrite test State before anything else.
  State = static_cast<std::uint8_t>(State | 1u);
  if (W <= 0 || H <= 0) return;
  if (window != nullptr) Window = window;
  if (Window == nullptr) {
    Warn_No_Window("Texts::Init");
    return;
  }
  // Black counts as "no colour chosen" and becomes the grey 170, 170, 170.
  if (Color == Colors(0, 0, 0)) Set_Color(170, 170, 170);
  Make_Region();
  // The text is emptied only while no input is under way, so a repeated Init keeps what has been
  // typed.
  if (Input_State == 0) Input_Line[0] = '\0';

  // The old fonts go first because their pointers are overwritten just below; without this each
  // further Init would leak three fonts.
  Z_Delete_Font(Window, Font);
  Z_Delete_Font(Window, Font_Bold);
  Z_Delete_Font(Window, Font_Oblique);
  Font = Z_Create_Font(Window, Font_Name, nullptr, "r", Font_Size);
  Font_Bold = Z_Create_Font(Window, Font_Name, "bold", "r", Font_Size);
  Font_Oblique = Z_Create_Font(Window, Font_Name, nullptr, "o", Font_Size);
  Font_Size_Made = Font_Size;
  Line_H = Z_Text_Height(Font);
  Char_W = Z_Text_Width(Font, "H");
  // Without any font file nothing can be measured; a line still needs a height.
  if (Line_H <= 0) Line_H = 1;

  const int b = Bevel(*this);
  if ((Flags & Texts_Single_Line) != 0) {
    Input_X0 = X;
    Input_X1 = static_cast<short>(X + W);
    Input_Y0 = Y;
    Input_Y1 = static_cast<short>(Y + H);
  } else {
    // Y grows upwards, so Input_Y0 is the lower edge. With a bevel of 2, Line_H 16 and Y 100 the
    // box runs from 104 to 100 + 8 + 16 - 1 = 123.
    Input_X0 = static_cast<short>(X + 2 * b);
    Input_X1 = static_cast<short>(X + W - 2 * b);
    Input_Y0 = static_cast<short>(Y + 2 * b);
    Input_Y1 = static_cast<short>(Y + 4 * b + Line_H - 1);
  }
  if ((Flags & Texts_Bar_V) == 0) Reset_Bar(Bar_V);
  if ((Flags & Texts_Bar_H) == 0) Reset_Bar(Bar_H);
  if ((Flags & Bars) != 0) Rescale_Cursor();
}

void Texts::Input_Frame() {
  Cadre(0, 1, 2, Input_X0, Input_X1, Input_Y0, static_cast<short>(Input_Y1 - 1));
}

// Paints from back to front: the background covers everything, Re_Write clears the text area, and
// the input box comes last so that neither wipes it. With Tools_No_Frame nothing but the optional
// outline is painted, not even the lines.
void Texts::Draw() {
  Check_Init("Text::Draw");
  if (W <= 0 || H <= 0) return;
  if ((Flags & Tools_Outline) != 0) Cadre_Outline(X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  if ((Flags & Tools_No_Frame) != 0) return;
  if ((Flags & Tools_Transparent) == 0) Fill(Flags, X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  const short b = static_cast<short>(Bevel(*this));
  Cadre(0, 1, b, X, static_cast<short>(X + W), Y, static_cast<short>(Y + H));
  if (Name != nullptr) {
    const short top = static_cast<short>(Y + H - SPACE);
    Cadre(0, 0, 2, static_cast<short>(X + SPACE), static_cast<short>(X + W - SPACE), static_cast<short>(top - 20), top);
    Text(Font, Name, Flags, static_cast<short>(X + SPACE), static_cast<short>(top - 20),
         static_cast<short>(W - 2 * SPACE), 20, Border);
  }
  if ((Flags & Texts_Bar_V) != 0) Bar_V.Draw();
  if ((Flags & Texts_Bar_H) != 0) Bar_H.Draw();
  Re_Write();
  if ((Input_State & 1) != 0) {
    Input_Frame();
    Read_Echo();
  }
}

// Starts from the area inside the bevel and takes off a strip for each part that is present: the
// caption at the top, the vertical bar at the left, the horizontal bar and the input box at the
// bottom. With W 400, H 300, a bevel of 2 and none of these, the result is 395 by 295 at X + 3, Y
// + 2. A small widget can give zero or negative sizes, which the caller has to check.
void Texts::Text_Rect(int* left, int* bottom, int* width, int* height) const {
  const int b = Bevel(*this);
  int w = W - 2 * b - 1;
  int h = H - 2 * b - 1;
  int l = X + b + 1;
  int y = Y + b;
  if (Name != nullptr) h -= SPACE + 20;
  if ((Flags & Texts_Bar_V) != 0) {
    w -= SPACE + CURSEUR;
    l += SPACE + CURSEUR;
  }
  if ((Flags & Texts_Bar_H) != 0) {
    h -= SPACE + CURSEUR;
    y += SPACE + CURSEUR;
  }
  // Texts_Input_Room reserves the space even while the input is closed, so the lines do not move
  // when it opens. With a bevel of 2, Line_H 16 and no horizontal bar, the text starts at Y + 24,
  // just above the box edge at Y + 23.
  if ((Input_State & 1) != 0 || (Flags & Texts_Input_Room) != 0) {
    h -= Line_H + 3 * b;
    y += Line_H + 3 * b;
  }
  *left = l;
  *bottom = y;
  *width = w;
  *height = h;
}

// Splits the line into runs of one colour and font, draws each and moves x on by its width. For
// "ab", 0xF1, "cd" it draws "ab" in the normal font, then "cd" in bold directly after it. Colour
// and font are locals, so no style carries over to another line. The summed width goes into Line_W
// for Rescale_Cursor.
void Texts::Draw_Line(const char* text, int x, int y, int index) {
  const Canvas_Font* fonts[3] = {Font, Font_Bold, Font_Oblique};
  const Canvas_Font* font = Font;
  std::uint32_t color = Tools_Color_Black;
  const int start = x;
  const char* run = text;
  for (const char* p = text;; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    const long c = texts_internal::Style_Color(byte);
    const int f = texts_internal::Style_Font(byte);
    if (byte != 0 && c < 0 && f < 0) continue;
    // A styling byte (or the end) closes the run drawn so far.
    const int length = static_cast<int>(p - run);
    if (length > 0) {
      Canvas_Text_Tabbed(Z_DC, font, x, y + Z_Text_Height(font), run, length, color);
      x += texts_internal::Run_Width(font, run, length);
    }
    if (byte == 0) break;
    if (c >= 0) color = static_cast<std::uint32_t>(c);
    if (f >= 0) font = fonts[f];
    run = p + 1;
  }
  const int width = x - start;
  // Line_W holds shorts: a width of 40000 would turn negative when narrowed, and Rescale_Cursor
  // would then pass over the widest line.
  Line_W[index] = static_cast<short>(width > 32767 ? 32767 : width);
}

// Clears the text area and redraws the visible lines from the bottom up. Nothing happens before
// the first write has allocated the arrays. A line that is skipped here keeps its earlier Line_W,
// which is 0 if it was never drawn.
void Texts::Re_Write() {
  if ((Flags & Tools_No_Frame) != 0 || Lines == nullptr || Line_W == nullptr) return;
  int left = 0, bottom = 0, tw = 0, th = 0;
  Text_Rect(&left, &bottom, &tw, &th);
  if (th <= 0) return;
  Fill(0, static_cast<short>(left), static_cast<short>(left + tw), static_cast<short>(bottom),
       static_cast<short>(bottom + th));
  Z_Bracket bracket(Window);
  if (!bracket.ok()) return;
  if (!texts_internal::Clip_To(*this, left, bottom, tw, th)) return;
  // A bar's value moves the text down or left by that many pixels; a bar that is off or disabled
  // counts as 0.
  const int dy = ((Flags & Texts_Bar_V) != 0 && (Bar_V.Flags & Tools_Disabled) == 0) ? -static_cast<int>(Bar_V.Value) : 0;
  const int dx = ((Flags & Texts_Bar_H) != 0 && (Bar_H.Flags & Tools_Disabled) == 0) ? -static_cast<int>(Bar_H.Value) : 0;
  const int count = (Flags & Texts_Single_Line) != 0 ? 1 : Texts_Lines_Max;
  for (int i = 0; i < count; ++i) {
    if (Lines[i] == nullptr) continue;
    const int offset = dy + i * Line_H;
    if (offset < 0 || offset > H) continue;
    Draw_Line(Lines[i], left + 2 + dx, bottom + offset, i);
  }
}

// Moves all lines n entries towards the old end and leaves entries 0 to n - 1 empty for
// Store_Line; n = 0 just empties the newest entry. The first call allocates both arrays, and if
// either fails neither is kept, so Lines and Line_W exist together.
void Texts::Scroll_1(int n) {
  if ((Flags & Tools_Disabled) != 0 || n < 0) return;
  if (Lines == nullptr) {
    Lines = static_cast<char**>(std::calloc(Texts_Lines_Max, sizeof(char*)));
    Line_W = static_cast<short*>(std::calloc(Texts_Lines_Max, sizeof(short)));
    if (Lines == nullptr || Line_W == nullptr) {
      std::free(Lines);
      std::free(Line_W);
      Lines = nullptr;
      Line_W = nullptr;
      return;
    }
  }
  if (n == 0) {
    std::free(Lines[0]);
    Lines[0] = nullptr;
    Line_W[0] = 0;
    return;
  }
  if (n > Texts_Lines_Max) n = Texts_Lines_Max;
  // The entries pushed out must be freed before the move overwrites their pointers. For n = 1,
  // entry 4095 is freed and 0 to 4094 become 1 to 4095.
  for (int i = Texts_Lines_Max - n; i < Texts_Lines_Max; ++i) std::free(Lines[i]);
  std::memmove(Lines + n, Lines, static_cast<std::size_t>(Texts_Lines_Max - n) * sizeof(char*));
  std::memmove(Line_W + n, Line_W, static_cast<std::size_t>(Texts_Lines_Max - n) * sizeof(short));
  // After the move the low entries still hold pointers now owned further up; left in place, they
  // would be freed twice.
  for (int i = 0; i < n; ++i) {
    Lines[i] = nullptr;
    Line_W[i] = 0;
  }
}

// The same shift for the entered lines, but here n = 0 does nothing.
void Texts::Scroll_2(int n) {
  if ((Flags & Tools_Disabled) != 0 || n <= 0) return;
  if (History == nullptr) {
    History = static_cast<char**>(std::calloc(Texts_History_Max, sizeof(char*)));
    if (History == nullptr) return;
  }
  if (n > Texts_History_Max) n = Texts_History_Max;
  for (int i = Texts_History_Max - n; i < Texts_History_Max; ++i) std::free(History[i]);
  std::memmove(History + n, History, static_cast<std::size_t>(Texts_History_Max - n) * sizeof(char*));
  for (int i = 0; i < n; ++i) History[i] = nullptr;
}

// Removes the newest written line together with its continuation rows, leaving entry 0 empty for
// the replacement. With rows = 2, entries 1 and 2 are freed and entry 3 becomes entry 1. The
// Scroll_1 (0) call also allocates the arrays, so overwriting works on an empty console.
void Texts::Drop_Newest(int rows) {
  Scroll_1(0);
  Wrapped_Rows = 0;
  if (Lines == nullptr || rows <= 0) return;
  if (rows > Texts_Lines_Max - 1) rows = Texts_Lines_Max - 1;
  for (int i = 1; i <= rows; ++i) std::free(Lines[i]);
  std::memmove(Lines + 1, Lines + 1 + rows, static_cast<std::size_t>(Texts_Lines_Max - 1 - rows) * sizeof(char*));
  std::memmove(Line_W + 1, Line_W + 1 + rows, static_cast<std::size_t>(Texts_Lines_Max - 1 - rows) * sizeof(short));
  // The last entries were copied downwards, so their old pointers must be cleared to keep one
  // owner per text.
  for (int i = Texts_Lines_Max - rows; i < Texts_Lines_Max; ++i) {
    Lines[i] = nullptr;
    Line_W[i] = 0;
  }
}

// Puts a terminated copy of exactly length bytes into entry 0. The old text is freed only once the
// copy exists, so a failed allocation leaves the line as it was. The width stays 0 until Draw_Line
// measures it.
int Texts::Store_Line(const char* text, int length) {
  if (Lines == nullptr) return 0;
  char* copy = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (copy == nullptr) return 0;
  std::memcpy(copy, text, static_cast<std::size_t>(length));
  copy[length] = '\0';
  std::free(Lines[0]);
  Lines[0] = copy;
  Line_W[0] = 0;
  return 1;
}

void Texts::Write_V(int replace, const char* format, va_list args) {
  if (format == nullptr) return;
  // The whole text is formatted: a report of many lines (the reslice
  // warning and its explanation) is cut per line below, not as a whole.
  va_list again;
  // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
  // real formatting.
  va_copy(again, args);
  const int needed = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  // One byte more than the measured length, for the terminator; a format error yields an empty
  // text.
  std::string formatted(static_cast<std::size_t>(needed > 0 ? needed : 0) + 1, '\0');
  if (needed < 0 || std::vsnprintf(formatted.data(), formatted.size(), format, args) < 0) formatted[0] = '\0';
  const char* text = formatted.c_str();
  if ((Flags & Tools_Disabled) != 0) return;
  // The newest line goes whole, with the lines it was continued in.
  if (replace)
    Drop_Newest(Wrapped_Rows);
  else
    Scroll_1(1);
  const char* piece = text;
  // Each newline closes a piece and opens a new entry 0: "a\nb" ends with "a" in entry 1 and "b"
  // in entry 0. A text ending in a newline passes on an empty last piece.
  for (const char* nl = std::strchr(piece, '\n'); nl != nullptr; nl = std::strchr(piece, '\n')) {
    Store_Wrapped(piece, static_cast<int>(nl - piece));
    Scroll_1(1);
    piece = nl + 1;
  }
  Store_Wrapped(piece, static_cast<int>(std::strlen(piece)));

  // Drawing has to come before Rescale_Cursor, because the widths it reads are recorded while the
  // lines are drawn.
  Re_Write();
  if ((Input_State & 1) != 0) {
    Input_Frame();
    Read_Echo();
  }
  if ((Flags & Bars) != 0) {
    Rescale_Cursor();
    if ((Flags & Texts_Bar_V) != 0) {
      Bar_V.Value = 0;
      Bar_V.Draw();
    }
    if ((Flags & Texts_Bar_H) != 0) {
      Bar_H.Value = 0;
      Bar_H.Draw();
    }
  }
}

void Texts::Write(const char* format, ...) {
  if (State == 0) return;
  Check_Init("Text::Write");
  if (W <= 0 || H <= 0) return;
  va_list args;
  va_start(args, format);
  Write_V(0, format, args);
  va_end(args);
}

void Texts::OverWrite(const char* format, ...) {
  if (State == 0) return;
  Check_Init("Text::OverWrite");
  if (W <= 0 || H <= 0) return;
  va_list args;
  va_start(args, format);
  Write_V(1, format, args);
  va_end(args);
}

void Texts::Cleanup() {
  Check_Init("Text::Cleanup");
  if (W <= 0 || H <= 0) return;
  Cleanup_Buffers();
  // The rows counted here no longer exist; a stale count would make the next OverWrite remove
  // lines written since.
  Wrapped_Rows = 0;
  Input_Line[0] = '\0';
  Cursor = 0;
  History_Pos = 0;
  if ((Flags & Bars) != 0) Rescale_Cursor();
  Input_State = 0;
}

// Measures the stored lines, places the bars around the caption and the input box, and gives each
// bar a range equal to what does not fit. It must run again whenever the lines change.
void Texts::Rescale_Cursor() {
  int content_w = 0;
  int content_h = 0;
  if (Lines != nullptr && Line_W != nullptr) {
    int widest = 0;
    for (int i = 0; i < Texts_Lines_Max; ++i) {
      if (Line_W[i] > widest) widest = Line_W[i];
      if (Lines[i] != nullptr) content_h += Line_H;
    }
    content_w = widest + SPACE;
  }
  int t = Bar_Width == 0 ? CURSEUR : (Bar_Width < 0 ? -Bar_Width : Bar_Width);
  const int e = t + SPACE / 2;
  const int f = Border >= 2 ? Border : (Border == 0 ? BORDER : 2);
  const int m = ((Input_State & 1) != 0 || (Flags & Texts_Input_Room) != 0) ? Line_H + 2 * f + 1 : 0;
  const int k = Name != nullptr ? SPACE + 20 : 0;
  const bool v_on = (Flags & Texts_Bar_V) != 0;
  const bool h_on = (Flags & Texts_Bar_H) != 0;
  const std::uint32_t own = Flags & Bar_Flags_Mask;

  auto common = [&](Sliders& bar) {
    bar.Clip_X = Clip_X;
    bar.Clip_Y = Clip_Y;
    bar.Clip_W = Clip_W;
    bar.Clip_H = Clip_H;
    bar.Border = 1;
    bar.Set_Color(170, 170, 170);
    bar.Range_Start = 0;
    // One step scrolls by the height of one line.
    bar.Step = static_cast<float>(Line_H);
  };
  if (v_on) {
    common(Bar_V);
    Bar_V.X = static_cast<short>(X + SPACE);
    Bar_V.W = static_cast<short>(t);
    // With both bars on, the vertical one starts higher and the horizontal one further right, each
    // by e, so they do not cross in the corner.
    Bar_V.Y = static_cast<short>(Y + SPACE + m + (h_on ? e : 0));
    Bar_V.H = static_cast<short>(H - 4 * f - k - 2 - m - (h_on ? e : 0));
    if (Bar_V.H < content_h) {
      Bar_V.Flags = own | Tools_Vertical;
      // Forty lines of 16 make 640 pixels; with a bar height of 300 the range is 0 to 340, and at
      // 340 the oldest lines are in view.
      Bar_V.Range_End = static_cast<float>(content_h - Bar_V.H);
      Bar_V.Larg_Adjust(static_cast<float>(Bar_V.H), static_cast<float>(content_h));
      Bar_V.Init(Window);
    } else {
      Bar_V.Range_End = 0;
      Bar_V.Flags = own | 0x27u;
      Bar_V.Init(Window);
      Bar_V.Draw();
    }
  } else {
    // Replaces all the flags, so a bar that is not wanted stays disabled while the other is in
    // use.
    Bar_V.Flags = Tools_Disabled;
  }
  if (h_on) {
    common(Bar_H);
    Bar_H.X = static_cast<short>(X + SPACE + (v_on ? e : 0));
    Bar_H.W = static_cast<short>(W - 4 * f - 2 - (v_on ? e : 0));
    Bar_H.H = static_cast<short>(t);
    Bar_H.Y = static_cast<short>(Y + SPACE + m);
    if (Bar_H.W < content_w) {
      Bar_H.Flags = own;
      // Works as for the vertical bar, with the widest recorded line plus SPACE as the content.
      Bar_H.Range_End = static_cast<float>(content_w - Bar_H.W);
      Bar_H.Larg_Adjust(static_cast<float>(Bar_H.W), static_cast<float>(content_w));
      Bar_H.Init(Window);
    } else {
      Bar_H.Range_End = 0;
      Bar_H.Flags = own | 0x23u;
      Bar_H.Init(Window);
      Bar_H.Draw();
    }
  } else {
    Bar_H.Flags = Tools_Disabled;
  }
}
