// The projection brush's GPU steps on the CPU device, over a labelled
// half-space seen along +z: the marks a stroke leaves, checked voxel by
// voxel against a plain serial walk of the same disc of rays; the hit and
// paint tests that differ on purpose; the clear and the preview.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gpu/dispatch/edit_project.h"
#include "gpu/dispatch/edit_view_ray.h"
#include "gpu/dispatch/update_dispatch.h"
#include "tests/modes/surface_world.h"

namespace {

constexpr int Project_N = 32;

class Project_Steps : public ::testing::Test, public modetest::Surface_World {
 protected:
  Project_Steps() : Surface_World(Project_N) {
    for (float& o : w.car_org) o = 0.0f;  // GPU voxel g spans [g, g + 1)
  }
  ~Project_Steps() override { Projection_Bundle_Free(&bundle); }

  static std::size_t At(int x, int y, int z) { return (std::size_t(z) * Project_N + y) * Project_N + x; }
  std::vector<std::uint8_t> Labels() const { return gputest::Gpu_World::Device_Read(w.car_tag, std::size_t(Project_N) * Project_N * Project_N); }
  void Set_Labels(const std::vector<std::uint8_t>& t) { gputest::Gpu_World::Device_Array(&w.car_tag, t); }
  void Roi(int x0, int y0, int z0, int x1, int y1, int z1) {
    const int lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    for (int k = 0; k < 3; ++k) w.roi_min[k] = std::uint16_t(lo[k]), w.roi_max[k] = std::uint16_t(hi[k]);
  }
  bool In_Roi(int x, int y, int z) const {
    const int p[3] = {x, y, z};
    for (int k = 0; k < 3; ++k)
      if (p[k] < w.roi_min[k] || p[k] > w.roi_max[k]) return false;
    return true;
  }

  // The serial reference: the labels after a set (or clear) stroke with a
  // disc of `size` voxels, every ray parallel to +z from z = 0. A ray is
  // walked only when it hits (a surface label without 0x70 inside the ROI);
  // the walk changes the mark inside the ROI and stops after the first
  // surface label without 0x30.
  std::vector<std::uint8_t> Reference(const std::vector<std::uint8_t>& before, float size, bool set) {
    View_Ray ray;
    EXPECT_EQ(View_Ray_Under_Mouse(&window, &ray), 1);
    EXPECT_NEAR(ray.dir[2], 1.0f, 1e-6f);
    std::vector<std::uint8_t> after = before;
    const int r = int(std::ceil(size));
    for (int jv = 0; jv <= 6 * r; ++jv)
      for (int ju = 0; ju <= 6 * r; ++ju) {
        const float u = float(-r) + float(ju) / 3.0f, v = float(-r) + float(jv) / 3.0f;
        if (u * u + v * v > size * size) continue;
        const int x = int(std::floor(ray.near_pt[0] + u)), y = int(std::floor(ray.near_pt[1] + v));
        if (x < 0 || y < 0 || x >= Project_N || y >= Project_N) continue;
        bool hit = false;
        for (int z = 0; z < Project_N && !hit; ++z) {
          const std::uint8_t l = before[At(x, y, z)];
          hit = In_Roi(x, y, z) && (l & 7) != 0 && (l & 0x70) == 0;
        }
        if (!hit) continue;
        for (int z = 0; z < Project_N; ++z) {
          if (!In_Roi(x, y, z)) continue;
          const std::uint8_t l = after[At(x, y, z)];
          after[At(x, y, z)] = set ? std::uint8_t(l | 0x08) : std::uint8_t(l & 0xF7);
          if ((l & 7) != 0 && (l & 0x30) == 0) break;
        }
      }
    return after;
  }

  void Expect_Same(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want, const char* why) {
    int wrong = 0, marked = 0;
    for (int z = 0; z < Project_N; ++z)
      for (int y = 0; y < Project_N; ++y)
        for (int x = 0; x < Project_N; ++x) {
          marked += (got[At(x, y, z)] & 0x08) != 0;
          if (got[At(x, y, z)] != want[At(x, y, z)] && ++wrong <= 5)
            ADD_FAILURE() << why << ": voxel " << x << "," << y << "," << z << " is " << int(got[At(x, y, z)])
                          << ", expected " << int(want[At(x, y, z)]);
        }
    EXPECT_EQ(wrong, 0) << why;
    (void)marked;
  }

