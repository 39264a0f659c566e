// Targets of the window layer's windows.
#include "platform/gl/gl_window.h"

#include "platform/gl/gl_internal.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_window.h"
#include "platform/window/win_x11.h"

int Gl_Window_Target(Win_Handle window, Gl_Target* out) {
  if (out == nullptr) return gl_detail::Fail("no target to fill");
  Win_Rect client;
  if (!Win_Is_Window(window) || !Win_Get_Client_Rect(window, &client))
    return gl_detail::Fail("not a window of the window layer");
  // Filled locally and copied at the end, so a failure leaves the caller's target untouched.
  Gl_Target t;
  t.width = client.Width();
  t.height = client.Height();
  if (Display* d = Win_X11_Display()) {
    t.x11_display = d;
    t.x11_window = Win_X11_Window(window);
    // With a display set, window 0 would stand for the default screen's formats, not for this
    // window.
    if (t.x11_window == 0) return gl_detail::Fail("the window has no X window");
  }
  *out = t;
  return 1;
}
