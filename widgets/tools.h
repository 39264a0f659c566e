// The base every widget begins with, and the shared drawing context.
//
// Widgets are plain objects owned by their callers. A caller constructs one,
// sets its public fields, calls `Init` with a window and afterwards `Adjust`,
// `Draw`, `Select` with an event word (Mouse_Flags), `Read`, `Deselect`.
// Widgets never change their value on a click: `Select` paints the hover look
// and reports a hit; the caller stores the result of `Read` and calls `Adjust`.
//
// Drawing: every drawing method takes the drawing bracket (Z_Bracket) on its
// widget's window for its own drawing only, so all drawing of the process is
// serialised by the canvas lock `Critical()`. Inside a bracket one logical
// unit is one pixel, the origin is the client area's bottom-left pixel and y
// grows upwards; the edge rules are those of platform/canvas/canvas_draw.h:
// a filled rectangle (x0, y0)-(x1, y1) covers x0 <= x < x1 and y0 < y <= y1,
// a line covers its start pixel and not its end pixel.
//
// The window layer hands a window's canvas to the GUI thread only, so widget
// drawing happens on the GUI thread; elsewhere a bracket does not open and
// nothing is drawn ("owner's thread" below means that thread).
//
// Types standing in for the platform's: a window is a Win_Handle, the device
// context `Z_DC` is the window's canvas, a font is a Canvas_Font* (NULL: the
// stock system font), a region is a Z_Region, a RECT is a Win_Rect in logical
// units. Background bitmaps are W x H 32-bit pixels, top row first, bytes
// blue, green, red, alpha in memory (Colors::get_invert words); they are
// allocated with malloc and freed with free.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_font.h"
#include "platform/os/os_handle.h"
#include "platform/os/os_sync.h"
#include "platform/window/win_types.h"
#include "widgets/colors.h"

// ---------------------------------------------------------------------------
// Metrics, style bits, events, fixed colours.

extern short BORDER;     // bevel width, 3
extern short SPACE;      // spacing, 6
extern short CURSEUR;    // slider cursor size, 16
extern short BUT_DIM;    // button size, 25
extern short NUM_DIM;    // number field width, 48
extern short VAL_DIM;    // valuator size, 26
extern short VAL_SMALL;  // small valuator size, 18
extern short BUT_LIST;   // list button size, BUT_DIM when the library is loaded

// Style bits of `Tools::Flags` shared by the base, boxes and labels; each
// widget class adds its own higher bits.
enum : std::uint32_t {
  Tools_No_Frame = 0x1,             // no frame and no background: outline and caption only
  Tools_Disabled = 0x2,             // Select never reports a hit
  Tools_Vertical = 0x4,             // one character per line; sliders lie vertically
  Tools_Transparent = 0x10,         // no background fill, no bitmaps, no hover paint
  Tools_Outline = 0x20,             // one-pixel blue rectangle inside, blue caption
  Tools_Flat = 0x40,                // no shaded bitmaps; plain colour
  Tools_Text_VCenter = 0x100,       // caption vertically centred
  Tools_Text_Top = 0x200,           // caption at the top
  Tools_Text_Bottom = 0x400,        // caption at the bottom
  Tools_Text_Left = 0x2000,         // caption left-aligned
  Tools_Text_Right = 0x4000,        // caption right-aligned
  Tools_Double_Frame = 0x10000,     // second, raised bevel inside the first
  Tools_Text_White = 0x40000,       // white caption (when Tools_Outline is clear)
  Tools_Raised = 0x80000,           // raised bevel; clear: sunken
  Tools_No_Black_Outline = 0x400000,  // no black rectangle around a bevel
  Tools_Icon_Bottom = 0x2000000,    // Icon: image at the bottom, 2-pixel margin
  Tools_Icon_Right = 0x8000000,     // Icon: image at the right, 2-pixel margin
};

// The event word given to every widget's `Select`. Widgets read only the low
// four bits (Mouse_Event_Mask).
enum Mouse_Flags : int {
  Mouse_Move = 0,       // moved with no button down, or a button released
  Mouse_Drag = 1,       // moved with a button down
  Mouse_Press = 2,      // a button pressed (also a double click)
  Mouse_Hit_Test = 4,   // only answer whether the cursor lies on the widget
  Mouse_Left = 0x10,
  Mouse_Middle = 0x20,
  Mouse_Right = 0x40,
  Mouse_Event_Mask = 0xF,
};

