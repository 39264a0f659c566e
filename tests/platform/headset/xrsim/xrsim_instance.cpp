// Instance-level commands: extensions, the instance, events, the one HMD
// system with its stereo view configuration, OpenGL requirements, time
// conversion and paths.
#include <algorithm>
#include <cstring>

#include <openxr/openxr_reflection.h>

#include "tests/platform/headset/xrsim/xrsim.h"

using xrsim::Refuse;

namespace {

// Get_System hands out this id and the other system commands accept no other. Create_Session in
// the session file tests for a literal 1, so the two must change together.
constexpr XrSystemId System = 1;
// Enumerate_Extensions reports this table and Create_Instance accepts names from it, so both
// follow one change. The commands of an extension added here must also be entered in a command
// table, or Implemented answers null for them.
const char* const Extensions[] = {XR_KHR_OPENGL_ENABLE_EXTENSION_NAME, XR_KHR_CONVERT_TIMESPEC_TIME_EXTENSION_NAME};

// Accepts "/user/hand/left" and refuses "/" (too short), "user" (no leading slash), "/user/"
// (trailing slash), "/user//hand" (empty part) and "/User" (capital letter). The characters are
// compared as plain ranges, so the locale has no say.
bool Path_Text_Ok(const std::string& t) {
  if (t.size() < 2 || t[0] != '/' || t.back() == '/') return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '/') {
      // The last character is known not to be a slash by now, so a slash found here has a
      // character after it, and a second slash would mean an empty part.
      if (i + 1 < t.size() && t[i + 1] == '/') return false;
      continue;
    }
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')) return false;
  }
  return true;
}

// Needs no instance and takes no lock, since it reads only constant data. A call with capacity 0
// asks for the count alone. A capacity of 1 is refused rather than half filled, but the count is
// already stored, so the client can size its array and call again.
XrResult XRAPI_CALL Enumerate_Extensions(const char* layer, uint32_t capacity, uint32_t* count,
                                         XrExtensionProperties* out) {
  if (layer != nullptr) return XR_ERROR_API_LAYER_NOT_PRESENT;
  if (count == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  const uint32_t n = sizeof Extensions / sizeof Extensions[0];
  *count = n;
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < n || out == nullptr) return XR_ERROR_SIZE_INSUFFICIENT;
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(out[i].extensionName, sizeof out[i].extensionName, "%s", Extensions[i]);
    out[i].extensionVersion = 1;
  }
  return XR_SUCCESS;
}

// The count is zero whatever the capacity, so the output array is left untouched.
XrResult XRAPI_CALL Enumerate_Layers(uint32_t, uint32_t* count, XrApiLayerProperties*) {
  if (count == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  *count = 0;
  return XR_SUCCESS;
}

// Checks the request in full before anything is made: a refusal leaves the client's handle as it
// was. The extension names are compared as text, because the client passes its own strings and not
// pointers into the table.
XrResult XRAPI_CALL Create_Instance(const XrInstanceCreateInfo* info, XrInstance* instance) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (info == nullptr || instance == nullptr || info->type != XR_TYPE_INSTANCE_CREATE_INFO)
    return Refuse("xrCreateInstance", XR_ERROR_VALIDATION_FAILURE, "no create info");
  // Only the major number counts: 1.0 and 1.1 pass, 2.0 does not.
  if (XR_VERSION_MAJOR(info->applicationInfo.apiVersion) != 1)
    return Refuse("xrCreateInstance", XR_ERROR_API_VERSION_UNSUPPORTED, "API version 1 only");
  for (uint32_t i = 0; i < info->enabledExtensionCount; ++i) {
    const char* name = info->enabledExtensionNames[i];
    if (std::none_of(std::begin(Extensions), std::end(Extensions),
                     [&](const char* e) { return std::strcmp(e, name) == 0; }))
      return Refuse("xrCreateInstance", XR_ERROR_EXTENSION_NOT_PRESENT, name);
  }
  // Held by a unique_ptr until the script has loaded, so a script that fails to load frees the new
  // instance on return. After the release the raw handle owns it, and Destroy_Instance is what
  // deletes it.
  auto made = std::make_unique<XrInstance_T>();
  std::string why;
  if (!xrsim::Load_Script(&made->script, &why))
    return Refuse("xrCreateInstance", XR_ERROR_RUNTIME_FAILURE, "script: " + why);
  *instance = made.release();
  xrsim::Add(*instance);
  xrsim::Log(std::string("instance ") + info->applicationInfo.applicationName);
  return XR_SUCCESS;
}

