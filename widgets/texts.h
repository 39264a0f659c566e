// Texts: the kit's multi-line text console. A framed panel showing up to
// 4,096 lines of styled text, newest at the bottom, with optional scroll
// bars, and an optional input line with editing keys, a history of 50
// entered lines and pasting from the clipboard.
//
// Lines carry styling bytes that switch colour and font inside a line (each
// line starts black in the normal font): 0x01 blue, 0x02 black, 0x03 white,
// 0x04 red, 0x05 yellow, 0x06 green (0, 160, 0); 0xF0 normal, 0xF1 bold,
// 0xF2 oblique. Every other byte is shown as it is.
//
// Protocol: construct, set the Tools fields and Flags, Init with a window,
// Draw; Write appends lines, OverWrite replaces the newest one; Read opens
// the input line, Input takes every Key_Code of the window (keys.h), Update
// answers the entered line; Select takes mouse events, Scroll wheel clicks,
// Deselect the pointer leaving. Everything runs on the window's thread; the
// drawing goes through the kit's bracket.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "widgets/sliders.h"
#include "widgets/tools.h"

// Flags bits of Texts, besides those of the base.
enum : std::uint32_t {
  Texts_Single_Line = 0x80000000u,  // text area and input box are the whole widget
  Texts_Live_Input = 0x40000000u,   // Update answers the line after every edit
  Texts_Bar_V = 0x20000000u,        // vertical scroll bar
  Texts_Bar_H = 0x10000000u,        // horizontal scroll bar
  Texts_Only_Hex = 0x4000000u,      // only hexadecimal digits may be typed
  Texts_Only_Float = 0x2000000u,    // only digits, "+", "-", "." and "e"
  Texts_Only_Int = 0x1000000u,      // only digits, "+" and "-"; a line reading 0 is replaced
  Texts_Masked = 0x400000u,         // the input line shows one "#" per character
  Texts_Input_Room = 0x200000u,     // the input box's room stays free below the lines
  Texts_Wrap = 0x8000000u,          // a written line wider than the text area goes on in more lines
};

// Capacities.
inline constexpr int Texts_Lines_Max = 4096;
inline constexpr int Texts_History_Max = 50;
inline constexpr int Texts_Line_Chars = 255;   // longest stored line written by Write
inline constexpr int Texts_Input_Chars = 254;  // longest input line

class Texts : public Tools {
 public:
  short Bar_Width = 0;            // scroll bar thickness; 0: CURSEUR; negative: its absolute value
  std::uint8_t Input_State = 0;   // bit 0 open, bit 1 entered, bit 2 edited (live input)
  char Input_Line[256] = {};      // at most 254 characters and the terminator
  short Input_Hover = 0;          // 1 while the pointer is over the widget, else 2
  int Char_W = 0;                 // width of "H" in the normal font
  int Line_H = 0;                 // line height: character height of the normal font
  Canvas_Font* Font_Bold = nullptr;
  Canvas_Font* Font_Oblique = nullptr;
  char** Lines = nullptr;         // 4,096 owned texts, 0 the newest; NULL entries are empty
  char** History = nullptr;       // 50 owned entered lines, 0 the newest
  short* Line_W = nullptr;        // drawn width of each line
  Sliders Bar_V;                  // vertical scroll bar, at the left edge
  Sliders Bar_H;                  // horizontal scroll bar, at the bottom
  short History_Pos = 0;          // the History entry Up recalls next
  short Cursor = 0;               // insertion point in Input_Line
  short Input_X0 = 0, Input_X1 = 0, Input_Y1 = 0, Input_Y0 = 0;  // input box: left, right, top, bottom
  short Wrapped_Rows = 0;         // lines the newest written line went on in, besides line 0 (Texts_Wrap)

  // [any thread] All zero.
  Texts() = default;
  // [owner's thread] Frees the lines, widths and history and the two extra fonts.
  ~Texts();
  // Member-wise: a copy shares the lines, history and fonts; at most one of
  // the two may be destroyed.
  Texts(const Texts&) = default;
  Texts& operator=(const Texts&) = default;

  // [gui thread] Binds to `window` (NULL keeps Window), makes the three
  // fonts, the input box and the scroll bars. Paints nothing.
  void Init(Win_Handle window);
  // [gui thread] Paints the whole widget.
  void Draw();
  // [gui thread] Appends the formatted text as new lines, one per newline;
  // each line is cut at 255 characters unless Texts_Wrap goes on with it.
  void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // [gui thread] As Write, but the first line replaces the newest one.
  void OverWrite(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // [gui thread] Opens the input line with the formatted text (NULL: empty,
  // cut at 254 characters) as its content. Returns 0.
  int Read(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // [gui thread] Edits the open input line with one Key_Code.
  void Input(int key);
  // [gui thread] The input line once entered (or edited, with live input),
  // else NULL. The text belongs to the widget: copy it before the next key.
  char* Update();
  // [gui thread] Scroll bars, wheel offsets (dx, dy) and hover; 1 when the
  // pointer is on the widget.
  int Select(int event, short dx, short dy);
  // [gui thread] Scrolls the bar under the pointer (else the vertical one) by n steps.
  void Scroll(int n);
  // [gui thread] Normal look of the input box and of the vertical bar.
  void Deselect();
  // [gui thread] Clears every line, the history and the input line; paints nothing.
  void Cleanup();
  // [any thread, after Init] Width in pixels of `length` bytes of a console
  // line as it is drawn (styling bytes switch the font and take no room).
  int Line_Width(const char* text, int length) const;
  // [any thread, after Init] The width a line may take before Texts_Wrap
  // continues it: the text area's, less the margins of the drawn lines.
  int Wrap_Room() const;

 private:
  void Cleanup_Buffers();
  void Write_V(int replace, const char* format, va_list args);
  void Re_Write();
  void Read_Echo();
  void Input_Frame();
  void Rescale_Cursor();
  void Scroll_1(int n);
  void Scroll_2(int n);
  int Store_Line(const char* text, int length);
  void Store_Wrapped(const char* text, int length);
  void Drop_Newest(int rows);
  void Text_Rect(int* left, int* bottom, int* width, int* height) const;
  void Draw_Line(const char* text, int x, int y, int index);
};
