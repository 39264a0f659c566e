// The OpenXR backend's pieces (libvorlan_headset_openxr.so): the runtime
// (an XrInstance with XR_KHR_opengl_enable and XR_KHR_convert_timespec_time),
// the session over the GLX context current at ovr_Create, the chains that
// are the layer's own textures flipped into the runtime's images at commit,
// and the Touch controllers through one action set (each hand's aim pose is
// the modes' hand, its grip pose the hand model's place).
//
// Where the modes ask for something OpenXR does not have, the backend
// answers from the nearest OpenXR value (docs/ARCHITECTURE.md lists them):
// the manufacturer is the runtime's name, the firmware its version, the
// panel resolution the two recommended view sizes side by side, the
// performance overlay level a property of its own, "mounted" the FOCUSED
// state, and a vibration lasts until 0 by being applied again every frame.
#pragma once

// OpenXR records are made as `XrX x{XR_TYPE_X}`, the type first and every
// other member zero: the idiom of the API, not a forgotten member.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#define XR_USE_TIMESPEC
#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <time.h>

#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headset/headset_backend.h"
#include "platform/headset/headset_kit.h"

namespace headset::openxr {

class Xr_Runtime;

class Xr_Chain final : public Chain {
 public:
  Texture_Chain own;               // what the modes draw into
  XrSwapchain swapchain = XR_NULL_HANDLE;
  std::vector<GLuint> images;      // the runtime's
  GLuint read_fbo = 0, draw_fbo = 0;
  Gpu_Timer timer;
  bool committed = false;          // an image was handed over at least once
};

class Xr_Session final : public Session {
 public:
  explicit Xr_Session(Xr_Runtime& runtime) : runtime_(runtime) {}
  ~Xr_Session() override;
  // Makes the session; it begins when the runtime says it is ready, and no
  // frame is waited for before the modes ask for one. HEADSET_SUCCESS or a
  // code (reported).
  int Open();

  int Hmd_Desc(Headset_Desc* out) override;
  int Render_Desc(int eye, const Headset_Fov& fov, Headset_Eye_Desc* out) override;
  int Fov_Texture_Size(int eye, const Headset_Fov& fov, float density, Headset_Size* out) override;
  int Input_State(unsigned controller_type, Headset_Input* out) override;
  int Get_Int(const char* name, int* value) override;
  int Set_Int(const char* name, int value) override;
  int Chain_Create(const Headset_Chain_Desc& desc, Chain** out) override;
  int Chain_Length(Chain* chain, int* out) override;
  int Chain_Index(Chain* chain, int* out) override;
  int Chain_Buffer(Chain* chain, int index, unsigned* texture) override;
  int Chain_Commit(Chain* chain) override;
  void Chain_Destroy(Chain* chain) override;
  int Display_Time(long long frame_index, double* out) override;
  int Tracking(double abs_time, int latency_marker, Headset_Tracking* out) override;
  int Vibrate(unsigned controller_type, float frequency, float amplitude) override;
  int Submit(long long frame_index, const Eye_Layer* layer) override;
  int Read_Status(Headset_Session_Status* out) override;
  int Perf_Stats(Headset_Perf_Stats* out) override;

 private:
  int Fail(int code, const std::string& text);
  int Fail_Xr(int code, const char* what, XrResult r);
  // Handles the runtime's events: begins and ends the session as it asks.
  void Pump();
  // Waits for (the loader's lock let go) and begins a frame unless one is
  // open.
  int Open_Frame();
  // The eyes' views at `t` in `space`; false when the runtime cannot
  // locate them.
  bool Locate_Eyes(XrTime t, XrSpace space, XrView eyes[2]);
  // Ends an open frame without layers (before the session ends).
  void Close_Frame();
  int Make_Actions();
  void Sync_Once();
  int Apply_Haptic(int hand, float frequency, float amplitude);
  double Seconds(XrTime t) const;
  XrTime Time_Of(double seconds) const;

  Xr_Runtime& runtime_;
  XrSystemId system_ = XR_NULL_SYSTEM_ID;
  XrSession session_ = XR_NULL_HANDLE;
  GLXContext context_ = nullptr;
  XrSpace local_ = XR_NULL_HANDLE, view_ = XR_NULL_HANDLE;
  XrSpace aim_[2] = {XR_NULL_HANDLE, XR_NULL_HANDLE}, grip_[2] = {XR_NULL_HANDLE, XR_NULL_HANDLE};
  XrActionSet set_ = XR_NULL_HANDLE;
  XrAction a_ = XR_NULL_HANDLE, b_ = XR_NULL_HANDLE, x_ = XR_NULL_HANDLE, y_ = XR_NULL_HANDLE, menu_ = XR_NULL_HANDLE;
  XrAction stick_click_ = XR_NULL_HANDLE, trigger_ = XR_NULL_HANDLE, squeeze_ = XR_NULL_HANDLE;
  XrAction stick_ = XR_NULL_HANDLE, aim_pose_ = XR_NULL_HANDLE, grip_pose_ = XR_NULL_HANDLE;
  XrAction haptic_ = XR_NULL_HANDLE;
  XrPath hand_path_[2] = {XR_NULL_PATH, XR_NULL_PATH};
  XrSessionState state_ = XR_SESSION_STATE_UNKNOWN;
  bool running_ = false;
  bool lost_ = false;          // no frame any more: the session ended or was lost
  bool quit_ = false;          // EXITING: the runtime ended the session
  bool display_lost_ = false;  // LOSS_PENDING, the instance's loss, or a call answered as lost
  bool frame_open_ = false;
  bool waiting_ = false;  // a thread is in xrWaitFrame with the lock let go
  bool should_render_ = false;
  XrTime frame_time_ = 0;
  long long frames_ = 0;
  long long synced_frame_ = -1;
  bool focused_ = false;  // the last sync of the actions had the focus
  XrEnvironmentBlendMode blend_ = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
  int64_t format_ = 0;
  Headset_Size recommended_[2] = {};
  Headset_Fov fov_[2] = {};
  Headset_Vector3 offset_[2] = {};
  float vibration_[2] = {0, 0};
  float frequency_[2] = {0, 0};
  Properties properties_;
  Xr_Chain* last_chain_ = nullptr;
};

class Xr_Runtime final : public Runtime {
 public:
  int Initialize(Host* host) override;
  void Shutdown() override;
  int Create(Session** out) override;
  double Time() override;

  Host* host = nullptr;
  XrInstance instance = XR_NULL_HANDLE;
  std::string runtime_name;
  XrVersion runtime_version = 0;
  PFN_xrGetOpenGLGraphicsRequirementsKHR gl_requirements = nullptr;
  PFN_xrConvertTimespecTimeToTimeKHR to_time = nullptr;
  PFN_xrConvertTimeToTimespecTimeKHR to_timespec = nullptr;

  // "XR_ERROR_..." for a result.
  std::string Result_Text(XrResult r) const;
};

// Tangents of an OpenXR field of view and back.
Headset_Fov Fov_Of(const XrFovf& f);
XrFovf Angles_Of(const Headset_Fov& f);

}  // namespace headset::openxr