  Projection_Bundle bundle;
};

TEST_F(Project_Steps, StrokeMarksFromEntryToTheFirstSurfaceVoxelOnlyInsideTheRoi) {
  // The disc (radius 3 round x 16.5, y 14.5) reaches past the ROI's last
  // row (y 15) and starts its walks above the ROI's first slice (z 4).
  Roi(0, 0, 4, Project_N - 1, 15, Project_N - 1);
  std::vector<std::uint8_t> before = Labels();
  // A voxel kept out of the threshold stage (0x40) is no hit, but ends a
  // paint walk: its column is marked from z 4 to 10 only.
  before[At(16, 14, 10)] = 0x41;
  // A removed voxel (0x10) is neither a hit nor the end of a walk.
  before[At(15, 13, 8)] = 0x11;
  Set_Labels(before);
  Point_3D cursor;
  ASSERT_EQ(Projection_Locate(&window, 3.0f, &bundle, &cursor), 1);
  EXPECT_EQ(bundle.count, 19 * 19);  // (6r + 1)² rays
  EXPECT_NEAR(cursor.z, Project_N / 2.0f, 1e-3f);  // the middle of the line of sight
  w.flag = 0;
  ASSERT_EQ(Projection_Edit(1, bundle), 1);
  const std::vector<std::uint8_t> marked = Labels();
  Expect_Same(marked, Reference(before, 3.0f, true), "set");
  // Unsaved, and the host copy due: the slice frames and a 2D stroke's
  // paint merge read it.
  EXPECT_EQ(w.flag & (CUDA_FLAG_UNSAVED_TAG | CUDA_FLAG_HOST_TAG), CUDA_FLAG_UNSAVED_TAG | CUDA_FLAG_HOST_TAG);
  for (int z = 0; z < Project_N; ++z) {
    EXPECT_EQ(marked[At(16, 14, z)] & 0x08, z >= 4 && z <= 10 ? 0x08 : 0) << z;
    EXPECT_EQ(marked[At(15, 13, z)] & 0x08, z >= 4 && z <= surface ? 0x08 : 0) << z;
    EXPECT_EQ(marked[At(16, 16, z)] & 0x08, 0) << "row 16 lies outside the ROI, z " << z;
  }

  // The right button clears the same marks again along the same rays.
  ASSERT_EQ(Projection_Edit(0, bundle), 1);
  Expect_Same(Labels(), before, "clear");
}

TEST_F(Project_Steps, DiscsAtTheEdgeOrBesideTheVolume) {
  struct Case {
    float mouse_x, size;
    int located;
    const char* why;
  };
  const Case cases[] = {
      {1.5f, 5.0f, 1, "half the disc outside the volume: those rays mark nothing"},
      {Project_N - 0.5f, 1.0f, 1, "the smallest disc on the last column"},
      {-8.5f, 5.0f, 0, "the whole disc beside the volume"},
  };
  const std::vector<std::uint8_t> before = Labels();
  for (const Case& c : cases) {
    Set_Labels(before);
    mouse.x = c.mouse_x;
    ASSERT_EQ(Projection_Locate(&window, c.size, &bundle, nullptr), c.located) << c.why;
    if (c.located == 0) continue;
    ASSERT_EQ(Projection_Edit(1, bundle), 1);
    Expect_Same(Labels(), Reference(before, c.size, true), c.why);
  }
}

TEST_F(Project_Steps, ClearAllTouchesTheMarkAlone) {
  std::vector<std::uint8_t> before(std::size_t(Project_N) * Project_N * Project_N);
  for (std::size_t i = 0; i < before.size(); ++i) before[i] = std::uint8_t(i * 37);
  Set_Labels(before);
  w.flag = 0;
  ASSERT_EQ(Projection_Cuda_Reset(), 1);
  const std::vector<std::uint8_t> after = Labels();
  for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[i], before[i] & 0xF7) << i;
  EXPECT_EQ(w.flag, CUDA_FLAG_UNSAVED_TAG | CUDA_FLAG_HOST_TAG) << "unsaved, and the host copy is due";
  // An empty volume: nothing to do.
  w.car_res[0] = 0;
  EXPECT_EQ(Projection_Cuda_Reset(), 0);
  EXPECT_EQ(Projection_Edit(1, bundle), 0);
  EXPECT_EQ(Projection_Locate(&window, 3.0f, &bundle, nullptr), 0);
}

TEST_F(Project_Steps, PreviewMarksTheHitWorkVoxelsUntilItsReset) {
  ASSERT_EQ(Projection_Locate(&window, 2.0f, &bundle, nullptr), 1);
  const std::size_t m = std::size_t(Project_N) + 2;
  auto work = [&] { return gputest::Gpu_World::Device_Read(w.wrk_tag, m * m * m); };
  const std::vector<std::uint8_t> before = work();
  ASSERT_EQ(Projection_Preview_Set(&bundle), 1);
  const std::vector<std::uint8_t> once = work();
  ASSERT_EQ(Projection_Preview_Set(&bundle), 1);
  EXPECT_EQ(work(), once) << "setting the preview twice changes nothing";
  // The marked work voxels: the hit surface voxels (z = 16) under the disc,
  // one work voxel on from each GPU voxel for the border.
  const std::vector<std::uint8_t> reference = Reference(Labels(), 2.0f, true);
  int shown = 0;
  for (std::size_t i = 0; i < once.size(); ++i) {
    const int x = int(i % m) - 1, y = int(i / m % m) - 1, z = int(i / m / m) - 1;
    const bool hit = z == surface && x >= 0 && y >= 0 && x < Project_N && y < Project_N && (reference[At(x, y, z)] & 0x08) != 0;
    EXPECT_EQ(once[i], hit ? std::uint8_t(before[i] | 0x80) : before[i]) << x << "," << y << "," << z;
    shown += hit;
  }
  EXPECT_GT(shown, 9);
  ASSERT_EQ(Projection_Preview_Reset(), 1);
  EXPECT_EQ(work(), before);
  // Without a bundle the step only answers whether the volumes are there.
  EXPECT_EQ(Projection_Preview_Set(nullptr), 1);
  EXPECT_EQ(work(), before);
}

}  // namespace
