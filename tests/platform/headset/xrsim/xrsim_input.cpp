// Actions and the Touch controllers: bindings of the Touch profile checked
// against its components, action states read from the scripted scene at
// each sync, grip poses and logged haptics.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/platform/headset/xrsim/xrsim.h"

using xrsim::Refuse;

namespace {

constexpr char Touch_Profile[] = "/interaction_profiles/oculus/touch_controller";
// Profiles other applications suggest bindings for; taken, not checked.
const char* const Other_Profiles[] = {
    "/interaction_profiles/khr/simple_controller", "/interaction_profiles/htc/vive_controller",
    "/interaction_profiles/valve/index_controller", "/interaction_profiles/microsoft/motion_controller",
    "/interaction_profiles/google/daydream_controller", "/interaction_profiles/oculus/go_controller",
    "/interaction_profiles/htc/vive_pro", "/interaction_profiles/microsoft/xbox_controller"};

// The index is the hand number used throughout: 0 is left, 1 is right. The same number indexes the
// trigger and thumbstick arrays of the scene and selects bit 1u << h of controller_type.
const char* const Hand_Paths[] = {"/user/hand/left", "/user/hand/right"};

// The Touch components of either hand, then of one hand only.
const char* const Both_Hands[] = {"/input/squeeze/value", "/input/squeeze", "/input/trigger/value",
                                  "/input/trigger/touch", "/input/trigger", "/input/thumbstick",
                                  "/input/thumbstick/x", "/input/thumbstick/y", "/input/thumbstick/click",
                                  "/input/thumbstick/touch", "/input/thumbrest/touch", "/input/grip/pose",
                                  "/input/aim/pose", "/output/haptic"};
// These two lists hold what differs between the controllers, so a binding such as
// /user/hand/right/input/x/click is refused although the component itself exists on the left hand.
const char* const Left_Only[] = {"/input/x/click", "/input/x/touch", "/input/x", "/input/y/click",
                                 "/input/y/touch", "/input/y", "/input/menu/click", "/input/menu"};
const char* const Right_Only[] = {"/input/a/click", "/input/a/touch", "/input/a", "/input/b/click",
                                  "/input/b/touch", "/input/b", "/input/system/click", "/input/system"};

// The array length is deduced from the argument, so the lists above can grow without a count or an
// end marker.
template <std::size_t N>
bool In(const char* const (&list)[N], const std::string& s) {
  return std::any_of(std::begin(list), std::end(list), [&](const char* e) { return s == e; });
}

// The hand of a binding path (0, 1) and its component after the hand; -1
// when the path names no hand.
int Split(const std::string& path, std::string* component) {
  // The slash is part of the match but stays in the component: "/user/hand/left/input/x/click"
  // gives hand 0 and "/input/x/click". A bare "/user/hand/left" does not match.
  for (int h = 0; h < 2; ++h) {
    const std::string prefix = Hand_Paths[h];
    if (path.rfind(prefix + "/", 0) == 0) {
      *component = path.substr(prefix.size());
      return h;
    }
  }
  // The component string is left untouched here, so callers must look at the hand before relying
  // on it.
  return -1;
}

// Decides whether an action of this type may be bound to component c. Suggest_Bindings calls it
// only once the component is known to exist on that hand, so it judges the type and not the
// spelling.
bool Fits(XrActionType type, const std::string& c) {
  const auto ends = [&](const char* tail) {
    const std::size_t n = std::strlen(tail);
    // The size test comes first, because the unsigned subtraction would wrap for a component
    // shorter than the tail.
    return c.size() >= n && c.compare(c.size() - n, n, tail) == 0;
  };
  switch (type) {
    case XR_ACTION_TYPE_POSE_INPUT:
      return ends("/pose");
    case XR_ACTION_TYPE_VIBRATION_OUTPUT:
      return c == "/output/haptic";
    case XR_ACTION_TYPE_VECTOR2F_INPUT:
      return c == "/input/thumbstick";
    case XR_ACTION_TYPE_BOOLEAN_INPUT:
    case XR_ACTION_TYPE_FLOAT_INPUT:
      // Boolean and float actions take any single-valued input, so "/input/thumbstick/x" fits
      // while the whole stick, poses and the haptic output do not.
      return c.rfind("/input/", 0) == 0 && !ends("/pose") && c != "/input/thumbstick";
    default:
      return false;
  }
}

// The value of a Touch component of hand h in a scene.
float Value(const Headset_Input& in, int h, const std::string& c) {
  // Buttons become 1 or 0, so digital and analog components share one float path. State_Boolean
  // turns the number back into a truth value with its threshold.
  const auto bit = [&](unsigned b) { return (in.buttons & b) ? 1.0f : 0.0f; };
  if (c == "/input/a/click" || c == "/input/a") return bit(HEADSET_BUTTON_A);
  if (c == "/input/b/click" || c == "/input/b") return bit(HEADSET_BUTTON_B);
  if (c == "/input/x/click" || c == "/input/x") return bit(HEADSET_BUTTON_X);
  if (c == "/input/y/click" || c == "/input/y") return bit(HEADSET_BUTTON_Y);
  if (c == "/input/menu/click" || c == "/input/menu") return bit(HEADSET_BUTTON_MENU);
  // The scene has a separate button bit for each stick, so here the hand picks the bit and not an
  // array index.
  if (c == "/input/thumbstick/click")
    return bit(h == 0 ? HEADSET_BUTTON_LEFT_STICK : HEADSET_BUTTON_RIGHT_STICK);
  if (c == "/input/trigger/value" || c == "/input/trigger") return in.index_trigger[h];
  if (c == "/input/squeeze/value" || c == "/input/squeeze") return in.hand_trigger[h];
  if (c == "/input/thumbstick/x") return in.thumbstick[h].x;
  if (c == "/input/thumbstick/y") return in.thumbstick[h].y;
  return 0.0f;  // touches and the system button are not simulated
}

// The default values double as the answer for an inactive action: not active, zero value, centred
// stick.
struct Reading {
  bool active = false;
  float value = 0;
  XrVector2f vector{0, 0};
};

// An action's reading from `scene` for the subaction hand (-1: any).
Reading Read(const XrSession_T* s, const XrAction_T* a, int hand, const Headset_Sim_State& scene) {
  Reading r;
  // After a sync without focus every action reads as inactive, even though the session still holds
  // the scene of an earlier sync.
  if (!s->synced_focused) return r;
  // The map is keyed by non-const pointers, hence the cast; the action is only looked up, not
  // changed.
  auto it = s->instance->touch.find(const_cast<XrAction_T*>(a));
  if (it == s->instance->touch.end()) return r;
  for (const std::string& path : it->second) {
    std::string c;
    const int h = Split(path, &c);
    // Skips paths of the other hand when one was asked for, and paths of a hand whose controller
    // is absent. With controller_type 2 only bit 1 is set, so left-hand paths are passed over and
    // right-hand ones count.
    if (h < 0 || (hand >= 0 && h != hand) || !(scene.input.controller_type & (1u << h))) continue;
    r.active = true;
    // A whole stick fills the vector and leaves the scalar at zero, since Value knows the stick
    // only by its separate axes and its click.
    if (c == "/input/thumbstick") {
      r.vector = {scene.input.thumbstick[h].x, scene.input.thumbstick[h].y};
      continue;
    }
    const float v = Value(scene.input, h, c);
    // Among several bound paths the value furthest from zero wins and keeps its sign: -0.8 and 0.5
    // give -0.8. On a tie the earlier path stays.
    if (std::fabs(v) > std::fabs(r.value)) r.value = v;
  }
  return r;
}

// The checks shared by the four state queries. On success *hand is 0 or 1 for a given subaction
// path, or -1 for any hand, which is the form Read expects. The caller must already hold the lock.
XrResult Check_Get(XrSession session, const XrActionStateGetInfo* info, XrActionType type, int* hand,
                   const char* command) {
  if (!xrsim::Live(session)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr || !xrsim::Live(info->action)) return XR_ERROR_HANDLE_INVALID;
  const XrAction_T* a = info->action;
  // Both flags are needed: the set may have been attached through another session, while this
  // session has attached nothing yet.
  if (!a->set->attached || !session->attached)
    return Refuse(command, XR_ERROR_ACTIONSET_NOT_ATTACHED, a->name);
  if (a->type != type) return Refuse(command, XR_ERROR_ACTION_TYPE_MISMATCH, a->name);
  *hand = -1;
  // Only hands declared when the action was created are accepted, so an action made without
  // subaction paths refuses every path except XR_NULL_PATH.
  if (info->subactionPath != XR_NULL_PATH) {
    const std::string* p = session->instance->Text_Of(info->subactionPath);
    for (int h : a->hands)
      if (p != nullptr && *p == Hand_Paths[h]) *hand = h;
    if (*hand < 0) return Refuse(command, XR_ERROR_PATH_UNSUPPORTED, a->name + ": not a subaction path of it");
  }
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Create_Action_Set(XrInstance instance, const XrActionSetCreateInfo* info, XrActionSet* out) {
  // The lock is taken before the handle is tested, so no other command can destroy the object
  // between the test and its use. Each command in this file starts this way, and the helpers rely
  // on it instead of locking again.
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr || out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  const std::string name = info->actionSetName;
  // Names are limited to the characters OpenXR allows in a path component, so an upper-case letter
  // or a space is refused.
  if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_.") != std::string::npos)
    return Refuse("xrCreateActionSet", XR_ERROR_PATH_FORMAT_INVALID, name);
  // Set names must be unique within the instance, whereas action names need only be unique within
  // their set.
  for (const XrActionSet_T* s : instance->sets)
    if (s->name == name) return Refuse("xrCreateActionSet", XR_ERROR_NAME_DUPLICATED, name);
  auto* set = new XrActionSet_T;
  set->instance = instance;
  set->name = name;
  instance->sets.push_back(set);
  xrsim::Add(set);
  *out = set;
  return XR_SUCCESS;
}

// Frees an action along with its bindings, which are keyed by its address and would otherwise
// outlive it. It leaves the set's own list alone, because Destroy_Action_Set is looping over that
// list when it calls this; Destroy_Action takes the entry out itself.
void Drop_Action(XrAction_T* a) {
  a->set->instance->touch.erase(a);
  xrsim::Remove(a);
  delete a;
}

XrResult XRAPI_CALL Destroy_Action_Set(XrActionSet set) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(set)) return XR_ERROR_HANDLE_INVALID;
  for (XrAction_T* a : set->actions) Drop_Action(a);
  // The owning instance is reached through the set, so the set must leave this list before it is
  // deleted.
  auto& sets = set->instance->sets;
  sets.erase(std::remove(sets.begin(), sets.end(), set), sets.end());
  xrsim::Remove(set);
  delete set;
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Create_Action(XrActionSet set, const XrActionCreateInfo* info, XrAction* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(set)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr || out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  // Attaching freezes a set: from then on no action can be added to it, and Suggest_Bindings
  // refuses new bindings for the ones it has.
  if (set->attached) return Refuse("xrCreateAction", XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, set->name);
  const std::string name = info->actionName;
  if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_.") != std::string::npos)
    return Refuse("xrCreateAction", XR_ERROR_PATH_FORMAT_INVALID, name);
  for (const XrAction_T* a : set->actions)
    if (a->name == name) return Refuse("xrCreateAction", XR_ERROR_NAME_DUPLICATED, name);
  // Held by a unique_ptr until the end, so a refusal in the subaction loop below frees the
  // half-built action.
  auto a = std::make_unique<XrAction_T>();
  a->set = set;
  a->name = name;
  a->type = info->actionType;
  for (uint32_t i = 0; i < info->countSubactionPaths; ++i) {
    const std::string* p = set->instance->Text_Of(info->subactionPaths[i]);
    int hand = -1;
    for (int h = 0; h < 2; ++h)
      if (p != nullptr && *p == Hand_Paths[h]) hand = h;
    // An unknown path and a path that is not a hand are refused alike, so the hands list only ever
    // receives 0 or 1.
    if (hand < 0) return Refuse("xrCreateAction", XR_ERROR_PATH_UNSUPPORTED, name + ": subaction paths are hands");
    a->hands.push_back(hand);
  }
  // The action is entered in the set only after all its subaction paths have passed, so a refused
  // call leaves no trace. Ownership leaves the unique_ptr with the release below.
  set->actions.push_back(a.get());
  xrsim::Add(a.get());
  *out = a.release();
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Destroy_Action(XrAction action) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(action)) return XR_ERROR_HANDLE_INVALID;
  auto& list = action->set->actions;
  // The entry goes first, because Drop_Action deletes the object and a later walk over the set
  // would meet a dangling pointer.
  list.erase(std::remove(list.begin(), list.end(), action), list.end());
  Drop_Action(action);
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Suggest_Bindings(XrInstance instance, const XrInteractionProfileSuggestedBinding* info) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(instance)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr || info->countSuggestedBindings == 0 || info->suggestedBindings == nullptr)
    return XR_ERROR_VALIDATION_FAILURE;
  const std::string* profile = instance->Text_Of(info->interactionProfile);
  if (profile == nullptr) return XR_ERROR_PATH_INVALID;
  const bool touch = *profile == Touch_Profile;
  if (!touch && !In(Other_Profiles, *profile))
    return Refuse("xrSuggestInteractionProfileBindings", XR_ERROR_PATH_UNSUPPORTED, *profile);
  // Bindings are gathered here and not in the instance, so a call refused halfway leaves the
  // previous suggestion in force.
  std::map<XrAction_T*, std::vector<std::string>> taken;
  for (uint32_t i = 0; i < info->countSuggestedBindings; ++i) {
    const XrActionSuggestedBinding& b = info->suggestedBindings[i];
    if (!xrsim::Live(b.action)) return XR_ERROR_HANDLE_INVALID;
    if (b.action->set->attached)
      return Refuse("xrSuggestInteractionProfileBindings", XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, b.action->name);
    const std::string* path = instance->Text_Of(b.binding);
    if (path == nullptr) return XR_ERROR_PATH_INVALID;
    // For other profiles the action handles and paths are still checked, but the components are
    // not, and nothing is stored.
    if (!touch) continue;
    std::string c;
    const int h = Split(*path, &c);
    // The shared list is tried first, then the one for this hand: "/input/a/click" is known for
    // hand 1 and unknown for hand 0. A path without a hand is never known.
    const bool known = h >= 0 && (In(Both_Hands, c) || (h == 0 ? In(Left_Only, c) : In(Right_Only, c)));
    if (!known || !Fits(b.action->type, c))
      return Refuse("xrSuggestInteractionProfileBindings", XR_ERROR_PATH_UNSUPPORTED,
                    *path + (known ? " does not fit action " + b.action->name : " is no Touch component"));
    taken[b.action].push_back(*path);
  }
  if (touch) {
    // A new suggestion for a profile replaces the one before.
    instance->touch = taken;
    // Attach_Sets reads this flag to decide whether to announce a profile, and Current_Profile to
    // decide whether to report one.
    instance->touch_suggested = true;
  }
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Attach_Sets(XrSession session, const XrSessionActionSetsAttachInfo* info) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(session)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr || info->actionSets == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  // A session takes its action sets in a single call; a second attach is refused even if it names
  // different sets.
  if (session->attached) return Refuse("xrAttachSessionActionSets", XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, "twice");
  // All handles are tested before a set is marked, so one dead handle does not leave the others
  // attached.
  for (uint32_t i = 0; i < info->countActionSets; ++i)
    if (!xrsim::Live(info->actionSets[i])) return XR_ERROR_HANDLE_INVALID;
  for (uint32_t i = 0; i < info->countActionSets; ++i) info->actionSets[i]->attached = true;
  session->attached = true;
  if (session->instance->touch_suggested) {
    // The event is written in place over a zeroed buffer, which leaves its next pointer null. It
    // waits in the instance's queue, where the application learns that a profile can now be asked
    // for.
    XrEventDataBuffer buffer{};
    auto* e = reinterpret_cast<XrEventDataInteractionProfileChanged*>(&buffer);
    e->type = XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED;
    e->session = session;
    session->instance->events.push_back(buffer);
  }
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Current_Profile(XrSession session, XrPath top, XrInteractionProfileState* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(session)) return XR_ERROR_HANDLE_INVALID;
  if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  if (!session->attached) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
  const std::string* p = session->instance->Text_Of(top);
  if (p == nullptr || (*p != Hand_Paths[0] && *p != Hand_Paths[1]))
    return Refuse("xrGetCurrentInteractionProfile", XR_ERROR_PATH_UNSUPPORTED, p != nullptr ? *p : "?");
  // A profile for a hand whose controller is there.
  const unsigned bit = *p == Hand_Paths[0] ? 1u : 2u;
  // This looks at the live scene, not the one taken at the last sync, so a controller that goes
  // away in the scene loses its profile without a call to xrSyncActions.
  const bool there = session->instance->touch_suggested && (session->scene.input.controller_type & bit) != 0;
  out->interactionProfile = there ? session->instance->Path_Of(Touch_Profile) : XR_NULL_PATH;
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Sync_Actions(XrSession session, const XrActionsSyncInfo* info) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(session)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  for (uint32_t i = 0; i < info->countActiveActionSets; ++i) {
    const XrActionSet set = info->activeActionSets[i].actionSet;
    if (!xrsim::Live(set)) return XR_ERROR_HANDLE_INVALID;
    if (!set->attached) return Refuse("xrSyncActions", XR_ERROR_ACTIONSET_NOT_ATTACHED, set->name);
  }
  // XR_SESSION_NOT_FOCUSED is a success code in OpenXR, so callers testing only for failure go on.
  // The stored scenes stay as they are, and the cleared flag makes Read report inactive.
  if (session->state != XR_SESSION_STATE_FOCUSED) {
    session->synced_focused = false;
    return XR_SESSION_NOT_FOCUSED;
  }
  // The last scene must be saved before it is overwritten, since the state queries compare the two
  // to find changes. Between syncs both stay fixed, so repeated queries see the same input.
  session->before = session->synced;
  session->synced = session->scene;
  session->synced_focused = true;
  return XR_SUCCESS;
}

