// The OpenXR backend: the runtime, and the session with its state and
// frames. The ovr_ frame (display time, draw, commit, submit) maps onto
// OpenXR's: the first call that needs the frame's time waits for and
// begins it (xrWaitFrame paces the loop, where the modes expect the submit
// to), and the submit ends it with one projection layer in LOCAL space.
// The wait lets the layer's lock go: a runtime blocks in it for up to a
// display period, and a worker's vibration must not wait as long. No frame
// is waited for before the modes ask for one, and the session's start does
// not wait for the runtime to be ready (a runtime may take its time, as
// when it waits for the headset): until it is, the frames go by the clock.
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/gl/gl_context.h"
#include "platform/headset/headset_openxr_internal.h"
#include "platform/os/os_export.h"

namespace headset::openxr {

namespace {

// Opening words shared by the failure texts of Initialize; the reason follows after a colon.
constexpr char Not_Found[] = "headset runtime not found";
constexpr double Clock_Period = 1.0 / 90.0;  // the frames' pace while the runtime runs none

// Compares whole names, so an extension whose name merely starts the same does not count. An empty
// list gives false.
bool Has_Extension(const std::vector<XrExtensionProperties>& all, const char* name) {
  for (const XrExtensionProperties& e : all)
    if (std::strcmp(e.extensionName, name) == 0) return true;
  return false;
}

}  // namespace

// OpenXR's angles are signed, with left and down normally negative, while Headset_Fov holds
// tangents that are positive outward on all four sides. An angleLeft of -45 degrees thus becomes a
// left of 1. The order of the braces is up, down, left, right.
Headset_Fov Fov_Of(const XrFovf& f) {
  return {std::tan(f.angleUp), std::tan(-f.angleDown), std::tan(-f.angleLeft), std::tan(f.angleRight)};
}

// The inverse of Fov_Of, giving left and down their minus sign back. XrFovf lists its fields as
// left, right, up, down, so the braces run in another order than above.
XrFovf Angles_Of(const Headset_Fov& f) {
  return {-std::atan(f.left), std::atan(f.right), std::atan(f.up), -std::atan(f.down)};
}

// The runtime can only name a result through a live instance. Before there is one, or after a
// refused xrCreateInstance, the text falls back to the bare number.
std::string Xr_Runtime::Result_Text(XrResult r) const {
  char text[XR_MAX_RESULT_STRING_SIZE] = {};
  if (instance == XR_NULL_HANDLE || xrResultToString(instance, r, text) != XR_SUCCESS)
    return "OpenXR result " + std::to_string(static_cast<int>(r));
  return text;
}

int Xr_Runtime::Initialize(Host* h) {
  host = h;
  // OpenXR lists are read in two calls: the first, with capacity 0, gives the count, the second
  // fills the array. The elements must carry their type before the second call, or the runtime may
  // reject them.
  uint32_t count = 0;
  XrResult r = xrEnumerateInstanceExtensionProperties(nullptr, 0, &count, nullptr);
  std::vector<XrExtensionProperties> all(count, XrExtensionProperties{XR_TYPE_EXTENSION_PROPERTIES});
  if (XR_SUCCEEDED(r)) r = xrEnumerateInstanceExtensionProperties(nullptr, count, &count, all.data());
  if (XR_FAILED(r))
    return host->Fail(HEADSET_ERROR_RUNTIME_NOT_FOUND,
                      (std::string(Not_Found) + ": no OpenXR runtime answers (" + Result_Text(r) + ")").c_str());
  // Checked before the instance is made, so that the message can name the extension that is
  // lacking instead of giving a general refusal.
  for (const char* needed : {XR_KHR_OPENGL_ENABLE_EXTENSION_NAME, XR_KHR_CONVERT_TIMESPEC_TIME_EXTENSION_NAME})
    if (!Has_Extension(all, needed))
      return host->Fail(HEADSET_ERROR_RUNTIME_NOT_FOUND,
                        (std::string(Not_Found) + ": the OpenXR runtime lacks " + needed).c_str());
  // The same two names as in the check above; enabledExtensionCount must change along with this
  // array.
  const char* extensions[] = {XR_KHR_OPENGL_ENABLE_EXTENSION_NAME, XR_KHR_CONVERT_TIMESPEC_TIME_EXTENSION_NAME};
  XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
  std::snprintf(info.applicationInfo.applicationName, sizeof info.applicationInfo.applicationName, "Vorlan");
  std::snprintf(info.applicationInfo.engineName, sizeof info.applicationInfo.engineName, "Vorlan");
  info.applicationInfo.applicationVersion = 1;
  info.applicationInfo.apiVersion = XR_CURRENT_API_VERSION;
  info.enabledExtensionCount = 2;
  info.enabledExtensionNames = extensions;
  r = xrCreateInstance(&info, &instance);
  if (XR_FAILED(r)) {
    // Put back to null so that Result_Text does not use the handle and Shutdown has nothing to
    // destroy.
    instance = XR_NULL_HANDLE;
    return host->Fail(HEADSET_ERROR_RUNTIME_NOT_FOUND,
                      (std::string(Not_Found) + ": the OpenXR instance was refused (" + Result_Text(r) + ")").c_str());
  }
  XrInstanceProperties props{XR_TYPE_INSTANCE_PROPERTIES};
  // The name and version only feed Hmd_Desc, so a failure here does not stop the start.
  if (XR_SUCCEEDED(xrGetInstanceProperties(instance, &props))) {
    runtime_name = props.runtimeName;
    runtime_version = props.runtimeVersion;
  }
  // Extension commands have to be fetched through the instance. The chain stops at the first
  // failure, and the pointers are tested once more below, as nothing after this point checks them
  // before a call.
  const bool bound =
      XR_SUCCEEDED(xrGetInstanceProcAddr(instance, "xrGetOpenGLGraphicsRequirementsKHR",
                                         reinterpret_cast<PFN_xrVoidFunction*>(&gl_requirements))) &&
      XR_SUCCEEDED(xrGetInstanceProcAddr(instance, "xrConvertTimespecTimeToTimeKHR",
                                         reinterpret_cast<PFN_xrVoidFunction*>(&to_time))) &&
      XR_SUCCEEDED(xrGetInstanceProcAddr(instance, "xrConvertTimeToTimespecTimeKHR",
                                         reinterpret_cast<PFN_xrVoidFunction*>(&to_timespec)));
  if (!bound || gl_requirements == nullptr || to_time == nullptr || to_timespec == nullptr) {
    // The instance exists by now, so this failure has to destroy it itself before reporting.
    xrDestroyInstance(instance);
    instance = XR_NULL_HANDLE;
    return host->Fail(HEADSET_ERROR_RUNTIME_NOT_FOUND,
                      (std::string(Not_Found) + ": the OpenXR runtime does not give its extension commands").c_str());
  }
  return HEADSET_SUCCESS;
}

// May be called again or without an instance. Sessions must be gone first: the destructor of
// Xr_Session still polls events on this instance.
void Xr_Runtime::Shutdown() {
  if (instance != XR_NULL_HANDLE) xrDestroyInstance(instance);
  instance = XR_NULL_HANDLE;
}

// The session stays in the unique_ptr until Open succeeds. On failure its destructor releases
// whatever Open had made so far and *out is left untouched; on success the caller owns the
// pointer.
int Xr_Runtime::Create(Session** out) {
  auto session = std::make_unique<Xr_Session>(*this);
  const int code = session->Open();
  if (code != HEADSET_SUCCESS) return code;
  *out = session.release();
  return HEADSET_SUCCESS;
}

// CLOCK_MONOTONIC is the clock that OpenXR's timespec conversion works with, so these seconds and
// those from Seconds lie on one time line. Another clock here would break Time_Of and the pacing
// in Display_Time.
double Xr_Runtime::Time() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int Xr_Session::Fail(int code, const std::string& text) { return runtime_.host->Fail(code, text.c_str()); }

// Reports a failed OpenXR call and also notes a lost session or instance. Once lost_ is set,
// Open_Frame and Submit refuse, and Read_Status reports the display as lost.
int Xr_Session::Fail_Xr(int code, const char* what, XrResult r) {
  if (r == XR_ERROR_SESSION_LOST || r == XR_ERROR_INSTANCE_LOST) lost_ = display_lost_ = true;
  return Fail(code, std::string(what) + " (" + runtime_.Result_Text(r) + ")");
}

// XrTime to seconds on the clock of Time: 12 s and 500000000 ns give 12.5. A time that is not
// positive is invalid in OpenXR; that and a failed conversion give the present time.
double Xr_Session::Seconds(XrTime t) const {
  timespec s{};
  if (t <= 0 || XR_FAILED(runtime_.to_timespec(runtime_.instance, t, &s))) return runtime_.Time();
  return static_cast<double>(s.tv_sec) + static_cast<double>(s.tv_nsec) * 1e-9;
}

// The way back from Seconds: 12.5 splits into 12 s and 500000000 ns. The negated comparison also
// catches NaN, and such input, zero or a failed conversion yields the time of the latest frame.
XrTime Xr_Session::Time_Of(double seconds) const {
  if (!(seconds > 0)) return frame_time_;
  timespec s{};
  s.tv_sec = static_cast<time_t>(seconds);
  s.tv_nsec = static_cast<long>((seconds - static_cast<double>(s.tv_sec)) * 1e9);
  XrTime t = 0;
  if (XR_FAILED(runtime_.to_time(runtime_.instance, &s, &t))) return frame_time_;
  return t;
}

// Builds the session step by step and returns at the first failure, leaving what is already made
// to the destructor. The order matters: the system is needed for the OpenGL requirements, these
// must be asked for before xrCreateSession, and the spaces and image formats need the session.
int Xr_Session::Open() {
  XrSystemGetInfo system{XR_TYPE_SYSTEM_GET_INFO};
  system.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  XrResult r = xrGetSystem(runtime_.instance, &system, &system_);
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_NO_HEADSET, "the OpenXR runtime offers no headset", r);

