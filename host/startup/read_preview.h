// The picture of a series while it is read: between two files of a read run
// the 2D views are brought up to date and drawn, after the run's first file
// and then at most every Read_Preview_Period_Ms of read time, so a long read
// shows its first slices without feeding the pipeline once per file.
//
// The picture is an extra look, not a step of the run: it takes nothing
// from the update and redraw words, nor from what the holds on broadcasting
// keep, and clears no update word, so the passes after the run see every
// word of it as if nothing had been drawn. Only the 2D database's own steps
// (its frames take their new images) and the windows' layout run early; the
// modules' data passes, the 3D draw and the pipeline they feed wait for the
// end of the run: run after the first file they left the 3D view with that
// slice's state, and each picture cost a load of the volume so far.
#pragma once

#include <cstdint>

#include "host/startup/main_loop.h"

// Read time between two pictures after the first.
constexpr std::int64_t Read_Preview_Period_Ms = 200;

// [gui thread] Whether the picture is due after `done` files of a run at
// the time `now_ms` (any steady clock); *last_ms holds the time of the last
// picture of the run and is set when one is due. The first file always
// asks for one.
[[nodiscard]] bool Read_Preview_Due(int done, std::int64_t now_ms, std::int64_t* last_ms);

// [gui thread] The 2D database's passes A and B on the frame bits, pass A
// of the windows' layout and refresh bits (no clearing), and the 2D draw
// pass, for what the words `flag_update` and `flag_redraw` and the held
// broadcasts ask; every word is left as it was. NULL words count as 0.
// Answers whether the 2D draw pass ran.
bool Read_Preview_Draw(const std::uint64_t* flag_update, const std::uint64_t* flag_redraw,
                       const Host_Draw_Hooks& draw, const Host_Update_Hooks& update);