XrResult XRAPI_CALL State_Boolean(XrSession session, const XrActionStateGetInfo* info, XrActionStateBoolean* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  int hand = -1;
  // XR_SUCCESS is zero, so the branch is taken for any other result and passes it on unchanged.
  if (const XrResult r = Check_Get(session, info, XR_ACTION_TYPE_BOOLEAN_INPUT, &hand, "xrGetActionStateBoolean"))
    return r;
  if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  // Both readings use the present bindings and focus flag; only the scene differs.
  const Reading now = Read(session, info->action, hand, session->synced);
  const Reading was = Read(session, info->action, hand, session->before);
  out->isActive = now.active;
  // An analog component bound to a boolean action counts as pressed strictly above one half: 0.5
  // is false, 0.6 is true.
  out->currentState = now.value > 0.5f;
  // The thresholded states are compared, not the raw values: a trigger going from 0.6 to 0.9 is no
  // change here, while from 0.2 to 0.7 it is.
  out->changedSinceLastSync = now.active && out->currentState != (was.value > 0.5f);
  out->lastChangeTime = out->changedSinceLastSync ? xrsim::Now() : 0;
  return XR_SUCCESS;
}

XrResult XRAPI_CALL State_Float(XrSession session, const XrActionStateGetInfo* info, XrActionStateFloat* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  int hand = -1;
  if (const XrResult r = Check_Get(session, info, XR_ACTION_TYPE_FLOAT_INPUT, &hand, "xrGetActionStateFloat"))
    return r;
  if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  const Reading now = Read(session, info->action, hand, session->synced);
  const Reading was = Read(session, info->action, hand, session->before);
  out->isActive = now.active;
  out->currentState = now.value;
  // Floats are compared exactly, so the smallest movement between two syncs counts as a change.
  out->changedSinceLastSync = now.active && now.value != was.value;
  out->lastChangeTime = out->changedSinceLastSync ? xrsim::Now() : 0;
  return XR_SUCCESS;
}

