// The rows both headset modes' desktop panels carry: "Re-center" and
// "Config" side by side at the bottom, the preview switch with its colour
// above them, and the dominant hand as a radio row. A mode's panel adds its
// own rows above these and keeps its own click handling (what a press
// dispatches differs between the modes).
#pragma once

#include "plugins/modes/common/mode_panel.h"
#include "plugins/tools/common/tool_frame.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"

namespace vr_panel {

struct Shared_Rows {
  Buttons recenter, config;
  mode_frame::Preview_Row preview;
  Labels hand_label;
  Buttons hand[2];  // "Right", "Left"
};

// The two buttons at the panel's bottom and the preview row above them;
// answers the height they take from the title's bottom edge, spaces
// included.
int Layout_Bottom(tool_frame::Panel& p, Shared_Rows& w, const char* recenter, const char* config);

// A label over the left third and `n` radio buttons over the rest, at `y`.
void Radio_Row(tool_frame::Panel& p, Labels& label, Buttons* buttons, int n, const char* title,
               const char* const* names, int selected, const tool_frame::Row& row, int y);

// Lights button `which` of `n` and puts the others out, on screen too.
void Select_One(Buttons* buttons, int n, int which);

// The shared rows (the title too); a mode draws its own rows beside.
void Draw(tool_frame::Panel& p, Shared_Rows& w);

// Hover for the shared rows; a drag over the hue sets the preview colour.
// Answers the event the mode's own rows are to be given.
int Motion(Shared_Rows& w, int flags);

// The wheel over the preview colour turns it; false when the pointer is
// elsewhere.
bool Scroll(Shared_Rows& w, int clicks);

// The pointer left the panel: nothing stays highlighted.
void Leave(Shared_Rows& w);

}  // namespace vr_panel
