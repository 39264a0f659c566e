// The Touch controllers of a headset mode: once per frame, before the eyes
// are drawn, the eight controls of each hand become actions through the
// right and left binding arrays (`$VR_HAND_RIGHT`, `$VR_HAND_LEFT`), and the
// actions are carried out: brush strokes for the edit worker, brush size,
// mode, shape and the smart flag, the grab that moves the volume, its
// scale, frame steps through the group, the work volume's sampling, undo
// and redo, and the menu. The hand poses and pressed parts and the three
// menu variables the pages read (`$VR_MENU_CLICK`, `$VR_MENU_ON`,
// `$VR_MENU_SCROLL`) are written here too, and so is the brush's place in
// the room (`vr_scene::Tool_Matrix`) at the hand's new pose, before the
// eyes draw it there.
//
// A stroke goes to the edit worker as marks (vr_stroke_queue.h): its start
// at the first place read with the trigger held and the brush free to
// brush, the place of every later frame read held, a gap where the brush
// went out of sight (the hand untracked, editing off, the ray on a panel,
// a menu the mode names) and the end at the release, whose own place, read
// with the trigger up, is not the stroke's.
//
// Threads: the drawing (GUI) thread only. The brush's place and the hand
// and grab matrices are written while "Critical_Region_VR" is held; the
// marks go to the stroke queue with no lock of the mode held (a full queue
// makes the frame wait for the edit worker); the request bits and the
// pending stage bits are atomic ORs.
#pragma once

#include <cstdint>

#include "platform/headset/headset.h"
#include "plugins/modes/common/mode_frame.h"
#include "support/utilcore/matrix4x4.h"
#include "vr/modes/common/vr_keys.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_vars.h"

class Vorlan_Window;

namespace vr_touch {

// What the handler works on of the mode that calls it.
struct Host {
  Headset_Session* session = nullptr;
  mode_frame::Workers* request = nullptr;            // VR_Request_Flags
  std::uint32_t* pending = nullptr;                  // VR_Pending_Dispatch, changed by atomic OR
  int (*ctrl_update)(std::uint64_t bits) = nullptr;  // the mode's own change handler
  // The `$VR_MENU_FLAG` bits that hold the mode's edit worker back: while
  // one is set the brush brushes nothing (as with a panel under the ray).
  std::uint16_t menu_holds = vr_vars::Menu_Busy;
};

// The handler's state between frames.
struct State {
  float value[vr_keys::Action_Nb] = {};  // each action's value this frame
  std::uint8_t held[vr_keys::Action_Nb] = {};
  std::uint8_t press[vr_keys::Action_Nb] = {};    // edges of this frame
  std::uint8_t release[vr_keys::Action_Nb] = {};
  std::uint8_t paint_state = 0;  // the trigger holds a stroke: 0 no, 1 paint, 2 restore
  std::uint8_t stroke_begun = 0;  // that stroke's start is queued, its end not yet
  std::uint8_t stroke_gap = 0;    // its segment ended where the brush went out of sight
  std::uint8_t grab_state = 0;   // 0 none, 1 with the left pose, 2 with the right one
  std::uint8_t menu_latch = 0;   // the menu click waits for the trigger's release
  Matrix_4x4 grab_ref;
  // Frame-step repeat, next then previous: the threshold and the time of
  // the last press, in milliseconds of the step clock.
  double threshold[2] = {2000.0, 2000.0};
  double start[2] = {0.0, 0.0};
};

// [gui thread] The state, and back to the start (no stroke, no grab, no
// control held, no stroke mark queued, no action kept waiting for the
// strokes, vr_after_strokes.h). Each session starts there: a
// stroke or grab the last session's close cut short (its edit worker went
// with it) does not reach into the new one, where a trigger still held
// begins a stroke of its own.
const State& Touch_State();
void Touch_Reset();
// [gui thread] The session closes: a stroke the trigger still holds ends at
// its last place (its end is queued, so what waits for the strokes, a
// page's step or the edit worker's last brushes, sees it end).
void Touch_End_Stroke();

// [gui thread] The clock of the frame-step repeat: milliseconds of a
// steady clock. NULL puts std::chrono::steady_clock back.
using Clock_Fct = double (*)();
void Touch_Clock(Clock_Fct clock);

// [gui thread] 1 when every variable the handler uses is registered; each
// one missing is reported once.
int VR_Touch_Bind();
// [gui thread] A digital control bound to `action` (nothing for 0).
void VR_Touch_Button(int action, bool pressed);
// [gui thread] An analog control bound to `action` (nothing for 0): a press
// past 0.8 and a release below 0.2, both 0.1 for Paint in the grey edit
// modes (`grey`).
void VR_Touch_Analog(int action, float value, bool grey);
// [gui thread] The menu variables from the dominant hand's index trigger
// and stick.
void VR_Touch_Menu(float trigger, float stick_x);

// [any thread] A tracked controller's pose as the room matrix the ray and
// the pages use (controller frame to room): its turn, then its position,
// the room lowered by the eye height of the last re-centre (z less
// `eye_height` - 1).
Matrix_4x4 VR_Hand_Matrix(const Headset_Pose& pose, float eye_height);

// [gui thread] The controllers' poses in the room from a tracking state:
// for each tracked hand its matrix (where it points from), z axis and
// position, and its grip matrix (where it is held: the hand model's place),
// written under the VR region. A hand that `connected` (the input state's
// controller bits) leaves out, or that is not tracked, keeps its last poses
// and is not shown (`vr_scene::Hand_Shown`).
void VR_Hand_Poses(unsigned connected, const Headset_Tracking& tracking);

// [gui thread] One frame of the controllers at the frame's display time.
// 0 when the input cannot be read or the variables are missing, else 1
// (also while no controller is connected). The hands' poses, pressed parts
// and shown flags (vr_scene) follow the controllers even without the
// variables; a hand not connected or not tracked is not shown.
int VR_Touch(const Host& host, Vorlan_Window* window, double display_time);

}  // namespace vr_touch
