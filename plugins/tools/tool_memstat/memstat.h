// The memory tool's parts shared by its files: the sums it shows, what it
// frees, and the gauge arithmetic.
#pragma once

#include <cstdint>

class Vorlan_2D;

namespace memstat {

inline constexpr std::uint64_t Base_Footprint = 102400;

// The ends of a gauge's segments, in pixels along a bar of `length`, for
// segments a, b, c of a full scale (all in MiB). A full scale of 0 (no
// device, or nothing measured) gives empty segments.
struct Gauge_Ends {
  int a = 0, b = 0, c = 0;
};
Gauge_Ends Ends(int length, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t full);

// [gui thread] The shade of a bar row or cap pixel, clamped to 20..255.
int Shade(double value);

// [gui thread] Host bytes of the 2D data (the open files' image records when
// `object` is NULL, then the user buffers of the tree under it).
std::uint64_t Compute_DB(Vorlan_2D* object);
// [gui thread] Frees the unlocked buffers of `priority` under `object` (the
// root when NULL); the bytes freed.
std::uint64_t Cleanup_DB(std::uint16_t priority, Vorlan_2D* object);
// [gui thread] Frees the geometries' search grids and buffers and the
// surfaces made from labels; the bytes freed.
std::uint64_t Cleanup_Geom();

// [gui thread] The device's total memory as the device reports it now (0
// without a device).
std::uint64_t Device_Total();

}  // namespace memstat
