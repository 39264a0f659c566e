// The child windows' common procedure and create functions, the path and
// menu windows, and the read button's lines.
#include "panels/browser/browse_win.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "panels/browser/browse_texts.h"
#include "panels/browser/browse_tree_view.h"
#include "panels/browser/browse_view.h"
#include "panels/browser/browse_win_internal.h"
#include "panels/browser/browse_work.h"
#include "panels/browser/browse_work_sort.h"
#include "platform/window/win_input.h"
#include "platform/window/win_keys.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/dir_trees.h"
#include "widgets/tools.h"

namespace {

constexpr long Background = 0xAAAAAA;
constexpr int Default_Width = 460, Default_Height = 350;

// Set only while Create is inside Win_Create_Window. WM_CREATE arrives during that call, before
// window_ is stored, so Child_Of could not find the object yet.
Browse_Child* Creating = nullptr;  // the object whose window is being made

Browse_Child* All[] = {&Browse_Path_Child(),  &Browse_Menu_Child(),  &Browse_List_Child(),   &Browse_Script_Child(),
                       &Browse_Image_Child(), &Browse_Info_Child(), &Browse_Content_Child()};

// Finds the pane that owns a window. The null test keeps a null handle from matching a pane that
// has no window.
Browse_Child* Child_Of(Win_Handle window) {
  for (Browse_Child* c : All)
    if (c->window_ != nullptr && c->window_ == window) return c;
  return nullptr;
}

// The kit's cursor for the widgets of `window`.
void Store_Cursor(Win_Handle window, Win_LParam lparam) {
  Z_Bracket bracket(window);
  if (bracket.ok()) Z_Cursor_Set(Win_Get_X(lparam), Win_Get_Y(lparam));
}

// Translates the button bits of a mouse message into the widget kit's flags; 0 means that no
// button is down.
int Held(Win_WParam wparam) {
  int flags = 0;
  if (wparam & MK_LBUTTON) flags |= Mouse_Left;
  if (wparam & MK_MBUTTON) flags |= Mouse_Middle;
  if (wparam & MK_RBUTTON) flags |= Mouse_Right;
  return flags;
}

unsigned Modifiers(Win_WParam wparam) {
  return ((wparam & MK_SHIFT) ? BROWSE_MOD_SHIFT : 0u) | ((wparam & MK_CONTROL) ? BROWSE_MOD_CTRL : 0u);
}

// Finds the pane object for the window and passes each message to its virtual methods. Messages
// that come before WM_CREATE, or after WM_DESTROY has cleared window_, match no pane and get the
// default handling.
Win_Result Child_Proc(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  Browse_Child* c = message == WM_CREATE ? Creating : Child_Of(window);
  if (c == nullptr) return Win_Default_Proc(window, message, wparam, lparam);
  const int x = Win_Get_X(lparam), y = Win_Get_Y(lparam);
  switch (message) {
    case WM_CREATE: {
      c->window_ = window;
      Win_Rect client;
      if (Win_Get_Client_Rect(window, &client)) c->width_ = client.Width(), c->height_ = client.Height();
      c->Layout();
      // Set after the first Layout, so a pane can tell the first call, where it builds its
      // widgets, from later ones that only move them.
      c->laid_out_ = true;
      return 0;
    }
    case WM_SIZE:
      // A size with an empty side is ignored, and the pane keeps its last usable layout.
      if (x > 0 && y > 0) {
        c->width_ = x;
        c->height_ = y;
        c->Layout();
        (void)Win_Invalidate(window);
      }
      return 0;
    case WM_PAINT:
      (void)Win_Begin_Paint(window);
      c->Paint();
      (void)Win_End_Paint(window);
      return 0;
    case WM_MOUSEMOVE:
      // Keyboard focus follows the pointer, so keys go to the pane under it. While a scan runs the
      // focus stays where it is.
      if (Win_Get_Focus() != window && !Browse_Scan_Running()) (void)Win_Set_Focus(window);
      Store_Cursor(window, lparam);
      // With a button held the move is reported as a drag together with the held buttons,
      // otherwise as a plain move.
      c->Move(Held(wparam) != 0 ? Mouse_Drag | Held(wparam) : Mouse_Move, x, y);
      (void)Win_Flush_Surface(window);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      Store_Cursor(window, lparam);
      if (message == WM_LBUTTONDOWN)
        c->Press(Mouse_Press | Mouse_Left | Held(wparam), x, y, Modifiers(wparam));
      else
        c->Release(Held(wparam), x, y, Modifiers(wparam));
      // A press or release may destroy the window, as the "Exit" button does, so it is flushed
      // only if it still exists.
      if (Win_Is_Window(window)) (void)Win_Flush_Surface(window);
      return 0;
    case WM_MOUSEWHEEL: {
      // The high word is a signed distance, and the cast keeps its sign. Small movements add up in
      // wheel_ until they make a full step of 120.
      c->wheel_ += static_cast<int16_t>((wparam >> 16) & 0xFFFF);
      if (c->wheel_ >= 120 || c->wheel_ <= -120) {
        const int steps = c->wheel_ / 120;
        // The remainder is kept for the next message: 150 gives one step and leaves 30, and -150
        // gives -1 and leaves -30.
        c->wheel_ -= steps * 120;
        // Wheel messages carry screen coordinates, unlike the other mouse messages, so the point
        // is converted before the pane sees it.
        Win_Point p{x, y};
        (void)Win_Screen_To_Client(window, &p);
        c->Scroll(steps, p.x, p.y);
        (void)Win_Flush_Surface(window);
      }
      return 0;
    }
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN: {
      const Key_Code code = Parse_Keyboard(window, message, wparam, lparam);
      // A code with an empty low byte holds no key for the pane. After the call the window is
      // checked again, because a key may have closed it.
      if ((code & 0xFF) != 0) {
        c->Key(code);
        if (Win_Is_Window(window)) (void)Win_Flush_Surface(window);
      }
      return 0;
    }
    case WM_KILLFOCUS:
      // Without focus the pane may miss the button's release, so its widgets are let go here.
      c->Release_Widgets();
      return 0;
    case WM_BROWSE_DEFERRED:
      c->Deferred();
      return 0;
    case WM_CLOSE:  // Escape closes the whole browser
      if (Browser_Window() != nullptr) (void)Win_Destroy_Window(Browser_Window());
      return 0;
    case WM_DESTROY:
      // The pane cleans up first, while window_ is still set. The flags and the handle are cleared
      // afterwards, so Create refuses this pane until its class is registered again.
      c->Destroyed();
      (void)Win_Unregister_Class(c->class_name_);
      c->registered_ = false;
      c->laid_out_ = false;
      c->window_ = nullptr;
      // Posted rather than sent, so the main window deals with it after this handler has returned.
      if (Browser_Window() != nullptr) (void)Win_Post_Message(Browser_Window(), WM_BROWSE_CHILD_GONE, 0, 0);
      return 0;
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}

// Sets the flag that Create tests before it makes a window. All panes share Child_Proc, and the
// class name is the pane's own.
bool Register(Browse_Child& c) {
  Win_Class k;
  k.name = c.class_name_;
  k.proc = &Child_Proc;
  k.background = Background;
  (void)Win_Register_Class(k);
  c.registered_ = true;
  return true;
}

// ---------------------------------------------------------------------------
// Path window: the folder tree; choosing a folder reads it.

class Path_Window : public Browse_Child {
 public:
  Path_Window() : Browse_Child(BROWSE_CLASS_PATH, "Browse_Lib_Path_Create") {}
  // The tree is built only on the first layout, starting at the library's default folder, or at
  // "." when there is no library or no folder set. Later calls only fit it to the new size, which
  // keeps the user's place in the tree.
  void Layout() override {
    if (!laid_out_) {
      const Browse_Library* lib = Browse_Lib();
      tree_ = std::make_unique<DirTrees>();
      tree_->Name = BROWSE_PATH_NAME;
      (void)tree_->Set(lib != nullptr && !lib->default_folder.empty() ? lib->default_folder.c_str() : ".");
    }
    tree_->X = 0;
    tree_->Y = 0;
    tree_->W = static_cast<short>(width_);
    tree_->H = static_cast<short>(height_);
    tree_->Init(window_);
  }
  void Paint() override { tree_->Draw(); }
  void Move(int event, int, int) override { (void)tree_->Select(event); }
  void Press(int event, int, int, unsigned) override {
    // A folder is read only when Select answers 2 and the tree has a folder to give; other clicks
    // stay within the tree.
    if (tree_->Select(event) == 2 && tree_->Read() != nullptr) (void)Browse_File_Read(tree_->Read());
  }
  void Scroll(int steps, int, int) override { tree_->Scroll(steps); }
  void Key(Key_Code code) override {
    int ch = 0;
    const Browse_Key k = Browse_Key_Action(code, &ch);
    // Only the size keys act here. They change the thumbnails of the list, not this window.
    if (k == Browse_Key::Bigger || k == Browse_Key::Smaller) Browse_Icon_Key(k == Browse_Key::Bigger);
  }
  void Destroyed() override { tree_.reset(); }

 private:
  std::unique_ptr<DirTrees> tree_;
};

// ---------------------------------------------------------------------------
// Menu window: the read button and "Exit".

class Menu_Window : public Browse_Child {
 public:
  Menu_Window() : Browse_Child(BROWSE_CLASS_MENU, "Browse_Lib_Menu_Create") {}
  void Layout() override {
    read_.X = 1;
    read_.Y = 1;
    read_.H = exit_.H = static_cast<short>(height_ - 2);
    // Two thirds of the width go to the read button and the rest to "Exit". At width 304 the read
    // button is 200 wide from 1, and "Exit" is 100 wide from 203, which leaves a one-pixel margin
    // on the right.
    read_.W = static_cast<short>((width_ - 4) * 2 / 3);
    exit_.X = static_cast<short>(read_.X + read_.W + 2);
    exit_.Y = 1;
    exit_.W = static_cast<short>(width_ - exit_.X - 1);
    exit_.Name = BROWSE_MENU_EXIT;
    exit_.Set_Color(200, 0, 200);
    Caption();
    exit_.Init(window_);
  }
  void Paint() override {
    read_.Draw();
    exit_.Draw();
  }
  void Move(int event, int, int) override {
    (void)read_.Select(event);
    (void)exit_.Select(event);
  }
  void Press(int, int, int, unsigned) override {
    // "Exit" is tested first and returns at once, because destroying the window runs Destroyed and
    // clears window_.
    if (exit_.Select(Mouse_Hit_Test)) {
      (void)Win_Destroy_Window(window_);
      return;
    }
    // With no file selected a click on the read button does nothing.
    if (count_ <= 0 || !read_.Select(Mouse_Hit_Test)) return;
    // The button is drawn pressed for as long as the read lines run.
    read_.Value = 1;
    read_.Adjust();
    (void)Browse_Menu_Read();
    // The read lines run the program's own code, which may close this window; the button is then
    // left alone.
    if (window_ == nullptr) return;
    read_.Value = 0;
    read_.Adjust();
  }
  void Release_Widgets() override {
    read_.Deselect();
    exit_.Deselect();
  }
  void Key(Key_Code code) override {
    int ch = 0;
    const Browse_Key k = Browse_Key_Action(code, &ch);
    if (k == Browse_Key::Bigger || k == Browse_Key::Smaller) Browse_Icon_Key(k == Browse_Key::Bigger);
  }
  // A window made later starts with no files and a disabled read button.
  void Destroyed() override { count_ = 0; }

  // The count is stored even before the first layout, which then builds the caption from it.
  void Update(int count) {
    count_ = count;
    if (!laid_out_) return;
    Caption();
    read_.Draw();
  }
  [[nodiscard]] const char* Caption_Text() const { return read_.Name; }

 private:
  void Caption() {
    const Browse_Library* lib = Browse_Lib();
    (void)read_.Set_Name("%s", Browse_Menu_Caption(count_, lib != nullptr ? lib->flags : 0).c_str());
    // Changes only the disabled bit and leaves the button's other flags as they were.
    read_.Flags = count_ > 0 ? read_.Flags & ~Tools_Disabled : read_.Flags | Tools_Disabled;
    read_.Init(window_);
  }

  Buttons read_, exit_;
  int count_ = 0;
};

Path_Window Path;
Menu_Window Menu;

// Turns each "%%" into "%": "50%%" becomes "50%", and "%%%%" becomes "%%". A single '%' is kept.
std::string Single_Percent(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
  return out;
}
// Emptied when the records are cleared and when a scan ends, so a selection made in the old list
// does not carry over.
Browse_Selection Anchor;

}  // namespace

Browse_Child& Browse_Path_Child() { return Path; }
Browse_Child& Browse_Menu_Child() { return Menu; }
Browse_Selection& Browse_Anchor() { return Anchor; }

// Answers the existing window if there is one, and otherwise needs Register to have run. WM_CREATE
// is handled inside Win_Create_Window, so window_ and the first layout are in place before this
// returns.
Win_Handle Browse_Child::Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height) {
  if (window_ != nullptr) return window_;
  if (!registered_) {
    Error_Fct(hwnd, Level_Trace, BROWSE_NOT_INIT, creator_);
    return nullptr;
  }
  if (style == 0) style = WS_CHILD | WS_VISIBLE;
  // The default size applies only when both sides are 0; a single 0 is passed on as given.
  if (width == 0 && height == 0) {
    width = Default_Width;
    height = Default_Height;
  }
  Creating = this;
  const Win_Handle w = Win_Create_Window(class_name_, class_name_, style, 0, x, y, width, height, parent, 0, nullptr);
  // Cleared on failure too, so a later WM_CREATE cannot reach the wrong pane.
  Creating = nullptr;
  if (w != nullptr) {
    (void)Win_Enable_Window(w, 1);
    (void)Win_Show_Window(w, SW_SHOWNORMAL);
  }
  return w;
}

