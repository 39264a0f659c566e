// The voxel drawer on an off-screen context: the face-mode quads and the
// normals in the buffers, points and faces on the screen, a switch between
// them with only a colour refresh pending, light-map colours, opacity and
// the refresh bits it shares with the surface drawer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/model/geometry_types.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/kernels/draw_launch.h"
#include "tests/gpu/dispatch/draw_world.h"

namespace {

using drawtest::As_Pixel;
using drawtest::Near;

class Volume_Draw : public drawtest::Draw_World {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Draw_World::SetUp());
    auto& v = w.vars;
    v.Add("$CUDA_VOXEL_NB", &voxel_nb);
    v.Add("$CUDA_VOXEL_ID", &voxel_id);
    v.Add("$CUDA_VOXEL_FLAG", &voxel_flag);
    v.Add("$CUDA_VOXEL_COL", &voxel_col);
    v.Add("$CUDA_GRD_DIR", &grd_dir);
    v.Add("$CUDA_CLIP_DIR", &clip_dir_pt);
    v.Add("$CUDA_VIEW", view);
    v.Add("$VOXEL_SIZE", &voxel_size);
    w.wrk_res[0] = w.wrk_res[1] = w.wrk_res[2] = 8;
    for (float& i : w.wrk_inc) i = 4.0f;
    w.wrk_org[0] = 8.0f, w.wrk_org[1] = 8.0f, w.wrk_org[2] = 0.0f;
    w.sampling = 2;
    clip_dir[0].Set(SPACE_NONE, 0.0f, 0.0f, 1.0f);
    // Every gradient points at the viewer.
    std::vector<std::int16_t> grd(8 * 8 * 8 * 3, 0);
    for (std::size_t i = 2; i < grd.size(); i += 3) grd[i] = 32000;
    grd_dir = Device(grd);
  }

  static std::uint32_t Id(int x, int y, int z) { return std::uint32_t(x + 8 * (y + 8 * z)); }

  void List(const std::vector<std::uint32_t>& ids, const std::vector<std::uint8_t>& flags,
            const std::vector<std::uint32_t>& colours) {
    voxel_nb = static_cast<std::uint32_t>(ids.size());
    voxel_id = Device(ids);
    voxel_flag = Device(flags);
    voxel_col = Device(colours);
    w.flag |= 0x700;
  }

  int Draw() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Access_Cuda_Hold gpu_hold("test");
    const int r = Cuda_Volume_Draw(&window);
    return r;
  }

  template <typename T>
  static std::vector<T> Read_Buffer(const Draw_Buffer& b, std::size_t n) {
    std::vector<T> out(n);
    glBindBuffer(GL_COPY_READ_BUFFER, b.name);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(T)), out.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return out;
  }

  std::uint32_t voxel_nb = 0;
  std::uint32_t* voxel_id = nullptr;
  std::uint8_t* voxel_flag = nullptr;
  std::uint32_t* voxel_col = nullptr;
  std::int16_t* grd_dir = nullptr;
  Point_3D clip_dir[5];
  Point_3D* clip_dir_pt = clip_dir;
  float view[3] = {0.0f, 0.0f, 1.0f};  // the variable's storage is the vector itself
  std::uint8_t voxel_size = 2;
};

// The quads of each axis on the side the view faces, as offsets from the
// voxel's corner; the normal is the first clip plane's for a cut-face
// voxel, its gradient otherwise.
TEST_F(Volume_Draw, FaceQuadsFollowTheViewAndNormalsTheCut) {
  const int quads[3][2][4][3] = {
      {{{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}},
      {{{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}}, {{1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}}},
      {{{0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}},
  };
  for (int k = 0; k < 3; ++k)
    for (int s = 0; s < 2; ++s)
      for (int c = 0; c < 4; ++c)
        for (int d = 0; d < 3; ++d) EXPECT_EQ(Voxel_Quad_Corner[k][s][c][d], quads[k][s][c][d]);

  voxel_size = 0;
  clip_dir[0].Set(SPACE_NONE, 0.25f, -0.5f, 1.0f);
  List({Id(2, 3, 1), Id(7, 0, 6)}, {0x00, 0x40}, {0xFF0000FFu, 0xFF00FF00u});
  const float views[][3] = {{1, -1, 0}, {-0.5f, 0.5f, -1}, {0, 0, 0}};
  for (const auto& vw : views) {
    SCOPED_TRACE(testing::Message() << "view " << vw[0] << " " << vw[1] << " " << vw[2]);
    for (int k = 0; k < 3; ++k) view[k] = vw[k];
    w.flag |= CUDA_FLAG_VBO_VERTEX | CUDA_FLAG_VBO_NORMAL;
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Access_Cuda_Hold gpu_hold("test");
    const Draw_Slot* slot = Draw_Slot_Current();
    gpu_hold.Release();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->volume.vertex.capacity, 12u * 32768u);
    const std::vector<std::int16_t> v = Read_Buffer<std::int16_t>(slot->volume.vertex, 72);
    const std::vector<std::int16_t> n = Read_Buffer<std::int16_t>(slot->volume.normal, 72);
    const int corner[2][3] = {{2, 3, 1}, {7, 0, 6}};
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 3; ++k) {
        const int side = vw[k] < 0.0f ? 1 : 0;
        for (int c = 0; c < 4; ++c)
          for (int d = 0; d < 3; ++d) {
            EXPECT_EQ(v[36 * i + 12 * k + 3 * c + d], corner[i][d] + quads[k][side][c][d]);
            const int cut[3] = {8000, -16000, 32000};
            EXPECT_EQ(n[36 * i + 12 * k + 3 * c + d], i == 0 ? (d == 2 ? 32000 : 0) : cut[d]);
          }
      }
  }
}

