/*
 * Runs a modal window around a state object that stays the caller's. Modal_Dialog_Run passes the
 * pointer through window creation; the caller's window procedure picks it up with
 * Modal_Dialog_Bind, fetches it with Modal_Dialog_State on later messages and drops it with
 * Modal_Dialog_Unbind. The state must outlive the run, which returns only after the loop has
 * ended.
 */
#include "widgets/modal_dialog.h"

#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"

bool Modal_Dialog_Run(const Modal_Dialog_Setup& setup, void* state, const std::function<bool()>& done) {
  if (Win_Nobody_Answers()) return false;
  Win_Class cls;
  cls.name = setup.class_name;
  cls.proc = setup.proc;
  (void)Win_Register_Class(cls);  // refused harmlessly once registered
  // Grows the client size to the outer size that window creation expects.
  Win_Rect frame{0, 0, setup.client_w, setup.client_h};
  Win_Adjust_Rect(&frame, setup.style, 0);
  Win_Handle owner = Win_Get_Active_Window();
  Win_Point at = setup.at;
  if (owner != nullptr) Win_Client_To_Screen(owner, &at);
  Win_Handle window = Win_Create_Window(setup.class_name, setup.title, setup.style, 0, at.x, at.y, frame.Width(),
                                        frame.Height(), owner, 0, state);
  if (window == nullptr) return false;
  // An owner that was already disabled must stay so afterwards.
  const bool owner_enabled = owner != nullptr && Win_Is_Enabled(owner);
  if (owner_enabled) Win_Enable_Window(owner, 0);
  Win_Show_Window(window, SW_SHOW);
  Win_Set_Active_Window(window);
  Win_Modal_Loop_Of(window, done);
  // Enabled before the dialog goes, since a disabled window cannot take over the activation.
  if (owner_enabled) Win_Enable_Window(owner, 1);
  // The dialog may already have been destroyed during its loop.
  if (Win_Is_Window(window)) Win_Destroy_Window(window);
  if (owner != nullptr && Win_Is_Window(owner)) Win_Set_Active_Window(owner);
  return true;
}

void* Modal_Dialog_Bind(Win_Handle window, Win_LParam create_lparam, int* width, int* height) {
  void* state = reinterpret_cast<const Win_Create_Info*>(create_lparam)->param;
  Win_Set_User_Data(window, reinterpret_cast<std::intptr_t>(state));
  Win_Rect client;
  Win_Get_Client_Rect(window, &client);
  *width = client.Width();
  *height = client.Height();
  return state;
}

void* Modal_Dialog_State(Win_Handle window) { return reinterpret_cast<void*>(Win_Get_User_Data(window)); }

void Modal_Dialog_Unbind(Win_Handle window) { Win_Set_User_Data(window, 0); }
