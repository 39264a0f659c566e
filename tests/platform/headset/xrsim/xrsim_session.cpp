// The session: its states, reference and action spaces, views, swapchains
// of GL textures in the application's context, and the frame loop, whose
// submitted eye images can be captured as PPM files.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tests/platform/headset/xrsim/xrsim.h"

using xrsim::Refuse;

namespace {

constexpr int64_t Format_Srgb = 0x8C43;  // GL_SRGB8_ALPHA8
constexpr int64_t Format_Rgba = 0x8058;  // GL_RGBA8
// Half the distance between the eyes, in metres: Locate_Views puts them at -0.032 and +0.032 on
// the head's x axis, 64 mm apart.
constexpr float Eye_Offset = 0.032f;

bool Session_Ok(XrSession s) { return xrsim::Live(s); }

// Nanoseconds for one frame at the script's rate, with the fraction cut off: a rate of 90 gives
// 11111111.
XrDuration Period(const XrSession_T* s) {
  return static_cast<XrDuration>(1e9 / s->instance->script.rate);
}

// A Touch controller's grip in the frame of its aim (the scripted hand, the
// pose the simulated headset gives): 4 cm behind and 3 cm below where the
// ray leaves, the handle pitched 40 degrees up from the ray.
XrPosef Grip_In_Aim() {
  XrPosef p{};
  // A quaternion holds the sine and cosine of half the angle: 0.342 and 0.940 belong to 20
  // degrees, which makes the 40 degree pitch about x.
  p.orientation = {0.34202014f, 0.0f, 0.0f, 0.93969262f};
  p.position = {0.0f, -0.03f, 0.04f};
  return p;
}

// Whether a pose action is bound to hand h's grip pose (else to its aim).
bool Bound_To_Grip(const XrSession_T* s, const XrAction_T* a, int h) {
  // The map is keyed by pointers to non-const actions; the cast serves the lookup alone and
  // nothing is changed through it.
  auto it = s->instance->touch.find(const_cast<XrAction_T*>(a));
  // An action without bindings counts as not bound to the grip. In_Local separately reports its
  // space as untracked.
  if (it == s->instance->touch.end()) return false;
  const std::string grip = std::string(h == 0 ? "/user/hand/left" : "/user/hand/right") + "/input/grip/pose";
  return std::find(it->second.begin(), it->second.end(), grip) != it->second.end();
}

// Where a space is, in LOCAL; `valid` tells whether it is tracked now.
XrPosef In_Local(const XrSpace_T* space, bool* valid) {
  const XrSession_T* s = space->session;
  *valid = true;
  // An action space is tracked only if the last sync was a focused one, a hand is named, the
  // synced input shows a controller for that hand, and the action has bindings. The script's
  // tracking status must then be non-zero as well.
  if (space->action) {
    const int h = space->hand;
    // One bit for each hand: hand 0 is tested with 1 and hand 1 with 2. The test for a negative
    // hand comes first, because shifting by a negative number is undefined.
    const bool active = s->synced_focused && h >= 0 && (s->synced.input.controller_type & (1u << h)) != 0 &&
                        s->instance->touch.count(space->pose_action) != 0;
    *valid = active && s->scene.hand_status[h] != 0;
    // A space without a hand reads hand 0's pose only to keep the index in range; `valid` is
    // already false for it, and callers must look at that before they use the pose.
    XrPosef pose = xrsim::From(s->scene.hand[h >= 0 ? h : 0]);
    // The scripted hand pose is the aim pose, so a grip binding needs the fixed grip offset put on
    // top. The space's own offset comes last, as it is given in the frame of the pose it belongs
    // to.
    if (h >= 0 && Bound_To_Grip(s, space->pose_action, h)) pose = xrsim::Compose(pose, Grip_In_Aim());
    return xrsim::Compose(pose, space->offset);
  }
  switch (space->reference) {
    case XR_REFERENCE_SPACE_TYPE_VIEW:
      return xrsim::Compose(xrsim::From(s->scene.head), space->offset);
    case XR_REFERENCE_SPACE_TYPE_STAGE: {
      XrPosef floor = xrsim::Identity();
      // LOCAL has its origin at head height and STAGE on the floor, 1.6 m lower, so the floor's
      // origin lies at y = -1.6 when expressed in LOCAL.
      floor.position.y = -1.6f;
      return xrsim::Compose(floor, space->offset);
    }
    default:
      return space->offset;
  }
}

// The two eyes mirror each other: the wide side points left for eye 0 and right for eye 1. The
// scale is applied to the tangents, not to the angles, so a scale of 0.5 halves the width of the
// image plane rather than the angle.
XrFovf Eye_Fov(int eye, double scale) {
  // Tangents 1.19 outwards, 1.0 inwards, 1.33 up and down, times `scale`, as angles.
  const auto angle = [scale](double tangent) { return static_cast<float>(std::atan(tangent * scale)); };
  // At scale 1 these are about 50, 45 and 53 degrees, in radians. Left and down carry a minus sign
  // in XrFovf.
  const float out = angle(1.19), in = angle(1.0), vertical = angle(1.33);
  return eye == 0 ? XrFovf{-out, in, vertical, -vertical} : XrFovf{-in, out, vertical, -vertical};
}

// Texture names mean something only in the context that made them; deleting them under another
// context could hit that context's own textures. They are therefore left alone unless the
// session's context is current. The caller deals with the session's list: Destroy_Swapchain takes
// the entry out first, and Drop_Session discards the whole list.
void Delete_Swapchain(XrSwapchain_T* sc) {
  if (glXGetCurrentContext() == sc->session->context)
    glDeleteTextures(static_cast<GLsizei>(sc->images.size()), sc->images.data());
  else
    xrsim::Log("swapchain textures left to their context (not current at the destroy)");
  xrsim::Remove(sc);
  delete sc;
}

// Needs Gl_Requirements to have been called, no other session in the instance, and the client's
// OpenGL context current on the calling thread. All of this is checked before the session is
// allocated, so a refusal leaves nothing to undo.
XrResult XRAPI_CALL Create_Session(XrInstance instance, const XrSessionCreateInfo* info, XrSession* session) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr || session == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (info->systemId != 1) return XR_ERROR_SYSTEM_INVALID;
  if (!instance->requirements_asked)
    return Refuse("xrCreateSession", XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING,
                  "xrGetOpenGLGraphicsRequirementsKHR was not called");
  if (instance->session != nullptr) return Refuse("xrCreateSession", XR_ERROR_LIMIT_REACHED, "one session at a time");
  const XrGraphicsBindingOpenGLXlibKHR* binding = nullptr;
  // The binding may stand anywhere in the chain of extension structures, so the chain is walked to
  // its end and unknown types are passed over.
  for (auto* n = static_cast<const XrBaseInStructure*>(info->next); n != nullptr; n = n->next)
    if (n->type == XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR)
      binding = reinterpret_cast<const XrGraphicsBindingOpenGLXlibKHR*>(n);
  if (binding == nullptr || binding->xDisplay == nullptr || binding->glxContext == nullptr)
    return Refuse("xrCreateSession", XR_ERROR_GRAPHICS_DEVICE_INVALID, "no OpenGL Xlib binding");
  if (glXGetCurrentContext() != binding->glxContext)
    return Refuse("xrCreateSession", XR_ERROR_GRAPHICS_DEVICE_INVALID, "the bound context is not current");
  auto s = std::make_unique<XrSession_T>();
  s->instance = instance;
  s->display = binding->xDisplay;
  s->context = binding->glxContext;
  // Gives the session a scene and view settings from the script before the client can ask for
  // poses.
  s->Apply_Script();
  // The instance owns the session from here on; Drop_Session clears this pointer again, which is
  // what allows the next session to be created.
  instance->session = s.get();
  *session = s.release();
  xrsim::Add(*session);
  // IDLE is queued before READY so that the client polls the two in that order. With no delay the
  // session is READY when this call returns, and Begin_Session would already succeed.
  instance->Queue_State(*session, XR_SESSION_STATE_IDLE);
  const long long delay = instance->script.ready_after_ms;
  if (delay == 0)
    instance->Queue_State(*session, XR_SESSION_STATE_READY);
  else
    (*session)->ready_at = xrsim::Now() + delay * 1000000;
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Destroy_Session(XrSession session) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;
  xrsim::Drop_Session(session);
  return XR_SUCCESS;
}

