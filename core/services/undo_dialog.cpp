// The "Undo Overflow" dialog: the warning text, a selector of the largest
// recording size, the "Always continue" tick and the Abort / Continue
// buttons. It runs on the GUI thread; a recording worker's question is
// carried there and waits for the answer.
#include "core/services/undo_dialog.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/model/model_variables.h"
#include "core/model/undo_pixel.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_history_names.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/check_lists.h"
#include "widgets/modal_dialog.h"
#include "widgets/selects.h"
#include "widgets/texts.h"

namespace {

constexpr const char* Class_Name = "Vorlan_Undo_Overflow";
constexpr int Width = 480;
constexpr int Height = 360;
constexpr int Megabyte = 1048576;
// Sizes stays in ascending order, because Layout keeps the last entry that does not exceed the
// current limit. Size_Names runs parallel to it, and Press uses the selector's index directly in
// Sizes, so a new size goes into both arrays at the same place and into Size_Nb.
constexpr int Sizes[] = {1, 2, 5, 10, 50, 100};
constexpr int Size_Nb = 6;
const char* const Size_Names[] = {"1", "2", "5", "10", "50", "100"};
const char* const Always_List[] = {"Always continue, do not ask again", nullptr};

Model_Variable g_undo_size(var_names::UNDO_SIZE);

// The limit in bytes. It is loaded atomically because Press may store a new one on the GUI thread
// while other code reads it; without a bound variable the answer is 10 megabytes.
int Undo_Size() {
  auto* size = g_undo_size.As<int>();
  return size != nullptr ? std::atomic_ref<int>(*size).load() : 10485760;
}

struct Dialog {
  Boxs background;
  Texts warning;
  Selects size;
  CheckLists always;
  Buttons abort_button;
  Buttons continue_button;
  Win_Handle window = nullptr;
  // Starts as Abort, so a dialog that goes away without a click on Continue never counts as
  // consent to lose the undo.
  int result = 1;
  bool done = false;
  bool laid_out = false;
};

void Bold(Tools& t) {
  t.Font_Name = "Arial";
  t.Font_Weight = "bold";
  t.Font_Size = 11;
}

// Places and initialises the controls from the client size. The laid_out flag guards the one-time
// contents, so a second call would move the controls without resetting the chosen size or
// appending the warning text again.
void Layout(Dialog& d, int w, int h) {
  d.background.X = 0;
  d.background.Y = 0;
  d.background.W = static_cast<short>(w - 1);
  d.background.H = static_cast<short>(h - 1);
  d.background.Border = 1;
  d.background.Flags = Tools_Flat | Tools_Disabled;
  d.background.Color = Colors(Tools_Rgb(255, 255, 0));
  d.background.Init(d.window);

  // The 15 pixels are two margins of 6 and a gap of 3. With w = 480 each button is 232 wide; they
  // start at 6 and 241, and the second ends at 473.
  const short half = static_cast<short>((w - 15) / 2);
  Buttons* buttons[2] = {&d.abort_button, &d.continue_button};
  const char* names[2] = {"Abort", "Continue"};
  for (int i = 0; i < 2; ++i) {
    Buttons& b = *buttons[i];
    b.X = static_cast<short>(6 + i * (half + 3));
    b.Y = 6;
    b.W = half;
    b.H = 26;
    b.Name = names[i];
    b.Border = 1;
    Bold(b);
    b.Init(d.window);
  }

  d.always.X = 6;
  d.always.Y = 40;
  d.always.W = static_cast<short>(w - 12);
  d.always.H = 24;
  d.always.List = Always_List;
  d.always.Flags = CheckLists_One_Column | CheckLists_No_Caption_Line;
  Bold(d.always);
  d.always.Init(d.window);

  if (!d.laid_out && d.size.Grow(Size_Nb) == 1) {
    for (int i = 0; i < Size_Nb; ++i) d.size.Item[i]->Name = Size_Names[i];
    d.size.Current = 0;
    // Preselects the largest listed size within the limit: 10485760 / 1048576 = 10 gives index 3,
    // and a limit of 7 megabytes gives index 2, the entry "5". Below one megabyte the first entry
    // stays.
    for (int i = 0; i < Size_Nb; ++i) {
      if (Sizes[i] <= Undo_Size() / Megabyte) d.size.Current = static_cast<short>(i);
    }
  }
  d.size.X = 6;
  d.size.Y = 72;
  d.size.W = static_cast<short>(w - 12);
  d.size.H = 26;
  d.size.Name = "  Maximum Undo operation size (in Mbytes):       ";
  d.size.Flags = Selects_Caption_Left;
  Bold(d.size);
  d.size.Init(d.window);

  d.warning.X = 6;
  d.warning.Y = 106;
  d.warning.W = static_cast<short>(w - 12);
  // The text takes what is left below y = 106 less a margin of 6: for h = 360 it is 248 high and
  // ends at 354.
  d.warning.H = static_cast<short>(h - 112);
  d.warning.Name = "WARNING";
  d.warning.Border = 1;
  Bold(d.warning);
  d.warning.Init(d.window);
  if (!d.laid_out) {
    d.warning.Write("%s", STYLE_BLACK STYLE_BOLD " The \"Undo\" of this operation would be too big!");
    d.warning.Write(STYLE_BLACK " (The maximum \"Undo operation size\" is " STYLE_BLUE "%d" STYLE_BLACK " Mb)", Undo_Size() / Megabyte);
    d.warning.Write("%s", "");
    d.warning.Write("%s", STYLE_BLACK " You can:");
    d.warning.Write("%s", STYLE_BLACK "\t- Abort the operation");
    d.warning.Write("%s", STYLE_BLACK "\t- Continue the operation without undo");
    d.warning.Write("%s", STYLE_BLACK "\t  (this will also empty the current undo buffers)");
    d.warning.Write("%s", STYLE_BLACK "\t- Increase the \"Undo operation size\" and Continue");
  }
  d.laid_out = true;
}

void Paint(Dialog& d) {
  Win_Begin_Paint(d.window);
  d.background.Draw();
  d.warning.Draw();
  d.size.Draw();
  d.always.Draw();
  d.abort_button.Draw();
  d.continue_button.Draw();
  Win_End_Paint(d.window);
}

// The first answer wins. WM_DESTROY calls this again after a button has already answered, and the
// early return keeps that later Abort from replacing a Continue. Setting done is what ends the
// modal loop in Run.
void End(Dialog& d, int result) {
  if (d.done) return;
  d.result = result;
  d.done = true;
  // Bit 0 is the only line of Always_List. The tick is taken over here and not when it is clicked,
  // so it can still be cleared while the dialog is open.
  if ((d.always.Value & 1u) != 0) Undo_Overflow_Always_Set(1);
}

int Button_Bits(Win_WParam wparam) {
  int bits = 0;
  if ((wparam & MK_LBUTTON) != 0) bits |= Mouse_Left;
  if ((wparam & MK_RBUTTON) != 0) bits |= Mouse_Right;
  return bits;
}

// Offers a press to the controls in turn; the first whose Select accepts it ends the search. Only
// the two buttons finish the dialog, the selector and the tick leave it open.
void Press(Dialog& d, int event) {
  if (d.abort_button.Select(event)) {
    End(d, 1);
  } else if (d.continue_button.Select(event)) {
    End(d, 0);
  } else if (d.size.Select(event)) {
    d.size.Adjust();
    const int chosen = d.size.Read();
    auto* size = g_undo_size.As<int>();
    // The index is checked before it reaches Sizes. The new limit is stored at once, not on
    // Continue, so it also stands after an Abort; the largest, 100 * 1048576 = 104857600, fits an
    // int.
    if (chosen >= 0 && chosen < Size_Nb && size != nullptr) {
      std::atomic_ref<int>(*size).store(Sizes[chosen] * Megabyte);
    }
  } else if (d.always.Select(event)) {
    const std::int64_t value = d.always.Read();
    if (value != -1) {
      d.always.Value = static_cast<std::uint64_t>(value);
      d.always.Adjust();
    }
  }
}

Win_Result Proc(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  if (message == WM_CREATE) {
    int w = 0, h = 0;
    // Binds the Dialog that Run passed in to the window, so that later messages find it. Layout
    // needs d->window, which is therefore set first.
    auto* d = static_cast<Dialog*>(Modal_Dialog_Bind(window, lparam, &w, &h));
    d->window = window;
    Layout(*d, w, h);
    return 0;
  }
  auto* d = static_cast<Dialog*>(Modal_Dialog_State(window));
  // Messages that arrive before WM_CREATE has bound the state, or after WM_DESTROY has unbound it,
  // have no Dialog to work on.
  if (d == nullptr) return Win_Default_Proc(window, message, wparam, lparam);
  switch (message) {
    case WM_PAINT:
      Paint(*d);
      return 0;
    case WM_CLOSE:
      // Closing counts as Abort. The message is not passed on, since the default handling would
      // destroy the window here instead of leaving that to the modal loop.
      End(*d, 1);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
      {
        Z_Bracket bracket(d->window);
        if (bracket.ok()) Z_Cursor_Set(Win_Get_X(lparam), Win_Get_Y(lparam));
      }
      const int event = message == WM_LBUTTONDOWN ? (Mouse_Press | Button_Bits(wparam)) : Button_Bits(wparam);
      if (message == WM_LBUTTONDOWN) {
        Press(*d, event);
      } else {
        // A move goes to all four controls and the results are dropped, so moving the mouse, even
        // with a button held, can neither answer the question nor change the limit.
        d->abort_button.Select(event);
        d->continue_button.Select(event);
        d->size.Select(event);
        d->always.Select(event);
      }
      return 0;
    }
    case WM_DESTROY:
      Modal_Dialog_Unbind(window);
      End(*d, 1);
      return 0;
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}

// [gui thread] Shows the dialog modally: 1 Abort, 0 Continue.
int Run() {
  Dialog d;
  Modal_Dialog_Setup setup;
  setup.class_name = Class_Name;
  setup.proc = Proc;
  setup.title = "Undo Overflow";
  setup.client_w = Width;
  setup.client_h = Height;
  // The Dialog lives on this stack frame and must outlast the window, whose procedure holds a
  // pointer to it. If the modal run reports failure, the answer is Abort whatever d.result holds.
  return Modal_Dialog_Run(setup, &d, [&d] { return d.done; }) ? d.result : 1;
}

}  // namespace

int Undo_Overflow_Dialog() {
  if (Undo_Overflow_Always() != 0) return 0;
  int answer = 1;
  // Capturing answer by reference works because the call returns only after Run has finished.
  if (Win_Call_On_Gui([&answer] { answer = Run(); }) == 0) return 1;
  return answer;
}