// The instance owns its session, its action sets and their actions. Each object is taken out of
// the live handles before it is deleted, so that a later call with the old handle is refused
// instead of reaching freed memory.
XrResult XRAPI_CALL Destroy_Instance(XrInstance instance) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return Refuse("xrDestroyInstance", XR_ERROR_HANDLE_INVALID, "instance");
  // The session has to go first: Drop_Session still reads and writes the instance, and the
  // session's spaces may point at actions deleted just below.
  if (instance->session != nullptr) xrsim::Drop_Session(instance->session);  // children go with it
  for (XrActionSet_T* set : instance->sets) {
    for (XrAction_T* a : set->actions) {
      xrsim::Remove(a);
      delete a;
    }
    xrsim::Remove(set);
    delete set;
  }
  xrsim::Remove(instance);
  delete instance;
  xrsim::Log("instance destroyed");
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Instance_Properties(XrInstance instance, XrInstanceProperties* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  out->runtimeVersion = XR_MAKE_VERSION(1, 2, 3);
  std::snprintf(out->runtimeName, sizeof out->runtimeName, "%s", "Vorlan XR simulator");
  return XR_SUCCESS;
}

// Hands out one event a call, oldest first, and XR_EVENT_UNAVAILABLE once the queue is empty;
// clients poll in a loop until then.
XrResult XRAPI_CALL Poll_Event(XrInstance instance, XrEventDataBuffer* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  // A READY held back comes with the first poll after its time.
  XrSession_T* s = instance->session;
  // No timer runs for a delayed READY: the session's state changes only in this poll. A client
  // that does not poll stays IDLE, and Begin_Session refuses it however much time has passed. A
  // ready_at of 0 means nothing is held back, and clearing it makes the event come once.
  if (s != nullptr && s->ready_at != 0 && xrsim::Now() >= s->ready_at) {
    s->ready_at = 0;
    instance->Queue_State(s, XR_SESSION_STATE_READY);
  }
  if (instance->events.empty()) return XR_EVENT_UNAVAILABLE;
  *out = instance->events.front();
  // Removed only after the copy above, since the front element is gone after the pop.
  instance->events.pop_front();
  return XR_SUCCESS;
}

// Ignores the instance and takes no lock, as the answer depends on the value alone. A name longer
// than the buffer is cut and still ends in a zero byte.
XrResult XRAPI_CALL Result_To_String(XrInstance, XrResult value, char buffer[XR_MAX_RESULT_STRING_SIZE]) {
  std::snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "%s", xrsim::Result_Name(value));
  return XR_SUCCESS;
}

// The OpenXR reflection header lists every structure type as a macro call; the macro defined here
// turns each entry into a case that yields the enumerator's own spelling. New types therefore come
// in with a newer header and no edit here. A value outside the list keeps the fallback name.
XrResult XRAPI_CALL Structure_To_String(XrInstance, XrStructureType value,
                                        char buffer[XR_MAX_STRUCTURE_NAME_SIZE]) {
  const char* name = "XR_UNKNOWN_STRUCTURE_TYPE";
  switch (value) {
#define XRSIM_TYPE_NAME(n, v) \
  case n:                     \
    name = #n;                \
    break;
    XR_LIST_ENUM_XrStructureType(XRSIM_TYPE_NAME)
#undef XRSIM_TYPE_NAME
    default:
      break;
  }
  std::snprintf(buffer, XR_MAX_STRUCTURE_NAME_SIZE, "%s", name);
  return XR_SUCCESS;
}