// Allowed only in READY and while not running. It resets the frame loop's bookkeeping, so that a
// wait or a begun frame left over from an earlier run does not carry into this one.
XrResult XRAPI_CALL Begin_Session(XrSession session, const XrSessionBeginInfo* info) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (info->primaryViewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  if (session->running) return Refuse("xrBeginSession", XR_ERROR_SESSION_RUNNING, "running already");
  if (session->state != XR_SESSION_STATE_READY)
    return Refuse("xrBeginSession", XR_ERROR_SESSION_NOT_READY, xrsim::State_Name(session->state));
  session->running = true;
  session->phase = 0;
  session->waits = 0;
  // Wait_Frame counts its display periods from this moment, and period 0 means that no wait has
  // been let go yet, so the first paced wait ends at period 1 or later.
  session->paced_from = xrsim::Now();
  session->period = 0;
  session->instance->Queue_State(session, XR_SESSION_STATE_SYNCHRONIZED);
  return XR_SUCCESS;
}

// Allowed only in STOPPING, which Step_States brings about once the session is exiting.
XrResult XRAPI_CALL End_Session(XrSession session) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;
  if (!session->running) return Refuse("xrEndSession", XR_ERROR_SESSION_NOT_RUNNING, "not running");
  if (session->state != XR_SESSION_STATE_STOPPING)
    return Refuse("xrEndSession", XR_ERROR_SESSION_NOT_STOPPING, xrsim::State_Name(session->state));
  session->running = false;
  // Wakes a thread paused in Wait_Frame, which then finds the session stopped and returns instead
  // of sleeping out its period. It can go on only when this call has let go of the lock, so it
  // sees the finished change.
  xrsim::Frame_Wake().notify_all();
  session->instance->Queue_State(session, XR_SESSION_STATE_IDLE);
  // EXITING follows IDLE only if an exit was asked for, by the client or by the script; it tells
  // the client to destroy the session.
  if (session->exiting) session->instance->Queue_State(session, XR_SESSION_STATE_EXITING);
  return XR_SUCCESS;
}

