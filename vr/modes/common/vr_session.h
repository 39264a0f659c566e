// The headset session both headset modes open: the runtime and the session
// with its reports, the one swap chain that holds both eyes side by side with
// its frame buffer and depth buffer, the frame target taken every frame, the
// submission with the mirror's status, and the release of all of it. The
// modes differ in the depth buffer's precision, the flags the session sets
// in `$CUDA_FLAG` and a few texts; those are the arguments.
//
// A frame that could not be shown (its target or its submission failed)
// says so once, until a frame is shown again; meanwhile each pass waits out
// a display period since the last try before it tries again, and after a
// refused submission it only offers the runtime an empty frame, so nothing
// is drawn at the pace of the host's loop while the headset shows nothing.
// The status read after every submission also says when the runtime ended
// or lost the session: the mode then leaves the headset
// (vr_mode::Leave_When_Ended).
//
// Threads: the GUI thread, the window's context current where GL is named.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/opengl/ogl_context.h"
#include "platform/headset/headset.h"

class Vorlan_Window;

namespace vr_session {

// Buffer_State: what the next frame builds.
enum : std::uint8_t {
  Buffers_Panels = 0,   // panels not laid out yet
  Buffers_Build = 1,    // swap chain and frame buffer to build
  Buffers_Checked = 2,  // frame buffer verified complete
};

// Why no frame will be shown any more in this session (Session::ended).
enum : std::uint8_t {
  Ended_No = 0,
  Ended_Quit = 1,  // the runtime ended the session
  Ended_Lost = 2,  // the headset is gone
};

// What differs between the modes.
struct Texts {
  const char* unit;                // the source named by GL error traces
  const char* trace_target;        // the frame target's trace
  const char* trace_detach;        // the detach's trace
  const char* rendering_failed;    // a refused submission, written once
  unsigned depth_format = 0;       // GL internal format of the depth buffer
  std::uint32_t cuda_flags = 0;    // `$CUDA_FLAG` bits the session sets
};

struct Session {
  Headset_Session* session = nullptr;
  Headset_Chain* chain = nullptr;
  Headset_Desc hmd{};
  Headset_Eye_Desc eye_desc[2]{};
  Headset_Vector3 eye_offsets[2]{};
  unsigned buffer_w = 0, buffer_h = 0;
  std::uint8_t buffer_state = Buffers_Panels;
  std::uint8_t status = 0;        // Session_Status for the mirror
  bool failure_written = false;   // the refused submission since the last good one
  bool target_failure_written = false;  // the frame target's failure since the last frame that had one
  bool unshown = false;           // the last try showed no frame: the next waits for `next_try`
  bool failure_mirrored = false;  // the mirror shows the refused submission
  std::uint8_t ended = Ended_No;
  std::chrono::steady_clock::time_point next_try{};
  unsigned texture = 0;           // the last frame target, which the mirror shows
  unsigned framebuffer = 0, depth = 0;
};

// The wait between two tries while no frame can be shown: a display period.
inline constexpr std::chrono::microseconds Retry_Period{11111};

// The window's context made current for this scope, released on every way
// out.
class Context_Pass {
 public:
  explicit Context_Pass(Win_Handle handle) : handle_(handle) { on_ = OpenGL_Context_On(handle_, 1) == 1; }
  ~Context_Pass() {
    if (on_) (void)OpenGL_Context_Off(handle_, 1);
  }
  Context_Pass(const Context_Pass&) = delete;
  Context_Pass& operator=(const Context_Pass&) = delete;
  bool On() const { return on_; }

 private:
  Win_Handle handle_;
  bool on_ = false;
};

// Frame-buffer status texts, shared by every check of a frame buffer.
const char* Frame_Buffer_Status_Name(unsigned status);

// [gui thread] Opens the runtime and the session, reads the descriptions,
// writes the reports, sizes the buffers, sets `t.cuda_flags` and warns when
// the controllers cannot be read or none is connected. 1, or 0 after the
// runtime's failure lines with no session (the runtime may stay
// initialised; End() is not needed then).
int Start(Session& s, const Texts& t);
// [gui thread] Ends the session and the runtime; nothing when none.
void End(Session& s);
// [gui thread, context current] The current swap texture attached to the
// frame buffer (the chain and frame buffer built first when due); 0 on a
// failure, which is reported once until a frame has its target again. An
// attachment the driver refuses makes the chain to be built again:
// `release` (the mode's release, with GL) runs, or, when it is NULL, only
// the chain and its frame buffer are released.
unsigned Target(Session& s, const Texts& t, void (*release)(bool gl));
// [gui thread, context current] Takes the texture off the frame buffer.
void Detach(Session& s, const Texts& t);
// [gui thread] The eyes of the frame into the eye layer (render poses and
// fields of view): the views the runtime located with `tracking`, or the
// head moved by the session's eye offsets with the fields of view of the
// start when it locates none.
void Eyes(const Session& s, const Headset_Tracking& tracking);
// [gui thread, context current unless `gl` is false] Deletes the frame
// buffer and the depth buffer (only their names are forgotten without a
// context: they went with it) and destroys the chain.
void Release(Session& s, bool gl);
// [gui thread] Commits the chain and submits the eye layer; the status for
// the mirror follows the answer and the headset's state, which also says
// whether the session ended.
void Submit(Session& s, const Texts& t);
// [gui thread] Whether this pass draws a frame: always while frames are
// shown; after a frame that was not, the pass first waits out the display
// period since the last try. After a refused submission it then offers the
// runtime an empty frame (the first such pass shows "Failed" in the mirror
// of `window`) and draws only once the runtime took it. False once the
// session ended.
bool Frame_Due(Session& s, Vorlan_Window* window);
// [gui thread] Ended_No, or why no frame will be shown any more.
inline std::uint8_t Ended(const Session& s) { return s.ended; }
// [gui thread] The line that says why the mode leaves the headset.
const char* Ended_Text(const Session& s);

}  // namespace vr_session
