// The brush's box and mask through whole fill strokes: a fill over empty
// voxels changes exactly the voxels inside the brush, so the count, the
// changed labels and the returned box show where the brush landed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "tests/vr/sculpt_step/sculpt_step_world.h"

namespace {

// Runs single fill strokes on a 16-voxel world and checks where the brush landed. The table-driven
// test gives each stroke a new Step_World, then compares the returned region, the vibration factor
// and every work and GPU label with the row's box and count. The other tests cover brushes that
// yield no box, a stroke where just 25 voxels can change, and an empty work volume. Mode and tool
// must be set before Cuda_VR_Edit, and labels are read back from the device afterwards, since the
// host vectors keep their values from before the stroke.
struct Box_Stroke_Case {
  const char* why;
  std::uint8_t shape;
  Matrix_4x4 tool;
  float inc_z;  // work voxel size along z (x and y are 1)
  int org[3];
  int dim[3];
  int count;  // lattice points inside the brush
};

// The arrays start zeroed and the lists are copied over them without a length check, so `org` and
// `dim` may hold at most three numbers each.
Box_Stroke_Case Box_Stroke_Row(const char* why, std::uint8_t shape, const Matrix_4x4& tool, float inc_z,
                               std::initializer_list<int> org, std::initializer_list<int> dim, int count) {
  Box_Stroke_Case c{why, shape, tool, inc_z, {}, {}, count};
  std::copy(org.begin(), org.end(), c.org);
  std::copy(dim.begin(), dim.end(), c.dim);
  return c;
}

TEST(Sculpt_Step_Box, FillStrokesChangeTheVoxelsInsideTheBrush) {
  using vrsculpt::Cylinder_Tool;
  using vrsculpt::Sphere_Tool;
  // Boxes are in work voxels, with one layer to spare around a sphere: radius 3 on voxel 9 spans 5
  // to 13, so origin 5 and size 9. Clipping to the inner layers 1 to 16 explains the halves: the
  // middle plane of the 123 points holds 29, so a centre on layer 0 leaves (123 - 29) / 2 = 47,
  // and one on layer 16 leaves 47 + 29 = 76. With 3 mm layers, layer Z is centred at -1 + 3(Z +
  // 0.5); the cylinder spans 4.8 to 15.8 mm and so holds layers 2 to 5, 4 x 12 = 48 voxels.
  const Box_Stroke_Case cases[] = {
      Box_Stroke_Row("sphere r 3 on a voxel centre: 123 lattice points", VR_SHAPE_SPHERE,
                     Sphere_Tool(3, 8.5f, 8.5f, 8.5f), 1.0f, {5, 5, 5}, {9, 9, 9}, 123),
      Box_Stroke_Row("sphere r 4: 257 voxels, above the full factor", VR_SHAPE_SPHERE, Sphere_Tool(4, 8.5f, 8.5f, 8.5f),
                     1.0f, {4, 4, 4}, {11, 11, 11}, 257),
      Box_Stroke_Row("sphere centred on the low border layer: only x >= 1 edited", VR_SHAPE_SPHERE,
                     Sphere_Tool(3, -0.5f, 8.5f, 8.5f), 1.0f, {1, 5, 5}, {4, 9, 9}, 47),
      Box_Stroke_Row("sphere centred on the last inner layer: up to wrk_res - 2", VR_SHAPE_SPHERE,
                     Sphere_Tool(3, 15.5f, 8.5f, 8.5f), 1.0f, {12, 5, 5}, {5, 9, 9}, 76),
      Box_Stroke_Row("disk 4 x 4 x 0.5: two layers of 52", VR_SHAPE_DISK, Cylinder_Tool(4, 4, 0.5f, 8, 8, 8), 1.0f,
                     {5, 5, 8}, {9, 9, 2}, 104),
      Box_Stroke_Row("cylinder 2 x 2 x 5: ten layers of 12", VR_SHAPE_CYLINDER, Cylinder_Tool(2, 2, 5, 8, 8, 8), 1.0f,
                     {7, 7, 4}, {5, 5, 11}, 120),
      Box_Stroke_Row("cylinder on 3 mm layers: the box reaches the last layer inside", VR_SHAPE_CYLINDER,
                     Cylinder_Tool(2, 2, 5.5f, 8, 8, 10.3f), 3.0f, {7, 7, 1}, {5, 5, 5}, 48),
      Box_Stroke_Row("sphere r 2 on a grid twice as coarse in z: round in millimetres", VR_SHAPE_SPHERE,
                     Sphere_Tool(2, 8.5f, 8.5f, 8.0f), 2.0f, {6, 6, 2}, {7, 7, 5}, 15),
  };
  for (const Box_Stroke_Case& c : cases) {
    SCOPED_TRACE(c.why);
    vrsculpt::Step_World world(16);
    // Changes the work grid's z step alone. The GPU volume is still matched voxel by voxel below,
    // because that pairing goes by index and not by millimetres.
    world.w.wrk_inc[2] = c.inc_z;
    world.mode = 2;
    const Region_3D* r = Cuda_VR_Edit(c.tool, c.shape, VR_EDIT_PAINT);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->tag, 2);
    EXPECT_EQ(r->x_min, float(c.org[0]));
    EXPECT_EQ(r->y_min, float(c.org[1]));
    EXPECT_EQ(r->z_min, float(c.org[2]));
    // The upper bounds are exclusive: origin 5 and size 9 give 14, one past the last voxel in the
    // box.
    EXPECT_EQ(r->x_max, float(c.org[0] + c.dim[0]));
    EXPECT_EQ(r->y_max, float(c.org[1] + c.dim[1]));
    EXPECT_EQ(r->z_max, float(c.org[2] + c.dim[2]));
    // The factor grows with the changed voxels and levels off at 250: 123 give 0.492, while 257
    // give 1 and not 1.028.
    EXPECT_FLOAT_EQ(VR_Edit_Factor, float(std::min(c.count, 250)) / 250.0f);
    // Every changed work voxel lies in the box and off the border layer;
    // its GPU voxel (sampling 1) changed with it.
    const auto wrk = world.Wrk_Tags();
    const auto car = world.Car_Tags();
    int changed = 0;
    for (int z = 0; z < world.m; ++z)
      for (int y = 0; y < world.m; ++y)
        for (int x = 0; x < world.m; ++x) {
          const std::uint8_t t = wrk[world.Wrk(x, y, z)];
          const bool border = x == 0 || y == 0 || z == 0 || x == world.m - 1 || y == world.m - 1 || z == world.m - 1;
          // The border must keep 0x40 even when the sphere is centred on it, and it has no GPU
          // voxel: x - 1 would be -1 at the low side.
          if (border) {
            EXPECT_EQ(t, 0x40) << x << ' ' << y << ' ' << z;
            continue;
          }
          EXPECT_EQ(car[world.Car(x - 1, y - 1, z - 1)], t) << x << ' ' << y << ' ' << z;
          if (t == 0) continue;
          EXPECT_EQ(t, 0x04);
          ++changed;
          EXPECT_TRUE(x >= c.org[0] && x < c.org[0] + c.dim[0] && y >= c.org[1] && y < c.org[1] + c.dim[1] &&
                      z >= c.org[2] && z < c.org[2] + c.dim[2]);
        }
    // Together with the box check above, this catches a brush that is too small as well as one
    // that spills over.
    EXPECT_EQ(changed, c.count);
    EXPECT_EQ(world.w.flag, std::uint32_t(CUDA_FLAG_UNSAVED_TAG | CUDA_FLAG_HOST_TAG));
  }
}