// Leaves a one-pixel margin on each side: at width 100 the frame starts at 1 and is 98 wide. Very
// small windows still get a frame of at least one pixel.
void Browse_Pane_Frame(Boxs* frame, Win_Handle window, int width, int height, uint32_t colour) {
  frame->X = 1;
  frame->Y = 1;
  frame->W = static_cast<short>(std::max(1, width - 2));
  frame->H = static_cast<short>(std::max(1, height - 2));
  frame->Set_Color(static_cast<unsigned long>(colour));
  frame->Init(window);
}

// Lets a public function report a missing window under its own name, passed in `where`, and then
// return early.
bool Browse_Child::Exists(const char* where) const {
  if (window_ != nullptr) return true;
  Error_Fct(hwnd, Level_Trace, BROWSE_NOT_CREATED, where, missing_);
  return false;
}

// Maps a key code to an action; `*c` is set only for Char and is 0 otherwise. The function and
// keypad flags must be tested first, because their low bytes overlap with characters: VK_LEFT
// equals '%' and VK_ADD equals 'k'.
Browse_Key Browse_Key_Action(Key_Code code, int* c) {
  const int low = code & 0xFF;
  *c = 0;
  if (code & Key_Function) {
    switch (low) {
      case VK_LEFT: return Browse_Key::Left;
      case VK_RIGHT: return Browse_Key::Right;
      case VK_PRIOR: return Browse_Key::Next;
      case VK_NEXT: return Browse_Key::Previous;
      default: return Browse_Key::None;
    }
  }
  if (code & Key_Keypad) {
    switch (low) {
      case VK_ADD: return Browse_Key::Bigger;
      case VK_SUBTRACT: return Browse_Key::Smaller;
      // The keypad digits act like the arrow and page keys printed on them.
      case '4': return Browse_Key::Left;
      case '6': return Browse_Key::Right;
      case '9': return Browse_Key::Next;
      case '3': return Browse_Key::Previous;
      default: return Browse_Key::None;
    }
  }
  if (code & Key_Num_Lock) return Browse_Key::None;
  // '=' and '_' count as well, so on a US keyboard the size keys work with or without Shift.
  if (low == '+' || low == '=') return Browse_Key::Bigger;
  if (low == '-' || low == '_') return Browse_Key::Smaller;
  *c = low;
  return Browse_Key::Char;
}