// The flag alone would have no effect until the next End_Frame, so the states are stepped here at
// once. From FOCUSED the client gets VISIBLE, SYNCHRONIZED and STOPPING in one go.
XrResult XRAPI_CALL Request_Exit(XrSession session) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;
  if (const XrResult gone = session->Gone()) return gone;
  if (!session->running) return Refuse("xrRequestExitSession", XR_ERROR_SESSION_NOT_RUNNING, "not running");
  session->exiting = true;
  session->Step_States();
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Reference_Spaces(XrSession session, uint32_t capacity, uint32_t* count,
                                     XrReferenceSpaceType* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;
  return xrsim::Fill(capacity, count,
                     std::vector<XrReferenceSpaceType>{XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL,
                                                       XR_REFERENCE_SPACE_TYPE_STAGE},
                     out);
}

XrResult XRAPI_CALL Create_Reference_Space(XrSession session, const XrReferenceSpaceCreateInfo* info,
                                           XrSpace* space) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr || space == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  const XrReferenceSpaceType t = info->referenceSpaceType;
  if (t != XR_REFERENCE_SPACE_TYPE_VIEW && t != XR_REFERENCE_SPACE_TYPE_LOCAL && t != XR_REFERENCE_SPACE_TYPE_STAGE)
    return Refuse("xrCreateReferenceSpace", XR_ERROR_REFERENCE_SPACE_UNSUPPORTED, std::to_string(t));
  auto* s = new XrSpace_T;
  s->session = session;
  s->reference = t;
  s->offset = info->poseInReferenceSpace;
  // The session's list owns the space, and Drop_Session deletes what is still in it.
  session->spaces.push_back(s);
  xrsim::Add(s);
  *space = s;
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Destroy_Space(XrSpace space) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(space)) return XR_ERROR_HANDLE_INVALID;
  auto& list = space->session->spaces;
  // Taken out of the list before the delete; otherwise Drop_Session would delete the same space a
  // second time.
  list.erase(std::remove(list.begin(), list.end(), space), list.end());
  xrsim::Remove(space);
  delete space;
  return XR_SUCCESS;
}

// Both spaces are worked out in LOCAL and then related to each other. The time is only checked for
// being positive: poses come from the session's present scene, not from a prediction for that
// time.
XrResult XRAPI_CALL Locate_Space(XrSpace space, XrSpace base, XrTime time, XrSpaceLocation* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(space) || !xrsim::Live(base)) return XR_ERROR_HANDLE_INVALID;
  if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (time <= 0) return Refuse("xrLocateSpace", XR_ERROR_TIME_INVALID, "time 0 or before");
  bool valid_space = false, valid_base = false;
  const XrPosef p = In_Local(space, &valid_space);
  const XrPosef b = In_Local(base, &valid_base);
  // Lost tracking is no error: the call succeeds with no flags set, and the client has to look at
  // the flags before it uses the pose. An identity pose is stored so that the field holds a
  // defined value.
  if (!valid_space || !valid_base) {
    out->locationFlags = 0;
    out->pose = xrsim::Identity();
    return XR_SUCCESS;
  }
  // The inverse of the base leads from LOCAL into the base's frame. With the base 1 m to the right
  // and the space 3 m to the right, both unturned, the answer is 2 m to the right.
  out->pose = xrsim::Compose(xrsim::Inverse(b), p);
  out->locationFlags = XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
                       XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
  // A hand can be tracked in part, for example in orientation but not in position; the flags of
  // the missing half are then taken away. The hand index is in range here, because In_Local
  // reports an action space without a hand as invalid and the call has returned by now.
  if (space->action) {
    const unsigned status = space->session->scene.hand_status[space->hand];
    if (!(status & HEADSET_TRACKED_ORIENTATION))
      out->locationFlags &= ~(XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT);
    if (!(status & HEADSET_TRACKED_POSITION))
      out->locationFlags &= ~(XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT);
  }
  return XR_SUCCESS;
}