// Tells two failures apart: a form factor other than a headset is unsupported, while a headset
// that the script leaves out is merely unavailable. In both cases the id is not written.
XrResult XRAPI_CALL Get_System(XrInstance instance, const XrSystemGetInfo* info, XrSystemId* id) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr || id == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY)
    return Refuse("xrGetSystem", XR_ERROR_FORM_FACTOR_UNSUPPORTED, "a headset only");
  if (!instance->script.headset) return Refuse("xrGetSystem", XR_ERROR_FORM_FACTOR_UNAVAILABLE, "headset absent");
  *id = System;
  return XR_SUCCESS;
}

XrResult XRAPI_CALL System_Properties(XrInstance instance, XrSystemId id, XrSystemProperties* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (id != System) return XR_ERROR_SYSTEM_INVALID;
  if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  out->systemId = System;
  out->vendorId = 0x7e57;
  std::snprintf(out->systemName, sizeof out->systemName, "%s", "Simulated stereo headset");
  // The same 8192 bounds the views' largest image size below and the sizes Create_Swapchain
  // accepts; keep the three equal, or a client that trusts the reported limit gets refused.
  out->graphicsProperties.maxSwapchainImageWidth = 8192;
  out->graphicsProperties.maxSwapchainImageHeight = 8192;
  out->graphicsProperties.maxLayerCount = 16;
  out->trackingProperties.orientationTracking = XR_TRUE;
  out->trackingProperties.positionTracking = XR_TRUE;
  return XR_SUCCESS;
}

// Opaque is also the one blend mode End_Frame accepts, so a mode added here needs handling there.
XrResult XRAPI_CALL Blend_Modes(XrInstance instance, XrSystemId id, XrViewConfigurationType type,
                                uint32_t capacity, uint32_t* count, XrEnvironmentBlendMode* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (id != System) return XR_ERROR_SYSTEM_INVALID;
  if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO) return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  return xrsim::Fill(capacity, count, std::vector<XrEnvironmentBlendMode>{XR_ENVIRONMENT_BLEND_MODE_OPAQUE}, out);
}

// Begin_Session and Locate_Views refuse all but this stereo type, so the list and their checks
// belong together.
XrResult XRAPI_CALL View_Configurations(XrInstance instance, XrSystemId id, uint32_t capacity, uint32_t* count,
                                        XrViewConfigurationType* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (id != System) return XR_ERROR_SYSTEM_INVALID;
  return xrsim::Fill(capacity, count,
                     std::vector<XrViewConfigurationType>{XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO}, out);
}

XrResult XRAPI_CALL View_Configuration_Properties(XrInstance instance, XrSystemId id, XrViewConfigurationType type,
                                                  XrViewConfigurationProperties* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (id != System) return XR_ERROR_SYSTEM_INVALID;
  if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO) return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  out->viewConfigurationType = type;
  out->fovMutable = XR_FALSE;
  return XR_SUCCESS;
}

// Follows the usual two calls: capacity 0 for the count, then an array of at least two. With a
// capacity of 1 nothing is written to the array, though the count still says 2.
XrResult XRAPI_CALL View_Configuration_Views(XrInstance instance, XrSystemId id, XrViewConfigurationType type,
                                             uint32_t capacity, uint32_t* count, XrViewConfigurationView* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (id != System) return XR_ERROR_SYSTEM_INVALID;
  if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO) return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  if (count == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  *count = 2;
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < 2 || out == nullptr) return XR_ERROR_SIZE_INSUFFICIENT;
  for (int v = 0; v < 2; ++v) {
    // Both eyes get the same size, taken from the instance's script, so a test can choose the
    // resolution its client renders at.
    out[v].recommendedImageRectWidth = static_cast<uint32_t>(instance->script.view_w);
    out[v].recommendedImageRectHeight = static_cast<uint32_t>(instance->script.view_h);
    out[v].maxImageRectWidth = out[v].maxImageRectHeight = 8192;
    // One sample is all Create_Swapchain takes; a higher number here would lead clients into a
    // refusal.
    out[v].recommendedSwapchainSampleCount = 1;
    out[v].maxSwapchainSampleCount = 1;
  }
  return XR_SUCCESS;
}

