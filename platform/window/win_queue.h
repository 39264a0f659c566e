// The message queue of the GUI thread, window procedures and timers.
//
// Posted messages wait in one bounded queue; a post that finds it full is
// refused, so callers can see "post failed". WM_PAINT (windows whose client
// area is invalid) and WM_TIMER (timers that are due) are made when the
// queue holds nothing else that matches, in that order; WM_QUIT comes when
// no posted message matches. Keyboard messages queued without a window (the
// layer's own key input) go to the window that has the focus, else the
// active one, when they are taken, and are dropped when there is none.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/window/win_types.h"

// Capacity of the queue unless changed.
inline constexpr std::size_t WIN_QUEUE_LIMIT = 10000;

// [any thread] Queues a message for `window` (NULL: a thread message). 0 when
// the queue is full, the layer is closed or the window is not live.
[[nodiscard]] int Win_Post_Message(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam);

// [any thread] Calls the window's procedure on the GUI thread and answers
// its result; a worker waits until the GUI thread has run it. 0 for a window
// that is not live.
Win_Result Win_Send_Message(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam);

// [any thread] Asks the GUI loop to end: WM_QUIT with `code` in wparam.
void Win_Post_Quit_Message(int code);

// [gui thread] Waits for a message for `window` (NULL: any) in [first, last]
// (0, 0: all) and removes it. 1 for a message, 0 for WM_QUIT, -1 when
// `window` is not live or the layer is closed.
int Win_Get_Message(Win_Msg* out, Win_Handle window, unsigned first, unsigned last);

// [gui thread] As Win_Get_Message without waiting: 1 when a message was
// found (removed with PM_REMOVE), 0 when none.
int Win_Peek_Message(Win_Msg* out, Win_Handle window, unsigned first, unsigned last, unsigned options);

// [gui thread] Removes every queued message for `window` (NULL: any window)
// in [first, last] and answers how many; the wake-up and pointer-move
// coalescing the main loop and the image windows do.
int Win_Discard_Messages(Win_Handle window, unsigned first, unsigned last);

// [gui thread] Waits until a message may be there or `timeout_ms` passes
// (Os_Infinite: no limit). 1 when something arrived, 0 on time-out.
int Win_Wait_Message(unsigned timeout_ms);

// [gui thread] Where the pointer was on the screen when the message last
// taken from the queue (Win_Get_Message, or Win_Peek_Message with
// PM_REMOVE) was posted: for a key, where the pointer was as it was typed,
// whatever moved since.
Win_Point Win_Get_Message_Pos();

// [gui thread] Hands the message to its window's procedure; thread messages
// and dead windows answer 0.
Win_Result Win_Dispatch_Message(const Win_Msg* msg);

// [gui thread] Runs a nested loop (modal boxes and dialogs) until
// `finished` answers true: 1. When WM_QUIT arrives first it is posted again
// for the outer loop and the answer is 0.
int Win_Modal_Loop(const std::function<bool()>& finished);
// [gui thread] Win_Modal_Loop for the box `window` (a shown top-level
// window): while the loop runs the box stays above every other window of
// the program, whatever is raised or clicked meanwhile, so that it can
// always be answered, and only the box and the windows it owns take
// pointer, key and dropped-file input; a box opened from inside it goes
// above it and takes the input in its turn.
int Win_Modal_Loop_Of(Win_Handle window, const std::function<bool()>& finished);

// [any thread] Runs `call` on the GUI thread and waits for it; runs it at
// once on the GUI thread itself. 0 when the layer is closed (not run).
int Win_Call_On_Gui(const std::function<void()>& call);
// [any thread] Calls of other threads waiting for the GUI thread to run them.
std::size_t Win_Gui_Calls_Waiting();
// [gui thread] 1 while a call another thread carried here runs on this
// thread (its caller waits for it to return), 0 otherwise and elsewhere.
int Win_Gui_Call_Running();

// [any thread] Changes the queue's capacity (at least 1); answers the old one.
std::size_t Win_Queue_Set_Limit(std::size_t limit);
// [any thread] Messages now waiting in the queue.
std::size_t Win_Queue_Count();

// [any thread] Starts or restarts timer `id` (not 0) of `window`: WM_TIMER
// with wparam id every `period_ms` (at least 10). Answers id, 0 on failure.
std::uintptr_t Win_Set_Timer(Win_Handle window, std::uintptr_t id, unsigned period_ms);
// [any thread] Stops a timer; 0 when there was none.
int Win_Kill_Timer(Win_Handle window, std::uintptr_t id);

// [any thread] The procedure for messages a window procedure does not handle:
// WM_CLOSE destroys the window, WM_PAINT validates it and shows its surface.
Win_Result Win_Default_Proc(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam);