// Builds each eye's pose from the scripted head, then carries it into the space the client asked
// for. As in Locate_Space, the display time is checked but does not alter the poses.
XrResult XRAPI_CALL Locate_Views(XrSession session, const XrViewLocateInfo* info, XrViewState* state,
                                 uint32_t capacity, uint32_t* count, XrView* views) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr || state == nullptr || count == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (info->viewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  if (!xrsim::Live(info->space)) return XR_ERROR_HANDLE_INVALID;
  if (info->displayTime <= 0) return Refuse("xrLocateViews", XR_ERROR_TIME_INVALID, "time 0 or before");
  *count = 2;
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < 2 || views == nullptr) return XR_ERROR_SIZE_INSUFFICIENT;
  bool valid = false;
  const XrPosef base = xrsim::Inverse(In_Local(info->space, &valid));
  const XrPosef head = xrsim::From(session->scene.head);
  for (int e = 0; e < 2; ++e) {
    // Each eye turned outwards about the head's y axis by the views' turn.
    const double half = (e == 0 ? 0.5 : -0.5) * session->view_turn;
    XrPosef eye = xrsim::Identity();
    // Half the turn goes to each eye, and the quaternion takes the sine and cosine of the angle
    // halved again below.
    eye.orientation = {0.0f, static_cast<float>(std::sin(half)), 0.0f, static_cast<float>(std::cos(half))};
    eye.position.x = e == 0 ? -Eye_Offset : Eye_Offset;
    // Read from right to left: the eye within the head, the head within LOCAL, then LOCAL within
    // the client's space. Poses do not commute, so the order must stay.
    views[e].pose = xrsim::Compose(base, xrsim::Compose(head, eye));
    views[e].fov = Eye_Fov(e, session->view_scale);
  }
  state->viewStateFlags = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT |
                          XR_VIEW_STATE_ORIENTATION_TRACKED_BIT | XR_VIEW_STATE_POSITION_TRACKED_BIT;
  return XR_SUCCESS;
}

// The two formats offered are the same two that Create_Swapchain accepts; a new one must be added
// in both places.
XrResult XRAPI_CALL Swapchain_Formats(XrSession session, uint32_t capacity, uint32_t* count, int64_t* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;
  return xrsim::Fill(capacity, count, std::vector<int64_t>{Format_Srgb, Format_Rgba}, out);
}

// Makes three textures in the client's context, which must be current on the calling thread.
// Requests beyond one sample, face, layer and mip level are refused, and so are sizes beyond the
// reported maximum.
XrResult XRAPI_CALL Create_Swapchain(XrSession session, const XrSwapchainCreateInfo* info, XrSwapchain* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr || out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (info->format != Format_Srgb && info->format != Format_Rgba)
    return Refuse("xrCreateSwapchain", XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED, std::to_string(info->format));
  if (info->sampleCount != 1 || info->faceCount != 1 || info->arraySize != 1 || info->mipCount != 1 ||
      info->width < 1 || info->height < 1 || info->width > 8192 || info->height > 8192)
    return Refuse("xrCreateSwapchain", XR_ERROR_VALIDATION_FAILURE, "one face, layer, level and sample, 1 to 8192");
  if (glXGetCurrentContext() != session->context)
    return Refuse("xrCreateSwapchain", XR_ERROR_RUNTIME_FAILURE, "the session's OpenGL context is not current");
  auto* sc = new XrSwapchain_T;
  sc->session = session;
  sc->format = info->format;
  sc->width = info->width;
  sc->height = info->height;
  sc->images.assign(3, 0);
  GLint bound = 0;
  // The client's own 2D texture binding is noted here and put back after the loop, so that its
  // rendering is not disturbed by this call.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGenTextures(3, sc->images.data());
  for (GLuint t : sc->images) {
    glBindTexture(GL_TEXTURE_2D, t);
    // The XR format number is itself the OpenGL internal format, so it is passed straight on. The
    // null pointer reserves storage without filling it.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info->format), static_cast<GLsizei>(info->width),
                 static_cast<GLsizei>(info->height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  session->swapchains.push_back(sc);
  xrsim::Add(sc);
  *out = sc;
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Destroy_Swapchain(XrSwapchain sc) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(sc)) return XR_ERROR_HANDLE_INVALID;
  // Out of the session's list first, so that Drop_Session cannot delete it again.
  auto& list = sc->session->swapchains;
  list.erase(std::remove(list.begin(), list.end(), sc), list.end());
  Delete_Swapchain(sc);
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Swapchain_Images(XrSwapchain sc, uint32_t capacity, uint32_t* count,
                                     XrSwapchainImageBaseHeader* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(sc)) return XR_ERROR_HANDLE_INVALID;
  if (count == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  *count = static_cast<uint32_t>(sc->images.size());
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < sc->images.size() || out == nullptr) return XR_ERROR_SIZE_INSUFFICIENT;
  auto* images = reinterpret_cast<XrSwapchainImageOpenGLKHR*>(out);
  for (std::size_t i = 0; i < sc->images.size(); ++i) {
    // The client sets the type of each record before the call; it is tested before the record is
    // written as an OpenGL one, as another graphics binding would have a different layout.
    if (images[i].type != XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR)
      return Refuse("xrEnumerateSwapchainImages", XR_ERROR_VALIDATION_FAILURE, "not OpenGL image records");
    images[i].image = sc->images[i];
  }
  return XR_SUCCESS;
}

// Hands the images out in turn, 0, 1, 2, 0 and so on, and remembers them in that order. With all
// three acquired and none released, a fourth acquire is refused. The turn does not depend on the
// releases, which works because they happen in the same order.
XrResult XRAPI_CALL Acquire_Image(XrSwapchain sc, const XrSwapchainImageAcquireInfo*, uint32_t* index) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(sc)) return XR_ERROR_HANDLE_INVALID;
  if (index == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (sc->acquired.size() == sc->images.size())
    return Refuse("xrAcquireSwapchainImage", XR_ERROR_CALL_ORDER_INVALID, "every image is acquired");
  *index = sc->next;
  sc->acquired.push_back(sc->next);
  sc->next = (sc->next + 1) % static_cast<uint32_t>(sc->images.size());
  return XR_SUCCESS;
}

