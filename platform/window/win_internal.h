// Shared state of the window layer and the interface its two backends
// implement. Not a public header: only the layer's own files include it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/os/os_thread.h"
#include "platform/window/win_dialogs.h"
#include "platform/window/win_input.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "platform/window/win_types.h"

struct Canvas;

struct Win_Class_Record {
  std::string name;
  Win_Proc proc = nullptr;
  std::uint32_t style = 0;
  long background = -1;
  int windows = 0;
};

struct Os_Window {
  Win_Class_Record* cls = nullptr;
  std::string title;
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
  Os_Window* parent = nullptr;  // WS_CHILD windows
  Os_Window* owner = nullptr;   // top-level windows
  std::vector<Os_Window*> children;  // top of the stacking order first
  Win_Rect rect;  // window rectangle: parent's client coordinates, or screen
  int id = 0;
  std::intptr_t user = 0;
  bool minimized = false;
  bool dirty = false;
  bool accept_files = false;
  bool destroying = false;
  Canvas* canvas = nullptr;  // client-sized surface, owned
  int surface_w = 0, surface_h = 0;
  std::vector<std::uint32_t> shown;  // headless: what the last flush showed
  void* native = nullptr;            // backend's record
};

struct Win_Drop {
  std::vector<std::string> paths;
  Win_Point point;
};

class Win_Backend {
 public:
  virtual ~Win_Backend() = default;
  virtual const char* Name() const = 0;
  // [gui] 1 when the backend could start; else `why` says what failed.
  virtual int Open(std::string* why) = 0;
  // [any] The display opened ("" when the backend has none).
  virtual std::string Display_Name() const { return ""; }
  virtual void Close() = 0;
  // [gui] A window record was made / is going away / changed in geometry,
  // style, visibility, title, parent or stacking.
  virtual int Window_Created(Os_Window* w) = 0;
  virtual void Window_Destroyed(Os_Window* w) = 0;
  virtual void Window_Changed(Os_Window* w) = 0;
  virtual void Focus_Changed(Os_Window*) {}
  // [gui] Shows the window's surface.
  virtual void Show_Pixels(Os_Window* w) = 0;
  // [gui] Shows `over` (inside the client area) on top of what is shown,
  // the surface untouched.
  virtual void Show_Over(Os_Window* w, const Win_Pixels& over) = 0;
  virtual int Read_Shown(Os_Window* w, std::vector<std::uint32_t>* out, int* width, int* height) = 0;
  virtual void Cursor_Changed(Win_Cursor) {}
  virtual void Warp(int, int) {}
  virtual int Clipboard_Set(const std::string& text) = 0;
  virtual int Clipboard_Get(std::string* out) = 0;
  // [gui] Turns waiting native events into layer input, without waiting.
  virtual void Pump() = 0;
  // [gui] Sleeps until a native event, a Wake() or the time-out (ms, <0 none).
  virtual void Wait(long timeout_ms) = 0;
  // [any] Ends a Wait() now or makes the next one return at once.
  virtual void Wake() = 0;
  virtual int Message_Box(Os_Window* owner, const char* text, const char* caption, unsigned flags) = 0;
  virtual Win_File_Answer File_Dialog(Os_Window* owner, const Win_File_Request& request) = 0;
};

std::unique_ptr<Win_Backend> Win_Make_Headless_Backend();
std::unique_ptr<Win_Backend> Win_Make_X11_Backend();

struct Win_Gui_Call {
  const std::function<void()>* call = nullptr;
  bool done = false;
  bool ran = false;
};

struct Win_Timer {
  Os_Window* window = nullptr;
  std::uintptr_t id = 0;
  unsigned period = 0;
  std::uint64_t due = 0;
  std::uint64_t order = 0;
};

struct Win_Global {
  // Guarded by `m`: the queue, the live set, the calls for the GUI thread.
  std::mutex m;
  std::condition_variable calls_done;
  bool open = false;
  Os_Thread_Id gui = 0;
  std::deque<Win_Msg> queue;
  std::size_t limit = 10000;
  bool quit = false;
  int quit_code = 0;
  std::unordered_set<Os_Window*> live;
  std::deque<Win_Gui_Call*> calls;
  std::unique_ptr<Win_Backend> backend;

  // GUI thread only.
  int calls_running = 0;  // calls of other threads running now, nested
  std::map<std::string, std::unique_ptr<Win_Class_Record>> classes;
  std::vector<Os_Window*> all;  // creation order
  std::vector<Os_Window*> top;  // top-level windows, top first
  std::vector<Os_Window*> modal;  // boxes whose modal loops run, outermost first
  // What holds the input while boxes and dialogs run, innermost last: a
  // box's window, or NULL for a dialog the backend draws itself.
  std::vector<Os_Window*> input_holders;
  Win_Point message_pos;  // where the pointer was when the message last taken was posted
  std::vector<Win_Timer> timers;
  std::uint64_t timer_order = 0;
  Os_Window* focus = nullptr;
  Os_Window* capture = nullptr;
  Os_Window* active = nullptr;
  std::unordered_set<Win_Drop*> drops;
  std::uint8_t key_now[256] = {};   // async state, written by input
  std::uint8_t key_msg[256] = {};   // state as of the last message taken
  std::atomic<int> cursor{0};
  // Set off the GUI thread: the shape in `cursor` is still to be shown.
  std::atomic<bool> cursor_pending{false};
  // Written on the GUI thread under `m`, read there freely; every posted
  // message, from any thread, takes it under `m`.
  Win_Point cursor_pos;
  // Inside Win_Serve_Busy: a close asked by the window manager is queued
  // for the main loop instead of reaching its window at once.
  bool busy = false;
  std::string clipboard;
  // Double clicks: the last press.
  Os_Window* click_window = nullptr;
  int click_button = -1;
  std::uint64_t click_time = 0;
  Win_Point click_pos;