XrResult XRAPI_CALL State_Vector(XrSession session, const XrActionStateGetInfo* info, XrActionStateVector2f* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  int hand = -1;
  if (const XrResult r = Check_Get(session, info, XR_ACTION_TYPE_VECTOR2F_INPUT, &hand, "xrGetActionStateVector2f"))
    return r;
  if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  const Reading now = Read(session, info->action, hand, session->synced);
  const Reading was = Read(session, info->action, hand, session->before);
  out->isActive = now.active;
  out->currentState = now.vector;
  // A move along either axis is enough to report a change.
  out->changedSinceLastSync = now.active && (now.vector.x != was.vector.x || now.vector.y != was.vector.y);
  out->lastChangeTime = out->changedSinceLastSync ? xrsim::Now() : 0;
  return XR_SUCCESS;
}

XrResult XRAPI_CALL State_Pose(XrSession session, const XrActionStateGetInfo* info, XrActionStatePose* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  int hand = -1;
  if (const XrResult r = Check_Get(session, info, XR_ACTION_TYPE_POSE_INPUT, &hand, "xrGetActionStatePose"))
    return r;
  if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  // Only activity is answered here. The pose itself is reached through a space made by
  // Create_Action_Space.
  out->isActive = Read(session, info->action, hand, session->synced).active;
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Create_Action_Space(XrSession session, const XrActionSpaceCreateInfo* info, XrSpace* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(session) || info == nullptr || !xrsim::Live(info->action)) return XR_ERROR_HANDLE_INVALID;
  if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  XrAction_T* a = info->action;
  if (a->type != XR_ACTION_TYPE_POSE_INPUT) return Refuse("xrCreateActionSpace", XR_ERROR_ACTION_TYPE_MISMATCH, a->name);
  // Without a subaction path the space follows the action's only hand, or the left one when it
  // declares none or both.
  int hand = a->hands.size() == 1 ? a->hands[0] : 0;
  if (info->subactionPath != XR_NULL_PATH) {
    const std::string* p = session->instance->Text_Of(info->subactionPath);
    // Reset so that the default chosen above cannot stand in for a path that matches no declared
    // hand.
    hand = -1;
    for (int h : a->hands)
      if (p != nullptr && *p == Hand_Paths[h]) hand = h;
    if (hand < 0) return Refuse("xrCreateActionSpace", XR_ERROR_PATH_UNSUPPORTED, a->name);
  }
  auto* s = new XrSpace_T;
  s->session = session;
  s->action = true;
  // The space remembers the action, the hand and the offset, not a computed pose, so nothing about
  // the scene is fixed at this point.
  s->pose_action = a;
  s->hand = hand;
  s->offset = info->poseInActionSpace;
  session->spaces.push_back(s);
  xrsim::Add(s);
  *out = s;
  return XR_SUCCESS;
}

