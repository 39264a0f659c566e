/*
 * Runs the configuration window: a top-level window with a tab strip and three buttons, one child
 * window per tab and, inside it, one child window per plug-in page. Config_Open groups the
 * plug-ins first and then creates the windows from the outside in; one procedure serves them all
 * and finds out by handle which entry a message concerns. Sizes travel down the same way, from the
 * main window to the tabs and from each tab to its pages, while mouse, wheel and key input is
 * passed to the pages' entry points. Everything shares one static state, which is emptied when the
 * main window is destroyed.
 */
#include "panels/settings/config_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/model_variables.h"
#include "core/model/module_tables.h"
#include "core/services/progress_strip.h"
#include "core/services/script_checks.h"
#include "panels/settings/config_pages.h"
#include "panels/settings/settings_texts.h"
#include "platform/window/win_input.h"
#include "platform/window/win_keys.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/plugin_contract.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/syst_message.h"
#include "widgets/buttons.h"
#include "widgets/keys.h"
#include "widgets/tabs.h"

namespace {

constexpr std::uintptr_t Release_Timer = 1;
constexpr int Wheel_Step = 120;
constexpr Win_Result Refuse_Creation = -1;

// Which window of the configuration a handle is.
struct Where {
  enum Kind { None, Main, Tab, Page } kind = None;
  // Indices into the tabs and their pages, -1 where the kind has none: the main window is {-1, -1}
  // and a tab window {t, -1}.
  int tab = -1, page = -1;
};

// The one state behind all functions here. Forget_Window resets what belongs to an open window;
// the metrics are set again by Build, and `registered` lasts until Config_Exit.
struct Config_State {
  bool registered = false;
  Config_Metrics m{};
  std::vector<Config_Tab> tabs;
  int page_area = 0;
  Win_Handle main = nullptr;
  Tabs strip;
  Buttons apply, apply_save, cancel;
  Where creating;   // the window being created stands for this entry
  Where cursor;     // the page that last had the cursor
  int wheel = 0;    // wheel amount not yet handed on
  // Button shown pressed until the release timer fires; while it is set, Main_Click ignores
  // further clicks.
  Buttons* pressed = nullptr;
  // Set after a successful save, so that Release_Pressed closes the window once the button has
  // been seen going down and up.
  bool close_after_release = false;
};

Config_State& State() {
  static Config_State state;
  return state;
}

void Trace(const char* format, int a = 0, int b = 0) { Error_Fct(hwnd, Level_Trace, format, a, b); }

// Keeps the low bits of the handle, enough for a trace but not to get the handle back.
unsigned Handle_Word(Win_Handle w) { return unsigned(reinterpret_cast<std::uintptr_t>(w)); }

Where Locate(Win_Handle window) {
  Config_State& s = State();
  // Entries not created yet hold a null window, so a null handle would otherwise match the first
  // of them.
  if (window == nullptr) return {};
  if (window == s.main) return {Where::Main, -1, -1};
  for (int t = 0; t < int(s.tabs.size()); ++t) {
    const Config_Tab& tab = s.tabs[std::size_t(t)];
    if (tab.window == window) return {Where::Tab, t, -1};
    for (int p = 0; p < int(tab.pages.size()); ++p)
      if (tab.pages[std::size_t(p)].window == window) return {Where::Page, t, p};
  }
  return {};
}

// Null for anything but an existing page, so callers can pass the place of a main or tab window,
// or an empty cursor, untested. The pointer goes into the tabs and lasts until Forget_Window
// clears them.
Config_Page* Page_At(const Where& w) {
  Config_State& s = State();
  if (w.kind != Where::Page || w.tab < 0 || w.tab >= int(s.tabs.size())) return nullptr;
  auto& pages = s.tabs[std::size_t(w.tab)].pages;
  return w.page >= 0 && w.page < int(pages.size()) ? &pages[std::size_t(w.page)] : nullptr;
}

int Current_Tab() {
  const Config_State& s = State();
  return s.strip.Current_Valid() != 0 ? s.strip.Current : -1;
}

int Interface_Size() {
  // An unknown variable gives 0, for which Config_Metrics_For returns the normal sizes.
  const auto* size = static_cast<const std::uint8_t*>(Model_Variable_Address(var_names::INTERFACE_SIZE, true));
  return size != nullptr ? *size : 0;
}

int Help_Key() {
  // 0 stands for no help key, which is why Key tests for it before comparing.
  auto** name = static_cast<char**>(Model_Variable_Address(var_names::INTERFACE_HELP_KEY, true));
  return name != nullptr && *name != nullptr && (*name)[0] != '\0' ? Fct_Key_From_Name(*name) : 0;
}

// Client height of a window, for positions counted from the bottom.
int Client_Height(Win_Handle window) {
  Win_Rect r;
  return Win_Get_Client_Rect(window, &r) != 0 ? r.Height() : 0;
}

// The kit's cursor for the widgets of the top-level window.
void Store_Cursor(Win_Handle window, Win_LParam lparam) {
  Z_Bracket bracket(window);
  if (bracket.ok()) Z_Cursor_Set(Win_Get_X(lparam), Win_Get_Y(lparam));
}

int Held(Win_WParam wparam) {
  int flags = 0;
  if ((wparam & MK_LBUTTON) != 0) flags |= Mouse_Flag_Left;
  if ((wparam & MK_MBUTTON) != 0) flags |= Mouse_Flag_Middle;
  if ((wparam & MK_RBUTTON) != 0) flags |= Mouse_Flag_Right;
  return flags;
}

void Font(Tools& t, int size) {
  t.Font_Name = CONFIG_FONT;
  t.Font_Weight = CONFIG_FONT_WEIGHT;
  t.Font_Size = short(size);
}

void Warn_No_Window(int line) {
  // The line is the caller's, so the trace tells which of the window creations failed.
  Error_Fct(hwnd, Level_Trace, CONFIG_TRACE_FILE_LINE, CONFIG_SOURCE, line);
  Error_Fct(hwnd, Level_Warning, STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK " %s", CONFIG_NO_WINDOW);
}

Win_Result Proc(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam);

// Both window classes; a name already registered (the only refusal with a
// name and a procedure given) stays as it is.
void Register_Classes() {
  Win_Class main;
  main.name = CONFIG_CLASS;
  main.proc = Proc;
  main.background = 0xAAAAAA;  // grey (170, 170, 170)
  Win_Class child;
  child.name = CONFIG_CLASS_CHILD;
  child.proc = Proc;
  (void)Win_Register_Class(main);
  (void)Win_Register_Class(child);
}

// ---- Building --------------------------------------------------------------

void Build_Strip(Win_Handle window) {
  // Runs inside the creation of the main window, so the tabs must already be grouped. Selecting
  // entry 0 matches the Show_Tab(0) that ends Build.
  Config_State& s = State();
  const int n = int(s.tabs.size());
  if (s.strip.Grow(n, 0) == 0) return;
  for (int t = 0; t < n; ++t) {
    TabItems& item = *s.strip.Item[t];
    (void)item.Set_Name("%s", s.tabs[std::size_t(t)].name.c_str());
    const std::uint32_t c = Config_Tab_Colour(t);
    // Takes 0x00BBGGRR apart from the low byte up: red, green, blue.
    item.Color = Colors(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    Font(item, s.m.font - 2);
  }
  Font(s.strip, s.m.font - 2);
  s.strip.Current = 0;
  s.strip.Window = window;
}

// The tab's pages below each other from the top of its window; `register_with`
// asks their heights with the tab colour (at creation) or without.
struct Page_Slot {
  int top, height;
};
std::vector<Page_Slot> Stack_Pages(int t, int tab_height, bool with_colour) {
  Config_State& s = State();
  std::vector<Page_Slot> slots;
  int top = 0;
  for (Config_Page& page : s.tabs[std::size_t(t)].pages) {
    // Each page gets a fresh copy, so a page that writes through the pointer does not change the
    // colour the next one sees.
    int colour = int(Config_Tab_Colour(t));
    int h = page.functions->Ctrl_Register(with_colour ? &colour : nullptr);
    // Each window is one pixel higher than its page asked for, and the step below takes that pixel
    // back. Heights 100 and 50 with a space of 6 give slots at 0 (101 high) and 106 (51 high),
    // ending at 157, the same total as Config_Tab_Height.
    h = h >= CONFIG_FILL_HEIGHT ? tab_height - 1 : h + 1;
    slots.push_back(Page_Slot{top, h});
    top += h + s.m.space - 1;
  }
  return slots;
}

// Creates the pages in order and stops at the first failure, so the pages without a window are at
// the end of the list. Move_Pages and Page_Motion rely on this when they leave their loops at the
// first null window.
bool Build_Tab(int t) {
  Config_State& s = State();
  Config_Tab& tab = s.tabs[std::size_t(t)];
  Trace(CONFIG_TRACE_TAB_IN, t);
  Trace(CONFIG_TRACE_TAB_PAGES, t, int(tab.pages.size()));
  const std::vector<Page_Slot> slots = Stack_Pages(t, s.page_area, true);
  for (int p = 0; p < int(tab.pages.size()); ++p) {
    Trace(CONFIG_TRACE_TAB_PAGE, t, p);
    // WM_CREATE arrives while Win_Create_Window is still running, and On_Create reads here which
    // page the new handle belongs to.
    s.creating = Where{Where::Page, t, p};
    const Win_Handle page =
        Win_Create_Window(CONFIG_CLASS_CHILD, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                          slots[std::size_t(p)].top, s.m.page_w, slots[std::size_t(p)].height, tab.window, 0, nullptr);
    s.creating = {};
    if (page == nullptr) {
      Warn_No_Window(__LINE__);
      return false;
    }
  }
  Trace(CONFIG_TRACE_TAB_OUT, t);
  return true;
}

void Show_Tab(int current) {
  Config_State& s = State();
  for (int t = 0; t < int(s.tabs.size()); ++t) {
    Config_Tab& tab = s.tabs[std::size_t(t)];
    if (tab.window == nullptr) continue;
    // The tabs not shown are disabled as well as hidden. The windows change before the pages hear
    // of it, so Ctrl_Show finds its tab window already shown.
    const bool shown = t == current;
    (void)Win_Enable_Window(tab.window, shown ? 1 : 0);
    if (shown) (void)Win_Raise_Window(tab.window);
    (void)Win_Show_Window(tab.window, shown ? SW_SHOW : SW_HIDE);
    for (Config_Page& page : tab.pages) {
      if (shown && page.functions->Ctrl_Show != nullptr) (void)page.functions->Ctrl_Show();
      if (!shown && page.functions->Ctrl_Hide != nullptr) (void)page.functions->Ctrl_Hide();
    }
  }
}

// The order matters: the metrics are needed for the page area, the area for the window size, and
// the grouped tabs for the strip that On_Create builds. A failed creation ends the build and
// leaves the windows made so far.
void Build() {
  Config_State& s = State();
  Trace(CONFIG_TRACE_INIT_IN);
  s.m = Config_Metrics_For(Interface_Size());
  s.tabs = Config_Group(Module_Vorlan_Pt[Category_Config], Module_Vorlan_Nb[Category_Config]);
  // At least 1, so that the tab windows have a height even when no page asks for one.
  s.page_area = std::max(Config_Page_Area(s.tabs, s.m.space), 1);
  Trace(CONFIG_TRACE_INIT_OUT, s.page_area);

  Trace(CONFIG_TRACE_WINDOWS_IN);
  Trace(CONFIG_TRACE_MAIN);
  // Client size before the frame is added. With the normal metrics and a page area of 157 this is
  // 484 by 255, from which Layout gives each tab 484 - 36 = 448 by 255 - 42 - 26 - 22 = 165, that
  // is 8 more than the pages need each way.
  Win_Rect outer{0, 0, s.m.page_w + 6 * s.m.space + 8,
                 s.m.strip + s.page_area + s.m.button + 7 * s.m.space + 8};
  const std::uint32_t style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  Win_Adjust_Rect(&outer, style, WS_EX_TOPMOST);
  s.creating = Where{Where::Main, -1, -1};
  s.main = Win_Create_Window(CONFIG_CLASS, CONFIG_CAPTION, style, WS_EX_TOPMOST, CW_USEDEFAULT, CW_USEDEFAULT,
                             outer.Width(), outer.Height(), nullptr, 0, nullptr);
  s.creating = {};
  if (s.main == nullptr) {
    Warn_No_Window(__LINE__);
    return;
  }
  Error_Fct(hwnd, Level_Trace, CONFIG_TRACE_MAIN_HWND, Handle_Word(s.main));
  for (int t = 0; t < int(s.tabs.size()); ++t) {
    Trace(CONFIG_TRACE_TAB, t);
    s.creating = Where{Where::Tab, t, -1};
    // Created without WS_VISIBLE; Show_Tab shows the selected one when all pages exist.
    const Win_Handle tab = Win_Create_Window(CONFIG_CLASS_CHILD, "", WS_CHILD | WS_CLIPCHILDREN, 0, 3 * s.m.space,
                                             3 * s.m.space + s.m.strip, s.m.page_w, s.page_area, s.main, 0, nullptr);
    s.creating = {};
    if (tab == nullptr) {
      Warn_No_Window(__LINE__);
      return;
    }
    Error_Fct(hwnd, Level_Trace, CONFIG_TRACE_TAB_HWND, t, Handle_Word(tab));
    if (!Build_Tab(t)) return;
  }
  Show_Tab(0);
  Trace(CONFIG_TRACE_WINDOWS_OUT);
}

// ---- The top-level window --------------------------------------------------

void Layout(int w, int h) {
  // The strip and buttons count y from the bottom, so the strip at h - strip - space is at the top
  // and the buttons at y = space are at the bottom. Win_Move_Window counts from the top, hence the
  // different sums for the tab windows.
  Config_State& s = State();
  const Config_Metrics& m = s.m;
  s.strip.X = short(m.space);
  s.strip.Y = short(h - m.strip - m.space);
  s.strip.W = short(w - 2 * m.space);
  s.strip.H = short(m.strip);
  s.strip.Init(s.main);
  // One pixel separates the buttons, and the division's remainder stays at the right. A width of
  // 484 with a space of 6 gives e = 470 / 3 = 156 and buttons at 6, 163 and 320.
  const int e = (w - 2 * m.space - 2) / 3;
  Buttons* buttons[] = {&s.apply, &s.apply_save, &s.cancel};
  const char* names[] = {CONFIG_APPLY, CONFIG_APPLY_SAVE, CONFIG_CANCEL};
  for (int k = 0; k < 3; ++k) {
    Buttons& b = *buttons[k];
    b.X = short(m.space + k * (e + 1));
    b.Y = short(m.space);
    b.W = short(e);
    b.H = short(m.button);
    b.Border = 1;
    (void)b.Set_Name("%s", names[k]);
    Font(b, m.font);
  }
  s.cancel.Color = Colors(200, 200, 100, 0);
  // Init comes after position, name, font and colour are set on all three.
  for (Buttons* b : buttons) b->Init(s.main);
  // A tab window that changes size gets its own WM_SIZE, through which Move_Pages stacks its pages
  // again.
  for (const Config_Tab& tab : s.tabs)
    if (tab.window != nullptr)
      (void)Win_Move_Window(tab.window, 3 * m.space, 3 * m.space + m.strip, w - 6 * m.space,
                            h - 7 * m.space - m.button - m.strip, 0);
}

void Paint_Main() {
  Config_State& s = State();
  s.strip.Draw();
  // From the strip's top edge down to 3 * space + button above the bottom: in a client 255 high,
  // 249 - 44 = 205. Choose_Tab uses the same sum, and the two must stay equal or the frame would
  // change size with a click.
  s.strip.Page(s.strip.Y + s.strip.H - (3 * s.m.space + s.m.button));
  s.apply.Draw();
  s.apply_save.Draw();
  s.cancel.Draw();
}

// Shows the button down and flushes at once, because the caller goes on to work that would
// otherwise delay the picture. Release_Pressed undoes it when the timer fires.
void Press(Buttons& b) {
  Config_State& s = State();
  b.Value = 1;
  b.Adjust();
  (void)Win_Flush_Surface(s.main);
  s.pressed = &b;
  (void)Win_Set_Timer(s.main, Release_Timer, CONFIG_RELEASE_MS);
}

void Apply_All() {
  // The settings are applied before the redraw is broadcast, so that the redraw shows the new
  // values.
  Config_Apply(State().tabs);
  (void)Fct_Redraw(REDRAW_ALL, Broadcast_Target::All(), Broadcast_Target::All(), nullptr);
}

// Draws the strip, its frame and the pages directly instead of waiting for a paint. `t` must be an
// existing tab; Main_Click checks it.
void Choose_Tab(int t) {
  Config_State& s = State();
  s.strip.Current = short(t);
  s.strip.Adjust();
  s.strip.Page(s.strip.Y + s.strip.H - (3 * s.m.space + s.m.button));
  Show_Tab(t);
  for (Config_Page& page : s.tabs[std::size_t(t)].pages)
    if (page.functions->Ctrl_Draw != nullptr && page.window != nullptr) (void)page.functions->Ctrl_Draw(page.window);
}

void Main_Click(int flags) {
  Config_State& s = State();
  // A release with no other button held carries no button flag and ends here, so one press acts
  // once.
  if ((flags & (Mouse_Flag_Left | Mouse_Flag_Middle | Mouse_Flag_Right)) == 0 || s.pressed != nullptr) return;
  if (s.apply.Select(Mouse_Hit_Test) != 0) {
    Press(s.apply);
    Apply_All();
  } else if (s.apply_save.Select(Mouse_Hit_Test) != 0) {
    Press(s.apply_save);
    Apply_All();
    // Saving follows applying. When the file cannot be written, the settings stay applied and the
    // window stays open.
    s.close_after_release = Config_Save(Config_Script_Path().c_str(), s.tabs) != 0;
  } else if (s.cancel.Select(Mouse_Hit_Test) != 0) {
    (void)Win_Destroy_Window(s.main);
  } else if (const int t = s.strip.Read(); t >= 0 && t < int(s.tabs.size())) {
    Choose_Tab(t);
  }
}

void Release_Pressed() {
  Config_State& s = State();
  (void)Win_Kill_Timer(s.main, Release_Timer);
  if (s.pressed != nullptr) {
    s.pressed->Value = 0;
    s.pressed->Adjust();
    (void)Win_Flush_Surface(s.main);
  }
  s.pressed = nullptr;
  // Destroying the window runs Forget_Window through WM_DESTROY, so the button must be let go
  // before this.
  if (s.close_after_release) (void)Win_Destroy_Window(s.main);
  s.close_after_release = false;
}

// May run twice for one window, at WM_DESTROY and again from Config_Exit or Config_Open. Once the
// tabs are cleared, Locate knows no child window any more, and messages still reaching one go to
// the default procedure.
void Forget_Window() {
  Config_State& s = State();
  s.main = nullptr;
  s.tabs.clear();
  s.cursor = {};
  s.wheel = 0;
  s.pressed = nullptr;
  s.close_after_release = false;
  (void)s.strip.Grow(0, 0);
}

// ---- Pages -----------------------------------------------------------------

void Move_Pages(int t) {
  Config_State& s = State();
  Config_Tab& tab = s.tabs[std::size_t(t)];
  Win_Rect r;
  if (Win_Get_Client_Rect(tab.window, &r) == 0) return;
  // Heights are asked again without a colour, and a page that fills its tab follows the tab's
  // present height.
  const std::vector<Page_Slot> slots = Stack_Pages(t, r.Height(), false);
  for (int p = 0; p < int(tab.pages.size()); ++p) {
    if (tab.pages[std::size_t(p)].window == nullptr) break;
    Trace(CONFIG_TRACE_MOVE, t, p);
    (void)Win_Move_Window(tab.pages[std::size_t(p)].window, 0, slots[std::size_t(p)].top, r.Width(),
                          slots[std::size_t(p)].height, 1);
  }
}

void Page_Motion(const Where& w, Win_Handle window, Win_WParam wparam, Win_LParam lparam) {
  Config_State& s = State();
  // Remembered because wheel and key messages go to the page last pointed at, not to the window
  // that receives them.
  s.cursor = w;
  const int current = Current_Tab();
  if (current >= 0) {
    // Sent at every motion, not just when the cursor changes page, so a page's Ctrl_Leave must
    // bear repeated calls.
    for (Config_Page& other : s.tabs[std::size_t(current)].pages) {
      if (other.window == nullptr) break;
      if (other.window != window && other.functions->Ctrl_Leave != nullptr) (void)other.functions->Ctrl_Leave();
    }
  }
  Config_Page* page = Page_At(w);
  if (page == nullptr || page->functions->Ctrl_Motion == nullptr) return;
  // The moving flag marks a drag; plain motion passes 0.
  int flags = Held(wparam);
  if (flags != 0) flags |= Mouse_Flag_Moving;
  (void)page->functions->Ctrl_Motion(window, flags, Win_Get_X(lparam), Client_Height(window) - Win_Get_Y(lparam) - 1);
  // What a page's widgets drew outside a paint reaches the screen.
  (void)Win_Flush_Surface(window);
}

void Page_Click(const Where& w, Win_Handle window, bool down, Win_WParam wparam, Win_LParam lparam) {
  Config_Page* page = Page_At(w);
  if (page == nullptr || page->functions->Ctrl_Click == nullptr) return;
  // On a release the button just let go is missing from wparam, so the page sees neither the down
  // flag nor that button.
  const int flags = (down ? Mouse_Flag_Down : 0) | Held(wparam);
  (void)page->functions->Ctrl_Click(window, flags, Win_Get_X(lparam), Client_Height(window) - Win_Get_Y(lparam) - 1);
  // The page's click may have closed the configuration, and the window with it.
  if (Win_Is_Window(window) != 0) (void)Win_Flush_Surface(window);
}

// The cursor in the page's client, y up.
void Cursor_In(Win_Handle window, int* x, int* y) {
  // Asks for the present cursor position, since the callers' wheel and key messages bring no
  // client position. In a client 300 high, the top row 0 becomes 299.
  Win_Point p{0, 0};
  (void)Win_Get_Cursor_Pos(&p);
  (void)Win_Screen_To_Client(window, &p);
  *x = p.x;
  *y = Client_Height(window) - p.y - 1;
}

void Wheel(Win_WParam wparam) {
  Config_State& s = State();
  Config_Page* page = Page_At(s.cursor);
  if (page == nullptr || page->functions->Ctrl_Scroll == nullptr || page->window == nullptr) return;
  // The high word is signed: 0xFF88 is -120, one step the other way.
  s.wheel += static_cast<std::int16_t>((wparam >> 16) & 0xFFFF);
  if (std::abs(s.wheel) < Wheel_Step) return;
  // Small amounts add up until a whole step is reached: 50, 50 and 50 make 150, handing on 1 step
  // and keeping 30. The division rounds toward zero, so -150 gives -1 and keeps -30.
  const int steps = s.wheel / Wheel_Step;
  s.wheel -= steps * Wheel_Step;
  int x = 0, y = 0;
  Cursor_In(page->window, &x, &y);
  (void)page->functions->Ctrl_Scroll(page->window, steps, x, y);
  (void)Win_Flush_Surface(page->window);
}

void Key(const Where& w, Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  Config_State& s = State();
  const int key = Parse_Keyboard(window, message, wparam, lparam);
  if (key == 0) return;
  const int help = Help_Key();
  // Help concerns the page whose window got the key; any other key goes to the page last pointed
  // at. The cursor position is then taken in that target's own window.
  Config_Page* target = help != 0 && key == help ? Page_At(w) : Page_At(s.cursor);
  if (target == nullptr || target->window == nullptr) return;
  int x = 0, y = 0;
  Cursor_In(target->window, &x, &y);
  if (help != 0 && key == help) {
    if (target->functions->Ctrl_Help != nullptr) (void)target->functions->Ctrl_Help(target->window, key, x, y);
  } else if (target->functions->Ctrl_Key != nullptr) {
    (void)target->functions->Ctrl_Key(target->window, key, x, y);
    if (Win_Is_Window(target->window) != 0) (void)Win_Flush_Surface(target->window);
  }
}

// ---- The procedure of all three kinds of window ----------------------------

Win_Result On_Create(Win_Handle window) {
  Config_State& s = State();
  const Where w = s.creating;
  // Counted from 1 in the trace, with 0 for none: the main window is 0, 0 and the first tab 1, 0.
  Trace(CONFIG_TRACE_CREATE, w.tab + 1, w.page + 1);
  switch (w.kind) {
    case Where::Main:
      // Stored here and not just after Win_Create_Window returns, so that Locate already knows the
      // window when further messages come during creation.
      s.main = window;
      Build_Strip(window);
      return 0;
    case Where::Tab:
      s.tabs[std::size_t(w.tab)].window = window;
      return 0;
    case Where::Page: {
      Config_Page* page = Page_At(w);
      // Entered before the page's own code runs, so messages caused by Ctrl_Create find their
      // page. Ctrl_Create comes first, with the real client size, then Ctrl_Open.
      page->window = window;
      Win_Rect r;
      (void)Win_Get_Client_Rect(window, &r);
      if (page->functions->Ctrl_Create != nullptr) (void)page->functions->Ctrl_Create(window, r.Width(), r.Height());
      if (page->functions->Ctrl_Open != nullptr) (void)page->functions->Ctrl_Open(0);
      return 0;
    }
    case Where::None:
      // A window of these classes that Build did not announce in `creating` has no entry and is
      // refused.
      return Refuse_Creation;
  }
  return Refuse_Creation;
}

void On_Paint(const Where& w, Win_Handle window) {
  Trace(CONFIG_TRACE_PAINT, w.tab + 1, w.page + 1);
  (void)Win_Begin_Paint(window);
  // Pages of a tab not selected draw nothing, but the paint is still begun and ended, without
  // which the window would stay marked for painting.
  const int current = Current_Tab();
  if (w.kind == Where::Main) {
    Paint_Main();
  } else if (w.kind == Where::Tab && w.tab == current) {
    for (Config_Page& page : State().tabs[std::size_t(w.tab)].pages)
      if (page.window != nullptr && page.functions->Ctrl_Draw != nullptr) (void)page.functions->Ctrl_Draw(page.window);
  } else if (w.kind == Where::Page && w.tab == current) {
    Config_Page* page = Page_At(w);
    if (page->functions->Ctrl_Draw != nullptr) (void)page->functions->Ctrl_Draw(window);
  }
  (void)Win_End_Paint(window);
}

Win_Result Proc(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  Config_State& s = State();
  if (Flag_Trace > 7) SystMessage_Stool(Level_Trace_7, "WndProcConfig", window, message);
  // Comes before Locate, because the new handle is not in the state yet.
  if (message == WM_CREATE) return On_Create(window);
  const Where w = Locate(window);
  if (w.kind == Where::None) return Win_Default_Proc(window, message, wparam, lparam);
  switch (message) {
    case WM_SIZE: {
      Trace(CONFIG_TRACE_SIZE, w.tab + 1, w.page + 1);
      const int width = Win_Get_X(lparam), height = Win_Get_Y(lparam);
      if (w.kind == Where::Main) Layout(width, height);
      if (w.kind == Where::Tab) Move_Pages(w.tab);
      if (w.kind == Where::Page) {
        Config_Page* page = Page_At(w);
        if (page->functions->Ctrl_Resize != nullptr) (void)page->functions->Ctrl_Resize(window, width, height);
      }
      return 0;
    }
    case WM_PAINT:
      On_Paint(w, window);
      return 0;
    case WM_MOUSEMOVE:
      if (w.kind == Where::Main) {
        // The cursor must be stored before Select, which gets no position of its own.
        Store_Cursor(window, lparam);
        const int event = (wparam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) != 0 ? Mouse_Drag : Mouse_Move;
        for (Buttons* b : {&s.apply, &s.apply_save, &s.cancel}) (void)b->Select(event);
        (void)s.strip.Select(event);
        (void)Win_Flush_Surface(window);
      } else if (w.kind == Where::Page) {
        Page_Motion(w, window, wparam, lparam);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP: {
      const bool down = message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_RBUTTONDOWN;
      if (w.kind == Where::Main) {
        Store_Cursor(window, lparam);
        Main_Click((down ? Mouse_Flag_Down : 0) | Held(wparam));
        // Cancel destroys the window inside Main_Click.
        if (Win_Is_Window(window) != 0) (void)Win_Flush_Surface(window);
      } else if (w.kind == Where::Page) {
        Page_Click(w, window, down, wparam, lparam);
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      Wheel(wparam);
      return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
      Key(w, window, message, wparam, lparam);
      return 0;
    case WM_KEYUP:
      // Escape closes the configuration, from whichever of its windows.
      if (wparam == VK_ESCAPE && s.main != nullptr) (void)Win_Destroy_Window(s.main);
      return 0;
    case WM_TIMER:
      if (w.kind == Where::Main && wparam == Release_Timer) Release_Pressed();
      return 0;
    case WM_CLOSE:
      // Closing a tab or page window alone is ignored, since the pages live and go with the main
      // window.
      if (w.kind == Where::Main) (void)Win_Destroy_Window(window);
      return 0;
    case WM_DESTROY:
      // Child windows are destroyed too, but they must not reset the state.
      if (w.kind == Where::Main) Forget_Window();
      return 0;
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}

}  // namespace

int Config_Create() {
  Register_Classes();
  State().registered = true;
  return 1;
}

int Config_Exit() {
  Config_State& s = State();
  Error_Fct(hwnd, Level_Trace, "%s", CONFIG_TRACE_EXIT);
  // The window goes before its classes are unregistered, as a class still in use cannot be
  // removed.
  if (s.main != nullptr && Win_Is_Window(s.main) != 0) (void)Win_Destroy_Window(s.main);
  Forget_Window();
  if (s.registered) {
    (void)Win_Unregister_Class(CONFIG_CLASS_CHILD);
    (void)Win_Unregister_Class(CONFIG_CLASS);
  }
  s.registered = false;
  return 1;
}

int Config_Open() {
  Config_State& s = State();
  Error_Fct(hwnd, Level_Trace, "%s", CONFIG_TRACE_OPEN);
  Fct_Progress_Clear(3);
  // An open window is brought to the front as it is; its tabs and pages are not built again.
  if (s.main != nullptr && Win_Is_Window(s.main) != 0) {
    (void)Win_Enable_Window(s.main, 1);
    (void)Win_Show_Window(s.main, SW_SHOW);
    (void)Win_Raise_Window(s.main);
    return 1;
  }
  // A window layer started again since (tests) has forgotten both the
  // window and the classes.
  Forget_Window();
  Register_Classes();
  Build();
  return 1;
}

const char* Get_Version_Vorlan_Config(const char* wanted) {
  // The text lies in one static buffer that every successful call rewrites. A null `wanted`
  // accepts the version at hand; a different version gets null.
  static char banner[64];
  if (wanted != nullptr && std::strcmp(wanted, CONFIG_VERSION) != 0) return nullptr;
  std::snprintf(banner, sizeof banner, CONFIG_BANNER, CONFIG_VERSION, CONFIG_REVISION);
  return banner;
}

Win_Handle Config_Window() { return State().main; }

Win_Handle Config_Window_Of(int tab, int page) {
  const Config_State& s = State();
  if (tab < 0 || tab >= int(s.tabs.size())) return nullptr;
  const Config_Tab& t = s.tabs[std::size_t(tab)];
  // A negative page asks for the tab's own window.
  if (page < 0) return t.window;
  return page < int(t.pages.size()) ? t.pages[std::size_t(page)].window : nullptr;
}

int Config_Current_Tab() { return State().main != nullptr ? Current_Tab() : -1; }

const Tabs& Config_Strip() { return State().strip; }

const Buttons& Config_Button(int which) {
  Config_State& s = State();
  // Any number other than 0 and 1 gives the cancel button.
  return which == 0 ? s.apply : which == 1 ? s.apply_save : s.cancel;
}
