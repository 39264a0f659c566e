// What the kit's modal dialogs share: the window made for a state object of
// the caller (its user data from WM_CREATE on), the owner (the window active
// at the call) disabled while the dialog's loop runs, and afterwards the
// window destroyed and the owner active again.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/window/win_types.h"

struct Modal_Dialog_Setup {
  const char* class_name = nullptr;  // registered at the first run
  Win_Proc proc = nullptr;
  const char* title = "";
  std::uint32_t style = 0x80C80080u;  // popup, caption, system menu, modal frame
  int client_w = 0, client_h = 0;     // the client area in pixels
  Win_Point at{20, 20};               // top-left, in the owner's client coordinates
};

// [gui thread] Makes the dialog's window with `state` as its WM_CREATE
// parameter and runs its loop until `done` answers true. False, nothing
// shown, when the window cannot be made or nobody can answer
// (Win_Nobody_Answers).
bool Modal_Dialog_Run(const Modal_Dialog_Setup& setup, void* state, const std::function<bool()>& done);

// [gui thread] In the dialog's WM_CREATE: stores the state given to
// Modal_Dialog_Run as the window's user data and answers it, with the
// client area's size in *width and *height.
void* Modal_Dialog_Bind(Win_Handle window, Win_LParam create_lparam, int* width, int* height);

// [gui thread] The state bound to `window`, NULL before WM_CREATE and after
// WM_DESTROY (Modal_Dialog_Unbind).
void* Modal_Dialog_State(Win_Handle window);
// [gui thread] In the dialog's WM_DESTROY: the window forgets its state.
void Modal_Dialog_Unbind(Win_Handle window);