// Returns at once and only keeps track of the order of calls. One wait can be open at a time and
// stands for the oldest acquired image; the next needs a release first.
XrResult XRAPI_CALL Wait_Image(XrSwapchain sc, const XrSwapchainImageWaitInfo* info) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(sc)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (sc->acquired.empty() || sc->waited)
    return Refuse("xrWaitSwapchainImage", XR_ERROR_CALL_ORDER_INVALID, "no acquired image to wait for");
  sc->waited = true;
  return XR_SUCCESS;
}

// Releases the oldest acquired image, the one the open wait stands for. Its index stays in
// `released`, where End_Frame looks for an image to show and Capture_View for the texture to read.
XrResult XRAPI_CALL Release_Image(XrSwapchain sc, const XrSwapchainImageReleaseInfo*) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(sc)) return XR_ERROR_HANDLE_INVALID;
  if (!sc->waited) return Refuse("xrReleaseSwapchainImage", XR_ERROR_CALL_ORDER_INVALID, "no waited image");
  sc->released = static_cast<int>(sc->acquired.front());
  sc->acquired.pop_front();
  sc->waited = false;
  return XR_SUCCESS;
}

// Paced, the wait lasts until the next display period after the one the
// last wait was let go at (the periods count from the session's begin), as
// a compositor's does; the runtime's lock is let go meanwhile, so the
// client's other threads go on. The frame is shown a period later.
XrResult XRAPI_CALL Wait_Frame(XrSession session, const XrFrameWaitInfo*, XrFrameState* state) {
  // A unique_lock rather than a lock_guard, since the wait on the condition variable has to let
  // the lock go and take it again.
  std::unique_lock<std::mutex> hold(xrsim::Lock());
  if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;
  if (state == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (const XrResult gone = session->Gone()) return gone;
  if (!session->running) return Refuse("xrWaitFrame", XR_ERROR_SESSION_NOT_RUNNING, "not running");
  // Refused instead of blocked: each wait must be matched by a begin before the next one.
  if (session->waits > 0) return Refuse("xrWaitFrame", XR_ERROR_CALL_ORDER_INVALID, "waited twice without a begin");
  ++session->waits;
  const XrDuration period = Period(session);
  const long long frame = session->frames;
  // Without pacing the call does not sleep, so tests run as fast as the client can go, and the
  // frame is simply predicted one period from now.
  XrTime shown = xrsim::Now() + period;
  if (session->instance->script.pace) {
    xrsim::Log("wait " + std::to_string(frame));
    const XrTime now = xrsim::Now();
    // With a period of 11111111 ns and a call 25 ms after the begin, the division gives 2, so the
    // wait is let go at period 3, some 33.3 ms after the begin. If the last wait was already let
    // go at 3, the second term makes it 4, so no two waits share a period. A late client skips the
    // periods it missed.
    const long long next = std::max<long long>((now - session->paced_from) / period + 1, session->period + 1);
    const XrTime release = session->paced_from + next * period;
    // The time still to go is worked out on the runtime's clock and then added to the steady
    // clock, as the condition variable waits on that one.
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(release - now);
    // The condition guards against stray wake-ups. Session_Ok has to come first: the session may
    // have been deleted while the lock was free, and reading `running` from it would then touch
    // freed memory.
    xrsim::Frame_Wake().wait_until(hold, until, [session] { return !Session_Ok(session) || !session->running; });
    if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;  // destroyed meanwhile
    if (!session->running) {
      // The wait did not produce a frame, so its count is taken back.
      --session->waits;
      xrsim::Log("wait " + std::to_string(frame) + " ended: the session stopped");
      return XR_ERROR_SESSION_NOT_RUNNING;
    }
    // Stored only when the wait ran its course; a wait cut short does not use up a period.
    session->period = next;
    shown = release + period;
    xrsim::Log("waited " + std::to_string(frame));
  }
  state->predictedDisplayTime = shown;
  state->predictedDisplayPeriod = period;
  // Read after the sleep, so a change of state made by another thread meanwhile is taken into
  // account.
  state->shouldRender =
      session->state == XR_SESSION_STATE_VISIBLE || session->state == XR_SESSION_STATE_FOCUSED ? XR_TRUE : XR_FALSE;
  return XR_SUCCESS;
}

// Uses up one wait. A second begin without an end between them gives up the earlier frame: it
// returns XR_FRAME_DISCARDED, which is a success code, and the newer frame is open. The discarded
// one does not count in `frames`.
XrResult XRAPI_CALL Begin_Frame(XrSession session, const XrFrameBeginInfo*) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;
  if (const XrResult gone = session->Gone()) return gone;
  if (!session->running) return Refuse("xrBeginFrame", XR_ERROR_SESSION_NOT_RUNNING, "not running");
  if (session->waits == 0) return Refuse("xrBeginFrame", XR_ERROR_CALL_ORDER_INVALID, "no xrWaitFrame before");
  --session->waits;
  const bool discarded = session->phase == 2;
  session->phase = 2;
  return discarded ? XR_FRAME_DISCARDED : XR_SUCCESS;
}

