// The frames the mouse module looks for: the one under the pointer, the
// selected ones a pinch zooms, and the count of the whole tree. [gui thread]
#pragma once

#include "core/model/geometry_types.h"

class Vorlan_2D;
class Vorlan_2D_Frame;
class Vorlan_Window;

namespace pointer_frames {

// The frame behind a node, NULL for anything that is not one.
Vorlan_2D_Frame* As_Frame(Vorlan_2D* node);
// True when $FRAME_OVR is still a frame shown in the window under $MOUSE_INF.
bool Keep_Over(const Vorlan_Window* window);
// $FRAME_OVR = frame (may be NULL); $MOUSE_FRM gets $MOUSE_INF in its pixels.
void Over_Set(Vorlan_Window* window, Vorlan_2D* frame);
// The first frame holding `point` among those the filter lets through.
Vorlan_2D* Find(const Vorlan_Window* window, const Point_2D& point, unsigned filter);
inline Vorlan_2D* Find_Shown(const Vorlan_Window* window, const Point_2D& point) { return Find(window, point, 0x02); }
// Multiplies the zoom of the frames selected in the window, within 0.05 .. 40.
void Zoom_Selected(Vorlan_Window* window, float factor);
// The update of the frame under the pointer in $WINDOW_OVR.
void Adjust_Over();
// Recounts $FRAME_TOTAL and $FRAME_LIST; 0 without a current window.
int Count();

}  // namespace pointer_frames
