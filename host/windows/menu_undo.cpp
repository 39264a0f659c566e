// The Undo/Redo drop-down: two buttons and the history of the core's undo
// ring, with an arrow from each active button to the entry it acts on.
#include <cstdio>

#include "core/model/undo_ring.h"
#include "host/windows/menu_common.h"
#include "host/windows/menu_file.h"
#include "host/windows/window_set.h"
#include "host/windows/windows_texts.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_history_names.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/cursors.h"
#include "widgets/texts.h"

namespace {

constexpr std::uint32_t Button_Inactive = 0x23;
Boxs Frame;
Buttons Undo_Button, Redo_Button;
Texts History;
bool Built = false;
Win_Handle Last_Window = nullptr;
int Last_W = 0, Last_H = 0;
int Place_W = 0;

// Uses 16 until the history widget has a line height, so the drop-down can be sized before its
// first build.
int Line_Height() { return History.Line_H > 0 ? History.Line_H : 16; }

int Undo_Nb() { return static_cast<int>(Main_Var_Integer(var_names::UNDO_NB, 0)); }

void Fonts(Tools& w, const Menu_Sizes& s) {
  w.Border = static_cast<short>(s.border);
  w.Font_Name = s.tool_font;
  w.Font_Weight = s.tool_weight;
  w.Font_Size = static_cast<short>(s.tool_scale);
}

// One arrow: from (x_from, y_from) sideways to the margin x_margin, up to
// y_to, then towards the list edge x_to, ending in a stepped head. `dir` is
// +1 when the arrow points right.
void Arrow(int x_from, int y_from, int x_margin, int y_to, int x_to, int dir) {
  // The black pass is five lines wide and the yellow one, drawn over it, three, which leaves a
  // black outline one pixel wide.
  for (int pass = 0; pass < 2; ++pass) {
    Current_Color = pass == 0 ? Tools_Color_Black : Tools_Color_Light_Yellow;
    const int lo = pass == 0 ? -2 : -1, hi = pass == 0 ? 2 : 1;
    for (int d = lo; d <= hi; ++d) {
      (void)Z_Line(x_from, y_from + d, x_margin + d * dir * -1, y_from + d);
      (void)Z_Line(x_margin + d, y_from + (pass == 0 ? -2 : -1), x_margin + d, y_to + d);
      (void)Z_Line(x_margin - d * dir, y_to + d, x_to - 4 * dir, y_to + d);
    }
    // The head narrows towards the list edge: with x_to 20 and dir 1 the yellow columns stand at x
    // 16, 17, 18 and 19 with half 4, 3, 2 and 1. The black ones are one longer at each end.
    for (int step = 0; step < 4; ++step) {
      const int x = x_to - (4 - step) * dir;
      const int half = 4 - step + (pass == 0 ? 1 : 0);
      (void)Z_Line(x, y_to - half, x, y_to + half + 1);
    }
  }
}

}  // namespace

// A NULL window or zero size keeps the last one given, and 0 is answered while there is none.
// Drawing, hover and clicks do nothing until this has succeeded once.
int Main_Menu_Undo_Build(Win_Handle window, int width, int height) {
  if (window != nullptr) Last_Window = window;
  if (width > 0 && height > 0) {
    Last_W = width;
    Last_H = height;
  }
  if (Last_Window == nullptr || Last_H <= 0) return 0;
  const Menu_Sizes s = Main_Menu_Sizes();
  Frame.Flags = 0x42;
  Frame.X = 1;
  Frame.Y = 1;
  Frame.W = static_cast<short>(Last_W - 3);
  Frame.H = static_cast<short>(Last_H - 2);
  Frame.Border = static_cast<short>(s.border);
  Frame.Color = Colors(170, 130, 170);
  // Takes off a margin of 18 on each side, where the arrows run. With Frame.W 236, r is 100, so
  // Undo starts at x 19 and Redo at x 120.
  const int r = (Frame.W - 36) / 2;
  Buttons* buttons[2] = {&Undo_Button, &Redo_Button};
  const char* names[2] = {"Undo", "Redo"};
  for (int i = 0; i < 2; ++i) {
    Buttons& b = *buttons[i];
    b.Name = names[i];
    b.X = static_cast<short>(Frame.X + 18 + i * (r + 1));
    b.Y = static_cast<short>(Frame.Y + 2 * s.space);
    b.W = static_cast<short>(r);
    b.H = static_cast<short>(s.small);
    b.Flags = Button_Inactive;
    Fonts(b, s);
  }
  History.X = static_cast<short>(Frame.X + 18);
  History.Y = static_cast<short>(Undo_Button.Y + Undo_Button.H + s.space);
  History.W = static_cast<short>(Frame.W - 36);
  // When built at Main_Menu_Undo_Height() + 2, this comes to one line per undo entry plus 2 *
  // s.space.
  History.H = static_cast<short>(Frame.H - 5 * s.space - Undo_Button.H);
  History.Color = Colors(170, 170, 170);
  Fonts(History, s);
  Frame.Init(Last_Window);
  Undo_Button.Init(Last_Window);
  Redo_Button.Init(Last_Window);
  History.Init(Last_Window);
  Built = true;
  return 1;
}

