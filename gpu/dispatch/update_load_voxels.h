// The load stage's copy of one frame into the original data set.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class Vorlan_2D_Frame;

// [dispatching thread] Writes frame `f` into `out` (all of its `w` × `h`
// signed 16-bit values, rows of `w`; the caller need not clear it): at each
// pixel the frame's grey read at (x, y, its slice, its frame index),
// truncated toward zero and held to -32768 .. 32767, 0 where the read is not
// a number. Pixels the frame lacks are 0; its pixels past `w` or `h` are cut.
//
// The values are those of the read pixel by pixel, which is what the code
// falls back to; it takes them from the frame's grey cache when it holds one,
// and whole record rows where no level above the frame moves the point
// (frame_grey_fill.h), since a pixel read there costs a walk up the tree.
// `grey` is scratch the caller keeps across frames.
void Load_Frame_Voxels(Vorlan_2D_Frame* f, std::uint32_t w, std::uint32_t h, std::int16_t* out,
                       std::vector<float>* grey);

// [dispatching thread] Load_Frame_Voxels for every frame of `frames`, frame
// i at `out` + i × w × h, on the device's workers (the frames read only
// their records and caches, each into its own part of `out`; one after the
// other where a level reads its own way). `between`, when set, runs on the
// calling thread after each frame read one after the other, or once after
// frames read side by side (the progress bar's turn).
void Load_Frames_Voxels(const std::vector<Vorlan_2D_Frame*>& frames, std::uint32_t w, std::uint32_t h,
                        std::int16_t* out, const std::function<void()>& between);