  // The session shares the window's GLX context with the runtime.
  context_ = glXGetCurrentContext();
  Display* display = glXGetCurrentDisplay();
  if (context_ == nullptr || display == nullptr) {
    // Both cases fail with the same code; the backend's name only decides which text tells the
    // caller what to do.
    const char* backend = Gl_Context_Backend(Gl_Context_Current());
    if (std::strcmp(backend, "egl-surfaceless") == 0)
      return Fail(HEADSET_ERROR_NO_GL_CONTEXT,
                  "the OpenXR headset needs the window's GLX context current at ovr_Create; "
                  "an off-screen (EGL) context cannot be handed to an OpenXR runtime");
    return Fail(HEADSET_ERROR_NO_GL_CONTEXT,
                "no OpenGL context is current at ovr_Create: the OpenXR headset needs the window's GLX context");
  }
  XrGraphicsRequirementsOpenGLKHR needs{XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR};
  r = runtime_.gl_requirements(runtime_.instance, system_, &needs);
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_GENERAL, "the OpenXR runtime gave no OpenGL requirements", r);
  // The version string starts with "major.minor", so "4.6.0 ..." reads as 4 and 6. With no string
  // both stay 0 and compare as older than any real minimum. The patch number is left at 0 in the
  // comparison.
  int major = 0, minor = 0;
  if (const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION)))
    std::sscanf(v, "%d.%d", &major, &minor);
  if (XR_MAKE_VERSION(major, minor, 0) < needs.minApiVersionSupported)
    return Fail(HEADSET_ERROR_NO_GL_CONTEXT,
                "OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
                    " is older than the OpenXR runtime needs (" +
                    std::to_string(XR_VERSION_MAJOR(needs.minApiVersionSupported)) + "." +
                    std::to_string(XR_VERSION_MINOR(needs.minApiVersionSupported)) + ")");

  // A context only tells the ID of its frame-buffer configuration, while the binding wants the
  // GLXFBConfig itself. Choosing by that ID on the context's own screen finds it.
  int fb_id = 0, screen = 0;
  glXQueryContext(display, context_, GLX_FBCONFIG_ID, &fb_id);
  glXQueryContext(display, context_, GLX_SCREEN, &screen);
  const int want[] = {GLX_FBCONFIG_ID, fb_id, None};
  int n = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, want, &n);
  if (configs == nullptr || n < 1) {
    if (configs != nullptr) XFree(configs);
    return Fail(HEADSET_ERROR_NO_GL_CONTEXT, "the GLX context's frame-buffer configuration cannot be found");
  }
  XrGraphicsBindingOpenGLXlibKHR binding{XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR};
  binding.xDisplay = display;
  binding.glxFBConfig = configs[0];
  int visual = 0;
  glXGetFBConfigAttrib(display, configs[0], GLX_VISUAL_ID, &visual);
  binding.visualid = static_cast<uint32_t>(visual);
  binding.glxDrawable = glXGetCurrentDrawable();
  binding.glxContext = context_;
  // Frees the array that glXChooseFBConfig returned, not the configuration, so the handle copied
  // into the binding stays usable for xrCreateSession.
  XFree(configs);
  XrSessionCreateInfo create{XR_TYPE_SESSION_CREATE_INFO};
  create.next = &binding;
  create.systemId = system_;
  r = xrCreateSession(runtime_.instance, &create, &session_);
  if (XR_FAILED(r)) {
    // The destructor takes a null session_ as the sign that nothing was made and returns at once.
    session_ = XR_NULL_HANDLE;
    return Fail_Xr(HEADSET_ERROR_GENERAL, "the OpenXR session could not be made", r);
  }

  XrReferenceSpaceCreateInfo space{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
  // Makes the offset pose the identity. A quaternion of four zeros is no valid rotation, and the
  // runtime would refuse the space.
  space.poseInReferenceSpace.orientation.w = 1.0f;
  space.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
  r = xrCreateReferenceSpace(session_, &space, &local_);
  if (XR_SUCCEEDED(r)) {
    // The same structure serves for the second space. LOCAL is where the frames' layers are
    // placed; VIEW moves with the head, so eyes located in it give their offsets from the head.
    space.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
    r = xrCreateReferenceSpace(session_, &space, &view_);
  }
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_GENERAL, "the OpenXR reference spaces could not be made", r);

  uint32_t count = 0;
  r = xrEnumerateViewConfigurationViews(runtime_.instance, system_, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 0,
                                        &count, nullptr);
  std::vector<XrViewConfigurationView> views(count, XrViewConfigurationView{XR_TYPE_VIEW_CONFIGURATION_VIEW});
  if (XR_SUCCEEDED(r))
    r = xrEnumerateViewConfigurationViews(runtime_.instance, system_, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO,
                                          count, &count, views.data());
  // Everything after this indexes exactly two eyes, so any other count is refused.
  if (XR_FAILED(r) || count != 2) return Fail_Xr(HEADSET_ERROR_NO_HEADSET, "the headset has no stereo views", r);
  for (int e = 0; e < 2; ++e)
    recommended_[e] = {static_cast<int>(views[e].recommendedImageRectWidth),
                       static_cast<int>(views[e].recommendedImageRectHeight)};

  r = xrEnumerateEnvironmentBlendModes(runtime_.instance, system_, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 0,
                                       &count, nullptr);
  std::vector<XrEnvironmentBlendMode> modes(count);
  if (XR_SUCCEEDED(r) && count > 0)
    r = xrEnumerateEnvironmentBlendModes(runtime_.instance, system_, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO,
                                         count, &count, modes.data());
  if (XR_FAILED(r) || count == 0) return Fail_Xr(HEADSET_ERROR_GENERAL, "the headset gives no blend mode", r);
  // Runtimes list their blend modes in order of preference, so the first is taken. Both Submit and
  // Close_Frame hand it to xrEndFrame.
  blend_ = modes[0];

  r = xrEnumerateSwapchainFormats(session_, 0, &count, nullptr);
  std::vector<int64_t> formats(count);
  if (XR_SUCCEEDED(r) && count > 0) r = xrEnumerateSwapchainFormats(session_, count, &count, formats.data());
  // Two passes make the choice independent of the runtime's order: sRGB wins wherever it stands in
  // the list, and plain RGBA8 counts only if the first pass left format_ at 0.
  for (int64_t f : formats)
    if (f == GL_SRGB8_ALPHA8) format_ = f;
  for (int64_t f : formats)
    if (format_ == 0 && f == GL_RGBA8) format_ = f;
  if (format_ == 0) return Fail(HEADSET_ERROR_CHAIN, "the OpenXR runtime offers no 8-bit RGBA image format");

  // A nonzero code means failure here, which relies on HEADSET_SUCCESS being 0.
  if (const int code = Make_Actions()) return code;

  // The eyes now, from the head: the default fields of view and the offsets
  // the modes size their textures by. Each frame locates them again.
  XrView eyes[2];
  // No frame has been waited for yet, so there is no predicted display time and the clock's
  // present time is used instead. Locating in view_ leaves the head's own movement out of the
  // offsets.
  if (!Locate_Eyes(Time_Of(runtime_.Time()), view_, eyes))
    return Fail(HEADSET_ERROR_NO_HEADSET, "the eyes could not be located");
  for (int e = 0; e < 2; ++e) {
    fov_[e] = Fov_Of(eyes[e].fov);
    offset_[e] = {eyes[e].pose.position.x, eyes[e].pose.position.y, eyes[e].pose.position.z};
  }
  return HEADSET_SUCCESS;
}

