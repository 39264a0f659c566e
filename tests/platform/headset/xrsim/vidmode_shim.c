/* Preloaded into hello_xr under Xvfb, which has no video-mode extension:
 * its window code asks for the screen's mode lines and would give up. One
 * mode of the screen's size is answered, and switching to it is a no-op. */
#include <X11/Xlib.h>
#include <X11/extensions/xf86vmode.h>
#include <stdlib.h>
#include <string.h>

Bool XF86VidModeGetAllModeLines(Display* dpy, int screen, int* count, XF86VidModeModeInfo*** modes) {
  /* One block, pointer first, as the library allocates it: XFree frees both. */
  XF86VidModeModeInfo** list = calloc(1, sizeof(XF86VidModeModeInfo*) + sizeof(XF86VidModeModeInfo));
  if (list == NULL) return False;
  list[0] = (XF86VidModeModeInfo*)(list + 1);
  list[0]->hdisplay = list[0]->htotal = (unsigned short)DisplayWidth(dpy, screen);
  list[0]->vdisplay = list[0]->vtotal = (unsigned short)DisplayHeight(dpy, screen);
  list[0]->dotclock = 60u * list[0]->htotal * list[0]->vtotal / 1000u;
  *count = 1;
  *modes = list;
  return True;
}

Bool XF86VidModeSwitchToMode(Display* dpy, int screen, XF86VidModeModeInfo* mode) {
  (void)dpy, (void)screen, (void)mode;
  return True;
}

Bool XF86VidModeSetViewPort(Display* dpy, int screen, int x, int y) {
  (void)dpy, (void)screen, (void)x, (void)y;
  return True;
}
