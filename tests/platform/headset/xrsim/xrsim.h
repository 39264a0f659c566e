// A simulated OpenXR runtime for the tests of the headset layer's OpenXR
// backend (and for Debian's hello_xr): one stereo headset with two Touch
// controllers, an OpenGL (Xlib) session, frames that need no display.
//
// The OpenXR loader loads it through its manifest and unloads it again with
// every instance, so nothing it must keep lives in the library: the scene
// is a script file ($VORLAN_XRSIM_SCRIPT) read at each xrCreateInstance, and
// what it saw goes to a log file ($VORLAN_XRSIM_LOG) and, when asked, to
// captured eye images ($VORLAN_XRSIM_CAPTURE, a folder).
//
// It behaves as real runtimes do where a client can get them wrong:
// xrWaitFrame blocks until the next display period (pacing), READY may come
// a while after the session is made, the eyes' views change between frames
// (turned outwards as on canted displays, fields of view that grow or
// shrink), and a controller's aim pose (where it points) and grip pose
// (where the hand holds it) differ.
//
// It is strict where a real runtime may be lenient: the graphics
// requirements must be asked before a session, bindings of the Touch profile
// must name its components, swapchain images are acquired, waited for and
// released in order, frames are waited, begun and ended in order, and a
// session takes its spaces and swapchains with it. Every refusal and every
// command answered by a stub is logged.
#pragma once

// OpenXR records are made with their type first and every other member zero.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#define XR_USE_TIMESPEC
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <time.h>

#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/headset/headset_sim.h"

namespace xrsim {

// Per frame (counted by xrEndFrame in a session), what the script sets.
struct Step {
  long long frame = 0;
  Headset_Sim_State scene;
};

// The eyes' views from a frame on: each turned outwards about the head's y
// axis, and the tangents of their fields of view scaled.
struct View_Step {
  long long frame = 0;
  double turn = 0;   // radians
  double scale = 1;
};

struct Script {
  std::vector<Step> steps;
  std::vector<View_Step> views;      // by frame, increasing
  int view_w = 1344, view_h = 1600;  // recommended image size of each view
  bool headset = true;               // false: no system for the HMD form factor
  long long exit_after = -1;         // frames after which the runtime asks the session to end
  bool pace = true;                  // xrWaitFrame blocks until the next display period
  double rate = 90.0;                // display periods a second
  long long ready_after_ms = 0;      // READY this long after the session is made
  long long instance_lost_after = -1;  // frames after which the runtime loses the instance
};

// Reads $VORLAN_XRSIM_SCRIPT (none: the default scene). false with *why.
bool Load_Script(Script* out, std::string* why);

// Appends a line to $VORLAN_XRSIM_LOG (when set).
void Log(const std::string& line);
// Logs a refusal of `command` and answers `result`.
XrResult Refuse(const char* command, XrResult result, const std::string& why);

XrTime Now();
const char* Result_Name(XrResult r);
const char* State_Name(XrSessionState s);

// Quaternion maths on XrPosef.
XrPosef Identity();
XrPosef Compose(const XrPosef& a, const XrPosef& b);  // b in a's frame, into a's parent
XrPosef Inverse(const XrPosef& p);
XrPosef From(const Headset_Pose& p);

// Everything the runtime made, for handle checks; one lock for all calls.
std::mutex& Lock();
// Wakes a wait for the next frame (with Lock()) when a session stops.
std::condition_variable& Frame_Wake();
bool Live(const void* object);
void Add(const void* object);
void Remove(const void* object);

}  // namespace xrsim

struct XrActionSet_T;
struct XrSession_T;

struct XrInstance_T {
  xrsim::Script script;
  std::vector<std::string> paths;  // XrPath n is paths[n - 1]
  std::deque<XrEventDataBuffer> events;
  bool requirements_asked = false;
  XrSession_T* session = nullptr;
  std::vector<XrActionSet_T*> sets;
  // Bindings suggested for the Touch profile: action → component paths.
  std::map<XrAction_T*, std::vector<std::string>> touch;
  bool touch_suggested = false;
  bool lost = false;  // the loss is pending: calls of its sessions answer XR_ERROR_INSTANCE_LOST