// Has a side effect that matters: it marks the requirements as asked for, and Create_Session
// refuses until that has happened. A call that fails one of the checks does not count.
XrResult XRAPI_CALL Gl_Requirements(XrInstance instance, XrSystemId id, XrGraphicsRequirementsOpenGLKHR* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (id != System) return XR_ERROR_SYSTEM_INVALID;
  if (out == nullptr || out->type != XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR) return XR_ERROR_VALIDATION_FAILURE;
  out->minApiVersionSupported = XR_MAKE_VERSION(2, 1, 0);
  out->maxApiVersionSupported = XR_MAKE_VERSION(4, 6, 0);
  instance->requirements_asked = true;
  return XR_SUCCESS;
}

// XrTime is a single count of nanoseconds: 5 s and 250 ns become 5000000250. The seconds are
// widened to XrTime before the multiplication, so the product is not worked out in a narrower
// time_t.
XrResult XRAPI_CALL Timespec_To_Time(XrInstance instance, const timespec* t, XrTime* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (t == nullptr || out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  *out = static_cast<XrTime>(t->tv_sec) * 1000000000 + t->tv_nsec;
  return XR_SUCCESS;
}

// The reverse split: 5000000250 gives 5 s and 250 ns. Because times of 0 and below are refused
// first, the remainder is never negative and stays within 0 to 999999999.
XrResult XRAPI_CALL Time_To_Timespec(XrInstance instance, XrTime time, timespec* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (time <= 0) return Refuse("xrConvertTimeToTimespecTimeKHR", XR_ERROR_TIME_INVALID, "time 0 or before");
  out->tv_sec = time / 1000000000;
  out->tv_nsec = time % 1000000000;
  return XR_SUCCESS;
}

// The form is checked before Path_Of, so a malformed text never gets a number or a place in the
// instance's table.
XrResult XRAPI_CALL String_To_Path(XrInstance instance, const char* text, XrPath* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (text == nullptr || out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (!Path_Text_Ok(text)) return Refuse("xrStringToPath", XR_ERROR_PATH_FORMAT_INVALID, text);
  *out = instance->Path_Of(text);
  return XR_SUCCESS;
}

// Text_Of refuses XR_NULL_PATH and numbers not handed out yet; Fill_Text then does the sizing and
// copying.
XrResult XRAPI_CALL Path_To_String(XrInstance instance, XrPath path, uint32_t capacity, uint32_t* count, char* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  const std::string* text = instance->Text_Of(path);
  if (text == nullptr) return Refuse("xrPathToString", XR_ERROR_PATH_INVALID, std::to_string(path));
  return xrsim::Fill_Text(capacity, count, *text, out);
}

}  // namespace

// Paths are numbered by their place in the table, from 1, because 0 is XR_NULL_PATH. The first
// text gets 1, the second 2, and asking for the first again gives 1. Entries must not be removed
// or reordered, or numbers that clients hold would change their meaning.
XrPath XrInstance_T::Path_Of(const std::string& text) {
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (paths[i] == text) return static_cast<XrPath>(i + 1);
  paths.push_back(text);
  return static_cast<XrPath>(paths.size());
}

// The inverse of Path_Of: path 1 is entry 0. With three paths stored, 3 is the last valid number
// and 4 gives null. The pointer leads into the instance's own table, so use it while the lock is
// held and do not keep it.
const std::string* XrInstance_T::Text_Of(XrPath path) const {
  if (path == XR_NULL_PATH || path > paths.size()) return nullptr;
  return &paths[static_cast<std::size_t>(path - 1)];
}

// Changes the session's state at once and queues the event that tells the client, so the commands
// judge by the new state even before the event is polled. Call it with the runtime's lock held and
// do not lock again inside: it is a plain std::mutex, and a second lock from the same thread would
// hang.
void XrInstance_T::Queue_State(XrSession_T* s, XrSessionState state) {
  s->state = state;
  // Zeroed, so that the event's next pointer is null and the unused rest of the buffer holds no
  // stray bytes.
  XrEventDataBuffer buffer{};
  auto* e = reinterpret_cast<XrEventDataSessionStateChanged*>(&buffer);
  e->type = XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED;
  e->session = s;
  e->state = state;
  e->time = xrsim::Now();
  events.push_back(buffer);
  xrsim::Log(std::string("state ") + std::to_string(s->frames) + " " + xrsim::State_Name(state));
}

// Setting lost makes XrSession_T::Gone answer XR_ERROR_INSTANCE_LOST from here on. The function
// does not guard against a second call; End_Frame tests the flag first so that the event is queued
// once.
void XrInstance_T::Queue_Loss() {
  lost = true;
  XrEventDataBuffer buffer{};
  auto* e = reinterpret_cast<XrEventDataInstanceLossPending*>(&buffer);
  e->type = XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING;
  e->lossTime = xrsim::Now();
  events.push_back(buffer);
  xrsim::Log("instance loss pending");
}

namespace xrsim {

// The count includes the closing zero byte: "/user/hand/left" has 15 characters and reports 16,
// and a capacity of 15 is refused. The needed size is stored before the capacity is judged, so it
// reaches the client on a refusal too.
XrResult Fill_Text(uint32_t capacity, uint32_t* count, const std::string& text, char* out) {
  if (count == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  *count = static_cast<uint32_t>(text.size() + 1);
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < text.size() + 1 || out == nullptr) return XR_ERROR_SIZE_INSUFFICIENT;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return XR_SUCCESS;
}

// The names must be spelled exactly as in OpenXR, since Implemented looks them up as text. A
// command written above but not entered here cannot be found by that lookup.
void Instance_Commands(Command_Table* t) {
  (*t)["xrEnumerateInstanceExtensionProperties"] = Entry(&Enumerate_Extensions);
  (*t)["xrEnumerateApiLayerProperties"] = Entry(&Enumerate_Layers);
  (*t)["xrCreateInstance"] = Entry(&Create_Instance);
  (*t)["xrDestroyInstance"] = Entry(&Destroy_Instance);
  (*t)["xrGetInstanceProperties"] = Entry(&Instance_Properties);
  (*t)["xrPollEvent"] = Entry(&Poll_Event);
  (*t)["xrResultToString"] = Entry(&Result_To_String);
  (*t)["xrStructureTypeToString"] = Entry(&Structure_To_String);
  (*t)["xrGetSystem"] = Entry(&Get_System);
  (*t)["xrGetSystemProperties"] = Entry(&System_Properties);
  (*t)["xrEnumerateEnvironmentBlendModes"] = Entry(&Blend_Modes);
  (*t)["xrEnumerateViewConfigurations"] = Entry(&View_Configurations);
  (*t)["xrGetViewConfigurationProperties"] = Entry(&View_Configuration_Properties);
  (*t)["xrEnumerateViewConfigurationViews"] = Entry(&View_Configuration_Views);
  (*t)["xrGetOpenGLGraphicsRequirementsKHR"] = Entry(&Gl_Requirements);
  (*t)["xrConvertTimespecTimeToTimeKHR"] = Entry(&Timespec_To_Time);
  (*t)["xrConvertTimeToTimespecTimeKHR"] = Entry(&Time_To_Timespec);
  (*t)["xrStringToPath"] = Entry(&String_To_Path);
  (*t)["xrPathToString"] = Entry(&Path_To_String);
}

// The table is built on the first call, which C++ guarantees to happen once even with several
// threads, and is constant afterwards, so lookups need no lock. An unknown name gives null, which
// leaves the error to the caller.
PFN_xrVoidFunction Implemented(const char* name) {
  static const Command_Table table = [] {
    Command_Table t;
    Instance_Commands(&t);
    Session_Commands(&t);
    Input_Commands(&t);
    return t;
  }();
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace xrsim
