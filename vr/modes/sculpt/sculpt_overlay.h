// The two wire-frame overlays of the headset scene: the clip lines (the
// GPU volume's box in blue, the region that editing may change in green)
// and the outside lines (the image group's outline in red: its first and
// last slice and the four long edges through the stack).
//
// The lines are computed apart from GL (sculpt_overlay_lines.cpp) and sent
// by VR_Draw_Overlay (sculpt_overlay.cpp), so the geometry is tested as
// arithmetic.
//
// Threads: the drawing thread for VR_Draw_Overlay; the line builders on any.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sculpt_overlay {

// Colours packed 0x00BBGGRR.
inline constexpr std::uint32_t Clip_Volume_Colour = 0xFF0000;  // blue
inline constexpr std::uint32_t Clip_Region_Colour = 0x00FF00;  // green
inline constexpr std::uint32_t Outside_Colour = 0x0000FF;      // red

struct Overlay_Point {
  float x, y, z;
  bool operator==(const Overlay_Point&) const = default;
};

// One GL primitive of lines: pairs (GL_LINES), a closed loop or a strip.
enum class Line_Kind : std::uint8_t { Pairs, Loop, Strip };
struct Line_Set {
  Line_Kind kind;
  std::uint32_t colour;
  std::vector<Overlay_Point> points;
};

// [any thread] The clip lines in GPU-volume units (voxel i spans i to
// i + 1) for a volume of `res` voxels and the region from voxel `first` to
// `last` (inclusive): every volume edge but the stretches a region edge
// lies on, face by face (x = 0, y = 0, z = 0, x = R.x, y = R.y, z = R.z),
// each stretch once; then the region's box.
std::vector<Line_Set> VR_Clip_Line_Sets(const std::uint16_t res[3], const std::uint16_t first[3],
                                        const std::uint16_t last[3], std::uint32_t volume_colour,
                                        std::uint32_t region_colour);

// The slices of a group as the outline reads them: their number, each
// one's width and height in pixels, and a pixel of a slice shifted by a
// fraction of the slice spacing in the scene's frame.
struct Outline_Slices {
  int count = 0;
  std::function<void(int slice, int* w, int* h)> size;
  std::function<Overlay_Point(int slice, float x, float y, float offset)> place;
};

// [any thread] The group outline: the first slice's rectangle half a slice
// before it and the last one's half a slice after it (the edges along x,
// then those along y), then the four long edges through the corners of
// slices 0, s, 2s, … and the last; about 14 segments an edge. Each slice's
// rectangle and corners use its own size. No slices: nothing.
std::vector<Line_Set> VR_Outside_Line_Sets(const Outline_Slices& slices, std::uint32_t colour);

// [drawing thread] Both overlays for one eye, by the overlay byte
// (`$VR_OVERLAY`, its bits in vr_vars.h): 0 and nothing drawn without a
// group on the GPU, else 1.
int VR_Draw_Overlay(std::uint8_t overlay);

}  // namespace sculpt_overlay
