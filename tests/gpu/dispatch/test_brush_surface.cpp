// One sculpt stroke and the sculpt mode's refresh word against a whole
// rebuild, on a sphere of labels in a 16³ volume that touches the volume's
// side: the brush's box, its conversion from work to GPU voxels and its cut
// to the volume, then the partial clip and the partial surface, must leave
// the surface a rebuild of the whole volume gives. An off-by-one in any of
// them leaves a stale or missing triangle at the box's rim. The brush's
// marks, cleared step by step where they were, match a whole clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/model/shared_word.h"
#include "gpu/dispatch/edit_brush.h"
#include "gpu/dispatch/update_dispatch.h"
#include "tests/gpu/dispatch/surface_vars.h"
#include "tests/gpu/dispatch/work_world.h"

namespace {

using gputest::Gpu_World;

constexpr int Brush_Surface_N = 16;

class Brush_Surface : public ::testing::Test, protected pipetest::Work_World, protected pipetest::Surface_Vars {
 protected:
  Brush_Surface() {
    Add_Surface_Vars(w.vars);
    w.vars.Add("$CUDA_EDIT_RADIUS", &brush_radius);
    w.vars.Add("$CUDA_EDIT_PRESSURE", &pressure);
    w.vars.Add("$CUDA_EDIT_SPEED", &speed);
    // A sphere of radius 5 round (5, 8, 8): it touches the side x = 0.
    std::vector<std::uint8_t> tags(std::size_t(Brush_Surface_N) * Brush_Surface_N * Brush_Surface_N, 0);
    for (int z = 0; z < Brush_Surface_N; ++z)
      for (int y = 0; y < Brush_Surface_N; ++y)
        for (int x = 0; x < Brush_Surface_N; ++x)
          if ((x - 5) * (x - 5) + (y - 8) * (y - 8) + (z - 8) * (z - 8) <= 25)
            tags[(std::size_t(z) * Brush_Surface_N + y) * Brush_Surface_N + x] = 0x01;
    w.Car_Volume(Brush_Surface_N, Brush_Surface_N, Brush_Surface_N, std::vector<float>(tags.size(), 100.0f), tags);
    w.Use_Group();
    flt_gli = nullptr;
    threshold = 50.0f;
  }
  ~Brush_Surface() override {
    for (Cuda_Stage s : {Cuda_Stage::Shell, Cuda_Stage::ROI, Cuda_Stage::Filter}) (void)Cuda_Stage_Get(s).free();
  }

