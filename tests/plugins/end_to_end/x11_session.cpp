/*
 * Drives a program on an X server through one Xlib connection and reads back its windows and
 * pixels. Open makes the connection that window queries, grabs and synthetic input share, so it
 * has to succeed before them; Start then spawns the program and keeps its process id until a wait
 * reaps it. Waits with a caller's limit poll against Deadline instead of blocking, and input is
 * followed by Sync, so the server has handled it before the test goes on. The destructor ends the
 * program first and then closes the connection.
 */
#include "tests/plugins/end_to_end/x11_session.h"

#include "tests/testkit/patience.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace x11_session {

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Deadline(double seconds) { return Now() + seconds * testkit::Patience(); }

int Picture::Count_Other_Than(std::uint32_t colour) const {
  int n = 0;
  for (std::uint32_t p : pixels) n += p != colour;
  return n;
}

int Picture::Count_Differences(const Picture& o) const {
  if (o.width != width || o.height != height) return -1;
  int n = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) n += pixels[i] != o.pixels[i];
  return n;
}

bool Picture::Save_Png(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error in the calls below jumps back to this setjmp with a nonzero value, so this
  // branch cleans up after a failed write as well as a failed setup.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(std::size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = At(x, y);
      row[3 * x] = png_byte(p >> 16);
      row[3 * x + 1] = png_byte(p >> 8);
      row[3 * x + 2] = png_byte(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// Tries the shifts in rising order over the rows both pictures hold. A result of 3 means that row
// 0 of after equals row 3 of before: the content moved up three rows. A later shift must beat the
// best share, so a tie goes to the lowest d.
int Best_Vertical_Shift(const Picture& before, const Picture& after, int limit, double* match) {
  int best = 0;
  double best_share = -1.0;
  if (before.width != after.width || before.height != after.height) {
    *match = 0.0;
    return 0;
  }
  const int w = before.width, h = before.height;
  for (int d = -limit; d <= limit; ++d) {
    long same = 0, total = 0;
    for (int y = 0; y < h; ++y) {
      const int src = y + d;
      if (src < 0 || src >= h) continue;
      for (int x = 0; x < w; ++x) {
        same += after.At(x, y) == before.At(x, src);
        ++total;
      }
    }
    // Only shifts that keep at least half of the picture in view count.
    if (total < long(w) * h / 2) continue;
    const double share = double(same) / double(total);
    if (share > best_share) {
      best_share = share;
      best = d;
    }
  }
  *match = best_share < 0.0 ? 0.0 : best_share;
  return best;
}

Session::~Session() {
  Stop();
  Close_Display();
}

void Session::Close_Display() {
  if (display_ != nullptr) XCloseDisplay(display_);
  display_ = nullptr;
}

namespace {

// The program creates and destroys windows while the test walks the tree or
// reads their names: a window gone meanwhile is no reason to end the test.
int Ignore_X_Error(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool Session::Open() {
  // Xlib's default handler would end the process on a protocol error. The setting holds for the
  // whole process, not just this connection.
  XSetErrorHandler(Ignore_X_Error);
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) {
    why_ = "no X display";
    return false;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    why_ = "the X server has no XTest extension";
    return false;
  }
  return true;
}

bool Session::Start(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env, const std::string& log) {
  std::vector<std::string> strings;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const std::string& add : env) {
      // "LANG=C" and a bare "LANG" both give "LANG=" here; the equals sign keeps LANGUAGE from
      // matching. A bare name drops the inherited entry and is not added back below.
      const std::string name = add.substr(0, add.find('=')) + "=";
      if (std::strncmp(*e, name.c_str(), name.size()) == 0) replaced = true;
    }
    if (!replaced) strings.emplace_back(*e);
  }
  for (const std::string& add : env)
    if (add.find('=') != std::string::npos) strings.push_back(add);
  // Pointers are taken once strings is complete, because a later push_back could move the strings
  // and leave envp dangling. The closing null marks the end of the list.
  std::vector<char*> envp;
  for (std::string& s : strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is opened on the log first and then copied to 2, so both streams share one file
  // position and do not overwrite each other.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    why_ = "the program could not be started";
    return false;
  }
  pid_ = pid;
  return true;
}

// waitpid with WNOHANG answers 0 while the program lives. Once it has ended, this call reaps it
// and drops the status, so a test that needs the status must get it from Wait_Exit or End first.
bool Session::Running() {
  if (pid_ < 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

std::string Read_Text(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives the raw wait status, to be read with WIFEXITED and its kin: on Linux exit code 3 arrives
// as 768, death by SIGTERM as 15. The check comes before the look at the clock, so a limit of 0
// still polls once.
int Session::Wait_Exit(double seconds) {
  if (pid_ < 0) return -1;
  const double end = Deadline(seconds);
  do {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    Sleep(0.1);
  } while (Now() < end);
  return -1;
}

// The check on pid_ comes first because kill with -1 would signal every process the user may
// signal.
bool Session::Signal(int signal_number) { return pid_ >= 0 && kill(pid_, signal_number) == 0; }

int Session::End(int signal_number, double seconds) {
  if (pid_ < 0) return -1;
  kill(pid_, signal_number);
  const int status = Wait_Exit(seconds);
  if (status < 0) Stop();
  return status;
}

// Allows 50 polls of 0.1 seconds, about 5 seconds and not stretched by patience, for SIGTERM to
// work. Afterwards pid_ is -1, so a second call does nothing.
void Session::Stop() {
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    Sleep(0.1);
  }
  // SIGKILL cannot be caught and also ends a program held by SIGSTOP, on which SIGTERM stays
  // pending. That is why the wait below may block.
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

namespace {

// Depth-first: a window is tested before its children, and the first match ends the search. A
// window that vanished meanwhile makes XQueryTree fail and counts as no match.
Window Search(Display* d, Window w, const std::string& name) {
  char* title = nullptr;
  if (XFetchName(d, w, &title) && title != nullptr) {
    const bool same = name == title;
    XFree(title);
    if (same) return w;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && found == 0; ++i) found = Search(d, children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

// The tree is walked afresh on each round. Running ends the wait early when the program has died,
// and reaps it in doing so.
Window Session::Find(const std::string& name, double seconds) {
  const double end = Deadline(seconds);
  do {
    if (Window w = Search(display_, DefaultRootWindow(display_), name)) return w;
    Sleep(0.2);
  } while (Now() < end && Running());
  return 0;
}

Window Session::First_Child(Window parent) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(display_, parent, &root, &up, &children, &n)) return 0;
  const Window first = n > 0 ? children[0] : 0;
  if (children != nullptr) XFree(children);
  return first;
}

bool Session::Geometry(Window w, int* x, int* y, int* width, int* height) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display_, w, &a)) return false;
  Window child = 0;
  // The position in the attributes is relative to the parent, which may be a window manager's
  // frame; translating the window's own (0, 0) to the root gives screen coordinates.
  if (!XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, x, y, &child)) return false;
  *width = a.width;
  *height = a.height;
  return true;
}

Picture Session::Grab(Window w) {
  Picture p;
  XWindowAttributes a;
  // XGetImage fails on a window that is not viewable. The empty picture returned instead has width
  // 0, which Wait_Stable tests for.
  if (!XGetWindowAttributes(display_, w, &a) || a.map_state != IsViewable) return p;
  XImage* image = XGetImage(display_, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (image == nullptr) return p;
  p.width = a.width;
  p.height = a.height;
  p.pixels.resize(std::size_t(a.width) * a.height);
  // The shift is the number of zero bits below the mask: 0xFF0000 gives 16. Channels are shifted
  // but not scaled, so the 0xRRGGBB result rests on masks eight bits wide.
  const int rs = __builtin_ctzl(image->red_mask), gs = __builtin_ctzl(image->green_mask),
            bs = __builtin_ctzl(image->blue_mask);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      const std::uint32_t r = (v & image->red_mask) >> rs, g = (v & image->green_mask) >> gs,
                          b = (v & image->blue_mask) >> bs;
      p.pixels[std::size_t(y) * a.width + x] = (r << 16) | (g << 8) | b;
    }
  }
  XDestroyImage(image);
  return p;
}