// The hands a haptic call names: its subaction hand, or every hand of the action.
XrResult Haptic_Hands(XrSession session, const XrHapticActionInfo* info, std::vector<int>* hands, const char* command) {
  if (!xrsim::Live(session) || info == nullptr || !xrsim::Live(info->action)) return XR_ERROR_HANDLE_INVALID;
  const XrAction_T* a = info->action;
  if (a->type != XR_ACTION_TYPE_VIBRATION_OUTPUT) return Refuse(command, XR_ERROR_ACTION_TYPE_MISMATCH, a->name);
  if (!a->set->attached) return Refuse(command, XR_ERROR_ACTIONSET_NOT_ATTACHED, a->name);
  // With no subaction path the call reaches every declared hand, and both hands if the action
  // declares none.
  if (info->subactionPath == XR_NULL_PATH) {
    *hands = a->hands.empty() ? std::vector<int>{0, 1} : a->hands;
    return XR_SUCCESS;
  }
  const std::string* p = session->instance->Text_Of(info->subactionPath);
  // Both callers pass an empty list, so if it is still empty after the loop, the path named no
  // declared hand.
  for (int h : a->hands)
    if (p != nullptr && *p == Hand_Paths[h]) hands->push_back(h);
  return hands->empty() ? Refuse(command, XR_ERROR_PATH_UNSUPPORTED, a->name) : XR_SUCCESS;
}