int Main_Menu_Undo_Height() {
  const Menu_Sizes s = Main_Menu_Sizes();
  return Line_Height() * Undo_Nb() + 7 * s.space + s.small;
}

void Main_Menu_Undo_Place(Win_Handle window, int bar_width, int height) {
  if (bar_width > 0 && height > 0) Place_W = bar_width;
  if (window == nullptr) window = Main_Windows.submenu[1];
  Main_Menu_Move_Dropdown(window, 1, Place_W, Main_Menu_Undo_Height() + 2);
}

// u switches the Undo button and is also a position in the history. With u 3 and lines of 16, the
// undo arrow ends 3 * 16 - 8 = 40 below History.Y and the redo arrow 56; entry 2 is written in
// bold black and entry 3 in bold blue. The arrows follow the frame, which would otherwise cover
// them.
void Main_Menu_Undo_Draw() {
  if (!Built) return;
  Frame.Draw();
  const int u = Undo_Undo_Enable(), r = Undo_Redo_Enable();
  Undo_Button.Flags = u == 0 ? Button_Inactive : 0;
  Redo_Button.Flags = r == 0 ? Button_Inactive : 0;
  if (u > 0 || r > 0) {
    Z_Bracket bracket(Last_Window);
    if (bracket.ok()) {
      const int lh = Line_Height();
      if (u > 0) {
        const int y = History.Y + u * lh - lh / 2;
        Arrow(Undo_Button.X, Undo_Button.Y + Undo_Button.H / 2, Frame.X + 8, y, History.X, 1);
      }
      if (r > 0) {
        const int y = History.Y + (u + 1) * lh - lh / 2;
        const int right = Frame.X + Frame.W;
        Arrow(Redo_Button.X + Redo_Button.W, Redo_Button.Y + Redo_Button.H / 2, right - 8, y, History.X + History.W,
              -1);
      }
    }
  }
  Undo_Button.Draw();
  Redo_Button.Draw();
  // The list is rewritten at every draw, so the old lines have to go first or they would pile up.
  History.Cleanup();
  for (int i = Undo_Nb() - 1; i >= 0; --i) {
    const char* style = u == i + 1 ? STYLE_BOLD STYLE_BLACK : u == i ? STYLE_BOLD STYLE_BLUE : STYLE_NORMAL STYLE_BLUE;
    const char* text = Undo_String_Command(i);
    History.Write("%s%s", style, text ? text : "");
  }
  History.Draw();
}

void Main_Menu_Undo_Hover() {
  if (!Built) return;
  (void)Undo_Button.Select(0);
  (void)Redo_Button.Select(0);
}

// The button stays pressed and the wait cursor stays on while the command and its dispatch run. A
// result of 1 dispatches the labels, 2 the grey data, and any other value nothing. The redraw
// comes last because the command may have moved the position in the history. Answers 1 even when
// neither button was hit.
int Main_Menu_Undo_Click() {
  if (!Built) return 0;
  int (*const commands[2])() = {Undo_Undo_Command, Undo_Redo_Command};
  Buttons* buttons[2] = {&Undo_Button, &Redo_Button};
  for (int i = 0; i < 2; ++i) {
    Buttons& b = *buttons[i];
    if (!b.Select(2)) continue;
    b.Value = 1;
    b.Adjust();
    Set_Curs_Wait(Last_Window);
    const int c = commands[i]();
    const Undo_Gpu_Dispatch_Fct dispatch = Undo_Gpu_Dispatch_Get();
    if (dispatch != nullptr && (c == 1 || c == 2)) (void)dispatch(c == 1 ? DISPATCH_UNDO_LABELS : DISPATCH_UNDO_GREY);
    Reset_Curs_Wait(Last_Window);
    b.Value = 0;
    Main_Menu_Undo_Draw();
  }
  return 1;
}

void Sub_Menu_Undo_Help() { Error_Fct(hwnd, Level_Trace, windows_texts::In_Sub_Menu_Undo_Help); }

// The widgets are static, so only the history lines and the remembered window and sizes are
// dropped; a new build is needed afterwards.
void Main_Menu_Undo_Free() {
  Built = false;
  Last_Window = nullptr;
  Last_W = Last_H = Place_W = 0;
  History.Cleanup();
}

Buttons* Main_Menu_Undo_Button(int which) {
  if (!Built) return nullptr;
  return which == 0 ? &Undo_Button : which == 1 ? &Redo_Button : nullptr;
}