std::vector<Window> Session::Children(Window parent) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (!XQueryTree(display_, parent, &root, &up, &children, &n)) return out;
  out.assign(children, children + n);
  if (children != nullptr) XFree(children);
  return out;
}

std::vector<Window> Session::Stacking() { return Children(DefaultRootWindow(display_)); }

Window Session::Transient_For(Window w) {
  Window owner = 0;
  return XGetTransientForHint(display_, w, &owner) ? owner : 0;
}

bool Session::Viewable(Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
}

Window Session::Focus() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

void Session::Type(const std::string& text, bool enter) {
  const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  for (const char c : text) {
    char name[2] = {c, 0};
    // Letters and digits are their own keysym names, but "/" is named slash, so the lookup fails
    // and the character code 0x2F serves as the keysym.
    KeySym sym = XStringToKeysym(name);
    if (sym == NoSymbol) sym = static_cast<unsigned char>(c);  // Latin-1 keysyms are the characters
    const KeyCode code = XKeysymToKeycode(display_, sym);
    if (code == 0) continue;
    // Index 0, 0 is the key without modifiers. For "A" it holds a, so Shift is needed; for "a" it
    // matches and the key is pressed bare.
    const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
    if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    Sync();
    Sleep(0.01);
  }
  if (enter) {
    Key("Return", true);
    Key("Return", false);
  }
}

