// The voxel colour stage on the CPU device: the label colour with each
// voxel's opacity, recolouring without a rebuild, the cut-face greys through
// the display window (border layer and far positions keeping the label
// colour), and the defaults where a table, the rescale or the window would
// break the arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_volume.h"
#include "tests/gpu/dispatch/voxel_world.h"

namespace {

using gputest::Gpu_World;

class Voxel_Colour : public ::testing::Test, protected pipetest::Voxel_World {
 protected:
  Voxel_Colour() {
    (void)Cuda_Stage_Set(Cuda_Stage::Shading, saved_shading);
    w.vars.Add("$TAG_CUR", &tag_cur);
    w.vars.Add("$TAG_DIFFUSE", &diffuse_pt);
    w.vars.Add("$COLOR_VAL_MIN", &val_min);
    w.vars.Add("$COLOR_VAL_MAX", &val_max);
    for (int i = 0; i < 256; ++i) diffuse[i] = 0x00102030u + std::uint32_t(i);
    record = Frames(4, 4, 4);
    w.group = group;
    // The GPU volume: 4^3 grey levels 0, 10, 20 ... along x, 1000 at z = 1, x = 3.
    std::vector<float> car(64);
    for (int i = 0; i < 64; ++i) car[i] = float(i % 4) * 10.0f + (i / 16 == 1 && i % 4 == 3 ? 1000.0f : 0.0f);
    w.Car_Volume(4, 4, 4, car, {});
    // Its work volume at sampling 1: one outside layer around it.
    std::vector<std::uint8_t> tags(216, 0x01);
    for (int i = 0; i < 216; ++i) {
      const int x = i % 6, y = i / 6 % 6, z = i / 36;
      if (x == 0 || y == 0 || z == 0 || x == 5 || y == 5 || z == 5) tags[i] = CUDA_TAG_OUTSIDE;
    }
    std::vector<float> grey(216, 100.0f);
    w.Wrk_Volume(6, 6, 6, grey, tags);
    std::vector<std::uint16_t> a(216);
    for (int i = 0; i < 216; ++i) a[i] = std::uint16_t(i % 7 * 20);
    Gradients(a, std::vector<std::int16_t>(648, 0));
    // Front plane z > 2.5: the slice z = 2 is the cut face.
    Plane(0, 0, 0, 1, -2.5f);
    for (int k = 1; k < 5; ++k) Plane(k, 1, 0, 0, 100);
    view_gli = 0, view_grd = 1, opacity = 0.5f;  // opacity = trunc(amp * 2.5)
  }

  // The colour each listed voxel should have.
  std::vector<std::uint32_t> Expected(bool cut_grey, float t, float s) const {
    std::vector<std::uint32_t> out;
    const std::vector<std::uint8_t> op = Gpu_World::Device_Read(Cuda_Volume_Opacity(), 216);
    const std::vector<std::uint32_t> ids = Ids();
    const std::vector<std::uint8_t> flags = List_Flags();
    const std::vector<float> car = Gpu_World::Device_Read(w.car_gli, 64);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      std::uint32_t c = (diffuse[tag_cur] & 0xFFFFFF) | std::uint32_t(op[ids[i]]) << 24;
      const int x = int(ids[i] % 6) - 1, y = int(ids[i] / 6 % 6) - 1, z = int(ids[i] / 36) - 1;
      if (cut_grey && (flags[i] & 0x40) && x >= 0 && y >= 0 && z >= 0 && x < 4 && y < 4 && z < 4) {
        const float f = (car[(z * 4 + y) * 4 + x] - t) * s;
        const std::uint32_t v = f > 255.0f ? 255 : (f >= 1.0f ? std::uint32_t(f) : 0);
        c = 0xFF000000u | v << 16 | v << 8 | v;
      }
      out.push_back(c);
    }
    return out;
  }

  Kest_Image* record = nullptr;
  std::uint16_t tag_cur = 3;
  std::uint32_t diffuse[256] = {};
  std::uint32_t* diffuse_pt = diffuse;
  float val_min = 5.0f, val_max = 25.0f;
};

TEST_F(Voxel_Colour, LabelColourWithEachVoxelsOpacity) {
  clip_flag = 0;
  (void)Stage_Run(Cuda_Stage::Volume, CUDA_UPDATE_VOXEL);
  ASSERT_EQ(voxel_nb, 64u);
  EXPECT_EQ(Colours(), Expected(false, 0, 0));
  // Opacity 0 (amplitude 0 at every seventh voxel): alpha 0, the label colour kept.
  bool zero = false;
  for (std::uint32_t c : Colours()) zero = zero || c == 0x00102033u;
  EXPECT_TRUE(zero);
  EXPECT_EQ(w.flag & (CUDA_FLAG_VBO_COLOR | CUDA_FLAG_LISTS_BUSY), CUDA_FLAG_VBO_COLOR);
  // A new current label and colour recolour the list without a rebuild.
  tag_cur = 7, diffuse[7] = 0x00ABCDEF;
  w.flag = 0;
  const std::vector<std::uint32_t> ids = Ids();
  EXPECT_EQ(Stage_Run(Cuda_Stage::Shading, CUDA_UPDATE_SHADING), CUDA_UPDATE_SHADING);
  EXPECT_EQ(Ids(), ids);
  EXPECT_EQ(Colours(), Expected(false, 0, 0));
  EXPECT_EQ(Colours()[0] & 0xFFFFFF, 0xABCDEFu);
  EXPECT_EQ(w.flag, CUDA_FLAG_VBO_COLOR);
}

