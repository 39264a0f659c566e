// The VR settings that both copies of the VR page show (the headset page
// and the desktop configuration window's "VR" tab): which variable each
// button group and slider stands for, what a press or a new slider value
// writes, and what else it sets going. Neither copy keeps a setting of its
// own; both read the variables here whenever they refresh.
//
// The threshold is shown in the display units of the images: the rescale of
// the GPU group's first frame (plugins/modes/common/mode_group.h, a zero
// slope read as 1); its range, the work volume's grey range, is stored in
// grey units and shown converted too, so a value from the slider is never
// held against limits in other units.
//
// Threads: the caller's (the frame loop's or the dialog's); variables are
// written with single stores, the request word through the mode's links.
#pragma once

#include <cstdint>

namespace vr_settings {

// The button groups in the order of the desktop rows (the headset page has
// every group but the brush mode).
enum Group : int { Hud, Backface, Room, Hand_Model, Brush_Mode, Brush_Shape, Handedness, Grouping, Group_Nb };
enum Slider : int { Speed, Haptic, Threshold, Filter, Slider_Nb };

struct Group_Info {
  const char* caption;
  int count;
  const char* const* names;
};
struct Slider_Info {
  const char* caption;
  float min, max;  // the threshold's come from the work volume (Threshold_Range)
  const char* format;
  bool log10;      // a decimal-logarithmic scale
};

// [any thread]
const Group_Info& Info(Group g);
const Slider_Info& Info(Slider s);

// [caller's thread] The button the variable says is pressed; -1 when its
// value matches no button (or the variable is not registered).
int Pressed(Group g);
// [caller's thread] A press on button `i` of the group: its variable and
// what follows (the runtime's HUD, the handedness command, the work volume
// rebuilt for a new grouping). Buttons outside the group are ignored.
void Press(Group g, int i);

// [caller's thread] A slider's value as shown (the threshold in display
// units); 0 when its variable is not registered.
float Value(Slider s);
// [caller's thread] A shown value from a slider, written back (the
// threshold in grey units) with what follows.
void Set(Slider s, float shown);
// [caller's thread] The threshold slider's range in display units, lower
// end first.
void Threshold_Range(float* lo, float* hi);

// [caller's thread] `$VR_HUD` from the runtime's "PerfHudMode" (0 when the
// runtime has no such entry or no session is open).
void Hud_From_Runtime();
// [caller's thread] The low nibble of `$VR_EDIT`: which brush widgets are
// active (0, 1 or 2).
int Edit_Level();

// Which brush widgets an edit level leaves active: 0 none, 1 the first
// brush mode and the first shape, 2 all of them; the edit speed only at 2.
// Other levels change nothing (Applies false).
struct Brush_Activity {
  bool applies = false;
  int modes = 0, shapes = 0;  // how many of the first buttons are active
  bool speed = false;
};
Brush_Activity Activity(int level);

}  // namespace vr_settings
