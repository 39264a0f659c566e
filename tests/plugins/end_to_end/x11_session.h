// The real program on its own X server, driven the way a user drives it:
// XTest moves the pointer, presses buttons, turns the wheel and holds keys;
// the test reads the screen back with XGetImage. Every wait polls the screen
// with a generous limit, so a slow machine takes longer but never fails on
// time alone.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/testkit/patience.h"

namespace x11_session {

// One grab of a window's pixels as 0xRRGGBB words, rows top to bottom.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  bool operator==(const Picture& o) const = default;
  // Pixels whose colour is not `colour`.
  int Count_Other_Than(std::uint32_t colour) const;
  // Pixels that differ from `o` (same size); -1 when the sizes differ.
  int Count_Differences(const Picture& o) const;
  // Writes a PNG; false when it cannot.
  bool Save_Png(const std::string& path) const;
};

// The vertical shift d (|d| <= limit) for which `after` row y matches
// `before` row y + d over the largest share of the rows both hold; that share
// (0..1) goes to `*match`.
int Best_Vertical_Shift(const Picture& before, const Picture& after, int limit, double* match);

class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens $DISPLAY and checks for the XTest extension; why() tells a failure.
  bool Open();
  const std::string& why() const { return why_; }
  Display* display() const { return display_; }
  // Closes the test's own connection; done before the test ends the server,
  // whose loss would otherwise end the test's process too.
  void Close_Display();

  // Starts `program` with `args`, `env` added to the environment ("NAME=value";
  // a bare "NAME" takes the variable away), output to `log`.
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& log);
  // Ends the program (TERM, then KILL) and reaps it.
  void Stop();
  bool Running();
  // Sends `signal_number` and waits up to `seconds` for the program to end:
  // its wait status, or -1 when it did not end (it is then killed).
  int End(int signal_number, double seconds);
  // Sends `signal_number` (SIGSTOP holds the program where it is, SIGCONT
  // lets it go on); false when it is not running.
  bool Signal(int signal_number);
  // Waits up to `seconds` for the program to end by itself; its wait status
  // or -1 (still running).
  int Wait_Exit(double seconds);

  // The top-level windows, bottom first, as the server stacks them.
  std::vector<Window> Stacking();
  // The window `w` is transient for (0: none).
  Window Transient_For(Window w);
  bool Viewable(Window w);
  // The window that has the keyboard (0: none).
  Window Focus();
  // The children of `parent`, bottom first.
  std::vector<Window> Children(Window parent);

  // Types `text` on the keyboard (Shift where the character needs it) and
  // presses Return when `enter`.
  void Type(const std::string& text, bool enter);

  // Drags the text/uri-list `uris` onto `target` at screen point (x, y) the
  // way a file manager does (XDND version 5), as a drag source window of our
  // own. Answers 1 when the target took the drop, 0 when it refused it, -1
  // when it did not answer within `seconds`.
  int Xdnd_Drop(Window target, int x, int y, const std::string& uris, double seconds);

  // The first window whose name is `name`, waited for up to `seconds`; 0 when
  // it never came.
  Window Find(const std::string& name, double seconds);
  // The first child of `parent`; 0 when it has none.
  Window First_Child(Window parent);
  // Position of `w` on the screen and its size.
  bool Geometry(Window w, int* x, int* y, int* width, int* height);

  Picture Grab(Window w);
  // Waits until two grabs `gap` seconds apart are equal and `ready` holds for
  // them; false after `seconds`. The gap is a quiet spell of the program's
  // drawing, so it is stretched by the test kit's patience as the limit is:
  // under ThreadSanitizer a window cleared for a redraw stayed black for
  // longer than 0.4 s, which passed for the new picture.
  template <class Ready>
  bool Wait_Stable(Window w, Ready ready, double seconds, Picture* out, double gap = 0.4);

  // Synthetic input at screen coordinates.
  void Move(int x, int y);
  void Button(unsigned button, bool press);
  void Click(int x, int y, unsigned button = 1);
  void Wheel(int clicks);  // positive: away from the user (button 4)
  void Key(const char* keysym_name, bool press);
  void Sync();

 private:
  Display* display_ = nullptr;
  int pid_ = -1;
  std::string why_;
};

void Sleep(double seconds);
double Now();
// The moment `seconds` from now, stretched by the test kit's patience (longer
// under ThreadSanitizer): every wait below ends there.
double Deadline(double seconds);
// Polls `ready` every 0.2 seconds until it holds (true) or `seconds` pass.
template <class Ready>
bool Wait_For(Ready ready, double seconds) {
  const double end = Deadline(seconds);
  for (;;) {
    if (ready()) return true;
    if (Now() >= end) return false;
    Sleep(0.2);
  }
}
// The whole text of a file ("" when it cannot be read).
std::string Read_Text(const std::string& path);

template <class Ready>
bool Session::Wait_Stable(Window w, Ready ready, double seconds, Picture* out, double gap) {
  const double end = Deadline(seconds);
  Picture last = Grab(w);
  while (Now() < end) {
    Sleep(gap * testkit::Patience());
    Picture next = Grab(w);
    if (next.width > 0 && next == last && ready(next)) {
      *out = std::move(next);
      return true;
    }
    last = std::move(next);
  }
  *out = std::move(last);
  return false;
}

}  // namespace x11_session
