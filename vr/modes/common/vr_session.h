// The headset session both headset modes open: the runtime and the session
// with its reports, the one swap chain that holds both eyes side by side with
// its frame buffer and depth buffer, the frame target taken every frame, the
// submission with the mirror's status, and the release of all of it. The
// modes differ in the depth buffer's precision, the flags the session sets
// in `$CUDA_FLAG` and a few texts; those are the arguments.
//
// Threads: the GUI thread, the window's context current where GL is named.
#pragma once

#include <cstdint>

#include "core/opengl/ogl_context.h"
#include "platform/headset/headset.h"

namespace vr_session {

// Buffer_State: what the next frame builds.
enum : std::uint8_t {
  Buffers_Panels = 0,   // panels not laid out yet
  Buffers_Build = 1,    // swap chain and frame buffer to build
  Buffers_Checked = 2,  // frame buffer verified complete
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
  unsigned framebuffer = 0, depth = 0;
};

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
// failure, which is reported. An attachment the driver refuses makes the
// chain to be built again: `release` (the mode's release, with GL) runs.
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
// the mirror follows the answer and the headset's state.
void Submit(Session& s, const Texts& t);

}  // namespace vr_session
