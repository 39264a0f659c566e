// The pop-up dialog: its window, layout, painting and mouse handling.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/win_messages.h"
#include "platform/window/win_metrics.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "widgets/modal_dialog.h"
#include "widgets/popup_internal.h"

namespace popup_internal {

namespace {

constexpr const char* Class_Name = "Vorlan_PopUp";
// Popup, caption, system menu, modal frame.
constexpr std::uint32_t Dialog_Style = 0x80C80080u;
// Dialog base units of the stock font: the template's sizes are kept in
// dialog units, so the pixel size is rounded down to whole units.
constexpr int Base_X = 8;
constexpr int Base_Y = 16;

// The pop-ups on screen, innermost last (GUI thread only).
std::vector<Dialog*> g_shown;

Dialog* Of(Win_Handle window) { return reinterpret_cast<Dialog*>(Win_Get_User_Data(window)); }

void Layout(Dialog& d, int w, int h) {
  d.background.X = 0;
  d.background.Y = 0;
  d.background.W = static_cast<short>(w - 1);
  d.background.H = static_cast<short>(h - 1);
  d.background.Border = 1;
  d.background.Flags = Tools_Flat | Tools_Disabled;
  d.background.Color = Colors(d.kind_color);
  d.background.Init(d.window);

  const int n = static_cast<int>(d.choices.size());
  if (n > 0) {
    const int c = (w - 3 * n - 9) / n;
    for (int i = 0; i < n; ++i) {
      Buttons& b = d.buttons[i];
      b.X = static_cast<short>(6 + i * (c + 3));
      b.Y = 6;
      b.W = static_cast<short>(c);
      b.H = 26;
      b.Name = d.choices[static_cast<std::size_t>(i)].c_str();
      b.Flags = 0;
      b.Border = 1;
      b.Font_Name = "Arial";
      b.Font_Weight = "bold";
      b.Font_Size = 11;
      b.Color = Choice_Color(b.Name);
      b.Init(d.window);
    }
  }

  d.area.X = 6;
  d.area.Y = 38;
  d.area.W = static_cast<short>(w - 12);
  d.area.H = static_cast<short>(h - 45);
  d.area.Name = d.caption.empty() ? nullptr : d.caption.c_str();
  d.area.Font_Name = "Arial";
  d.area.Font_Weight = "bold";
  d.area.Font_Size = 11;
  d.area.Border = 1;
  d.area.Flags = Texts_Bar_V | Texts_Wrap;  // a long path goes on in the next line
  d.area.Init(d.window);
}

void Fill_Text(Dialog& d) {
  d.area.Cleanup();
  const std::string& body = d.text;
  // A console line holds 255 characters: a body that fits is one piece,
  // a longer one goes line by line, and a line longer than that is
  // continued on the next console line rather than cut.
  if (body.size() <= static_cast<std::size_t>(Texts_Line_Chars)) {
    d.area.Write("%s", body.c_str());
  } else {
    std::size_t start = 0;
    while (start <= body.size()) {
      std::size_t end = body.find('\n', start);
      if (end == std::string::npos) end = body.size();
      std::size_t at = start;
      do {
        const std::size_t length = std::min<std::size_t>(end - at, Texts_Line_Chars);
        d.area.Write("%.*s", static_cast<int>(length), body.c_str() + at);
        at += length;
      } while (at < end);
      start = end + 1;
    }
  }
  d.area.Write("%s", "");
}

void Paint(Dialog& d) {
  Win_Begin_Paint(d.window);
  d.background.Draw();
  d.area.Draw();
  for (std::size_t i = 0; i < d.choices.size(); ++i) d.buttons[i].Draw();
  Win_End_Paint(d.window);
}

// Stores the message's point (device units of the dialog) as the cursor.
void Store_Cursor(Dialog& d, Win_LParam lparam) {
  Z_Bracket bracket(d.window);
  if (bracket.ok()) Z_Cursor_Set(Win_Get_X(lparam), Win_Get_Y(lparam));
}

int Button_Bits(Win_WParam wparam) {
  int bits = 0;
  if ((wparam & MK_LBUTTON) != 0) bits |= Mouse_Left;
  if ((wparam & MK_MBUTTON) != 0) bits |= Mouse_Middle;
  if ((wparam & MK_RBUTTON) != 0) bits |= Mouse_Right;
  return bits;
}

void End(Dialog& d, int result) {
  if (d.done) return;
  d.result = result;
  d.done = true;
}

Win_Result Proc(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  if (message == WM_CREATE) {
    int w = 0, h = 0;
    auto* d = static_cast<Dialog*>(Modal_Dialog_Bind(window, lparam, &w, &h));
    d->window = window;
    Layout(*d, w, h);
    Fill_Text(*d);
    return 0;
  }
  Dialog* d = Of(window);
  if (d == nullptr) return Win_Default_Proc(window, message, wparam, lparam);
  switch (message) {
    case WM_SIZE:
      Layout(*d, static_cast<int>(Win_Low_Word(static_cast<std::uintptr_t>(lparam))),
             static_cast<int>(Win_High_Word(static_cast<std::uintptr_t>(lparam))));
      return 0;
    case WM_PAINT:
      Paint(*d);
      return 0;
    case WM_CLOSE:
      End(*d, -1);
      return 0;
    case WM_MOUSEMOVE: {
      Store_Cursor(*d, lparam);
      int event = Button_Bits(wparam);
      if (event != 0) event |= Mouse_Drag;
      d->area.Select(event, 0, 0);
      for (std::size_t i = 0; i < d->choices.size(); ++i) d->buttons[i].Select(event);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      Store_Cursor(*d, lparam);
      const int event = (message == WM_LBUTTONDOWN ? Mouse_Press : Mouse_Move) | Button_Bits(wparam);
      if (event == 0) return 0;
      for (std::size_t i = 0; i < d->choices.size(); ++i) {
        if (d->buttons[i].Select(event)) {
          End(*d, static_cast<int>(i));
          return 0;
        }
      }
      d->area.Select(event, 0, 0);
      return 0;
    }
    case WM_MOUSEWHEEL:
      d->wheel += Win_Wheel_Delta(wparam);
      if (d->wheel >= WHEEL_DELTA || d->wheel <= -WHEEL_DELTA) {
        if (d->area.Select(Mouse_Hit_Test, 0, 0)) d->area.Scroll(-(d->wheel / WHEEL_DELTA));
        d->wheel %= WHEEL_DELTA;
      }
      return 0;
    case WM_DESTROY:
      Win_Set_User_Data(window, 0);
      End(*d, -1);
      return 0;
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}

// A line of the body without its styling bytes, for measuring.
std::string Plain(const std::string& line) {
  std::string out;
  for (char c : line) {
    const auto b = static_cast<unsigned char>(c);
    if (b > 6 && (b < 0xF0 || b > 0xF2)) out += c;
  }
  return out;
}

// The widest box the body's lines may ask for: longer lines wrap.
constexpr int Body_Width_Max = 800;
// Room kept free around a box that grew to the screen's size.
constexpr int Screen_Margin = 40;

// The client width the texts need, at least `width`: every button wide
// enough for its caption, the text area's caption in its frame, and the
// body's longest line (up to Body_Width_Max, and never wider than the
// screen; what is wider wraps in the text area).
int Needed_Width(const Dialog& d, int width) {
  Canvas_Font* font = Z_Create_Font(nullptr, "Arial", "bold", nullptr, 11);
  const int n = static_cast<int>(d.choices.size());
  int widest_choice = 0;
  for (const std::string& c : d.choices) widest_choice = std::max(widest_choice, Z_Text_Width(font, c.c_str()));
  // A caption keeps a bevel, a space and a little air on either side.
  const int button = widest_choice + 2 * (BORDER + SPACE) + 4;
  int need = std::max(width, n * button + 3 * n + 9);
  // The area sits 6 pixels in; its caption frame SPACE in from the area's sides.
  need = std::max(need, Z_Text_Width(font, Plain(d.caption).c_str()) + 12 + 4 * SPACE + 8);
  int body = 0;
  for (std::size_t start = 0; start <= d.text.size();) {
    std::size_t end = d.text.find('\n', start);
    if (end == std::string::npos) end = d.text.size();
    body = std::max(body, Z_Text_Width(font, Plain(d.text.substr(start, end - start)).c_str()));
    start = end + 1;
  }
  // The area's bevels, its scroll bar, the lines' margins.
  const int around_body = 12 + 2 * BORDER + 1 + SPACE + CURSEUR + 8;
  need = std::max(need, std::min(body + around_body, Body_Width_Max));
  Z_Delete_Font(nullptr, font);
  return std::min(need, WIN_SCREEN_WIDTH - 2 * Screen_Margin);
}

// The client height the written text needs below the buttons, at least
// `height` and at most the screen's (the area scrolls beyond that).
int Needed_Height(const Dialog& d, int height) {
  int rows = 0;
  if (d.area.Lines != nullptr)
    for (int i = 0; i < Texts_Lines_Max; ++i) rows += d.area.Lines[i] != nullptr ? 1 : 0;
  const int b = d.area.Border_Width();
  // Buttons and gaps (the area's Y of 38 and 7 above it), the area's
  // bevels and caption frame, the lines and a little air.
  const int need = 45 + 2 * b + 1 + (d.caption.empty() ? 0 : SPACE + 20) + rows * d.area.Line_H + 4;
  return std::min(std::max(height, need), WIN_SCREEN_HEIGHT - 2 * Screen_Margin - WIN_CAPTION_HEIGHT);
}

}  // namespace

std::uint32_t Kind_Color(const char* title) {
  if (title != nullptr && strncasecmp(title, "warning", 5) == 0) return Tools_Rgb(255, 255, 0);
  if (title != nullptr && strncasecmp(title, "error", 5) == 0) return Tools_Rgb(255, 0, 0);
  return Tools_Color_Grey;
}

Colors Choice_Color(const char* choice) {
  if (choice != nullptr && strncasecmp(choice, "cancel", 5) == 0) return Colors(200, 200, 100);
  return Colors(0, 0, 0);
}

int Run(Dialog& d, int width, int height) {
  Win_Class cls;
  cls.name = Class_Name;
  cls.proc = Proc;
  // Registered once per run of the window layer; a second attempt is refused harmlessly.
  (void)Win_Register_Class(cls);

  if (width <= 0) width = 300;
  if (height <= 0) height = 150;
  // The box grows to what its buttons, caption and body need: a caller's
  // size is the least it takes.
  width = Needed_Width(d, width);
  const int client_w = (width * 4 / Base_X) * Base_X / 4 + (width * 4 % Base_X != 0 ? Base_X / 4 : 0);
  int client_h = (height * 8 / Base_Y) * Base_Y / 8;
  Win_Rect frame{0, 0, client_w, client_h};
  Win_Adjust_Rect(&frame, Dialog_Style, 0);
  // The template places the dialog (10, 10) dialog units into the owner's client area.
  Win_Handle owner = Win_Get_Active_Window();
  Win_Point at{10 * Base_X / 4, 10 * Base_Y / 8};
  if (owner != nullptr) Win_Client_To_Screen(owner, &at);
  Win_Handle window = Win_Create_Window(Class_Name, d.title.c_str(), Dialog_Style, 0, at.x, at.y, frame.Width(),
                                        frame.Height(), owner, 0, &d);
  if (window == nullptr) return -1;
  // The text is written (and wrapped) at that width: the height follows
  // from its lines. A box that grew stays on the screen.
  client_h = Needed_Height(d, client_h);
  frame = Win_Rect{0, 0, client_w, client_h};
  Win_Adjust_Rect(&frame, Dialog_Style, 0);
  at.x = std::max(0, std::min(at.x, WIN_SCREEN_WIDTH - frame.Width()));
  at.y = std::max(0, std::min(at.y, WIN_SCREEN_HEIGHT - frame.Height()));
  (void)Win_Move_Window(window, at.x, at.y, frame.Width(), frame.Height(), 0);

  const bool owner_enabled = owner != nullptr && Win_Is_Enabled(owner);
  if (owner_enabled) Win_Enable_Window(owner, 0);
  g_shown.push_back(&d);
  Win_Show_Window(window, SW_SHOW);
  Win_Set_Active_Window(window);
  Win_Modal_Loop_Of(window, [&d] { return d.done; });
  g_shown.pop_back();
  if (owner_enabled) Win_Enable_Window(owner, 1);
  if (Win_Is_Window(window)) Win_Destroy_Window(window);
  if (owner != nullptr && Win_Is_Window(owner)) Win_Set_Active_Window(owner);
  return d.result;
}

Win_Handle Shown_Window() { return g_shown.empty() ? nullptr : g_shown.back()->window; }

Dialog* Shown_Dialog() { return g_shown.empty() ? nullptr : g_shown.back(); }

int Shown_Count() { return static_cast<int>(g_shown.size()); }

}  // namespace popup_internal
