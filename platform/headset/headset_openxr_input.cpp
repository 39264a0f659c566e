// The Touch controllers on OpenXR: one action set bound to the Touch
// profile (the A, B, X, Y, stick and menu buttons, both triggers, both
// sticks, the aim and grip poses and the vibration), read once a frame; a
// hand is connected while its grip pose is active. Tracking locates the
// view, aim and grip spaces and the eyes' views in LOCAL, the space the
// frames are shown in. The modes' hand is the aim pose, the one OpenXR
// gives for pointing: the grip's axes follow the handle, which a Touch
// controller holds at a slant to where it points.
#include <cmath>
#include <cstring>

#include "platform/headset/headset_openxr_internal.h"

namespace headset::openxr {

namespace {

constexpr char Touch[] = "/interaction_profiles/oculus/touch_controller";
constexpr XrDuration Haptic_Length = 100000000;  // 0.1 s, renewed every frame

// A failure is not reported here but answered with XR_NULL_PATH, so the caller sees it only when a
// later call is given that path.
XrPath Path(XrInstance instance, const char* text) {
  XrPath p = XR_NULL_PATH;
  return XR_SUCCEEDED(xrStringToPath(instance, text, &p)) ? p : XR_NULL_PATH;
}

// Reads the VALID bits and not the TRACKED ones, so a pose the runtime merely infers, say while a
// controller is briefly out of sight, still counts as tracked for the modes.
unsigned Flags_Of(XrSpaceLocationFlags f) {
  unsigned s = 0;
  if (f & XR_SPACE_LOCATION_ORIENTATION_VALID_BIT) s |= HEADSET_TRACKED_ORIENTATION;
  if (f & XR_SPACE_LOCATION_POSITION_VALID_BIT) s |= HEADSET_TRACKED_POSITION;
  return s;
}

Headset_Pose Pose_Of(const XrPosef& p) {
  return {{p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w},
          {p.position.x, p.position.y, p.position.z}};
}

}  // namespace

// The order is fixed by OpenXR: actions are created in the set, bindings are suggested, then the
// set is attached. Attaching freezes the set and its bindings and can be done once per session, so
// a new action needs its row in both tables here before that call.
int Xr_Session::Make_Actions() {
  XrInstance instance = runtime_.instance;
  XrActionSetCreateInfo set{XR_TYPE_ACTION_SET_CREATE_INFO};
  std::snprintf(set.actionSetName, sizeof set.actionSetName, "vorlan");
  std::snprintf(set.localizedActionSetName, sizeof set.localizedActionSetName, "Vorlan");
  XrResult r = xrCreateActionSet(instance, &set, &set_);
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_CONTROLLERS, "the controllers' action set could not be made", r);
  // Filled before the actions are made, since those that differ by hand point at this array. Index
  // 0 is left and 1 is right, and the per-hand arrays in the methods below follow the same order.
  hand_path_[0] = Path(instance, "/user/hand/left");
  hand_path_[1] = Path(instance, "/user/hand/right");

