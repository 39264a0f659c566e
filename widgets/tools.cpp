// The shared drawing context and the bookkeeping half of the widget base.
#include "widgets/tools.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"
#include "platform/window/win_input.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

short BORDER = 3;
short SPACE = 6;
short CURSEUR = 16;
short BUT_DIM = 25;
short NUM_DIM = 48;
short VAL_DIM = 26;
short VAL_SMALL = 18;
// Copied once at load, so a later change of BUT_DIM does not reach it.
short BUT_LIST = BUT_DIM;

char Critical_Flag = 0;
Canvas* Z_DC = nullptr;
Win_Handle Z_Window = nullptr;
int ZCursor_X = 0;
int ZCursor_Y = 0;
std::uint32_t Current_Color = 0;

Os_Critical_Section& Critical() { return Canvas_Critical(); }

int Z_Draw_Begin(Win_Handle window) {
  Canvas* canvas = Win_Canvas(window);
  if (canvas == nullptr) return 0;
  // The globals below are written only after this succeeds. A refused nested call therefore leaves
  // the outer bracket's Z_DC and Z_Window as they were.
  if (Canvas_Draw_Begin(canvas) != 1) return 0;
  // Written under the lock, so two first brackets cannot race on it.
  Critical_Flag = 1;
  Z_DC = canvas;
  Z_Window = window;
  return 1;
}

int Z_Draw_End() {
  if (Canvas_Current() == nullptr) return 0;
  // Cleared while the lock is still held; after Canvas_Draw_End another thread may have set them
  // for its own bracket.
  Z_DC = nullptr;
  Z_Window = nullptr;
  return Canvas_Draw_End();
}

Z_Bracket::Z_Bracket(Win_Handle window) : open_(Z_Draw_Begin(window) == 1) {}

Z_Bracket::Z_Bracket(const Tools& widget) : open_(Z_Draw_Begin(widget.Window) == 1) {
  // clipped_ records whether the clip was really set, so the destructor resets no clip that this
  // object did not make.
  if (open_ && widget.Clip_W != 0) {
    clipped_ = Z_Clip_Set(widget.Clip_X, widget.Clip_Y, widget.Clip_W, widget.Clip_H) == 1;
  }
}

Z_Bracket::~Z_Bracket() {
  if (!open_) return;
  // Must come before Z_Draw_End, which clears Z_DC: Z_Clip_Reset does nothing without an open
  // bracket.
  if (clipped_) Z_Clip_Reset();
  Z_Draw_End();
}

void Z_Cursor_Set(int x, int y) {
  Win_Point p{x, y};
  // (0, 0) stands for the live cursor, so that one client point cannot be passed as a position.
  if (x != 0 || y != 0) {
    if (Z_Window != nullptr) Win_Client_To_Screen(Z_Window, &p);
  } else {
    Win_Get_Cursor_Pos(&p);
  }
  ZCursor_X = p.x;
  ZCursor_Y = p.y;
}

int Z_Clip_Set(int x, int y, int w, int h) {
  // The open canvas must also be Z_DC, so a canvas opened without Z_Draw_Begin is refused.
  if (Canvas_Current() == nullptr || Canvas_Current() != Z_DC) return 0;
  return Canvas_Clip_Set(Z_DC, x, y, w, h);
}

int Z_Clip_Reset() {
  if (Canvas_Current() == nullptr || Canvas_Current() != Z_DC) return 0;
  return Canvas_Clip_Reset(Z_DC);
}

int Z_Cursor_Logical(Win_Handle window, int* x, int* y) {
  // A point far outside any widget, for a window that cannot answer.
  *x = INT_MIN / 2;
  *y = INT_MIN / 2;
  // Works from the position last stored by Z_Cursor_Set, not from the live cursor, so widgets
  // asked in turn about one event see the same point.
  Win_Point p{ZCursor_X, ZCursor_Y};
  Win_Rect client;
  if (window == nullptr || !Win_Screen_To_Client(window, &p) || !Win_Get_Client_Rect(window, &client)) return 0;
  if (client.Height() <= 0) return 0;
  *x = p.x;
  *y = Canvas_Flip_Y(client.Height(), p.y);
  return 1;
}