XrResult XRAPI_CALL Apply_Haptic(XrSession session, const XrHapticActionInfo* info,
                                 const XrHapticBaseHeader* haptic) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  std::vector<int> hands;
  if (const XrResult r = Haptic_Hands(session, info, &hands, "xrApplyHapticFeedback")) return r;
  // The type is tested before the cast below, because the base header alone does not say that
  // amplitude and duration follow.
  if (haptic == nullptr || haptic->type != XR_TYPE_HAPTIC_VIBRATION) return XR_ERROR_VALIDATION_FAILURE;
  const auto* v = reinterpret_cast<const XrHapticVibration*>(haptic);
  // Written as a negated range so that NaN is refused too: each comparison with it is false, which
  // a test for below 0 or above 1 would let through.
  if (!(v->amplitude >= 0.0f && v->amplitude <= 1.0f))
    return Refuse("xrApplyHapticFeedback", XR_ERROR_VALIDATION_FAILURE, "amplitude outside 0 to 1");
  // The log line is the whole effect, one per hand: an amplitude of 0.5 for 20 ms on the left
  // gives "haptic left 0.500000 20000000", the duration being in nanoseconds.
  for (int h : hands)
    xrsim::Log(std::string("haptic ") + (h == 0 ? "left" : "right") + " " + std::to_string(v->amplitude) + " " +
               std::to_string(v->duration));
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Stop_Haptic(XrSession session, const XrHapticActionInfo* info) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  std::vector<int> hands;
  if (const XrResult r = Haptic_Hands(session, info, &hands, "xrStopHapticFeedback")) return r;
  // Stopping is logged in the same form with "stop" in place of the numbers, so both kinds of line
  // can be found by the same prefix.
  for (int h : hands) xrsim::Log(std::string("haptic ") + (h == 0 ? "left" : "right") + " stop");
  return XR_SUCCESS;
}

