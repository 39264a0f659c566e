// The "Class Rename" dialog of the graph mode: a modal window over the
// active one with a one-line input holding the name, "Save" and "Cancel".
//
// Threads: the GUI thread (it runs the window layer's modal loop).
#pragma once

#include <cstddef>

#include "platform/window/win_types.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/texts.h"

// What the dialog's loop ended with.
inline constexpr int DB_RENAME_CLOSED = 0;
inline constexpr int DB_RENAME_SAVE = 1;
inline constexpr int DB_RENAME_CANCEL = 2;

// The dialog's state; its window's user data while it is shown.
struct DB_Rename_State {
  Boxs frame;
  Texts message;
  Texts input;
  Buttons save;
  Buttons cancel;
  Win_Handle window = nullptr;
  char name[256] = {};  // the name being edited, terminator included
  int result = DB_RENAME_CLOSED;
  bool done = false;
};

// [gui thread] Shows `name` (a text of `size` bytes) for editing. On
// "Save", the edited name (at most size − 1 bytes and at most 255) replaces
// `name` and the answer is DB_RENAME_SAVE; "Cancel" answers
// DB_RENAME_CANCEL and closing the window DB_RENAME_CLOSED, `name` as it
// was. DB_RENAME_CLOSED too when the window cannot be made.
int DB_Rename_Dialog(char* name, std::size_t size);
