// The ROI page's arithmetic, apart from its widgets and OpenGL: the six
// sliders against the region box (`$CUDA_ROI_MIN` / `$CUDA_ROI_MAX`,
// inclusive voxel indices of the GPU volume), the six handles on the box's
// faces, the volume transform that places them in the room, and the drag of
// a handle along its axis.
//
// One scale serves every axis: N is the largest side of the GPU volume and
// a slider value v stands for voxel trunc(N v), so a shorter axis uses only
// the lower part of its track. The sliders may stand beyond a short axis
// (the maximum may show 256 on a side of 100 voxels), but the box written
// for the clip stage and the edit worker is always inside the volume.
//
// Threads: none of its own; the page calls it on the drawing thread.
#pragma once

#include <cstdint>

#include "plugins/modes/mode_region/logic/roi_logic.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

namespace sculpt_roi {

inline constexpr int Handle_Count = 6;
// The handle of an axis' minimum and maximum (0, 2, 4 and 1, 3, 5).
constexpr int Handle_Min(int axis) { return 2 * axis; }
constexpr int Handle_Max(int axis) { return 2 * axis + 1; }
// The bit of a handle's slider in a re-layout mask.
constexpr unsigned Slider_Bit(int handle) { return 1u << handle; }

// The scale: N and 1/N (0.1 when N is 0, so nothing divides by 0).
struct Scale {
  int n = 0;
  float inv = 0.1f;
};
Scale Scale_Of(const roi::Box& box);

// The slider values, per axis.
struct Sliders {
  float min[3] = {0.0f, 0.0f, 0.0f};
  float max[3] = {0.0f, 0.0f, 0.0f};
};

// The largest maximum the volume takes on `axis` (its last voxel); 0 for an
// axis of no voxels.
std::uint16_t Last_Voxel(const roi::Box& box, int axis);

// The min slider of `axis` moved to `v`: the slider takes v; with a volume
// (N > 0) the minimum becomes trunc(N v) held to the last voxel (the
// slider then shows the last voxel), and a max slider not above it is
// pushed to one step past it. Answers the sliders to lay out again
// (Slider_Bit). Without a volume only the slider moves.
unsigned Min_Rule(int axis, float v, Sliders* sliders, roi::Box* box);
// The max slider of `axis` moved to `v`: the slider takes v, never below
// one step (the maximum is never 0); the box's maximum is the voxel it shows
// held to the last voxel; a min slider not below it is pulled to one step
// under it.
unsigned Max_Rule(int axis, float v, Sliders* sliders, roi::Box* box);

// The sliders following a box changed elsewhere (a script, the clip
// stage, a volume of another size): a slider whose voxel (held to the
// volume, for a maximum) is not the box's is moved onto it. Answers the
// sliders to lay out again. Nothing without a volume.
unsigned Follow_Box(Sliders* sliders, const roi::Box& box);

// The six handles' centres in voxel units: on each face's centre, half a
// voxel outside the box.
void Handle_Points(const roi::Box& box, Vector_4 (&out)[Handle_Count]);
// The radius of the handles in voxel units: N / 64.
inline float Handle_Radius(const Scale& s) { return float(s.n) / 64.0f; }

// The transform from voxel indices to the room: voxel i's centre at
// org + inc i, then `scene`.
Matrix_4x4 Volume_Transform(const Matrix_4x4& scene, const float (&org)[3], const float (&inc)[3]);

// The handle the ray from o towards p (voxel units) meets first and its
// distance in units of p - o; -1 and no distance when it meets none.
struct Handle_Hit {
  int handle = -1;
  float t = 0.0f;
};
Handle_Hit Pick_Handle(const Vector_4 (&points)[Handle_Count], float radius, const Vector_4& o, const Vector_4& p);

// A grabbed handle dragged by the ray from o to p (voxel units): the
// segment meets the drag plane through the box's centre that holds the
// handle's axis (of the two, the one the ray's direction crosses more
// steeply), and when the meeting
// point lies inside the volume along that axis the handle's rule moves the
// slider there. Answers the sliders to lay out again, with `changed` set
// when a rule ran (0 and false when the segment misses the plane or the
// point is outside the volume).
unsigned Drag_Handle(int handle, const Vector_4& o, const Vector_4& p, Sliders* sliders, roi::Box* box,
                     bool* changed);

}  // namespace sculpt_roi
