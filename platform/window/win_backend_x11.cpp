// The X11 backend: one X window per layer window (the client area; the frame
// and caption are the window manager's), the canvas put on screen with
// XPutImage, X events turned into layer input, the CLIPBOARD selection, and
// dropped files through XDND.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_x11.h"
#include "platform/window/win_x11_dialog.h"

namespace {

// X errors arrive some time after the request that caused them. Code that wants to know clears
// this, sends its request, calls XSync and only then reads it.
int g_x_error = 0;
// Xlib's default handler prints the error and ends the process; this one records the code and lets
// the program go on.
int Record_Error(Display*, XErrorEvent* e) {
  g_x_error = e->error_code;
  return 0;
}

// The connection is gone (the server ended or the network dropped it). Xlib
// would end the process with exit(): static destructors would then join
// threads nobody asked to stop, and nothing would be shut down in order.
// Instead the layer is told and Xlib goes on with the dead connection, every
// later call returning at once; the program then ends through its own quit.
int On_IO_Error(Display*) {
  Win_Note_Display_Lost();
  return 0;
}
// Xlib calls this once On_IO_Error has returned. The default exits the process, so the empty body
// is what keeps it running.
void On_IO_Exit(Display*, void*) {}

// What the server was last told about a window. Window_Changed compares the layer's state with it
// and sends only the differences. `xw` stays 0 for a window created after the connection was lost.
struct X_Window {
  Window xw = 0;
  Window xparent = 0;
  bool mapped = false;
  int x = 0, y = 0, w = 0, h = 0;
  std::string title;
};

// NULL before Window_Created and after Window_Destroyed; `w` itself must not be NULL.
X_Window* Native(Os_Window* w) { return static_cast<X_Window*>(w->native); }

class X11_Backend;
// Set at the end of a successful Open and cleared by Close; the free functions at the end of the
// file reach the backend through it.
X11_Backend* g_x11 = nullptr;

class X11_Backend final : public Win_Backend {
 public:
  const char* Name() const override { return "x11"; }

  int Open(std::string* why) override {
    // Turns on Xlib's own locking, which has to happen ahead of the other Xlib calls.
    XInitThreads();
    name_ = XDisplayName(nullptr);
    d_ = XOpenDisplay(nullptr);
    if (d_ == nullptr) {
      *why = "the X display \"" + name_ + "\" could not be opened: no X server answers there, or it refused us";
      return 0;
    }
    int screen = DefaultScreen(d_);
    Visual* v = DefaultVisual(d_, screen);
    // To_Pixel and From_Pixel build colours from the visual's channel masks, which works only
    // where the masks are fixed, as in TrueColor.
    if (DefaultDepth(d_, screen) < 24 || v->c_class != TrueColor) {
      XCloseDisplay(d_);
      d_ = nullptr;
      *why = "the X display \"" + name_ + "\" has no 24-bit true-colour visual";
      return 0;
    }
    // The former handlers are kept for Close to put back. The failing returns above come before
    // this point and so have nothing to restore.
    old_io_handler_ = XSetIOErrorHandler(On_IO_Error);
    XSetIOErrorExitHandler(d_, On_IO_Exit, nullptr);
    // True when the server's pixels are laid out like the canvas's 0x00RRGGBB words; Put then
    // hands over the canvas memory without converting it.
    direct_ = v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 && v->blue_mask == 0xFF &&
              ImageByteOrder(d_) == LSBFirst;
    old_handler_ = XSetErrorHandler(Record_Error);
    root_ = RootWindow(d_, screen);
    gc_ = XCreateGC(d_, root_, 0, nullptr);
    // Non-blocking, so that the loop in Wait that empties it ends with a failed read instead of
    // hanging.
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Bool supported = False;
    // With this a held key sends repeated presses without a release between them. `supported` is
    // not consulted: a server that lacks it is used as it is.
    XkbSetDetectableAutoRepeat(d_, True, &supported);
    // The order must match the enum that indexes `atoms_`: a name added here needs its constant at
    // the same place there.
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING", "CLIPBOARD",
                           "TARGETS", "VORLAN_SELECTION", "_MOTIF_WM_HINTS", "XdndAware", "XdndEnter",
                           "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished", "XdndSelection",
                           "XdndActionCopy", "text/uri-list", "XdndLeave"};
    XInternAtoms(d_, const_cast<char**>(names), kAtoms, False, atoms_);
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    // A window that is never mapped. It owns the clipboard and receives the answers to our own
    // requests, so neither depends on which layer windows exist.
    util_ = XCreateWindow(d_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &a);
    g_x11 = this;
    return 1;
  }

  std::string Display_Name() const override { return name_; }