XrResult XRAPI_CALL Bound_Sources(XrSession session, const XrBoundSourcesForActionEnumerateInfo* info,
                                  uint32_t capacity, uint32_t* count, XrPath* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(session) || info == nullptr || !xrsim::Live(info->action)) return XR_ERROR_HANDLE_INVALID;
  if (!session->attached) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
  std::vector<XrPath> sources;
  // An action without Touch bindings is no error here; it leaves the list of sources empty.
  auto it = session->instance->touch.find(info->action);
  if (it != session->instance->touch.end())
    for (const std::string& p : it->second) sources.push_back(session->instance->Path_Of(p));
  return xrsim::Fill(capacity, count, sources, out);
}

XrResult XRAPI_CALL Localized_Name(XrSession session, const XrInputSourceLocalizedNameGetInfo* info,
                                   uint32_t capacity, uint32_t* count, char* out) {
  std::lock_guard<std::mutex> hold(xrsim::Lock());
  if (!xrsim::Live(session)) return XR_ERROR_HANDLE_INVALID;
  if (info == nullptr || info->whichComponents == 0) return XR_ERROR_VALIDATION_FAILURE;
  const std::string* p = session->instance->Text_Of(info->sourcePath);
  if (p == nullptr) return XR_ERROR_PATH_INVALID;
  std::string c;
  // For a path without a hand this is -1 and the component stays empty, so neither adds text to
  // the name below.
  const int h = Split(*p, &c);
  std::string name;
  // The parts are joined in a fixed order whatever the flags: all three for the left trigger value
  // give "Left Hand Touch Controller /input/trigger/value".
  if (info->whichComponents & XR_INPUT_SOURCE_LOCALIZED_NAME_USER_PATH_BIT)
    name += h == 0 ? "Left Hand " : h == 1 ? "Right Hand " : "";
  if (info->whichComponents & XR_INPUT_SOURCE_LOCALIZED_NAME_INTERACTION_PROFILE_BIT) name += "Touch Controller ";
  if (info->whichComponents & XR_INPUT_SOURCE_LOCALIZED_NAME_COMPONENT_BIT) name += c;
  return xrsim::Fill_Text(capacity, count, name, out);
}

}  // namespace