// False as well when no library is open or no scanner has been made.
bool Browse_Scan_Running() {
  const Browse_Library* lib = Browse_Lib();
  return lib != nullptr && lib->scanner && lib->scanner->Running();
}

// The list is redrawn only when Change_Size reports a change.
void Browse_Icon_Key(bool bigger) {
  Browse_Library* lib = Browse_Lib();
  if (lib == nullptr || !lib->icons) return;
  if (lib->icons->Change_Size(bigger, &lib->store)) Browse_List_Update();
}

// Must run before the create functions. Panes of the other browser kind are not registered here,
// so Create reports them and returns null.
void Browse_Lib_Register(uint32_t flags) {
  Win_Class config;
  config.name = BROWSE_CLASS_CONFIG;
  config.proc = &Win_Default_Proc;
  config.background = Background;
  (void)Win_Register_Class(config);
  (void)Register(Path);
  (void)Register(Menu);
  if (flags & BROWSE_SCRIPT) {
    (void)Register(Browse_Content_Child());
    (void)Register(Browse_Script_Child());
  } else {
    (void)Register(Browse_List_Child());
    (void)Register(Browse_Image_Child());
    (void)Register(Browse_Info_Child());
  }
}

Win_Handle Browse_Lib_Path_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height) {
  return Path.Create(parent, style, x, y, width, height);
}
Win_Handle Browse_Lib_Menu_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height) {
  return Menu.Create(parent, style, x, y, width, height);
}
Win_Handle Browse_Lib_List_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height) {
  return Browse_List_Child().Create(parent, style, x, y, width, height);
}
Win_Handle Browse_Lib_Script_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height) {
  return Browse_Script_Child().Create(parent, style, x, y, width, height);
}
Win_Handle Browse_Lib_Image_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height) {
  return Browse_Image_Child().Create(parent, style, x, y, width, height);
}
Win_Handle Browse_Lib_Info_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height) {
  return Browse_Info_Child().Create(parent, style, x, y, width, height);
}
Win_Handle Browse_Lib_Content_Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height) {
  return Browse_Content_Child().Create(parent, style, x, y, width, height);
}