  void Close() override {
    if (d_ == nullptr) return;
    if (Gone()) {
      // The connection is dead: nothing is left to free on the server.
      XSetIOErrorHandler(old_io_handler_);
      XSetErrorHandler(old_handler_);
      XCloseDisplay(d_);
      d_ = nullptr;
      if (wake_fd_ >= 0) close(wake_fd_);
      wake_fd_ = -1;
      by_xid_.clear();
      stacked_.clear();
      cursors_.clear();
      g_x11 = nullptr;
      return;
    }
    for (auto& c : cursors_) XFreeCursor(d_, c.second);
    cursors_.clear();
    if (util_) XDestroyWindow(d_, util_);
    XFreeGC(d_, gc_);
    // Waits until the server has dealt with the requests above while Record_Error is still
    // installed, so a late error does not reach the restored handler.
    XSync(d_, False);
    XSetIOErrorHandler(old_io_handler_);
    XSetErrorHandler(old_handler_);
    XCloseDisplay(d_);
    d_ = nullptr;
    if (wake_fd_ >= 0) close(wake_fd_);
    wake_fd_ = -1;
    by_xid_.clear();
    stacked_.clear();
    g_x11 = nullptr;
  }

  Display* display() const { return d_; }

  int Window_Created(Os_Window* w) override {
    auto* n = new X_Window;
    w->native = n;
    Geometry(w, &n->x, &n->y, &n->w, &n->h);
    if (Gone()) return 1;  // a window nobody will see, for code still ending
    // A child is created inside its parent's X window, so the parent must have been through
    // Window_Created first.
    n->xparent = w->parent ? Native(w->parent)->xw : root_;
    XSetWindowAttributes a{};
    a.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   KeyPressMask | KeyReleaseMask | FocusChangeMask;
    // Without a background the server does not blank an exposed area before we repaint it, and the
    // gravity below keeps the old pixels at the top left through a resize; both avoid flicker.
    a.background_pixmap = None;
    a.bit_gravity = NorthWestGravity;
    n->xw = XCreateWindow(d_, n->xparent, n->x, n->y, static_cast<unsigned>(n->w), static_cast<unsigned>(n->h), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixmap | CWBitGravity, &a);
    if (n->xw == 0) return 0;
    by_xid_[n->xw] = w;
    if (w->parent == nullptr) Top_Level_Setup(w);
    Sync_Title(w);
    return 1;
  }

  void Window_Destroyed(Os_Window* w) override {
    X_Window* n = Native(w);
    if (n == nullptr) return;
    // The map entry goes first: events still queued for this window then find nothing in Find and
    // are dropped.
    if (n->xw) {
      by_xid_.erase(n->xw);
      // Children's X windows go with their parent's: forget them first.
      if (!Gone()) XDestroyWindow(d_, n->xw);
    }
    delete n;
    w->native = nullptr;
    if (!Gone()) XFlush(d_);
  }

  // Brings the X window in line with the layer's record: parent, geometry, decorations, title,
  // mapping, then stacking. Each step but the decorations is skipped when the server already has
  // the wanted state or, for a child, when it is not first among its siblings.
  void Window_Changed(Os_Window* w) override {
    X_Window* n = Native(w);
    if (n == nullptr || n->xw == 0 || Gone()) return;
    Window want_parent = w->parent ? Native(w->parent)->xw : root_;
    int x, y, cw, ch;
    Geometry(w, &x, &y, &cw, &ch);
    if (want_parent != n->xparent) {
      XReparentWindow(d_, n->xw, want_parent, x, y);
      n->xparent = want_parent;
      n->x = x, n->y = y;
      // A window that was a child until now has none of the hints a window manager looks for.
      if (w->parent == nullptr) Top_Level_Setup(w);
    }
    // A reparent has already set the position, so after one only a changed size gets here.
    if (x != n->x || y != n->y || cw != n->w || ch != n->h) {
      XMoveResizeWindow(d_, n->xw, x, y, static_cast<unsigned>(cw), static_cast<unsigned>(ch));
      n->x = x, n->y = y, n->w = cw, n->h = ch;
    }
    if (w->parent == nullptr) Decorations(w);
    Sync_Title(w);
    bool want_mapped = (w->style & WS_VISIBLE) && !w->minimized;
    if (want_mapped != n->mapped) {
      if (want_mapped) {
        XMapWindow(d_, n->xw);
      } else {
        XUnmapWindow(d_, n->xw);
      }
      n->mapped = want_mapped;
    }
    // Top-level windows are restacked as a whole. A child is raised only when it heads its
    // parent's list; its siblings are left where they are.
    if (w->parent == nullptr) {
      Restack_Top_Levels();
    } else if (!w->parent->children.empty() && w->parent->children.front() == w) {
      XRaiseWindow(d_, n->xw);
    }
    XFlush(d_);
  }