// Window 5 .. 25 with rescale 2x + 10: t = -2.5, s = 25.5. Grey 0 -> 63,
// 10 -> 318 held at 255, 1000 -> 255; a window above everything gives black.
TEST_F(Voxel_Colour, CutFaceGreysThroughTheWindow) {
  record->g2.rescale_slope = 2.0f;
  record->g2.rescale_intercept = 10.0f;
  clip_flag = 2;
  (void)Stage_Run(Cuda_Stage::Volume, CUDA_UPDATE_VOXEL);
  ASSERT_EQ(Cuda_Volume_Cut_Grey(), 1);
  ASSERT_EQ(voxel_nb, 32u) << "z = 1 below the cut face and the cut face itself (z = 2)";
  const std::vector<std::uint32_t> got = Colours();
  EXPECT_EQ(got, Expected(true, -2.5f, 25.5f));
  int grey = 0;
  for (std::uint32_t c : got) grey += (c >> 24) == 0xFF && (c & 0xFF) == ((c >> 8) & 0xFF);
  EXPECT_EQ(grey, 16);
  val_min = 5000.0f, val_max = 6000.0f;
  (void)Stage_Run(Cuda_Stage::Shading, CUDA_UPDATE_SHADING);
  for (std::size_t i = 16; i < 32; ++i) EXPECT_EQ(Colours()[i], 0xFF000000u) << "at or below the window";
  val_min = -6000.0f, val_max = -5000.0f;
  (void)Stage_Run(Cuda_Stage::Shading, CUDA_UPDATE_SHADING);
  for (std::size_t i = 16; i < 32; ++i) EXPECT_EQ(Colours()[i], 0xFFFFFFFFu) << "above the window";
}

// Clip mode 3 lists the border layer's cut-face voxels too: their GPU
// position is negative (or past the volume), so they keep the label colour.
TEST_F(Voxel_Colour, BorderLayerCutFaceKeepsTheLabelColour) {
  clip_flag = 3;
  (void)Stage_Run(Cuda_Stage::Volume, CUDA_UPDATE_VOXEL);
  const std::vector<std::uint32_t> ids = Ids();
  const std::vector<std::uint32_t> got = Colours();
  ASSERT_EQ(ids.size(), 16u + 36u);
  EXPECT_EQ(got, Expected(true, 5.0f, 255.0f / 20.0f));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const int x = ids[i] % 6, y = ids[i] / 6 % 6;
    if (ids[i] / 36 == 2 && (x == 0 || y == 0 || x == 5 || y == 5)) {
      EXPECT_EQ(got[i] & 0xFFFFFF, diffuse[3] & 0xFFFFFF) << "voxel " << ids[i];
    }
  }
}

// No label tables, a zero rescale slope and an empty window: a default
// white, the slope read as 1 and a step at the window's end.
TEST_F(Voxel_Colour, DefaultsWhereTheArithmeticWouldBreak) {
  record->g2.rescale_slope = 0.0f;
  val_min = val_max = 15.0f;
  tag_cur = 300;  // past the tables
  clip_flag = 2;
  (void)Stage_Run(Cuda_Stage::Volume, CUDA_UPDATE_VOXEL);
  const std::vector<std::uint32_t> got = Colours();
  ASSERT_EQ(got.size(), 32u);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(got[i] & 0xFFFFFF, 0xFFFFFFu);
  const std::vector<std::uint32_t> ids = Ids();
  for (std::size_t i = 16; i < 32; ++i) {
    const float g = float((ids[i] % 6) - 1) * 10.0f + ((ids[i] % 6) == 4 ? 1000.0f : 0.0f);
    EXPECT_EQ(got[i], g > 15.0f ? 0xFFFFFFFFu : 0xFF000000u) << "grey " << g;
  }
}

TEST_F(Voxel_Colour, EmptyListStillRaisesTheColourBit) {
  voxel_nb = 0;
  w.flag = CUDA_FLAG_LISTS_BUSY;
  EXPECT_EQ(Stage_Run(Cuda_Stage::Shading, CUDA_UPDATE_SHADING), CUDA_UPDATE_SHADING);
  EXPECT_EQ(w.flag, CUDA_FLAG_VBO_COLOR);
}

}  // namespace
