// The picture of a series while it is read: between two files of a read run,
// after the run's first file and then at most every Read_Preview_Period_Ms
// of read time, the newest file's first slice is shown in every shown window
// that is not a 3D view, mapped to grey and fitted to the window. (A mode
// asked by the script before the read is set by the pass after it, so the
// window's mode during the read is not the one it will have.) Windows that
// show the GPU volume's slices keep showing them (core/model/gpu_slices.h)
// and get no picture; nor does any window while the run has read no file:
// the passes after such a run draw nothing again.
//
// The picture is laid over what the display shows (Win_Show_Over): it is
// drawn from the records alone and changes nothing of the model, the
// windows' words, their layout or their canvas. The update passes and the
// draws run after the run as they would without it, and the window's draw
// covers the picture. (Asking a window still showing it to paint once the
// program is idle was tried: the extra draw of a window that becomes a 3D
// view kept the program from taking the keyboard focus.) The main loop takes
// the pictures back before its passes (Read_Preview_Withdraw). VORLAN_READ_PREVIEW=0 in the environment switches it
// off (to compare with a read without it).
#pragma once

#include <cstdint>
#include <vector>

struct Kest_Image;

// Read time between two pictures after the first.
constexpr std::int64_t Read_Preview_Period_Ms = 200;

// [gui thread] Whether the picture is due after `done` files of a run at
// the time `now_ms` (any steady clock); *last_ms holds the time of the last
// picture of the run and is set when one is due. The first file always
// asks for one.
[[nodiscard]] bool Read_Preview_Due(int done, std::int64_t now_ms, std::int64_t* last_ms);

// A slice fitted into a window: `width` × `height` 0x00RRGGBB words, top row
// first, with its top left corner at (x, y) of the window (y down).
struct Read_Preview_Image {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// [any thread] The first slice of `record` fitted into a window of
// `view_w` × `view_h` pixels, its aspect kept (pixel spacing counted),
// centred, nearest pixel, grey from black to white over the display range
// a frame of the record starts with (the record's window, else its
// smallest and largest value, else those of the slice). false, `out`
// emptied, for a record without grey pixels, an empty window or slice.
[[nodiscard]] bool Read_Preview_Fit(const Kest_Image* record, int view_w, int view_h, Read_Preview_Image* out);

// [gui thread] After `done` files of a run (Main_Read_Serve): the picture
// when it is due. Answers the windows it was shown in.
int Read_Preview_Serve(int done);

// [gui thread] Once the run is over, before the passes after it: every
// window still showing a picture shows its canvas again, so the program
// looks, from then on, exactly as after a read without pictures (a view
// that stayed on a picture while the passes run would look ready while it
// is not). The newest file then is noted: the next run shows only a file
// read after it. Answers the windows shown again.
int Read_Preview_Withdraw();
