// How long the parts of the last headset frame took on the drawing thread:
// each eye's pass, the desktop mirror, and the whole frame, read from the
// monotonic clock a few times a frame (always on: a handful of clock reads
// against milliseconds of drawing).
//
// These are the drawing thread's times, not the device's: an eye's GL work
// may run later. A deferred rasteriser (Mesa's llvmpipe) bins an eye's
// triangles during its pass and shades them at the next flush, which the
// mirror's read of the eye texture (or the submission) forces, so on it the
// mirror's time holds part of the eyes' shading. A frame's whole cost is
// what the caller waits for after the frame (glFinish); the mirror's share
// is best read as the difference between frames with and without it.
//
// The mode answers its times through its own Variable_Get under
// Variable_Name, a name it does not register with the host: no script or
// page lists it, a benchmark or test that holds the module asks for it.
// Threads: written and read on the GUI thread (the frame's).
#pragma once

#include <chrono>
#include <cstdint>

namespace vr_frame_clock {

struct Frame_Times {
  double eye_ms[2] = {0.0, 0.0};  // each eye's pass (camera, lights, hands, panels, scene, tool)
  double mirror_ms = 0.0;         // the desktop mirror with its frame-rate text
  double frame_ms = 0.0;          // the frame from the context made current to the submission
  std::uint64_t frames = 0;       // frames timed since the module was loaded
};

// Laps of one frame, from its construction.
class Stopwatch {
 public:
  using Clock = std::chrono::steady_clock;
  Stopwatch() : start_(Clock::now()), last_(start_) {}
  // Milliseconds since the last lap (or the start), and a new lap begins.
  double Lap() {
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    return ms;
  }
  // Milliseconds since the start.
  double Total() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }

 private:
  Clock::time_point start_, last_;
};

// The storage under this name holds a pointer to the mode's Frame_Times
// (type Var_Pointer | Var_Read_Only, count 1).
inline constexpr char Variable_Name[] = "$VR_FRAME_TIMES";

}  // namespace vr_frame_clock
