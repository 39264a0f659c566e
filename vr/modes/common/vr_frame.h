// The steps of a headset frame that both headset modes take alike, in the
// frame's order: the frame target with the eyes' face culling, the frame's
// display time and eye poses, each eye's view, the room placement and the
// volume scaled into the room, and the desktop mirror after the eyes. What
// lies between (the controllers, the pointer, the scene of each eye, the
// submission's timing) is each mode's own.
//
// Threads: the GUI thread, with the session window's context current.
#pragma once

#include "support/utilcore/matrix4x4.h"
#include "vr/modes/common/vr_session.h"

class Vorlan_Window;
class Window_Record;

namespace vr_frame {

// The frame target (vr_session::Target); with one, back faces culled with
// clockwise front faces, as the eyes are drawn. 0 when there is none.
unsigned Target(vr_session::Session& s, const vr_session::Texts& t, void (*release)(bool gl));

// The frame's predicted display time, with the eye poses and fields of view
// of the frame's layer (vr_scene::VR_Eye_Layer) for it (vr_session::Eyes).
double Poses(const vr_session::Session& s);

// Eye `e`'s viewport, its camera on the identity projection, and the
// model-view at the identity.
void Eye_View(int e);

// The model-view of the room placement (view, grab, place, then the window's
// view rotation), read back and given to `$CUDA_TRANSFORM`; it stays loaded.
Matrix_4x4 Room_Placement(const Window_Record* window);

// The volume scaled into the room on top of the loaded model-view (one over
// the window's view extent, less its view centre); the result, read back.
Matrix_4x4 Volume_In_Room(const Window_Record* window);

// After the eyes: the target taken off the frame buffer, the mirror of it
// when `mirror` (with the session's status), and the frame rate.
void Mirror(vr_session::Session& s, const vr_session::Texts& t, Vorlan_Window* window, unsigned texture,
            bool mirror);

}  // namespace vr_frame