  struct Made {
    // A pointer to the session's member, because the handle does not exist until the loop below
    // creates it.
    XrAction* action;
    const char* name;
    XrActionType type;
    bool hands;  // one state per hand
  };
  const Made made[] = {
      {&a_, "a", XR_ACTION_TYPE_BOOLEAN_INPUT, false},
      {&b_, "b", XR_ACTION_TYPE_BOOLEAN_INPUT, false},
      {&x_, "x", XR_ACTION_TYPE_BOOLEAN_INPUT, false},
      {&y_, "y", XR_ACTION_TYPE_BOOLEAN_INPUT, false},
      {&menu_, "menu", XR_ACTION_TYPE_BOOLEAN_INPUT, false},
      {&stick_click_, "stick_click", XR_ACTION_TYPE_BOOLEAN_INPUT, true},
      {&trigger_, "index_trigger", XR_ACTION_TYPE_FLOAT_INPUT, true},
      {&squeeze_, "hand_trigger", XR_ACTION_TYPE_FLOAT_INPUT, true},
      {&stick_, "thumbstick", XR_ACTION_TYPE_VECTOR2F_INPUT, true},
      {&aim_pose_, "aim", XR_ACTION_TYPE_POSE_INPUT, true},
      {&grip_pose_, "grip", XR_ACTION_TYPE_POSE_INPUT, true},
      {&haptic_, "vibration", XR_ACTION_TYPE_VIBRATION_OUTPUT, true},
  };
  for (const Made& m : made) {
    XrActionCreateInfo info{XR_TYPE_ACTION_CREATE_INFO};
    std::snprintf(info.actionName, sizeof info.actionName, "%s", m.name);
    std::snprintf(info.localizedActionName, sizeof info.localizedActionName, "%s", m.name);
    info.actionType = m.type;
    // An action made without subaction paths must be queried with XR_NULL_PATH, and one made with
    // them can be asked for each hand. Input_State relies on this split, so changing the flag in
    // the table means changing the query too.
    info.countSubactionPaths = m.hands ? 2 : 0;
    info.subactionPaths = m.hands ? hand_path_ : nullptr;
    r = xrCreateAction(set_, &info, m.action);
    if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_CONTROLLERS, "a controller action could not be made", r);
  }

  // This table copies the handles, so it must stay after the loop that creates them; built earlier
  // it would hold null handles. An action for both hands appears once per hand.
  const struct {
    XrAction action;
    const char* path;
  } bind[] = {
      {a_, "/user/hand/right/input/a/click"},
      {b_, "/user/hand/right/input/b/click"},
      {x_, "/user/hand/left/input/x/click"},
      {y_, "/user/hand/left/input/y/click"},
      {menu_, "/user/hand/left/input/menu/click"},
      {stick_click_, "/user/hand/left/input/thumbstick/click"},
      {stick_click_, "/user/hand/right/input/thumbstick/click"},
      {trigger_, "/user/hand/left/input/trigger/value"},
      {trigger_, "/user/hand/right/input/trigger/value"},
      {squeeze_, "/user/hand/left/input/squeeze/value"},
      {squeeze_, "/user/hand/right/input/squeeze/value"},
      {stick_, "/user/hand/left/input/thumbstick"},
      {stick_, "/user/hand/right/input/thumbstick"},
      {aim_pose_, "/user/hand/left/input/aim/pose"},
      {aim_pose_, "/user/hand/right/input/aim/pose"},
      {grip_pose_, "/user/hand/left/input/grip/pose"},
      {grip_pose_, "/user/hand/right/input/grip/pose"},
      {haptic_, "/user/hand/left/output/haptic"},
      {haptic_, "/user/hand/right/output/haptic"},
  };
  std::vector<XrActionSuggestedBinding> suggested;
  for (const auto& b : bind) suggested.push_back({b.action, Path(instance, b.path)});
  XrInteractionProfileSuggestedBinding profile{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
  profile.interactionProfile = Path(instance, Touch);
  profile.countSuggestedBindings = static_cast<uint32_t>(suggested.size());
  profile.suggestedBindings = suggested.data();
  // The suggestion is taken or refused as a whole: a single path the profile does not know fails
  // the call, and with it all the controls.
  r = xrSuggestInteractionProfileBindings(instance, &profile);
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_CONTROLLERS, "the Touch bindings were refused", r);

  XrSessionActionSetsAttachInfo attach{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO};
  attach.countActionSets = 1;
  attach.actionSets = &set_;
  r = xrAttachSessionActionSets(session_, &attach);
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_CONTROLLERS, "the controllers' actions could not be attached", r);
  for (int h = 0; h < 2; ++h) {
    XrActionSpaceCreateInfo space{XR_TYPE_ACTION_SPACE_CREATE_INFO};
    space.subactionPath = hand_path_[h];
    // The rest of the pose is zero, so w = 1 makes it the identity. An all-zero quaternion is no
    // rotation, and the runtime would reject the space.
    space.poseInActionSpace.orientation.w = 1.0f;
    space.action = aim_pose_;
    r = xrCreateActionSpace(session_, &space, &aim_[h]);
    // The grip space is tried only after the aim space worked, so that r still holds the first
    // error for the one check below.
    if (XR_SUCCEEDED(r)) {
      space.action = grip_pose_;
      r = xrCreateActionSpace(session_, &space, &grip_[h]);
    }
    if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_CONTROLLERS, "a controller's space could not be made", r);
  }
  return HEADSET_SUCCESS;
}

