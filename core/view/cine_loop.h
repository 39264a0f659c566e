// Cine loops: a node whose expansion state in a window is FLAG_EXPAND_LOOP
// steps through its children on a timer of the image window, one child per
// tick at the node's loop speed (1 to 30 frames per second).
//
// Timer ids 1 to 99 index one table of (node, window) pairs; the image
// window's procedure hands each WM_TIMER to TimerProc. A node that goes away
// stops its own loops (its destructor calls Fct_Loop_Forget).
//
// Threads: [gui thread]: the ticks arrive as messages of the GUI thread.
#pragma once

#include <cstdint>

#include "platform/os/os_handle.h"

class Vorlan_2D;
class Vorlan_Window;

inline constexpr int LOOP_TIMER_MAX = 100;  // ids 1 to 99

// Starts (or re-arms with the current speed) the loop of the node in the
// window when the node is in the loop state; with `recursive`, every child
// the same way. 1; 0 on the first failure (reported), loops already started
// keep running.
int Fct_Loop_Start(Vorlan_Window* window, Vorlan_2D* node, std::uint8_t recursive);
// Stops the node's loop in the window; with `recursive`, the children's too.
// 1; 0 when a timer could not be killed (reported).
int Fct_Loop_Stop(Vorlan_Window* window, Vorlan_2D* node, std::uint8_t recursive);

// The tick of timer `id`: the next child, or the loop stopped when the node
// left the loop state (or has no children left).
void TimerProc(Win_Handle handle, unsigned message, std::uintptr_t id, std::uint32_t time);

// One loop step: `child` becomes the window's current child in place of
// `old` (no new layout, the old child's selection kept outside 3D windows).
void Local_Change_Child(Vorlan_Window* window, Vorlan_2D* child, Vorlan_2D* old);

// Kills every loop timer of the node (on the handle it was set on) and
// clears its table entries; called by the node's destructor, which may run
// after the node's windows are gone.
void Fct_Loop_Forget(Vorlan_2D* node);

// How the loops set and kill timers: the window layer's Win_Set_Timer and
// Win_Kill_Timer unless replaced (a test's fake timer). NULL restores them.
struct Loop_Timer_Ops {
  std::uintptr_t (*set)(Win_Handle window, std::uintptr_t id, unsigned period_ms) = nullptr;
  int (*kill)(Win_Handle window, std::uintptr_t id) = nullptr;
};
void Fct_Loop_Timer_Ops_Set(const Loop_Timer_Ops* ops);

// The node and window of timer `id`, NULL when the id is free or out of range.
Vorlan_2D* Fct_Loop_Node(std::uintptr_t id);
Vorlan_Window* Fct_Loop_Window(std::uintptr_t id);