  XrPath Path_Of(const std::string& text);  // interns
  const std::string* Text_Of(XrPath path) const;
  void Queue_State(XrSession_T* session, XrSessionState state);
  void Queue_Loss();
};

struct XrActionSet_T {
  XrInstance_T* instance = nullptr;
  std::string name;
  bool attached = false;
  std::vector<XrAction_T*> actions;
};

struct XrAction_T {
  XrActionSet_T* set = nullptr;
  std::string name;
  XrActionType type = XR_ACTION_TYPE_BOOLEAN_INPUT;
  std::vector<int> hands;  // subaction paths: 0 left, 1 right
};

struct XrSwapchain_T {
  XrSession_T* session = nullptr;
  int64_t format = 0;
  uint32_t width = 0, height = 0;
  std::vector<GLuint> images;
  std::deque<uint32_t> acquired;  // in acquire order
  bool waited = false;            // the oldest acquired image was waited for
  uint32_t next = 0;
  int released = -1;              // the image last released
};

struct XrSpace_T {
  XrSession_T* session = nullptr;
  bool action = false;
  XrReferenceSpaceType reference = XR_REFERENCE_SPACE_TYPE_LOCAL;
  XrAction_T* pose_action = nullptr;
  int hand = -1;
  XrPosef offset{};
};

struct XrSession_T {
  XrInstance_T* instance = nullptr;
  Display* display = nullptr;
  GLXContext context = nullptr;
  XrSessionState state = XR_SESSION_STATE_UNKNOWN;
  bool running = false;
  bool exiting = false;  // the runtime (its script's "quit 1") or the application asked to end
  bool lost = false;     // LOSS_PENDING was sent (its script's "lost 1"): frame calls answer XR_ERROR_SESSION_LOST
  bool attached = false;
  long long frames = 0;
  int phase = 0;         // 0 no frame, 1 waited, 2 begun
  int waits = 0;         // waits not yet begun (or under way)
  XrTime ready_at = 0;   // READY is sent at the first poll from then on (0: sent)
  XrTime paced_from = 0; // the display periods count from the session's begin
  long long period = 0;  // the last period a wait was released at
  double view_turn = 0, view_scale = 1;  // the views of the current frame
  Headset_Sim_State scene;
  Headset_Sim_State synced;  // the input of the last xrSyncActions
  Headset_Sim_State before;  // the sync before it
  bool synced_focused = false;
  std::vector<XrSpace_T*> spaces;
  std::vector<XrSwapchain_T*> swapchains;
  // The scene of the current frame from the script.
  void Apply_Script();
  // Moves the state one step at a time towards what the scene asks.
  void Step_States();
  // XR_ERROR_SESSION_LOST or XR_ERROR_INSTANCE_LOST once lost, else XR_SUCCESS.
  XrResult Gone() const;
};

namespace xrsim {

// The commands the runtime implements, by name (NULL when not implemented).
PFN_xrVoidFunction Implemented(const char* name);

using Command_Table = std::map<std::string, PFN_xrVoidFunction>;
void Instance_Commands(Command_Table* table);
void Session_Commands(Command_Table* table);
void Input_Commands(Command_Table* table);

// Destroys a session with its spaces and swapchains (the lock held).
void Drop_Session(XrSession_T* session);

// The two-call idiom: counts, or copies when the capacity allows.
template <class T>
XrResult Fill(uint32_t capacity, uint32_t* count, const std::vector<T>& items, T* out) {
  if (count == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  *count = static_cast<uint32_t>(items.size());
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < items.size() || out == nullptr) return XR_ERROR_SIZE_INSUFFICIENT;
  for (std::size_t i = 0; i < items.size(); ++i) out[i] = items[i];
  return XR_SUCCESS;
}

// The text version of the same.
XrResult Fill_Text(uint32_t capacity, uint32_t* count, const std::string& text, char* out);

template <class F>
PFN_xrVoidFunction Entry(F* f) {
  return reinterpret_cast<PFN_xrVoidFunction>(f);
}

}  // namespace xrsim