// Gives true only if both eyes have a usable pose and field of view. On false the contents of eyes
// must not be used, as they may be partly filled.
bool Xr_Session::Locate_Eyes(XrTime t, XrSpace space, XrView eyes[2]) {
  XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
  locate.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  locate.displayTime = t;
  locate.space = space;
  XrViewState state{XR_TYPE_VIEW_STATE};
  eyes[0] = eyes[1] = XrView{XR_TYPE_VIEW};
  uint32_t count = 0;
  if (t <= 0 || XR_FAILED(xrLocateViews(session_, &locate, &state, 2, &count, eyes)) || count != 2) return false;
  // A runtime can succeed and still not know the pose; both bits must be set before orientation
  // and position mean anything.
  const XrViewStateFlags valid = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT;
  if ((state.viewStateFlags & valid) != valid) return false;
  for (int e = 0; e < 2; ++e) {
    const Headset_Fov f = Fov_Of(eyes[e].fov);
    for (float v : {f.up, f.down, f.left, f.right})
      if (!std::isfinite(v)) return false;
    // Headset_Projection divides by these sums, so they must be above zero. One side alone may be
    // negative: left -0.2 and right 1.0 sum to 0.8 and pass. Written with a negation, the test
    // refuses NaN too.
    if (!(f.up + f.down > 0.0f) || !(f.left + f.right > 0.0f)) return false;
  }
  return true;
}