// Input_State and Tracking both call this, and whichever comes first in a frame does the sync, so
// both work from the same snapshot. synced_frame_ starts at -1 and frames_ at 0, so the very first
// call syncs. The frame is marked before the call, so a failed sync is not tried again until
// frames_ changes.
void Xr_Session::Sync_Once() {
  if (synced_frame_ == frames_) return;
  synced_frame_ = frames_;
  // XR_NULL_PATH as the subaction path makes the set active for both hands at once.
  XrActiveActionSet active{set_, XR_NULL_PATH};
  XrActionsSyncInfo sync{XR_TYPE_ACTIONS_SYNC_INFO};
  sync.countActiveActionSets = 1;
  sync.activeActionSets = &active;
  // Not focused (XR_SESSION_NOT_FOCUSED, or before the session runs):
  // every action reads inactive.
  focused_ = xrSyncActions(session_, &sync) == XR_SUCCESS;
}

// Events are handled first, so that a change of session state is known before the sync. The answer
// is then built from a cleared record, filled for both hands and finally cut down to the hands
// asked for.
int Xr_Session::Input_State(unsigned controller_type, Headset_Input* out) {
  Pump();
  Sync_Once();
  XrActionStateGetInfo get{XR_TYPE_ACTION_STATE_GET_INFO};
  // This lambda and the next share one query record, so each sets both the action and the hand; a
  // field left alone would carry over from the previous query. A failed or inactive query reads as
  // not pressed, or as 0 for a trigger.
  const auto pressed = [&](XrAction action, XrPath hand) {
    get.action = action;
    get.subactionPath = hand;
    XrActionStateBoolean s{XR_TYPE_ACTION_STATE_BOOLEAN};
    return XR_SUCCEEDED(xrGetActionStateBoolean(session_, &get, &s)) && s.isActive && s.currentState;
  };
  const auto value = [&](XrAction action, XrPath hand) {
    get.action = action;
    get.subactionPath = hand;
    XrActionStateFloat s{XR_TYPE_ACTION_STATE_FLOAT};
    return XR_SUCCEEDED(xrGetActionStateFloat(session_, &get, &s)) && s.isActive ? s.currentState : 0.0f;
  };
  *out = Headset_Input{};
  if (pressed(a_, XR_NULL_PATH)) out->buttons |= HEADSET_BUTTON_A;
  if (pressed(b_, XR_NULL_PATH)) out->buttons |= HEADSET_BUTTON_B;
  if (pressed(x_, XR_NULL_PATH)) out->buttons |= HEADSET_BUTTON_X;
  if (pressed(y_, XR_NULL_PATH)) out->buttons |= HEADSET_BUTTON_Y;
  if (pressed(menu_, XR_NULL_PATH)) out->buttons |= HEADSET_BUTTON_MENU;
  if (pressed(stick_click_, hand_path_[0])) out->buttons |= HEADSET_BUTTON_LEFT_STICK;
  if (pressed(stick_click_, hand_path_[1])) out->buttons |= HEADSET_BUTTON_RIGHT_STICK;
  for (int h = 0; h < 2; ++h) {
    out->index_trigger[h] = value(trigger_, hand_path_[h]);
    out->hand_trigger[h] = value(squeeze_, hand_path_[h]);
    get.action = stick_;
    get.subactionPath = hand_path_[h];
    XrActionStateVector2f stick{XR_TYPE_ACTION_STATE_VECTOR2F};
    // An inactive stick leaves the zeros of the cleared record, which read as centred.
    if (XR_SUCCEEDED(xrGetActionStateVector2f(session_, &get, &stick)) && stick.isActive)
      out->thumbstick[h] = {stick.currentState.x, stick.currentState.y};
    get.action = grip_pose_;
    XrActionStatePose pose{XR_TYPE_ACTION_STATE_POSE};
    if (XR_SUCCEEDED(xrGetActionStatePose(session_, &get, &pose)) && pose.isActive)
      out->controller_type |= h == 0 ? HEADSET_CONTROLLER_LEFT : HEADSET_CONTROLLER_RIGHT;
  }
  // Before the session has the focus (at its start, or while the runtime
  // shows its own menu) no action is active: a controller that is there
  // is then told by the profile the runtime uses for its hand.
  if (!focused_)
    for (int h = 0; h < 2; ++h) {
      XrInteractionProfileState profile{XR_TYPE_INTERACTION_PROFILE_STATE};
      // A null profile means the runtime has bound no controller for that hand, so the call's
      // success alone does not prove that one is there.
      if (XR_SUCCEEDED(xrGetCurrentInteractionProfile(session_, hand_path_[h], &profile)) &&
          profile.interactionProfile != XR_NULL_PATH)
        out->controller_type |= h == 0 ? HEADSET_CONTROLLER_LEFT : HEADSET_CONTROLLER_RIGHT;
    }
  // Only the hands asked for.
  for (int h = 0; h < 2; ++h) {
    // Asked for the right hand only, h = 0 fails this test and loses X, Y, the left stick click
    // and the menu button, which is bound on the left controller, along with its triggers and
    // stick; h = 1 is skipped and keeps its values.
    if (controller_type & (h == 0 ? HEADSET_CONTROLLER_LEFT : HEADSET_CONTROLLER_RIGHT)) continue;
    out->buttons &= h == 0 ? ~unsigned{HEADSET_BUTTON_X | HEADSET_BUTTON_Y | HEADSET_BUTTON_LEFT_STICK | HEADSET_BUTTON_MENU}
                           : ~unsigned{HEADSET_BUTTON_A | HEADSET_BUTTON_B | HEADSET_BUTTON_RIGHT_STICK};
    out->index_trigger[h] = out->hand_trigger[h] = 0.0f;
    out->thumbstick[h] = {0.0f, 0.0f};
  }
  out->controller_type &= controller_type;
  return HEADSET_SUCCESS;
}

