// Window_Record: the data model's part of one image window (its mode, its
// pending words, the size of its image area and the camera of its 3D view),
// and the two conversions between the scrolled drawing plane of the database
// view (SPACE_PLANE, y down) and the window's pixels (SPACE_WINDOW, y up).
// The window itself, Vorlan_Window, adds the widgets around it and lives in
// the view (core/view/vorlan_window.h): the model holds window pointers and
// reads a window's record through Window_Record_Of, never its widgets.
//
// The window module creates the windows, keeps them in $WINDOW_PT and owns
// them; everybody else receives pointers. Class_A is the display mode
// (WINDOW_MODE_*), Class_B the window index, which is also the slot of the
// window in every per-window word array.
//
// Threads: the fields are written on the GUI thread; broadcasts OR bits into
// the three words inside "Critical_Region".
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"
#include "core/model/vorlan_base.h"
#include "platform/os/os_handle.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

// Number of per-window slots of every word array ($WINDOW_MAX).
inline constexpr int WINDOW_SLOTS = 10;

// Module field of a window with no mode module (category 8, index 0xFFFF).
inline constexpr std::uint32_t WINDOW_MODULE_NONE = 0x8FFFF;

class Vorlan_Window;  // core/view/vorlan_window.h

class Window_Record : public Vorlan {
 public:
  std::uint32_t Module = WINDOW_MODULE_NONE;  // coded as Vorlan_Module_Cur
  std::uint8_t State = 0;                     // 1 on (shown), 0 off
  std::uint64_t Update_A = 0;                 // update bits pending for this window
  std::uint64_t Update_B = 0;                 // the same for the deferred pass
  std::uint64_t Redraw = 0;                   // redraw bits pending for this window
  std::uint16_t Image_W = 0;                  // drawing area in pixels
  std::uint16_t Image_H = 0;                  // and the y flip of the conversions
  Matrix_4x4 View_Rotation;                   // rotation of the 3D view
  Matrix_4x4 Model_View;                      // of the last 3D drawing
  Matrix_4x4 Projection;                      // of the last 3D drawing
  float FOV = 27.0f;                          // degrees; 0.01 or less: orthographic
  Vector_4 Eye{0.0f, 0.0f, 1.0f, 0.0f};       // from the centre to the camera
  Vector_4 Up{0.0f, 1.0f, 0.0f, 0.0f};
  Vector_4 Viewport_Org;                      // x, y of the 3D viewport's origin
  Vector_4 Viewport_Dim;                      // its width and height
  float View_Extent = 1.0f;                   // size of the scene the view frames
  Point_3D View_Centre;                       // tag 0 at construction
  Win_Handle Window_Handle = nullptr;         // the child window in the main window
  Win_Handle Draw_Handle = nullptr;           // the inner window OpenGL draws into

  Window_Record(const Window_Record&) = delete;
  Window_Record& operator=(const Window_Record&) = delete;
  virtual ~Window_Record() = default;

  // [any thread] The Module field.
  std::uint32_t Module_Get() const { return Module; }
  // [gui thread]
  void Module_Set(std::uint32_t module) { Module = module; }

  // [any thread] Window plane (tag 7) to window pixels (tag 8): x − hs,
  // H − (y − vs), with the scroll values truncated toward zero.
  Point_2D Inf_2_Wnd(const Point_2D& p) const;
  // [any thread] Both corners converted, each axis ordered again.
  Region_2D Inf_2_Wnd(const Region_2D& r) const;
  // [any thread] Window pixels to the window plane (tag 7): x + hs, H − (y − vs).
  Point_2D Wnd_2_Inf(const Point_2D& p) const;
  Region_2D Wnd_2_Inf(const Region_2D& r) const;

 protected:
  // Mode 2 (WINDOW_MODE_ONE), index 0, magic 0xACBC, module 0x8FFFF, words 0,
  // view rotation a half turn about x.
  Window_Record();

 private:
  // The scroll of the plane in whole pixels, cut toward zero: the window's
  // scroll bars hold it.
  virtual int Scroll_X() const = 0;
  virtual int Scroll_Y() const = 0;
};

// [any thread] The record of a window; NULL for NULL or a code.
Window_Record* Window_Record_Of(Vorlan_Window* window);
const Window_Record* Window_Record_Of(const Vorlan_Window* window);
// [gui thread] How a window gives its record: installed by the window's own
// constructor, so it is in place before the first window exists.
using Window_Record_Fct = Window_Record* (*)(Vorlan_Window* window);
void Window_Record_Install(Window_Record_Fct record);

// Window arguments of the flag words, iterators and broadcasts: a window, or
// one of these codes in place of the pointer.
inline constexpr std::uintptr_t WINDOW_CODE_CURRENT = 4;  // $WINDOW_CUR; none: as 8
inline constexpr std::uintptr_t WINDOW_CODE_NONE = 8;     // no window: slot 0
// [any thread] A code as a window argument (NULL is "every window").
inline Vorlan_Window* Window_Code(std::uintptr_t code) { return reinterpret_cast<Vorlan_Window*>(code); }
// [any thread] True when the argument is a code 1 to 8 rather than a window.
inline bool Window_Is_Code(const Vorlan_Window* window) {
  const auto value = reinterpret_cast<std::uintptr_t>(window);
  return value != 0 && value <= 8;
}

// The window list of the window module ($WINDOW_NB, $WINDOW_PT, $WINDOW_CUR),
// read through the cached variable addresses.
// [any thread] The count, 0 when not registered or negative; at most 10.
int Window_List_Count();
// [any thread] Window i of $WINDOW_PT, NULL when out of range or missing.
Vorlan_Window* Window_List_Get(int i);
// [any thread] $WINDOW_CUR, NULL when there is none.
Vorlan_Window* Window_List_Current();
// [any thread] The word slot of a window: its index when 0 to 9; 0 for NULL,
// a code, or a window whose index is out of range (that one is reported).
int Window_Slot(const Vorlan_Window* window);
