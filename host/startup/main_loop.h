// The main loop and the redraw pump: the program's heartbeat. A batch of
// update and redraw bits becomes one update pass and one draw.
#pragma once

#include <cstdint>

#include "host/startup/update_passes.h"
#include "platform/window/win_types.h"

// The 2D half of the redraw word includes the background bits 28 and 29, so
// a word holding only them is drawn (and cleared) instead of keeping the
// loop awake.

// The draw passes, provided by the drawing parts of the program: each draws
// what `redraw` asks of its half and answers the bits it has drawn. While a
// pass is not installed its half is counted as drawn.
struct Host_Draw_Hooks {
  std::uint64_t (*draw_2d)(std::uint64_t redraw) = nullptr;
  std::uint64_t (*draw_3d)(std::uint64_t redraw) = nullptr;
};
// [gui thread] The draw table of the running Host_Runtime (empty without one).
const Host_Draw_Hooks& Main_Draw_Hooks();

// [gui thread] Drains the update word (pass A for each batch, taking and
// clearing it under "Critical_Region" where the broadcasts write it), then
// runs the 2D and 3D draw passes for the redraw bits set: each pass's half is
// taken from the word before the pass and the bits it reports undrawn are
// given back, so a redraw asked for while it draws stays pending. Answers
// the OR of the update words drained. NULL words are treated as 0. Published
// as $FCT_REDRAW.
std::uint64_t Main_Redraw_Pump(std::uint64_t* flag_update, std::uint64_t* flag_redraw);
// The same with the tables `draw` and `update` in place of the runtime's (a
// test's).
std::uint64_t Main_Redraw_Pump(std::uint64_t* flag_update, std::uint64_t* flag_redraw, const Host_Draw_Hooks& draw,
                               const Host_Update_Hooks& update = Host_Update_Hooks{});

// [gui thread] Between two files of a read run (installed by Main_Loop for
// its life): serves the windows (Win_Serve_Busy: paints, moves, no input)
// and shows the picture of the series read so far (host/startup/
// read_preview.h). The update pass and the draw wait for the end of the
// run, as after any command: run early, they left the 3D view's state of
// the first slice.
void Main_Read_Serve(int done);

// [gui thread] Runs until WM_QUIT; answers its code. Paints the windows
// waiting for a paint before it takes anything queued. Takes the storage of
// $FLAG_UPDATE and $FLAG_REDRAW once, at its start.
int Main_Loop(Win_Handle main_window);