// Leaves a running session in OpenXR's own order: end the open frame, request the exit, then pump
// until the STOPPING event makes Pump call xrEndSession. The wait is limited to one second, so a
// runtime that does not answer cannot hold up the program.
Xr_Session::~Xr_Session() {
  if (session_ == XR_NULL_HANDLE) return;
  Pump();
  if (running_) {
    Close_Frame();
    if (XR_SUCCEEDED(xrRequestExitSession(session_))) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (running_ && !lost_ && std::chrono::steady_clock::now() < until) {
        Pump();
        if (running_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
  // Handles are null where Open stopped early. The spaces belong to the session and so go before
  // it.
  for (XrSpace s : {aim_[0], aim_[1], grip_[0], grip_[1], local_, view_})
    if (s != XR_NULL_HANDLE) xrDestroySpace(s);
  if (set_ != XR_NULL_HANDLE) xrDestroyActionSet(set_);
  xrDestroySession(session_);
}

// Drains the event queue and follows the runtime's session states; running_ is turned on and off
// here. Display_Time, Submit and Read_Status call it first, so that they judge by the present
// state.
void Xr_Session::Pump() {
  XrEventDataBuffer event{XR_TYPE_EVENT_DATA_BUFFER};
  // Compared with XR_SUCCESS itself, because an empty queue answers XR_EVENT_UNAVAILABLE, which
  // also counts as a success code and would keep the loop going forever.
  while (xrPollEvent(runtime_.instance, &event) == XR_SUCCESS) {
    if (event.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING) lost_ = display_lost_ = true;
    if (event.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) {
      const auto* e = reinterpret_cast<const XrEventDataSessionStateChanged*>(&event);
      if (e->session == session_) {
        state_ = e->state;
        // The runtime decides when frames may start: xrBeginSession is only allowed in the READY
        // state. If it fails, running_ stays false and Display_Time goes by the clock.
        if (state_ == XR_SESSION_STATE_READY && !running_) {
          XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO};
          begin.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
          running_ = XR_SUCCEEDED(xrBeginSession(session_, &begin));
        } else if (state_ == XR_SESSION_STATE_STOPPING && running_) {
          // The open frame is ended before the session, while xrEndFrame is still allowed.
          Close_Frame();
          xrEndSession(session_);
          running_ = false;
        } else if (state_ == XR_SESSION_STATE_EXITING) {
          // An exit sets quit_, which Read_Status passes on as should_quit, while a pending loss
          // sets display_lost_. Both set lost_, after which no new frame is opened.
          lost_ = quit_ = true;
        } else if (state_ == XR_SESSION_STATE_LOSS_PENDING) {
          lost_ = display_lost_ = true;
        }
      }
    }
    // xrPollEvent overwrites the buffer with the event, its type included, so the type must be set
    // afresh before the next poll.
    event = XrEventDataBuffer{XR_TYPE_EVENT_DATA_BUFFER};
  }
}

// Waits for and begins a frame unless one is open already, so Display_Time and Submit can both
// call it and share one frame. With a frame open it returns at once.
int Xr_Session::Open_Frame() {
  if (frame_open_) return HEADSET_SUCCESS;
  if (!running_ || lost_) return Fail(HEADSET_ERROR_NOT_RUNNING, "the OpenXR session does not run frames now");
  if (waiting_) return Fail(HEADSET_ERROR_MISUSE, "misuse: another thread waits for the OpenXR frame");
  XrFrameState state{XR_TYPE_FRAME_STATE};
  XrResult r = XR_SUCCESS;
  const XrSession session = session_;
  // Set before the lock is let go and cleared once it is held again, so a second thread that comes
  // in meanwhile is turned away above instead of entering xrWaitFrame as well.
  waiting_ = true;
  runtime_.host->Unlocked([session, &state, &r] {
    XrFrameWaitInfo wait{XR_TYPE_FRAME_WAIT_INFO};
    r = xrWaitFrame(session, &wait, &state);
  });
  waiting_ = false;
  // Another thread may have seen the session stop meanwhile.
  if (!running_ || lost_) return Fail(HEADSET_ERROR_NOT_RUNNING, "the OpenXR session stopped during the frame's wait");
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_NOT_RUNNING, "xrWaitFrame failed", r);
  XrFrameBeginInfo begin{XR_TYPE_FRAME_BEGIN_INFO};
  r = xrBeginFrame(session_, &begin);
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_NOT_RUNNING, "xrBeginFrame failed", r);
  // Set only after xrBeginFrame succeeded, so that an xrEndFrame always has its begun frame. The
  // predicted time is kept because xrEndFrame must be given it back.
  frame_open_ = true;
  frame_time_ = state.predictedDisplayTime;
  should_render_ = state.shouldRender == XR_TRUE;
  return HEADSET_SUCCESS;
}

