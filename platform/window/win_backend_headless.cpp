// The headless backend: windows are records in memory, the surface shown is
// a copy kept with the window, input comes only from the synthetic feed.
#include <algorithm>
#include <chrono>
#include <cstddef>

#include "platform/window/win_internal.h"
#include "platform/window/win_messages.h"

namespace {

// Show_Pixels replaces a window's `shown` with a full copy of its surface, Show_Over paints on top
// of that copy, and Read_Shown hands it out while its size still fits the surface.
class Headless_Backend final : public Win_Backend {
 public:
  const char* Name() const override { return "headless"; }
  int Open(std::string*) override { return 1; }
  void Close() override {}
  int Window_Created(Os_Window*) override { return 1; }
  void Window_Destroyed(Os_Window*) override {}
  void Window_Changed(Os_Window*) override {}
  void Show_Pixels(Os_Window* w) override { w->shown = Win_Surface_Copy(w); }
  void Show_Over(Os_Window* w, const Win_Pixels& over) override {
    const std::size_t sw = static_cast<std::size_t>(w->surface_w);
    // The copy dates from the last Show_Pixels; when the surface has changed size since, `sw` no
    // longer fits its rows and nothing is drawn.
    if (w->shown.size() != sw * static_cast<std::size_t>(w->surface_h)) return;
    // Source rows lie `stride` apart, target rows `sw` apart. Nothing is clipped: the caller keeps
    // the rectangle inside the surface.
    for (int r = 0; r < over.height; ++r)
      std::copy_n(over.pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(over.stride), over.width,
                  w->shown.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(over.y + r) * sw +
                                                                  static_cast<std::size_t>(over.x)));
  }
  int Read_Shown(Os_Window* w, std::vector<std::uint32_t>* out, int* width, int* height) override {
    if (w->shown.size() != static_cast<std::size_t>(w->surface_w) * static_cast<std::size_t>(w->surface_h)) return 0;
    *out = w->shown;
    *width = w->surface_w;
    *height = w->surface_h;
    return 1;
  }
  int Clipboard_Set(const std::string& text) override {
    clipboard_ = text;
    has_clip_ = true;
    return 1;
  }
  int Clipboard_Get(std::string* out) override {
    *out = clipboard_;
    // An empty text that was set still counts as content; only a clipboard never set answers 0.
    return has_clip_ ? 1 : 0;
  }
  void Pump() override {}
  // A Wake that comes before the wait is kept in `woken_` and ends the wait at once; several count
  // as one. The flag is cleared on time-out too.
  void Wait(long timeout_ms) override {
    std::unique_lock<std::mutex> lock(m_);
    auto ready = [this] { return woken_; };
    if (timeout_ms < 0) {
      cv_.wait(lock, ready);
    } else {
      cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
    }
    woken_ = false;
  }
  void Wake() override {
    {
      std::lock_guard<std::mutex> lock(m_);
      woken_ = true;
    }
    // Notified after the unlock, so the waiter does not wake only to block on `m_`.
    cv_.notify_all();
  }
  // No one to ask: the cautious answer.
  int Message_Box(Os_Window*, const char*, const char*, unsigned flags) override {
    return Win_Closed_Box_Answer(flags);
  }
  Win_File_Answer File_Dialog(Os_Window*, const Win_File_Request&) override { return Win_File_Answer{}; }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool woken_ = false;
  std::string clipboard_;
  bool has_clip_ = false;
};

}  // namespace

std::unique_ptr<Win_Backend> Win_Make_Headless_Backend() { return std::make_unique<Headless_Backend>(); }