  // Dialog answers and history: own lock (any thread).
  std::mutex dialog_m;
  std::deque<int> box_answers;
  std::deque<Win_File_Answer> file_answers;
  std::vector<Win_Dialog_Record> history;

  // Set once, by the backend, when the display's connection is lost.
  std::atomic<bool> lost{false};
  // Set once the program was told to end where nobody may be asked.
  std::atomic<bool> unattended{false};
  // The monotonic time in ms at which nobody could answer any more (the
  // first of the two above), 0 while a person can.
  std::atomic<std::uint64_t> nobody_since{0};
  std::string init_why;      // why the last Win_Init failed
  std::string display_name;  // written by Win_Init only

  // Clock.
  std::atomic<bool> manual_clock{false};
  std::atomic<std::uint64_t> manual_ms{0};
};

Win_Global& Win_G();

// [any] The answer of a box nobody can answer (no screen, or the screen
// gone): the cautious one, as closing it gives. IDOK for MB_OK, IDNO for
// MB_YESNO, IDCANCEL otherwise.
int Win_Closed_Box_Answer(unsigned flags);

// [any] The backend lost its display: marks the layer lost and posts a quit
// (once). Called from the backend's I/O error handler.
void Win_Note_Display_Lost();

// [any] 1 when the layer is open and the window live.
bool Win_Live(const Os_Window* w);
// [gui] Runs `call` on the GUI thread; `fail` when the layer is closed.
template <class R, class F>
R Win_On_Gui(F&& f, R fail) {
  if (Win_Is_Gui_Thread()) return f();
  R result = fail;
  if (!Win_Call_On_Gui([&] { result = f(); })) return fail;
  return result;
}

// Geometry helpers (gui).
Win_Rect Win_Frame_Insets(std::uint32_t style, std::uint32_t ex_style);
Win_Point Win_Client_Origin(const Os_Window* w);  // in screen coordinates
int Win_Client_Width(const Os_Window* w);
int Win_Client_Height(const Os_Window* w);
bool Win_Visible_Chain(const Os_Window* w);
bool Win_Enabled_Chain(const Os_Window* w);
Os_Window* Win_Top_Of(Os_Window* w);
// [gui] A press in `w` makes its top-level window the active one. Done when
// the press is taken, not when it arrives: keys typed before the press
// still reach the window that had the focus when they were typed.
void Win_Activate_For_Click(Os_Window* w);
// [gui] Whether pointer, wheel, key and dropped-file input may reach `w`:
// its window and parents are enabled, and while a box or a dialog runs, it
// is the innermost one's window or a window that box owns. A box is modal
// to the whole program, not only to the window that was active when it
// opened (which may be none, or the console): a click elsewhere must not
// act behind it.
bool Win_Takes_Input(const Os_Window* w);
// [gui] While one lives, only `box` (a box's top-level window) and the
// windows it owns take input; a NULL box stands for a dialog the backend
// draws itself, meanwhile none of the layer's windows take input.
class Win_Input_Holder {
 public:
  explicit Win_Input_Holder(Os_Window* box);
  ~Win_Input_Holder();
  Win_Input_Holder(const Win_Input_Holder&) = delete;
  Win_Input_Holder& operator=(const Win_Input_Holder&) = delete;

 private:
  Os_Window* box_;
};
// [gui] The box `w` (a top-level window) runs its modal loop from Begin to
// End: meanwhile it is stacked above every other top-level window.
void Win_Modal_Begin(Os_Window* w);
void Win_Modal_End(Os_Window* w);
// Resizes the surface to the client size, filling new pixels with the background.
void Win_Surface_Fit(Os_Window* w);
// Frees the surface.
void Win_Surface_Free(Os_Window* w);
// Copies the surface's pixels (0x00RRGGBB, top row first); empty when none.
std::vector<std::uint32_t> Win_Surface_Copy(Os_Window* w);

// [gui] Queues a message made by the layer (input); 0 when full.
int Win_Post_Internal(Os_Window* w, unsigned message, Win_WParam wparam, Win_LParam lparam);
// [gui] Calls the procedure now.
Win_Result Win_Call_Proc(Os_Window* w, unsigned message, Win_WParam wparam, Win_LParam lparam);
// [gui] Runs the calls waiting for the GUI thread.
void Win_Run_Gui_Calls();
// [gui] Shows the cursor shape set off the GUI thread, if one waits.
void Win_Show_Pending_Cursor();

// Input entering the layer (gui), from a backend or the synthetic feed.
void Win_Input_Mouse_Move(Os_Window* w, int x, int y);
void Win_Input_Mouse_Button(Os_Window* w, int button, bool down, int x, int y);  // 0 L, 1 R, 2 M
void Win_Input_Wheel(Os_Window* w, int delta);
// `ch`: the character typed (0 none), as the backend found it.
void Win_Input_Key(std::uint32_t keysym, bool down, unsigned ch);
int Win_Input_Drop(Os_Window* w, std::vector<std::string> paths, int x, int y);
void Win_Input_Pointer_Screen(int x, int y);
// [gui] Window-rectangle change from the display (a window manager).
void Win_Input_Reconfigure(Os_Window* w, const Win_Rect& rect);