namespace {

Atom Intern(Display* d, const char* name) { return XInternAtom(d, name, False); }

void Send_Client(Display* d, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, to, False, NoEventMask, &e);
  XFlush(d);
}

}  // namespace

// Plays the source side of XDND: enter, position, wait for the status, drop, wait for the finish.
// The target fetches the data through the X selection, so the loop must go on serving requests
// after the drop is sent. Events of other kinds are read and discarded.
int Session::Xdnd_Drop(Window target, int x, int y, const std::string& uris, double seconds) {
  Display* d = display_;
  const Atom enter = Intern(d, "XdndEnter"), position = Intern(d, "XdndPosition"), status = Intern(d, "XdndStatus"),
             drop = Intern(d, "XdndDrop"), finished = Intern(d, "XdndFinished"),
             selection = Intern(d, "XdndSelection"), copy = Intern(d, "XdndActionCopy"),
             uri_list = Intern(d, "text/uri-list");
  // The source: an unmapped window of ours that owns the drag's selection.
  const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, selection, source, CurrentTime);
  const long version = 5;
  // The version sits in the top byte: 5 << 24 is 0x05000000. The clear low bit says that the
  // message itself lists the types.
  Send_Client(d, target, enter, long(source), version << 24, long(uri_list), 0, 0);
  Send_Client(d, target, position, long(source), 0, (long(x) << 16) | (y & 0xFFFF), CurrentTime, long(copy));
  int answer = -1;
  bool accepted = false, dropped = false;
  const double end = Deadline(seconds);
  while (answer < 0 && Now() < end) {
    // XNextEvent blocks on an empty queue, which would defeat the deadline, so it is called only
    // when something is pending.
    if (XPending(d) == 0) {
      Sleep(0.02);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    // The first status decides; dropped keeps a repeated one from sending a second drop. Bit 0 is
    // the target's consent.
    if (e.type == ClientMessage && e.xclient.window == source && e.xclient.message_type == status && !dropped) {
      accepted = (e.xclient.data.l[1] & 1) != 0;
      dropped = true;
      if (!accepted) {
        answer = 0;
        break;
      }
      Send_Client(d, target, drop, long(source), 0, CurrentTime, 0, 0);
    } else if (e.type == SelectionRequest && e.xselectionrequest.owner == source) {
      const XSelectionRequestEvent& r = e.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.display = d;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      reply.xselection.time = r.time;
      // None tells the requestor that the conversion failed; it stands unless the target asked for
      // text/uri-list and named a property to receive it.
      reply.xselection.property = None;
      if (r.target == uri_list && r.property != None) {
        XChangeProperty(d, r.requestor, r.property, uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()), int(uris.size()));
        reply.xselection.property = r.property;
      }
      XSendEvent(d, r.requestor, False, NoEventMask, &reply);
      XFlush(d);
    } else if (e.type == ClientMessage && e.xclient.window == source && e.xclient.message_type == finished) {
      answer = (e.xclient.data.l[1] & 1) != 0 ? 1 : 0;
    }
  }
  XDestroyWindow(d, source);
  XFlush(d);
  return answer;
}

void Session::Move(int x, int y) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  Sync();
}

void Session::Button(unsigned button, bool press) {
  XTestFakeButtonEvent(display_, button, press ? True : False, CurrentTime);
  Sync();
}

void Session::Click(int x, int y, unsigned button) {
  Move(x, y);
  Sleep(0.05);
  Button(button, true);
  Sleep(0.05);
  Button(button, false);
}

// The core protocol reports the wheel as buttons 4 and 5, one press and release per notch: -3
// presses button 5 three times, 0 does nothing.
void Session::Wheel(int clicks) {
  const unsigned button = clicks > 0 ? 4 : 5;
  for (int i = 0; i < (clicks > 0 ? clicks : -clicks); ++i) {
    Button(button, true);
    Button(button, false);
    Sleep(0.05);
  }
}

void Session::Key(const char* keysym_name, bool press) {
  const KeySym sym = XStringToKeysym(keysym_name);
  const KeyCode code = XKeysymToKeycode(display_, sym);
  XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
  Sync();
}

// Waits until the server has processed the requests sent so far. False keeps received events in
// the queue; True would discard them.
void Session::Sync() { XSync(display_, False); }

}  // namespace x11_session
