// Change broadcasting: Fct_Update (something must be recomputed) and
// Fct_Redraw (something must be drawn again).
//
// A 64-bit mask goes three ways at once: into the global pending words
// $FLAG_UPDATE / $FLAG_REDRAW that the host's pump drains, into the words of
// the windows and 2D objects concerned (the second stage, Fct_Update_B and
// Fct_Redraw_B), and, through the change sink the program installs, a
// wake-up for the host (the host's sink posts WM_USER+2 / WM_USER+3 to its
// main window, wparam the high 32 bits, lparam the low 32). Bit 62 holds and bit 63 releases broadcasting, nested: between them
// the global words and the messages wait, and the release that brings the
// count back to 0 delivers the gathered bits once.
//
// Any thread may broadcast: everything runs under "Critical_Region" and the
// host learns of it through the sink. Only the pump of a bit-31 redraw is a
// direct call; a worker thread's request is carried to the GUI thread by the
// sink instead, so no drawing ever runs on a worker.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/model/change_words.h"
#include "core/model/geometry_types.h"

// The frame update bits, the control bits and the routing masks are named in
// change_words.h.

// Flag-word bits the object stage sets along with UPDATE_DATA_TAG.
inline constexpr std::uint64_t UPDATE_DATA_TAG_FLAGS = 0x260000ull;

// Window and object arguments of the C entry points are pointers or these
// small codes.
inline constexpr std::uintptr_t BROADCAST_NONE = 8;     // window: global word only; object: no object
inline constexpr std::uintptr_t BROADCAST_CURRENT = 4;  // window: $WINDOW_CUR; object: filter 4
inline constexpr std::uintptr_t BROADCAST_CODE_MAX = 8;

class Vorlan_Window;
class Vorlan_2D;

// Whom a broadcast concerns, as C++ code names it: one window, one 2D object,
// or a code (All: every window or every object, the C argument NULL; None:
// the global word only, or no object; Current: the current window, or filter
// 4 of the objects; Code(k): window iterator mode or object filter k, 1 to
// 7). The C entry points take the same thing as a void*: Arg() is that
// argument and From_Arg() reads one back.
class Broadcast_Target {
 public:
  constexpr Broadcast_Target() = default;
  constexpr Broadcast_Target(std::nullptr_t) {}
  Broadcast_Target(Vorlan_Window* window) : arg_(reinterpret_cast<std::uintptr_t>(window)) {}
  Broadcast_Target(Vorlan_2D* object) : arg_(reinterpret_cast<std::uintptr_t>(object)) {}

  static constexpr Broadcast_Target All() { return Broadcast_Target(); }
  static constexpr Broadcast_Target None() { return Broadcast_Target(BROADCAST_NONE, 0); }
  static constexpr Broadcast_Target Current() { return Broadcast_Target(BROADCAST_CURRENT, 0); }
  // A code past 8 is none of them: it reads as None.
  static constexpr Broadcast_Target Code(std::uintptr_t code) {
    return Broadcast_Target(code <= BROADCAST_CODE_MAX ? code : BROADCAST_NONE, 0);
  }
  // [any thread] The argument of the C entry points, code or pointer.
  static Broadcast_Target From_Arg(const void* arg) {
    return Broadcast_Target(reinterpret_cast<std::uintptr_t>(arg), 0);
  }
  void* Arg() const { return reinterpret_cast<void*>(arg_); }

  constexpr bool Is_Code() const { return arg_ <= BROADCAST_CODE_MAX; }
  constexpr bool Is_All() const { return arg_ == 0; }
  constexpr bool Is_None() const { return arg_ == BROADCAST_NONE; }
  constexpr bool Is_Current() const { return arg_ == BROADCAST_CURRENT; }
  // The code (0 to 8); meaningful only when Is_Code().
  constexpr std::uintptr_t Code() const { return arg_; }
  // The window or object; NULL for a code.
  Vorlan_Window* Window() const { return Is_Code() ? nullptr : reinterpret_cast<Vorlan_Window*>(arg_); }
  Vorlan_2D* Object() const { return Is_Code() ? nullptr : reinterpret_cast<Vorlan_2D*>(arg_); }
  constexpr bool operator==(const Broadcast_Target& other) const { return arg_ == other.arg_; }

