// An offset on a slice of the GPU volume's own series, by hand: the real
// program on its own X server with a small demo series (16 slices, cubic
// voxels, slice 0 at the head end) as the GPU volume. "read: offset" moves
// the first slice 10 mm further out; the volume is built again, grows by
// the room the slice took, and "write: tag" saves it. Every saved layer is
// the blend of the two slices around its place (the moved slice at its new
// place, the layers between it and the second slice blending the two), the
// layers beyond the moved slice's centre are that slice, no layer is left
// empty, and the threshold's labels follow the grey levels. The program's
// log is kept in the build folder (test-artefacts/reslice_offset/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

constexpr phantom::Size Offset_Size{64, 64, 16};
constexpr double Offset_mm = 10.0;
// Labels are the grey levels at or above the bone threshold, unfiltered.
const std::string Offset_Layout = "window: split 395 372\nFilter: value 0\nThreshold: value " +
                                  std::to_string(phantom::Bone_Threshold_Stored) + "\n";

class Reslice_Offset_X11 : public x11_session::Demo_Test {
 protected:
  // The last `bytes` bytes of the saved set's file of extension `ext`.
  std::string Saved_Tail(const char* ext, std::size_t bytes) {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.dir() + "series"))
      if (entry.path().extension() == ext) {
        const std::string all = x11_session::Read_Text(entry.path().string());
        return all.size() >= bytes ? all.substr(all.size() - bytes) : std::string();
      }
    return {};
  }
};

TEST_F(Reslice_Offset_X11, AnOffsetOnTheVolumesOwnSliceBlendsTheLayersAroundItsNewPlace) {
  Start_Demo("reslice_offset", Offset_Layout, Offset_Size);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
  ASSERT_EQ(Volume_Res(), "64 64 16");

  // The first slice 10 mm outwards (up, away from the others): the series
  // is the volume again, built from the slices' new places.
  const std::size_t loads = Log_Count("Cuda_Update_Load: New group!");
  Line("read: offset \"" + dir_.dir() + "series/" + phantom::Slice_Name(0) + "\" 0 " + std::to_string(Offset_mm));
  ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Count("Cuda_Update_Load: New group!") > loads; }, 120))
      << Log();
  ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
  const phantom::Geometry g = phantom::Geometry_Of(Offset_Size);
  const int nz = Offset_Size.nz;
  // 15 gaps, the 10 mm and half a slice beyond each end, in voxels of a
  // pixel's width.
  const int layers = int(std::ceil(((nz - 1) * g.dz + Offset_mm + g.dz) / g.dx - 1e-6));
  const std::vector<int> res = {Offset_Size.nx, Offset_Size.ny, layers};
  ASSERT_EQ(Volume_Res(), std::to_string(res[0]) + " " + std::to_string(res[1]) + " " + std::to_string(res[2]));
  ASSERT_NO_FATAL_FAILURE(Save_Set());

  const std::size_t plane = std::size_t(res[0]) * res[1], n = plane * res[2];
  const std::string gli = Saved_Tail(".gli", n * 4), tag = Saved_Tail(".tag", n);
  ASSERT_EQ(gli.size(), n * 4) << Log();
  ASSERT_EQ(tag.size(), n) << Log();
  std::vector<float> grey(n);
  std::memcpy(grey.data(), gli.data(), n * 4);

  // The slices as the series holds them, and their places along z from
  // slice 0's place in the file: down by a slice each, slice 0 moved up.
  std::vector<std::vector<std::uint16_t>> slice(nz, std::vector<std::uint16_t>(plane));
  std::vector<double> place(nz);
  for (int k = 0; k < nz; ++k) {
    phantom::Slice_Values(Offset_Size, k, slice[k].data());
    place[k] = -k * g.dz + (k == 0 ? Offset_mm : 0.0);
  }
  // The slices' values at pixel (x, y) blended at place z: between two
  // slices' centres linearly, beyond the outermost ones that slice.
  const auto along = [&](std::size_t pixel, double z) {
    if (z >= place[0]) return double(slice[0][pixel]);
    if (z <= place[nz - 1]) return double(slice[nz - 1][pixel]);
    int k = 1;
    while (place[k] > z) ++k;  // place[k] <= z < place[k - 1]
    const double w = (z - place[k]) / (place[k - 1] - place[k]);
    return (1.0 - w) * slice[k][pixel] + w * slice[k - 1][pixel];
  };
  const double bottom = place[nz - 1] - g.dz / 2;
  long long wrong = 0, outside = 0, mislabelled = 0;
  double worst = 0.0;
  for (int z = 0; z < res[2]; ++z) {
    // The layer's centre, sampled a thousandth of a slice along the
    // series' slice axis (down, from the first slice to the second).
    const double at = bottom + (z + 0.5) * g.dx - 1e-3 * g.dz;
    for (int y = 0; y < res[1]; ++y)
      for (int x = 0; x < res[0]; ++x) {
        const std::size_t i = z * plane + std::size_t(y) * res[0] + x;
        // A thousandth of a pixel along the rows and columns too, the last
        // ones blending with themselves.
        const int x1 = std::min(x + 1, res[0] - 1), y1 = std::min(y + 1, res[1] - 1);
        const double a = along(std::size_t(y) * res[0] + x, at), b = along(std::size_t(y) * res[0] + x1, at);
        const double c = along(std::size_t(y1) * res[0] + x, at), d = along(std::size_t(y1) * res[0] + x1, at);
        const double low = a + (b - a) * 1e-3, high = c + (d - c) * 1e-3;
        const double want = low + (high - low) * 1e-3;
        // Float sums of patient positions place a sample within a few
        // millionths of a slice.
        const double slack = 1e-4 * (std::max({a, b, c, d}) - std::min({a, b, c, d}) + std::fabs(want)) + 1e-2;
        const double miss = std::max(0.0, std::fabs(grey[i] - want) - slack);
        worst = std::max(worst, miss);
        if (miss > 0.0 && ++wrong <= 3)
          ADD_FAILURE() << "voxel (" << x << ", " << y << ", " << z << "): " << grey[i] << " for " << want;
        const std::uint8_t label = std::uint8_t(tag[i]);
        outside += (label & 0x40) != 0;
        mislabelled += ((label & 0x01) != 0) != (grey[i] >= float(phantom::Bone_Threshold_Stored));
      }
  }
  EXPECT_EQ(wrong, 0) << "worst difference " << worst;
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(mislabelled, 0);
  EXPECT_TRUE(session_.Running()) << Log();
}

}  // namespace
