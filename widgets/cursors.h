// Mouse cursor shapes with a nestable wait cursor.
//
// Long operations bracket their work with Set_Curs_Wait and
// Reset_Curs_Wait; the pairs nest, and only the outermost Reset_Curs_Wait
// brings back the cursor from before the first wait. Shape calls made while
// a wait is active keep the wait cursor. The window argument is not used;
// the cursor is that of the program's windows.
#pragma once

#include "platform/window/win_input.h"
#include "platform/window/win_types.h"

// [gui thread] Shows `cursor` (during a wait: the wait cursor, nothing else changes).
void Set_Curs(Win_Handle window, Win_Cursor cursor);
// [gui thread] The arrow cursor, as Set_Curs.
void Set_Curs_Arrow(Win_Handle window);
// [gui thread] The cross cursor, as Set_Curs.
void Set_Curs_Cross(Win_Handle window);
// [gui thread] The drag cursor (an arrow), as Set_Curs.
void Set_Curs_Drag(Win_Handle window);
// [any thread] Starts or nests a wait: shows the wait cursor (from another
// thread than the GUI's, at the GUI thread's next pass).
void Set_Curs_Wait(Win_Handle window);
// [any thread] Ends one nested wait; the outermost end shows the cursor
// from before the wait. The end may come from another thread than the start.
void Reset_Curs_Wait(Win_Handle window);
// [gui thread] Undoes the last shape call, or else ends every wait at once.
void Reset_Curs(Win_Handle window);
// [gui thread] Counts one more wait without changing the cursor (traced at level 11).
void Set_Wait_Flag();

// [any thread] Nested waits now active.
int Curs_Wait_Count();
// [gui thread] Which shape call set the cursor last: 0 none, 1 a caller's
// cursor, 3 drag, 4 cross, 5 arrow.
int Curs_Shape();
