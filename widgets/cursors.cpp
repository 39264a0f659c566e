/*
 * Keeps one cursor state for the whole program behind a lock: a count of nested waits and the last
 * shape call. A shape call swaps the cursor and remembers the one it replaced, but during a wait
 * it leaves that state alone. Starting a wait first undoes a remembered shape, then saves the
 * cursor it covers, which comes back once the count is down to zero.
 */
#include "widgets/cursors.h"

#include <mutex>

#include "support/utilcore/messages.h"

namespace {

struct Cursor_State {
  int wait = 0;
  int shape = 0;
  // Unset stands for "nothing remembered".
  Win_Cursor replaced = Win_Cursor::Unset;
  Win_Cursor before_wait = Win_Cursor::Unset;
};

Cursor_State g_cursor;
// Waits start and end on worker threads too (a job's controller, a save).
std::mutex g_cursor_lock;

// The caller must hold g_cursor_lock, since std::mutex cannot be locked twice by one thread. One
// call undoes either a shape or the waits, not both.
void Reset_Locked() {
  if (g_cursor.replaced != Win_Cursor::Unset && g_cursor.shape != 0) {
    Win_Set_Cursor(g_cursor.replaced);
    g_cursor.shape = 0;
    return;
  }
  if (g_cursor.wait != 0) {
    if (g_cursor.before_wait != Win_Cursor::Unset) Win_Set_Cursor(g_cursor.before_wait);
    g_cursor.wait = 0;
  }
}

void Set_Shape(Win_Cursor cursor, int shape) {
  std::lock_guard lock(g_cursor_lock);
  if (g_cursor.wait > 0) {
    Win_Set_Cursor(Win_Cursor::Wait);
    return;
  }
  g_cursor.replaced = Win_Set_Cursor(cursor);
  g_cursor.shape = shape;
}

}  // namespace

void Set_Curs(Win_Handle /*window*/, Win_Cursor cursor) { Set_Shape(cursor, 1); }

void Set_Curs_Arrow(Win_Handle /*window*/) { Set_Shape(Win_Cursor::Arrow, 5); }

void Set_Curs_Cross(Win_Handle /*window*/) { Set_Shape(Win_Cursor::Cross, 4); }

void Set_Curs_Drag(Win_Handle /*window*/) { Set_Shape(Win_Cursor::Arrow, 3); }

void Set_Curs_Wait(Win_Handle /*window*/) {
  std::lock_guard lock(g_cursor_lock);
  if (g_cursor.wait > 0) {
    Win_Set_Cursor(Win_Cursor::Wait);
    ++g_cursor.wait;
    return;
  }
  // Undoing the shape first lets before_wait remember the cursor beneath it.
  if (g_cursor.shape != 0) Reset_Locked();
  g_cursor.before_wait = Win_Set_Cursor(Win_Cursor::Wait);
  g_cursor.wait = 1;
}

void Reset_Curs_Wait(Win_Handle /*window*/) {
  std::lock_guard lock(g_cursor_lock);
  if (g_cursor.wait > 0) --g_cursor.wait;
  if (g_cursor.wait == 0 && g_cursor.before_wait != Win_Cursor::Unset) Win_Set_Cursor(g_cursor.before_wait);
}

void Reset_Curs(Win_Handle /*window*/) {
  std::lock_guard lock(g_cursor_lock);
  Reset_Locked();
}

void Set_Wait_Flag() {
  int wait, shape;
  {
    std::lock_guard lock(g_cursor_lock);
    wait = g_cursor.wait++;
    shape = g_cursor.shape;
  }
  // Traced after the lock is released, with the count from before the increment: a first call logs
  // Wait=0.
  Error_Fct(hwnd, Level_Trace, "Set_Wait_Flag Wait=%d Shape=%d", wait, shape);
}

int Curs_Wait_Count() {
  std::lock_guard lock(g_cursor_lock);
  return g_cursor.wait;
}

int Curs_Shape() {
  std::lock_guard lock(g_cursor_lock);
  return g_cursor.shape;
}