  void Focus_Changed(Os_Window* w) override {
    X_Window* n = Native(w);
    // The server refuses the focus to an unmapped window, so the request is not even sent.
    if (n == nullptr || !n->mapped || Gone()) return;
    g_x_error = 0;
    XSetInputFocus(d_, n->xw, RevertToParent, CurrentTime);
    XSync(d_, False);  // a window not yet viewable refuses the focus: not an error for us
    g_x_error = 0;
  }

  void Show_Pixels(Os_Window* w) override {
    if (Native(w) == nullptr || w->canvas == nullptr || Gone()) return;
    // Held until Put returns, because on a direct visual Xlib reads the pixels straight out of the
    // canvas.
    Os_Critical_Guard guard(Canvas_Critical());
    const int cw = Canvas_Width(w->canvas), ch = Canvas_Height(w->canvas);
    const std::uint32_t* bits = Canvas_Bits(w->canvas);
    if (bits == nullptr || cw <= 0 || ch <= 0) return;
    Put(Native(w), bits, cw, 0, 0, cw, ch);
  }

  // Draws on the screen only. The canvas is untouched, so the next Show_Pixels paints over it.
  void Show_Over(Os_Window* w, const Win_Pixels& over) override {
    if (Native(w) == nullptr || Gone()) return;
    Put(Native(w), over.pixels, over.stride, over.x, over.y, over.width, over.height);
  }

  int Read_Shown(Os_Window* w, std::vector<std::uint32_t>* out, int* width, int* height) override {
    X_Window* n = Native(w);
    if (n == nullptr || !n->mapped || n->w <= 0 || n->h <= 0 || Gone()) return 0;
    // Lets the drawing already sent take effect and collects its errors, so that a code found in
    // `g_x_error` below belongs to XGetImage. That call fails, for one, when part of the window
    // lies off the screen.
    XSync(d_, False);
    g_x_error = 0;
    XImage* img = XGetImage(d_, n->xw, 0, 0, static_cast<unsigned>(n->w), static_cast<unsigned>(n->h), AllPlanes,
                            ZPixmap);
    XSync(d_, False);
    if (img == nullptr || g_x_error != 0) {
      if (img) XDestroyImage(img);
      g_x_error = 0;
      return 0;
    }
    out->resize(static_cast<std::size_t>(n->w) * static_cast<std::size_t>(n->h));
    for (int y = 0; y < n->h; ++y) {
      for (int x = 0; x < n->w; ++x) {
        unsigned long p = XGetPixel(img, x, y);
        (*out)[static_cast<std::size_t>(y) * static_cast<std::size_t>(n->w) + static_cast<std::size_t>(x)] =
            From_Pixel(img, p);
      }
    }
    *width = n->w;
    *height = n->h;
    // Unlike in Put, the pixels here were allocated by Xlib and are freed with the image.
    XDestroyImage(img);
    return 1;
  }

  void Cursor_Changed(Win_Cursor c) override {
    if (Gone()) return;
    Cursor xc = Cursor_For(c);
    // Top-level windows are enough: an X window without a cursor of its own shows its parent's.
    for (auto& [xid, w] : by_xid_) {
      if (w->parent == nullptr) XDefineCursor(d_, xid, xc);
    }
    XFlush(d_);
  }

  void Warp(int x, int y) override {
    if (Gone()) return;
    // With the root as destination, x and y are screen coordinates; the source None makes the jump
    // unconditional.
    XWarpPointer(d_, None, root_, 0, 0, 0, 0, x, y);
    XFlush(d_);
  }

  // X keeps no clipboard text. This only claims the selection; the text stays in `clip_text_` and
  // Answer_Selection serves it whenever another program asks, which needs Pump to be running.
  int Clipboard_Set(const std::string& text) override {
    clip_text_ = text;
    if (Gone()) return 0;
    XSetSelectionOwner(d_, atoms_[kClipboard], util_, CurrentTime);
    XFlush(d_);
    // Claiming returns no result, so the server is asked who the owner is now.
    return XGetSelectionOwner(d_, atoms_[kClipboard]) == util_ ? 1 : 0;
  }

  int Clipboard_Get(std::string* out) override {
    if (Gone()) return 0;
    Window owner = XGetSelectionOwner(d_, atoms_[kClipboard]);
    // Our own text is taken directly. A request to ourselves would be answered by
    // Answer_Selection, which runs from Pump and not from the loop below, so it would time out.
    if (owner == util_) {
      *out = clip_text_;
      return 1;
    }
    if (owner == None) return 0;
    XConvertSelection(d_, atoms_[kClipboard], atoms_[kUtf8], atoms_[kVorlanSel], util_, CurrentTime);
    XFlush(d_);
    // The owner answers with SelectionNotify; wait a bounded time for it.
    for (int tries = 0; tries < 100; ++tries) {
      XEvent e;
      // Takes only this kind of event out of the queue; all others stay in order for Pump.
      if (XCheckTypedWindowEvent(d_, util_, SelectionNotify, &e)) {
        // The owner has no UTF-8 form of its content to give.
        if (e.xselection.property == None) return 0;
        return Read_Property(util_, atoms_[kVorlanSel], out) ? 1 : 0;
      }
      pollfd p{ConnectionNumber(d_), POLLIN, 0};
      // 100 rounds of 10 ms make about one second at most. Other traffic on the connection ends a
      // poll early and uses up a round, so the wait can be shorter.
      poll(&p, 1, 10);
    }
    return 0;
  }