// The view's image of the released swapchain image, top row first.
void Capture_View(XrSession_T* s, long long frame, int view, const XrSwapchainSubImage& sub) {
  // Capturing is off unless this environment variable names a folder. The files go straight into
  // that folder, which is not created here.
  const char* folder = std::getenv("VORLAN_XRSIM_CAPTURE");
  if (folder == nullptr || folder[0] == '\0') return;
  // The texture can be read only through the session's own context. A missing capture is logged
  // and the frame still counts, so taking pictures cannot make End_Frame fail.
  if (glXGetCurrentContext() != s->context) {
    xrsim::Log("capture skipped: the session's OpenGL context is not current at xrEndFrame");
    return;
  }
  XrSwapchain_T* sc = sub.swapchain;
  std::vector<unsigned char> all(static_cast<std::size_t>(sc->width) * sc->height * 4);
  GLint bound = 0, alignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  // Rows are packed without padding to match the size of `all`. With a width of 3 a row has 12
  // bytes; a client's alignment of 8 would stretch it to 16 and write past the end. The client's
  // alignment and binding are put back afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, sc->images[static_cast<std::size_t>(sc->released)]);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  const XrRect2Di& r = sub.imageRect;
  char name[64];
  std::snprintf(name, sizeof name, "/frame_%06lld_view_%d.ppm", frame, view);
  const std::string path = std::string(folder) + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n%d %d\n255\n", r.extent.width, r.extent.height);
  std::vector<unsigned char> line(static_cast<std::size_t>(r.extent.width) * 3);
  for (int y = 0; y < r.extent.height; ++y) {
    // OpenGL images hold their bottom row first.
    const std::size_t row = static_cast<std::size_t>(r.offset.y + r.extent.height - 1 - y);
    for (int x = 0; x < r.extent.width; ++x) {
      // For a rectangle 100 rows high at offset 0, the first line written is row 99 and the last
      // is row 0. Each pixel takes 4 bytes in the texture and 3 in the file, as PPM has no alpha.
      const unsigned char* p = &all[(row * sc->width + static_cast<std::size_t>(r.offset.x + x)) * 4];
      std::copy(p, p + 3, &line[static_cast<std::size_t>(x) * 3]);
    }
    std::fwrite(line.data(), 1, line.size(), f);
  }
  std::fclose(f);
}

