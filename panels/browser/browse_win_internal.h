// What the browser's child windows share: one base class whose virtual
// handlers the common window procedure calls, and small helpers for the
// widget kit's y-up coordinates. Internal to file_browser.
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

#include "panels/browser/browse_records.h"
#include "panels/browser/browse_win.h"
#include "platform/window/win_types.h"
#include "widgets/keys.h"

class Boxs;

// Colours of the browser's panes (0x00BBGGRR).
inline constexpr uint32_t BROWSE_BLUE = 0xFF0000;         // (0, 0, 255)
inline constexpr uint32_t BROWSE_YELLOW = 0x00FFFF;       // (255, 255, 0)
inline constexpr uint32_t BROWSE_DARK_RED = 0x00007F;     // (127, 0, 0)
inline constexpr uint32_t BROWSE_DARK_GREEN = 0x005F00;   // (0, 95, 0)
inline constexpr uint32_t BROWSE_TEXT_AREA = 0xECECEC;    // where trees and texts are drawn

// [gui thread] The frame box of a pane: the window less 1 pixel each side.
void Browse_Pane_Frame(Boxs* frame, Win_Handle window, int width, int height, uint32_t colour);

// Mouse positions handed to the handlers are client pixels, y down.
class Browse_Child {
 public:
  Browse_Child(const char* class_name, const char* creator) : class_name_(class_name), creator_(creator) {}
  virtual ~Browse_Child() = default;
  Browse_Child(const Browse_Child&) = delete;
  Browse_Child& operator=(const Browse_Child&) = delete;

  // Lays the widgets out for the client size (width_, height_).
  virtual void Layout() = 0;
  // Inside the paint bracket of the window.
  virtual void Paint() = 0;
  virtual void Press(int /*event*/, int /*x*/, int /*y*/, unsigned /*modifiers*/) {}
  virtual void Release(int /*event*/, int /*x*/, int /*y*/, unsigned /*modifiers*/) {}
  virtual void Move(int /*event*/, int /*x*/, int /*y*/) {}
  virtual void Scroll(int /*steps*/, int /*x*/, int /*y*/) {}
  virtual void Key(Key_Code /*code*/) {}
  virtual void Release_Widgets() {}
  // The window is going: free what it holds.
  virtual void Destroyed() {}
  // Shows what a handler put off (WM_BROWSE_DEFERRED): pop-ups wait until
  // no handler holds the store's lock, since their modal loop runs others.
  virtual void Deferred() {}

  Win_Handle Create(Win_Handle parent, uint32_t style, int x, int y, int width, int height);
  // Reports that the window does not exist, naming `where`; true when it does.
  bool Exists(const char* where) const;
  // The create function named when the window is missing.
  void Missing_Name(const char* name) { missing_ = name; }

  const char* class_name_;
  const char* creator_;
  const char* missing_ = creator_;
  bool registered_ = false;
  bool laid_out_ = false;
  Win_Handle window_ = nullptr;
  int width_ = 0, height_ = 0;
  int wheel_ = 0;
};

// [gui thread] y-up coordinate of the bottom of a band of client rows
// [top, top + height) in a window `client_height` tall.
inline int Browse_Up(int client_height, int top, int height) { return client_height - top - height; }

// The store's reader lock, taken only by the outermost user on the thread:
// a window's handler may call another window's update, which reads records
// too, and a shared lock taken twice by one thread can wait on a writer.
class Browse_Read_Guard {
 public:
  explicit Browse_Read_Guard(const Browse_Store& store) {
    if (depth_++ == 0) lock_ = store.Reader();
  }
  ~Browse_Read_Guard() { --depth_; }
  Browse_Read_Guard(const Browse_Read_Guard&) = delete;
  Browse_Read_Guard& operator=(const Browse_Read_Guard&) = delete;

 private:
  // Per thread, not a cache: how deep this thread's guards nest.
  static inline thread_local int depth_ = 0;
  std::shared_lock<std::shared_mutex> lock_;
};

// Key actions shared by the windows.
enum class Browse_Key : uint8_t { None, Bigger, Smaller, Left, Right, Next, Previous, Char };
// The action of a key code; for Char, *c is the character typed.
[[nodiscard]] Browse_Key Browse_Key_Action(Key_Code code, int* c);

// [gui thread] Thumbnails one step bigger or smaller; the list is redrawn.
void Browse_Icon_Key(bool bigger);
// [gui thread] The library's scan is running (windows do not take the focus).
[[nodiscard]] bool Browse_Scan_Running();
// [gui thread] Tells the preview, information and read button what the
// tree `root` has selected now.
void Browse_Selection_Changed(const Browse_Tree* root, bool script);

// [gui thread, store reader lock] The selected files of the list window's
// current tree.
[[nodiscard]] std::vector<Browse_File*> Browse_List_Get_Select();
// [gui thread] The file the information window shows, or NULL.
[[nodiscard]] const Browse_File* Browse_Info_File();
// [gui thread] The read button's caption as shown (NULL before it is laid out).
[[nodiscard]] const char* Browse_Menu_Caption_Shown();
// [gui thread] The lines the list window's message area shows, top first
// (empty when it shows a tree or the help).
[[nodiscard]] std::vector<std::string> Browse_List_Message_Shown();

// The tree windows' shared selection anchor (one for the library).
struct Browse_Selection;
[[nodiscard]] Browse_Selection& Browse_Anchor();

// The child window objects (each has one instance).
Browse_Child& Browse_Path_Child();
Browse_Child& Browse_Menu_Child();
Browse_Child& Browse_List_Child();
Browse_Child& Browse_Script_Child();
Browse_Child& Browse_Image_Child();
Browse_Child& Browse_Info_Child();
Browse_Child& Browse_Content_Child();