// The handle is null before Create and again once WM_DESTROY has been handled.
Win_Handle Browse_Window(Browse_Pane pane) {
  switch (pane) {
    case Browse_Pane::Path: return Path.window_;
    case Browse_Pane::Menu: return Menu.window_;
    case Browse_Pane::List: return Browse_List_Child().window_;
    case Browse_Pane::Script: return Browse_Script_Child().window_;
    case Browse_Pane::Image: return Browse_Image_Child().window_;
    case Browse_Pane::Info: return Browse_Info_Child().window_;
    case Browse_Pane::Content: return Browse_Content_Child().window_;
  }
  return nullptr;
}

// Flushes at once, since the caption is drawn outside WM_PAINT.
void Browse_Menu_Update(int count) {
  if (!Menu.Exists("Browse_Menu_Update")) return;
  Menu.Update(count);
  (void)Win_Flush_Surface(Menu.window_);
}

const char* Browse_Menu_Caption_Shown() { return Menu.Caption_Text(); }

// Returns the number of lines built, which a refusal by the callback does not lower. Files whose
// line cannot be built are reported and left out.
int Browse_Menu_Read() {
  Browse_Library* lib = Browse_Lib();
  if (lib == nullptr) return 0;
  const bool script = (lib->flags & BROWSE_SCRIPT) != 0;
  // The lines are made under the store's lock and run after it: a read
  // line runs the program's read, which must not wait on the browser.
  std::vector<std::string> lines;
  {
    // The file pointers are used only inside this block; the lines kept after it are copies of the
    // text.
    const Browse_Read_Guard reader(lib->store);
    const std::vector<Browse_File*> files = script ? Browse_Script_Get_Select() : Browse_List_Get_Select();
    for (const Browse_File* f : files) {
      std::string line;
      if (Browse_Read_Line(*f, script, &line))
        lines.push_back(std::move(line));
      else
        Error_Fct(hwnd, Level_Warning, BROWSE_NAME_REFUSED, (f->path + f->name).c_str());
    }
  }
  for (const std::string& quoted : lines) {
    // The callback formats its line: the finished line goes in as "%s", so
    // a name is never a format, and with it the '%' the quoting doubled for
    // text runners goes back to one.
    const std::string line = Single_Percent(quoted);
    Error_Fct(hwnd, Level_Trace, BROWSE_TRACE_SENDING, line.c_str());
    // A line the engine refuses does not stop the others.
    if (lib->line != nullptr) (void)lib->line("%s", line.c_str());
  }
  return static_cast<int>(lines.size());
}