// Closes the frame, then moves the script on by one frame. A refused call changes neither the
// phase nor the count, so the frame stays open and the client can end it again with corrected
// layers.
XrResult XRAPI_CALL End_Frame(XrSession session, const XrFrameEndInfo* info) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!Session_Ok(session)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (const XrResult gone = session->Gone()) return gone;
  if (!session->running) return Refuse("xrEndFrame", XR_ERROR_SESSION_NOT_RUNNING, "not running");
  if (session->phase != 2) return Refuse("xrEndFrame", XR_ERROR_CALL_ORDER_INVALID, "no xrBeginFrame before");
  if (info->displayTime <= 0) return Refuse("xrEndFrame", XR_ERROR_TIME_INVALID, "display time 0 or before");
  if (info->environmentBlendMode != XR_ENVIRONMENT_BLEND_MODE_OPAQUE)
    return Refuse("xrEndFrame", XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED, "opaque only");
  // All layers are checked before the first is captured, so a refused frame leaves no pictures
  // behind.
  for (uint32_t i = 0; i < info->layerCount; ++i) {
    const XrCompositionLayerBaseHeader* h = info->layers[i];
    if (h == nullptr || h->type != XR_TYPE_COMPOSITION_LAYER_PROJECTION)
      return Refuse("xrEndFrame", XR_ERROR_LAYER_INVALID, "projection layers only");
    const auto* p = reinterpret_cast<const XrCompositionLayerProjection*>(h);
    if (!xrsim::Live(p->space) || p->space->session != session || p->viewCount != 2 || p->views == nullptr)
      return Refuse("xrEndFrame", XR_ERROR_LAYER_INVALID, "a space of this session and two views");
    for (uint32_t v = 0; v < 2; ++v) {
      const XrSwapchainSubImage& sub = p->views[v].subImage;
      XrSwapchain_T* sc = sub.swapchain;
      // Both conditions on the images matter: at least one must have been released, and none may
      // still be acquired, since the client could still be drawing into it.
      if (!xrsim::Live(sc) || sc->session != session || sc->released < 0 || !sc->acquired.empty())
        return Refuse("xrEndFrame", XR_ERROR_LAYER_INVALID, "a released image of a swapchain of this session");
      const XrRect2Di& r = sub.imageRect;
      if (r.offset.x < 0 || r.offset.y < 0 || r.extent.width < 1 || r.extent.height < 1 ||
          r.offset.x + r.extent.width > static_cast<int32_t>(sc->width) ||
          r.offset.y + r.extent.height > static_cast<int32_t>(sc->height) || sub.imageArrayIndex != 0)
        return Refuse("xrEndFrame", XR_ERROR_SWAPCHAIN_RECT_INVALID, "a view's rectangle leaves its image");
    }
  }
  for (uint32_t i = 0; i < info->layerCount; ++i) {
    const auto* p = reinterpret_cast<const XrCompositionLayerProjection*>(info->layers[i]);
    for (int v = 0; v < 2; ++v) Capture_View(session, session->frames, v, p->views[v].subImage);
  }
  xrsim::Log("frame " + std::to_string(session->frames) + " layers " + std::to_string(info->layerCount));
  session->phase = 0;
  // Counted after the captures and the log line, which therefore carry the same number, starting
  // from 0. The script is applied with the new count, so a step for frame 3 takes effect once
  // frames 0, 1 and 2 have ended.
  ++session->frames;
  session->Apply_Script();
  const xrsim::Script& script = session->instance->script;
  // A negative exit_after turns the limit off. With 3 the session starts to exit as the third
  // frame ends; 0 and 1 both act at the end of the first.
  if ((script.exit_after >= 0 && session->frames >= script.exit_after) || session->scene.quit)
    session->exiting = true;
  // The session's own flag keeps the event from being queued again on later frames, and from now
  // on Gone refuses the frame calls.
  if (session->scene.lost && !session->lost) {
    session->lost = true;
    session->instance->Queue_State(session, XR_SESSION_STATE_LOSS_PENDING);
  }
  if (script.instance_lost_after >= 0 && session->frames >= script.instance_lost_after && !session->instance->lost)
    session->instance->Queue_Loss();
  // Comes last so that it sees an exit or a loss decided just above; a lost session or instance
  // gets no further steps.
  session->Step_States();
  return XR_SUCCESS;
}

}  // namespace

// Goes through the whole list and lets the last step whose frame has been reached win, so the
// script's steps have to be in ascending order. With steps at 0, 5 and 10 and 7 frames done, the
// scene is that of step 5. A step replaces the scene as a whole, while the views' turn and scale
// follow their own list.
void XrSession_T::Apply_Script() {
  for (const xrsim::Step& s : instance->script.steps)
    if (s.frame <= frames) scene = s.scene;
  for (const xrsim::View_Step& v : instance->script.views)
    if (v.frame <= frames) {
      view_turn = v.turn;
      view_scale = v.scale;
    }
}

// Loss of the instance takes precedence over loss of the session. XR_SUCCESS is zero, so callers
// can test the result as a condition and return it if it is set.
XrResult XrSession_T::Gone() const {
  if (instance->lost) return XR_ERROR_INSTANCE_LOST;
  return lost ? XR_ERROR_SESSION_LOST : XR_SUCCESS;
}

