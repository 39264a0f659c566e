// What the headset asks of the undo ring or the volumes outside a stroke
// (undo and redo from the controller or the undo board, a frame step, a new
// sampling of the work volume) waits until every stroke queued before it
// is brushed and its undo record saved, and until no page's step runs (a
// page's step keeps an undo record of its own open). The edit worker may be
// strokes behind the frames on a loaded machine: an undo that did not wait
// would take back the stroke before the one just drawn, and its record
// would then hold both; a frame step would take the queued places into the
// next frame's volume. Nothing waits on the drawing thread: the actions are
// kept, in the order asked, and run by the first frame that finds the
// strokes settled.
//
// Threads: the drawing (GUI) thread only, but Strokes_Settled (any thread).
#pragma once

#include <functional>

namespace vr_scene {

// Nothing to wait for: no stroke queued or open (Stroke_Marks().Settled())
// and no page's step running.
bool Strokes_Settled();
// Runs `action` now when nothing waits and nothing is kept, else keeps it
// after those kept.
void After_Strokes(std::function<void()> action);
// Runs the actions kept, in order, while the strokes are settled (each
// frame, before its own actions; and the session's close, once its edit
// worker brushed what was left). Answers how many ran.
int After_Strokes_Run();
// Drops every action kept: a session starts afresh.
void After_Strokes_Clear();
// Actions kept.
int After_Strokes_Waiting();

}  // namespace vr_scene
