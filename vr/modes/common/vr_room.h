// The room around the user in the headset: a grey floor, walls and ceiling
// with a grid every half unit, four light openings in the ceiling with a
// bright plane behind them, and on the side walls one instruction panel per
// hand: a picture of the controller with the names of the actions bound to
// its buttons, each with a leader line to its button.
//
// The instruction pictures are "VR_Inst_Left.tga" and "VR_Inst_Right.tga"
// in `$DEFAULT_ICON_PATH`, W × H each; the panels' texture is W × 2H, the
// left picture on top. Labels are written with the canvas (text and
// lines) on a copy of the pictures.
//
// Threads: the drawing thread, with the mode's GL context current (inside
// the GPU lock of the eye). The geometry and the label table touch no GL.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/canvas/canvas_font.h"
#include "platform/os/os_handle.h"
#include "vr/modes/common/vr_picture.h"

struct Canvas;

namespace vr_room {

inline constexpr int Room_Vertices = 84, Fixture_Vertices = 96, Panel_Vertices = 16, Panel_Texcoords = 12;
inline constexpr int Grid_Side = 256;

struct Geometry {
  std::int16_t room[Room_Vertices][3];
  std::int16_t room_st[Room_Vertices][2];
  std::int16_t fixtures[Fixture_Vertices][3];
  float panels[Panel_Vertices][3];
  float panel_st[Panel_Texcoords][2];
};

// [any thread] The five buffers' contents (made once).
const Geometry& Room_Geometry();

// [any thread] The grid texture: Grid_Side² RGBA texels, row by row.
std::vector<std::uint8_t> Grid_Texels();

// Where a control's label goes on its hand's picture, in pixels from the
// picture's top-left corner: the text's anchor (its right end when
// `right_aligned`, else its left end) and the button the leader ends on.
struct Label_Place {
  int x, y;
  bool right_aligned;
  int end_x, end_y;
};
// Rows by control (A/X, B/Y, menu, stick press, stick left-right, stick
// up-down, index trigger, hand trigger).
extern const Label_Place Label_Left[8];
extern const Label_Place Label_Right[8];

// The pictures' names.
inline constexpr char Picture_Left[] = "VR_Inst_Left.tga";
inline constexpr char Picture_Right[] = "VR_Inst_Right.tga";

// What the module keeps, for tests.
struct State {
  std::uint8_t handedness = 0, edit = 0;  // last seen bytes
  unsigned inst_texture = 0, grid_texture = 0;
  unsigned buffers[5] = {};  // room, room st, fixtures, panels, panel st
  std::uint8_t reported = 0;  // report flags (Reported_*)
  unsigned compositions = 0;  // instruction textures made
  // The GL context the names belong to: a name of a context that is gone
  // can name another object in a new one.
  std::uint64_t context = 0;
};
enum : std::uint8_t {
  Reported_Left = 0x1,
  Reported_Right = 0x2,
  Reported_Right_Size = 0x4,
};
const State& Room_State();

// [drawing thread] The module as a new process has it (tests): GL names
// forgotten (not deleted), last seen bytes and report flags 0.
void Room_Reset();

}  // namespace vr_room

// [drawing thread] Draws the room for the current eye (model-view in the
// room's frame). Rebuilds the instruction panels when `$VR_HANDEDNESS` or
// `$VR_EDIT` changed since the last call, and clears the upper four bits of
// `$VR_EDIT` (the Keys page's "bindings changed" mark). 1.
int VR_Draw_Box(Win_Handle window);

// [drawing thread] Both pictures from `$DEFAULT_ICON_PATH`, the right one's
// pixels after the left one's, as W × 2H texture bytes. False when either is
// missing (each reported once for the process) or the right one is not
// W × H (refused, reported once): the texture has room for two pictures of
// the left one's size.
bool VR_Inst_Read(const char* left, const char* right, Vr_Picture* out);

// [drawing thread] The composed panels' pixels (W × 2H): the pictures with
// the bound actions' names and leaders of `$VR_HAND_LEFT` (top half) and
// `$VR_HAND_RIGHT` (bottom half). False when nothing was composed.
bool VR_Inst_Texture(Win_Handle window, Vr_Picture* out);

// [bracket's thread, its bracket open on `canvas`] One label on a canvas
// whose rows count down from the top (pixel coordinates): the action's
// name in black at (x, y), right-aligned or not, and its leader, 2 pixels
// wide, from 10 beyond the text's anchor and 22 down to (end_x, end_y). 0 when the action has no name (nothing
// drawn). Blue (0, 0, 255) is the leaders' colour on the panels.
int VR_Inst_Label(Canvas* canvas, const Canvas_Font* font, std::uint8_t action, int x, int y, bool right_aligned,
                  int end_x, int end_y);