  using Triple = std::array<float, 9>;
  // The surface's triangles as position triples, sorted: list order and node
  // numbers differ between a partial and a whole build.
  std::vector<Triple> Triangles() const {
    const std::vector<float> nodes = Gpu_World::Device_Read(node_pos, std::size_t(node_nb) * 3);
    const std::vector<std::uint32_t> polys = Gpu_World::Device_Read(poly_ind, std::size_t(poly_nb) * 3);
    std::vector<Triple> out;
    for (std::size_t t = 0; t + 2 < polys.size(); t += 3) {
      Triple x;
      for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a) x[3 * i + a] = nodes[3 * std::size_t(polys[t + i]) + a];
      out.push_back(x);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The centre of work voxel (x, y, z) in volume units, where the brush is.
  Edit_Hit At_Work_Voxel(int x, int y, int z) const {
    return Edit_Hit{2, w.wrk_org[0] + float(x) * w.wrk_inc[0], w.wrk_org[1] + float(y) * w.wrk_inc[1],
                    w.wrk_org[2] + float(z) * w.wrk_inc[2]};
  }

  float brush_radius = 3.0f;
  float pressure = 1.0f;
  float speed = 1.0f;
};

TEST_F(Brush_Surface, StrokeNearTheSideEqualsAWholeRebuild) {
  ASSERT_EQ(Fct_Cuda_Dispatch(DISPATCH_NEW_DATA & ~(CUDA_UPDATE_LOAD | CUDA_UPDATE_THRESHOLD)), 1);
  const std::vector<Triple> before = Triangles();
  ASSERT_FALSE(before.empty());

  struct Case {
    const char* what;
    std::uint16_t brush;
    int x, y, z;  // work voxel under the brush
  } const cases[] = {
      {"labels taken away at the side", EDIT_MODE_REMOVE, 1, 8, 8},
      {"labels added in a corner", EDIT_MODE_FILL, 1, 1, 1},
      {"labels added at the far side", EDIT_MODE_FILL, Brush_Surface_N, 9, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.flag = 0;
    const Edit_Hit hit = At_Work_Voxel(c.x, c.y, c.z);
    ASSERT_EQ(Cuda_Edit_Mark_Set(hit), 1);
    ASSERT_EQ(Cuda_Edit_Sculpt(hit, std::uint16_t(c.brush | EDIT_MODE_LEFT)), 1);
    ASSERT_EQ(Cuda_Edit_Mark_Del(), 1);
    ASSERT_TRUE(Shared_Load(&w.flag) & CUDA_FLAG_EDIT_PENDING);
    // The refresh the sculpt mode's worker sends: partial, inside the box
    // the stroke left in $CUDA_REFRESH_CAR.
    ASSERT_EQ(Fct_Cuda_Dispatch(DISPATCH_EDIT_LABELS), 1);
    const std::vector<Triple> partial = Triangles();
    refresh = Region_3D(SPACE_NONE);
    ASSERT_EQ(Fct_Cuda_Dispatch(CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_SHELL), 1);
    EXPECT_EQ(partial, Triangles());
  }
  EXPECT_NE(Triangles(), before);
}

// The brush's marks set step after step, each step clearing only where the
// last one marked, are those a clear of every mark and one Mark_Set give, in
// both label volumes; a mark of another mode inside the brush box goes too,
// so the brush never takes it for its own.
TEST_F(Brush_Surface, MarksFollowTheBrushAsAfterAWholeClear) {
  ASSERT_EQ(Fct_Cuda_Dispatch(DISPATCH_NEW_DATA & ~(CUDA_UPDATE_LOAD | CUDA_UPDATE_THRESHOLD)), 1);
  brush_radius = 2.5f;
  const std::size_t car_n = std::size_t(Brush_Surface_N) * Brush_Surface_N * Brush_Surface_N;
  const std::size_t wrk_n = std::size_t(w.wrk_res[0]) * w.wrk_res[1] * w.wrk_res[2];
  auto marks = [&] {
    std::vector<std::uint8_t> m = Gpu_World::Device_Read(w.car_tag, car_n);
    const std::vector<std::uint8_t> wrk = Gpu_World::Device_Read(w.wrk_tag, wrk_n);
    m.insert(m.end(), wrk.begin(), wrk.end());
    for (std::uint8_t& t : m) t &= 0x80;
    return m;
  };
  ASSERT_EQ(Cuda_Edit_Mark_Del(), 1);
  const int path[][3] = {{4, 8, 8}, {6, 8, 9}, {12, 3, 12}, {12, 4, 12}, {1, 1, 1}, {14, 14, 14}};
  for (const auto& p : path) {
    SCOPED_TRACE(testing::Message() << "brush at " << p[0] << ", " << p[1] << ", " << p[2]);
    const Edit_Hit hit = At_Work_Voxel(p[0], p[1], p[2]);
    // Another mode's mark near the brush box's corner, outside the sphere
    // (GPU voxel v is work voxel v + 1).
    const bool foreign = p[0] >= 4 && p[1] >= 4 && p[2] >= 4;
    const std::size_t corner = (std::size_t(p[2] - 4) * Brush_Surface_N + (p[1] - 4)) * Brush_Surface_N + (p[0] - 4);
    const std::uint8_t mark = 0x81;
    if (foreign) {
      ASSERT_EQ(cudaMemcpy(w.car_tag + corner, &mark, 1, cudaMemcpyHostToDevice), cudaSuccess);
    }
    ASSERT_EQ(Cuda_Edit_Mark_Set(hit), 1);
    const std::vector<std::uint8_t> stepped = marks();
    if (foreign) {
      EXPECT_EQ(stepped[corner], 0) << "a mark of another mode stayed in the brush box";
    }
    ASSERT_EQ(Cuda_Edit_Mark_Del(), 1);
    ASSERT_EQ(Cuda_Edit_Mark_Set(hit), 1);
    EXPECT_TRUE(stepped == marks());
  }
}

}  // namespace