// Ends an open frame without a picture: the layer count stays 0. Used where the session is being
// stopped and there is nothing to show.
void Xr_Session::Close_Frame() {
  if (!frame_open_) return;
  XrFrameEndInfo end{XR_TYPE_FRAME_END_INFO};
  end.displayTime = frame_time_;
  end.environmentBlendMode = blend_;
  xrEndFrame(session_, &end);
  frame_open_ = false;
}

int Xr_Session::Hmd_Desc(Headset_Desc* out) {
  XrSystemProperties props{XR_TYPE_SYSTEM_PROPERTIES};
  const XrResult r = xrGetSystemProperties(runtime_.instance, system_, &props);
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_GENERAL, "the headset's properties could not be read", r);
  Copy_Text(out->manufacturer, sizeof out->manufacturer, runtime_.runtime_name);
  Copy_Text(out->product_name, sizeof out->product_name, props.systemName);
  out->firmware_major = static_cast<short>(XR_VERSION_MAJOR(runtime_.runtime_version));
  out->firmware_minor = static_cast<short>(XR_VERSION_MINOR(runtime_.runtime_version));
  // The eyes count as lying side by side: widths add up and the taller height holds. Eyes of 2000
  // x 2100 and 2000 x 2200 give 4000 x 2200.
  out->resolution = {recommended_[0].w + recommended_[1].w, std::max(recommended_[0].h, recommended_[1].h)};
  out->default_fov[0] = fov_[0];
  out->default_fov[1] = fov_[1];
  return HEADSET_SUCCESS;
}