// Locates the head, then each hand's aim and grip, then the eyes, all at one time t and in one
// space so that they fit together. Unlike Input_State it does not clear *out: a part without a
// valid flag keeps what the caller had there. A failed call returns at once, with the parts
// located so far already written.
int Xr_Session::Tracking(double abs_time, int, Headset_Tracking* out) {
  Sync_Once();
  // A double of seconds cannot hold every nanosecond, so a frame's time may come back slightly
  // off. Within a microsecond of frame_time_ the exact value is used; at 90 frames a second
  // neighbouring frames lie about 11 ms apart, so the wrong one cannot match.
  XrTime t = Time_Of(abs_time);
  // The frame's own predicted time, not its round trip through seconds.
  if (frame_time_ > 0 && std::fabs(abs_time - Seconds(frame_time_)) < 1e-6) t = frame_time_;
  // OpenXR accepts only positive times, so zero is caught here with a clearer code than the
  // runtime's own error.
  if (t <= 0) return Fail(HEADSET_ERROR_NOT_RUNNING, "no frame time to track at yet");
  XrSpaceLocation where{XR_TYPE_SPACE_LOCATION};
  XrResult r = xrLocateSpace(view_, local_, t, &where);
  if (XR_FAILED(r)) return Fail_Xr(HEADSET_ERROR_GENERAL, "the head could not be located", r);
  // Orientation and position are valid independently of each other: a headset that has lost its
  // position can still report how it is turned.
  if (where.locationFlags & XR_SPACE_LOCATION_ORIENTATION_VALID_BIT) out->head.orientation = Pose_Of(where.pose).orientation;
  if (where.locationFlags & XR_SPACE_LOCATION_POSITION_VALID_BIT) out->head.position = Pose_Of(where.pose).position;
  // A controller that is off or out of reach is no error: the call succeeds without valid flags,
  // the status becomes 0 and the pose stays as it was. Only a failing call ends Tracking.
  const auto locate = [&](XrSpace space, Headset_Pose* pose, unsigned* status) -> int {
    XrSpaceLocation at{XR_TYPE_SPACE_LOCATION};
    const XrResult located = xrLocateSpace(space, local_, t, &at);
    if (XR_FAILED(located)) return Fail_Xr(HEADSET_ERROR_GENERAL, "a controller could not be located", located);
    *status = Flags_Of(at.locationFlags);
    if (*status & HEADSET_TRACKED_ORIENTATION) pose->orientation = Pose_Of(at.pose).orientation;
    if (*status & HEADSET_TRACKED_POSITION) pose->position = Pose_Of(at.pose).position;
    return HEADSET_SUCCESS;
  };
  for (int h = 0; h < 2; ++h) {
    if (const int code = locate(aim_[h], &out->hand[h], &out->hand_status[h])) return code;
    if (const int code = locate(grip_[h], &out->grip[h], &out->grip_status[h])) return code;
  }
  XrView eyes[2];
  // Eyes that cannot be located do not fail the call. The caller must check eyes_located before
  // using eye and eye_fov, which are otherwise left untouched.
  out->eyes_located = Locate_Eyes(t, local_, eyes) ? 1 : 0;
  if (out->eyes_located != 0)
    for (int e = 0; e < 2; ++e) {
      out->eye[e] = Pose_Of(eyes[e].pose);
      // OpenXR gives the field of view as angles and the modes take tangents, so an edge at 45
      // degrees becomes 1.0 in size.
      out->eye_fov[e] = Fov_Of(eyes[e].fov);
    }
  return HEADSET_SUCCESS;
}

