// The projection mode's pieces beyond its workers, as its files share
// them. [gui thread]
#pragma once

#include <cstdint>

#include "core/model/change_words.h"

class Vorlan_2D_Frame;
class Vorlan_Window;

namespace project {

// The bit the mode's own Ctrl_Update calls carry; the low bits say what
// changed: 0x80 redraw the 3D windows, 0x40 the brush size, 0x10 the
// preview row, 0x08 marks changed outside the workers (rebuild).
inline constexpr std::uint64_t Own = UPDATE_MODULE_OWN.bits;
inline constexpr std::uint64_t Own_Redraw = 0x80;
inline constexpr std::uint64_t Own_Size = 0x40;
inline constexpr std::uint64_t Own_Preview = 0x10;
inline constexpr std::uint64_t Own_Rebuild = 0x08;


// project_module.cpp: the mode's private update function, and its open
// state (Ctrl_Query's answer).
int Ctrl_Update(std::uint64_t word);
std::uint32_t Open_State();

// project_panel.cpp: the panel's open state follows the mode's.
void Panel_Open(int open);
// The size valuator shows the brush size; the preview
// row takes the variables.
void Panel_Size();
void Panel_Preview();
// The widgets go while the widget kit is still loaded.
void Panel_Free();
// "Clear all Projections": the mark cleared in the whole volume as one
// undo command. 1.
int Clear_All();

// project_2d.cpp: the disc of the brush painted into the frame under the
// mouse in a 2D window (left button sets the mark, right clears it). 0
// when the event is not the mode's.
int Paint_2D(Vorlan_Window* window, int flags, int x, int y);
// The disc at (x, y) of `frame`, a GPU slice frame: the mark set (or
// cleared) in the host label copy and sent to the GPU volume; the frame
// follows at once. Answers the voxels changed. [gui thread]
int Disc_2D(Vorlan_2D_Frame* frame, int x, int y, bool set);
// The 2D stroke ends (a release, or a move without a button): when it
// painted, every slice frame reads its labels again, those of the other
// two directions' windows too. [gui thread]
void Stroke_End_2D();
// The brush size as the host's 2D cursor shows it (`$BRUSH_SIZE` at
// `$BRUSH_CUR`).
void Cursor_Size_Follow();
// Draw at bit 56 of a 3D window: the brush disc at the cursor point,
// facing the viewer, for a few redraws after each hit.
void Draw_Disc(std::uint64_t bit, Vorlan_Window* window, bool open);

}  // namespace project