  void Pump() override {
    // Checked afresh on each turn, because handling an event can run window procedures and the
    // connection can be lost on the way.
    while (d_ != nullptr && !Gone() && XPending(d_) > 0) {
      XEvent e;
      XNextEvent(d_, &e);
      Handle(e);
    }
  }

  void Wait(long timeout_ms) override {
    // A dead connection stays readable for ever: only the wake counts then.
    const bool gone = Gone();
    if (!gone) {
      // Requests still in Xlib's buffer would otherwise sit there while we sleep.
      XFlush(d_);
      // Events that Xlib has already read into its queue no longer make the descriptor readable,
      // so poll would sleep in spite of them.
      if (XPending(d_) > 0) return;
    }
    // The wake descriptor must come first: with the connection gone, poll is given a count of 1
    // and looks at that entry alone.
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {ConnectionNumber(d_), POLLIN, 0}};
    // Negative means no limit. The cap of 1 << 30 ms, about twelve days, keeps a long value within
    // poll's int.
    int t = timeout_ms < 0 ? -1 : static_cast<int>(std::min<long>(timeout_ms, 1 << 30));
    int r = poll(fds, gone ? 1 : 2, t);
    if (r > 0 && (fds[0].revents & POLLIN)) {
      std::uint64_t v;
      // One read returns the whole count and sets it to zero, so any number of Wakes ends a single
      // Wait; the next read fails and stops the loop.
      while (read(wake_fd_, &v, sizeof v) == sizeof v) {
      }
    }
  }

  // Makes no Xlib call, so a thread other than the one using the display can end its Wait.
  void Wake() override {
    std::uint64_t one = 1;
    // The write is refused only when the counter is full, and then the descriptor is readable
    // anyway; hence the ignored result.
    if (wake_fd_ >= 0) (void)!write(wake_fd_, &one, sizeof one);
  }

  int Message_Box(Os_Window* owner, const char* text, const char* caption, unsigned flags) override {
    // `dialog_` goes by address: as long as it is set, Handle offers every event to the dialog
    // before the layer's windows. Without an owner the dialog gets window 0.
    return Win_X11_Run_Box(d_, owner ? Native(Win_Top_Of(owner))->xw : 0, text, caption, flags, &dialog_);
  }

  Win_File_Answer File_Dialog(Os_Window* owner, const Win_File_Request& request) override {
    return Win_X11_Run_File_Dialog(d_, owner ? Native(Win_Top_Of(owner))->xw : 0, request, &dialog_);
  }

 private:
  // Indexes into `atoms_`, in the order of the names in Open. kAtoms comes last and is their
  // count.
  enum {
    kProtocols, kDelete, kNetName, kUtf8, kClipboard, kTargets, kVorlanSel, kMotif, kXdndAware, kXdndEnter,
    kXdndPosition, kXdndStatus, kXdndDrop, kXdndFinished, kXdndSelection, kXdndCopy, kUriList, kXdndLeave, kAtoms
  };

  static bool Gone() { return Win_G().lost.load(); }

  // Client-area geometry of the X window in its X parent.
  void Geometry(Os_Window* w, int* x, int* y, int* cw, int* ch) {
    // The layer's rectangle includes the frame, the X window does not: left 100 with an inset of 4
    // gives x = 104. Sizes are raised to 1 because X refuses a window of zero width or height.
    Win_Rect in = Win_Frame_Insets(w->style, w->ex_style);
    *x = w->rect.left + in.left;
    *y = w->rect.top + in.top;
    *cw = std::max(1, Win_Client_Width(w));
    *ch = std::max(1, Win_Client_Height(w));
  }

  void Top_Level_Setup(Os_Window* w) {
    X_Window* n = Native(w);
    // Asking for this message makes the window manager report a close request; without it, closing
    // the window may cut the whole connection.
    Atom del = atoms_[kDelete];
    XSetWMProtocols(d_, n->xw, &del, 1);
    if (w->owner != nullptr && Native(w->owner) != nullptr) XSetTransientForHint(d_, n->xw, Native(w->owner)->xw);
    // The XDND version we announce. Items of format 32 are passed to Xlib as longs, also where a
    // long has 64 bits.
    long version = 5;
    XChangeProperty(d_, n->xw, atoms_[kXdndAware], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
    // Our geometry is the client area's: ask the window manager to keep it.
    XSizeHints hints{};
    // Only the flags matter: they mark the position as chosen on purpose, so the window manager
    // does not place the window itself.
    hints.flags = PPosition | USPosition;
    XSetWMNormalHints(d_, n->xw, &hints);
    XDefineCursor(d_, n->xw, Cursor_For(static_cast<Win_Cursor>(Win_G().cursor.load())));
    Decorations(w);
  }

  // The server's stacking of the top-level windows follows the layer's, in
  // which owned windows sit above their owner. Without a window manager
  // nothing else keeps a drop-down or tool window above the main window once
  // that is raised; with one, the transient-for hint does the same and a
  // refused restack is only recorded.
  void Restack_Top_Levels() {
    std::vector<Window> order;
    // The list runs from the top down, the order XRestackWindows expects.
    for (Os_Window* t : Win_G().top)
      if (t->native != nullptr && Native(t)->xw != 0) order.push_back(Native(t)->xw);
    // Window_Changed comes here for every change of a top-level window; an unchanged order costs
    // no request.
    if (order == stacked_) return;
    stacked_ = order;
    // The call places each window below the one before it and leaves the first where it is, so a
    // single window has nothing to restack.
    if (order.size() > 1) XRestackWindows(d_, order.data(), static_cast<int>(order.size()));
  }

  // A window without caption (docked panels, pop-ups) asks for no decorations.
  void Decorations(Os_Window* w) {
    // The 2 says that only the third field counts: 1 for full decorations, 0 for none. The style
    // must hold all the bits of WS_CAPTION; a part of them does not make a caption.
    long hints[5] = {2, 0, ((w->style & WS_CAPTION) == WS_CAPTION) ? 1 : 0, 0, 0};  // flags: decorations
    XChangeProperty(d_, Native(w)->xw, atoms_[kMotif], atoms_[kMotif], 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
  }

  void Sync_Title(Os_Window* w) {
    X_Window* n = Native(w);
    if (n->title == w->title) return;
    n->title = w->title;
    // The plain name serves window managers that do not read _NET_WM_NAME; the property below
    // carries the title as UTF-8.
    XStoreName(d_, n->xw, w->title.c_str());
    XChangeProperty(d_, n->xw, atoms_[kNetName], atoms_[kUtf8], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(w->title.data()), static_cast<int>(w->title.size()));
  }

  Cursor Cursor_For(Win_Cursor c) {
    unsigned shape;
    switch (c) {
      case Win_Cursor::Cross: shape = XC_crosshair; break;
      case Win_Cursor::Wait: shape = XC_watch; break;
      case Win_Cursor::IBeam: shape = XC_xterm; break;
      case Win_Cursor::Size_NS: shape = XC_sb_v_double_arrow; break;
      case Win_Cursor::Size_WE: shape = XC_sb_h_double_arrow; break;
      case Win_Cursor::Size_NWSE: shape = XC_bottom_right_corner; break;
      case Win_Cursor::Size_NESW: shape = XC_bottom_left_corner; break;
      case Win_Cursor::Size_All: shape = XC_fleur; break;
      case Win_Cursor::Hand: shape = XC_hand2; break;
      case Win_Cursor::No: shape = XC_X_cursor; break;
      default: shape = XC_left_ptr; break;
    }
    // Cached by shape, so kinds that fall back to the arrow share one cursor. Close frees them.
    auto it = cursors_.find(shape);
    if (it != cursors_.end()) return it->second;
    Cursor xc = XCreateFontCursor(d_, shape);
    cursors_[shape] = xc;
    return xc;
  }

  // Rows of `width` 0x00RRGGBB words, `stride` words apart, to (x, y) of the
  // window.
  void Put(X_Window* n, const std::uint32_t* bits, int stride, int x, int y, int width, int height) {
    Visual* v = DefaultVisual(d_, DefaultScreen(d_));
    int depth = DefaultDepth(d_, DefaultScreen(d_));
    // The line length is `stride` * 4 bytes, whatever the width, so a part of a wider canvas can
    // be sent without copying: stride 800 and width 200 put the rows 3200 bytes apart.
    XImage* img = XCreateImage(d_, v, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, stride * 4);
    if (img == nullptr) return;
    std::vector<std::uint32_t> converted;
    if (direct_) {
      img->data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(bits));
    } else {
      // Sized by `stride`, not `width`, because the image steps through its rows by the line
      // length given above.
      converted.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
      img->data = reinterpret_cast<char*>(converted.data());
      for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
          std::uint32_t p = bits[static_cast<std::size_t>(r) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(c)];
          XPutPixel(img, c, r, To_Pixel(v, p));
        }
      }
    }
    XPutImage(d_, n->xw, gc_, img, 0, 0, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    img->data = nullptr;  // the pixels are not the image's to free
    XDestroyImage(img);
    XFlush(d_);
  }

  static unsigned long To_Pixel(Visual* v, std::uint32_t rgb) {
    // Moves an 8-bit value to the top of its channel. With the 10-bit mask 0x3FF00000, 0x80
    // becomes 0x200 and then, shifted by 20, 0x20000000. The test for 0 is needed because counting
    // the trailing zeros of 0 is undefined.
    auto chan = [](unsigned long mask, unsigned value) -> unsigned long {
      if (mask == 0) return 0;
      int shift = __builtin_ctzl(mask);
      int bits = __builtin_popcountl(mask);
      unsigned long scaled = bits >= 8 ? (static_cast<unsigned long>(value) << (bits - 8)) : (value >> (8 - bits));
      return (scaled << shift) & mask;
    };
    return chan(v->red_mask, (rgb >> 16) & 0xFF) | chan(v->green_mask, (rgb >> 8) & 0xFF) |
           chan(v->blue_mask, rgb & 0xFF);
  }

  static std::uint32_t From_Pixel(XImage* img, unsigned long p) {
    // The reverse of To_Pixel, keeping a channel's top eight bits: 0x20000000 under mask
    // 0x3FF00000 gives 0x200, then 0x80.
    auto chan = [p](unsigned long mask) -> std::uint32_t {
      if (mask == 0) return 0;
      int shift = __builtin_ctzl(mask);
      int bits = __builtin_popcountl(mask);
      unsigned long v = (p & mask) >> shift;
      return static_cast<std::uint32_t>(bits >= 8 ? v >> (bits - 8) : v << (8 - bits)) & 0xFF;
    };
    return (chan(img->red_mask) << 16) | (chan(img->green_mask) << 8) | chan(img->blue_mask);
  }

  bool Read_Property(Window w, Atom property, std::string* out) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // At most 16 MB of text (the length is in 32-bit units).
    if (XGetWindowProperty(d_, w, property, 0, 4L * 1024 * 1024, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success) {
      return false;
    }
    // Only data in bytes is taken. Other formats, such as the notice that opens an incremental
    // transfer, answer false and leave `out` as it was.
    bool ok = data != nullptr && format == 8;
    if (ok) out->assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return ok;
  }

  Os_Window* Find(Window xw) {
    auto it = by_xid_.find(xw);
    return it == by_xid_.end() ? nullptr : it->second;
  }

  void Handle(XEvent& e) {
    // An open dialog sees the event first and may consume it. The selection events follow, ahead
    // of the window lookup, because `util_` is not in `by_xid_` and would be dropped there.
    if (dialog_ != nullptr && Win_X11_Dialog_Event(dialog_, e)) return;
    switch (e.type) {
      case SelectionRequest: Answer_Selection(e.xselectionrequest); return;
      case SelectionClear:
        // Another program owns the clipboard now, so our text will not be asked for again.
        if (e.xselectionclear.selection == atoms_[kClipboard]) clip_text_.clear();
        return;
      case SelectionNotify:
        // A clipboard answer that arrives after Clipboard_Get has given up also ends here and is
        // ignored.
        if (e.xselection.selection == atoms_[kXdndSelection]) Finish_Drop(e.xselection);
        return;
      default: break;
    }
    Os_Window* w = Find(e.xany.window);
    if (w == nullptr || !Win_Live(w)) return;
    switch (e.type) {
      case Expose:
        // Exposures come in series that count down to 0; the window is marked once, at the last,
        // and painted later.
        if (e.xexpose.count == 0) w->dirty = true;
        break;
      case ConfigureNotify: Configure(w, e.xconfigure); break;
      case MotionNotify:
        Win_Input_Mouse_Move(w, e.xmotion.x, e.xmotion.y);
        break;
      case ButtonPress:
      case ButtonRelease: Button(w, e.xbutton); break;
      case KeyPress:
      case KeyRelease: Key(e.xkey); break;
      case ClientMessage: Client_Message(w, e.xclient); break;
      default: break;
    }
  }

  void Configure(Os_Window* w, const XConfigureEvent& c) {
    X_Window* n = Native(w);
    if (w->parent != nullptr) return;  // children move only when we move them
    int x = n->x, y = n->y;
    // Under a window manager a real event gives the position inside its frame, which is of no use
    // here. Only the events it sends itself carry root coordinates; for the others the known
    // position stays.
    if (c.send_event) x = c.x, y = c.y;  // root coordinates from a window manager
    // Also catches the echo of our own XMoveResizeWindow, whose values are already in the record.
    if (x == n->x && y == n->y && c.width == n->w && c.height == n->h) return;
    // Recorded before the layer is told, so that a Window_Changed it causes finds no difference
    // and sends nothing back.
    n->x = x, n->y = y, n->w = c.width, n->h = c.height;
    Win_Rect in = Win_Frame_Insets(w->style, w->ex_style);
    // Adds the frame that Geometry took off: x = 104 with an inset of 4 gives left = 100 again.
    Win_Input_Reconfigure(w, Win_Rect{x - in.left, y - in.top, x + c.width + in.right, y + c.height + in.bottom});
  }

  void Button(Os_Window* w, const XButtonEvent& b) {
    Win_Input_Pointer_Screen(b.x_root, b.y_root);
    bool down = b.type == ButtonPress;
    switch (b.button) {
      // X counts left, middle, right as 1, 2, 3; the layer takes 0 for left, 1 for right and 2 for
      // middle.
      case Button1: Win_Input_Mouse_Button(w, 0, down, b.x, b.y); break;
      case Button2: Win_Input_Mouse_Button(w, 2, down, b.x, b.y); break;
      case Button3: Win_Input_Mouse_Button(w, 1, down, b.x, b.y); break;
      // X reports a wheel notch as a press and a release of button 4 or 5. Only the press counts,
      // or each notch would scroll twice.
      case Button4:
        if (down) Win_Input_Wheel(w, WHEEL_DELTA);
        break;
      case Button5:
        if (down) Win_Input_Wheel(w, -WHEEL_DELTA);
        break;
      default: break;
    }
  }

  void Key(XKeyEvent& k) {
    char buf[8] = {};
    KeySym typed = 0;
    // `typed` has the modifiers applied, `base` below does not: Shift+A gives typed 'A', base 'a'
    // and the character 0x41. A keypad 7 with Num Lock is 0xffb7, inside the range that keeps
    // `typed`.
    int n = XLookupString(&k, buf, sizeof buf, &typed, nullptr);
    // The key itself: the unshifted symbol, except on the keypad where
    // Num Lock decides between digits and navigation.
    KeySym base = (typed >= 0xff80 && typed <= 0xffbd) ? typed : XLookupKeysym(&k, 0);
    if (base == NoSymbol) base = typed;
    // A character goes only with a press, and only when the key yields exactly one byte.
    unsigned ch = (k.type == KeyPress && n == 1) ? static_cast<unsigned char>(buf[0]) : 0;
    if (ch == 0x7F) ch = 0;  // Delete types nothing in a character message
    // A key says where the pointer is as much as a button does: typed under
    // a pointer that never moved since the program started, it is the only
    // word of that place.
    Win_Input_Pointer_Screen(k.x_root, k.y_root);
    Win_Input_Key(static_cast<std::uint32_t>(base), k.type == KeyPress, ch);
  }

  void Client_Message(Os_Window* w, const XClientMessageEvent& c) {
    if (c.message_type == atoms_[kProtocols] && static_cast<Atom>(c.data.l[0]) == atoms_[kDelete]) {
      // With `busy` set the close is posted, so that the window procedure is not entered at this
      // point.
      if (Win_G().busy)
        (void)Win_Post_Internal(w, WM_CLOSE, 0, 0);
      else
        Win_Call_Proc(w, WM_CLOSE, 0, 0);
    } else if (c.message_type == atoms_[kXdndEnter]) {
      drag_source_ = static_cast<Window>(c.data.l[0]);
    } else if (c.message_type == atoms_[kXdndPosition]) {
      drag_target_ = w;
      // The root position is packed with x in the upper 16 bits: 0x01900064 is (400, 100). With
      // the client area's origin at (300, 50) the drag point becomes (100, 50).
      int rx = static_cast<int>((c.data.l[2] >> 16) & 0xFFFF), ry = static_cast<int>(c.data.l[2] & 0xFFFF);
      Win_Point o = Win_Client_Origin(w);
      drag_point_ = Win_Point{rx - o.x, ry - o.y};
      bool accept = w->accept_files;
      // Each position message gets an answer, also a refusal, because the source waits for it
      // before it sends the next.
      Send_Xdnd(static_cast<Window>(c.data.l[0]), atoms_[kXdndStatus], Native(w)->xw, accept ? 1 : 0, 0, 0,
                accept ? static_cast<long>(atoms_[kXdndCopy]) : 0);
    } else if (c.message_type == atoms_[kXdndDrop]) {
      drag_source_ = static_cast<Window>(c.data.l[0]);
      drag_target_ = w;
      // Only asks for the list of files. It arrives as a SelectionNotify, which Handle passes to
      // Finish_Drop, so the target and point are kept in members until then.
      XConvertSelection(d_, atoms_[kXdndSelection], atoms_[kUriList], atoms_[kXdndSelection], Native(w)->xw,
                        static_cast<Time>(c.data.l[2]));
    } else if (c.message_type == atoms_[kXdndLeave]) {
      drag_source_ = 0;
    }
  }

  void Send_Xdnd(Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d_;
    e.xclient.window = to;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d_, to, False, NoEventMask, &e);
    XFlush(d_);
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // "file:///a%20b\r\nfile://host/c" -> "/a b", "/c"; other schemes are skipped.
  static std::vector<std::string> Uri_Paths(const std::string& list) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < list.size()) {
      std::size_t end = list.find('\n', pos);
      if (end == std::string::npos) end = list.size();
      std::string line = list.substr(pos, end - pos);
      pos = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#' || line.compare(0, 7, "file://") != 0) continue;
      std::size_t slash = line.find('/', 7);
      if (slash == std::string::npos) continue;
      std::string path;
      for (std::size_t i = slash; i < line.size(); ++i) {
        int hi, lo;
        // "%20" gives 2 * 16 + 0 = 32, a space. A percent sign without two hex digits after it, as
        // in a trailing "%4", is kept as it stands.
        if (line[i] == '%' && i + 2 < line.size() && (hi = Hex(line[i + 1])) >= 0 && (lo = Hex(line[i + 2])) >= 0) {
          path += static_cast<char>(hi * 16 + lo);
          i += 2;
        } else {
          path += line[i];
        }
      }
      out.push_back(path);
    }
    return out;
  }

  void Finish_Drop(const XSelectionEvent& s) {
    Os_Window* w = drag_target_;
    std::string list;
    // The target is checked again because it may have been destroyed between the drop and this
    // answer.
    bool ok = s.property != None && Read_Property(s.requestor, s.property, &list) && Win_Live(w);
    if (ok) ok = Win_Input_Drop(w, Uri_Paths(list), drag_point_.x, drag_point_.y) == 1;
    // The source is told of a failed drop too, since it keeps its data until it hears that the
    // drop is over.
    if (drag_source_ != 0 && w != nullptr && Win_Live(w)) {
      Send_Xdnd(drag_source_, atoms_[kXdndFinished], static_cast<long>(Native(w)->xw), ok ? 1 : 0,
                ok ? static_cast<long>(atoms_[kXdndCopy]) : 0, 0, 0);
    }
    drag_source_ = 0;
    drag_target_ = nullptr;
  }

  void Answer_Selection(const XSelectionRequestEvent& r) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d_;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    // The reply starts out as a refusal; only the branches that have stored data name a property.
    reply.xselection.property = None;
    // Older programs may leave the property out; by convention the target's name then serves as
    // the property.
    Atom property = r.property != None ? r.property : r.target;
    if (r.selection == atoms_[kClipboard] && r.owner == util_) {
      if (r.target == atoms_[kTargets]) {
        // A program asks for this list first to learn which forms it can request.
        Atom targets[3] = {atoms_[kTargets], atoms_[kUtf8], XA_STRING};
        XChangeProperty(d_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(targets), 3);
        reply.xselection.property = property;
      } else if (r.target == atoms_[kUtf8] || r.target == XA_STRING) {
        XChangeProperty(d_, r.requestor, property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(clip_text_.data()), static_cast<int>(clip_text_.size()));
        reply.xselection.property = property;
      }
    }
    // Sent in every case: a requestor left without an answer would wait for its own time-out.
    XSendEvent(d_, r.requestor, False, NoEventMask, &reply);
    XFlush(d_);
  }

  Display* d_ = nullptr;
  Window root_ = 0;
  Window util_ = 0;
  GC gc_{};
  bool direct_ = true;
  int wake_fd_ = -1;
  XErrorHandler old_handler_ = nullptr;
  XIOErrorHandler old_io_handler_ = nullptr;
  std::string name_;
  Atom atoms_[kAtoms] = {};
  // Finds the layer's window for an event. The windows are not owned here; Window_Destroyed takes
  // them out.
  std::unordered_map<Window, Os_Window*> by_xid_;
  std::unordered_map<unsigned, Cursor> cursors_;
  std::vector<Window> stacked_;  // top-level windows as last restacked, top first
  std::string clip_text_;
  Window drag_source_ = 0;
  Os_Window* drag_target_ = nullptr;
  // In client coordinates of `drag_target_`, from the last position message; the drop message
  // itself brings no place.
  Win_Point drag_point_;
  Win_X11_Dialog* dialog_ = nullptr;
};

}  // namespace

std::unique_ptr<Win_Backend> Win_Make_X11_Backend() { return std::make_unique<X11_Backend>(); }

Display* Win_X11_Display() {
  // The connection is handed out on the GUI thread only; elsewhere, or while no X11 backend is
  // open, the answer is NULL.
  if (!Win_Is_Gui_Thread() || g_x11 == nullptr) return nullptr;
  return g_x11->display();
}

unsigned long Win_X11_Window(Win_Handle window) {
  // Win_Live comes before the handle is followed, so a window that is no longer live answers 0.
  if (g_x11 == nullptr || !Win_Live(window) || window->native == nullptr) return 0;
  return Native(window)->xw;
}