// Takes a hand index, 0 or 1, not a controller bit; it indexes hand_path_ unchecked. An amplitude
// of 0 or less stops the vibration instead of starting one of no strength.
int Xr_Session::Apply_Haptic(int hand, float frequency, float amplitude) {
  XrHapticActionInfo info{XR_TYPE_HAPTIC_ACTION_INFO};
  info.action = haptic_;
  info.subactionPath = hand_path_[hand];
  XrResult r;
  if (amplitude > 0.0f) {
    XrHapticVibration v{XR_TYPE_HAPTIC_VIBRATION};
    // Longer than a frame on purpose: at 90 frames a second 0.1 s spans about nine frames, so a
    // renewal that comes a little late leaves no gap.
    v.duration = Haptic_Length;
    // Zero or a negative frequency leaves the choice to the runtime.
    v.frequency = frequency > 0.0f ? frequency : XR_FREQUENCY_UNSPECIFIED;
    v.amplitude = amplitude;
    r = xrApplyHapticFeedback(session_, &info, reinterpret_cast<const XrHapticBaseHeader*>(&v));
  } else {
    r = xrStopHapticFeedback(session_, &info);
  }
  return XR_FAILED(r) ? Fail_Xr(HEADSET_ERROR_CONTROLLERS, "the controller's vibration failed", r) : HEADSET_SUCCESS;
}

// Only the exact value HEADSET_CONTROLLER_LEFT selects hand 0; any other value drives the right
// one.
int Xr_Session::Vibrate(unsigned controller_type, float frequency, float amplitude) {
  const int hand = controller_type == HEADSET_CONTROLLER_LEFT ? 0 : 1;
  // Kept so that the vibration can be applied again after its short duration. Both values are
  // stored before the call, so they stay set even when applying them fails.
  vibration_[hand] = amplitude;
  frequency_[hand] = frequency;
  return Apply_Haptic(hand, frequency, amplitude);
}

}  // namespace headset::openxr
