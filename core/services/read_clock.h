// The program's own clock of a series' way to the screen, written to the
// trace: from the line that starts a read to the end of its files, to the
// first frame of every window that shows the series, to the end of the
// first whole surface built from it, and to the first frame of each 3D
// window drawn after that surface. One trace line each (Level_Trace, so
// trace level 1 shows them), e.g.
//   Read clock: files read               1427 ms after the read line
//   Read clock: window 2 first frame      2495 ms after the read line
//   Read clock: surface ready            12934 ms after the read line (592476 triangles)
//   Read clock: window 1 surface drawn   13863 ms after the read line
// Times are the steady clock's, taken where the program does the work, so
// they hold whatever watches the program. Nothing is kept or printed while
// the trace is off. The clock's own mutex is a leaf: callers may hold the
// critical region or the GPU lock, and under it only the clock's state and
// its trace line (the log sink's file lock) are touched.
//
// What counts, and why:
//  - The read line: the outermost of nested reads (a typed "read: script"
//    whose file holds read lines, or the first line of a script's run of
//    read lines) starts the clock; the lines inside it do not start it again.
//    Its end is "files read", once the read put images in the tree.
//  - A window's first frame: its first completed draw once the read has put
//    its first images in the tree, in which it drew the tree (a 2D window) or
//    its scene (a 3D window), not the empty-program splash. Frames drawn
//    before that show what was there before the read.
//  - Surface ready: the end of the surface stage's first whole build after
//    the read put its images in the tree.
//  - Surface drawn: the next completed draw of each 3D window after that in
//    which it drew the 3D tree's objects (the surface is one once built),
//    which is when the user sees it.
// A new read that puts images in the tree starts everything over; one that
// reads none (a script of settings) leaves the read followed alone.
#pragma once

#include <cstdint>

// [gui thread] Held over a read line, and over a script's run of read lines;
// the outermost scope starts the clock when the trace is on.
class Read_Clock_Scope {
 public:
  Read_Clock_Scope();
  ~Read_Clock_Scope();
  Read_Clock_Scope(const Read_Clock_Scope&) = delete;
  Read_Clock_Scope& operator=(const Read_Clock_Scope&) = delete;
};

// [gui thread] The read of the open scope put images in the tree: from now
// on it is the read followed, timed from its line.
void Read_Clock_Data();

// [gui thread] Window `number` (1 for the first) ended a draw; `shows` says
// whether it drew the series (the 2D tree, or a 3D window's scene rather
// than the splash), `objects` whether it drew the 3D tree's objects.
void Read_Clock_Frame(int number, bool shows, bool objects);

// [any thread] Whether a read's first surface is still to come: the stage
// asks before it gathers what Read_Clock_Surface reports.
[[nodiscard]] bool Read_Clock_Surface_Awaited();

// [any thread] The surface stage ended a whole build of `triangles`.
void Read_Clock_Surface(std::uint32_t triangles);
