// Where a scripted session puts the simulated controllers so that the
// headset volume mode's ray meets what it should: a tab of the menu hung in
// the left hand, a tool of the measuring table's palette, the camera lying
// on the table. The arithmetic is the mode's own (the hand matrix and ray of
// the common headset code, the menu transform, the tab slots of the widget
// kit, the table's rules), so a scene aims where the mode picks.
//
// Only standard types here: the by-hand tests include this after Xlib.
#pragma once

#include <string>

namespace vr_table_aim {

// A controller pose as the simulator's script takes it: position in the
// tracking space (metres) and turn (quaternion x, y, z, w).
struct Pose {
  double x = 0, y = 0, z = 0, qx = 0, qy = 0, qz = 0, qw = 1;
};

// The script line that puts `side` ("left" or "right") at `pose`, tracked.
std::string Hand_Line(const char* side, const Pose& pose);

// The right hand half a metre in front of tab `index` (of `count`) of the
// menu hanging in the left hand at `left`, the open page `page_height` high,
// right-handed use, pointing straight ahead (-z).
Pose Tab_Press(const Pose& left, int page_height, int count, int index);

// The right hand `height` metres straight above palette tool `index` (0
// the distance) of a right-handed table, pointing down; `camera_on` as the
// palette was made.
Pose Palette_Aim(int index, bool camera_on, double height);
// The right hand `height` metres straight above the camera lying on a
// right-handed table, pointing down.
Pose Camera_Aim(double height);

// What the ray of the right hand at `pose` meets, as ray parameters (the
// mode's miss value 2^39 for nothing): the table, the camera lying on it,
// and the palette tool `index`'s middle (how far the ray passes from it, in
// metres, in *gap).
struct Ray_Meets {
  double table = 0, camera = 0, tool = 0, gap = 0;
};
Ray_Meets Meets(const Pose& pose, int index, bool camera_on);

}  // namespace vr_table_aim