TEST_F(Volume_Draw, SwitchingBetweenPointsAndFacesRewritesEveryBuffer) {
  // Voxel (2, 3, 1): corner at (16, 20), centre at (18, 22) on the screen.
  List({Id(2, 3, 1)}, {0}, {0xFF30A060u});
  const std::uint32_t colour = As_Pixel(0x30A060);
  ASSERT_EQ(Draw(), 1);
  GLfloat size = 0;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_TRUE(Near(gltest::Pixel(17, 21), colour)) << std::hex << gltest::Pixel(17, 21);
  EXPECT_TRUE(Near(gltest::Pixel(18, 22), colour));
  EXPECT_EQ(gltest::Pixel(22, 22), kBackground);
  EXPECT_EQ(gltest::Pixel(14, 22), kBackground);
  Save_Screen("voxel_point");
  glPointSize(1.0f);

  // Face mode with only the colours marked: all three buffers are
  // rewritten for twelve vertices a voxel.
  voxel_size = 0;
  w.flag |= CUDA_FLAG_VBO_COLOR;
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  Access_Cuda_Hold gpu_hold("test");
  const Draw_Slot* slot = Draw_Slot_Current();
  gpu_hold.Release();
  EXPECT_EQ(slot->volume.vertex.capacity, 12u * 32768u);
  EXPECT_EQ(slot->volume.normal.capacity, 12u * 32768u);
  EXPECT_EQ(slot->volume.color.capacity, 12u * 32768u);
  Save_Screen("voxel_faces");
  // The cube covers the voxel's cell [16, 20) × [20, 24): centred where the
  // point was.
  for (int x : {16, 19}) EXPECT_TRUE(Near(gltest::Pixel(x, 22), colour)) << "x " << x;
  for (int y : {20, 23}) EXPECT_TRUE(Near(gltest::Pixel(18, y), colour)) << "y " << y;
  for (int x : {15, 20}) EXPECT_EQ(gltest::Pixel(x, 22), kBackground) << "x " << x;

  // And back to points with no bit raised at all.
  voxel_size = 3;
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(slot->volume.vertex.capacity, 12u * 32768u) << "never shrunk";
  EXPECT_TRUE(Near(gltest::Pixel(18, 22), colour));
  // Points are the sampling times $VOXEL_SIZE: 2 × 3.
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_FLOAT_EQ(size, 6.0f);
  EXPECT_TRUE(Near(gltest::Pixel(20, 22), colour));
  voxel_size = 0;
  w.sampling = 0;
  ASSERT_EQ(Draw(), 1);
  voxel_size = 1;
  ASSERT_EQ(Draw(), 1);
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_FLOAT_EQ(size, 1.0f) << "a product of 0 still gives 1";
  // Without $VOXEL_SIZE the points are one sampling step wide.
  w.vars.Remove("$VOXEL_SIZE");
  w.sampling = 2;
  ASSERT_EQ(Draw(), 1);
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_FLOAT_EQ(size, 2.0f);
}

// Light-map colours are drawn as they are, unlit and without normals, as
// sampled at the refresh; opacity of 2 or less is not drawn. The surface
// drawer, run first, takes the bits and the voxels are refreshed all the
// same.
TEST_F(Volume_Draw, LightMapColoursAndOpacity) {
  voxel_size = 0;
  // Gradients away from the light: lit, these would be black.
  std::vector<std::int16_t> grd(8 * 8 * 8 * 3, 0);
  for (std::size_t i = 2; i < grd.size(); i += 3) grd[i] = -32000;
  grd_dir = Device(grd);
  List({Id(2, 3, 1), Id(5, 3, 1)}, {0, 0}, {0xFF30A060u, 0x0230A060u});
  w.flag |= CUDA_FLAG_LIGHT_MAP;
  display = 0;
  EXPECT_EQ(Cuda_Geom_Draw(&window, 2), 1);
  EXPECT_EQ(w.flag & 0x700, 0u);
  ASSERT_EQ(Draw(), 1);
  EXPECT_TRUE(Near(gltest::Pixel(18, 22), As_Pixel(0x30A060)));
  EXPECT_EQ(gltest::Pixel(30, 22), kBackground) << "opacity 2 is discarded";
  w.flag &= ~CUDA_FLAG_LIGHT_MAP;
  ASSERT_EQ(Draw(), 1);
  EXPECT_TRUE(Near(gltest::Pixel(18, 22), As_Pixel(0x30A060))) << "still as sampled at the refresh";
  w.flag |= CUDA_FLAG_VBO_COLOR;
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(gltest::Pixel(18, 22) & 0xFFFFFF, 0u) << "lit now, facing away from the light";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Volume_Draw, AnEmptyListTakesTheBitsAndDrawsNothing) {
  List({}, {}, {});
  EXPECT_EQ(Draw(), 1);
  EXPECT_EQ(w.flag & 0x700, 0u);
  EXPECT_EQ(Draw(), 1);
  EXPECT_EQ(gltest::Pixel(18, 22), kBackground);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

}  // namespace
