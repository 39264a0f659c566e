// The region-of-interest mode's arithmetic, apart from its widgets and
// OpenGL: the preview plane's axes, the handles' values against the box,
// the coupling of two handles, the step of a "mode" line, the preview's
// grey and label images, the darkened bands outside the box and the voxel
// count the preview shows.
#pragma once

#include <cstdint>
#include <string>

namespace roi {

// The axes of a preview direction (0 "dir X-Y", 1 "dir X-Z", 2 "dir Z-Y"):
// horizontal, vertical and depth, as indices into x, y, z.
struct Axes {
  int h, v, d;
};
Axes Axes_Of(int direction);

// A position in voxels (a handle's value times D) as its voxel index:
// truncated, held to [0, 65535], with a guard so that a value set on a
// voxel (index / D) reads as that voxel again although the float product
// may fall a hair short of it.
int Trunc_Index(float x);

// The box of the GPU volume: inclusive voxel indices, the step and the
// volume's size.
struct Box {
  std::uint16_t min[3] = {0, 0, 0};
  std::uint16_t max[3] = {0, 0, 0};
  int step = 1;                 // 1 to 4; anything else reads as 1
  std::uint16_t res[3] = {0, 0, 0};
  int Step() const { return step >= 1 && step <= 4 ? step : 1; }
  // The largest dimension, D.
  int Largest() const;
};

// One handle pair of the panel (minimum and maximum along one axis), in
// units of D: value, step increment and limit.
struct Handle {
  float value = 0.0f;
  float inc = 0.0f;
  float limit = 0.0f;
};
struct Handles {
  Handle h_min, h_max, v_min, v_max;
};

// Panel from box (update bit 0x80): the handles on the step grid, a
// maximum on the last voxel of its cell (0.999 of a step on), each lowered
// to its limit; the box's in-plane extents are written back from the
// clamped values. Nothing when D is 0.
Handles Panel_From_Box(Box* box, int direction);
// Box from panel (update bit 0x40): each extent is the step times the
// whole steps of its handle.
void Box_From_Panel(Box* box, int direction, const Handles& handles);

// The coupling after one handle moved: a minimum held to [0, limit] pushes
// its maximum partner up to its own step cell's end when it passed it; a
// maximum held to [0, limit] pulls its minimum down to it. Answers whether
// the partner changed (and needs drawing).
bool Couple_Min(Handle* min, Handle* max);
bool Couple_Max(Handle* min, Handle* max);

// The step after a "mode" line's value: "inc" 1→2→3→4→1, "dec" 4→3→2→1→4,
// a whole number 1 to 4 sets it; 0 for any other value (refused).
int Step_After(const char* value, int step);

// A colour word with red in the low byte: R, G, B, A from the low byte up.
inline constexpr std::uint32_t Rgba(unsigned r, unsigned g, unsigned b, unsigned a) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16) | ((a & 0xFF) << 24);
}

// The grey colour mapping of the preview: the display window [min, max] in
// the data's shown units, the record's rescale (m, b), the colour map.
struct Grey_Map {
  const std::uint32_t* table = nullptr;  // `size` colours
  std::uint32_t size = 0;
  std::uint32_t fill = 0;                // colour of voxels kept out of the threshold (0x40)
  float min = 0.0f, max = 0.0f;
  float slope = 1.0f, intercept = 0.0f;
};
// The colour index of one grey value: g truncated and taken as a signed
// 16-bit value, trunc((g + (b - min) / m) * size / (max - min) * m), held to
// [0, size - 1]. A window of no width is a step at min (no division by 0);
// a slope of 0 or a non-finite one reads as 1.
std::uint32_t Grey_Index(float grey, const Grey_Map& map);
// `out` gets n colours: the fill colour for a label with 0x40, else the
// table's colour of the grey. False (nothing written) without a table.
bool Grey_Image(const float* grey, const std::uint8_t* labels, std::size_t n, const Grey_Map& map,
                std::uint32_t* out);

// The label colours: 16-bit components (the high byte is used) and alpha in
// [0, 1], `count` entries; labels above `tag_max` (and above count - 1) are
// lowered to it.
struct Label_Map {
  const std::uint16_t* red = nullptr;
  const std::uint16_t* green = nullptr;
  const std::uint16_t* blue = nullptr;
  const float* alpha = nullptr;
  int count = 0;
  int tag_max = 0;
};
// `out` gets n colours of `labels & 0x3F`. False (nothing written) when a
// table is missing.
bool Label_Image(const std::uint8_t* labels, std::size_t n, const Label_Map& map, std::uint32_t* out);

// The box's rectangle in preview pixels of a w x h preview (y down from the
// top): outside it the preview is darkened.
struct Bands {
  int top, bottom, left, right;
};
Bands Box_Bands(const Box& box, int direction, int w, int h);

// "%-dx%-dx%-d = %s voxels": the work volume's size at the step and its
// voxel count with digit grouping.
std::string Voxel_Count(const Box& box);

}  // namespace roi