// Takes the caller's field of view as it is; the eye's offset is the one located in Open and does
// not depend on the field.
int Xr_Session::Render_Desc(int eye, const Headset_Fov& fov, Headset_Eye_Desc* out) {
  out->fov = fov;
  out->eye_offset = offset_[eye];
  return HEADSET_SUCCESS;
}

// The recommended size belongs to the eye's default field of view, so both are handed on together
// with the wanted field and the density.
int Xr_Session::Fov_Texture_Size(int eye, const Headset_Fov& fov, float density, Headset_Size* out) {
  *out = Scaled_Size(recommended_[eye], fov_[eye], fov, density);
  return HEADSET_SUCCESS;
}

int Xr_Session::Get_Int(const char* name, int* value) {
  const int code = properties_.Get(name, value);
  return code == HEADSET_SUCCESS ? code : Fail(code, std::string("no property \"") + name + "\"");
}

int Xr_Session::Set_Int(const char* name, int value) {
  const int code = properties_.Set(name, value);
  return code == HEADSET_SUCCESS ? code : Fail(code, std::string("no property \"") + name + "\"");
}

// Does not use the frame number. While another thread is in the frame's wait, this call takes the
// clock's path below instead of failing in Open_Frame.
int Xr_Session::Display_Time(long long, double* out) {
  Pump();
  if (running_ && !lost_ && !waiting_ && Open_Frame() == HEADSET_SUCCESS) {
    *out = Seconds(frame_time_);
    return HEADSET_SUCCESS;
  }
  // No frame to come (the runtime not ready yet, or stopped): the clock's
  // next period, waited for as a frame would be, so that animations go on
  // and the modes' loop keeps a frame's pace.
  const double next = runtime_.Time() + Clock_Period;
  runtime_.host->Unlocked([this, next] {
    // The time left is worked out after the lock is released, so a delay before that point
    // shortens the sleep instead of adding to it.
    const double left = next - runtime_.Time();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
  });
  *out = next;
  return HEADSET_SUCCESS;
}

