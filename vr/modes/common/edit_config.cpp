/*
 * Runs a single desktop window whose class, title and tabs come from a table that can be swapped
 * at run time. Edit_Config_Open creates it, and WM_CREATE and WM_SIZE lead to Dialog_Resize, which
 * places the title box and strip and has the current page lay itself out. The window procedure
 * turns later messages into y-up widget events and hands them to the Dialog functions, which call
 * the handlers of the page at the current index, each of them optional. Widgets, fonts, handle and
 * chosen tab share one static state that outlives each window. The table has to be chosen before
 * the window is opened, because class name and tabs are read from it.
 */
#include "vr/modes/common/edit_config.h"

#include <atomic>
#include <cstdint>

#include "core/model/model_variables.h"
#include "platform/window/win_input.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugins/common/interface_metrics.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/edit_config_light.h"
#include "vr/modes/common/vr_config_texts.h"
#include "vr/modes/common/vr_mode_link.h"
#include "widgets/boxes.h"
#include "widgets/keys.h"
#include "widgets/tabs.h"

namespace {

namespace tx = vr_config_texts;

// A tab row stores a function that returns a pointer, which may be null, while the pages are
// offered as references. These two adapt them.
const Edit_Config_Page* Sculpt_VR() { return &Edit_Config_VR(); }
const Edit_Config_Page* Sculpt_Light() { return &Edit_Config_Light(); }
const Edit_Config_Tab_Row Sculpt_Tabs[] = {
    {tx::Page_VR, Sculpt_VR, tx::Tab_Colours[0]},
    {tx::Page_Light, Sculpt_Light, tx::Tab_Colours[1]},
};
// The final 2 has to match the rows of Sculpt_Tabs, since Page and Dialog_Resize index the table
// by that count.
const Edit_Config_Kind Sculpt_Kind{tx::Class, tx::Title, tx::Trace_Prefix, tx::Mode_Prefix, Sculpt_Tabs, 2};
// Only the address is held, and K reads it afresh at each call.
std::atomic<const Edit_Config_Kind*> kind{&Sculpt_Kind};

const Edit_Config_Kind& K() { return *kind.load(); }
// Capped at 8, which also keeps the shift in Page within its 32-bit mask.
int Tab_Nb() { return K().tab_nb < Edit_Config_Tab_Max ? K().tab_nb : Edit_Config_Tab_Max; }

constexpr int Wheel_Notch = 120;
constexpr std::uint32_t Title_Flags = 0x42;
// Outer width and height for interface sizes 0 to 3, in that order. Edit_Config_Size clamps before
// indexing.
constexpr int Sizes[4][2] = {{460, 398}, {550, 485}, {600, 610}, {800, 1070}};

struct Dialog_State {
  // Atomic because Edit_Config_Exists and Edit_Config_Invalidate may read it from other threads.
  // The remaining fields have no such protection and belong to the GUI thread.
  std::atomic<Win_Handle> window{nullptr};
  Boxs title;
  Tabs strip;
  interface_metrics::Metrics m;  // the fonts' names live here while the widgets use them
  std::int16_t current = 0;
  std::int16_t area_x = 0, area_y = 0, area_w = 0, area_h = 0;
  std::int32_t wheel = 0;
};

// One state for the plug-in's life, kept from one window to the next. It
// goes with the plug-in: a block of the heap would be left behind at every
// unload (its fonts are plain memory, safe to free at any time).
Dialog_State& D() {
  static Dialog_State state;
  return state;
}

const Edit_Config_Page* Page(int tab) {
  if (tab < 0 || tab >= Tab_Nb()) return nullptr;
  const Edit_Config_Tab_Row& t = K().tabs[tab];
  const Edit_Config_Page* page = t.page != nullptr ? t.page() : nullptr;
  static std::atomic<std::uint32_t> said{0};
  // One bit for each tab index, so a tab without a page is reported once although Page runs on
  // each draw and mouse move. fetch_or returns the earlier bits: for tab 1 the first call sees bit
  // 2 clear and warns, later ones see it set.
  if (page == nullptr && (said.fetch_or(1u << tab) & (1u << tab)) == 0)
    Error_Fct(hwnd, Level_Warning, tx::Tab_Missing, K().trace, t.name);
  return page;
}

Colors Tab_Colour(int tab) {
  // Red is the low byte: 0x102030 gives red 48, green 32, blue 16.
  const std::uint32_t c = K().tabs[tab].colour;
  return Colors(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

int Interface_Size() {
  const auto* size = static_cast<const std::uint8_t*>(Model_Variable_Address(var_names::INTERFACE_SIZE, true));
  // The variable is read as a single byte. When it has no address the answer is 0, which selects
  // the 460 by 398 window.
  return size != nullptr ? *size : 0;
}

int Client_Height(Win_Handle window) {
  Win_Rect r;
  return Win_Get_Client_Rect(window, &r) != 0 ? r.Height() : 0;
}

// The mouse buttons held, as the widgets' event bits.
int Held(Win_WParam wparam) {
  int bits = 0;
  if ((wparam & MK_LBUTTON) != 0) bits |= Mouse_Left;
  if ((wparam & MK_MBUTTON) != 0) bits |= Mouse_Middle;
  if ((wparam & MK_RBUTTON) != 0) bits |= Mouse_Right;
  return bits;
}

// The widgets' Select reads the cursor the kit stores (screen coordinates).
void Store_Cursor(Win_Handle window, Win_LParam lparam) {
  Z_Bracket bracket(window);
  // Has to run before the click or motion handlers, since the strip's Select is given no
  // coordinates.
  if (bracket.ok()) Z_Cursor_Set(Win_Get_X(lparam), Win_Get_Y(lparam));
}

void Layout_Current(Win_Handle window) {
  Dialog_State& s = D();
  const Edit_Config_Page* page = Page(s.current);
  if (page != nullptr && page->layout != nullptr)
    (void)page->layout(window, s.area_x, s.area_y, s.area_w, s.area_h, Tab_Colour(s.current));
}

void Font(Tools& w, const std::string& name, const std::string& weight, int scale) {
  // The widget borrows the characters, so the strings must outlive its use of them. Passing a
  // temporary would leave it with dangling pointers; the callers pass members of Dialog_State.
  w.Font_Name = name.c_str();
  w.Font_Weight = weight.c_str();
  w.Font_Size = short(scale);
}

}  // namespace

void Edit_Config_Size(int interface_size, int* width, int* height) {
  // A size past the four the interface knows takes the nearest one (it
  // made a window of no size).
  const int i = interface_size < 0 ? 0 : interface_size > 3 ? 3 : interface_size;
  *width = Sizes[i][0];
  *height = Sizes[i][1];
}

int Edit_Config_Wheel(int* rest, int delta) {
  *rest += delta;
  // Small deltas gather in *rest until they make a notch. A rest of 100 plus 50 gives 1 step and
  // leaves 30; -150 from zero gives -1 and leaves -30.
  if (*rest < Wheel_Notch && *rest > -Wheel_Notch) return 0;
  const int steps = *rest / Wheel_Notch;
  *rest %= Wheel_Notch;
  return steps;
}

void Dialog_Resize(Win_Handle window, int width, int height) {
  Dialog_State& s = D();
  // Replacing the metrics can move the strings' storage, so the font pointers of both widgets are
  // set again below before their Init.
  s.m = interface_metrics::Read();
  const interface_metrics::Metrics& m = s.m;
  // The interface leaves its title heights at 0 until a size is chosen;
  // the strip would then have no height and its tabs could not be reached.
  const int T = m.title_big > 0 ? m.title_big : interface_metrics::Metrics{}.title_big;
  const int S = m.space, B = m.button_big;
  Boxs& box = s.title;
  box.Flags = Title_Flags;
  box.X = 0;
  box.Y = 0;
  // One less than the client size, so that X + W falls on the last column: a client 460 wide gives
  // 459.
  box.W = short(width - 1);
  box.H = short(height - 1);
  box.Border = short(m.border);
  Font(box, m.title_font, m.title_weight, m.title_scale);
  (void)box.Set_Name("%s", K().title);
  box.Init(window);
  Tabs& strip = s.strip;
  strip.X = short(box.X + S);
  // The strip is T high and starts 2T below the box's top, which leaves one T above it for the
  // title.
  strip.Y = short(box.Y + box.H - 2 * T);
  strip.W = short(box.W - 2 * S);
  strip.H = short(T);
  strip.Page_H = short(box.H - S - T);
  Font(strip, m.tool_font, m.tool_weight, m.tool_scale);
  // The strip outlives the window, so its items are made only on the first layout. Later resizes
  // keep them and merely place the strip again.
  if (strip.Count == 0 && strip.Grow(Tab_Nb(), 0) != 0) {
    for (int i = 0; i < Tab_Nb(); ++i) {
      TabItems& item = *strip.Item[i];
      item.Flags = 0;
      (void)item.Set_Name("%s", K().tabs[i].name);
      item.Color = Tab_Colour(i);
    }
  }
  strip.Current = s.current;
  strip.Init(window);
  s.area_x = std::int16_t(box.X + 3 * S);
  s.area_y = std::int16_t(box.Y + 3 * S + B);
  s.area_w = std::int16_t(box.W - 6 * S);
  // The height is chosen so that the area's top, area_y + area_h, lies 2S below the strip's lower
  // edge: 3S + B at the bottom plus 2T + 2S at the top add up to what is subtracted.
  s.area_h = std::int16_t(box.H - 2 * T - 5 * S - B);
  Layout_Current(window);
}

// Drawn from back to front: title box, strip, then the page on top. A tab without a page still
// shows the frame.
int Dialog_Draw(Win_Handle window) {
  Error_Fct(hwnd, Level_Trace_3, tx::Trace_Draw, K().trace);
  Dialog_State& s = D();
  s.title.Draw();
  s.strip.Draw();
  s.strip.Page(0);
  const Edit_Config_Page* page = Page(s.current);
  if (page != nullptr && page->draw != nullptr) (void)page->draw(window);
  return 1;
}

int Dialog_Click(Win_Handle window, int event, int x, int y) {
  Error_Fct(hwnd, Level_Trace_3, tx::Trace_Click, K().trace, unsigned(event), x, y);
  // Letting go of the left button with no other held arrives as event 0 and stops here, so neither
  // strip nor page sees it.
  if (event == 0) return 0;
  Dialog_State& s = D();
  if (s.strip.Select(Mouse_Press) != 0) {
    const int i = s.strip.Read();
    // The strip has taken the click, so it counts as used and isn't passed on to the page.
    if (i < 0 || i >= Tab_Nb()) return 1;
    // Set before the calls below, because Layout_Current and Dialog_Draw find their page through
    // s.current. The page's enter runs after its layout, when its widgets have been placed.
    s.current = std::int16_t(i);
    s.strip.Current = s.current;
    s.strip.Adjust();
    s.strip.Page(0);
    // The page left keeps its widgets; it is laid out again when chosen.
    Layout_Current(window);
    const Edit_Config_Page* page = Page(i);
    if (page != nullptr && page->enter != nullptr) (void)page->enter();
    (void)Dialog_Draw(window);
    return 1;
  }
  const Edit_Config_Page* page = Page(s.current);
  return page != nullptr && page->click != nullptr ? page->click(window, event, x, y) : 0;
}

int Dialog_Key(Win_Handle window, int key, int x, int y) {
  Error_Fct(hwnd, Level_Trace_3, tx::Trace_Key, K().trace, unsigned(key), x, y);
  const Edit_Config_Page* page = Page(D().current);
  return page != nullptr && page->key != nullptr ? page->key(window, key, x, y) : 0;
}

int Dialog_Motion(Win_Handle window, int event, int x, int y) {
  Error_Fct(hwnd, Level_Trace_3, tx::Trace_Motion, K().trace, unsigned(event), x, y);
  const Edit_Config_Page* page = Page(D().current);
  if (page != nullptr && page->motion != nullptr) (void)page->motion(window, event, x, y);
  // Answers 0 whatever the page returned, so a caller can't tell from it whether the motion was
  // used.
  return 0;
}

int Dialog_Scroll(Win_Handle window, int steps, int x, int y) {
  Error_Fct(hwnd, Level_Trace_3, tx::Trace_Scroll, K().trace, steps);
  const Edit_Config_Page* page = Page(D().current);
  if (page != nullptr && page->scroll != nullptr) (void)page->scroll(window, steps, x, y);
  return 0;
}

namespace {

// The stored cursor in the window's client, y up (keys and the wheel carry
// no position of their own).
void Stored_Cursor(Win_Handle window, int* x, int* y) {
  *x = 0;
  *y = 0;
  (void)Z_Cursor_Logical(window, x, y);
}

}  // namespace

Win_Result Dialog_WndProc(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  Dialog_State& s = D();
  switch (message) {
    case WM_CREATE: {
      // Stored first, because this message arrives while the creating call is still running. A
      // page that asks for Edit_Config_Window during its layout gets the handle already.
      s.window.store(window);
      Win_Rect r;
      (void)Win_Get_Client_Rect(window, &r);
      Dialog_Resize(window, r.Width(), r.Height());
      (void)Win_Enable_Window(window, 1);
      (void)Win_Show_Window(window, SW_SHOW);
      return 0;
    }
    case WM_SIZE:
      // For WM_SIZE the two halves of lparam hold the client's width and height, so the helpers
      // for x and y fit.
      Dialog_Resize(window, Win_Get_X(lparam), Win_Get_Y(lparam));
      return 0;
    case WM_PAINT:
      (void)Win_Begin_Paint(window);
      (void)Dialog_Draw(window);
      (void)Win_End_Paint(window);
      return 0;
    case WM_CLOSE:
      (void)Win_Destroy_Window(window);
      return 0;
    case WM_DESTROY:
      // The pages' widgets go with the window (their fonts are its), so a
      // plug-in unloaded later leaves none of them behind.
      for (int t = 0; t < K().tab_nb; ++t)
        if (const Edit_Config_Page* page = Page(t); page != nullptr && page->release != nullptr) page->release();
      s.title.Window = nullptr;
      s.window.store(nullptr);
      // A partial notch is not carried into the next window.
      s.wheel = 0;
      // The panel's "Config" button goes out.
      vr_link::Changed();
      return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN: {
      const int key = Parse_Keyboard(window, message, wparam, lparam);
      if (key == 0) return 0;
      int x = 0, y = 0;
      Stored_Cursor(window, &x, &y);
      (void)Dialog_Key(window, key, x, y);
      // The key handler may have closed the window, so it is checked before the surface is
      // flushed.
      if (Win_Is_Window(window) != 0) (void)Win_Flush_Surface(window);
      return 0;
    }
    case WM_KILLFOCUS:
      return 0;
    case WM_MOUSEMOVE: {
      Store_Cursor(window, lparam);
      // Mouse_Drag is added only while a button is held; plain movement arrives as event 0. The y
      // passed on counts from the bottom: in a client 400 high, row 0 becomes 399 and row 399
      // becomes 0.
      const int held = Held(wparam);
      (void)Dialog_Motion(window, held | (held != 0 ? Mouse_Drag : 0), Win_Get_X(lparam),
                          Client_Height(window) - 1 - Win_Get_Y(lparam));
      (void)Win_Flush_Surface(window);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      Store_Cursor(window, lparam);
      // On release wparam no longer contains the left button, so the event holds just the other
      // buttons still down, without Mouse_Press.
      const int event = (message == WM_LBUTTONDOWN ? Mouse_Press : 0) | Held(wparam);
      (void)Dialog_Click(window, event, Win_Get_X(lparam), Client_Height(window) - 1 - Win_Get_Y(lparam));
      if (Win_Is_Window(window) != 0) (void)Win_Flush_Surface(window);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      const int steps = Edit_Config_Wheel(&s.wheel, Win_Wheel_Delta(wparam));
      // No whole notch yet: the delta stays in s.wheel and the page isn't called.
      if (steps == 0) return 0;
      int x = 0, y = 0;
      Stored_Cursor(window, &x, &y);
      (void)Dialog_Scroll(window, steps, x, y);
      (void)Win_Flush_Surface(window);
      return 0;
    }
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}

void Edit_Config_Register() {
  Win_Class cls;
  cls.name = K().class_name;
  cls.proc = Dialog_WndProc;
  cls.style = CS_HREDRAW | CS_VREDRAW;
  cls.background = 0;  // the black stock brush
  // A class registered already (by this mode or the other headset mode)
  // stays as it is.
  (void)Win_Register_Class(cls);
}

int Edit_Config_Open() {
  Dialog_State& s = D();
  const Win_Handle open = s.window.load();
  // The handle alone is not enough; the window behind it must still exist. Otherwise the handle is
  // cleared and a new window is made.
  if (open != nullptr && Win_Is_Window(open) != 0) {
    (void)Win_Enable_Window(open, 1);
    (void)Win_Show_Window(open, SW_SHOW);
    (void)Win_Raise_Window(open);
    return 1;
  }
  s.window.store(nullptr);
  // Registration has to come before creation, which looks the class up by the same K().class_name.
  Edit_Config_Register();
  int w = 0, h = 0;
  Edit_Config_Size(Interface_Size(), &w, &h);
  Error_Fct(hwnd, Level_Trace, tx::Trace_Size, K().mode_trace, w, h);
  const Win_Handle made = Win_Create_Window(K().class_name, tx::Caption, WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                            WS_EX_ACCEPTFILES | WS_EX_TOPMOST, CW_USEDEFAULT, CW_USEDEFAULT, w, h,
                                            nullptr, 0, nullptr);
  Error_Fct(hwnd, Level_Trace, tx::Trace_Create, K().mode_trace);
  if (made == nullptr) {
    Error_Fct(hwnd, Level_Trace, tx::Trace_File_Line, tx::Unit_Ctrl, __LINE__);
    Error_Fct(hwnd, Level_Warning, "%s", tx::No_Window);
    return 0;
  }
  s.window.store(made);
  (void)Win_Enable_Window(made, 1);
  Error_Fct(hwnd, Level_Trace, tx::Trace_Enable, K().mode_trace);
  return 1;
}

int Edit_Config_Close() {
  const Win_Handle w = D().window.load();
  // Destroying runs the WM_DESTROY branch, which releases the pages and clears the handle. The
  // store that follows covers a handle whose window was already gone.
  if (w != nullptr && Win_Is_Window(w) != 0) (void)Win_Destroy_Window(w);
  D().window.store(nullptr);
  return 1;
}

bool Edit_Config_Exists() {
  const Win_Handle w = D().window.load();
  return w != nullptr && Win_Is_Window(w) != 0;
}

void Edit_Config_Invalidate() {
  const Win_Handle w = D().window.load();
  if (w != nullptr) (void)Win_Invalidate(w);
}

Win_Handle Edit_Config_Window() { return D().window.load(); }
int Edit_Config_Tab() { return D().current; }
const Tabs& Edit_Config_Strip() { return D().strip; }

const Edit_Config_Kind& Edit_Config_Sculpt() { return Sculpt_Kind; }
// Changes only the pointer. A window already open keeps its class, and the strip keeps the items
// it has.
void Edit_Config_Use(const Edit_Config_Kind& k) { kind.store(&k); }
const Edit_Config_Kind& Edit_Config_Current() { return K(); }