// ---------------------------------------------------------------------------
// Tools: naming, colours, bitmaps, checks.

Tools::~Tools() {
  // Bit 4 marks a Name allocated by Set_Name_V; without it the string belongs to the caller and
  // must not be freed.
  if ((State & 4) != 0 && Name != nullptr) std::free(const_cast<char*>(Name));
  Name = nullptr;
  delete Region_Own;
  Region_Own = nullptr;
  // Region is a second pointer to Region_Own, already deleted above.
  Region = nullptr;
  Z_Delete_Font(Window, Font);
  Font = nullptr;
  // Both fields may hold the same array, which must then be freed once.
  if (Graph_Select == Graph_Normal) {
    std::free(Graph_Normal);
  } else {
    std::free(Graph_Select);
    std::free(Graph_Normal);
  }
  Graph_Select = Graph_Normal = nullptr;
  State = 0;
}

int Tools::Set_Name(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = Set_Name_V(format, args);
  va_end(args);
  return r;
}

int Tools::Set_Name_V(const char* format, va_list args) {
  if (format == nullptr) {
    // On a widget with State 0 a NULL format changes nothing, not even Name.
    if (State == 0) return 0;
    if ((State & 4) != 0 && Name != nullptr) std::free(const_cast<char*>(Name));
    State = static_cast<std::uint8_t>(State & ~4u);
    Name = nullptr;
    return 0;
  }
  // Formatted first: the arguments may point at the name being replaced.
  char buffer[1024];
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if ((State & 4) != 0 && Name != nullptr) std::free(const_cast<char*>(Name));
  Name = nullptr;
  State = static_cast<std::uint8_t>(State & ~4u);
  // The old name is already gone here, so a failed format or allocation leaves the widget without
  // a name.
  if (n < 0) return 0;
  char* copy = static_cast<char*>(std::malloc(std::strlen(buffer) + 1));
  if (copy == nullptr) {
    MEMORY_ERROR_NEW();
    return 0;
  }
  std::strcpy(copy, buffer);
  Name = copy;
  // Hands ownership to the widget: the next Set_Name or the destructor frees the copy.
  State = static_cast<std::uint8_t>(State | 4u);
  return 1;
}

void Tools::Set_Color(unsigned char r, unsigned char g, unsigned char b) { Color = Colors(r, g, b); }
void Tools::Set_Color(unsigned long packed) { Color.set(packed); }
void Tools::Set_Color(unsigned int packed) { Color.set(packed); }
void Tools::Set_Color(const Colors& c) { Color.set(c); }

namespace {

// W x H pixels of one value; NULL (reported) when memory fails, NULL
// (silently) for an empty size.
std::uint32_t* Alloc_Filled(short w, short h, std::uint32_t value) {
  if (w <= 0 || h <= 0) return nullptr;
  // Widened before multiplying: 32767 x 32767 pixels need 4,294,705,156 bytes, too many for an int
  // but still within 32 bits unsigned.
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  auto* p = static_cast<std::uint32_t*>(std::malloc(count * sizeof(std::uint32_t)));
  if (p == nullptr) {
    MEMORY_ERROR_NEW();
    return nullptr;
  }
  for (std::size_t i = 0; i < count; ++i) p[i] = value;
  return p;
}

}  // namespace