// Ends the frame, opening one first if Display_Time did not. A null layer still ends it, only
// without a picture, as OpenXR needs each begun frame ended.
int Xr_Session::Submit(long long, const Eye_Layer* layer) {
  Pump();
  if (lost_) return Fail(HEADSET_ERROR_NOT_RUNNING, "the OpenXR session has ended");
  if (!running_)
    return Fail(HEADSET_ERROR_NOT_RUNNING, "the OpenXR session does not run frames now (waiting for the runtime)");
  if (const int code = Open_Frame()) return code;
  // Declared outside the branch below because xrEndFrame reads them through the pointers in layers
  // and projection; they must live until that call.
  XrCompositionLayerProjectionView views[2] = {{XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW},
                                               {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW}};
  XrCompositionLayerProjection projection{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
  const XrCompositionLayerBaseHeader* layers[1] = {
      reinterpret_cast<const XrCompositionLayerBaseHeader*>(&projection)};
  const bool visible = state_ == XR_SESSION_STATE_VISIBLE || state_ == XR_SESSION_STATE_FOCUSED;
  // When the runtime wants no rendering or the session is not visible, the frame ends empty, and
  // the chains and viewports are not checked.
  const bool show = layer != nullptr && should_render_ && visible;
  if (show) {
    for (int e = 0; e < 2; ++e) {
      auto* chain = static_cast<Xr_Chain*>(layer->chain[e]);
      // This return and the one below leave the frame open, so a later Submit takes up the same
      // frame with the same display time.
      if (!chain->committed) return Fail(HEADSET_ERROR_MISUSE, "misuse: a frame was submitted with a chain never committed");
      const Headset_Rect& v = layer->viewport[e];
      // Needed for the bounds and for the mirroring. In a texture 1000 high, a viewport with y 100
      // and h 600 starts at row 1000 - 700 = 300 counted from the bottom.
      const int h = chain->own.Height();
      // Subtracting on the right side, after w and h are known to be at least 1, avoids the
      // overflow that x + w could run into with huge values.
      if (v.w < 1 || v.h < 1 || v.x < 0 || v.y < 0 || v.x > chain->own.Width() - v.w || v.y > h - v.h)
        return Fail(HEADSET_ERROR_MISUSE, "misuse: an eye's viewport leaves its texture");
      const Headset_Pose& p = layer->render_pose[e];
      views[e].pose.orientation = {p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w};
      views[e].pose.position = {p.position.x, p.position.y, p.position.z};
      // The field the picture was drawn with, not the eye's default; the runtime needs it to place
      // the picture rightly.
      views[e].fov = Angles_Of(layer->fov[e]);
      views[e].subImage.swapchain = chain->swapchain;
      // The runtime's image holds the picture bottom row first: the
      // viewport's rows counted from the top are mirrored.
      views[e].subImage.imageRect = {{v.x, h - (v.y + v.h)}, {v.w, v.h}};
      views[e].subImage.imageArrayIndex = 0;
    }
    projection.space = local_;
    projection.viewCount = 2;
    projection.views = views;
  }
  XrFrameEndInfo end{XR_TYPE_FRAME_END_INFO};
  end.displayTime = frame_time_;
  end.environmentBlendMode = blend_;
  end.layerCount = show ? 1 : 0;
  end.layers = show ? layers : nullptr;
  const XrResult r = xrEndFrame(session_, &end);
  // Cleared before the result is looked at, so a failed end does not make the next call reuse this
  // frame.
  frame_open_ = false;
  ++frames_;
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_GENERAL, "xrEndFrame failed", r);
  if (layer != nullptr)
    for (int e = 0; e < 2; ++e) {
      auto* chain = static_cast<Xr_Chain*>(layer->chain[e]);
      // Both eyes may share one chain; its timer is then restarted once, not twice.
      if (e == 1 && layer->chain[1] == layer->chain[0]) break;
      chain->timer.Restart();
      last_chain_ = chain;
    }
  // A vibration lasts until 0: each frame renews it.
  for (int hand = 0; hand < 2; ++hand)
    if (vibration_[hand] > 0.0f) (void)Apply_Haptic(hand, frequency_[hand], vibration_[hand]);
  return HEADSET_SUCCESS;
}

