// What the headset modes' edit workers do alike: the start of a worker
// (its priority, with the warning when the system refuses it, and its
// start trace) and the brush taken from the room into volume coordinates
// through the grab, the placement and the first window's view.
#pragma once

class Matrix_4x4;
struct Window_Record;

namespace vr_scene {

// [worker] Sets the calling thread's priority and traces "<name>: Starting
// (priority=%d)" at level 11; a refusal is traced with `unit` and `line`
// and warned about ("WARINIG: Unable to set priority" and the system's text).
void Worker_Start(const char* name, int priority, const char* unit, int line);

// [any thread] The brush in volume coordinates: the room's brush taken
// back through the grab and the placement, then through the window's view
// as the frame draws the scene (rotation, 1 / extent, the centre at the
// origin).
Matrix_4x4 Brush_In_Volume(const Matrix_4x4& tool, const Matrix_4x4& grab, const Matrix_4x4& place,
                           const Window_Record& view);

}  // namespace vr_scene