// A stroke with nothing to edit returns null and leaves both the work labels and the flag word
// alone. The 3e12 row lies far beyond the range of a 32-bit int, so its position can't be turned
// into a voxel index before it is limited.
TEST(Sculpt_Step_Box, BrushesWithoutABoxAnswerNothingAndChangeNothing) {
  struct Empty_Case {
    const char* why;
    std::uint8_t shape;
    Matrix_4x4 tool;
  };
  // A z scale of 0 makes the matrix singular, so no inverse exists to take voxels back into the
  // unit cylinder.
  Matrix_4x4 flat;
  (void)flat.scale(2, 2, 0, COMBINE_REPLACE);
  const Empty_Case cases[] = {
      {"sphere outside the volume", VR_SHAPE_SPHERE, vrsculpt::Sphere_Tool(3, 100, 100, 100)},
      {"sphere far beyond any index", VR_SHAPE_SPHERE, vrsculpt::Sphere_Tool(3, 3e12f, -3e12f, 8)},
      {"cylinder behind the low corner", VR_SHAPE_CYLINDER, vrsculpt::Cylinder_Tool(2, 2, 2, -20, 8, 8)},
      {"a shape without a brush", 4, vrsculpt::Sphere_Tool(3, 8.5f, 8.5f, 8.5f)},
      {"a flat cylinder cannot be inverted", VR_SHAPE_CYLINDER, flat},
  };
  for (const Empty_Case& c : cases) {
    SCOPED_TRACE(c.why);
    vrsculpt::Step_World world(16);
    const auto before = world.Wrk_Tags();
    EXPECT_EQ(Cuda_VR_Edit(c.tool, c.shape, VR_EDIT_PAINT), nullptr);
    EXPECT_EQ(world.Wrk_Tags(), before);
    // No save or host copy is requested, unlike a stroke that writes labels without counting any.
    EXPECT_EQ(world.w.flag, 0u);
  }
}

TEST(Sculpt_Step_Box, TwentyFiveChangedVoxelsGiveATenthOfTheVibration) {
  // Everything filled but a 5 x 5 square in the sphere's middle plane.
  vrsculpt::Step_World world(16, 0x04);
  // The square's corners lie (2, 2) from the centre, and 4 + 4 = 8 is below 3² = 9, so all 25
  // voxels are inside the sphere. The voxels around them already hold 0x04 and add nothing to the
  // count.
  for (int y = 7; y <= 11; ++y)
    for (int x = 7; x <= 11; ++x) world.wrk_tag[world.Wrk(x, y, 9)] = 0;
  // The constructor has already uploaded the filled labels, so the cleared square reaches the
  // device only through a second upload.
  world.Upload();
  world.mode = 2;
  ASSERT_NE(Cuda_VR_Edit(vrsculpt::Sphere_Tool(3, 8.5f, 8.5f, 8.5f), VR_SHAPE_SPHERE, VR_EDIT_PAINT), nullptr);
  // 25 / 250 rounds to the same float as 0.1f, which allows an exact comparison.
  EXPECT_EQ(VR_Edit_Factor, 0.1f);
}

TEST(Sculpt_Step_Box, NoWorkVolumeAnswersNothing) {
  vrsculpt::Step_World world(16);
  // An empty array takes the place of the work labels; the stroke must notice this before it reads
  // any voxel.
  gputest::Gpu_World::Device_Array(&world.w.wrk_tag, std::vector<std::uint8_t>{});
  EXPECT_EQ(Cuda_VR_Edit(vrsculpt::Sphere_Tool(3, 8.5f, 8.5f, 8.5f), VR_SHAPE_SPHERE, VR_EDIT_PAINT), nullptr);
}

}  // namespace