int Xr_Session::Read_Status(Headset_Session_Status* out) {
  Pump();
  // A lost session keeps its last state_, so lost_ has to be tested as well. Focus implies
  // visibility, and hmd_mounted is derived from focus alone.
  out->is_visible = !lost_ && (state_ == XR_SESSION_STATE_VISIBLE || state_ == XR_SESSION_STATE_FOCUSED);
  out->hmd_mounted = !lost_ && state_ == XR_SESSION_STATE_FOCUSED;
  out->should_quit = quit_ ? 1 : 0;
  out->display_lost = display_lost_ ? 1 : 0;
  return HEADSET_SUCCESS;
}

int Xr_Session::Perf_Stats(Headset_Perf_Stats* out) {
  // Reads the chain noted last by Submit, which is the second eye's when the eyes have separate
  // chains. Before the first submit with a layer it reports 0.
  out->app_gpu_time = last_chain_ != nullptr ? last_chain_->timer.Latest() : 0.0;
  return HEADSET_SUCCESS;
}

}  // namespace headset::openxr

// The one runtime object is made at the first call and lives as long as the library, so the caller
// must not delete it. A caller built for another interface version gets null.
VORLAN_PLUGIN_ENTRY headset::Runtime* Headset_Backend_Open(int interface_version) {
  static headset::openxr::Xr_Runtime runtime;
  return interface_version == headset::Backend_Interface_Version ? &runtime : nullptr;
}