 private:
  constexpr Broadcast_Target(std::uintptr_t arg, int) : arg_(arg) {}
  std::uintptr_t arg_ = 0;
};

// The host's pump stored in $FCT_REDRAW: drains the two words it is given
// and answers the update bits it handled.
using Redraw_Pump_Fct = std::uint64_t (*)(std::uint64_t* flag_update, std::uint64_t* flag_redraw);

// [any thread] Broadcasts an update. `window` and `object` are pointers or
// codes (NULL: every window, every object); `region` NULL means whole frames.
// 1 when done; 0 when "Critical_Region" could not be entered (reported).
int Fct_Update(Update_Word mask, void* window, void* object, Region_2D* region);
// [any thread] Broadcasts a redraw; with bit 31 the host's pump runs at the
// end, outside the region (carried to the GUI thread from a worker).
int Fct_Redraw(Redraw_Word mask, void* window, void* object, Region_2D* region);

// [any thread] The same broadcasts with typed targets (C++ callers).
inline int Fct_Update(Update_Word mask, Broadcast_Target window, Broadcast_Target object, Region_2D* region) {
  return Fct_Update(mask, window.Arg(), object.Arg(), region);
}
inline int Fct_Redraw(Redraw_Word mask, Broadcast_Target window, Broadcast_Target object, Region_2D* region) {
  return Fct_Redraw(mask, window.Arg(), object.Arg(), region);
}

// [inside "Critical_Region"] The second stage for one window (a pointer or
// 8): the installed stage below, nothing while none is installed.
void Fct_Update_B(std::uint64_t mask, void* window, void* object, Region_2D* region);
void Fct_Redraw_B(std::uint64_t mask, void* window, void* object, Region_2D* region);

// What the windows and the 2D tree do with a broadcast, installed by the
// model once they exist.
struct Broadcast_Stage {
  // One window's second stage (window is a Vorlan_Window or 8).
  void (*update_b)(std::uint64_t mask, void* window, void* object, Region_2D* region) = nullptr;
  void (*redraw_b)(std::uint64_t mask, void* window, void* object, Region_2D* region) = nullptr;
  // Calls `each` for every window the window iterator yields with `code`
  // (0 to 7) as its mode, in an iterator slot named `name`; nothing when no
  // slot is free.
  void (*for_each_window)(unsigned code, const char* name, void (*each)(void* window, void* context),
                          void* context) = nullptr;
};

// [gui thread, start-up] Installs the second stage (copied).
void Broadcast_Stage_Set(const Broadcast_Stage& stage);

// Where the global words' wake-ups go: the program installs one sink, which
// hands each change word to the GUI thread (the host posts it to its main
// window). Without a sink a wake-up counts as a failed post, and every thread
// may run the pump itself.
enum class Change_Channel : std::uint8_t { Update, Redraw };
struct Change_Sink {
  // [any thread] Hands `mask` over (0 for a bare wake-up of the redraw
  // pump); 1 when it was taken, 0 when it could not be.
  int (*post)(Change_Channel channel, std::uint64_t mask) = nullptr;
  // [any thread] True on the thread that may draw now.
  bool (*may_draw_here)() = nullptr;
};
// [gui thread, start-up] Installs the sink (copied); an empty one removes it.
void Change_Sink_Install(const Change_Sink& sink);

// The process-wide broadcasting state, for diagnostics and tests.
struct Broadcast_State {
  int update_hold = 0;
  int redraw_hold = 0;
  std::uint64_t update_pending = 0;
  std::uint64_t redraw_pending = 0;
  unsigned update_post_failures = 0;
  unsigned redraw_post_failures = 0;
};
// [any thread] A copy of the state.
Broadcast_State Broadcast_State_Get();
// [gui thread] Back to the load state (no holds, nothing pending, no
// failures); for a host that restarts its model, and for tests.
void Broadcast_Reset();
