// Label contours of 2D frames: per label the boundary points and, with flag
// CONTOUR_EXACT, the closed loops through them (contour_trace.h), kept in the
// frame's user buffer 50 ("Contour") with the parameters used, so a later
// request with the same parameters rebuilds only the labels the frame marked
// dirty (its TAG_Used table) since.
//
// Contour buffer layout: data = three u32 (step x, step y, flags); one
// sub-buffer per label 0 to $TAG_NB - 1, valid when its Sub_Nb is 3: sub 0
// data u32 point count, sub 1 data the Point_2D points (space tag 0, pixel
// column and row), sub 2 one sub-buffer per loop whose data are u32 point
// indices.
//
// Threads: Fct_Contour_Create runs wholly inside "Critical_Region" (workers
// of the dispatcher call it one frame each); Get, Free and the drawing take
// the frame's object mutex; the drawing skips while a worker computes.
#pragma once

#include <cstdint>

#include "core/services/contour_trace.h"

class Vorlan_2D_Frame;
class Vorlan_Buffer;
class Point_2D;

// [gui thread] Queues the frames of the selected groups of the current
// window (every `frame_step`-th child) whose contours are not computed with
// these parameters, and runs them on the worker dispatcher. 1 queued or
// nothing to do; 0 without a current window or when the job's thread could
// not be started (reported, nothing left locked).
int Fct_Contour_Compute(unsigned flags, std::uint16_t step_x, std::uint16_t step_y, std::uint16_t frame_step);
// [any thread] Computes one frame. 1 computed or already up to date; 0 on
// failure (memory, a loop that cannot be closed, the region timed out).
int Fct_Contour_Create(Vorlan_2D_Frame* frame, unsigned flags, int step_x, int step_y);
// [drawing thread, context current] Draws a label's loops as line loops
// (parts > 0 with 50 loops or more: only share `part` of every 1,000 points).
void Fct_Contour_Draw_Loops(Vorlan_2D_Frame* frame, std::uint16_t label, int part, int parts);
// [drawing thread, context current] Draws points first, first + step, ...;
// no OpenGL state changes when the label has no valid result.
void Fct_Contour_Draw_Points(Vorlan_2D_Frame* frame, std::uint16_t label, int first, int step);
// [any thread] Number of loops of a valid label with *out = the array of loop
// buffers; 0 (out untouched) otherwise. Owned by the frame until the next
// computation or Fct_Contour_Free.
int Fct_Contour_Get_Loops(Vorlan_2D_Frame* frame, std::uint16_t label, Vorlan_Buffer** out);
// [any thread] Number of points with *out = the points; 0 when none.
int Fct_Contour_Get_Points(Vorlan_2D_Frame* frame, std::uint16_t label, Point_2D** out);
// [any thread] Empties the contour buffer (it stays attached).
void Fct_Contour_Free(Vorlan_2D_Frame* frame);
