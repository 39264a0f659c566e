/*
 * Runs the file browser's main window and owns the library state behind it. Opening stores the
 * kind's flags in Main, then creates the window; its WM_CREATE builds the layout, starts the
 * library and creates the child panes. The scan and icon callbacks reach the window through posted
 * messages, with status texts passing through a queue guarded by a mutex. Moving a splitter bar or
 * resizing the window updates one shared layout, from which bars and panes are placed again.
 * Destroying the window stops the workers, frees the library and resets Main, so the browser can
 * be opened afresh.
 */
#include "panels/browser/browse_work.h"

#include <cstdio>
#include <cstring>

#include "core/model/module_variables.h"
#include "core/services/script_engine.h"
#include "panels/browser/browse_layout.h"
#include "panels/browser/browse_texts.h"
#include "panels/browser/browse_win.h"
#include "panels/browser/browse_work_sort.h"
#include "platform/window/win_input.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_load_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "widgets/buttons.h"
#include "widgets/keys.h"
#include "widgets/progressbar/progress.h"
#include "widgets/tools.h"

namespace {

constexpr long Background = 0xAAAAAA;
constexpr int Browser_Width = 840, Browser_Height = 600;

bool Class_Registered = false;
// Owns the state of the open browser. The scanner holds raw pointers into its tables and store, so
// it must not be reset while a scan runs.
std::unique_ptr<Browse_Library> Library;

// The main window and what it lays out.
struct Main_State {
  Win_Handle window = nullptr;
  uint32_t flags = 0;
  Browse_Layout layout;
  Buttons bars[3];  // horizontal, left, bottom
  // Index of the bar being dragged, as used by Bar(), or -1 when no drag is going on.
  int dragging = -1;
  bool initialised = false;
};
Main_State Main;

// Where the bars are, in the widget kit's y-up coordinates.
Browse_Rect Bar(int i) {
  switch (i) {
    case 0: return Main.layout.Bar_Horizontal();
    case 1: return Main.layout.Bar_Left();
    default: return Main.layout.Bar_Bottom();
  }
}
// The script kind has no bottom bar, so index 2 is neither placed, drawn nor hit there.
int Bar_Count() { return Main.layout.script ? 2 : 3; }

void Place_Bars() {
  for (int i = 0; i < Bar_Count(); ++i) {
    const Browse_Rect r = Bar(i);
    Buttons& b = Main.bars[i];
    b.X = static_cast<short>(r.x);
    b.Y = static_cast<short>(r.y);
    b.W = static_cast<short>(r.width);
    b.H = static_cast<short>(r.height);
    // Init comes after the position and size have been set from the layout.
    b.Init(Main.window);
  }
}

// [inside the window's paint bracket]
void Draw_Bars() {
  for (int i = 0; i < Bar_Count(); ++i) Main.bars[i].Draw();
}

bool Bar_Hit(int i, int x, int y) {
  const Browse_Rect r = Bar(i);
  // The far edges are exclusive: a bar at x 100 with width 7 covers 100 to 106, and 107 is
  // outside.
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The bar under (x, y) in y-up coordinates, -1 for none.
int Bar_At(int x, int y) {
  // The lowest index wins, so where the horizontal bar overlaps a vertical one the horizontal bar
  // is taken.
  for (int i = 0; i < Bar_Count(); ++i)
    if (Bar_Hit(i, x, y)) return i;
  return -1;
}

// [any thread] Queues a text for the list window; the main window shows it.
void Scan_Message(const std::string& text) {
  // The mutex guards the queue, not the library pointer. The scan thread can rely on the pointer
  // because Browse_Lib_Free stops the scanner before it resets Library.
  Browse_Library* lib = Browse_Lib();
  if (lib == nullptr) return;
  // The text goes in as an argument, not as the format, so a percent sign in it is not read as a
  // conversion.
  Error_Fct(hwnd, Level_Trace_1, "%s", text.c_str());
  if (lib->main == nullptr) return;
  {
    std::lock_guard lock(lib->messages_mutex);
    lib->messages.push_back(text);
  }
  (void)Win_Post_Message(lib->main, WM_BROWSE_MESSAGE, 0, 0);
}

// Takes one text per posted message, oldest first. With no library or an empty queue it does
// nothing; with no list window the text is removed and dropped.
void Show_Message() {
  Browse_Library* lib = Browse_Lib();
  if (lib == nullptr) return;
  std::string text;
  {
    std::lock_guard lock(lib->messages_mutex);
    if (lib->messages.empty()) return;
    // Moved out under the lock so that the call into the list window runs after the lock is
    // released and does not hold up a thread that is queueing.
    text = std::move(lib->messages.front());
    lib->messages.pop_front();
  }
  if (Browse_Window(Browse_Pane::List) != nullptr) (void)Browse_List_Message("%s", text.c_str());
}

// Moves the child windows onto their panes.
void Place_Children() {
  const Browse_Layout& l = Main.layout;
  auto move = [](Browse_Pane pane, const Browse_Rect& r) {
    // Panes that this kind did not create have no handle and are skipped.
    if (Win_Handle w = Browse_Window(pane)) (void)Win_Move_Window(w, r.x, r.y, r.width, r.height, 1);
  };
  move(Browse_Pane::Path, l.Path());
  move(Browse_Pane::Menu, l.Menu());
  move(Browse_Pane::List, l.List());
  // The script pane takes the list's rectangle; Create_Children makes one or the other, depending
  // on the flags.
  move(Browse_Pane::Script, l.List());
  move(Browse_Pane::Image, l.Preview());
  move(Browse_Pane::Info, l.Info());
  move(Browse_Pane::Content, l.Content());
}

void Create_Children(Win_Handle window) {
  const Browse_Layout& l = Main.layout;
  auto make = [window](Win_Handle (*create)(Win_Handle, uint32_t, int, int, int, int), const Browse_Rect& r) {
    (void)create(window, 0, r.x, r.y, r.width, r.height);
  };
  make(&Browse_Lib_Path_Create, l.Path());
  make(&Browse_Lib_Menu_Create, l.Menu());
  if (Main.flags & BROWSE_SCRIPT) {
    make(&Browse_Lib_Script_Create, l.List());
    make(&Browse_Lib_Content_Create, l.Content());
  } else {
    make(&Browse_Lib_List_Create, l.List());
    make(&Browse_Lib_Image_Create, l.Preview());
    make(&Browse_Lib_Info_Create, l.Info());
  }
  // Comes last, when the panes of this kind have been created.
  Browse_Menu_Update(0);
}

// The child windows next to a bar, disabled while it is dragged.
void Enable_Beside(int bar, int enable) {
  std::vector<Browse_Pane> panes;
  if (bar == 0) panes = {Browse_Pane::List, Browse_Pane::Script, Browse_Pane::Image, Browse_Pane::Info};
  if (bar == 1)
    panes = {Browse_Pane::Path, Browse_Pane::List, Browse_Pane::Script, Browse_Pane::Image, Browse_Pane::Info};
  if (bar == 2) panes = {Browse_Pane::Image, Browse_Pane::Info};
  for (Browse_Pane p : panes)
    if (Win_Handle w = Browse_Window(p)) (void)Win_Enable_Window(w, enable);
}

Win_Result On_Create(Win_Handle window) {
  // Set before anything else, because Place_Bars hands this handle to the bars.
  Main.window = window;
  Win_Rect client;
  (void)Win_Get_Client_Rect(window, &client);
  Main.layout = Browse_Layout::Make(client.Width(), client.Height(), (Main.flags & BROWSE_SCRIPT) != 0, BUT_DIM - 1);
  Place_Bars();
  // Asked at every opening: a pointer kept from an earlier one may name the
  // storage of a variable that has gone since.
  char** const default_folder =
      static_cast<char**>(Fct_Variable_Get(var_names::DEFAULT_FILE_PATH, nullptr, nullptr, nullptr));
  // Both the variable and the text it points to may be null; Browse_Lib_Init turns a null folder
  // into an empty string and keeps its own copy.
  const char* folder = default_folder != nullptr ? *default_folder : nullptr;
  // On failure the window still opens, but without child panes; the library state remains until
  // On_Destroy.
  Main.initialised = Browse_Lib_Init(Main.flags, folder, &Script_Read_Line, window) == 1;
  if (Main.initialised) Create_Children(window);
  return 0;
}

void On_Destroy() {
  Browse_Lib_Free();
  // Clears the window handle too, which lets Browser_Open create a new window instead of raising
  // the old one.
  Main = Main_State{};
}

}  // namespace

Browse_Library* Browse_Lib() { return Library.get(); }

Win_Handle Browser_Window() { return Main.window; }

const char* Get_Version_Vorlan_Browser(const char* wanted) {
  // The banner lives in this static buffer, so callers share it and must not free it.
  static char banner[64];
  if (wanted != nullptr && std::strcmp(wanted, BROWSE_VERSION) != 0) return nullptr;
  std::snprintf(banner, sizeof banner, BROWSE_BANNER, BROWSE_VERSION, BROWSE_REVISION);
  return banner;
}

bool Browse_Read_Line(const Browse_File& file, bool script, std::string* line) {
  std::string quoted;
  // Folder and name are joined without a separator, so the path must already end in one. On
  // refusal the output is emptied, leaving no earlier line behind to be run by mistake.
  if (!Script_Quote_Argument((file.path + file.name).c_str(), &quoted)) {
    line->clear();
    return false;
  }
  *line = std::string(script ? "Read: script " : "Read: image ") + quoted;
  return true;
}

int Browse_Lib_Init(uint32_t flags, const char* folder, Browse_Line_Fct line, Win_Handle main) {
  // A second call replaces the earlier state, stopping its threads before the new library exists.
  Browse_Lib_Free();
  Library = std::make_unique<Browse_Library>();
  Browse_Library& lib = *Library;
  lib.flags = flags;
  lib.default_folder = folder ? folder : "";
  lib.line = line;
  lib.main = main;
  Browse_Lib_Register(flags);
  if (!(flags & BROWSE_SCRIPT)) {
    lib.icons = std::make_unique<Browse_Icons>(hwnd);
    // Only posts: the user-interface thread may be flushing the queue.
    lib.icons->made = [main](Browse_Tree*, Browse_File*) {
      if (main != nullptr) (void)Win_Post_Message(main, WM_BROWSE_THUMBNAIL, 0, 0);
    };
    (void)lib.icons->Start();
  }
  Browse_Scan_Setup setup;
  setup.flags = flags;
  setup.tables = &lib.tables;
  setup.store = &lib.store;
  // Null for the script kind, which makes no icon thread.
  setup.icons = lib.icons.get();
  setup.owner = hwnd;
  setup.open_progress = [](const char* title, const char* text) -> void* {
    void* p = Progress_Init(hwnd, title, text, nullptr, 0);
    // The browser window is created topmost, so an ordinary progress window could end up hidden
    // behind it.
    if (p != nullptr) Progress_Topmost(p);
    return p;
  };
  setup.message = &Scan_Message;
  setup.cleared = &Browse_Windows_Cleared;
  setup.finished = [main](int count) {
    if (main != nullptr) (void)Win_Post_Message(main, WM_BROWSE_SCAN_DONE, static_cast<Win_WParam>(count), 0);
  };
  lib.scanner = std::make_unique<Browse_Scanner>(setup);
  (void)lib.scanner->Read(nullptr);
  (void)lib.tables.Define(0, BROWSE_TABLE_0);
  // Scripts need no settings files, so they finish here with table 0 alone.
  if (flags & BROWSE_SCRIPT) return 1;

  const bool dicom = (flags & BROWSE_DICOM) != 0;
  // Each file's result is combined by a bitwise and: 0 from the installation file and 1 from the
  // user file give 0, yet both are read. A null path skips its file and leaves the result
  // unchanged.
  int valid = 1;
  if (Inst_Path != nullptr)
    valid &= Browse_Settings_Read(lib.tables, std::string(Inst_Path) + BROWSE_SETTINGS_INSTALL, dicom, hwnd);
  if (Application_Path != nullptr)
    valid &= Browse_Settings_Read(lib.tables, std::string(Application_Path) + BROWSE_SETTINGS_USER, dicom, hwnd);
  if (valid) {
    (void)lib.tables.Build_Dicom();
    lib.tables.Dump(hwnd);
    return 1;
  }
  Error_Fct(hwnd, Level_Warning, BROWSE_INVALID_TESTS);
  lib.tables.Dump(hwnd);
  return 0;
}

void Browse_Lib_Free() {
  if (!Library) return;
  // The scan first: it may be filling the store and queueing thumbnails.
  if (Library->scanner) Library->scanner->Stop();
  // Must precede clearing the store, since the icon callback's signature shows that the thread
  // works on trees and files.
  if (Library->icons) Library->icons->Stop();
  Library->store.Clear();
  Library.reset();
}

int Browse_File_Read(const char* folder) {
  if (!Library || !Library->scanner) return 0;
  return Library->scanner->Read(folder);
}

Win_Result WndProcBrowserMain(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  // Handled before the window check, because Main.window is not set until On_Create runs.
  if (message == WM_CREATE) return On_Create(window);
  if (window != Main.window) return Win_Default_Proc(window, message, wparam, lparam);
  switch (message) {
    case WM_SIZE: {
      Win_Rect client;
      // An empty client area is ignored, so the layout keeps its last usable proportions.
      if (Win_Get_Client_Rect(window, &client) && client.Width() > 0 && client.Height() > 0) {
        Main.layout.Resize(client.Width(), client.Height());
        Place_Bars();
        Place_Children();
        (void)Win_Invalidate(window);
      }
      return 0;
    }
    case WM_PAINT:
      Win_Begin_Paint(window);
      Draw_Bars();
      Win_End_Paint(window);
      return 0;
    case WM_MOUSEMOVE: {
      // Window rows count downwards and the layout counts upwards: with H at 500, row 0 becomes
      // 499 and row 499 becomes 0.
      const int x = Win_Get_X(lparam), y = Main.layout.H - 1 - Win_Get_Y(lparam);
      if (Main.dragging >= 0) {
        // The bar gets the pointer's absolute position, not the distance moved.
        if (Main.dragging == 0) Main.layout.Drag_Horizontal(y);
        if (Main.dragging == 1) Main.layout.Drag_Left(x);
        if (Main.dragging == 2) Main.layout.Drag_Bottom(x);
        Place_Bars();
        Place_Children();
        (void)Win_Invalidate(window);
        return 0;
      }
      const bool across = Bar_Hit(0, x, y);
      const bool down = Bar_Hit(1, x, y) || (Bar_Count() > 2 && Bar_Hit(2, x, y));
      (void)Win_Set_Cursor(across && down ? Win_Cursor::Size_All
                           : across       ? Win_Cursor::Size_NS
                           : down         ? Win_Cursor::Size_WE
                                          : Win_Cursor::Arrow);
      return 0;
    }
    case WM_LBUTTONDOWN:
      Main.dragging = Bar_At(Win_Get_X(lparam), Main.layout.H - 1 - Win_Get_Y(lparam));
      if (Main.dragging >= 0) Enable_Beside(Main.dragging, 0);
      return 0;
    case WM_LBUTTONUP:
    case WM_KILLFOCUS:
      // Losing the focus ends a drag as well, since the button release may then go elsewhere. The
      // panes beside all three bars are enabled, whichever one was dragged.
      for (int bar = 0; bar < 3; ++bar) Enable_Beside(bar, 1);
      Main.dragging = -1;
      (void)Win_Invalidate(window);
      return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
      (void)Parse_Keyboard(window, message, wparam, lparam);
      return 0;
    case WM_BROWSE_SCAN_DONE:
      Browse_Windows_Scan_Done(static_cast<int>(wparam));
      return 0;
    case WM_BROWSE_MESSAGE:
      Show_Message();
      return 0;
    case WM_BROWSE_THUMBNAIL:
      Browse_Windows_Thumbnail();
      return 0;
    // The loss of one child closes the whole browser; the cleanup follows in WM_DESTROY.
    case WM_BROWSE_CHILD_GONE:
      (void)Win_Destroy_Window(window);
      return 0;
    case WM_CLOSE:
      (void)Win_Destroy_Window(window);
      return 0;
    case WM_DESTROY:
      On_Destroy();
      return 0;
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}

int Browser_Create() {
  // Registering again is refused harmlessly while the class exists; a new
  // window layer (after Win_Shutdown) gets it back.
  Win_Class c;
  c.name = BROWSE_CLASS_MAIN;
  c.proc = &WndProcBrowserMain;
  c.background = Background;
  (void)Win_Register_Class(c);
  Class_Registered = true;
  return 1;
}

int Browser_Exit() {
  // The window goes first, so that the class is no longer in use when it is unregistered.
  if (Main.window != nullptr) (void)Win_Destroy_Window(Main.window);
  if (Class_Registered) (void)Win_Unregister_Class(BROWSE_CLASS_MAIN);
  Class_Registered = false;
  return 1;
}

int Browser_Open(int kind) {
  Error_Fct(hwnd, Level_Trace, BROWSE_TRACE_OPEN);
  // An open browser is raised whatever kind is asked for: requesting scripts while images are
  // shown leaves the images.
  if (Main.window != nullptr) {
    (void)Win_Enable_Window(Main.window, 1);
    (void)Win_Show_Window(Main.window, SW_SHOWNORMAL);
    (void)Win_Raise_Window(Main.window);
    return 1;
  }
  uint32_t flags = Browse_Kind_Flags(kind);
  if (flags == 0) return 0;
  (void)Browser_Create();
  // Only the low byte of the value counts: 0x01 sets the flag, 0x100 does not.
  if (reinterpret_cast<std::intptr_t>(Fct_Variable_Value(var_names::INTERFACE_ANONYMOUS, nullptr, nullptr, nullptr)) &
      0xFF)
    flags |= BROWSE_ANONYMOUS;
  // Must be stored before the window is created, because On_Create reads the flags to choose the
  // layout, library and panes.
  Main.flags = flags;
  const char* title = kind == 0 ? BROWSE_TITLE_DICOM : kind == 1 ? BROWSE_TITLE_IMAGE : BROWSE_TITLE_SCRIPT;
  const Win_Handle window =
      Win_Create_Window(BROWSE_CLASS_MAIN, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_ACCEPTFILES,
                        CW_USEDEFAULT, CW_USEDEFAULT, Browser_Width, Browser_Height, nullptr, 0, nullptr);
  return window != nullptr ? 1 : 0;
}
