#include "core/services/read_clock.h"

#include <chrono>
#include <cstdint>
#include <mutex>

#include "core/services/services_texts.h"
#include "support/utilcore/messages.h"

namespace {

using Clock = std::chrono::steady_clock;

// Windows 1 to 64 are followed; the program has far fewer.
constexpr int Windows_Followed = 64;

// The clock of the latest read. Scopes and frames come from the GUI thread,
// the surface from whichever thread runs the pipeline: one mutex over all.
// Lines are said while it is held, so they come in the order of their
// times; a trace line goes to the console and the trace file, never into a
// window, so saying it draws nothing that would come back here.
struct Read_Clock_State {
  std::mutex mutex;
  int depth = 0;            // open scopes (GUI thread)
  bool timing = false;      // the outermost open scope times (the trace was on)
  Clock::time_point line;   // when it started
  bool scope_data = false;  // it put images in the tree
  // A read is followed: the latest that put images in the tree. A read
  // line that reads none (a script of settings) leaves it alone.
  bool followed = false;
  bool surface = false;     // its first whole surface is built
  Clock::time_point start;
  std::uint64_t first_frame = 0;    // windows whose first frame was reported
  std::uint64_t surface_drawn = 0;  // 3D windows that drew the surface
};

Read_Clock_State& State() {
  static Read_Clock_State state;
  return state;
}

double Ms_Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

Read_Clock_Scope::Read_Clock_Scope() {
  Read_Clock_State& s = State();
  const std::lock_guard<std::mutex> hold(s.mutex);
  if (s.depth++ != 0) return;
  s.timing = Flag_Trace != 0;
  s.scope_data = false;
  s.line = Clock::now();
}

Read_Clock_Scope::~Read_Clock_Scope() {
  Read_Clock_State& s = State();
  const std::lock_guard<std::mutex> hold(s.mutex);
  if (--s.depth == 0 && s.timing && s.scope_data)
    Error_Fct(hwnd, Level_Trace, services_texts::Read_Clock_Files_Read, Ms_Since(s.start));
}

void Read_Clock_Data() {
  Read_Clock_State& s = State();
  const std::lock_guard<std::mutex> hold(s.mutex);
  if (s.depth == 0 || !s.timing || s.scope_data) return;
  // The first images of this read: from now on it is the one followed.
  s.scope_data = true;
  s.followed = true;
  s.surface = false;
  s.first_frame = s.surface_drawn = 0;
  s.start = s.line;
}

void Read_Clock_Frame(int number, bool shows, bool objects) {
  if (number < 1 || number > Windows_Followed) return;
  Read_Clock_State& s = State();
  const std::lock_guard<std::mutex> hold(s.mutex);
  if (!s.followed || !shows) return;
  const std::uint64_t bit = std::uint64_t{1} << (number - 1);
  if (!(s.first_frame & bit)) {
    s.first_frame |= bit;
    Error_Fct(hwnd, Level_Trace, services_texts::Read_Clock_First_Frame, number, Ms_Since(s.start));
  }
  if (s.surface && objects && !(s.surface_drawn & bit)) {
    s.surface_drawn |= bit;
    Error_Fct(hwnd, Level_Trace, services_texts::Read_Clock_Surface_Drawn, number, Ms_Since(s.start));
  }
}

bool Read_Clock_Surface_Awaited() {
  Read_Clock_State& s = State();
  const std::lock_guard<std::mutex> hold(s.mutex);
  return s.followed && !s.surface;
}

void Read_Clock_Surface(std::uint32_t triangles) {
  Read_Clock_State& s = State();
  const std::lock_guard<std::mutex> hold(s.mutex);
  if (!s.followed || s.surface) return;
  s.surface = true;
  Error_Fct(hwnd, Level_Trace, services_texts::Read_Clock_Surface_Ready, Ms_Since(s.start), triangles);
}