// Passes a new selection to the panes that exist. The information pane shows only the first file,
// while the preview or content pane gets the whole list, and the menu gets the count.
void Browse_Selection_Changed(const Browse_Tree* root, bool script) {
  const std::vector<Browse_File*> files = Browse_Tree_Selection(root);
  if (script) {
    if (Browse_Content_Child().window_ != nullptr) Browse_Content_Update(files);
  } else {
    if (Browse_Image_Child().window_ != nullptr) Browse_Image_Update(files);
    if (Browse_Info_Child().window_ != nullptr) Browse_Info_Update(files.empty() ? nullptr : files[0]);
  }
  // Checked here because Browse_Menu_Update reports a missing window as an error, and the menu may
  // already have been closed.
  if (Menu.window_ != nullptr) Browse_Menu_Update(static_cast<int>(files.size()));
}

// Drops what the panes still hold of the old records: the anchor first, then widgets in use, then
// the shown files. Only panes with a window are updated.
void Browse_Windows_Cleared() {
  Anchor = {};
  for (Browse_Child* c : All) c->Release_Widgets();
  if (Browse_Image_Child().window_ != nullptr) Browse_Image_Update({});
  if (Browse_Info_Child().window_ != nullptr) Browse_Info_Update(nullptr);
  if (Browse_Content_Child().window_ != nullptr) Browse_Content_Update({});
  if (Menu.window_ != nullptr) Browse_Menu_Update(0);
}

void Browse_Windows_Scan_Done(int files) {
  // The anchor is dropped even when the scan found nothing.
  Anchor = {};
  if (files <= 0) return;
  if (Browse_List_Child().window_ != nullptr) Browse_List_Update();
  if (Browse_Script_Child().window_ != nullptr) Browse_Script_Update();
}

void Browse_Windows_Thumbnail() {
  // Only marks the list for repainting; the drawing is left to WM_PAINT.
  if (Browse_List_Child().window_ != nullptr) (void)Win_Invalidate(Browse_List_Child().window_);
}