int Tools::Alloc_Graph_Normal(std::uint32_t value) {
  // An array shared with Graph_Select stays with it.
  std::uint32_t* old = Graph_Normal;
  // When shared, the old array is left alone because Graph_Select still points to it; from here on
  // the two fields are separate.
  if (Graph_Normal != Graph_Select) std::free(Graph_Normal);
  Graph_Normal = Alloc_Filled(W, H, value);
  // The array in use must never outlive the one it pointed at.
  if (Graph_Normal_Use == old) Graph_Normal_Use = Graph_Normal;
  // An empty W or H also ends in 0, with the field NULL but nothing reported.
  return Graph_Normal != nullptr ? 1 : 0;
}

int Tools::Alloc_Graph_Select(std::uint32_t value) {
  std::uint32_t* old = Graph_Select;
  // The mirror of Alloc_Graph_Normal: a shared array stays with Graph_Normal.
  if (Graph_Select != Graph_Normal) std::free(Graph_Select);
  Graph_Select = Alloc_Filled(W, H, value);
  if (Graph_Select_Use == old) Graph_Select_Use = Graph_Select;
  return Graph_Select != nullptr ? 1 : 0;
}

void* Tools::Free(void* p) {
  if (p != nullptr) std::free(p);
  // Returning NULL lets a caller free and clear a pointer in one assignment.
  return nullptr;
}

void Tools::Check_Init(const char* where) {
  // Bit 4 is left out of the test, so a name set before Init does not pass for an initialised
  // widget. Bit 2, set below, silences the later calls.
  if ((State & 3) != 0) return;
  Error_Fct(hwnd, Level_Trace, "%s", "Tools: WARNING ! ");
  Error_Fct(hwnd, Level_Trace, "%s",
            State != 0 ? "   bad data in device's structure" : "   you must call *_Init() first");
  Error_Fct(hwnd, Level_Trace, "   type: %s   name: %s\n", where != nullptr ? where : "",
            Name != nullptr ? Name : "no name");
  // The owned-name bit survives, or the name would leak.
  State = static_cast<std::uint8_t>(2u | (State & 4u));
}

void Tools::Warn_No_Window(const char* where) const {
  Error_Fct(hwnd, Level_Trace, "%s", "Tools: WARNING ! ");
  Error_Fct(hwnd, Level_Trace, "%s", "   you must provide a window");
  Error_Fct(hwnd, Level_Trace, "   type: %s   name: %s", where != nullptr ? where : "",
            Name != nullptr ? Name : "no name");
}

short Tools::Border_Width() const {
  // BORDER is read at each call, so changing it affects widgets whose Border is 0. A Border of -5
  // counts as 5.
  if (Border == 0) return BORDER;
  return static_cast<short>(Border < 0 ? -Border : Border);
}

int Tools::Make_Region() {
  delete Region_Own;
  Region_Own = new (std::nothrow) Z_Region{X, Y, X + W, Y + H};
  Region = Region_Own;
  Rect.left = X;
  Rect.top = Y;
  // One more than the region's corner because In_Rect excludes the right and top limits: with X 10
  // and W 5, x = 15 is a hit and 16 is not. Rect is filled before the memory check, so hit testing
  // works even without a region.
  Rect.right = X + W + 1;
  Rect.bottom = Y + H + 1;
  if (Region_Own == nullptr) {
    MEMORY_ERROR_NEW();
    return 0;
  }
  return 1;
}

void Tools::Make_Font() {
  // Only the size is compared: a new Font_Name, Font_Weight or Font_Style has no effect while the
  // size stays the same. A NULL Font, whether not yet made or refused by Z_Create_Font, is tried
  // again on each call.
  if (Font != nullptr && Font_Size_Made == Font_Size) return;
  Font_Size_Made = Font_Size;
  Z_Delete_Font(Window, Font);
  Font = Z_Create_Font(Window, Font_Name, Font_Weight, Font_Style, Font_Size);
}

int Tools::Cursor(int* x, int* y) const { return Z_Cursor_Logical(Window, x, y); }

int Tools::In_Rect(int x, int y) const {
  return (x >= Rect.left && x < Rect.right && y >= Rect.top && y < Rect.bottom) ? 1 : 0;
}