namespace xrsim {

// The handlers above have internal linkage, so this table is how the rest of the runtime reaches
// them. A new command needs its line here under its exact OpenXR name.
void Input_Commands(Command_Table* t) {
  (*t)["xrCreateActionSet"] = Entry(&Create_Action_Set);
  (*t)["xrDestroyActionSet"] = Entry(&Destroy_Action_Set);
  (*t)["xrCreateAction"] = Entry(&Create_Action);
  (*t)["xrDestroyAction"] = Entry(&Destroy_Action);
  (*t)["xrSuggestInteractionProfileBindings"] = Entry(&Suggest_Bindings);
  (*t)["xrAttachSessionActionSets"] = Entry(&Attach_Sets);
  (*t)["xrGetCurrentInteractionProfile"] = Entry(&Current_Profile);
  (*t)["xrSyncActions"] = Entry(&Sync_Actions);
  (*t)["xrGetActionStateBoolean"] = Entry(&State_Boolean);
  (*t)["xrGetActionStateFloat"] = Entry(&State_Float);
  (*t)["xrGetActionStateVector2f"] = Entry(&State_Vector);
  (*t)["xrGetActionStatePose"] = Entry(&State_Pose);
  (*t)["xrCreateActionSpace"] = Entry(&Create_Action_Space);
  (*t)["xrApplyHapticFeedback"] = Entry(&Apply_Haptic);
  (*t)["xrStopHapticFeedback"] = Entry(&Stop_Haptic);
  (*t)["xrEnumerateBoundSourcesForAction"] = Entry(&Bound_Sources);
  (*t)["xrGetInputSourceLocalizedName"] = Entry(&Localized_Name);
}

}  // namespace xrsim