// Fixed colours of the kit, 0x00BBGGRR.
inline constexpr std::uint32_t Tools_Rgb(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
inline constexpr std::uint32_t Tools_Color_Hover = Tools_Rgb(230, 100, 100);
inline constexpr std::uint32_t Tools_Color_Grey = Tools_Rgb(170, 170, 170);
inline constexpr std::uint32_t Tools_Color_Caption_Blue = Tools_Rgb(64, 64, 230);
inline constexpr std::uint32_t Tools_Color_Arrow_Face = Tools_Rgb(110, 110, 110);
inline constexpr std::uint32_t Tools_Color_Arrow_Light = Tools_Rgb(216, 216, 216);
inline constexpr std::uint32_t Tools_Color_Light_Blue = Tools_Rgb(0, 0, 255);
inline constexpr std::uint32_t Tools_Color_Light_Green = Tools_Rgb(0, 255, 0);
inline constexpr std::uint32_t Tools_Color_Light_Red = Tools_Rgb(255, 0, 0);
inline constexpr std::uint32_t Tools_Color_Light_Yellow = Tools_Rgb(255, 255, 0);
inline constexpr std::uint32_t Tools_Color_White = Tools_Rgb(255, 255, 255);
inline constexpr std::uint32_t Tools_Color_Black = 0;

// ---------------------------------------------------------------------------
// The shared drawing context. Z_DC, Z_Window and Current_Color are valid only
// between Z_Draw_Begin and Z_Draw_End of the thread holding the lock.

extern char Critical_Flag;             // 1 once the drawing lock exists
extern Canvas* Z_DC;                   // canvas of the window being drawn; NULL outside a bracket
extern Win_Handle Z_Window;            // the window whose canvas Z_DC is; NULL outside a bracket
extern int ZCursor_X;                  // last stored cursor position, screen coordinates
extern int ZCursor_Y;
extern std::uint32_t Current_Color;    // colour of the next pen or brush, 0x00BBGGRR

// [any thread] The drawing lock: the canvas layer's Canvas_Critical(). Never
// destroyed. A thread may hold it and still open a bracket.
Os_Critical_Section& Critical();

// [any thread] Opens the bracket on the window's canvas: enters Critical(),
// sets Z_DC and Z_Window. 1 on success. 0 (nothing changes, nothing to end)
// for a window without a canvas or when this thread already has a bracket
// open: brackets never nest.
[[nodiscard]] int Z_Draw_Begin(Win_Handle window);
// [bracket's thread] Closes the bracket: clears Z_DC and Z_Window, leaves
// the lock. 0 when the thread has no bracket open.
int Z_Draw_End();

// Opens a bracket for a scope and closes it only when it opened it. With a
// widget, the widget's clip rectangle (Clip_W non-zero) is set after opening
// and reset before closing.
class Tools;
class Z_Bracket {
 public:
  // [any thread]
  explicit Z_Bracket(Win_Handle window);
  explicit Z_Bracket(const Tools& widget);
  ~Z_Bracket();
  Z_Bracket(const Z_Bracket&) = delete;
  Z_Bracket& operator=(const Z_Bracket&) = delete;
  // [bracket's thread] False when nothing may be drawn.
  [[nodiscard]] bool ok() const { return open_; }

 private:
  bool open_ = false;
  bool clipped_ = false;
};

// [bracket's thread] Stores the cursor: (x, y) non-zero is a client point of
// Z_Window in device units (y down) converted to the screen; (0, 0) takes the
// current cursor position. Outside a bracket (x, y) is taken as is.
void Z_Cursor_Set(int x, int y);
// [bracket's thread] Clips to the rectangle with the corners (x, y + h) and
// (x + w, y) in logical units. 0 outside a bracket.
int Z_Clip_Set(int x, int y, int w, int h);
// [bracket's thread] Clips to the whole client area again.
int Z_Clip_Reset();
// [gui thread, outside a bracket] The stored cursor in logical units of the
// window's client area (y up); 0 when the window has no client area.
int Z_Cursor_Logical(Win_Handle window, int* x, int* y);

// ---------------------------------------------------------------------------
// Drawing steps inside a bracket, on Z_DC, in Current_Color unless a colour
// is given. Each answers 0 outside a bracket.

// [bracket's thread] Fills (x0, y0)-(x1, y1).
int Z_Fill(int x0, int y0, int x1, int y1);
int Z_Fill_Color(int x0, int y0, int x1, int y1, std::uint32_t color);
// [bracket's thread] A one-pixel line; the end pixel is not drawn.
int Z_Line(int x0, int y0, int x1, int y1);
// [bracket's thread] Lines through `count` points (xs[i], ys[i]).
int Z_Polyline(const int* xs, const int* ys, int count);
// [bracket's thread] A polygon filled and outlined in Current_Color.
int Z_Polygon(const int* xs, const int* ys, int count);
// [bracket's thread] The outline of a rectangle: (x0, y1), (x0, y0),
// (x1, y0), (x1, y1) and back to (x0, y1).
int Z_Rectangle_Outline(int x0, int y0, int x1, int y1);
// [bracket's thread] Copies part of a top-down w x h bitmap of the kit (see
// above) with the destination's top-left pixel at (x, y): the rules of
// Canvas_Blit (source origin counted from the bitmap's bottom-left).
int Z_Blit(const std::uint32_t* pixels, int bitmap_w, int bitmap_h, int x, int y, int w, int h, int src_x,
           int src_y, int start_scan, int scan_lines);

// ---------------------------------------------------------------------------
// Text. A NULL font is the stock system font.

// [bracket's thread] The font's character height.
int Z_Text_Height(const Canvas_Font* font);
// [any thread] The average character width of the font.
int Z_Text_Average_Width(const Canvas_Font* font);
// [bracket's thread] Extent of the text plus three average character widths
// for every tab in it. 0 for NULL.
int Z_Text_Width(const Canvas_Font* font, const char* text);
// [bracket's thread] Draws the text (its first 254 bytes) with a tab stop
// every four average widths, the top of its cell at y + the character height,
// in Current_Color.
int Z_Text_Tabbed(const Canvas_Font* font, int x, int y, const char* text);
// [bracket's thread] The text with every '&' doubled, so that drawing shows it
// instead of taking it as a mnemonic mark; texts longer than 128 characters,
// and empty ones, come back unchanged. The result lies in a buffer of the
// calling thread (139 characters at most; longer results end early, never in
// the middle of a doubled '&'), overwritten by the next call.
const char* Z_Text_Escape(const char* text);

// [any thread] A font; NULL when face, weight and style are NULL and size is
// 0 (callers then use the stock font), or when it cannot be made (the first
// failure of the process is written at level 7). Size <= 0 gives 12 points;
// "bold" weight 700; "i" or "o" italic; NULL face "Arial". The caller frees
// it with Z_Delete_Font. The window is not needed; it is kept for callers.
[[nodiscard]] Canvas_Font* Z_Create_Font(Win_Handle window, const char* face, const char* weight,
                                         const char* style, short size);
// [any thread] Frees a font; NULL and the stock font are ignored.
void Z_Delete_Font(Win_Handle window, Canvas_Font* font);

// [any thread] With NULL or exactly "21.7": the banner "widgetkit.dll 21.7
// (rev-c)" in a static buffer (never freed); any other text: NULL.
const char* Get_Version_Tools(const char* version);
// [gui thread] Frees the kit's caches at the end of the program.
void Tools_Lib_Cleanup();

// A rectangle region: the corners (x0, y0) and (x1, y1) in logical units.
struct Z_Region {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
};

// ---------------------------------------------------------------------------
// The base of every widget class.

class Tools {
 public:
  std::uint32_t Flags = 0;          // style bits
  const char* Name = nullptr;       // caption; owned when State bit 2 is set
  short X = 0, Y = 0, W = 0, H = 0;  // left, bottom, width, height, y up
  const char* Font_Name = nullptr;  // NULL: "Arial"
  const char* Font_Weight = nullptr;  // "bold": weight 700
  const char* Font_Style = nullptr;   // "i" or "o": italic
  short Font_Size = 0;              // points; <= 0 gives 12
  short Font_Size_Made = 0;         // Font_Size when Font was made
  Colors Color;                     // background (text colour of a label)
  short Clip_X = 0, Clip_Y = 0, Clip_H = 0, Clip_W = 0;  // Clip_W 0: no clipping
  std::uint32_t* Graph_Select = nullptr;  // caller's hover bitmap; the widget's once set
  std::uint32_t* Graph_Normal = nullptr;  // caller's normal bitmap; the widget's once set
  short Border = 0;                 // bevel width; 0: BORDER; negative: its absolute value
  Canvas_Font* Font = nullptr;      // made by Init; NULL: stock font
  Win_Handle Window = nullptr;
  Z_Region* Region = nullptr;       // same as Region_Own
  std::uint32_t* Graph_Select_Use = nullptr;
  std::uint32_t* Graph_Normal_Use = nullptr;
  Z_Region* Region_Own = nullptr;
  Win_Rect Rect;  // hit rectangle: left X, top Y, right X+W+1, bottom Y+H+1 (y up; half-open)
  std::uint8_t State = 0;           // bit 0 Init called, bit 1 warned, bit 2 Name owned
  std::uint32_t Init_Color = 0;
  short Init_W = 0, Init_H = 0;
  std::uint32_t* Init_Graph_Select = nullptr;
  std::uint32_t* Init_Graph_Normal = nullptr;

  // [any thread] All zero.
  Tools() = default;
  // [owner's thread] Frees an owned Name, Region_Own, Font, Graph_Select and
  // Graph_Normal (once when they are the same array).
  ~Tools();
  // Copies are member-wise and share everything the source points to; at
  // most one of a widget and its copies may be destroyed.
  Tools(const Tools&) = default;
  Tools& operator=(const Tools&) = default;

  // [owner's thread] Formats (bounded, 1,023 characters kept) and stores an
  // owned copy as Name; 1 when a name was stored. NULL frees an owned name
  // and clears Name, only when State is non-zero; it returns 0.
  int Set_Name(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int Set_Name_V(const char* format, va_list args);
  // [owner's thread] Color becomes (r, g, b, 0).
  void Set_Color(unsigned char r, unsigned char g, unsigned char b);
  // [owner's thread] R, G, B from the packed word; A unchanged.
  void Set_Color(unsigned long packed);
  void Set_Color(unsigned int packed);
  // [owner's thread] R, G, B of c; A unchanged.
  void Set_Color(const Colors& c);
  // [owner's thread] Replaces Graph_Normal (Graph_Select) with W x H pixels
  // of `value`; 1, or 0 after a memory failure (reported; the field is NULL).
  int Alloc_Graph_Normal(std::uint32_t value);
  int Alloc_Graph_Select(std::uint32_t value);
  // [any thread] free(p) when not NULL; returns NULL.
  void* Free(void* p);

  // [owner's thread] Fills (X, Y-1)-(X+W+1, Y+H) with Color.
  void Clear();
  // [owner's thread] Fills (X, Y-1)-(X+W+1, Y+H+1) with c.
  void Clear(const Colors& c);
  // [owner's thread] Fills with Color unless Flags has 0x1 or flags 0x10.
  void Fill(std::uint32_t flags, short x0, short x1, short y0, short y1);
  // [owner's thread] The state lights; nothing when Flags has 0x1.
  void Fill_Blue(short x0, short x1, short y0, short y1);
  void Fill_Green(short x0, short x1, short y0, short y1);
  void Fill_Grey(short x0, short x1, short y0, short y1);
  void Fill_Red(short x0, short x1, short y0, short y1);
  void Fill_Yellow(short x0, short x1, short y0, short y1);
  // [owner's thread] Paints the inside of a frame: the bitmap, or the hover
  // colour (selected) or Color. Nothing when flags has 0x10.
  void Fill_Select(short selected, const std::uint32_t* bitmap, std::uint32_t flags, short inset, short x0,
                   short x1, short y0, short y1);
  // [owner's thread] Black outline (unless flags has 0x400000) and an n-ring
  // bevel, sunken or raised, shaded from Color.
  void Cadre(std::uint32_t flags, short sunken, short n, short x0, short x1, short y0, short y1);
  // [owner's thread] One-pixel rectangle (x0+1, y1-1)-(x1-1, y0+1) in blue.
  void Cadre_Outline(short x0, short x1, short y0, short y1);
  // [owner's thread] Caption in the rectangle x, y, w, h: margin m (at least
  // 2), side inset 6 when m < 3 else 2m; aligned by the caption bits of
  // flags; blue with 0x20, else white with 0x40000, else black. Horizontal
  // captions show '&' as typed; vertical ones (0x4) stack up to 128
  // characters one per line.
  void Text(const Canvas_Font* font, const char* text, std::uint32_t flags, short x, short y, short w, short h,
            short margin);
  // [owner's thread] Bevelled triangle of a scroll arrow, type 0 left, 1
  // right, 2 down, 3 up. Nothing, not even the bracket, when inset >= size.
  void Arrow(short type, short inset, short size, short x, short w, short y, short h);
  // [any thread] A new W x H bitmap shaded around c (the outer Border ring
  // is left 0); the caller frees it. NULL after a memory failure.
  [[nodiscard]] std::uint32_t* Inside_3D(const Colors& c);
  // [any thread] Background plus the image file folder+file (".tga": TGA,
  // else the IGB reader); the caller frees it. NULL when the file cannot be
  // read or memory fails.
  [[nodiscard]] std::uint32_t* Icon(const char* folder, const char* file, const Colors& c, std::uint32_t flags);

  // Helpers for the widget classes.

  // [owner's thread] The check for use before Init: warns once at trace
  // level 11 naming `where` ("Class::Method"); the caller carries on.
  void Check_Init(const char* where);
  // [owner's thread] Writes the missing-window warning naming `where`.
  void Warn_No_Window(const char* where) const;
  // [owner's thread] The bevel width: |Border|, or BORDER when it is 0.
  short Border_Width() const;
  // [owner's thread] Replaces Region_Own and Region with (X, Y)-(X+W, Y+H)
  // and sets Rect. 0 after a memory failure.
  int Make_Region();
  // [owner's thread] Makes Font when it is NULL or Font_Size changed.
  void Make_Font();
  // [owner's thread] The stored cursor in logical units of Window.
  int Cursor(int* x, int* y) const;
  // [owner's thread] 1 when the logical point lies in Rect.
  int In_Rect(int x, int y) const;
};