// Leads the session towards the state that the scene asks for: FOCUSED if visible and mounted,
// VISIBLE if only visible, otherwise SYNCHRONIZED. An exit overrides the scene and ends in
// STOPPING.
void XrSession_T::Step_States() {
  // STOPPING is left only through End_Session, so a further call here must not queue it twice or
  // lead the session back up.
  if (!running || lost || instance->lost || state == XR_SESSION_STATE_STOPPING) return;
  XrSessionState target = XR_SESSION_STATE_SYNCHRONIZED;
  if (!exiting && scene.visible) target = scene.mounted ? XR_SESSION_STATE_FOCUSED : XR_SESSION_STATE_VISIBLE;
  // The states lie in a row: synchronized, visible, focused; one step at a time.
  auto rank = [](XrSessionState s) {
    return s == XR_SESSION_STATE_FOCUSED ? 2 : s == XR_SESSION_STATE_VISIBLE ? 1 : 0;
  };
  const XrSessionState row[] = {XR_SESSION_STATE_SYNCHRONIZED, XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_FOCUSED};
  // A session that has not shown a frame yet stays synchronized.
  if (frames == 0 && !exiting) return;
  while (rank(state) != rank(target)) instance->Queue_State(this, row[rank(state) + (rank(state) < rank(target) ? 1 : -1)]);
  // Reached with the session back at SYNCHRONIZED, as an exit sets that as the target. Each
  // Queue_State in the loop above changes `state`, which is what brings the loop to its end.
  if (exiting) instance->Queue_State(this, XR_SESSION_STATE_STOPPING);
}

namespace xrsim {

// Deletes the session with everything it owns. Runs under the runtime's lock, which the caller
// already holds; Destroy_Session and Destroy_Instance both come here.
void Drop_Session(XrSession_T* s) {
  // A thread asleep in Wait_Frame needs the lock to go on, so it wakes to find the session no
  // longer live and returns without touching it.
  Frame_Wake().notify_all();
  // Must come before the session is deleted, since Delete_Swapchain reads the context from it.
  for (XrSwapchain_T* sc : s->swapchains) Delete_Swapchain(sc);
  for (XrSpace_T* sp : s->spaces) {
    Remove(sp);
    delete sp;
  }
  s->instance->session = nullptr;
  // Events of the session go with it.
  auto& events = s->instance->events;
  // An event left in the queue would hand the client a session handle that no longer exists. The
  // type is tested before the session field is read, so other events, such as a pending instance
  // loss, stay queued.
  for (auto it = events.begin(); it != events.end();) {
    const auto* e = reinterpret_cast<const XrEventDataSessionStateChanged*>(&*it);
    it = e->type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED && e->session == s ? events.erase(it) : it + 1;
  }
  Remove(s);
  delete s;
  Log("session destroyed");
}

// Implemented calls this once while it builds its table. Every session command the client may look
// up needs its line here, under its exact OpenXR name.
void Session_Commands(Command_Table* t) {
  (*t)["xrCreateSession"] = Entry(&Create_Session);
  (*t)["xrDestroySession"] = Entry(&Destroy_Session);
  (*t)["xrBeginSession"] = Entry(&Begin_Session);
  (*t)["xrEndSession"] = Entry(&End_Session);
  (*t)["xrRequestExitSession"] = Entry(&Request_Exit);
  (*t)["xrEnumerateReferenceSpaces"] = Entry(&Reference_Spaces);
  (*t)["xrCreateReferenceSpace"] = Entry(&Create_Reference_Space);
  (*t)["xrDestroySpace"] = Entry(&Destroy_Space);
  (*t)["xrLocateSpace"] = Entry(&Locate_Space);
  (*t)["xrLocateViews"] = Entry(&Locate_Views);
  (*t)["xrEnumerateSwapchainFormats"] = Entry(&Swapchain_Formats);
  (*t)["xrCreateSwapchain"] = Entry(&Create_Swapchain);
  (*t)["xrDestroySwapchain"] = Entry(&Destroy_Swapchain);
  (*t)["xrEnumerateSwapchainImages"] = Entry(&Swapchain_Images);
  (*t)["xrAcquireSwapchainImage"] = Entry(&Acquire_Image);
  (*t)["xrWaitSwapchainImage"] = Entry(&Wait_Image);
  (*t)["xrReleaseSwapchainImage"] = Entry(&Release_Image);
  (*t)["xrWaitFrame"] = Entry(&Wait_Frame);
  (*t)["xrBeginFrame"] = Entry(&Begin_Frame);
  (*t)["xrEndFrame"] = Entry(&End_Frame);
}

}  // namespace xrsim
